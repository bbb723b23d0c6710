#include "MCommon.h"

#include <cstdint>

#include "Exceptions.h"
#include "MUtil.h"

namespace fendro {

std::string PartFileName(const std::string& base, std::int32_t n) {
  return base + "." + PartNumberToStr(n);
}

TOutcome EndedOutcome(TRunResult result, std::string message, std::string path) {
  TOutcome outcome;
  outcome.Result = result;
  outcome.Message = std::move(message);
  outcome.Path = std::move(path);
  return outcome;
}

TOutcome FailedOutcome(const Exception& e, const std::string& path) {
  const auto* io = dynamic_cast<const EInOutError*>(&e);
  const bool full = io != nullptr && IsDiskFullError(io->ErrorCode);
  return EndedOutcome(full ? rrDiskFull : rrFailed, e.Message(),
                      io != nullptr && !io->Path.empty() ? io->Path : path);
}

std::int64_t AddSize(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    throw EIntOverflow();
  return sum;
}

void TErrorState::SetError(const std::string& text) {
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

}  // namespace fendro
