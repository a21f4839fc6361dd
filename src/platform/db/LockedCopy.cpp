#include "platform/db/LockedCopy.h"

#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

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
    auto fail = [&](const QString& what) {
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        const QString text =
            QStringLiteral("%1: %2").arg(what, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory"));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError(text, code);
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("The database \"%1\" cannot be opened").arg(path));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The first read takes the shared lock, after rolling back a journal a
    // crash left; the lock is held until finish().
    if (sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("The database \"%1\" cannot be read").arg(path));
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // A file that cannot be written cannot have a journal rolled back
        // either; a journal beside it would make the copy half a change.
        const QString journal = path_ + QStringLiteral("-journal");
        if (QFileInfo(journal).exists() && QFileInfo(journal).size() > 0)
            fail(QStringLiteral("The database \"%1\" has an unfinished change that cannot be rolled back").arg(path));
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        fail(QStringLiteral("The database \"%1\" cannot be read").arg(path));
    device_ = quint64(st.st_dev);
    inode_ = quint64(st.st_ino);
    fd_ = connectionDescriptor(db_, device_, inode_);
    if (fd_ < 0)
        fd_ = keptDescriptor(path_, device_, inode_);
    if (fd_ < 0)
        fail(QStringLiteral("The database \"%1\" cannot be read").arg(path));
    struct stat now {};
    ::fstat(fd_, &now);
    size_ = qint64(now.st_size);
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

void LockedCopy::writeTo(const QString& target, const os::CopyProgress& progress)
{
    if (!db_)
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: the database is closed").arg(target));
    const os::Replacement replaced(target);
    if (!replaced.isValid())
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2").arg(target, replaced.error()));
    if (os::identityOf(replaced.file()) == os::FileIdentity{true, device_, inode_})
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: it is the database itself").arg(target));
    const QString temp = replaced.temporaryName();
    QString why;
    bool noRoom = false;
    if (!os::copyDescriptorIntoNewFile(fd_, size_, temp, os::kPrivateFilePermissions,
                                       QStringLiteral("a copy of ") + fileNameOf(path_), progress, &why, &noRoom)) {
        if (noRoom)
            throw DbError(why, SQLITE_FULL);
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2").arg(target, why), SQLITE_IOERR);
    }
    if (settleJournal(replaced.file(), &why) == JournalState::Stuck || !replaced.putInPlace(temp, &why)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("The copy \"%1\" could not be put in place: %2").arg(target, why), SQLITE_IOERR);
    }
}

}  // namespace vantor::db
