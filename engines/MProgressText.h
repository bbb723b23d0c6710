// How a progress display words a run's progress: sizes, speed, time left and part, and
// when it is due to be redrawn. Shared by the window and fendro-cli; no Qt here.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "ProgressInfo.h"

namespace fendro {

// The units of 1024 above the byte, smallest first: the one table of every size text.
inline constexpr std::array<const char*, 6> kSizeUnits{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

// "512 B", "1.2 GiB", "410 MiB": units of 1024, one decimal below 10.
std::string SizeText(std::int64_t bytes);

// "4 s", "2 min 5 s", "1 h 20 min".
std::string DurationText(std::int64_t seconds);

// "1 part" / "32 parts", "1 file" / "3 files".
std::string CountText(std::int64_t count, const char* singular, const char* plural);

// Whole per cent of the run done, 0-100; -1 while the total is unknown.
int PercentDone(const TProgressInfo& progress);

// Whether the line begins with the share done: fendro-cli's line does ("37% · ..."); the
// window's bar beside its line shows it there.
enum class TPercent : std::uint8_t { InLine, Elsewhere };

// "37% · 1.2 GiB of 3.0 GiB · 410 MiB/s · 4 s left · part 7 of 32" from the first update
// on. What is not known yet (the total and with it the share, the part count, a speed in the
// first half second) is left out, and so is the part of a run over one file.
std::string ProgressText(const TProgressInfo& progress, std::chrono::steady_clock::duration elapsed,
                         TPercent percent = TPercent::Elsewhere);

// Says when a progress display is due: at the first call after Start, then at most once per
// interval. It is asked after every block, so it reads the clock only every few calls.
class TProgressClock {
 public:
  using Clock = std::chrono::steady_clock;
  // The one pace of a run's display, the window's (kRunDisplayPace) as well.
  static constexpr std::chrono::milliseconds kInterval{100};
  static constexpr unsigned kCallsPerClockRead = 64;

  void Start();
  // Inline for the calls that do not read the clock: a million of them a gigabyte.
  bool Due() { return (shown_ && ++calls_ < kCallsPerClockRead) ? false : DueNow(); }
  Clock::duration Elapsed() const { return Clock::now() - start_; }

 private:
  bool DueNow();
  Clock::time_point start_{};
  Clock::time_point last_{};
  unsigned calls_ = 0;
  bool shown_ = false;
};

}  // namespace fendro
