/*
 * Finds the program's data, resource and temporary folders in the XDG layout. Overrides live in
 * file-local strings: each setter stores a cleaned absolute path, or clears the string to go back
 * to the default. The data and temp getters create missing folders owner-only through
 * makePrivateFolder. resourceFolder and helperProgram look beside the executable.
 * clsfolder::GetPath answers two special-folder numbers with dataHome passed through
 * Clean_Folder_Path.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantor::os {

namespace {
QString g_dataFolder;
QString g_resourceFolder;
QString g_tempFolder;

// Owner read, write and execute only, i.e. 0700.
const QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}  // namespace

QString dataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the default used instead.
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool makePrivateFolder(const QString& folder, QString* error)
{
    QFileInfo info(folder);
    // An existing folder is accepted as it is; only a folder made here gets 0700.
    if (info.isDir())
        return true;
    if (info.exists()) {
        if (error)
            *error = QStringLiteral("%1 exists and is not a folder").arg(folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder %1").arg(folder);
        return false;
    }
    QFile::setPermissions(folder, kPrivate);
    return true;
}

QString privateTempFolder(const QString& purpose)
{
    QString base = g_tempFolder;
    if (base.isEmpty()) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            return QString();
        base = runtime + QStringLiteral("/Vantor");
    }
    // Only the last part of purpose is kept, so "reports/today" gives <base>/today.
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + QFileInfo(purpose).fileName());
    if (!makePrivateFolder(base) || !makePrivateFolder(folder))
        return QString();
    // Set again because makePrivateFolder leaves an existing folder's permissions alone.
    QFile::setPermissions(folder, kPrivate);
    return folder;
}

void setTempFolder(const QString& folder)
{
    // Made absolute now, so a relative override is fixed against the current folder at the time of
    // the call.
    g_tempFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString dataFolder()
{
    const QString folder = g_dataFolder.isEmpty() ? dataHome() + QStringLiteral("/Vantor") : g_dataFolder;
    makePrivateFolder(folder);
    return folder;
}

void setDataFolder(const QString& folder)
{
    g_dataFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString resourceFolder()
{
    if (!g_resourceFolder.isEmpty())
        return g_resourceFolder;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vantor"));
}

QString helperProgram(const QString& name)
{
    const QFileInfo program(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/vantor/") + name);
    return program.isFile() && program.isExecutable() ? QDir::cleanPath(program.absoluteFilePath()) : QString();
}

void setResourceFolder(const QString& folder)
{
    g_resourceFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString Clean_Folder_Path(const QString& text)
{
    // Everything from the first NUL on is dropped: "/home/a" NUL "junk" becomes "/home/a/".
    const qsizetype nul = text.indexOf(QChar(0));
    QString path = (nul >= 0 ? text.left(nul) : text).trimmed();
    if (path.isEmpty())
        return path;
    // A lone "/" is kept so the root stays "/", while "/a///" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

std::optional<QString> clsfolder::GetPath(long PathType) const
{
    // Both numbers give the same folder.
    if (PathType != CSIDL_COMMON_APPDATA && PathType != CSIDL_LOCAL_APPDATA)
        return std::nullopt;
    const QString path = Clean_Folder_Path(dataHome());
    // An empty or relative result gives nullopt rather than a guessed path.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

}  // namespace vantor::os
