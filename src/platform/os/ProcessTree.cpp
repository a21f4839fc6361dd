#include "platform/os/ProcessTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <vector>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::os {

namespace {

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    unsigned long long started = 0;  // clock ticks after boot
    bool zombie() const { return state == 'Z' || state == 'X'; }
};

std::optional<ProcessInfo> readProcess(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;  // gone meanwhile
    // "pid (name) state ppid pgrp ...": the name may hold blanks and
    // parentheses, so the fields are counted after its last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.state = fields[0].isEmpty() ? '?' : fields[0].at(0);
    info.parent = pid_t(fields[1].toLongLong());
    info.started = fields[19].toULongLong();
    return info;
}

std::vector<ProcessInfo> allProcesses()
{
    std::vector<ProcessInfo> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toLongLong(&numeric));
        if (!numeric)
            continue;
        if (const auto info = readProcess(pid))
            out.push_back(*info);
    }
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
    for (int round = 0; round < 500; ++round) {
        const std::vector<ProcessInfo> all = allProcesses();
        // The run's processes: `root` and the processes handed to the program
        // during the run (each started since the guard was made: an older
        // process handed over belongs to something else), then everything
        // below them.
        QSet<pid_t> run;
        for (const ProcessInfo& p : all)
            if (p.pid == root || (p.parent == self && p.started >= since_))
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
