#include "FileCopy.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::os {

QString temporaryNameBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.partial").arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// As many links in a row as the system itself follows before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The text a link holds, or nullopt when `link` cannot be read as a link.
std::optional<QByteArray> linkText(const QByteArray& link)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.truncate(int(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Flushes the folder's list of names to disk, so a rename made in it stays
// made after a power cut.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A file system that cannot flush a folder (EINVAL) writes its names at
    // once; there is nothing more to do either way: the rename is made.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString finalFile(const QString& path, QString* error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QByteArray current = QFile::encodeName(absolute);
    int followed = 0;
    for (;;) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0) {
            if (followed == 0)
                return absolute;  // no file of that name yet
            fail(error, QStringLiteral("%1 is a link to %2, which does not exist").arg(path, QFile::decodeName(current)));
            return QString();
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (followed == kMaxLinksFollowed) {
            fail(error, QStringLiteral("%1 is a link that leads round in a circle").arg(path));
            return QString();
        }
        const std::optional<QByteArray> text = linkText(current);
        if (!text || text->isEmpty()) {
            fail(error, QStringLiteral("The link %1 cannot be read").arg(QFile::decodeName(current)));
            return QString();
        }
        current = text->startsWith('/') ? *text : folderOf(current) + '/' + *text;
        ++followed;
    }
    if (followed == 0)
        return absolute;
    // The folder is named as it is (its own links and ".." resolved), so that
    // every caller sees one name for the file however it was reached.
    const QString folder = QFileInfo(QFile::decodeName(folderOf(current))).canonicalFilePath();
    const QString name = QFile::decodeName(current.mid(current.lastIndexOf('/') + 1));
    if (folder.isEmpty()) {
        fail(error, QStringLiteral("The folder of %1 cannot be found").arg(QFile::decodeName(current)));
        return QString();
    }
    return QDir(folder).filePath(name);
}

QString temporaryNameFor(const QString& target, QString* error)
{
    const QString file = finalFile(target, error);
    return file.isEmpty() ? QString() : temporaryNameBeside(file);
}

bool renameOver(const QString& from, const QString& target, QString* error)
{
    const QString file = finalFile(target, error);
    if (file.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(file);
    if (std::rename(QFile::encodeName(from).constData(), name.constData()) != 0)
        return fail(error, QStringLiteral("%1 cannot be put in place of %2: %3")
                               .arg(from, file, QString::fromLocal8Bit(std::strerror(errno))));
    syncFolder(folderOf(name));
    return true;
}

namespace {

// Removes the unfinished copy and reports why.
bool abandon(QFile& out, QString* error, const QString& text)
{
    out.close();
    out.remove();
    return fail(error, text);
}

// The file a copy to `dst` replaces (the file a link there names, or `dst`
// itself), or empty with the reason.
QString replacedFile(const QString& dst, QString* error)
{
    QString why;
    const QString file = finalFile(dst, &why);
    if (file.isEmpty())
        fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, why));
    return file;
}

// A new file beside `file` (the file `dst` names) for its copy in the
// making, created with `mode` (never more open than that) and a name no other
// file has.
bool beginCopy(QFile& out, const QString& file, const QString& dst, QFileDevice::Permissions mode, QString* error)
{
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return fail(error, QStringLiteral("Folder of %1 does not exist").arg(dst));
    out.setFileName(temporaryNameBeside(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    return true;
}

// Puts the complete copy on disk and in place of `file`, its folder synced.
bool finishCopy(QFile& out, const QString& file, const QString& dst, QString* error)
{
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    out.close();
    if (!renameOver(out.fileName(), file)) {
        out.remove();
        return fail(error, QStringLiteral("Cannot put the copy in place of %1").arg(dst));
    }
    return true;
}

bool copyWith(const QString& src, const QString& dst, const QFileDevice::Permissions* permissions, QString* error)
{
    // Only a regular file is copied: a pipe would never end, a device like
    // /dev/zero would fill the disk.
    QFile in;
    FileRefusal refusal;
    if (!openRegularFile(in, src, NoSizeLimit, &refusal))
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(src, refusal.reason));
    const QString file = replacedFile(dst, error);
    if (file.isEmpty())
        return false;
    if (QFileInfo(src).canonicalFilePath() == QFileInfo(file).canonicalFilePath())
        return fail(error, QStringLiteral("%1 cannot be copied onto itself").arg(src));

    QFile out;
    if (!beginCopy(out, file, dst, permissions ? *permissions : QFileInfo(src).permissions(), error))
        return false;
    for (;;) {
        const QByteArray buffer = in.read(1 << 20);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return abandon(out, error, QStringLiteral("Cannot read %1: %2").arg(src, in.errorString()));
            break;
        }
        if (out.write(buffer) != buffer.size())
            return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    }
    return finishCopy(out, file, dst, error);
}

}  // namespace

bool copyFileAtomically(const QString& src, const QString& dst, QString* error)
{
    return copyWith(src, dst, nullptr, error);
}

bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error)
{
    const QString file = replacedFile(dst, error);
    QFile out;
    if (file.isEmpty() || !beginCopy(out, file, dst, kNewFilePermissions, error))
        return false;
    if (out.write(bytes) != bytes.size())
        return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    return finishCopy(out, file, dst, error);
}

bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error)
{
    const QFileDevice::Permissions mode = kPrivateFilePermissions;
    return copyWith(src, dst, &mode, error);
}

}  // namespace vantor::os
