#pragma once
// File copy that replaces its target only once the new copy is complete.
// Only a regular file (or a link to one) is copied.

#include <QFileDevice>
#include <QString>

namespace vantor::os {

// Copies src to dst through a temporary file in dst's folder, flushed to disk
// and renamed over dst only when complete. On any failure dst is left as it
// was and no temporary file stays behind. The copy gets src's permissions,
// from the moment its temporary file is created. A missing dst folder is a
// failure (it is not created). error, when given, receives a short reason on
// failure.
// A fresh name beside `target` for its copy in the making:
// ".<file name>.<uuid>.partial" in the same folder, so a rename puts it in
// place, and a leftover is known by its form at the next start.
QString temporaryNameBeside(const QString& target);

bool copyFileAtomically(const QString& src, const QString& dst, QString* error = nullptr);

// Writes `bytes` as dst in the same way (permissions 0644 less the umask).
bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error = nullptr);

// The same, but the copy is readable and writable by its owner only (0600)
// whatever src's permissions are: the temporary file is created so, and is
// never readable by anyone else on its way. For copies of a livestock
// register, which is the breeder's private file.
bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error = nullptr);

// A new file's permissions when there is no source to take them from.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Owner read and write: the permissions of a register and its copies.
constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace vantor::os
