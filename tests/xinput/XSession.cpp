#include "XSession.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace vantor::test {
namespace {

constexpr int kStartMs = 30000;  // a loaded machine starts a server slowly

// Runs `args` (searched in PATH) as a child that is killed when this program
// dies. `in` becomes its standard input, `keep` stays open in it under its
// own number, its output goes to `log`. The environment is this program's
// with `env` ("NAME=value") added.
pid_t spawn(const QStringList& args, const QStringList& env, int in, int keep, const QString& log)
{
    std::vector<QByteArray> argBytes, envBytes;
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    const QByteArray logPath = log.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (in >= 0)
        dup2(in, 0);
    else if (const int null = open("/dev/null", O_RDONLY); null >= 0)
        dup2(null, 0);
    if (const int out = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600); out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep)
            close(fd);
    for (QByteArray& e : envBytes)
        putenv(e.data());
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for `pid` to end, at most `ms`; true when it ended with status 0.
bool waitExit(pid_t pid, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

void end(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!waitExit(pid, 5000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

QString tail(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000));
}

}  // namespace

XSession::~XSession()
{
    stop();
}

bool XSession::start(const QString& parent, QString& error)
{
    const QByteArray pattern = parent.toLocal8Bit() + "/x-XXXXXX";
    QByteArray made = pattern;
    if (!mkdtemp(made.data())) {
        error = QStringLiteral("no temporary folder for the X session");
        return false;
    }
    folder_ = QString::fromLocal8Bit(made);
    authFile_ = folder_ + "/Xauthority";
    const QString log = folder_ + "/x.log";

    // A cookie for any display number ("FamilyWild"), since the server
    // picks the number only when it starts.
    QByteArray cookie(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(cookie.data()), 4);
    const QByteArray entry =
        "ffff 0000  0000  0012 " + QByteArray("MIT-MAGIC-COOKIE-1").toHex() + " 0010 " + cookie.toHex() + "\n";
    int authPipe[2];
    if (pipe(authPipe) != 0) {
        error = QStringLiteral("no pipe");
        return false;
    }
    const pid_t xauth = spawn({"xauth", "-q", "-f", authFile_, "nmerge", "-"}, {}, authPipe[0], -1, log);
    close(authPipe[0]);
    const bool written = write(authPipe[1], entry.constData(), size_t(entry.size())) == entry.size();
    close(authPipe[1]);
    if (xauth < 0 || !written || !waitExit(xauth, kStartMs)) {
        error = QStringLiteral("xauth could not write the cookie: ") + tail(log);
        return false;
    }

    int displayPipe[2];
    if (pipe(displayPipe) != 0) {
        error = QStringLiteral("no pipe");
        return false;
    }
    server_ = spawn({"Xvfb", "-displayfd", QString::number(displayPipe[1]), "-auth", authFile_, "-nolisten", "tcp",
                     "-screen", "0", "1280x1024x24", "-noreset"},
                    {}, -1, displayPipe[1], log);
    close(displayPipe[1]);
    QByteArray number;
    const QDeadlineTimer deadline(kStartMs);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{displayPipe[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(displayPipe[0], &c, 1) != 1)
            break;  // the server ended
        number += c;
    }
    close(displayPipe[0]);
    if (!number.endsWith('\n')) {
        error = QStringLiteral("Xvfb did not start: ") + tail(log);
        return false;
    }
    display_ = ":" + QString::fromLatin1(number.trimmed());

    // openbox runs its start-up command once it manages the screen.
    const QString ready = folder_ + "/wm-ready";
    const QString home = folder_ + "/wm";
    QDir().mkpath(home);
    manager_ =
        spawn({"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"},
              {"DISPLAY=" + display_, "XAUTHORITY=" + authFile_, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
               "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"},
              -1, -1, log);
    while (!QFile::exists(ready) && !deadline.hasExpired()) {
        if (waitpid(manager_, nullptr, WNOHANG) == manager_) {
            manager_ = -1;
            break;
        }
        QThread::msleep(20);
    }
    if (!QFile::exists(ready)) {
        error = QStringLiteral("openbox did not start: ") + tail(log);
        return false;
    }
    // Keys pressed on a busy machine must not repeat while the key is down.
    const pid_t xset = spawn({"xset", "r", "off"}, {"DISPLAY=" + display_, "XAUTHORITY=" + authFile_}, -1, -1, log);
    if (xset < 0 || !waitExit(xset, kStartMs)) {
        error = QStringLiteral("xset could not turn off key repeat: ") + tail(log);
        return false;
    }
    return true;
}

void XSession::stop()
{
    end(manager_);
    end(server_);
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    folder_.clear();
}

}  // namespace vantor::test
