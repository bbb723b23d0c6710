#include "ProgressLine.h"

#include <cstdio>

#include "Output.h"

namespace fendro::cli {

ProgressLine::ProgressLine(bool enabled, const TProgressInfo& progress)
    : enabled_(enabled),
      sharesScreen_(enabled && IsTerminal(stdout) && IsTerminal(stderr)),
      progress_(progress) {
  clock_.Start();
}

void ProgressLine::Print(const std::string& text) {
  if (!sharesScreen_ || width_ == 0) {
    PrintLine(text);
    return;
  }
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
  width_ = 0;
  PrintLine(text);
  std::fflush(stdout);
  Draw();
}

void ProgressLine::Finish() {
  if (!enabled_ || width_ == 0 || InterruptRequested())
    return;
  Draw();
  std::fputc('\n', stderr);
  enabled_ = false;
}

void ProgressLine::Draw() {
  const std::string text = ProgressText(progress_, clock_.Elapsed(), TPercent::InLine);
  std::size_t width = 0;
  for (const char c : text)
    width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  // Blanks over the rest of a longer earlier line, so that no terminal control is needed.
  const int blanks = width_ > width ? static_cast<int>(width_ - width) : 0;
  std::fprintf(stderr, "\r%s%*s", text.c_str(), blanks, "");
  width_ = width;
}

bool ShowProgress(const Arguments& args) {
  switch (args.progress) {
    case ProgressMode::On:
      return true;
    case ProgressMode::Off:
      return false;
    case ProgressMode::Auto:
      break;
  }
  return IsTerminal(stderr);
}

int ExitStatus(const TOutcome& outcome) {
  // A wait cut short by the signal may have failed with EINTR: what happened is the interrupt.
  if (InterruptRequested() || outcome.Result == rrAborted) {
    // What the interrupted run deleted, unless stderr is a pipe nobody reads.
    if (!outcome.Deleted.empty() && TakesALineAtOnce(stderr))
      Fail("interrupted; " + outcome.Deleted);
    return kExitInterrupted;
  }
  if (outcome.Result == rrDone)
    return kExitOk;
  Fail(outcome.Message);
  return kExitFailure;
}

}  // namespace fendro::cli
