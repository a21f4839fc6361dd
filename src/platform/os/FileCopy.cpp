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

bool copyWith(const QString& src, const QString& dst, const QFileDevice::Permissions* permissions, QString* error)
{
    // Only a regular file is copied: a pipe would never end, a device like
    // /dev/zero would fill the disk.
    QFile in;
    FileRefusal refusal;
    if (!openRegularFile(in, src, NoSizeLimit, &refusal))
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(src, refusal.reason));
    const QFileInfo target(dst);
    if (QFileInfo(src).canonicalFilePath() == target.canonicalFilePath())
        return fail(error, QStringLiteral("%1 cannot be copied onto itself").arg(src));
    if (!QFileInfo(target.absolutePath()).isDir())
        return fail(error, QStringLiteral("Folder of %1 does not exist").arg(dst));

    // The temporary copy is created with its final permissions (never more
    // open than they are) and a name no other file has.
    const QFileDevice::Permissions mode = permissions ? *permissions : QFileInfo(src).permissions();
    QFile out(temporaryNameBeside(dst));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));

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
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return abandon(out, error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        out.remove();
        return fail(error, QStringLiteral("Cannot put the copy in place of %1").arg(dst));
    }
    return true;
}

}  // namespace

bool copyFileAtomically(const QString& src, const QString& dst, QString* error)
{
    return copyWith(src, dst, nullptr, error);
}

bool copyPrivateFileAtomically(const QString& src, const QString& dst, QString* error)
{
    const QFileDevice::Permissions mode = kPrivateFilePermissions;
    return copyWith(src, dst, &mode, error);
}

}  // namespace vantor::os
