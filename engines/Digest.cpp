#include "Digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace fendro {

namespace {

EVP_MD_CTX* Ctx(void* p) {
  return static_cast<EVP_MD_CTX*>(p);
}

const EVP_MD* Md(TDigestKind kind) {
  return kind == dkSha256 ? EVP_sha256() : EVP_md5();
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(count * 2, '0');
  for (std::size_t i = 0; i < count; ++i) {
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
  if (kind_ != dkCrc32) {
    ctx_ = EVP_MD_CTX_new();
    if (ctx_ == nullptr)
      throw std::bad_alloc();
  }
  Start();
}

TDigest::~TDigest() {
  EVP_MD_CTX_free(Ctx(ctx_));
}

void TDigest::Start() {
  if (kind_ == dkCrc32) {
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  } else if (EVP_DigestInit_ex(Ctx(ctx_), Md(kind_), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

void TDigest::Update(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (kind_ != dkCrc32) {
    EVP_DigestUpdate(Ctx(ctx_), bytes, count);
    return;
  }
  // zlib takes an unsigned int count.
  while (count > 0) {
    const std::size_t n = std::min<std::size_t>(count, UINT_MAX / 2);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, bytes, static_cast<uInt>(n)));
    bytes += n;
    count -= n;
  }
}

std::string TDigest::Final() {
  std::string text;
  if (kind_ == dkCrc32) {
    const unsigned char be[4] = {
        static_cast<unsigned char>(crc_ >> 24), static_cast<unsigned char>(crc_ >> 16),
        static_cast<unsigned char>(crc_ >> 8), static_cast<unsigned char>(crc_)};
    text = Hex(be, 4);
  } else {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(Ctx(ctx_), md, &length);
    text = Hex(md, length);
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
