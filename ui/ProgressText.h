// The window's own part of the progress display around the shared text: the bar's share.
#pragma once

#include <cstdint>
#include <string>

#include "MCommon.h"
#include "MProgressText.h"

namespace fendro {

// Whole per cent of the run done, 0-100; -1 while the total is unknown.
int PercentDone(const TProgressInfo& progress);

}  // namespace fendro
