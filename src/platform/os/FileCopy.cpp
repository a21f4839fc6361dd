#include "FileCopy.h"

#include "ByteCopy.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

namespace {

// The name itself, noted nowhere: for the record of unfinished targets and
// the files the program keeps in its own folders (writeFileUnderName),
// which the start clears in any case.
QString partialNameBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.partial").arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// The largest record of unfinished targets read back: some hundreds of
// folders.
constexpr qint64 kMaxUnfinishedRecordBytes = 64 * 1024;

// A copy in the making this run has named: the folder it is noted under
// (the folder's own name, its links resolved), and whether it was seen on
// disk.
struct NamedTemp {
    QString folder;
    bool seen = false;
};

// The copies in the making this run has named, and the record of their
// folders. Shared by the threads that write.
struct UnfinishedTargets {
    std::mutex mutex;
    QString record;                     // empty: no record kept
    QStringList kept;                   // folders an earlier run left noted
    std::map<QString, NamedTemp> temps;  // a copy in the making -> its note
    QStringList written;                // the folders the record holds now
};

UnfinishedTargets& unfinished()
{
    static UnfinishedTargets targets;
    return targets;
}

// The copies in the making this process holds (createHeldFile): a second
// descriptor of each, which keeps its lock from its making until its name
// is gone (renamed into place or removed: temporaryNameGone), whatever the
// writer closed meanwhile. A mutex of its own: the record's writing makes
// and lets go of such copies with the record's mutex held.
struct HeldFiles {
    std::mutex mutex;
    std::map<QString, int> fds;
};

HeldFiles& heldFiles()
{
    static HeldFiles held;
    return held;
}

void hold(const QString& path, int fd)
{
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        return;  // held while the writer's own descriptor is open
    HeldFiles& h = heldFiles();
    const std::lock_guard lock(h.mutex);
    const auto [it, added] = h.fds.emplace(path, kept);
    if (!added) {
        ::close(it->second);
        it->second = kept;
    }
}

void letGo(const QString& path)
{
    HeldFiles& h = heldFiles();
    const std::lock_guard lock(h.mutex);
    const auto it = h.fds.find(path);
    if (it == h.fds.end())
        return;
    ::close(it->second);
    h.fds.erase(it);
}

bool onDisk(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Removes `path` when it is a regular file of this user (removeOwnFile
// without a word to the record).
bool unlinkOwnFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(name.constData()) == 0;
}

bool writeUnderName(const QByteArray& bytes, const QString& dst, QFileDevice::Permissions permissions,
                    QString* error);

// The endings of the side files kept beside a copy in the making.
const QRegularExpression& sideEnding();

// Opens the folder `folder` (an absolute name) for a sweep, never through a
// link: it is reached from the root, each folder on the way and the folder
// itself opened with O_NOFOLLOW. -1 with errno in `code` otherwise (ENOTDIR
// for a link on the way).
int openFolderForSweep(const QString& folder, int& code);

// Removes, in the open folder `dir`, the copies in the making whose names
// are `wanted` that no writer holds; see removeTemporaryFilesIn. Returns the
// names removed.
QStringList sweepFolder(int dir, const std::function<bool(const QString& name)>& wanted);

// Any copy in the making's name.
bool anyTemporaryName(const QString& name) { return isTemporaryName(name); }

// Writes `folders` as the record (the lock held); none: the record goes.
void writeRecord(UnfinishedTargets& u, const QStringList& folders)
{
    if (folders == u.written)
        return;
    if (folders.isEmpty()) {
        if (!onDisk(u.record) || unlinkOwnFile(u.record))
            u.written = folders;
        return;
    }
    // Each folder ends in a NUL, the one byte no name holds: every name,
    // line breaks and all, reads back as itself.
    QByteArray text;
    for (const QString& folder : folders)
        text += QFile::encodeName(folder) + '\0';
    QString why;
    if (writeUnderName(text, u.record, kPrivateFilePermissions, &why))
        u.written = folders;
    else
        // The job goes on without its note: at worst what it leaves when
        // killed stays where it is, as before the record was kept.
        qWarning("The record of unfinished targets %s could not be written: %s", qUtf8Printable(u.record),
                 qUtf8Printable(why));
}

// Forgets the copies seen on disk before and gone now, and writes the
// record when its folders changed (the lock held).
void settle(UnfinishedTargets& u)
{
    for (auto it = u.temps.begin(); it != u.temps.end();) {
        if (onDisk(it->first)) {
            it->second.seen = true;
            ++it;
        } else if (it->second.seen) {
            it = u.temps.erase(it);
        } else {
            ++it;
        }
    }
    if (u.record.isEmpty())
        return;
    QStringList folders = u.kept;
    for (const auto& entry : u.temps)
        folders << entry.second.folder;
    folders.removeDuplicates();
    folders.sort();
    writeRecord(u, folders);
}

}  // namespace

QString temporaryNameBeside(const QString& target)
{
    const QString temp = partialNameBeside(target);
    // The folder is noted by its own name, so that the start's sweep, which
    // follows no link on its way there, finds it.
    const QString absolute = QFileInfo(temp).absolutePath();
    const QString real = realFolder(absolute);
    NamedTemp named{real.isEmpty() ? absolute : real, false};
    UnfinishedTargets& u = unfinished();
    const std::lock_guard lock(u.mutex);
    u.temps.emplace(temp, named);
    settle(u);
    return temp;
}

void temporaryNameGone(const QString& temp)
{
    letGo(temp);
    UnfinishedTargets& u = unfinished();
    const std::lock_guard lock(u.mutex);
    const auto it = u.temps.find(temp);
    if (it == u.temps.end())
        return;
    it->second.seen = true;  // seen: gone once it is no longer there
    settle(u);
}

void setUnfinishedTargetsRecord(const QString& path, const QStringList& keptFolders)
{
    UnfinishedTargets& u = unfinished();
    const std::lock_guard lock(u.mutex);
    u.record = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // Names given before are not noted: the record begins here.
    u.temps.clear();
    u.kept = keptFolders;
    u.written = keptFolders;
    if (!u.record.isEmpty())
        settle(u);
}

QStringList takeUpUnfinishedTargets(const QString& path)
{
    QStringList removed;
    QStringList kept;
    const QString record = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    FileRefusal why;
    std::optional<QByteArray> text;
    // Only a record this user wrote is read: never through a link, and
    // never a file of another user put there.
    if (::lstat(QFile::encodeName(record).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        text = readRegularFile(record, kMaxUnfinishedRecordBytes, &why, LinkPolicy::Refuse);
    if (text) {
        // Each folder ends in a NUL; what follows the last one (a record cut
        // short, or one of an earlier form, by lines) names nothing.
        const qsizetype end = text->lastIndexOf('\0');
        const QList<QByteArray> names = end < 0 ? QList<QByteArray>() : text->left(end).split('\0');
        for (const QByteArray& name : names) {
            const QString folder = QFile::decodeName(name);
            if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || QFile::encodeName(folder) != name ||
                QDir::cleanPath(folder) != folder)
                continue;
            int code = 0;
            const int dir = openFolderForSweep(folder, code);
            if (dir < 0) {
                // A stick not plugged in now stays noted; a name that leads
                // through a link, or to no folder, is not the folder noted.
                if (code == ENOENT)
                    kept << folder;
                continue;
            }
            for (const QString& gone : sweepFolder(dir, anyTemporaryName))
                removed << QDir(folder).filePath(gone);
            ::close(dir);
        }
        kept.removeDuplicates();
        kept.sort();
        // The record is written anew below: what it held is dealt with.
        UnfinishedTargets& u = unfinished();
        const std::lock_guard lock(u.mutex);
        u.record = record;
        u.written = {QStringLiteral("(read back)")};
        writeRecord(u, kept);
    }
    setUnfinishedTargetsRecord(record, kept);
    return removed;
}

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// As many links in a row as the system itself follows before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The text a link holds, or nullopt when `link` cannot be read as a link.
std::optional<QByteArray> linkText(const QByteArray& link)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.truncate(int(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Flushes the folder's list of names to disk, so a rename made in it stays
// made after a power cut.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A file system that cannot flush a folder (EINVAL) writes its names at
    // once; there is nothing more to do either way: the rename is made.
    ::fsync(fd);
    ::close(fd);
}

// Where the links at a path lead: the file, or the name that is missing, or
// why they lead nowhere.
struct LinkWalk {
    QString file;     // the final name, absolute; empty when none
    QString missing;  // a link's name that no file has
    QString error;
};

LinkWalk walkLinks(const QString& path)
{
    LinkWalk walk;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QByteArray current = QFile::encodeName(absolute);
    int followed = 0;
    for (;;) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0) {
            if (followed == 0) {
                walk.file = absolute;  // no file of that name yet
                return walk;
            }
            walk.missing = QDir::cleanPath(QFile::decodeName(current));
            walk.error = QStringLiteral("%1 is a link to %2, which does not exist").arg(path, walk.missing);
            return walk;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (followed == kMaxLinksFollowed) {
            walk.error = QStringLiteral("%1 is a link that leads round in a circle").arg(path);
            return walk;
        }
        const std::optional<QByteArray> text = linkText(current);
        if (!text || text->isEmpty()) {
            walk.error = QStringLiteral("The link %1 cannot be read").arg(QFile::decodeName(current));
            return walk;
        }
        current = text->startsWith('/') ? *text : folderOf(current) + '/' + *text;
        ++followed;
    }
    if (followed == 0) {
        walk.file = absolute;
        return walk;
    }
    // The folder is named as it is (its own links and ".." resolved), so that
    // every caller sees one name for the file however it was reached. It is
    // resolved on the file system's own bytes: a name that is not valid text
    // would not survive a trip through a QString.
    char* real = ::realpath(folderOf(current).constData(), nullptr);
    if (!real) {
        walk.error = QStringLiteral("The folder of %1 cannot be found").arg(QFile::decodeName(current));
        return walk;
    }
    QByteArray final(real);
    std::free(real);
    if (!final.endsWith('/'))
        final += '/';
    final += current.mid(current.lastIndexOf('/') + 1);
    if (QFile::encodeName(QFile::decodeName(final)) != final) {
        // Any other name for the file (a second one, a copy made beside it)
        // would be taken from a mangled text: refused here, before anything
        // is made.
        walk.error = QStringLiteral("%1 is a link to %2, whose name is not valid UTF-8 text. Vantor cannot "
                                    "replace a file of that name: rename the file and its folder with names of "
                                    "valid text and make the link again.")
                         .arg(path, QFile::decodeName(final));
        return walk;
    }
    walk.file = QFile::decodeName(final);
    return walk;
}

std::function<void(const QString&)>& replacementCheckHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Whether a failed write or flush (errno `code`) was a disk with no room left.
bool isNoRoom(int code) { return code == ENOSPC || code == EDQUOT; }

}  // namespace

// Writes all of `data` to `fd`; false with errno in `code` when it cannot.
// A write that stops short is tried again, so a full disk is reported as
// such rather than as a short count with no reason.
bool writeAll(int fd, const char* data, qint64 size, int& code)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool isTemporaryName(const QString& name, const QString& of)
{
    // SQLite's side files, and the file a zip library writes its archive
    // into beside the archive's name (".XXXXXX") before it renames it.
    static const QRegularExpression& side = sideEnding();
    static const QRegularExpression wrapped(QStringLiteral(
        "^\\.(.+)\\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.partial$"));
    QString inner = name;
    const QRegularExpressionMatch s = side.match(inner);
    if (s.hasMatch())
        inner.chop(s.capturedLength());
    int levels = 0;
    for (QRegularExpressionMatch m = wrapped.match(inner); m.hasMatch(); m = wrapped.match(inner)) {
        inner = m.captured(1);
        ++levels;
    }
    return levels > 0 && (of.isEmpty() || inner == of);
}

namespace {

// The side files' endings (see isTemporaryName).
const QRegularExpression& sideEnding()
{
    static const QRegularExpression side(
        QStringLiteral("(-journal|-wal|-shm|-mj[0-9A-F]{6}9[0-9A-F]{2}|(?<=\\.partial)\\.[A-Za-z0-9]{6})$"));
    return side;
}

int openFolderForSweep(const QString& folder, int& code)
{
    const QByteArray name = QFile::encodeName(folder);
    if (!name.startsWith('/')) {
        code = EINVAL;
        return -1;
    }
    // The folders on the way are only passed through (O_PATH): one that
    // lets this user in without letting it list its names (a home folder's
    // parent of mode 0711) is on the way as well. A link there is no folder
    // (ENOTDIR).
    const int through = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int at = ::open("/", through);
    if (at < 0) {
        code = errno;
        return -1;
    }
    for (const QByteArray& step : name.split('/')) {
        if (step.isEmpty())
            continue;
        if (step == "." || step == "..") {
            ::close(at);
            code = EINVAL;
            return -1;
        }
        const int next = ::openat(at, step.constData(), through);
        code = next < 0 ? errno : 0;
        ::close(at);
        if (next < 0)
            return -1;
        at = next;
    }
    // The folder itself, opened again through its own descriptor to list it.
    const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    code = fd < 0 ? errno : 0;
    ::close(at);
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` from the open folder `dir` when it is a regular file of
// this user that no writer holds: the copy in the making the name belongs
// to (the name itself, or the copy a side file is kept beside) is opened
// without following a link and locked without waiting; a writer holds it
// locked from its making to its end (createHeldFile). The lock is kept
// while the name is looked at again and removed, so a writer that begins
// meanwhile finds its file gone.
bool removeUnheld(int dir, const QString& name)
{
    const QByteArray file = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(dir, file.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    QString heldName = name;
    const QRegularExpressionMatch side = sideEnding().match(heldName);
    if (side.hasMatch())
        heldName.chop(side.capturedLength());
    const QByteArray held = QFile::encodeName(heldName);
    struct stat hs {};
    int lock = -1;
    if (::fstatat(dir, held.constData(), &hs, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(hs.st_mode))
            return false;
        lock = ::openat(dir, held.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (lock < 0)
            return false;
        struct stat opened {};
        if (::fstat(lock, &opened) != 0 || !sameFile(opened, hs) || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);  // being written (or changed under the look)
            return false;
        }
    } else if (errno != ENOENT || held == file) {
        return false;
    }
    // A side file whose copy is gone has no writer.
    struct stat again {};
    bool removed = ::fstatat(dir, file.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(again, st) &&
                   S_ISREG(again.st_mode) && ::unlinkat(dir, file.constData(), 0) == 0;
    if (lock >= 0)
        ::close(lock);
    return removed;
}

QStringList sweepFolder(int dir, const std::function<bool(const QString& name)>& wanted)
{
    QStringList removed;
    QStringList names;
    {
        const int listed = ::dup(dir);
        DIR* d = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!d) {
            if (listed >= 0)
                ::close(listed);
            return removed;
        }
        while (const dirent* e = ::readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            if (wanted(name) && QFile::encodeName(name) == QByteArray(e->d_name))
                names << name;
        }
        ::closedir(d);
    }
    names.sort();
    for (const QString& name : names)
        if (removeUnheld(dir, name))
            removed << name;
    return removed;
}

}  // namespace

QStringList removeLeftoversOf(const QString& target)
{
    QStringList removed;
    const QString file = finalFile(target);
    if (file.isEmpty())
        return removed;
    const QFileInfo info(file);
    const QString real = realFolder(info.absolutePath());
    if (real.isEmpty())
        return removed;
    int code = 0;
    const int dir = openFolderForSweep(real, code);
    if (dir < 0)
        return removed;
    const QString of = info.fileName();
    removed = sweepFolder(dir, [&of](const QString& name) { return isTemporaryName(name, of); });
    ::close(dir);
    for (const QString& name : removed)
        temporaryNameGone(QDir(info.absolutePath()).filePath(name));
    return removed;
}

QString realFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    char* resolved = ::realpath(QFile::encodeName(QFileInfo(folder).absoluteFilePath()).constData(), nullptr);
    if (!resolved)
        return {};
    const QByteArray bytes(resolved);
    std::free(resolved);
    struct stat st {};
    const QString name = QFile::decodeName(bytes);
    // A name that is not valid text would come back as another folder's.
    if (QFile::encodeName(name) != bytes || ::stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return name;
}

QStringList removeTemporaryFilesIn(const QString& folder) { return removeUnheldFilesIn(folder, anyTemporaryName); }

QStringList removeUnheldFilesIn(const QString& folder, const std::function<bool(const QString& name)>& wanted)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    // A breeder may keep the folder elsewhere and link it in: its own links
    // are resolved once, here, and the folder found is then reached from
    // the root following no link, so that nothing swapped in meanwhile is
    // swept in its place.
    const QString real = realFolder(folder);
    if (real.isEmpty())
        return removed;
    int code = 0;
    const int dir = openFolderForSweep(real, code);
    if (dir < 0)
        return removed;
    removed = sweepFolder(dir, [&wanted](const QString& name) { return isTemporaryName(name) && wanted(name); });
    ::close(dir);
    return removed;
}

bool removeOwnFile(const QString& path)
{
    const bool removed = unlinkOwnFile(path);
    // Told even when nothing was there to remove (a copy stopped before its
    // file was made): the note goes once the name names nothing.
    temporaryNameGone(path);
    return removed;
}

int createHeldFile(const QString& path, QFileDevice::Permissions permissions, int& code)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeOf(permissions));
    if (fd < 0) {
        code = errno;
        return -1;
    }
    // A sweep that found the new file first holds it only while it looks at
    // it and removes it: the lock comes within moments, and the file is then
    // either this one still named, or gone.
    for (int tries = 0;; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return fd;  // a file system with no such locks: written unheld
        if (tries == 1000) {
            ::close(fd);
            code = EBUSY;
            return -1;
        }
        ::usleep(1000);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        code = ENOENT;
        return -1;
    }
    hold(path, fd);
    return fd;
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    static constexpr std::pair<QFileDevice::Permission, mode_t> kModes[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}};
    mode_t mode = 0;
    for (const auto& [permission, bit] : kModes)
        if (permissions & permission)
            mode |= bit;
    return mode;
}

bool clearStaleJournals(const QString& path, QString* error)
{
    // SQLite keeps the journal beside the file a link names, under that
    // file's name; a link that names nothing has none of its own.
    QString file = finalFile(path);
    if (file.isEmpty())
        file = QFileInfo(path).absoluteFilePath();
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = file + QLatin1String(suffix);
        const QByteArray name = QFile::encodeName(side);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
            continue;
        if (removeOwnFile(side))
            continue;
        const QString shown = QDir::toNativeSeparators(side);
        const int code = errno;
        QString why;
        if (::lstat(name.constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            why = QString::fromLocal8Bit(std::strerror(errno));
        } else if (S_ISLNK(st.st_mode))
            why = QStringLiteral("it is a symbolic link");
        else if (!S_ISREG(st.st_mode))
            why = QStringLiteral("it is not a regular file");
        else if (st.st_uid != ::geteuid())
            why = QStringLiteral("it belongs to another user");
        else
            why = QString::fromLocal8Bit(std::strerror(code));
        return fail(error, QStringLiteral("%1 beside the file to be replaced cannot be removed (%2): remove it, "
                                          "and try again")
                               .arg(shown, why));
    }
    return true;
}

QString finalFile(const QString& path, QString* error)
{
    const LinkWalk walk = walkLinks(path);
    if (walk.file.isEmpty())
        fail(error, walk.error);
    return walk.file;
}

QString missingLinkedFile(const QString& path) { return walkLinks(path).missing; }

QString writeFailureText(int code, const QString& folder, const QString& what, const QString& file)
{
    const QString shown = QDir::toNativeSeparators(folder);
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return noRoomText(folder, what);
    case EACCES:
    case EPERM:
        return QStringLiteral("The folder %1 is write-protected: Vantor may not write %2 there").arg(shown, what);
    case EROFS:
        return QStringLiteral("The folder %1 is on a write-protected disk or medium: Vantor cannot write %2 there")
            .arg(shown, what);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder %1 does not exist").arg(shown);
    case EIO:
        return QStringLiteral("The disk holding %1 could not be written or read back (a faulty or removed disk)")
            .arg(shown);
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("%1 is in use by another program").arg(QDir::toNativeSeparators(file));
    default:
        return QStringLiteral("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString renameFailureText(int code, const QString& from, const QString& file)
{
    const QString shown = QDir::toNativeSeparators(file);
    switch (code) {
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("%1 is a folder, not a file: it cannot be replaced by a copy").arg(shown);
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("%1 is in use by another program").arg(shown);
    case EACCES:
    case EPERM:
        return QStringLiteral("%1 or its folder is write-protected: Vantor may not replace it").arg(shown);
    case ENOENT: {
        // The folder is there; the complete copy is not (another program
        // removed it, or the start of another copy of Vantor took it for a
        // leftover).
        struct stat st {};
        if (QFileInfo(QFileInfo(file).absolutePath()).isDir() &&
            ::lstat(QFile::encodeName(from).constData(), &st) != 0 && errno == ENOENT)
            return QStringLiteral("The new copy %1 was removed by another program before it could be given the "
                                  "name %2")
                .arg(QDir::toNativeSeparators(from), shown);
        return writeFailureText(code, QFileInfo(file).absolutePath(), QFileInfo(file).fileName(), from);
    }
    default:
        return writeFailureText(code, QFileInfo(file).absolutePath(), QFileInfo(file).fileName(), from);
    }
}

QString noRoomText(const QString& folder, const QString& what)
{
    return QStringLiteral("There is not enough room on the disk in %1 for %2").arg(QDir::toNativeSeparators(folder), what);
}

FileIdentity identityOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino)};
}

Replacement::Replacement(const QString& target) : target_(target)
{
    if (isTemporaryName(QFileInfo(target).fileName())) {
        // A copy in the making is never replaced by a copy of its own: it is
        // written directly (copyIntoNewFile, Database::copyInto).
        error_ = QStringLiteral("%1 is a copy in the making and cannot be replaced").arg(target);
        return;
    }
    const LinkWalk walk = walkLinks(target);
    if (walk.file.isEmpty()) {
        error_ = walk.error;
        return;
    }
    file_ = walk.file;
    identity_ = identityOf(file_);
}

QString Replacement::temporaryName() const { return file_.isEmpty() ? QString() : temporaryNameBeside(file_); }

bool Replacement::unchanged(QString* error) const
{
    if (!isValid())
        return fail(error, error_);
    if (replacementCheckHook())
        replacementCheckHook()(target_);
    const LinkWalk now = walkLinks(target_);
    if (now.file != file_) {
        const QString where = now.file.isEmpty() ? now.missing : now.file;
        return fail(error, where.isEmpty()
                               ? QStringLiteral("%1 was changed by another program while the work was being done: %2")
                                     .arg(target_, now.error)
                               : QStringLiteral("%1 was changed by another program while the work was being done: "
                                                "it now names %2 instead of %3")
                                     .arg(target_, where, file_));
    }
    if (identityOf(file_) != identity_)
        return fail(error, identity_.exists
                               ? QStringLiteral("%1 was replaced or removed by another program while the work was "
                                                "being done")
                                     .arg(file_)
                               : QStringLiteral("%1 was made by another program while the work was being done")
                                     .arg(file_));
    return true;
}

bool Replacement::putInPlace(const QString& from, QString* error) const
{
    if (!unchanged(error))
        return false;
    const QByteArray name = QFile::encodeName(file_);
    if (std::rename(QFile::encodeName(from).constData(), name.constData()) != 0)
        return fail(error, renameFailureText(errno, from, file_));
    temporaryNameGone(from);
    syncFolder(folderOf(name));
    return true;
}

void setReplacementCheckHook(std::function<void(const QString& target)> hook)
{
    replacementCheckHook() = std::move(hook);
}

bool renameOver(const QString& from, const QString& target, QString* error)
{
    return Replacement(target).putInPlace(from, error);
}

bool renameToNewName(const QString& from, const QString& to, QString* error, bool* taken)
{
    if (taken)
        *taken = false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray name = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        result = ::link(source.constData(), name.constData());
        if (result == 0)
            ::unlink(source.constData());
    }
    if (result != 0) {
        const int code = errno;
        if (taken)
            *taken = code == EEXIST;
        return fail(error, QStringLiteral("%1 cannot be renamed %2: %3")
                               .arg(from, to, QString::fromLocal8Bit(std::strerror(code))));
    }
    temporaryNameGone(from);
    syncFolder(folderOf(name));
    return true;
}

namespace {

// Creates `newFile` with `mode` (never more open than that) under a name no
// other file has, and fills it from `in` (or `bytes` when `in` is null),
// flushed to disk. On failure it is removed. `what` names the content in a
// message of a full disk.
bool writeNewFile(QFile* in, const QByteArray& bytes, const QString& newFile, QFileDevice::Permissions mode,
                  const QString& shownAs, const QString& what, QString* error, bool* noRoom)
{
    const QString folder = QFileInfo(newFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(error, QStringLiteral("Folder of %1 does not exist").arg(shownAs));
    int code = 0;
    const int held = createHeldFile(newFile, mode, code);
    if (held < 0) {
        if (noRoom)
            *noRoom = isNoRoom(code);
        return fail(error, writeFailureText(code, folder, what, shownAs));
    }
    QFile out;
    // Removed without a word to the record here: the record's own writing
    // comes this way. The callers that noted the name tell it.
    if (!out.open(held, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(held);
        unlinkOwnFile(newFile);
        letGo(newFile);
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(shownAs, out.errorString()));
    }
    const int fd = out.handle();
    auto abandon = [&](const QString& text) {
        out.close();
        unlinkOwnFile(newFile);
        letGo(newFile);
        if (noRoom)
            *noRoom = isNoRoom(code);
        return fail(error, text);
    };
    if (in) {
        for (;;) {
            const QByteArray buffer = in->read(1 << 20);
            if (buffer.isEmpty()) {
                if (in->error() != QFileDevice::NoError)
                    return abandon(QStringLiteral("Cannot read %1: %2").arg(in->fileName(), in->errorString()));
                break;
            }
            if (!writeAll(fd, buffer.constData(), buffer.size(), code))
                return abandon(writeFailureText(code, folder, what, shownAs));
        }
    } else if (!writeAll(fd, bytes.constData(), bytes.size(), code)) {
        return abandon(writeFailureText(code, folder, what, shownAs));
    }
    if (::fsync(fd) != 0) {
        code = errno;
        return abandon(writeFailureText(code, folder, what, shownAs));
    }
    out.close();
    return true;
}

// Opens the regular file `src` for a copy.
bool openSource(QFile& in, const QString& src, QString* error)
{
    // Only a regular file is copied: a pipe would never end, a device like
    // /dev/zero would fill the disk.
    FileRefusal refusal;
    if (!openRegularFile(in, src, NoSizeLimit, &refusal))
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(src, refusal.reason));
    return true;
}

QString copyOf(const QString& src) { return QStringLiteral("a copy of ") + QFileInfo(src).fileName(); }

// Writes a new copy beside the file `dst` names (by `write`) and puts it in
// place of that file.
bool replaceWith(const Replacement& target, const std::function<bool(const QString& temp, QString* error)>& write,
                 QString* error)
{
    const QString& dst = target.target();
    if (!target.isValid())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, target.error()));
    const QString temp = target.temporaryName();
    if (!write(temp, error)) {
        temporaryNameGone(temp);
        return false;
    }
    QString why;
    if (!target.putInPlace(temp, &why)) {
        removeOwnFile(temp);
        return fail(error, QStringLiteral("Cannot put the copy in place of %1: %2").arg(dst, why));
    }
    return true;
}

// Copies the open regular file `in` into `newFile` (see copyIntoNewFile).
bool copyOpenFile(QFile& in, const QString& src, const QString& newFile, QFileDevice::Permissions permissions,
                  QString* error, bool* noRoom, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    return copyDescriptorIntoNewFile(in.handle(), in.size(), newFile, permissions, copyOf(src), progress, error,
                                     noRoom, stop);
}

bool copyWith(const QString& src, const QString& dst, const QFileDevice::Permissions* permissions, QString* error,
              const CopyProgress& progress, const std::atomic<bool>* stop)
{
    QFile in;
    if (!openSource(in, src, error))
        return false;
    const Replacement target(dst);
    if (target.isValid() && QFileInfo(src).canonicalFilePath() == QFileInfo(target.file()).canonicalFilePath())
        return fail(error, QStringLiteral("%1 cannot be copied onto itself").arg(src));
    const QFileDevice::Permissions mode = permissions ? *permissions : QFileInfo(src).permissions();
    return replaceWith(
        target,
        [&](const QString& temp, QString* why) {
            if (!copyOpenFile(in, src, temp, mode, why, nullptr, progress, stop))
                return false;
            // A stop after the last piece: the copy is not put in place.
            if (stop && stop->load()) {
                removeOwnFile(temp);
                return fail(why, QStringLiteral("The copy of %1 was stopped").arg(src));
            }
            return true;
        },
        error);
}

}  // namespace

bool copyIntoNewFile(const QString& src, const QString& newFile, QFileDevice::Permissions permissions, QString* error,
                     bool* noRoom, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    if (noRoom)
        *noRoom = false;
    QFile in;
    if (!openSource(in, src, error))
        return false;
    return copyOpenFile(in, src, newFile, permissions, error, noRoom, progress, stop);
}

bool copyFileAtomically(const QString& src, const QString& dst, QString* error, const CopyProgress& progress,
                        const std::atomic<bool>* stop)
{
    return copyWith(src, dst, nullptr, error, progress, stop);
}

bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error)
{
    return replaceWith(
        Replacement(dst),
        [&](const QString& temp, QString* why) {
            return writeNewFile(nullptr, bytes, temp, kNewFilePermissions, dst, QFileInfo(dst).fileName(), why,
                                nullptr);
        },
        error);
}

bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error, const CopyProgress& progress,
                               const std::atomic<bool>* stop)
{
    const QFileDevice::Permissions mode = kPrivateFilePermissions;
    return copyWith(src, dst, &mode, error, progress, stop);
}

bool writeFileUnderName(const QByteArray& bytes, const QString& dst, QFileDevice::Permissions permissions,
                        QString* error)
{
    return writeUnderName(bytes, dst, permissions, error);
}

namespace {

bool writeUnderName(const QByteArray& bytes, const QString& dst, QFileDevice::Permissions permissions,
                    QString* error)
{
    // The program's own file in its own folder, which the start clears of
    // copies in the making: no note of the folder is needed.
    const QString temp = partialNameBeside(dst);
    if (!writeNewFile(nullptr, bytes, temp, permissions, dst, QFileInfo(dst).fileName(), error, nullptr))
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(dst).absoluteFilePath());
    if (std::rename(QFile::encodeName(temp).constData(), name.constData()) != 0) {
        const int code = errno;
        unlinkOwnFile(temp);
        letGo(temp);
        return fail(error, renameFailureText(code, temp, dst));
    }
    letGo(temp);
    syncFolder(folderOf(name));
    return true;
}

}  // namespace

}  // namespace vantor::os
