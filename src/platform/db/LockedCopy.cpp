#include "platform/db/LockedCopy.h"

#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::db {

namespace {

struct Held {
    std::mutex mutex;
    std::vector<std::pair<quint64, quint64>> files;
};

Held& held()
{
    static Held h;
    return h;
}

// The head of the unix file system layer's open file: its descriptor
// follows the methods, the layer and the lock record. Read only to be
// checked against the file itself before it is used.
struct UnixFileHead {
    const sqlite3_io_methods* methods;
    sqlite3_vfs* vfs;
    void* inode;
    int fd;
};

bool sameFile(int fd, quint64 device, quint64 inode)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device &&
           quint64(st.st_ino) == inode;
}

// The descriptor the connection itself reads the file with. Closing any
// other descriptor of the file would drop the locks the whole program holds
// on it, so the bytes are read through this one.
int connectionDescriptor(sqlite3* db, quint64 device, quint64 inode)
{
    sqlite3_vfs* vfs = nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs || !vfs->zName ||
        std::strncmp(vfs->zName, "unix", 4) != 0)
        return -1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return -1;
    const int fd = reinterpret_cast<const UnixFileHead*>(file)->fd;
    return sameFile(fd, device, inode) ? fd : -1;
}

// Where the connection's descriptor cannot be had: one of our own, kept open
// for the rest of the run for the same reason (and used again for the same
// file).
int keptDescriptor(const QString& path, quint64 device, quint64 inode)
{
    static std::mutex mutex;
    static std::map<std::pair<quint64, quint64>, int> kept;
    const std::lock_guard lock(mutex);
    const auto it = kept.find({device, inode});
    if (it != kept.end())
        return it->second;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (!sameFile(fd, device, inode)) {
        if (fd >= 0)
            ::close(fd);  // not the file under the lock: nothing of ours is locked on it
        return -1;
    }
    kept[{device, inode}] = fd;
    return fd;
}

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

bool nameTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Why the register `path` cannot be read for its copy (SQLite's result
// `code` and its own text `detail`), in the breeder's words.
QString cannotRead(const QString& path, int code, const QString& detail)
{
    const QString name = fileNameOf(path);
    const QString log = path + QStringLiteral("-wal");
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("%1 is in use by another program").arg(name);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("%1 is damaged or is not a database (%2)").arg(name, detail);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        if (nameTaken(log))
            return QStringLiteral("The latest changes to %1 are kept in %2 beside it, which Vantor cannot read "
                                  "here: %1 is write-protected and its folder holds no %3 that Vantor may use to "
                                  "read the log (%4). Open the database once where it can be written, or copy %1 "
                                  "together with %2 to a folder Vantor can write.")
                .arg(name, fileNameOf(log), name + QStringLiteral("-shm"), detail);
        return QStringLiteral("%1 cannot be opened (%2)").arg(name, detail);
    case SQLITE_IOERR:
        return QStringLiteral("%1 could not be read from its disk (%2)").arg(name, detail);
    default:
        return QStringLiteral("%1 cannot be read: %2").arg(name, detail);
    }
}

// Why a copy could not be written into `newFile` (SQLite's `code` and text),
// in the breeder's words.
QString cannotWrite(const QString& newFile, const QString& of, int code, const QString& detail)
{
    const QString folder = QFileInfo(newFile).absolutePath();
    const QString what = QStringLiteral("a copy of ") + fileNameOf(of);
    switch (code & 0xff) {
    case SQLITE_FULL:
        return os::noRoomText(folder, what);
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return os::writeFailureText(EACCES, folder, what, newFile);
    default:
        return QStringLiteral("%1 could not be written in %2: %3")
            .arg(what, QDir::toNativeSeparators(folder), detail);
    }
}

void removeWithSideFiles(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink(QFile::encodeName(file + QLatin1String(suffix)).constData());
    // The record of unfinished targets is told: the copy is gone.
    os::temporaryNameGone(file);
}

}  // namespace

bool lockedCopyHolds(quint64 device, quint64 inode)
{
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    for (const auto& f : h.files)
        if (f.first == device && f.second == inode)
            return true;
    return false;
}

LockedCopy::LockedCopy(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    if (!QFileInfo(path_).isFile())
        throw DbError(QStringLiteral("The database file \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Every refusal names its reason in the breeder's words.
    auto fail = [&](const QString& reason = QString()) {
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        const QString text = !reason.isEmpty() ? reason
                             : db_ ? cannotRead(path_, code, QString::fromUtf8(sqlite3_errmsg(db_)))
                                   : QStringLiteral("There is not enough memory to open %1").arg(fileNameOf(path_));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError(text, code);
    };
    if (rc != SQLITE_OK)
        fail();
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The first read takes the shared lock, after rolling back a journal a
    // crash left; the lock is held until finish().
    if (sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // A file that cannot be written cannot have a journal rolled back
        // either; a journal beside it would make the copy half a change.
        const QString journal = path_ + QStringLiteral("-journal");
        if (QFileInfo(journal).exists() && QFileInfo(journal).size() > 0)
            fail(QStringLiteral("%1 has an unfinished change that cannot be rolled back while it is "
                                "write-protected")
                     .arg(fileNameOf(path_)));
    }
    // Pages committed to a write-ahead log are not in the file's bytes yet:
    // the copy is then made through SQLite, from this read transaction.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA main.journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        throughLog_ = text && sqlite3_stricmp(text, "wal") == 0;
    }
    sqlite3_finalize(mode);
    throughLog_ = throughLog_ || nameTaken(path_ + QStringLiteral("-wal"));
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        fail(QStringLiteral("%1 cannot be found any more").arg(fileNameOf(path_)));
    device_ = quint64(st.st_dev);
    inode_ = quint64(st.st_ino);
    fd_ = connectionDescriptor(db_, device_, inode_);
    if (fd_ < 0)
        fd_ = keptDescriptor(path_, device_, inode_);
    if (fd_ < 0 && !throughLog_)
        fail(QStringLiteral("%1 cannot be read").arg(fileNameOf(path_)));
    struct stat now {};
    size_ = fd_ >= 0 && ::fstat(fd_, &now) == 0 ? qint64(now.st_size) : qint64(st.st_size);
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    h.files.emplace_back(device_, inode_);
}

LockedCopy::~LockedCopy() { finish(); }

void LockedCopy::finish()
{
    if (!db_)
        return;
    {
        Held& h = held();
        const std::lock_guard lock(h.mutex);
        for (auto it = h.files.begin(); it != h.files.end(); ++it) {
            if (it->first == device_ && it->second == inode_) {
                h.files.erase(it);
                break;
            }
        }
    }
    // Nothing was written: ending the transaction only lets go of the lock.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    fd_ = -1;
}

void LockedCopy::writeTo(const QString& target, const os::CopyProgress& progress, const std::atomic<bool>* stop)
{
    const os::Replacement replaced(target);
    const QString copy = writeBeside(replaced, progress, stop);
    if (stop && stop->load()) {
        removeWithSideFiles(copy);
        throw DbError(QStringLiteral("The copy of %1 was stopped").arg(fileNameOf(path_)), SQLITE_INTERRUPT);
    }
    putInPlace(copy, replaced);
}

QString LockedCopy::writeBeside(const os::Replacement& replaced, const os::CopyProgress& progress,
                                const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    const QString stoppedText = QStringLiteral("The copy of %1 was stopped").arg(fileNameOf(path_));
    if (!db_)
        throw DbError(QStringLiteral("%1 is closed").arg(fileNameOf(path_)));
    if (!replaced.isValid())
        throw DbError(replaced.error());
    if (os::identityOf(replaced.file()) == os::FileIdentity{true, device_, inode_})
        throw DbError(QStringLiteral("%1 is the database itself: it is never replaced by a copy")
                          .arg(QDir::toNativeSeparators(replaced.target())));
    const QString temp = replaced.temporaryName();
    if (throughLog_) {
        backupInto(temp, progress, stop);
    } else {
        QString why;
        bool noRoom = false;
        if (!os::copyDescriptorIntoNewFile(fd_, size_, temp, os::kPrivateFilePermissions,
                                           QStringLiteral("a copy of ") + fileNameOf(path_), progress, &why, &noRoom,
                                           stop))
            throw stopped() ? DbError(stoppedText, SQLITE_INTERRUPT)
                            : DbError(why, noRoom ? SQLITE_FULL : SQLITE_IOERR);
    }
    if (stopped()) {
        removeWithSideFiles(temp);
        throw DbError(stoppedText, SQLITE_INTERRUPT);
    }
    return temp;
}

void LockedCopy::putInPlace(const QString& copy, const os::Replacement& replaced)
{
    QString why;
    if (!os::clearStaleJournals(replaced.file(), &why) || !replaced.putInPlace(copy, &why)) {
        removeWithSideFiles(copy);
        throw DbError(why, SQLITE_IOERR);
    }
}

void LockedCopy::removeCopy(const QString& copy) { removeWithSideFiles(copy); }

void LockedCopy::backupInto(const QString& temp, const os::CopyProgress& progress, const std::atomic<bool>* stop)
{
    // The copy is the breeder's private file from its first byte.
    // Held from its making until it is put in place or removed, so no sweep
    // of leftovers (another copy of the program starting) takes it.
    const QByteArray name = QFile::encodeName(temp);
    int made = 0;
    const int created = os::createHeldFile(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner, made);
    if (created < 0) {
        const int code = made;
        throw DbError(os::writeFailureText(code, QFileInfo(temp).absolutePath(),
                                           QStringLiteral("a copy of ") + fileNameOf(path_), temp),
                      code == ENOSPC || code == EDQUOT ? SQLITE_FULL : SQLITE_IOERR);
    }
    ::close(created);
    sqlite3* out = nullptr;
    auto fail = [&](int code, const QString& reason) {
        sqlite3_close_v2(out);
        removeWithSideFiles(temp);
        throw DbError(reason, code);
    };
    auto failed = [&](int code) {
        fail(code, cannotWrite(temp, path_, code, out ? QString::fromUtf8(sqlite3_errmsg(out)) : QString()));
    };
    int rc = sqlite3_open_v2(name.constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        failed(rc);
    sqlite3_extended_result_codes(out, 1);
    sqlite3_db_config(out, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(out, "main", db_, "main");
    if (!backup)
        failed(sqlite3_extended_errcode(out));
    const qint64 pageSize = [&] {
        sqlite3_stmt* st = nullptr;
        qint64 size = 4096;
        if (sqlite3_prepare_v2(db_, "PRAGMA main.page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return size;
    }();
    // The pages written so far are flushed after each step, so that the
    // flush at the end, which cannot be broken off, has little left to do.
    const int flushFd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const qint64 stepPages = std::max<qint64>(16, (qint64(8) << 20) / std::max<qint64>(pageSize, 512));
    do {
        if (stop && stop->load()) {
            sqlite3_backup_finish(backup);
            if (flushFd >= 0)
                ::close(flushFd);
            fail(SQLITE_INTERRUPT, QStringLiteral("The copy of %1 was stopped").arg(fileNameOf(path_)));
        }
        rc = sqlite3_backup_step(backup, int(stepPages));
        if (flushFd >= 0 && rc == SQLITE_OK)
            ::fdatasync(flushFd);
        const qint64 total = sqlite3_backup_pagecount(backup);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE))
            progress((total - sqlite3_backup_remaining(backup)) * pageSize, total * pageSize);
    } while (rc == SQLITE_OK);
    if (flushFd >= 0)
        ::close(flushFd);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The register's side (its log unreadable, a damaged page) or the
        // copy's (a full disk).
        const int source = sqlite3_extended_errcode(db_);
        if ((rc & 0xff) != SQLITE_FULL && source != SQLITE_OK && source != SQLITE_ROW && source != SQLITE_DONE)
            fail(source, cannotRead(path_, source, QString::fromUtf8(sqlite3_errmsg(db_))));
        failed(rc);
    }
    // The pages came over as they are, the log mode in the header with them:
    // the copy is a file of its own, with no log beside it.
    auto one = [&](const char* sql) {
        QString first;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(out, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            failed(sqlite3_extended_errcode(out));
        }
        int step = sqlite3_step(st);
        QStringList lines;
        while (step == SQLITE_ROW) {
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            step = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (step != SQLITE_DONE)
            failed(sqlite3_extended_errcode(out));
        return lines.join(QLatin1Char('\n'));
    };
    if (one("PRAGMA journal_mode = DELETE").compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        fail(SQLITE_IOERR, QStringLiteral("The copy of %1 could not be made a file of its own").arg(fileNameOf(path_)));
    // A copy that is not sound never replaces an earlier one. The check of
    // a large copy takes a while: it looks at the stop as it goes.
    if (stop)
        sqlite3_progress_handler(
            out, 1000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(stop));
    const QString check = [&] {
        sqlite3_stmt* st = nullptr;
        QStringList lines;
        int step = sqlite3_prepare_v2(out, "PRAGMA quick_check", -1, &st, nullptr);
        if (step == SQLITE_OK)
            while ((step = sqlite3_step(st)) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (stop && stop->load())
            fail(SQLITE_INTERRUPT, QStringLiteral("The copy of %1 was stopped").arg(fileNameOf(path_)));
        if (step != SQLITE_DONE)
            failed(sqlite3_extended_errcode(out));
        return lines.join(QLatin1Char('\n'));
    }();
    sqlite3_progress_handler(out, 0, nullptr, nullptr);
    if (check != QLatin1String("ok"))
        fail(SQLITE_CORRUPT, QStringLiteral("%1 as Vantor reads it is damaged (%2): a copy of it would be damaged "
                                            "too, so the earlier copy is kept")
                                 .arg(fileNameOf(path_), check.left(400)));
    if (sqlite3_close(out) != SQLITE_OK)
        failed(sqlite3_extended_errcode(out));
    out = nullptr;
    // Flushed to disk before it takes the place of anything.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (!flushed)
        fail(SQLITE_IOERR, os::writeFailureText(code, QFileInfo(temp).absolutePath(),
                                                QStringLiteral("a copy of ") + fileNameOf(path_), temp));
}

}  // namespace vantor::db
