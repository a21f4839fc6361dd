#pragma once
// Refusal of a second running copy: a lock file in the data folder.
// A lock left behind by a copy that died is taken over (QLockFile's stale
// lock handling: the owning process no longer exists).

#include <QString>
#include <memory>

class QLockFile;

namespace vantor::os {

class SingleInstanceLock {
public:
    // Lock file "vantor.lock" in the given folder (default: the data folder).
    explicit SingleInstanceLock(const QString& folder = QString());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this copy now holds the lock (or already held it); false when
    // another running copy holds it or the lock file cannot be made.
    bool tryLock();
    bool isLocked() const;
    void unlock();

    QString lockFilePath() const { return path_; }
    // Why tryLock() failed: empty, or a short reason.
    QString errorText() const { return error_; }
    // True when the failure was another running copy (not a file problem).
    bool heldByOther() const { return heldByOther_; }

private:
    QString path_;
    QString error_;
    bool heldByOther_ = false;
    std::unique_ptr<QLockFile> lock_;
};

// Releases every lock this process holds; the program's end runs it (also
// when it ends through exit() without unwinding).
void releaseHeldInstanceLocks();

}  // namespace vantor::os
