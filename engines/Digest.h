// Strong digests of byte streams: SHA-256 and MD5 through the system's cryptographic library
// (OpenSSL's libcrypto on POSIX, CNG on Windows), CRC-32 through zlib. One object per stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fendro {

enum TDigestKind : std::uint8_t { dkSha256, dkMd5, dkCrc32 };

// Hexadecimal digits of a finished digest: 64, 32 or 8.
std::size_t DigestHexLength(TDigestKind kind);
// "SHA256", "MD5", "CRC32": the name the tagged checksum-file form uses.
std::string_view DigestName(TDigestKind kind);

class TDigest {
 public:
  explicit TDigest(TDigestKind kind);
  ~TDigest();
  TDigest(const TDigest&) = delete;
  TDigest& operator=(const TDigest&) = delete;

  TDigestKind Kind() const { return kind_; }
  void Update(const void* data, std::size_t count);
  // The digest in lower-case hexadecimal; the object starts over afterwards.
  std::string Final();

 private:
  void Start();

  TDigestKind kind_;
  void* ctx_ = nullptr;  // TSystemHash, kept out of this header
  std::uint32_t crc_ = 0;
};

// The digest of bytes in memory.
std::string DigestOf(TDigestKind kind, std::string_view bytes);

}  // namespace fendro
