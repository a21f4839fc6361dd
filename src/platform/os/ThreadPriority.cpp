#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace vantor::os {

// On Linux a nice level belongs to a thread: PRIO_PROCESS with the thread's
// own id changes that thread alone.
bool lowerThisThreadPriority(int steps)
{
    errno = 0;
    const int level = getpriority(PRIO_PROCESS, id_t(gettid()));
    if (level == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, id_t(gettid()), std::min(19, level + std::max(0, steps))) == 0;
}

}  // namespace vantor::os
