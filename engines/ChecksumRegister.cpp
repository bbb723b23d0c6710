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
  for (std::uint32_t v = 0; v < 256; ++v) t[0][v] = StepOfByte(v);
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const std::uint32_t prev = t[k - 1][v] & 0xFFFFu;
      t[k][v] = ((prev << 8) ^ t[0][prev >> 8]) & 0xFFFFu;
    }
  }
  return t;
}

constexpr auto kSlices = MakeSlices();

inline std::uint16_t Crc16Byte(std::uint16_t crc, unsigned char b) {
  return static_cast<std::uint16_t>((crc << 8) ^ kSlices[0][(crc >> 8) ^ b]);
}

#ifdef FENDRO_HAVE_CLMUL

// x^k mod P, P = x^16 + x^12 + x^5 + 1.
constexpr std::uint64_t PowerOfXModP(int k) {
  std::uint32_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000u) r ^= 0x11021u;
  }
  return r;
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

// CRC-16 of n >= 16 bytes by folding 128-bit chunks modulo P. The accumulator stays
// congruent to the message read so far; its 16 bytes are then fed through the table.
__attribute__((target("pclmul,ssse3"))) std::uint16_t Crc16Clmul(std::uint16_t crc,
                                                                  const unsigned char* data,
                                                                  std::size_t n) {
  const __m128i swap = ByteReverse();
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(PowerOfXModP(192)),
                                      static_cast<long long>(PowerOfXModP(128)));
  // The initial value enters as the first sixteen message bits.
  __m128i x = _mm_xor_si128(LoadBigEndian(data, swap),
                            _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
  data += 16;
  n -= 16;
  if (n >= 64) {
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(PowerOfXModP(576)),
                                        static_cast<long long>(PowerOfXModP(512)));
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
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, k128), LoadBigEndian(data, swap));
    data += 16;
    n -= 16;
  }
  alignas(16) unsigned char folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(x, swap));
  crc = UpdateCrc16Table(0, folded, 16);
  return UpdateCrc16Table(crc, data, n);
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
    crc = static_cast<std::uint16_t>(kSlices[7][b0] ^ kSlices[6][b1] ^ kSlices[5][data[2]] ^
                                     kSlices[4][data[3]] ^ kSlices[3][data[4]] ^
                                     kSlices[2][data[5]] ^ kSlices[1][data[6]] ^
                                     kSlices[0][data[7]]);
    data += 8;
    n -= 8;
  }
  while (n-- > 0) crc = Crc16Byte(crc, *data++);
  return crc;
}

std::uint16_t UpdateCrc16(std::uint16_t crc, const unsigned char* data, std::size_t n) {
#ifdef FENDRO_HAVE_CLMUL
  if (n >= 64 && HaveClmul()) return Crc16Clmul(crc, data, n);
#endif
  return UpdateCrc16Table(crc, data, n);
}

std::uint32_t UpdateChecksumRegister(std::uint32_t value, const unsigned char* data,
                                     std::size_t n) {
  if (n >= 2) {
    value = UpdateCrc16(static_cast<std::uint16_t>(value), data, n - 2);
    data += n - 2;
    n = 2;
  }
  while (n-- > 0) value = (value << 8) ^ kSlices[0][((value >> 8) & 0xFFu) ^ *data++];
  return value;
}

}  // namespace fendro
