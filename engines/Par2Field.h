// The Galois field GF(2^16) of PAR2's Reed-Solomon code (generator polynomial 0x1100B), through
// gf-complete, and the constants PAR2 assigns to its input slices. A slice is a sequence of
// 16-bit little-endian words; adding is XOR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fendro {

// PAR2's field: x^16 + x^12 + x^3 + x + 1.
inline constexpr std::uint32_t kPar2Polynomial = 0x1100B;
// Input slices a recovery set may have: the constants of order 65535 that PAR2 uses.
inline constexpr std::uint32_t kPar2MaxInputSlices = 32768;
// Distinct recovery exponents: a constant raised to 65535 is 1 again, as raised to 0.
inline constexpr std::uint32_t kPar2MaxRecoverySlices = 65535;

std::uint16_t Gf16Multiply(std::uint16_t a, std::uint16_t b);
// a^n; 0^0 is 1.
std::uint16_t Gf16Power(std::uint16_t a, std::uint32_t n);
// The multiplicative inverse of a non-zero a.
std::uint16_t Gf16Inverse(std::uint16_t a);

// dest ^= factor * src, word by word. bytes is even, and src and dest share their alignment
// modulo 16 (the library's vector loop needs it).
void Gf16MultiplyAdd(std::uint16_t factor, const void* src, void* dest, std::size_t bytes);

// The constant of the input slice with this index (in the main packet's order): 2^n, n the
// index-th integer from 1 up that 3, 5, 17 and 257 do not divide. index < kPar2MaxInputSlices.
std::uint16_t Par2InputConstant(std::uint32_t index);

}  // namespace fendro
