#include "ByteCopy.h"

#include "FileCopy.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

namespace {

// How long one piece of a copy should take: the copy looks at its stop
// between pieces, so a stop is seen within about this long (and a tenth of
// a second at worst, a piece being cut down as soon as one takes longer).
constexpr qint64 kPieceMs = 40;
// The bounds of a piece, and its size at first.
constexpr qint64 kSmallestPiece = qint64(256) << 10;
constexpr qint64 kLargestPiece = qint64(16) << 20;
constexpr qint64 kFirstPiece = qint64(4) << 20;

std::mutex hookMutex;
std::function<void(qint64)>& byteCopyHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}
std::atomic<qint64> pieceCap{0};

bool stopAsked(const std::atomic<bool>* stop, int& code)
{
    if (!stop || !stop->load())
        return false;
    code = ECANCELED;
    return true;
}

// The pieces of one copy: how large the next one is, and the writing of
// those done so far started at once (write-behind), so that dirty pages
// never pile up: the flush at the end, which nothing can break off, then
// has at most the last pieces to write, and a stop is never held up by a
// whole file's worth of writing.
class Pieces {
public:
    Pieces(int to, qint64 size, const CopyProgress& progress) : to_(to), size_(size), progress_(progress)
    {
        const qint64 cap = pieceCap.load();
        if (cap > 0)
            piece_ = std::min(piece_, cap);
        clock_.start();
    }

    qint64 next(qint64 done) const { return std::min(piece_, size_ - done); }

    // The piece [from, to) has been written.
    void written(qint64 from, qint64 to)
    {
        // This piece starts on its way to the disk, then the previous one is
        // waited for.
        ::sync_file_range(to_, off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
        if (last_ < from)
            ::sync_file_range(to_, off_t(last_), off_t(from - last_),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        last_ = from;
        reached(to);
        // The next piece is sized by how long this one took, waiting for the
        // disk included: at most twice as large, and as small as it must be.
        const qint64 took = std::max<qint64>(1, clock_.restart());
        const qint64 cap = pieceCap.load();
        if (cap > 0)
            piece_ = cap;
        else
            piece_ = std::clamp(piece_ * kPieceMs / took, kSmallestPiece,
                                std::max(kSmallestPiece, std::min(piece_ * 2, kLargestPiece)));
    }

    void reached(qint64 done) const
    {
        std::function<void(qint64)> hook;
        {
            const std::lock_guard lock(hookMutex);
            hook = byteCopyHook();
        }
        if (hook)
            hook(done);
        if (progress_)
            progress_(done, size_);
    }

private:
    int to_;
    qint64 size_;
    const CopyProgress& progress_;
    qint64 piece_ = kFirstPiece;
    qint64 last_ = 0;  // where the piece not yet waited for begins
    QElapsedTimer clock_;
};

// Copies [done, size) through a buffer: for file systems that can neither
// clone nor copy in the kernel.
bool copyThroughBuffer(int from, int to, qint64& done, qint64 size, Pieces& pieces, int& code,
                       const std::atomic<bool>* stop)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    while (done < size) {
        if (stopAsked(stop, code))
            return false;
        const qint64 begin = done;
        const qint64 end = done + pieces.next(done);
        while (done < end) {
            const ssize_t n = ::pread(from, buffer.data(),
                                      std::size_t(std::min<qint64>(qint64(buffer.size()), end - done)), off_t(done));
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
        }
        pieces.written(begin, done);
    }
    return true;
}

// Fills `to` with the first `size` bytes of `from`.
bool copyBytes(int from, int to, qint64 size, const CopyProgress& progress, int& code, const std::atomic<bool>* stop)
{
    Pieces pieces(to, size, progress);
    // A clone shares every block at once; the copy is then whole as soon as
    // its size is right. Not when tests cut the copy into pieces, so that
    // it takes its time on any file system.
    if (size > 0 && pieceCap.load() == 0 && ::ioctl(to, FICLONE, from) == 0) {
        struct stat st {};
        if (::fstat(to, &st) == 0 && st.st_size == size) {
            pieces.reached(size);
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
        const qint64 begin = done;
        loff_t in = done;
        loff_t out = done;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t(pieces.next(done)), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Not across these file systems, or not on this kernel: the rest
            // goes through a buffer.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                return copyThroughBuffer(from, to, done, size, pieces, code, stop);
            code = errno;
            return false;
        }
        if (n == 0) {
            code = EIO;  // the file ended before its size
            return false;
        }
        done += n;
        pieces.written(begin, done);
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

void setByteCopyPieceCap(qint64 bytes) { pieceCap = bytes; }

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
    // from the moment the file exists. Held from its making to its end, so
    // no sweep of leftovers takes it meanwhile.
    int made = 0;
    const int to = createHeldFile(newFile, permissions, made);
    if (to < 0) {
        if (noRoom)
            *noRoom = made == ENOSPC || made == EDQUOT;
        return failed(error, writeFailureText(made, folder, what, newFile));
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
    // Through the call that tells the record: a stopped copy leaves no note.
    removeOwnFile(newFile);
    const bool full = code == ENOSPC || code == EDQUOT;
    if (noRoom)
        *noRoom = full;
    return failed(error, writeFailureText(code, folder, what, newFile));
}

}  // namespace vantor::os
