#include "FileCopy.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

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

// Removes the unfinished copy and reports why.
bool abandon(QFile& out, QString* error, const QString& text)
{
    out.close();
    out.remove();
    return fail(error, text);
}

// A new file beside `dst` for its copy in the making, created with `mode`
// (never more open than that) and a name no other file has.
bool beginCopy(QFile& out, const QString& dst, QFileDevice::Permissions mode, QString* error)
{
    const QFileInfo target(dst);
    if (!QFileInfo(target.absolutePath()).isDir())
        return fail(error, QStringLiteral("Folder of %1 does not exist").arg(dst));
    out.setFileName(temporaryNameBeside(dst));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    return true;
}

// Puts the complete copy on disk and in place of `dst`.
bool finishCopy(QFile& out, const QString& dst, QString* error)
{
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(QFileInfo(dst).absoluteFilePath()).constData()) != 0) {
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
    if (QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
        return fail(error, QStringLiteral("%1 cannot be copied onto itself").arg(src));

    QFile out;
    if (!beginCopy(out, dst, permissions ? *permissions : QFileInfo(src).permissions(), error))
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
    return finishCopy(out, dst, error);
}

}  // namespace

bool copyFileAtomically(const QString& src, const QString& dst, QString* error)
{
    return copyWith(src, dst, nullptr, error);
}

bool writeFileAtomically(const QByteArray& bytes, const QString& dst, QString* error)
{
    QFile out;
    if (!beginCopy(out, dst, kNewFilePermissions, error))
        return false;
    if (out.write(bytes) != bytes.size())
        return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    return finishCopy(out, dst, error);
}

bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error)
{
    const QFileDevice::Permissions mode = kPrivateFilePermissions;
    return copyWith(src, dst, &mode, error);
}

}  // namespace vantor::os
