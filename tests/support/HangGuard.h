#pragma once
// How long a test waits for a state before it calls the wait a hang. A test
// waits for states, never for a time: this bound only ends a wait that would
// never end, and it is long enough for a machine at load 20 or a program
// built with a sanitizer. How fast something is (a stop, the end, a freeze)
// is measured by the benchmarks in bench/, never asserted by a test.

#include <chrono>
#include <thread>

namespace vantor::test {

inline constexpr int kHangMs = 30000;

// Waits, on a thread that runs no event loop (a job's worker, a hook), until
// `ready` holds, looking every millisecond; gives up after kHangMs. Returns
// whether it held.
template <class Ready>
bool waitOnThisThread(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until)
            return ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vantor::test
