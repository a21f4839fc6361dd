#pragma once
// Threads that only compute for a job (the colour walk's workers) give way
// to the windows' thread: on a busy machine a window that shares the
// processor with its own job's workers at the same priority waits its turn
// behind them and stops answering for a tenth of a second and more.

namespace vantor::os {

// Lowers the calling thread's priority by `steps` nice levels (at most to
// the lowest), for the rest of the thread's life; the process's other
// threads keep theirs. False when the system refused (the thread then runs
// on at its priority, which only makes the window less prompt).
bool lowerThisThreadPriority(int steps);

}  // namespace vantor::os
