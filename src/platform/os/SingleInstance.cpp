#include "SingleInstance.h"

#include "Folders.h"

#include <QLockFile>

namespace vantor::os {

SingleInstanceLock::SingleInstanceLock(const QString& folder)
    : path_((folder.isEmpty() ? dataFolder() : folder) + QStringLiteral("/vantor.lock"))
{
}

SingleInstanceLock::~SingleInstanceLock() = default;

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

void SingleInstanceLock::unlock() { lock_.reset(); }

}  // namespace vantor::os
