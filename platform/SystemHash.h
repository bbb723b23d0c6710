// SHA-256 and MD5 from the system's own cryptographic library: OpenSSL's libcrypto on POSIX
// (its EVP interface uses the processor's hash instructions), CNG (bcrypt) on Windows.
#pragma once

#include <cstddef>
#include <memory>

namespace fendro {

enum class THashAlgorithm { Sha256, Md5 };

class TSystemHash {
 public:
  // Raises Exception when the system cannot provide the algorithm.
  explicit TSystemHash(THashAlgorithm algorithm);
  ~TSystemHash();
  TSystemHash(const TSystemHash&) = delete;
  TSystemHash& operator=(const TSystemHash&) = delete;

  void Update(const void* data, std::size_t count);
  // Takes other's state (same algorithm): both go on from the bytes other has seen, so that
  // one pass over shared leading bytes serves two digests.
  void CopyFrom(const TSystemHash& other);
  // Writes the digest to out (kMaxSize bytes of room), returns its length, starts over.
  std::size_t Final(unsigned char* out);

  static constexpr std::size_t kMaxSize = 32;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace fendro
