/*
 * Turns PAR2 packets into bytes and back, working on memory only. Writers assemble a body, which
 * Par2Packet hashes and puts behind a header; readers go the other way, ParsePar2Header first and
 * then the body parser for the type it reports. Each body parser that can fail checks the size
 * before it reads at fixed offsets, and returns nothing when the layout does not fit. Comparing a
 * packet's MD5 with its content is left to the caller.
 */
#include "Par2Packets.h"

#include <cstring>

#include "SystemHash.h"

namespace fendro {

namespace {

// Indexed by TPar2Type in both directions, so the order must follow the enum's. The lengths are
// given because the names contain zero bytes, at which a plain C string would end.
constexpr std::string_view kTypes[] = {
    {"PAR 2.0\0Main\0\0\0\0", 16}, {"PAR 2.0\0FileDesc", 16},  {"PAR 2.0\0IFSC\0\0\0\0", 16},
    {"PAR 2.0\0RecvSlic", 16},     {"PAR 2.0\0Creator\0", 16},
};

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutMd5(std::string& out, const TMd5& md5) {
  out.append(reinterpret_cast<const char*>(md5.data()), md5.size());
}

// Little-endian, taken from the highest byte down. The cast to unsigned char stops a byte of 0x80
// or more from being sign-extended over the bits already read. The caller makes sure that 8 bytes
// follow at.
std::uint64_t GetU64(std::string_view bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

TMd5 GetMd5(std::string_view bytes, std::size_t at) {
  TMd5 md5;
  std::memcpy(md5.data(), bytes.data() + at, md5.size());
  return md5;
}

void PadTo4(std::string& out) {
  while (out.size() % 4 != 0)
    out += '\0';
}

// Text stored in a field padded with zero bytes: up to the first of them.
std::string Unpadded(std::string_view text) {
  // Without a zero byte find returns npos and substr keeps the whole text, as for a name whose
  // length is a multiple of 4 and so has no padding.
  return std::string(text.substr(0, text.find('\0')));
}

// Gives the MD5 of a followed by b without joining them in memory.
TMd5 Md5Of2(std::string_view a, std::string_view b) {
  TSystemHash hash(THashAlgorithm::Md5);
  hash.Update(a.data(), a.size());
  hash.Update(b.data(), b.size());
  return Par2Md5Final(hash);
}

}  // namespace

std::string_view Par2TypeBytes(TPar2Type type) {
  const auto i = static_cast<std::size_t>(type);
  return i < std::size(kTypes) ? kTypes[i] : std::string_view{};
}

TPar2Type Par2TypeOf(std::string_view typeBytes) {
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    if (typeBytes == kTypes[i])
      return static_cast<TPar2Type>(i);
  }
  return TPar2Type::Other;
}

std::optional<TPar2Header> ParsePar2Header(std::string_view bytes) {
  if (bytes.size() < kPar2HeaderSize || bytes.substr(0, kPar2Magic.size()) != kPar2Magic)
    return std::nullopt;
  TPar2Header header;
  header.Length = GetU64(bytes, 8);
  // Length counts header and body together, so a smaller value would make the body's size wrap
  // when the header is subtracted.
  if (header.Length < kPar2HeaderSize || header.Length % 4 != 0)
    return std::nullopt;
  header.PacketMd5 = GetMd5(bytes, 16);
  header.SetId = GetMd5(bytes, 32);
  // An unknown type is no failure: it becomes Other, and the caller still has the length to step
  // over the packet.
  header.Type = Par2TypeOf(bytes.substr(48, 16));
  return header;
}

// The part of the header that the packet's MD5 covers, ahead of the body; the magic, the length
// and the MD5 itself stay outside it.
std::string Par2HashedHeader(const TMd5& setId, TPar2Type type) {
  std::string out;
  PutMd5(out, setId);
  out += Par2TypeBytes(type);
  return out;
}

// Takes the MD5 ready made, so a body can be hashed and written apart from its header.
std::string Par2HeaderBytes(std::uint64_t length, const TMd5& md5, const TMd5& setId,
                            TPar2Type type) {
  std::string out(kPar2Magic);
  PutU64(out, length);
  PutMd5(out, md5);
  out += Par2HashedHeader(setId, type);
  return out;
}

// The body's size must already be a multiple of 4, or ParsePar2Header will refuse the packet;
// nothing is padded here.
std::string Par2Packet(const TMd5& setId, TPar2Type type, std::string_view body) {
  const std::string hashed = Par2HashedHeader(setId, type);
  std::string out =
      Par2HeaderBytes(kPar2HeaderSize + body.size(), Md5Of2(hashed, body), setId, type);
  out += body;
  return out;
}

std::string MainBody(const TPar2Main& main) {
  std::string out;
  PutU64(out, main.SliceSize);
  // Only Files are counted; the ids of OtherFiles follow, and a reader finds their number from the
  // body's size.
  PutU32(out, static_cast<std::uint32_t>(main.Files.size()));
  for (const TMd5& id : main.Files)
    PutMd5(out, id);
  for (const TMd5& id : main.OtherFiles)
    PutMd5(out, id);
  return out;
}

std::optional<TPar2Main> ParseMain(std::string_view body) {
  if (body.size() < 12 || (body.size() - 12) % 16 != 0)
    return std::nullopt;
  TPar2Main main;
  main.SliceSize = GetU64(body, 0);
  const std::uint32_t count = GetU32(body, 8);
  // A body of 60 bytes holds (60 - 12) / 16 = 3 ids; with a count of 2, the first two go to Files
  // and the third to OtherFiles.
  const std::size_t ids = (body.size() - 12) / 16;
  if (count > ids || main.SliceSize == 0 || main.SliceSize % 4 != 0)
    return std::nullopt;
  for (std::size_t i = 0; i < ids; ++i)
    (i < count ? main.Files : main.OtherFiles).push_back(GetMd5(body, 12 + 16 * i));
  return main;
}

// The name is hashed as given, without the zero padding that FileDescriptionBody adds.
TMd5 Par2FileId(const TMd5& md5Head, std::uint64_t length, std::string_view name) {
  std::string prefix;
  PutMd5(prefix, md5Head);
  PutU64(prefix, length);
  return Md5Of2(prefix, name);
}

std::string FileDescriptionBody(const TPar2FileDescription& file) {
  std::string out;
  PutMd5(out, file.Id);
  PutMd5(out, file.Md5);
  PutMd5(out, file.Md5Head);
  PutU64(out, file.Length);
  out += file.Name;
  // The fields before the name take 56 bytes, a multiple of 4, so padding the whole body pads the
  // name: 5 characters make 61 bytes, then 64.
  PadTo4(out);
  return out;
}

std::optional<TPar2FileDescription> ParseFileDescription(std::string_view body) {
  if (body.size() < 56)
    return std::nullopt;
  TPar2FileDescription file;
  file.Id = GetMd5(body, 0);
  file.Md5 = GetMd5(body, 16);
  file.Md5Head = GetMd5(body, 32);
  file.Length = GetU64(body, 48);
  file.Name = Unpadded(body.substr(56));
  if (file.Name.empty())
    return std::nullopt;
  return file;
}

std::string SliceChecksumsBody(const TPar2SliceChecksums& checksums) {
  std::string out;
  PutMd5(out, checksums.File);
  for (const TPar2SliceChecksum& slice : checksums.Slices) {
    PutMd5(out, slice.Md5);
    PutU32(out, slice.Crc32);
  }
  return out;
}

std::optional<TPar2SliceChecksums> ParseSliceChecksums(std::string_view body) {
  if (body.size() < 16 || (body.size() - 16) % 20 != 0)
    return std::nullopt;
  TPar2SliceChecksums checksums;
  checksums.File = GetMd5(body, 0);
  const std::size_t count = (body.size() - 16) / 20;
  checksums.Slices.reserve(count);
  // Each entry is 16 bytes of MD5 and 4 of CRC, after the file's id. In a body of 56 bytes there
  // are two, the second with its MD5 at 36 and its CRC at 52.
  for (std::size_t i = 0; i < count; ++i)
    checksums.Slices.push_back({GetMd5(body, 16 + 20 * i), GetU32(body, 32 + 20 * i)});
  return checksums;
}

std::string CreatorBody(std::string_view text) {
  std::string out(text);
  PadTo4(out);
  return out;
}

std::string ParseCreator(std::string_view body) {
  return Unpadded(body);
}

// Compares from the last byte down, as 128-bit little-endian numbers, so memcmp would order ids
// differently. Equal ids give false, as sorting requires.
bool Par2IdLess(const TMd5& a, const TMd5& b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i])
      return a[i] < b[i];
  }
  return false;
}

TMd5 Md5Of(std::string_view bytes) {
  return Md5Of2(bytes, {});
}

// The hash must be an MD5 one: only the first 16 bytes of the digest are kept.
TMd5 Par2Md5Final(TSystemHash& hash) {
  unsigned char out[TSystemHash::kMaxSize];
  hash.Final(out);
  TMd5 md5;
  std::memcpy(md5.data(), out, md5.size());
  return md5;
}

std::string Md5Hex(const TMd5& md5) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : md5) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

}  // namespace fendro
