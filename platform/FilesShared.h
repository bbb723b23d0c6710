// What the POSIX and the Windows file layers share, beneath Files.h.
#pragma once

#include <cstdint>
#include <string>

namespace fendro {

// Names of the temporary files beside target, ".NAME.fendro-partial-XXXXXX", a new one per
// call: unpredictable enough to make a clash rare (an exclusive create makes one harmless).
class TPartialNames {
 public:
  TPartialNames(const std::string& target, std::uint64_t seed);
  std::string Next();

 private:
  std::string prefix_;
  std::uint64_t seed_;
};

}  // namespace fendro
