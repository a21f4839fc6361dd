#pragma once
// Keeping every process that a run of another program starts within reach,
// so that none outlives the run: not one that put itself in a process group
// or a session of its own, nor one whose parent ended and left it behind.

#include <sys/types.h>

namespace vantor::os {

// While a guard lives, the program is the child subreaper: a process of the
// run whose parent ends is handed to the program instead of to init, and so
// stays among its descendants, whatever group or session it moved to.
//
// Make the guard on the thread that starts the run, before the run starts,
// and let the run start no other process meanwhile (a run is waited for on
// the user-interface thread, where every process of the program starts).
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
