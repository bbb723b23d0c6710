// What every engine shares: the progress callback, how a run ended and the frame that every
// run goes through (TRunScope), the wait that keeps the window served, the overflow-checked
// sum of part sizes, and the error state of the joiner and the checksum. The rules of a set,
// its part names among them, are in SplitSet.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "Exceptions.h"
#include "ProgressInfo.h"
#include "SplitSetOutput.h"

namespace fendro {

// Told the full path of the file an engine works on.
using TProgressEvent = std::function<void(const std::string& path)>;

// How an engine's last run ended. rrNone until the first run.
enum TRunResult : std::uint8_t { rrNone, rrDone, rrAborted, rrFailed, rrDiskFull };

// The one record of a run's end that owners (the window, fendro-cli) read.
struct TOutcome {
  TRunResult Result = rrNone;
  std::string Message;  // the complete text for the user, path and reason included
  std::string Path;     // the file concerned, when there is one
  // A failure that the engine lets pass to its caller, as the splitter's file errors and the
  // checksum's failed opens: the window shows it in the application's exception display.
  // Otherwise the engine records the failure (its error state, the splitter's full disk), and
  // the window beeps and shows it in the plain message box.
  bool Passes = false;
  TFileError Error;  // of a failed file operation; None for other failures
  // What a run that did not finish deleted of what it wrote ("the 3 parts written were
  // deleted"), as the end of Message says too; empty when it deleted nothing.
  std::string Deleted;

  bool Succeeded() const { return Result == rrDone; }
  bool Failed() const { return Result == rrFailed || Result == rrDiskFull; }
};

// a + b, raising EIntOverflow when the sum leaves the signed 64-bit range.
std::int64_t AddSize(std::int64_t a, std::int64_t b);

// HasError and ErrorMessage with their two setters. For the joiner and the checksum a view
// of the last run's outcome, which TRunScope keeps in step; an analysis sets it too.
struct TErrorState {
  bool HasError = false;
  std::string ErrorMessage;

  // Records text unchanged; a blank text clears instead.
  void SetError(const std::string& text);
  void ClearError();
};

// How an engine ends a failed run: by recording the failure, or by letting it pass to its
// caller (TOutcome::Passes).
enum class TFailures : std::uint8_t { Recorded, Pass };

// The frame of one run of an engine. Made as the run operation begins, it clears the last
// run's outcome and error state; Start clears the abort request and the progress as the
// run's own work begins (a run that ends at its first checks leaves Aborted as it was). Do
// runs the work and turns whatever it raises into the outcome: a run-time error concerning
// Current (or the file it names itself), a lack of memory as "Out of memory while DOING
// FILE". When the scope ends, a run that recorded no end of its own is done, or aborted;
// a run that did not finish has the files it wrote under their own names (Written) deleted,
// and its message says so ("Aborted; the 3 parts written were deleted"); the error state
// shows a recorded failure. Nothing leaves a run but its outcome.
class TRunScope {
 public:
  // doing: "splitting", "joining", ... for the out-of-memory text.
  TRunScope(TOutcome& outcome, bool& aborted, TProgressInfo& progress, TFailures failures,
            const char* doing, TErrorState* errors = nullptr);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

  void Start();
  template <typename Work>
  void Do(Work&& work) {
    try {
      work();
    } catch (const Exception& e) {
      Fail(e);
    } catch (const std::bad_alloc&) {
      Fail(EOutOfMemory("Out of memory while " + std::string(doing_) +
                        (Current.empty() ? std::string() : " " + Current)));
    }
  }
  // Ends the run so, unless it has already ended.
  void End(TRunResult result, std::string message = {}, std::string path = {});
  // Ends it with this failure, named in the way the engine ends its failures.
  void Fail(const Exception& e);
  void Fail(const Exception& e, TFailures failures);
  bool Ended() const { return outcome_.Result != rrNone; }

  std::string Current;  // the file that a failure without a file of its own concerns
  TRunFiles Written;    // what the run wrote under final names; see TRunFiles

 private:
  TOutcome& outcome_;
  bool& aborted_;
  TProgressInfo& progress_;
  TFailures failures_;
  const char* doing_;
  TErrorState* errors_;
};

// How often a wait looks up to serve the window and to see an abort.
inline constexpr std::chrono::milliseconds kWaitSlice{5};

// Waits until waitFor(kWaitSlice), called again and again, says that what the run waits for
// is there, serving the window (ProcessMessagesWaiting) after each call, the last included.
// False when the run was aborted meanwhile. The one wait of the engines on their threads.
bool WaitPumping(const bool& aborted,
                 const std::function<bool(std::chrono::milliseconds slice)>& waitFor);

}  // namespace fendro
