#pragma once
// Opening a file that a user or a setting names (a definition file, a
// template, a picture, the catalogue, a help page, the settings store).
//
// Only a regular file is read; a symbolic link is followed (unless the
// caller refuses links), and a link to anything else counts as that thing. A pipe, a device, a socket or a folder
// is refused without reading from it: the file is looked at before it is
// opened, opened without waiting (so a pipe cannot hang the program), and
// what it is is decided again on the opened file itself. A size limit keeps
// a file that is far too large for its purpose (or that grows while read)
// from being read at all.

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

class QFile;

namespace vantor::os {

// No size limit (a database copy, for example).
inline constexpr qint64 NoSizeLimit = -1;

// The largest picture file read: a camera's finest JPEG of 100 million
// pixels and more is well under it. A picture is decoded from the file as it
// is read, never held whole in memory.
inline constexpr qint64 MaxPictureBytes = 256LL << 20;

// Whether a symbolic link named as the file is followed. A file that another
// program wrote on the program's behalf is taken only as itself
// (LinkPolicy::Refuse): a link there would hand over some other file.
enum class LinkPolicy { Follow, Refuse };

// Why a file was not read.
struct FileRefusal {
    enum Kind {
        None,
        Missing,     // nothing of that name (or a dangling link)
        NotRegular,  // a folder, a pipe, a device, a socket (or a refused link)
        TooLarge,    // larger than the reader's limit
        Unreadable,  // no access, or the read itself failed
    };
    Kind kind = None;
    QString reason;  // a short text: "it is not a regular file", ...
};

// Opens `path` read-only into `file` when it is a regular file of at most
// `maxBytes` (NoSizeLimit: any size). On refusal `file` stays closed and
// `why`, when given, says why. The file is read from its start.
bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, FileRefusal* why = nullptr,
                     LinkPolicy links = LinkPolicy::Follow);

// The whole content of a regular file of at most `maxBytes`; nullopt with
// the reason otherwise (also when the file grew past the limit while read).
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileRefusal* why = nullptr,
                                          LinkPolicy links = LinkPolicy::Follow);

// True when `path` is a regular file of at most `maxBytes` that can be
// opened for reading (it is opened and closed again, nothing is read): for a
// file that another program will read.
bool isReadableRegularFile(const QString& path, qint64 maxBytes, FileRefusal* why = nullptr);

// A folder the program makes for another program to write into, held open
// from its making on. What is taken from it is read through the held folder
// and never through its path: the folder swapped for a link to another one,
// a link put in the place of a file, or a second name given to another file
// of the user (a hard link) cannot hand that file over.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Makes the folder `path` (permissions 0700; nothing may stand there
    // yet) and holds it, opened without following a link. False, with a
    // reason, otherwise.
    bool make(const QString& path, QString* error = nullptr);
    const QString& path() const { return path_; }
    // True when the path still names the held folder itself: no link, the
    // same device and inode.
    bool isInPlace() const;

    // The whole content of the file `name` (a name without a folder) in the
    // held folder, when it is a regular file of at most `maxBytes` that has
    // no other name: a symbolic link is not followed, a file with a second
    // name (a hard link) is refused, and so is every file once the folder's
    // path no longer names the held folder. nullopt with the reason
    // otherwise.
    std::optional<QByteArray> readFile(const QString& name, qint64 maxBytes, FileRefusal* why = nullptr) const;

private:
    int fd_ = -1;
    QString path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace vantor::os
