// What the POSIX and the Windows file layers share, beneath Files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fendro {

// The most bytes a hidden name of ours takes: short enough for every file system either
// platform writes to (a byte is at most one UTF-16 unit).
inline constexpr std::size_t kHiddenNameBytes = 255;

// dir + "." + NAME + suffix beside target (dir/NAME), with room for `more` bytes after it.
// When the whole would be longer than kHiddenNameBytes, NAME is cut (never inside a UTF-8
// character) and followed by "~" and a hash of the whole NAME, so that names of different
// targets stay apart.
std::string HiddenNameBeside(const std::string& target, std::string_view suffix,
                             std::size_t more = 0);

// Names of the temporary files beside target, ".NAME.fendro-partial-XXXXXX", a new one per
// call: unpredictable enough to make a clash rare (an exclusive create makes one harmless).
class TPartialNames {
 public:
  TPartialNames(const std::string& target, std::uint64_t seed);
  std::string Next();

 private:
  static constexpr std::size_t kRandomLetters = 6;
  std::string prefix_;
  std::uint64_t seed_;
};

// The lock file beside target.
std::string LockFileName(const std::string& target);

}  // namespace fendro
