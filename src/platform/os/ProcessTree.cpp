#include "platform/os/ProcessTree.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::os {

namespace {

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
    unsigned long long started = 0;  // clock ticks after boot
    bool zombie() const { return state == 'Z' || state == 'X'; }
};

std::optional<ProcessInfo> readProcess(pid_t pid)
{
    // Read with plain system calls: a run's end reads every process of the
    // system a few times over, and must be quick on a loaded machine.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;  // gone meanwhile
    char buffer[1024];
    ssize_t size = 0;
    do
        size = ::read(fd, buffer, sizeof buffer - 1);
    while (size < 0 && errno == EINTR);
    ::close(fd);
    if (size <= 0)
        return std::nullopt;
    buffer[size] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold blanks and
    // parentheses, so the fields are counted after its last ')'.
    const char* close = std::strrchr(buffer, ')');
    if (!close || close[1] != ' ')
        return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    const char* field = close + 2;
    info.state = *field ? *field : '?';
    // Fields from the state on: 0 state, 1 parent, 2 process group, ...,
    // 19 start time.
    for (int index = 0; index < 20; ++index) {
        if (index == 1)
            info.parent = pid_t(std::strtoll(field, nullptr, 10));
        if (index == 2)
            info.group = pid_t(std::strtoll(field, nullptr, 10));
        if (index == 19) {
            info.started = std::strtoull(field, nullptr, 10);
            return info;
        }
        field = std::strchr(field, ' ');
        if (!field)
            return std::nullopt;
        ++field;
    }
    return std::nullopt;
}

std::vector<ProcessInfo> allProcesses()
{
    std::vector<ProcessInfo> out;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (pid <= 0 || !end || *end != '\0')
            continue;
        if (const auto info = readProcess(pid_t(pid)))
            out.push_back(*info);
    }
    ::closedir(proc);
    return out;
}

// Sends SIGKILL to exactly the process that was seen: a process id is only
// a number, and by the time the signal goes the process may have ended and
// another taken its number. A pidfd holds one process; it is checked to be
// the one seen before the signal goes through it.
void killSeen(const ProcessInfo& seen)
{
    const int fd = int(::syscall(SYS_pidfd_open, seen.pid, 0));
    if (fd < 0) {
        if (errno == ENOSYS)  // an old kernel: the number is all there is
            ::kill(seen.pid, SIGKILL);
        return;
    }
    const auto now = readProcess(seen.pid);
    if (now && now->started == seen.started && now->parent == seen.parent)
        ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    ::close(fd);
}

}  // namespace

std::unique_lock<std::timed_mutex> takeRunTurn(const std::atomic<bool>* stop)
{
    static std::timed_mutex turn;
    std::unique_lock<std::timed_mutex> lock(turn, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(5)))
        if (stop && stop->load())
            return lock;
    return lock;
}

ProcessTreeGuard::ProcessTreeGuard()
{
    // Processes started from here on are newer than every one there is now.
    for (const ProcessInfo& p : allProcesses())
        since_ = std::max(since_, p.started);
    ::prctl(PR_GET_CHILD_SUBREAPER, &previous_);
    holding_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

ProcessTreeGuard::~ProcessTreeGuard()
{
    endAll(0);
    if (holding_)
        ::prctl(PR_SET_CHILD_SUBREAPER, previous_);
}

void ProcessTreeGuard::endAll(pid_t root)
{
    const pid_t self = ::getpid();
    const pid_t ownGroup = ::getpgrp();
    for (int round = 0; round < 500; ++round) {
        const std::vector<ProcessInfo> all = allProcesses();
        // The run's processes: `root` and the processes handed to the program
        // during the run, then everything below them. A process handed over
        // was started since the guard was made (an older one belongs to
        // something else) and is outside the program's own process group:
        // every process of a run starts in the run's group (or one of its
        // own), while a child the program starts itself, on another thread
        // meanwhile or just before the guard, stays in the program's.
        QSet<pid_t> run;
        for (const ProcessInfo& p : all)
            if (p.pid == root || (p.parent == self && p.started >= since_ && p.group != ownGroup))
                run.insert(p.pid);
        for (bool grew = true; grew;) {
            grew = false;
            for (const ProcessInfo& p : all)
                if (!run.contains(p.pid) && run.contains(p.parent)) {
                    run.insert(p.pid);
                    grew = true;
                }
        }
        // A run started by the program is its child: its owner reaps it.
        run.remove(root);
        bool left = false;
        for (const ProcessInfo& p : all) {
            if (p.pid == root && !p.zombie())
                killSeen(p);
            if (!run.contains(p.pid))
                continue;
            left = true;
            if (!p.zombie())
                killSeen(p);
            else if (p.parent == self)
                ::waitpid(p.pid, nullptr, WNOHANG);  // ended, handed over: reaped here
            // An ended process whose parent still lives is that parent's to
            // reap; when the parent ends, it is handed over and reaped here.
        }
        if (!left)
            return;
        ::usleep(round < 20 ? 1000 : 10000);
    }
}

}  // namespace vantor::os
