/*
 * Gives the engines overflow-checked size sums, an error state, a scope that settles how a run
 * ended, and a wait that keeps serving messages. In TRunScope the first End or Fail decides the
 * outcome and later ones are ignored; its destructor fills in done or aborted when neither came,
 * deletes what an unsuccessful run wrote unless it is to be kept, and brings the error state into
 * line.
 */
#include "MCommon.h"

#include "Gui.h"
#include "MUtil.h"

namespace fendro {

std::int64_t AddSize(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    throw EIntOverflow();
  return sum;
}

void TErrorState::SetError(const std::string& text) {
  // Blank text clears the state, so a caller can pass on a message that may be empty, as
  // TChecksum::SetFileName does with its gap.
  if (IsBlank(text)) {
    ClearError();
    return;
  }
  HasError = true;
  ErrorMessage = text;
}

void TErrorState::ClearError() {
  HasError = false;
  ErrorMessage.clear();
}

TRunScope::TRunScope(TOutcome& outcome, bool& aborted, TProgressInfo& progress, TFailures failures,
                     const char* doing, TErrorState* errors)
    : outcome_(outcome),
      aborted_(aborted),
      progress_(progress),
      failures_(failures),
      doing_(doing),
      errors_(errors) {
  outcome_ = TOutcome{};
  if (errors_ != nullptr)
    errors_->ClearError();
}

TRunScope::~TRunScope() {
  // Does nothing after an earlier End or Fail, so a recorded failure outlasts an abort flag set
  // later.
  End(aborted_ ? rrAborted : rrDone);
  if (!outcome_.Succeeded()) {
    try {
      Written.DeleteUnlessKept();
      outcome_.Deleted = Written.Report();
      if (!outcome_.Deleted.empty())
        outcome_.Message = outcome_.Message.empty() && outcome_.Result == rrAborted
                               ? "Aborted; " + outcome_.Deleted
                               : outcome_.Message + "; " + outcome_.Deleted;
    } catch (const std::bad_alloc&) {
      // The files are gone or not; the outcome already says how the run ended.
    }
  }
  if (errors_ == nullptr)
    return;
  // A failure marked Passes is the caller's to handle and leaves no error here.
  if (outcome_.Failed() && !outcome_.Passes)
    errors_->SetError(outcome_.Message);
  else
    errors_->ClearError();
}

void TRunScope::Start() {
  // An abort asked for before the run must not end it.
  aborted_ = false;
  progress_ = TProgressInfo{};
}

void TRunScope::End(TRunResult result, std::string message, std::string path) {
  if (Ended())
    return;
  outcome_.Result = result;
  outcome_.Message = std::move(message);
  outcome_.Path = std::move(path);
}

void TRunScope::Fail(const Exception& e) {
  Fail(e, failures_);
}

void TRunScope::Fail(const Exception& e, TFailures failures) {
  if (Ended())
    return;
  const auto* io = dynamic_cast<const EInOutError*>(&e);
  const bool full = io != nullptr && IsDiskFullError(io->ErrorCode);
  End(full ? rrDiskFull : rrFailed, e.Message(),
      io != nullptr && !io->Path.empty() ? io->Path : Current);
  if (io != nullptr)
    outcome_.Error = io->Error();
  outcome_.Passes = failures == TFailures::Pass;
}

bool WaitPumping(const bool& aborted,
                 const std::function<bool(std::chrono::milliseconds slice)>& waitFor) {
  for (;;) {
    const bool done = waitFor(kWaitSlice);
    // Served after every look, the last as well: what it found is shown before the run goes
    // on, and an abort meanwhile wins.
    ProcessMessagesWaiting();
    if (aborted)
      return false;
    if (done)
      return true;
  }
}

}  // namespace fendro
