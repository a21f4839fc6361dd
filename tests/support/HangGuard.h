#pragma once
// How long a test waits for a state before it calls the wait a hang. A test
// waits for states, never for a time: this bound only ends a wait that would
// never end, and it is long enough for a machine at load 20 or a program
// built with a sanitizer. How fast something is (a stop, the end, a freeze)
// is measured by the benchmarks in bench/, never asserted by a test.

namespace vantor::test {

inline constexpr int kHangMs = 30000;

}  // namespace vantor::test
