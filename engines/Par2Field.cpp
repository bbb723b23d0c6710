#include "Par2Field.h"

// The library's header declares C functions without saying so.
extern "C" {
#include <gf_complete.h>
}

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

#include "Exceptions.h"

namespace fendro {

static_assert(std::endian::native == std::endian::little,
              "slices are little-endian words, which the library reads in the host's order");

namespace {

// One field for every thread. SPLIT 16,4 in the standard layout (no ALTMAP: the words stay
// where PAR2 has them) multiplies through log tables that are only read once built, and its
// region routine keeps its tables on the caller's stack, so any number of threads may use it
// at once. Not a thread_local: MinGW-w64's runtime frees a thread_local's storage at thread
// exit before running its destructor, which then frees through a stale pointer.
class TField {
 public:
  TField() {
    if (gf_init_hard(&gf_, 16, GF_MULT_SPLIT_TABLE, GF_REGION_DEFAULT, GF_DIVIDE_DEFAULT,
                     kPar2Polynomial, 16, 4, nullptr, nullptr) == 0)
      throw Exception("The Galois field library could not set up GF(2^16)");
  }
  ~TField() { gf_free(&gf_, 1); }
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  gf_t* Get() { return &gf_; }

 private:
  gf_t gf_{};
};

gf_t* Field() {
  static TField field;
  return field.Get();
}

}  // namespace

std::uint16_t Gf16Multiply(std::uint16_t a, std::uint16_t b) {
  gf_t* gf = Field();
  return static_cast<std::uint16_t>(gf->multiply.w32(gf, a, b));
}

std::uint16_t Gf16Power(std::uint16_t a, std::uint32_t n) {
  std::uint16_t result = 1;
  std::uint16_t square = a;
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0)
      result = Gf16Multiply(result, square);
    square = Gf16Multiply(square, square);
  }
  return result;
}

std::uint16_t Gf16Inverse(std::uint16_t a) {
  gf_t* gf = Field();
  return static_cast<std::uint16_t>(gf->inverse.w32(gf, a));
}

void Gf16MultiplyAdd(std::uint16_t factor, const void* src, void* dest, std::size_t bytes) {
  gf_t* gf = Field();
  // The library counts in int.
  constexpr std::size_t kMost = std::size_t{1} << 30;
  const auto* from = static_cast<const unsigned char*>(src);
  auto* to = static_cast<unsigned char*>(dest);
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, kMost);
    // The library takes a non-const source it only reads.
    gf->multiply_region.w32(gf, const_cast<unsigned char*>(from), to, factor, static_cast<int>(n),
                            1);
    from += n;
    to += n;
    bytes -= n;
  }
}

std::uint16_t Par2InputConstant(std::uint32_t index) {
  static const std::array<std::uint16_t, kPar2MaxInputSlices> constants = [] {
    std::array<std::uint16_t, kPar2MaxInputSlices> table{};
    std::uint32_t n = 0;
    for (std::uint16_t& constant : table) {
      do {
        ++n;
      } while (n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0);
      constant = Gf16Power(2, n);
    }
    return table;
  }();
  return constants.at(index);
}

}  // namespace fendro
