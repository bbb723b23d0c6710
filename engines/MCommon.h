// What every engine shares: part names, the progress callback, how a run ended, the
// overflow-checked sum of part sizes, and the error state of the joiner and the checksum.
// The rules of a set beyond its part names are in SplitSet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fendro {

// base + "." + the part number's text.
std::string PartFileName(const std::string& base, std::int32_t n);

// Told the full path of the file an engine works on.
using TProgressEvent = std::function<void(const std::string& path)>;

// How an engine's last run ended. rrNone until the first run.
enum TRunResult : std::uint8_t { rrNone, rrDone, rrAborted, rrFailed, rrDiskFull };

// The one record of a run's end that owners (the window, fendro-cli) read.
struct TOutcome {
  TRunResult Result = rrNone;
  std::string Message;  // the complete text for the user, path and reason included
  std::string Path;     // the file concerned, when there is one

  bool Succeeded() const { return Result == rrDone; }
};

class Exception;
// The outcome of a run that ended in e: its text, and the file it names (path otherwise).
TOutcome FailedOutcome(const Exception& e, const std::string& path);
TOutcome EndedOutcome(TRunResult result, std::string message = {}, std::string path = {});

// How far a run has got; updated by the engine per block, read by its owner at any time
// during the run (from OnProgress or from the message pump).
struct TProgressInfo {
  std::int64_t BytesDone = 0;
  std::int64_t BytesTotal = -1;  // -1 while unknown
  std::int32_t Part = 0;         // the part being written or read, 1-based; 0 when none
  std::int32_t PartCount = 0;    // 0 while unknown
};

// a + b, raising EIntOverflow when the sum leaves the signed 64-bit range.
std::int64_t AddSize(std::int64_t a, std::int64_t b);

// HasError and ErrorMessage with their two setters.
struct TErrorState {
  bool HasError = false;
  std::string ErrorMessage;

  // Records text unchanged; a blank text clears instead.
  void SetError(const std::string& text);
  void ClearError();
};

}  // namespace fendro
