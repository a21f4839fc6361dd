#pragma once
// File copy that replaces its target only once the new copy is complete.
// Only a regular file (or a link to one) is copied.

#include <QFileDevice>
#include <QString>

namespace vantor::os {

// A fresh name beside `target` for its copy in the making:
// ".<file name>.<uuid>.partial" in the same folder, so a rename puts it in
// place, and a leftover is known by its form at the next start.
QString temporaryNameBeside(const QString& target);

// The file that `path` finally names. A breeder may keep a file in another
// folder and link it in: each symbolic link is followed in turn (a relative
// link read against the folder the link is in) to the first name that is no
// link, given absolute with its folder's own links resolved. A path that is
// no link comes back absolute, whether a file has that name or not. Empty,
// with the reason in `error`, when a link names nothing or the links lead
// round in a circle.
QString finalFile(const QString& path, QString* error = nullptr);

// A fresh temporary name for a copy that is to replace `target`: beside the
// file `target` finally names (finalFile), so that renameOver puts it in
// place of that file and a link at `target` stays a link. Empty, with the
// reason in `error`, when finalFile fails.
QString temporaryNameFor(const QString& target, QString* error = nullptr);

// Puts the complete file `from` in place of the file `target` finally names
// by one rename, then flushes that file's folder to disk so the new name
// survives a power cut. A link at `target` is left as it is, naming the same
// path. False with the reason when `target` is a dangling link or the rename
// fails (across file systems, for one): the file and `from` are then as they
// were.
bool renameOver(const QString& from, const QString& target, QString* error = nullptr);

// Copies src to dst through a temporary file beside the file dst finally
// names (a link at dst stays a link), flushed to disk and renamed over that
// file only when complete. On any failure it is left as it was and no
// temporary file stays behind. The copy gets src's permissions, from the
// moment its temporary file is created. A missing folder is a failure (it is
// not created), and so is a dst that is a link naming nothing. error, when
// given, receives a short reason on failure.
bool copyFileAtomically(const QString& src, const QString& dst, QString* error = nullptr);

// The same, but the copy is readable and writable by its owner only (0600)
// whatever src's permissions are: the temporary file is created so, and is
// never readable by anyone else on its way. For copies of a livestock
// register, which is the breeder's private file.
bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error = nullptr);

// Writes `bytes` as dst in the same way as copyFileAtomically (permissions 0644 less the umask).
bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error = nullptr);

// A new file's permissions when there is no source to take them from.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Owner read and write: the permissions of a register and its copies.
constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace vantor::os
