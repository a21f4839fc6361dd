#pragma once
// The processes below this one, read from /proc, and ending exactly the
// processes that were seen.

#include <vector>

#include <sys/types.h>

namespace vantor::run {

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    unsigned long long started = 0;  // clock ticks after boot
    bool zombie() const { return state == 'Z' || state == 'X'; }
};

// Every process below `root` (its children, theirs, and so on), as seen
// now: `root` itself is not among them.
std::vector<ProcessInfo> descendantsOf(pid_t root);

// Sends SIGKILL to exactly the process that was seen: by the time the
// signal goes, the process may have ended and another taken its number.
void killSeen(const ProcessInfo& seen);

}  // namespace vantor::run
