#include "platform/os/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

namespace {

bool refuse(FileRefusal* why, FileRefusal::Kind kind, const QString& reason)
{
    if (why)
        *why = FileRefusal{kind, reason};
    return false;
}

bool refuseErrno(FileRefusal* why, int error)
{
    const FileRefusal::Kind kind =
        error == ENOENT || error == ENOTDIR ? FileRefusal::Missing : FileRefusal::Unreadable;
    return refuse(why, kind, QString::fromLocal8Bit(std::strerror(error)));
}

QString tooLargeReason(qint64 maxBytes)
{
    constexpr qint64 MiB = 1LL << 20;
    if (maxBytes >= MiB && maxBytes % MiB == 0)
        return QStringLiteral("it is larger than %1 MiB").arg(maxBytes / MiB);
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}

bool checkStat(const struct stat& st, qint64 maxBytes, FileRefusal* why)
{
    if (S_ISDIR(st.st_mode))
        return refuse(why, FileRefusal::NotRegular, QStringLiteral("it is a folder, not a file"));
    if (!S_ISREG(st.st_mode))
        return refuse(why, FileRefusal::NotRegular, QStringLiteral("it is not a regular file"));
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return refuse(why, FileRefusal::TooLarge, tooLargeReason(maxBytes));
    return true;
}

// A descriptor open for reading on a regular file within the limit, or -1.
// `path` is taken relative to the folder `folder` (AT_FDCWD: the current
// one); with `onlyName` a file that has another name as well is refused.
int openChecked(int folder, const QString& path, qint64 maxBytes, FileRefusal* why, LinkPolicy links,
                bool onlyName = false)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || name.contains('\0')) {
        refuse(why, FileRefusal::Missing, QStringLiteral("no file is named"));
        return -1;
    }
    // Look first, so a device is not even opened; then decide again on the
    // opened file, which may have been swapped in between.
    // A refused link is refused by the open as well (O_NOFOLLOW), should
    // one take the file's place after the look.
    const bool follow = links == LinkPolicy::Follow;
    struct stat before {};
    if (::fstatat(folder, name.constData(), &before, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        refuseErrno(why, errno);
        return -1;
    }
    if (S_ISLNK(before.st_mode)) {
        refuse(why, FileRefusal::NotRegular, QStringLiteral("it is a symbolic link"));
        return -1;
    }
    if (!checkStat(before, maxBytes, why))
        return -1;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ELOOP && !follow)
            refuse(why, FileRefusal::NotRegular, QStringLiteral("it is a symbolic link"));
        else
            refuseErrno(why, errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        refuseErrno(why, errno);
        ::close(fd);
        return -1;
    }
    if (!checkStat(st, maxBytes, why)) {
        ::close(fd);
        return -1;
    }
    if (onlyName && st.st_nlink != 1) {
        refuse(why, FileRefusal::NotRegular, QStringLiteral("it has another name as well (a hard link)"));
        ::close(fd);
        return -1;
    }
    // A regular file: plain blocking reads from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The rest of `file`, of at most `maxBytes`.
std::optional<QByteArray> readToEnd(QFile& file, qint64 maxBytes, FileRefusal* why)
{
    // Read until the end of the file, never past one byte beyond the limit,
    // which tells a file that grew while it was read. Nor is more room than
    // that reserved: the size looked at a moment ago may since have grown by
    // any amount.
    QByteArray bytes;
    char chunk[1 << 16];
    try {
        qint64 expected = std::max<qint64>(file.size(), 0);
        if (maxBytes >= 0)
            expected = std::min(expected, maxBytes);
        bytes.reserve(qsizetype(expected) + 1);
    } catch (const std::bad_alloc&) {
        // Read without it: the reading below runs out of room in its turn.
    }
    for (;;) {
        qint64 want = qint64(sizeof chunk);
        if (maxBytes >= 0)
            want = std::min(want, maxBytes + 1 - qint64(bytes.size()));
        const qint64 got = file.read(chunk, want);
        if (got < 0) {
            refuse(why, FileRefusal::Unreadable, file.errorString());
            return std::nullopt;
        }
        if (got == 0)
            break;
        try {
            bytes.append(chunk, qsizetype(got));
        } catch (const std::bad_alloc&) {
            refuse(why, FileRefusal::TooLarge, QStringLiteral("there is not enough memory to read it"));
            return std::nullopt;
        }
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            refuse(why, FileRefusal::TooLarge, tooLargeReason(maxBytes));
            return std::nullopt;
        }
    }
    return bytes;
}

// `fd` as a QFile that closes it; false with the reason otherwise.
bool adopt(QFile& file, int fd, FileRefusal* why)
{
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(why, FileRefusal::Unreadable, file.errorString());
    }
    if (why)
        *why = FileRefusal{};
    return true;
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, FileRefusal* why, LinkPolicy links)
{
    if (file.isOpen())
        file.close();
    const int fd = openChecked(AT_FDCWD, path, maxBytes, why, links);
    return fd >= 0 && adopt(file, fd, why);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileRefusal* why, LinkPolicy links)
{
    QFile file;
    if (!openRegularFile(file, path, maxBytes, why, links))
        return std::nullopt;
    return readToEnd(file, maxBytes, why);
}

bool isReadableRegularFile(const QString& path, qint64 maxBytes, FileRefusal* why)
{
    const int fd = openChecked(AT_FDCWD, path, maxBytes, why, LinkPolicy::Follow);
    if (fd < 0)
        return false;
    ::close(fd);
    if (why)
        *why = FileRefusal{};
    return true;
}

HeldFolder::~HeldFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool HeldFolder::make(const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (fd_ >= 0)
        return fail(QStringLiteral("a folder is held already"));
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || name.contains('\0'))
        return fail(QStringLiteral("no folder is named"));
    if (::mkdir(name.constData(), 0700) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(code)));
    }
    fd_ = fd;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool HeldFolder::isInPlace() const
{
    struct stat st {};
    return fd_ >= 0 && ::lstat(QFile::encodeName(path_).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_dev == device_ && st.st_ino == inode_;
}

std::optional<QByteArray> HeldFolder::readFile(const QString& name, qint64 maxBytes, FileRefusal* why) const
{
    if (fd_ < 0 || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        refuse(why, FileRefusal::Missing, QStringLiteral("no file is named"));
        return std::nullopt;
    }
    if (!isInPlace()) {
        refuse(why, FileRefusal::NotRegular, QStringLiteral("the folder it was written to was replaced"));
        return std::nullopt;
    }
    QFile file;
    const int fd = openChecked(fd_, name, maxBytes, why, LinkPolicy::Refuse, true);
    if (fd < 0 || !adopt(file, fd, why))
        return std::nullopt;
    return readToEnd(file, maxBytes, why);
}

}  // namespace vantor::os
