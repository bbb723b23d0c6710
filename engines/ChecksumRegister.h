// The 32-bit checksum register. Its low 16 bits are the CRC-16 with polynomial 0x1021,
// most significant bit first, no reflection and no final xor (CRC-16/XMODEM); its high
// 16 bits are the last sixteen bits shifted out of bit 15. Feeding a byte is
//   value = (value << 8) ^ kStep[((value >> 8) & 0xFF) ^ byte]
// Since two bytes push the high half out entirely, a run of bytes needs only the plain
// CRC-16, which carry-less multiplication computes fast, and its last two bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fendro {

// Feeds n bytes into the register.
std::uint32_t UpdateChecksumRegister(std::uint32_t value, const unsigned char* data, std::size_t n);

// The plain CRC-16/XMODEM step over n bytes (exposed for tests of the fast path).
std::uint16_t UpdateCrc16(std::uint16_t crc, const unsigned char* data, std::size_t n);

// Table form only: the reference for the accelerated path.
std::uint16_t UpdateCrc16Table(std::uint16_t crc, const unsigned char* data, std::size_t n);

}  // namespace fendro
