// The packets of the PAR2 2.0 format: their header, the bodies of the packet types a split
// set needs, how each is written, and how a body read from outside is parsed. Parsing never
// trusts a count or a length: a body that does not hold what it claims gives nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fendro {

class TSystemHash;

using TMd5 = std::array<unsigned char, 16>;

// "PAR2\0PKT", then the 64-bit length of the whole packet, the MD5 of everything after it
// (set id, type, body), the recovery set id and the 16-byte type.
inline constexpr std::string_view kPar2Magic{"PAR2\0PKT", 8};
inline constexpr std::size_t kPar2HeaderSize = 64;
inline constexpr std::size_t kPar2HashedFrom = 32;  // the packet's MD5 covers the rest

enum class TPar2Type : std::uint8_t {
  Main,
  FileDescription,
  SliceChecksums,  // input file slice checksums
  Recovery,
  Creator,
  Other,  // any other type: kept by nobody, skipped whole
};

// The 16 bytes that name a type.
std::string_view Par2TypeBytes(TPar2Type type);
TPar2Type Par2TypeOf(std::string_view typeBytes);

struct TPar2Header {
  std::uint64_t Length = 0;
  TMd5 PacketMd5{};
  TMd5 SetId{};
  TPar2Type Type = TPar2Type::Other;
};
// The header at the start of bytes (kPar2HeaderSize of them); nothing unless it starts with
// the magic and its length is a multiple of 4, at least a header's.
std::optional<TPar2Header> ParsePar2Header(std::string_view bytes);

// A whole packet: header with its MD5, then body (a multiple of 4 bytes).
std::string Par2Packet(const TMd5& setId, TPar2Type type, std::string_view body);
// The header of a packet whose body (length bytes) was hashed elsewhere: md5 is the digest
// of set id, type and body.
std::string Par2HeaderBytes(std::uint64_t length, const TMd5& md5, const TMd5& setId,
                            TPar2Type type);
// The part of a header that the packet's MD5 covers: set id and type.
std::string Par2HashedHeader(const TMd5& setId, TPar2Type type);

struct TPar2Main {
  std::uint64_t SliceSize = 0;
  std::vector<TMd5> Files;       // the recovery set, in the order that fixes the constants
  std::vector<TMd5> OtherFiles;  // the non-recovery set
};
std::string MainBody(const TPar2Main& main);
std::optional<TPar2Main> ParseMain(std::string_view body);

struct TPar2FileDescription {
  TMd5 Id{};
  TMd5 Md5{};      // of the whole file
  TMd5 Md5Head{};  // of its first 16 KiB (or of all of it when shorter)
  std::uint64_t Length = 0;
  std::string Name;  // as stored, without the zero bytes that pad it
};
inline constexpr std::size_t kPar2HeadBytes = 16 * 1024;
// The id PAR2 gives a file: MD5 of its head's MD5, its length (64-bit little-endian) and name.
TMd5 Par2FileId(const TMd5& md5Head, std::uint64_t length, std::string_view name);
std::string FileDescriptionBody(const TPar2FileDescription& file);
std::optional<TPar2FileDescription> ParseFileDescription(std::string_view body);

struct TPar2SliceChecksum {
  TMd5 Md5{};  // of the slice, padded with zero bytes to the slice size
  std::uint32_t Crc32 = 0;
  bool operator==(const TPar2SliceChecksum&) const = default;
};
struct TPar2SliceChecksums {
  TMd5 File{};
  std::vector<TPar2SliceChecksum> Slices;
};
std::string SliceChecksumsBody(const TPar2SliceChecksums& checksums);
std::optional<TPar2SliceChecksums> ParseSliceChecksums(std::string_view body);

// The body of a recovery packet starts with its exponent; the slice follows.
inline constexpr std::size_t kPar2ExponentSize = 4;

// The creator's text, padded with zero bytes.
std::string CreatorBody(std::string_view text);
std::string ParseCreator(std::string_view body);

// Numeric order of ids read as 16-byte little-endian integers: the order par2cmdline sorts
// the main packet's ids in, and so the order that fixes the constants in the sets it makes.
bool Par2IdLess(const TMd5& a, const TMd5& b);

// The MD5 of bytes; the digest a running MD5 hash ends in (which then starts over).
TMd5 Md5Of(std::string_view bytes);
TMd5 Par2Md5Final(TSystemHash& hash);

// The file id's bytes as 32 hexadecimal digits, for messages.
std::string Md5Hex(const TMd5& md5);

}  // namespace fendro
