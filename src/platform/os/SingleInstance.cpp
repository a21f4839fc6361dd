#include "SingleInstance.h"

#include "Folders.h"

#include <QLockFile>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vantor::os {

namespace {

// The locks this process holds. Every way out of the program releases them:
// the owners' destructors, or, when the program ends through exit() without
// unwinding (a fatal message during start-up), the handler below.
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
    if (!makePrivateFolder(folder, &error_))
        return false;
    auto lock = std::make_unique<QLockFile>(path_);
    // A lock whose owner has died is removed by QLockFile itself; the age
    // limit only matters when the owner cannot be checked.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        remember(this);
        return true;
    }
    switch (lock->error()) {
    case QLockFile::LockFailedError:
        heldByOther_ = true;
        error_ = QStringLiteral("Another copy of the program is running");
        break;
    case QLockFile::PermissionError:
        error_ = QStringLiteral("No permission to create %1").arg(path_);
        break;
    default:
        error_ = QStringLiteral("Cannot create %1").arg(path_);
        break;
    }
    return false;
}

bool SingleInstanceLock::isLocked() const { return lock_ && lock_->isLocked(); }

void SingleInstanceLock::unlock()
{
    if (lock_)
        forget(this);
    lock_.reset();
}

}  // namespace vantor::os
