#include "Threads.h"

#include <algorithm>

namespace fendro {

// Console events arrive on a thread of their own, never on a worker.
std::thread StartWorkerThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

unsigned UsableCores() {
  return std::max(1U, std::thread::hardware_concurrency());
}

std::optional<std::int64_t> AddressSpaceLimit() {
  return std::nullopt;
}

}  // namespace fendro
