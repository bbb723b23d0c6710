/*
 * Builds the one-line progress text from a run's byte and part counters and the time elapsed, and
 * paces how often it is shown. ProgressText joins the pieces that the smaller functions format,
 * leaving out those whose figures are unknown. TProgressClock works apart from the texts: Start
 * comes first, then DueNow says whether an update is due.
 */
#include "MProgressText.h"

#include <cmath>

#include "SplitSetSizes.h"

namespace fendro {

namespace {

// Before this, the speed of the first blocks (opening files, a cold cache) says little.
constexpr std::chrono::milliseconds kSpeedAfter{500};
constexpr const char kSeparator[] = " \xC2\xB7 ";  // a middle dot between blanks

// Formatted by hand: the window's locale must not turn the decimal point into a comma.
std::string Tenths(long long tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string SizeText(std::int64_t bytes) {
  if (bytes < kKib)
    return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  double value = static_cast<double>(bytes) / static_cast<double>(kKib);
  std::size_t unit = 0;
  for (;;) {
    // Rounding may carry a value into the next unit: 1023.96 KiB is shown as 1.0 MiB.
    const bool last = unit + 1 == kSizeUnits.size();
    // From 9.95 on, one decimal would round to 10.0, so the whole number is shown instead: 9.94
    // gives "9.9", 9.95 gives "10".
    if (value < 9.95)
      return Tenths(std::llround(value * 10.0)) + " " + kSizeUnits[unit];
    if (last || value < 1023.5)
      return std::to_string(std::llround(value)) + " " + kSizeUnits[unit];
    value /= static_cast<double>(kKib);
    ++unit;
  }
}

std::string CountText(std::int64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string DurationText(std::int64_t seconds) {
  if (seconds < 0)
    seconds = 0;
  if (seconds < 60)
    return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  // The seconds are dropped from an hour up: 3725 s read "1 h 2 min".
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

int PercentDone(const TProgressInfo& progress) {
  if (progress.BytesTotal < 0)
    return -1;
  // Also guards the division: nothing done of nothing is 0, and a count past its total stays at
  // 100.
  if (progress.BytesTotal == 0 || progress.BytesDone >= progress.BytesTotal)
    return progress.BytesTotal == 0 && progress.BytesDone == 0 ? 0 : 100;
  // In double, as a large byte count times 100 could overflow 64 bits. The cast truncates: 999 of
  // 1000 is 99.
  return static_cast<int>(static_cast<double>(progress.BytesDone) * 100.0 /
                          static_cast<double>(progress.BytesTotal));
}

std::string ProgressText(const TProgressInfo& progress, std::chrono::steady_clock::duration elapsed,
                         TPercent percent) {
  std::string text;
  if (const int done = PercentDone(progress); percent == TPercent::InLine && done >= 0)
    text = std::to_string(done) + "%" + kSeparator;
  text += SizeText(progress.BytesDone);
  const bool totalKnown = progress.BytesTotal >= 0;
  if (totalKnown)
    text += " of " + SizeText(progress.BytesTotal);
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Both tests protect the divisions: elapsed is at least half a second, and some bytes done keep
  // the speed above zero.
  if (elapsed >= kSpeedAfter && progress.BytesDone > 0) {
    const double speed = static_cast<double>(progress.BytesDone) / seconds;
    text += kSeparator + SizeText(std::llround(speed)) + "/s";
    const std::int64_t left = progress.BytesTotal - progress.BytesDone;
    if (totalKnown && left > 0) {
      // Rounded up, so that unfinished work does not read "0 s left": 70 MiB at 3 MiB/s are 24 s.
      const auto secondsLeft =
          static_cast<std::int64_t>(std::ceil(static_cast<double>(left) / speed));
      text += kSeparator + DurationText(secondsLeft) + " left";
    }
  }
  // "part 1 of 1" says nothing that the sizes do not.
  if (progress.Part > 0 && progress.PartCount != 1) {
    text += kSeparator + std::string("part ") + std::to_string(progress.Part);
    if (progress.PartCount > 0)
      text += " of " + std::to_string(progress.PartCount);
  }
  return text;
}

void TProgressClock::Start() {
  start_ = last_ = Clock::now();
  calls_ = 0;
  shown_ = false;
}

bool TProgressClock::DueNow() {
  if (!shown_) {
    shown_ = true;
    last_ = Clock::now();
    return true;
  }
  calls_ = 0;
  const Clock::time_point now = Clock::now();
  if (now - last_ < kInterval)
    return false;
  // Moved only when an update is granted; refused calls do not put off the next one.
  last_ = now;
  return true;
}

}  // namespace fendro
