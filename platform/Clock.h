// A clock for pacing what runs very often (the window's message pump, a call after every block
// of a run): monotonic, and cheap enough to read many thousand times a second. It may be a
// few milliseconds coarse.
#pragma once

#include <cstdint>

namespace fendro {

std::int64_t PacingClockNanoseconds();

}  // namespace fendro
