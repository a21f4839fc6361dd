#include "Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantor::run {

namespace {

std::optional<ProcessInfo> readProcess(pid_t pid)
{
    // Plain system calls: an end reads every process of the system a few
    // times over, and must be quick on a loaded machine.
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
    // Fields from the state on: 0 state, 1 parent, ..., 19 start time.
    for (int index = 0; index < 20; ++index) {
        if (index == 1)
            info.parent = pid_t(std::strtoll(field, nullptr, 10));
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

}  // namespace

std::vector<ProcessInfo> descendantsOf(pid_t root)
{
    const std::vector<ProcessInfo> all = allProcesses();
    std::unordered_multimap<pid_t, const ProcessInfo*> children;
    for (const ProcessInfo& p : all)
        children.emplace(p.parent, &p);
    std::vector<ProcessInfo> out;
    // /proc is read one process at a time: a number may be seen twice (a
    // process that ended and one that took its number meanwhile), and is
    // then taken once.
    std::unordered_set<pid_t> seen{root};
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (!seen.insert(it->second->pid).second)
                continue;
            out.push_back(*it->second);
            pending.push_back(it->second->pid);
        }
    }
    return out;
}

void killSeen(const ProcessInfo& seen)
{
    // A pidfd holds one process; it is checked to be the one seen before
    // the signal goes through it.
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

}  // namespace vantor::run
