// The POSIX side of the pacing clock.
#include "Clock.h"

#include <ctime>

namespace fendro {

std::int64_t PacingClockNanoseconds() {
  // The coarse clock is read from memory the kernel updates, without a system call, at the
  // cost of a few milliseconds' resolution.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace fendro
