// What every engine shares: part names, the progress callback, the overflow-checked sum
// of part sizes, and the error state of the joiner and the checksum.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fendro {

// base + "." + the part number's text.
std::string PartFileName(const std::string& base, std::int32_t n);

// Told the full path of the file an engine works on.
using TProgressEvent = std::function<void(const std::string& path)>;

// a + b, raising EIntOverflow when the sum leaves the signed 64-bit range.
std::int64_t AddSize(std::int64_t a, std::int64_t b);

// The consecutive parts base.001, base.002, ... up to the first that does not exist.
struct TPartWalk {
  std::int32_t Count = 0;
  std::int64_t TotalSize = 0;  // their sizes added up; EIntOverflow past the 64-bit range
};
TPartWalk WalkParts(const std::string& base);

// HasError and ErrorMessage with their two setters.
struct TErrorState {
  bool HasError = false;
  std::string ErrorMessage;

  // Records text unchanged; a blank text clears instead.
  void SetError(const std::string& text);
  void ClearError();
};

}  // namespace fendro
