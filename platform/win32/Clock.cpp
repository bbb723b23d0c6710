// The Windows side of the pacing clock.
#include "Clock.h"

#include "WinApi.h"

namespace fendro {

std::int64_t PacingClockNanoseconds() {
  // The performance counter is read in user mode where the processor allows it, as all
  // current ones do; the tick count would be 10 to 16 ms coarse, slower than the pump's pace.
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    ::QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count{};
  ::QueryPerformanceCounter(&count);
  const std::int64_t ticks = count.QuadPart;
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

}  // namespace fendro
