#pragma once
// File copy that replaces its target only once the new copy is complete.
// Only a regular file (or a link to one) is copied.

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include <sys/types.h>

namespace vantor::os {

// Told the bytes copied so far and the bytes to copy, now and then.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// A fresh name beside `target` for its copy in the making:
// ".<file name>.<uuid>.partial" in the same folder, so a rename puts it in
// place, and a leftover is known by its form at the next start. Every copy
// in the making the program writes takes its name from here (or from a
// Replacement, which asks here). The folder is noted first in the record of
// unfinished targets, when one is kept (setUnfinishedTargetsRecord), so
// that the next start finds what a job killed half way left there.
QString temporaryNameBeside(const QString& target);

// ---- unfinished targets ----------------------------------------------------
// A job that writes beside a chosen target (a printout into a file, a
// workbook, an export, the backup on a device) leaves its copy in the making
// there when the program is killed. The folders where such copies may stand
// are noted in a small record (absolute folders) before the first
// copy is made there, and forgotten once no copy the program made there is
// left: one renamed into place or removed by these functions
// (temporaryNameGone, removeOwnFile) is gone at once, one removed elsewhere
// is found gone at the next note (it was seen there before). The next start
// reads the record back and removes what unfinished jobs left in those
// folders. A folder is noted by its own name (realFolder), each
// followed by a NUL, so that every name reads back as itself.

// Starts noting folders in the record at `path` (the start does, in the data
// folder, once it holds the single-instance lock); an empty path stops it.
// `keptFolders` (an earlier run's, not cleared yet) stay noted with those
// noted from now on; names given before the call are not noted.
void setUnfinishedTargetsRecord(const QString& path, const QStringList& keptFolders = {});

// Reads the record at `path` back (input from outside: a regular file of
// this user of at most 64 KiB, never through a link; anything else is
// ignored and left alone) and removes, in each folder it names, the copies
// in the making that unfinished jobs left: as removeTemporaryFilesIn, so
// only regular files of this user whose names have the program's own form
// and that no writer holds. The folder is reached from the root without
// following a link at any step: a name that leads through a link names
// another folder than the one noted, and is dropped. The record alone never
// decides what goes. A folder that does not exist now (a stick not plugged
// in) stays noted for the next start. Then notes from
// there on (setUnfinishedTargetsRecord). Returns the files removed, with
// their folders. Run at start, while this program holds the single-instance
// lock.
QStringList takeUpUnfinishedTargets(const QString& path);

// The copy in the making `temp` (a name temporaryNameBeside gave) is gone:
// renamed into place or removed. Its folder's note goes with the last such
// copy there. Called by the functions here that rename or remove one;
// harmless for any other name.
void temporaryNameGone(const QString& temp);

// Whether the file name `name` (no folder) is one that temporaryNameBeside
// gives, or a side file SQLite keeps beside such a copy (its journal,
// write-ahead log, shared memory or super-journal), or the file a zip
// library writes such a copy into (".XXXXXX" after it) before renaming it. With `of`, only a copy
// in the making of the file named `of`. A copy made beside a copy in the
// making (as an earlier version did) counts as well.
bool isTemporaryName(const QString& name, const QString& of = QString());

// Removes what copies in the making of the file `target` finally names
// (finalFile: its links followed) left beside that file when they were
// stopped (a program killed half way): the names isTemporaryName gives for
// it, and only those that are regular files (never a link or a folder)
// owned by this user. Returns the names removed; none when the links at
// `target` lead nowhere. Run before a new copy of `target` is made, so
// leftovers do not pile up in a folder the program writes to (an export's
// drive, the backup device).
QStringList removeLeftoversOf(const QString& target);

// Removes, in the program's own folder `folder` (not below it), every file
// whose name isTemporaryName tells for a copy in the making, when it is a
// regular file of this user that no writer holds: what writings killed half
// way left there. A breeder may keep the folder on another disk and link it
// in: the folder's own links (the folder itself a link, or one above it) are
// resolved once as the sweep begins (realFolder), and the folder found is
// then reached from the root without following a link at any step. Nothing
// in it is followed: each file is looked at and removed through the open
// folder (fstatat, unlinkat), never by its path, so a link or a folder of
// the program's form stays. A copy whose writer is still at work (this
// program's or another copy's, with another data folder) is held by it
// (createHeldFile) and left alone, and so are the side files beside it. Run
// at start, while this program holds the single-instance lock. Returns the
// names removed.
QStringList removeTemporaryFilesIn(const QString& folder);

// The same for the copies in the making whose names are `wanted` as well.
QStringList removeUnheldFilesIn(const QString& folder, const std::function<bool(const QString& name)>& wanted);

// Removes `path` when it is a regular file of this user, and only then:
// never a link (nor what it names), a folder, a pipe, a device or another
// user's file. For what the program left behind itself. True when removed.
// The record of unfinished targets is told in any case (temporaryNameGone):
// a copy in the making removed so, or never made, is no longer noted.
bool removeOwnFile(const QString& path);

// Creates the copy in the making `path` (a name no file has yet) with
// `permissions` (less the umask) for writing, and holds it (an advisory
// lock, flock) until the descriptor returned is closed: a sweep of leftovers
// (this program's or another copy's) leaves a held copy alone. -1, with
// errno in `code`, when the file cannot be made or a sweep took it as it
// was made (ENOENT, EBUSY). Every writer of a copy in the making holds it
// so from its making until it is renamed into place or removed.
int createHeldFile(const QString& path, QFileDevice::Permissions permissions, int& code);

// The mode bits of `permissions`.
mode_t modeOf(QFileDevice::Permissions permissions);

// Clears the way for a copy that replaces the file `path` finally names:
// the rollback journal, write-ahead log and shared memory SQLite would find
// beside that file belong to the file being replaced, and are removed so
// that none is ever played into the new copy. Each is taken for the
// program's own leftover only when it is a regular file of this user
// (removeOwnFile); anything else under such a name is left alone and the
// replacement refused, with the reason. The file itself is never opened:
// its bytes, and those of any file that shares them (a second name, a hard
// link), are never rolled forward or back. False with the reason otherwise.
bool clearStaleJournals(const QString& path, QString* error = nullptr);

// The file that `path` finally names. A breeder may keep a file in another
// folder and link it in: each symbolic link is followed in turn (a relative
// link read against the folder the link is in) to the first name that is no
// link, given absolute with its folder's own links resolved. A path that is
// no link comes back absolute, whether a file has that name or not. Empty,
// with the reason in `error`, when a link names nothing or the links lead
// round in a circle.
QString finalFile(const QString& path, QString* error = nullptr);

// The folder `folder` is by its own name: absolute, with every link on the
// way (the folder itself one, or a folder above it) followed and "." and
// ".." resolved. Empty when no folder has that name, or when the name it
// has is not valid text. The record of unfinished targets notes folders so,
// and the sweeps walk from it.
QString realFolder(const QString& folder);

// The name the links at `path` lead to when no file has that name (a drive
// or share that is not mounted, a file moved away), given absolute; empty
// when `path` is no link or its links lead to a file.
QString missingLinkedFile(const QString& path);

// The reason given when a file cannot be written because its disk is full:
// "There is not enough room on the disk in <folder> for <what>".
QString noRoomText(const QString& folder, const QString& what);

// Why `file`, made as `what` in `folder`, could not be written (errno
// `code`), in the breeder's words: a full disk (noRoomText), a
// write-protected folder or medium, a missing folder, a faulty disk.
QString writeFailureText(int code, const QString& folder, const QString& what, const QString& file);

// Why the complete copy `from` could not be given the name of `file`
// (errno `code`), in the same words: a folder, a file in use, a protected
// file or folder.
QString renameFailureText(int code, const QString& from, const QString& file);

// Which file a name stood for: its device and inode, or none.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

// The file `path` is itself (a link there counts as the link).
FileIdentity identityOf(const QString& path);

// The file a job replaces, found once when the job begins: the links at the
// target are followed (finalFile) and the file found is noted by its device
// and inode. The job makes its new copy beside that file (temporaryName)
// and puts it in place only while the target still names that very file
// (or still none, when there was none): a link turned to another file, or a
// file replaced or removed by another program meanwhile, stops it with the
// reason and leaves everything as it is.
class Replacement {
public:
    explicit Replacement(const QString& target);

    // False when the target cannot be replaced (a link naming nothing, links
    // in a circle, a name that is itself a copy in the making); error() says
    // why.
    bool isValid() const { return !file_.isEmpty(); }
    const QString& error() const { return error_; }
    const QString& target() const { return target_; }
    // The file found, absolute.
    const QString& file() const { return file_; }
    // Whether a file had that name when it was found.
    bool existed() const { return identity_.exists; }
    // A fresh name beside file() for the new copy.
    QString temporaryName() const;

    // True while the target still names the file found. False with the
    // reason otherwise.
    bool unchanged(QString* error = nullptr) const;

    // Renames the complete file `from` over file() when unchanged(), then
    // flushes its folder to disk so the new name survives a power cut. A
    // link at the target is left as it is. False with the reason otherwise
    // (the target changed, the rename failed): the file and `from` are then
    // as they were.
    bool putInPlace(const QString& from, QString* error = nullptr) const;

private:
    QString target_;
    QString file_;
    QString error_;
    FileIdentity identity_;
};

// For tests: called with the target each time a Replacement checks that its
// target is unchanged, before it looks. Empty by default.
void setReplacementCheckHook(std::function<void(const QString& target)> hook);

// Puts the complete file `from` in place of the file `target` finally names
// (Replacement found and used at once). False with the reason when `target`
// is a dangling link or the rename fails (across file systems, for one): the
// file and `from` are then as they were.
bool renameOver(const QString& from, const QString& target, QString* error = nullptr);

// Gives the file `from` the name `to` in the same folder or file system,
// never in place of a file that has that name: where the file system cannot
// refuse that in one step, `to` is made a second name of the file and then
// `from` goes. The folder is flushed to disk afterwards. False with the
// reason otherwise; `taken`, when given, is set when `to` was already a name
// in use. `from` is then as it was.
bool renameToNewName(const QString& from, const QString& to, QString* error = nullptr, bool* taken = nullptr);

// Writes all of `data` to `fd` from its current offset; false with errno in
// `code` when it cannot. A write that stops short is tried again, so a full
// disk is reported as such rather than as a short count with no reason.
bool writeAll(int fd, const char* data, qint64 size, int& code);

// Copies the regular file `src` into `newFile`, a name no file has yet, in
// the same folder as the file it is to replace (temporaryName of a
// Replacement): created with `permissions` (never more open than that),
// written, and flushed to disk (copyDescriptorIntoNewFile of ByteCopy.h:
// blocks shared or copied in the kernel, in pieces). On failure nothing
// stays behind under `newFile`; `error` says why and `noRoom`, when given,
// is set when the disk was full. `progress` is told how far the copy is;
// `stop`, when given, is looked at at least every tenth of a second: once
// set, the copy ends as a failure with nothing left behind, and the caller,
// who set it, reports a stop.
bool copyIntoNewFile(const QString& src, const QString& newFile, QFileDevice::Permissions permissions,
                     QString* error = nullptr, bool* noRoom = nullptr, const CopyProgress& progress = {},
                     const std::atomic<bool>* stop = nullptr);

// Copies src to dst through a temporary file beside the file dst finally
// names (a link at dst stays a link), flushed to disk and renamed over that
// file only when complete and while dst still names it. On any failure it is
// left as it was and no temporary file stays behind. The copy gets src's
// permissions, from the moment its temporary file is created. A missing
// folder is a failure (it is not created), and so is a dst that is a link
// naming nothing. error, when given, receives a short reason on failure.
// `progress` and `stop` as for copyIntoNewFile: a stop, up to the rename,
// leaves dst as it was and no temporary file.
bool copyFileAtomically(const QString& src, const QString& dst, QString* error = nullptr,
                        const CopyProgress& progress = {}, const std::atomic<bool>* stop = nullptr);

// The same, but the copy is readable and writable by its owner only (0600)
// whatever src's permissions are: the temporary file is created so, and is
// never readable by anyone else on its way. For copies of a livestock
// register, which is the breeder's private file.
bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error = nullptr,
                               const CopyProgress& progress = {}, const std::atomic<bool>* stop = nullptr);

// Writes `bytes` as dst in the same way as copyFileAtomically (permissions 0644 less the umask).
bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error = nullptr);

// Writes `bytes` as a new file under the name `dst` itself: a temporary file
// beside the name, with `permissions`, flushed to disk and then renamed over
// the name. A link at the name is replaced, never written through (nor is a
// dangling one a failure): for a file the program keeps for itself in its
// own folder. False with the reason otherwise; nothing then stays behind.
bool writeFileUnderName(const QByteArray& bytes, const QString& dst, QFileDevice::Permissions permissions,
                        QString* error = nullptr);

// A new file's permissions when there is no source to take them from.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Owner read and write: the permissions of a register and its copies.
constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace vantor::os
