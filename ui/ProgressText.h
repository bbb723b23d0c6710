// The window's words for a run's progress and end: sizes, speed, time left, part counts.
#pragma once

#include <cstdint>
#include <string>

#include "MCommon.h"

namespace fendro {

// "512 bytes", "41.5 MiB", "3.0 GiB": binary units, one decimal below 100.
std::string SizeText(std::int64_t bytes);

// "1 min 5 s", "4 s", "2 h 3 min".
std::string DurationText(std::int64_t seconds);

// Whole per cent of the run done, 0-100; -1 while the total is unknown.
int PercentDone(const TProgressInfo& progress);

// "1.2 GiB of 3.0 GiB · 410 MiB/s · 4 s left · part 7 of 32"; the speed and time left
// once there is something to go by, the part while it is known and there is more than one.
std::string ProgressLine(const TProgressInfo& progress, double seconds);

// "1 part" / "32 parts", "1 file" / "3 files".
std::string CountText(std::int64_t count, const char* singular, const char* plural);

}  // namespace fendro
