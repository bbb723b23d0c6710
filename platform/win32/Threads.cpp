#include "Threads.h"

namespace fendro {

// Console events arrive on a thread of their own, never on a worker.
std::thread StartWorkerThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

std::optional<std::int64_t> AddressSpaceLimit() {
  return std::nullopt;
}

}  // namespace fendro
