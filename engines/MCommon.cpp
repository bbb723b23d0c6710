#include "MCommon.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Exceptions.h"
#include "Files.h"
#include "MUtil.h"
#include "Path.h"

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

TPartWalk WalkParts(const std::string& base) {
  TPartWalk walk;
  for (std::string name = PartFileName(base, 1); FileExists(name);
       name = PartFileName(base, walk.Count + 1)) {
    walk.TotalSize = AddSize(walk.TotalSize, FileSizeByName(name));
    ++walk.Count;
  }
  const std::string dir = ExtractFilePath(base);
  const std::string prefix = ExtractFileName(base) + ".";
  for (const std::string& name : DirectoryNames(dir)) {
    const std::string_view digits =
        std::string_view(name).substr(std::min(prefix.size(), name.size()));
    if (name.compare(0, prefix.size(), prefix) != 0 || digits.size() < 3 || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const long long n = std::stoll(std::string(digits));
    if (n <= walk.Count + 1 || n > INT32_MAX)
      continue;
    const auto number = static_cast<std::int32_t>(n);
    if (PartNumberToStr(number) != digits || !FileExists(dir + name))
      continue;
    if (walk.FirstAfterGap == 0 || number < walk.FirstAfterGap)
      walk.FirstAfterGap = number;
    walk.LastAfterGap = std::max(walk.LastAfterGap, number);
  }
  return walk;
}

std::string GapMessage(const std::string& base, const TPartWalk& walk) {
  if (!walk.HasGap())
    return {};
  const std::string following = walk.FirstAfterGap == walk.LastAfterGap
                                    ? PartFileName(base, walk.FirstAfterGap) + " follows"
                                    : PartFileName(base, walk.FirstAfterGap) + " to " +
                                          PartFileName(base, walk.LastAfterGap) + " follow";
  return "Part " + PartFileName(base, walk.Count + 1) + " is missing (" + following + ")";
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
