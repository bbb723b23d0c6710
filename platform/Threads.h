// Threads for pure computation beneath an engine, and what may stop one from starting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace fendro {

// Starts a thread that never takes the interrupts Console.h turns into requests (Ctrl-C,
// termination, a closed terminal): they go to the thread that runs the engine, whose waits
// they cut short. Raises std::system_error as std::thread does.
std::thread StartWorkerThread(std::function<void()> work);

// The processor cores this process may run on (at least 1): those of its affinity, which a
// container or taskset may make fewer than the machine's.
unsigned UsableCores();

// The limit on this process's address space, in bytes; nothing when there is none.
std::optional<std::int64_t> AddressSpaceLimit();

}  // namespace fendro
