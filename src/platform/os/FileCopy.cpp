#include "FileCopy.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantor::os {

namespace {
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
}  // namespace

bool copyFileAtomically(const QString& src, const QString& dst, QString* error)
{
    // Only a regular file is copied: a pipe would never end, a device like
    // /dev/zero would fill the disk.
    QFile in;
    FileRefusal refusal;
    if (!openRegularFile(in, src, NoSizeLimit, &refusal))
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(src, refusal.reason));
    if (QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
        return fail(error, QStringLiteral("%1 cannot be copied onto itself").arg(src));
    if (!QFileInfo(QFileInfo(dst).absolutePath()).isDir())
        return fail(error, QStringLiteral("Folder of %1 does not exist").arg(dst));

    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    out.setPermissions(QFileInfo(src).permissions());
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            out.commit();
            return fail(error, QStringLiteral("Cannot read %1: %2").arg(src, in.errorString()));
        }
        if (out.write(buffer) != buffer.size()) {
            const QString reason = out.errorString();
            out.cancelWriting();
            out.commit();
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, reason));
        }
    }
    if (!out.commit())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString()));
    return true;
}

}  // namespace vantor::os
