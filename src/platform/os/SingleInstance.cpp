#include "SingleInstance.h"

#include "FileCopy.h"
#include "Folders.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

namespace {

// The locks this process holds. Every way out of the program releases them:
// the owners' destructors, or, when the program ends through exit() without
// unwinding (a fatal message during start-up), the handler below. A process
// that ends any other way loses its locks with its open files.
std::vector<SingleInstanceLock*>& held()
{
    static std::vector<SingleInstanceLock*> locks;
    return locks;
}

void releaseAtExit() { releaseHeldInstanceLocks(); }

void remember(SingleInstanceLock* lock)
{
    // The list first, so it is torn down after the handler runs; the handler
    // is registered with each lock taken, so it runs before whatever was set
    // up to be torn down at exit earlier (and may fail there).
    auto& locks = held();
    std::atexit(releaseAtExit);
    locks.push_back(lock);
}

void forget(SingleInstanceLock* lock)
{
    auto& locks = held();
    locks.erase(std::remove(locks.begin(), locks.end(), lock), locks.end());
}

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// How often a lock file removed by its holder as it let go is opened again
// before the start gives up; only copies starting and ending at that very
// moment over and over can use them up.
constexpr int kAttempts = 20;

}  // namespace

void releaseHeldInstanceLocks()
{
    const std::vector<SingleInstanceLock*> locks = held();
    for (SingleInstanceLock* lock : locks)
        lock->unlock();
}

SingleInstanceLock::SingleInstanceLock(const QString& folder)
    : path_((folder.isEmpty() ? dataFolder() : folder) + QStringLiteral("/vantor.lock"))
{
}

SingleInstanceLock::~SingleInstanceLock() { unlock(); }

bool SingleInstanceLock::tryLock()
{
    if (isLocked())
        return true;
    error_.clear();
    heldByOther_ = false;
    const QString folder = path_.left(path_.lastIndexOf(QLatin1Char('/')));
    if (!makePrivateFolder(folder, &error_) || !lockFolder(folder))
        return false;
    for (int i = 0; i < kAttempts; ++i) {
        const int result = attempt();
        if (result > 0) {
            remember(this);
            return true;
        }
        if (result < 0)
            break;
    }
    if (error_.isEmpty())
        error_ = QStringLiteral("%1 keeps being removed by other copies of the program").arg(path_);
    ::close(folderFd_);
    folderFd_ = -1;
    return false;
}

bool SingleInstanceLock::lockFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = QStringLiteral("Cannot open %1: %2").arg(folder, systemText(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        heldByOther_ = code == EWOULDBLOCK;
        error_ = heldByOther_ ? QStringLiteral("Another copy of the program is running")
                              : QStringLiteral("Cannot lock %1: %2").arg(folder, systemText(code));
        return false;
    }
    folderFd_ = fd;
    return true;
}

int SingleInstanceLock::attempt()
{
    const QByteArray name = QFile::encodeName(path_);
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0600);
    bool writable = true;
    if (fd < 0) {
        const int code = errno;
        const bool protectedHere = code == EACCES || code == EROFS || code == EPERM;
        // A write-protected folder (or medium) takes no new file: the
        // folder's own lock, already held, refuses a second copy.
        if (protectedHere && ::access(name.constData(), F_OK) != 0)
            return 2;
        // A lock file left there before the folder (or the file) was
        // write-protected is locked as it is: a lock needs no writing. One
        // that cannot even be read is passed over as no file would be, when
        // it is a plain file of this user.
        if (protectedHere) {
            fd = ::open(name.constData(), O_RDONLY | kFlags);
            writable = false;
            struct stat st {};
            if (fd < 0 && (errno == EACCES || errno == EPERM) && ::lstat(name.constData(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
                return 2;
        }
    }
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP)
            error_ = QStringLiteral("%1 is a symbolic link, which is not followed. Remove it and start Vantor again.")
                         .arg(path_);
        else if (code == EISDIR)
            error_ = QStringLiteral("%1 is a folder, not a file. Remove it and start Vantor again.").arg(path_);
        else
            error_ = QStringLiteral("Cannot open %1: %2").arg(path_, systemText(code));
        return -1;
    }
    auto give_up = [&](const QString& text) {
        ::close(fd);
        error_ = text;
        return -1;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return give_up(QStringLiteral("Cannot open %1: %2").arg(path_, systemText(errno)));
    if (!S_ISREG(st.st_mode))
        return give_up(
            QStringLiteral("%1 is not a regular file. Remove it and start Vantor again.").arg(path_));
    if (st.st_uid != ::geteuid())
        return give_up(QStringLiteral("%1 belongs to another user. Remove it and start Vantor again.").arg(path_));
    // A second name of another file (a hard link to a register, say) would
    // be emptied by the process number written below.
    if (st.st_nlink > 1)
        return give_up(QStringLiteral("%1 is another name of a file (a hard link), which is not written to. "
                                      "Remove it and start Vantor again.")
                           .arg(path_));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EWOULDBLOCK) {
            heldByOther_ = true;
            return give_up(QStringLiteral("Another copy of the program is running"));
        }
        return give_up(QStringLiteral("Cannot lock %1: %2").arg(path_, systemText(code)));
    }
    // The holder before removes the file as it lets go: a lock on a file
    // that no longer has the name locks nothing another copy would see.
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        return 0;
    }
    // The process number, for a person who looks; the program never reads it.
    if (writable) {
        const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
        int code = 0;
        if (::ftruncate(fd, 0) == 0)
            writeAll(fd, text.constData(), text.size(), code);
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return 1;
}

void SingleInstanceLock::unlock()
{
    if (folderFd_ < 0)
        return;
    forget(this);
    const auto closeFolder = [this] {
        ::close(folderFd_);
        folderFd_ = -1;
    };
    if (fd_ < 0) {
        closeFolder();
        return;
    }
    // Removed while still locked, and only when the name is still this file.
    const QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(name.constData());
    ::close(fd_);
    fd_ = -1;
    closeFolder();
}

}  // namespace vantor::os
