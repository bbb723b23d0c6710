#include "ChecksumRegister.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FENDRO_HAVE_CLMUL 1
#endif

namespace fendro {

namespace {

constexpr std::uint32_t kPoly = 0x1021;

// One byte fed bit by bit into a register that starts at 0.
constexpr std::uint32_t StepOfByte(std::uint32_t byte) {
  std::uint32_t value = 0;
  std::uint32_t d = byte << 8;
  for (int i = 0; i < 8; ++i) {
    value = ((value ^ d) & 0x8000u) ? (value << 1) ^ kPoly : value << 1;
    d <<= 1;
  }
  return value;
}

// kSlices[0] is the one-byte step of the 32-bit register; its low half serves the CRC-16.
// kSlices[k][v] is the CRC-16 of byte v followed by k zero bytes (slicing by 8).
constexpr auto MakeSlices() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t v = 0; v < 256; ++v)
    t[0][v] = StepOfByte(v);
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const std::uint32_t prev = t[k - 1][v] & 0xFFFFu;
      t[k][v] = ((prev << 8) ^ t[0][prev >> 8]) & 0xFFFFu;
    }
  }
  return t;
}

constexpr auto kSlices = MakeSlices();

// Carry-less product modulo x^16.
constexpr std::uint32_t MulModX16(std::uint32_t a, std::uint32_t b) {
  std::uint32_t r = 0;
  for (int i = 0; i < 16; ++i) {
    if (b & (1u << i))
      r ^= a << i;
  }
  return r & 0xFFFFu;
}

// The inverse of x^12 + x^5 + 1 modulo x^16: it exists since the constant term is 1.
constexpr std::uint32_t InverseOfPolyModX16() {
  std::uint32_t inverse = 0;
  for (int i = 0; i < 16; ++i) {
    if (((MulModX16(kPoly, inverse) ^ 1u) >> i) & 1u)
      inverse |= 1u << i;
  }
  return inverse;
}

// Over the last two bytes from state S: (S ^ B) * x^16 = Q * P ^ R, so the low sixteen bits
// of Q * (P - x^16) are R, and Q = R * (P - x^16)^-1 mod x^16. Split by R's two bytes.
constexpr auto MakeQuotientOfCrc() {
  constexpr std::uint32_t inverse = InverseOfPolyModX16();
  static_assert(MulModX16(kPoly, inverse) == 1);
  std::array<std::array<std::uint32_t, 256>, 2> t{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    t[0][v] = MulModX16(v << 8, inverse);
    t[1][v] = MulModX16(v, inverse);
  }
  return t;
}

constexpr auto kQuotientOfCrc = MakeQuotientOfCrc();

inline std::uint16_t Crc16Byte(std::uint16_t crc, unsigned char b) {
  return static_cast<std::uint16_t>((std::uint32_t{crc} << 8) ^ kSlices[0][(crc >> 8) ^ b]);
}

#ifdef FENDRO_HAVE_CLMUL

// x^k mod P, P = x^16 + x^12 + x^5 + 1.
consteval long long PowerOfXModP(int k) {
  std::uint32_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000u)
      r ^= 0x11021u;
  }
  return static_cast<long long>(r);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i x, __m128i k) {
  // x_hi * k_hi ^ x_lo * k_lo: multiplies the upper half by x^(d+64), the lower by x^d.
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

__attribute__((target("ssse3"))) inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// 16 bytes as one 128-bit number, the first byte most significant.
__attribute__((target("ssse3"))) inline __m128i LoadBigEndian(const unsigned char* p,
                                                              __m128i swap) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), swap);
}

// Folds the remaining whole chunks into the accumulator x, which is congruent to the
// message before data, then feeds its 16 bytes and the last n % 16 through the table.
__attribute__((target("pclmul,ssse3"))) std::uint16_t FinishFold(__m128i x,
                                                                 const unsigned char* data,
                                                                 std::size_t n) {
  const __m128i swap = ByteReverse();
  const __m128i k128 = _mm_set_epi64x(PowerOfXModP(192), PowerOfXModP(128));
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, k128), LoadBigEndian(data, swap));
    data += 16;
    n -= 16;
  }
  alignas(16) unsigned char folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(x, swap));
  return UpdateCrc16Table(UpdateCrc16Table(0, folded, 16), data, n);
}

// CRC-16 of n >= 16 bytes by folding 128-bit chunks modulo P. The accumulator stays
// congruent to the message read so far; its 16 bytes are then fed through the table.
__attribute__((target("pclmul,ssse3"))) std::uint16_t Crc16Clmul(std::uint16_t crc,
                                                                 const unsigned char* data,
                                                                 std::size_t n) {
  const __m128i swap = ByteReverse();
  const __m128i k128 = _mm_set_epi64x(PowerOfXModP(192), PowerOfXModP(128));
  // The initial value enters as the first sixteen message bits.
  __m128i x = _mm_xor_si128(LoadBigEndian(data, swap),
                            _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
  data += 16;
  n -= 16;
  if (n >= 64) {
    // Four independent lanes hide the multiplier's latency.
    const __m128i k512 = _mm_set_epi64x(PowerOfXModP(576), PowerOfXModP(512));
    __m128i x1 = LoadBigEndian(data, swap);
    __m128i x2 = LoadBigEndian(data + 16, swap);
    __m128i x3 = LoadBigEndian(data + 32, swap);
    data += 48;
    n -= 48;
    while (n >= 64) {
      x = _mm_xor_si128(Fold(x, k512), LoadBigEndian(data, swap));
      x1 = _mm_xor_si128(Fold(x1, k512), LoadBigEndian(data + 16, swap));
      x2 = _mm_xor_si128(Fold(x2, k512), LoadBigEndian(data + 32, swap));
      x3 = _mm_xor_si128(Fold(x3, k512), LoadBigEndian(data + 48, swap));
      data += 64;
      n -= 64;
    }
    x = _mm_xor_si128(Fold(x, k128), x1);
    x = _mm_xor_si128(Fold(x, k128), x2);
    x = _mm_xor_si128(Fold(x, k128), x3);
  }
  return FinishFold(x, data, n);
}

#define FENDRO_TARGET_512 __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))

FENDRO_TARGET_512 inline __m512i Load512(const unsigned char* p, __m512i swap) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), swap);
}

FENDRO_TARGET_512 inline __m512i Fold512(__m512i x, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x11),
                          _mm512_clmulepi64_epi128(x, k, 0x00));
}

// The same folding four 128-bit chunks at a time per register, sixteen in flight.
FENDRO_TARGET_512 std::uint16_t Crc16Clmul512(std::uint16_t crc, const unsigned char* data,
                                              std::size_t n) {
  alignas(64) static constexpr unsigned char kReverse[64] = {
      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  const __m512i swap = _mm512_load_si512(kReverse);
  constexpr long long kHi = PowerOfXModP(8 * 256 + 64);
  constexpr long long kLo = PowerOfXModP(8 * 256);
  const __m512i kStride = _mm512_set_epi64(kHi, kLo, kHi, kLo, kHi, kLo, kHi, kLo);
  __m512i x0 = _mm512_xor_si512(
      Load512(data, swap),
      _mm512_set_epi64(0, 0, 0, 0, 0, 0, static_cast<long long>(std::uint64_t{crc} << 48), 0));
  __m512i x1 = Load512(data + 64, swap);
  __m512i x2 = Load512(data + 128, swap);
  __m512i x3 = Load512(data + 192, swap);
  data += 256;
  n -= 256;
  while (n >= 256) {
    x0 = _mm512_xor_si512(Fold512(x0, kStride), Load512(data, swap));
    x1 = _mm512_xor_si512(Fold512(x1, kStride), Load512(data + 64, swap));
    x2 = _mm512_xor_si512(Fold512(x2, kStride), Load512(data + 128, swap));
    x3 = _mm512_xor_si512(Fold512(x3, kStride), Load512(data + 192, swap));
    data += 256;
    n -= 256;
  }
  // The sixteen chunks in message order, folded into one.
  alignas(64) __m128i chunks[16];
  _mm512_store_si512(chunks, x0);
  _mm512_store_si512(chunks + 4, x1);
  _mm512_store_si512(chunks + 8, x2);
  _mm512_store_si512(chunks + 12, x3);
  const __m128i k128 = _mm_set_epi64x(PowerOfXModP(192), PowerOfXModP(128));
  __m128i x = chunks[0];
  for (int i = 1; i < 16; ++i)
    x = _mm_xor_si128(Fold(x, k128), chunks[i]);
  return FinishFold(x, data, n);
}

bool HaveClmul512() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
  }();
  return have;
}

bool HaveClmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return have;
}

#endif

}  // namespace

std::uint16_t UpdateCrc16Table(std::uint16_t crc, const unsigned char* data, std::size_t n) {
  while (n >= 8) {
    const std::uint32_t b0 = data[0] ^ (crc >> 8);
    const std::uint32_t b1 = data[1] ^ (crc & 0xFFu);
    crc = static_cast<std::uint16_t>(
        kSlices[7][b0] ^ kSlices[6][b1] ^ kSlices[5][data[2]] ^ kSlices[4][data[3]] ^
        kSlices[3][data[4]] ^ kSlices[2][data[5]] ^ kSlices[1][data[6]] ^ kSlices[0][data[7]]);
    data += 8;
    n -= 8;
  }
  while (n-- > 0)
    crc = Crc16Byte(crc, *data++);
  return crc;
}

std::uint16_t UpdateCrc16(std::uint16_t crc, const unsigned char* data, std::size_t n) {
#ifdef FENDRO_HAVE_CLMUL
  if (n >= 512 && HaveClmul512())
    return Crc16Clmul512(crc, data, n);
  if (n >= 64 && HaveClmul())
    return Crc16Clmul(crc, data, n);
#endif
  return UpdateCrc16Table(crc, data, n);
}

std::uint32_t UpdateChecksumRegister(std::uint32_t value, const unsigned char* data,
                                     std::size_t n) {
  if (n < 2) {
    if (n == 1)
      value = (value << 8) ^ kSlices[0][((value >> 8) & 0xFFu) ^ data[0]];
    return value;
  }
  // Two bytes or more push the old high half out. What takes its place is the last sixteen
  // bits shifted out of bit 15: the last two bytes xor the last sixteen quotient bits of the
  // CRC-16 division, and those follow from the CRC-16 itself (see kQuotientOfCrc).
  const std::uint16_t crc = UpdateCrc16(static_cast<std::uint16_t>(value), data, n);
  const std::uint32_t lastTwo = (std::uint32_t{data[n - 2]} << 8) | data[n - 1];
  const std::uint32_t quotient = kQuotientOfCrc[0][crc >> 8] ^ kQuotientOfCrc[1][crc & 0xFFu];
  return crc | ((lastTwo ^ quotient) << 16);
}

}  // namespace fendro
