#pragma once
// A copy of a database file's bytes, taken while a read transaction of a
// connection of its own holds the file still: no writer can change it until
// the copy ends (a save meanwhile waits, see Database's busy wait), so the
// copy is the file exactly as it was when the transaction began. It is
// written beside the file it replaces, flushed to disk, readable and
// writable by its owner only, and renamed into place only when complete.
//
// A register in write-ahead-log mode (or with a "-wal" file beside it, as a
// write-protected register keeps one) has committed pages in the log that
// its file's bytes lack: its copy is then made through SQLite's online
// backup from the same read transaction, checked, and only then put in
// place, so the copy is always the register as SQLite reads it.
//
// Made on one thread and carried on another (a worker), a LockedCopy is
// used by one thread at a time.

#include "platform/os/ByteCopy.h"

#include <QString>

#include <atomic>
#include <memory>

struct sqlite3;

namespace vantor::os {
class Replacement;
}

namespace vantor::db {

class LockedCopy {
public:
    // Opens `path` for reading and writing (so that a journal left by a crash
    // is rolled back by the first read, as any opening does) and begins the
    // read transaction. Throws DbError when the file cannot be opened or
    // read (a log that cannot be read included), its message the reason in
    // the breeder's words.
    explicit LockedCopy(const QString& path);
    ~LockedCopy();
    LockedCopy(const LockedCopy&) = delete;
    LockedCopy& operator=(const LockedCopy&) = delete;

    const QString& path() const { return path_; }
    // The file's size under the read transaction.
    qint64 size() const { return size_; }
    // Whether the file's bytes alone are not the register (write-ahead log):
    // writeTo then copies through SQLite.
    bool throughLog() const { return throughLog_; }

    // Writes the file's bytes to `target`: into a fresh name beside the file
    // `target` finally names (a link there stays a link), then renamed over
    // that file while `target` still names it. A journal beside an earlier
    // copy is removed first (os::clearStaleJournals), never opened, so it
    // can never be rolled into the new one nor into the old bytes.
    // Throws DbError on failure, its message the reason in the breeder's
    // words (code SQLITE_FULL and os::noRoomText when the disk is full); the
    // earlier copy is then as it was and nothing of the new one stays behind.
    // `stop`, when given, is looked at between pieces of the copy and before
    // it is put in place: once set, writeTo ends in the same way, with
    // DbError of code SQLITE_INTERRUPT.
    void writeTo(const QString& target, const os::CopyProgress& progress = {},
                 const std::atomic<bool>* stop = nullptr);
    // writeTo in two halves, for a job that makes several copies before it
    // puts any in place: the complete copy written into a fresh name beside
    // the file `replaced` names, that name returned; then putInPlace, or
    // removeCopy when the copy is not wanted after all. Throw as writeTo.
    QString writeBeside(const os::Replacement& replaced, const os::CopyProgress& progress = {},
                        const std::atomic<bool>* stop = nullptr);
    static void putInPlace(const QString& copy, const os::Replacement& replaced);
    static void removeCopy(const QString& copy);

    // Ends the read transaction and closes the connection: a writer waiting
    // for the copy goes on. The destructor does it as well.
    void finish();

private:
    // Fills `temp` through SQLite's online backup and checks it.
    void backupInto(const QString& temp, const os::CopyProgress& progress, const std::atomic<bool>* stop);

    QString path_;
    bool throughLog_ = false;
    sqlite3* db_ = nullptr;
    int fd_ = -1;  // the connection's own descriptor of the file (never closed here)
    qint64 size_ = 0;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

// Whether a LockedCopy holds the file with this device and inode: a writer
// that finds the file busy waits for as long as that lasts.
bool lockedCopyHolds(quint64 device, quint64 inode);

}  // namespace vantor::db
