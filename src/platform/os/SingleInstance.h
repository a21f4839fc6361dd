#pragma once
// Refusal of a second running copy: a system lock (flock) on the file
// "vantor.lock" in the data folder, held open for as long as the copy runs.
// The system lets go of the lock when the process ends, however it ends
// (a kill, a power cut ends every process anyway), so only a copy that is
// running refuses another. What the file holds is never read: an empty or
// damaged file left by a copy that was killed is simply locked again.
//
// The file is opened without following a link, without waiting (a pipe at
// its name cannot hang the start), and used only when it is a regular file
// of this user with no other name (a hard link to a register would be
// emptied by the process number written into it): anything else at its
// name is a failure with the reason, never taken for another running copy,
// and is never written.
//
// The data folder itself is locked the same way as well, first: a folder
// the breeder write-protected can hold no new lock file, and the program
// then runs with the folder's lock alone, which still refuses a second copy
// (one that locked the file holds the folder's lock too). A lock file left
// in such a folder is locked as it stands, read-only, and left there.
//
// Whoever holds the lock lets go of it last: the program's end closes the
// register and writes the settings first (FmStock's unload, ui::EndProgram).

#include <QString>

#include <sys/types.h>

namespace vantor::os {

class SingleInstanceLock {
public:
    // Lock file "vantor.lock" in the given folder (default: the data folder).
    explicit SingleInstanceLock(const QString& folder = QString());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this copy now holds the lock (or already held it); false when
    // another running copy holds it or the lock file cannot be used.
    bool tryLock();
    bool isLocked() const { return folderFd_ >= 0; }
    // Lets go of the lock; the file goes too.
    void unlock();

    QString lockFilePath() const { return path_; }
    // Why tryLock() failed: empty, or a short reason.
    QString errorText() const { return error_; }
    // True when the failure was another running copy (not a file problem).
    bool heldByOther() const { return heldByOther_; }

private:
    // One attempt: 1 held, 0 the file was removed by its holder as it let
    // go (try again), -1 failed (error_, heldByOther_ set), 2 no file can
    // be made in the write-protected folder (the folder's lock serves).
    int attempt();
    // Locks the folder itself; false with error_ and heldByOther_ set.
    bool lockFolder(const QString& folder);

    QString path_;
    QString error_;
    bool heldByOther_ = false;
    int fd_ = -1;
    int folderFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Releases every lock this process holds; the program's end runs it (also
// when it ends through exit() without unwinding).
void releaseHeldInstanceLocks();

}  // namespace vantor::os
