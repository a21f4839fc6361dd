// vantor-run: supervises one run of an outside program, so that the run
// ends with every process it started and leaves nothing behind, while the
// program that asked for the run (and whatever else it started) is never
// touched.
//
//   vantor-run --parent PID --tmp-in FOLDER [--lock FILE]... -- PROGRAM [ARGUMENT]...
//
// - It is the child subreaper of the run: a process of the run whose parent
//   ends (one that put itself in a session of its own included) is handed
//   to it, and so stays among its descendants. It starts nothing but
//   PROGRAM, so every descendant it has is the run's.
// - PROGRAM (an absolute path) runs in a process group of its own with
//   TMPDIR, TMP and TEMP naming a private folder made for the run in FOLDER.
// - The run ends when PROGRAM ends, or when a stop comes: SIGTERM, SIGINT or
//   SIGHUP, and SIGTERM too when PID (the process that started it) ends.
//   Then every process below it is killed and reaped, the private folder is
//   removed (no link in it followed), and each FILE named by --lock (the
//   lock of a profile the run used) is removed once no process of the run
//   is left.
// - Exit status: PROGRAM's own when it exited; 128 + the signal when it was
//   killed by one, or when the run was stopped (128 + the stop's signal);
//   127 when PROGRAM was not found and 126 when it could not be started
//   otherwise; 125 when the run could not be set up. A reason goes to
//   standard error in the last three cases.

#include "Processes.h"
#include "RemoveTree.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vantor::run;

constexpr int kSetUpFailed = 125;
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;

struct Arguments {
    pid_t parent = 0;
    std::string tmpIn;
    std::vector<std::string> locks;
    std::vector<char*> program;  // PROGRAM and its arguments, null-terminated
};

[[noreturn]] void failSetUp(const char* what, int error = 0)
{
    if (error)
        std::fprintf(stderr, "vantor-run: %s: %s\n", what, std::strerror(error));
    else
        std::fprintf(stderr, "vantor-run: %s\n", what);
    std::exit(kSetUpFailed);
}

Arguments readArguments(int argc, char** argv)
{
    Arguments a;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            failSetUp("an option without its value");
        const char* value = argv[++i];
        if (option == "--parent") {
            char* end = nullptr;
            const long long pid = std::strtoll(value, &end, 10);
            if (pid <= 0 || !end || *end)
                failSetUp("--parent takes a process id");
            a.parent = pid_t(pid);
        } else if (option == "--tmp-in") {
            a.tmpIn = value;
        } else if (option == "--lock") {
            a.locks.emplace_back(value);
        } else {
            failSetUp("an unknown option");
        }
    }
    if (a.parent <= 0 || a.tmpIn.empty() || a.tmpIn.front() != '/')
        failSetUp("--parent and an absolute --tmp-in are needed");
    if (i >= argc || argv[i][0] != '/')
        failSetUp("the program to run is needed, by its absolute path");
    for (; i < argc; ++i)
        a.program.push_back(argv[i]);
    a.program.push_back(nullptr);
    return a;
}

// Reaps every child that has ended; notes the leader's status when it is
// among them.
void reapEnded(pid_t leader, bool& leaderEnded, int& leaderStatus)
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            return;
        if (pid == leader) {
            leaderEnded = true;
            leaderStatus = status;
        }
    }
}

// Kills every process below this one and reaps them, until none is left.
// A process whose parent ends is handed here, so once this process has no
// child there is no descendant either.
void endEveryDescendant(pid_t leader, bool& leaderEnded, int& leaderStatus)
{
    const pid_t self = ::getpid();
    for (int round = 0;; ++round) {
        for (const ProcessInfo& p : descendantsOf(self))
            if (!p.zombie())
                killSeen(p);
        reapEnded(leader, leaderEnded, leaderStatus);
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            return;
        const timespec pause{0, round < 20 ? 1000000L : 10000000L};
        ::nanosleep(&pause, nullptr);
    }
}

int exitStatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return kCannotRun;
}

}  // namespace

int main(int argc, char** argv)
{
    // The stops and the children's ends are taken by sigtimedwait below,
    // never by a handler: blocked from the first moment, a stop that comes
    // early waits to be taken.
    sigset_t watched, before;
    sigemptyset(&watched);
    for (const int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&watched, s);
    if (::sigprocmask(SIG_BLOCK, &watched, &before) != 0)
        failSetUp("cannot block signals", errno);

    const Arguments args = readArguments(argc, argv);
    // The end of whoever started the run stops it. Had it ended before the
    // setting took, this process was handed to another already.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        failSetUp("cannot follow the parent's end", errno);
    if (::getppid() != args.parent)
        failSetUp("the process that started the run has ended");
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        failSetUp("cannot keep the run's processes", errno);

    std::string tmp = args.tmpIn + "/tmp-XXXXXX";
    if (!::mkdtemp(tmp.data()))
        failSetUp("cannot make the run's temporary folder", errno);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        ::setenv(name, tmp.c_str(), 1);

    // The child tells through this pipe why it could not start the program;
    // a start closes it (close-on-exec) with nothing said.
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        const int error = errno;
        removeTree(tmp.c_str());
        failSetUp("cannot make a pipe", error);
    }
    const pid_t leader = ::fork();
    if (leader < 0) {
        const int error = errno;
        removeTree(tmp.c_str());
        failSetUp("cannot start a process", error);
    }
    if (leader == 0) {
        // Only async-signal-safe calls from here to the exec.
        ::setpgid(0, 0);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::execv(args.program[0], args.program.data());
        const int error = errno;
        ssize_t ignored = ::write(told[1], &error, sizeof error);
        (void)ignored;
        ::_exit(kNotFound);
    }
    ::close(told[1]);
    int startError = 0;
    ssize_t said = 0;
    do
        said = ::read(told[0], &startError, sizeof startError);
    while (said < 0 && errno == EINTR);
    ::close(told[0]);

    bool leaderEnded = false;
    int leaderStatus = 0;
    int stoppedBy = 0;
    if (said == sizeof startError) {
        std::fprintf(stderr, "vantor-run: cannot start %s: %s\n", args.program[0], std::strerror(startError));
    } else {
        while (!leaderEnded && !stoppedBy) {
            // Looked at every second as well: a child's end may come while
            // an earlier one's signal is still pending, and is then one
            // signal for both.
            const timespec second{1, 0};
            siginfo_t info{};
            const int s = ::sigtimedwait(&watched, &info, &second);
            if (s == SIGTERM || s == SIGINT || s == SIGHUP)
                stoppedBy = s;
            reapEnded(leader, leaderEnded, leaderStatus);
        }
    }
    endEveryDescendant(leader, leaderEnded, leaderStatus);
    removeTree(tmp.c_str());
    // No process of the run is left to hold a lock.
    for (const std::string& lock : args.locks)
        ::unlink(lock.c_str());

    if (said == sizeof startError)
        return startError == ENOENT ? kNotFound : kCannotRun;
    if (stoppedBy)
        return 128 + stoppedBy;
    return exitStatusOf(leaderStatus);
}
