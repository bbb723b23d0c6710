// The window's own words around the shared progress text: the bar's share and counts.
#pragma once

#include <cstdint>
#include <string>

#include "MCommon.h"
#include "MProgressText.h"

namespace fendro {

// Whole per cent of the run done, 0-100; -1 while the total is unknown.
int PercentDone(const TProgressInfo& progress);

// "1 part" / "32 parts", "1 file" / "3 files".
std::string CountText(std::int64_t count, const char* singular, const char* plural);

}  // namespace fendro
