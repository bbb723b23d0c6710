/*
 * Computes one digest over a byte stream fed in pieces and returns it as lower-case hexadecimal.
 * The constructor picks the state: CRC-32 keeps a running number in the object, the other kinds a
 * heap-allocated system hash behind an untyped pointer. Update may be called repeatedly; Final
 * ends the stream and leaves the object ready for the next.
 */
#include "Digest.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "SystemHash.h"

namespace fendro {

namespace {

TSystemHash* Hash(void* p) {
  return static_cast<TSystemHash*>(p);
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(count * 2, '0');
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first: byte 0xA7 becomes "a7".
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::size_t DigestHexLength(TDigestKind kind) {
  switch (kind) {
    case dkSha256:
      return 64;
    case dkMd5:
      return 32;
    case dkCrc32:
      break;
  }
  return 8;
}

std::string_view DigestName(TDigestKind kind) {
  switch (kind) {
    case dkSha256:
      return "SHA256";
    case dkMd5:
      return "MD5";
    case dkCrc32:
      break;
  }
  return "CRC32";
}

TDigest::TDigest(TDigestKind kind) : kind_(kind) {
  if (kind_ != dkCrc32)
    ctx_ = new TSystemHash(kind_ == dkSha256 ? THashAlgorithm::Sha256 : THashAlgorithm::Md5);
  Start();
}

TDigest::~TDigest() {
  // Null for CRC-32, where delete does nothing; the cast back is needed for the destructor to run.
  delete Hash(ctx_);
}

// The system hash starts over by itself at Final.
void TDigest::Start() {
  if (kind_ == dkCrc32)
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
}

void TDigest::Update(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (kind_ != dkCrc32) {
    Hash(ctx_)->Update(bytes, count);
    return;
  }
  // zlib takes an unsigned int count.
  while (count > 0) {
    const std::size_t n = std::min<std::size_t>(count, UINT_MAX / 2);
    // The running value is passed back in, so the pieces give the same CRC as one call.
    crc_ = static_cast<std::uint32_t>(crc32(crc_, bytes, static_cast<uInt>(n)));
    bytes += n;
    count -= n;
  }
}

std::string TDigest::Final() {
  std::string text;
  if (kind_ == dkCrc32) {
    // Most significant byte first, so 0xCBF43926 reads "cbf43926" on any machine.
    const unsigned char be[4] = {
        static_cast<unsigned char>(crc_ >> 24), static_cast<unsigned char>(crc_ >> 16),
        static_cast<unsigned char>(crc_ >> 8), static_cast<unsigned char>(crc_)};
    text = Hex(be, 4);
  } else {
    unsigned char md[TSystemHash::kMaxSize];
    text = Hex(md, Hash(ctx_)->Final(md));
  }
  Start();
  return text;
}

std::string DigestOf(TDigestKind kind, std::string_view bytes) {
  TDigest digest(kind);
  digest.Update(bytes.data(), bytes.size());
  return digest.Final();
}

}  // namespace fendro
