#pragma once
// Keeping every process that a run of another program starts within reach,
// so that none outlives the run: not one that put itself in a process group
// or a session of its own, nor one whose parent ended and left it behind.

#include <atomic>
#include <mutex>

#include <sys/types.h>

namespace vantor::os {

// Runs of other programs take turns, whichever thread waits on them: while a
// ProcessTreeGuard lives, a process left behind by another program's run
// and handed to the program would count as one of this run's, and its
// endAll would end it. Each run (and each short query of
// another program, as xdg-mime) holds a turn from before it starts until
// every process it started is gone. Waits for the turn, looking at `stop`
// (when given) every few milliseconds: the lock comes back not owning the
// turn when `stop` was set first.
std::unique_lock<std::timed_mutex> takeRunTurn(const std::atomic<bool>* stop = nullptr);

// While a guard lives, the program is the child subreaper: a process of the
// run whose parent ends is handed to the program instead of to init, and so
// stays among its descendants, whatever group or session it moved to.
//
// Make the guard on the thread that starts the run, before the run starts,
// while holding a turn (takeRunTurn), and start the run in a process group
// of its own: a child the program starts itself stays in the program's
// group and is never taken for one of the run's.
class ProcessTreeGuard {
public:
    ProcessTreeGuard();
    // Ends what is still left (as endAll() with no root) and puts the
    // subreaper setting back as it was.
    ~ProcessTreeGuard();
    ProcessTreeGuard(const ProcessTreeGuard&) = delete;
    ProcessTreeGuard& operator=(const ProcessTreeGuard&) = delete;

    // False when the system would not make the program a subreaper: a
    // process that leaves its parent behind is then out of reach.
    bool holding() const { return holding_; }

    // Ends every process descending from `root` (a child of the program, or
    // 0 for none) and every process handed to the program since the guard
    // was made, with their own descendants, and waits (a few seconds at
    // most) until none is left. The processes handed over are reaped here;
    // `root` itself is killed when still running but never reaped, so that
    // whoever started it still collects its exit.
    void endAll(pid_t root);

private:
    bool holding_ = false;
    int previous_ = 0;
    unsigned long long since_ = 0;  // start time (clock ticks after boot) of the newest process at the start
};

}  // namespace vantor::os
