// The words of a progress display: sizes, durations, the whole line, and its redraw pace.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MProgressText.h"

namespace fendro {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;

TEST(ProgressText, Sizes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5, "0 B"},
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1535, "1.5 KiB"},
      {10188, "9.9 KiB"},
      {10189, "10 KiB"},  // 9.95 KiB would round to 10.0: shown without the decimal
      {410 * MiB, "410 MiB"},
      {1023 * KiB + 511, "1023 KiB"},
      {1023 * KiB + 512, "1.0 MiB"},  // rounds up into the next unit
      {GiB + GiB / 5, "1.2 GiB"},
      {3 * GiB, "3.0 GiB"},
      {INT64_MAX, "8.0 EiB"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(ProgressText, Durations) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {-1, "0 s"},         {0, "0 s"},           {59, "59 s"},
      {60, "1 min 0 s"},   {125, "2 min 5 s"},   {3599, "59 min 59 s"},
      {3600, "1 h 0 min"}, {4800, "1 h 20 min"}, {90061, "25 h 1 min"},
  };
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(DurationText(seconds), text) << seconds;
}

struct LineCase {
  TProgressInfo progress;
  std::chrono::milliseconds elapsed;
  const char* text;
};

TEST(ProgressText, Lines) {
  const LineCase cases[] = {
      // The example of a split well under way.
      {{GiB + GiB / 5, 3 * GiB, 7, 32},
       3000ms,
       "1.2 GiB of 3.0 GiB \xC2\xB7 410 MiB/s \xC2\xB7 5 s left \xC2\xB7 part 7 of 32"},
      // No time passed yet: no speed, no time left.
      {{1024, 4 * MiB, 1, 4}, 0ms, "1.0 KiB of 4.0 MiB \xC2\xB7 part 1 of 4"},
      // Too early for a speed that means anything.
      {{MiB, 4 * MiB, 1, 4}, 499ms, "1.0 MiB of 4.0 MiB \xC2\xB7 part 1 of 4"},
      {{MiB, 4 * MiB, 1, 4},
       500ms,
       "1.0 MiB of 4.0 MiB \xC2\xB7 2.0 MiB/s \xC2\xB7 2 s left \xC2\xB7 part 1 of 4"},
      // Nothing done yet: no speed either.
      {{0, 4 * MiB, 1, 4}, 500ms, "0 B of 4.0 MiB \xC2\xB7 part 1 of 4"},
      // Done: no time left.
      {{4 * MiB, 4 * MiB, 4, 4},
       2000ms,
       "4.0 MiB of 4.0 MiB \xC2\xB7 2.0 MiB/s \xC2\xB7 part 4 of 4"},
      // A source of unknown size, one file without parts.
      {{3 * MiB, -1, 0, 0}, 1000ms, "3.0 MiB \xC2\xB7 3.0 MiB/s"},
      // One file, one part: nothing to say about parts.
      {{MiB, MiB, 1, 1}, 1000ms, "1.0 MiB of 1.0 MiB \xC2\xB7 1.0 MiB/s"},
      // The part count not known yet.
      {{MiB, -1, 2, 0}, 1000ms, "1.0 MiB \xC2\xB7 1.0 MiB/s \xC2\xB7 part 2"},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(ProgressText(c.progress, c.elapsed), c.text) << c.text;
}

// fendro-cli's line: the share done first, from the first update on, whenever the total is
// known; rounded down, so that 100% means done.
TEST(ProgressText, LinesWithTheShareDone) {
  const LineCase cases[] = {
      {{GiB + GiB / 10, 3 * GiB, 7, 32},
       2700ms,
       "36% \xC2\xB7 1.1 GiB of 3.0 GiB \xC2\xB7 417 MiB/s \xC2\xB7 5 s left \xC2\xB7 part 7 of "
       "32"},
      // The first update, before any speed.
      {{1024, 300 * MiB, 1, 30}, 0ms, "0% \xC2\xB7 1.0 KiB of 300 MiB \xC2\xB7 part 1 of 30"},
      {{3 * GiB - 1, 3 * GiB, 32, 32},
       0ms,
       "99% \xC2\xB7 3.0 GiB of 3.0 GiB \xC2\xB7 part 32 of 32"},
      {{0, 0, 1, 1}, 0ms, "0% \xC2\xB7 0 B of 0 B"},  // an empty file, done
      // The total unknown: no share.
      {{3 * MiB, -1, 0, 0}, 1000ms, "3.0 MiB \xC2\xB7 3.0 MiB/s"},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(ProgressText(c.progress, c.elapsed, TPercent::InLine), c.text) << c.text;
}

TEST(ProgressClock, FirstCallThenAtMostEveryInterval) {
  TProgressClock clock;
  clock.Start();
  EXPECT_TRUE(clock.Due());
  // However often it is asked, nothing more is due within the interval.
  int due = 0;
  for (unsigned i = 0; i < 100 * TProgressClock::kCallsPerClockRead; ++i)
    due += clock.Due() ? 1 : 0;
  EXPECT_EQ(due, 0);
  std::this_thread::sleep_for(TProgressClock::kInterval + 10ms);
  for (unsigned i = 0; i < TProgressClock::kCallsPerClockRead && due == 0; ++i)
    due += clock.Due() ? 1 : 0;
  EXPECT_EQ(due, 1);
  EXPECT_FALSE(clock.Due());
  // A new run shows its first state at once.
  clock.Start();
  EXPECT_TRUE(clock.Due());
}

}  // namespace
}  // namespace fendro
