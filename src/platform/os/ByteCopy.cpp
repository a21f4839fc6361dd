#include "ByteCopy.h"

#include "FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

namespace {

// The bytes copied between two reports of progress.
constexpr qint64 kPiece = qint64(32) << 20;

std::mutex hookMutex;
std::function<void(qint64)>& byteCopyHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}

void reached(qint64 done, qint64 total, const CopyProgress& progress)
{
    std::function<void(qint64)> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = byteCopyHook();
    }
    if (hook)
        hook(done);
    if (progress)
        progress(done, total);
}

// Copies [done, size) through a buffer: for file systems that can neither
// clone nor copy in the kernel.
bool stopAsked(const std::atomic<bool>* stop, int& code)
{
    if (!stop || !stop->load())
        return false;
    code = ECANCELED;
    return true;
}

bool copyThroughBuffer(int from, int to, qint64& done, qint64 size, const CopyProgress& progress, int& code,
                       const std::atomic<bool>* stop)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    while (done < size) {
        if (stopAsked(stop, code))
            return false;
        const ssize_t n = ::pread(from, buffer.data(), std::size_t(std::min<qint64>(qint64(buffer.size()), size - done)),
                                  off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = EIO;  // the file ended before its size: it was cut short meanwhile
            return false;
        }
        // The kernel may have copied the start already: the rest goes after it.
        if (::lseek(to, off_t(done), SEEK_SET) < 0) {
            code = errno;
            return false;
        }
        if (!writeAll(to, buffer.data(), qint64(n), code))
            return false;
        done += n;
        reached(done, size, progress);
    }
    return true;
}

// Fills `to` with the first `size` bytes of `from`.
bool copyBytes(int from, int to, qint64 size, const CopyProgress& progress, int& code, const std::atomic<bool>* stop)
{
    // A clone shares every block at once; the copy is then whole as soon as
    // its size is right.
    if (size > 0 && ::ioctl(to, FICLONE, from) == 0) {
        struct stat st {};
        if (::fstat(to, &st) == 0 && st.st_size == size) {
            reached(size, size, progress);
            return true;
        }
        if (::ftruncate(to, 0) != 0) {
            code = errno;
            return false;
        }
    }
    qint64 done = 0;
    while (done < size) {
        if (stopAsked(stop, code))
            return false;
        loff_t in = done;
        loff_t out = done;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t(std::min(kPiece, size - done)), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Not across these file systems, or not on this kernel: the rest
            // goes through a buffer.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                return copyThroughBuffer(from, to, done, size, progress, code, stop);
            code = errno;
            return false;
        }
        if (n == 0) {
            code = EIO;  // the file ended before its size
            return false;
        }
        done += n;
        reached(done, size, progress);
    }
    return true;
}

bool failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

void setByteCopyHook(std::function<void(qint64 done)> hook)
{
    const std::lock_guard lock(hookMutex);
    byteCopyHook() = std::move(hook);
}

bool copyDescriptorIntoNewFile(int fromFd, qint64 size, const QString& newFile, QFileDevice::Permissions permissions,
                               const QString& what, const CopyProgress& progress, QString* error, bool* noRoom,
                               const std::atomic<bool>* stop)
{
    if (noRoom)
        *noRoom = false;
    const QString folder = QFileInfo(newFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        return failed(error, writeFailureText(ENOENT, folder, what, newFile));
    // Never more open than asked: the mode is masked to the permissions given
    // from the moment the file exists.
    static constexpr std::pair<QFileDevice::Permission, mode_t> kModes[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}};
    mode_t mode = 0;
    for (const auto& [permission, bit] : kModes)
        if (permissions & permission)
            mode |= bit;
    const QByteArray name = QFile::encodeName(newFile);
    const int to = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (to < 0) {
        const int code = errno;
        if (noRoom)
            *noRoom = code == ENOSPC || code == EDQUOT;
        return failed(error, writeFailureText(code, folder, what, newFile));
    }
    int code = 0;
    bool ok = copyBytes(fromFd, to, size, progress, code, stop);
    // A stop after the last piece spares the flush, which can take long.
    if (ok && stopAsked(stop, code))
        ok = false;
    if (ok && ::fsync(to) != 0) {
        code = errno;
        ok = false;
    }
    if (::close(to) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (ok)
        return true;
    ::unlink(name.constData());
    const bool full = code == ENOSPC || code == EDQUOT;
    if (noRoom)
        *noRoom = full;
    return failed(error, writeFailureText(code, folder, what, newFile));
}

}  // namespace vantor::os
