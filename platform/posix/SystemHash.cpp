// The digests through OpenSSL's EVP interface.
#include "SystemHash.h"

#include <openssl/evp.h>

#include <new>

#include "Exceptions.h"

namespace fendro {

struct TSystemHash::TState {
  const EVP_MD* Md = nullptr;
  EVP_MD_CTX* Ctx = nullptr;
  ~TState() { EVP_MD_CTX_free(Ctx); }
};

namespace {

// Fetched once for the process: an implicit fetch at every init takes OpenSSL's store lock,
// which the digest threads of a set of many small parts then queue on.
const EVP_MD* FetchedOnce(THashAlgorithm algorithm) {
  const EVP_MD* md = nullptr;
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  static const EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  static const EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  md = algorithm == THashAlgorithm::Sha256 ? sha256 : md5;
#endif
  // Where no provider offers it, the built-in table's entry still serves.
  if (md == nullptr)
    md = algorithm == THashAlgorithm::Sha256 ? EVP_sha256() : EVP_md5();
  return md;
}

void Start(EVP_MD_CTX* ctx, const EVP_MD* md) {
  if (EVP_DigestInit_ex(ctx, md, nullptr) != 1)
    throw Exception("The system's digest library refused to start a digest");
}

}  // namespace

TSystemHash::TSystemHash(THashAlgorithm algorithm) : state_(std::make_unique<TState>()) {
  state_->Md = FetchedOnce(algorithm);
  state_->Ctx = EVP_MD_CTX_new();
  if (state_->Ctx == nullptr)
    throw std::bad_alloc();
  Start(state_->Ctx, state_->Md);
}

TSystemHash::~TSystemHash() = default;

void TSystemHash::Update(const void* data, std::size_t count) {
  EVP_DigestUpdate(state_->Ctx, data, count);
}

void TSystemHash::CopyFrom(const TSystemHash& other) {
  if (EVP_MD_CTX_copy_ex(state_->Ctx, other.state_->Ctx) != 1)
    throw Exception("The system's digest library refused to copy a digest");
}

std::size_t TSystemHash::Final(unsigned char* out) {
  static_assert(kMaxSize <= EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->Ctx, out, &length);
  Start(state_->Ctx, state_->Md);
  return length;
}

}  // namespace fendro
