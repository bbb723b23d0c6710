// The digests through CNG, the system's own cryptographic API.
#include "WinApi.h"
// After <windows.h>, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

#include "Exceptions.h"
#include "SystemHash.h"

namespace fendro {

namespace {

[[noreturn]] void RaiseStatus(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  throw Exception(std::string("CNG ") + what + " failed: " + code);
}

// One provider per algorithm for the whole process: opening one is costly, and a provider
// handle may be shared by threads.
BCRYPT_ALG_HANDLE Provider(THashAlgorithm algorithm) {
  struct TProvider {
    BCRYPT_ALG_HANDLE Handle = nullptr;
    NTSTATUS Status = 0;
    explicit TProvider(const wchar_t* id)
        : Status(::BCryptOpenAlgorithmProvider(&Handle, id, nullptr, 0)) {}
    ~TProvider() {
      if (BCRYPT_SUCCESS(Status))
        ::BCryptCloseAlgorithmProvider(Handle, 0);
    }
  };
  static const TProvider sha256(BCRYPT_SHA256_ALGORITHM);
  static const TProvider md5(BCRYPT_MD5_ALGORITHM);
  const TProvider& p = algorithm == THashAlgorithm::Sha256 ? sha256 : md5;
  if (!BCRYPT_SUCCESS(p.Status))
    RaiseStatus("BCryptOpenAlgorithmProvider", p.Status);
  return p.Handle;
}

BCRYPT_HASH_HANDLE CreateHash(BCRYPT_ALG_HANDLE provider) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No object buffer: CNG allocates the hash object itself.
  const NTSTATUS status = ::BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status))
    RaiseStatus("BCryptCreateHash", status);
  return hash;
}

}  // namespace

struct TSystemHash::TState {
  BCRYPT_ALG_HANDLE Provider = nullptr;
  BCRYPT_HASH_HANDLE Hash = nullptr;
  ULONG Size = 0;
  ~TState() {
    if (Hash != nullptr)
      ::BCryptDestroyHash(Hash);
  }
};

TSystemHash::TSystemHash(THashAlgorithm algorithm) : state_(std::make_unique<TState>()) {
  state_->Provider = Provider(algorithm);
  ULONG got = 0;
  const NTSTATUS status =
      ::BCryptGetProperty(state_->Provider, BCRYPT_HASH_LENGTH,
                          reinterpret_cast<PUCHAR>(&state_->Size), sizeof state_->Size, &got, 0);
  if (!BCRYPT_SUCCESS(status))
    RaiseStatus("BCryptGetProperty", status);
  if (state_->Size > kMaxSize)
    throw Exception("CNG reports a digest longer than expected");
  state_->Hash = CreateHash(state_->Provider);
}

TSystemHash::~TSystemHash() = default;

void TSystemHash::CopyFrom(const TSystemHash& other) {
  BCRYPT_HASH_HANDLE copy = nullptr;
  const NTSTATUS status = ::BCryptDuplicateHash(other.state_->Hash, &copy, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status))
    RaiseStatus("BCryptDuplicateHash", status);
  ::BCryptDestroyHash(state_->Hash);
  state_->Hash = copy;
}

void TSystemHash::Update(const void* data, std::size_t count) {
  // CNG takes a 32-bit count.
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (count > 0) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(count, 1U << 30));
    const NTSTATUS status = ::BCryptHashData(state_->Hash, bytes, n, 0);
    if (!BCRYPT_SUCCESS(status))
      RaiseStatus("BCryptHashData", status);
    bytes += n;
    count -= n;
  }
}

std::size_t TSystemHash::Final(unsigned char* out) {
  const NTSTATUS status = ::BCryptFinishHash(state_->Hash, out, state_->Size, 0);
  // A finished hash object cannot be reused before Windows 8's reusable flag: a new one.
  ::BCryptDestroyHash(state_->Hash);
  state_->Hash = nullptr;
  if (!BCRYPT_SUCCESS(status))
    RaiseStatus("BCryptFinishHash", status);
  state_->Hash = CreateHash(state_->Provider);
  return state_->Size;
}

}  // namespace fendro
