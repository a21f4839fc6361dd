#include "admin/ImportExport.h"

#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/VbError.h"
#include "admin/DatabaseUtil.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantor::admin::ImportExport {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Error numbers as the program reports them.
constexpr int kErrDiskFull = 61;
constexpr int kErrFileAccess = 75;
constexpr int kErrNotADatabase = 3049;

// SQLite's primary result codes that have a number of their own here.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADb = 26;

VbError fromDbError(const db::DbError& e)
{
    switch (e.code() & 0xff) {
    case kSqliteFull:
        return VbError(kErrDiskFull, QStringLiteral("Disk full"));
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return VbError(kErrNotADatabase, e.message());
    default:
        return VbError(kErrFileAccess, e.message());
    }
}

void showError(const VbError& e, const QString& title)
{
    ui::MsgBox(QStringLiteral("Error : ") + e.description + QStringLiteral("(") + QString::number(e.number) +
                   QStringLiteral(")"),
               ui::vbCritical, title);
}

// Fails with "Disk full" when the volume of `folder` has less room than
// `bytes` (when the room can be told).
void requireRoom(const QString& folder, qint64 bytes)
{
    QStorageInfo volume(folder);
    if (!volume.isValid())
        return;
    volume.refresh();
    const qint64 room = volume.bytesAvailable();
    if (room >= 0 && room < bytes)
        throw VbError(kErrDiskFull, QStringLiteral("Disk full"));
}

void removeSideFiles(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A journal that a crash left beside a local database belongs to the old
// file: it is rolled back into the old file (by opening it) and removed, so
// that it can never be played into the file that replaces it.
void settleLocalJournal(const QString& path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) && !QFileInfo::exists(path + QStringLiteral("-wal")))
        return;
    if (QFileInfo::exists(path)) {
        try {
            db::Database::open(path);
        } catch (const db::DbError&) {
            // A damaged old file is being replaced anyway.
        }
    }
    removeSideFiles(path);
}

// Types whose name can become a file name, each with its file name.
struct TypeFile {
    QString type;
    QString fileName;
};

QList<TypeFile> typeFiles(const QStringList& types)
{
    QList<TypeFile> files;
    for (const QString& type : types)
        if (isValidLivestockTypeName(type))
            files.append({type, Database_File_Name(type)});
    return files;
}

const QSet<QString>& pseudoFileSystems()
{
    static const QSet<QString> names = {
        QStringLiteral("proc"),      QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),    QStringLiteral("tmpfs"),     QStringLiteral("ramfs"),
        QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),   QStringLiteral("securityfs"),
        QStringLiteral("pstore"),    QStringLiteral("bpf"),       QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),   QStringLiteral("configfs"),  QStringLiteral("fusectl"),
        QStringLiteral("mqueue"),    QStringLiteral("hugetlbfs"), QStringLiteral("autofs"),
        QStringLiteral("squashfs"),  QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),     QStringLiteral("overlay"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    return names;
}

bool isSystemFolder(const QString& root)
{
    static const QStringList system = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                       QStringLiteral("/run"),  QStringLiteral("/snap"), QStringLiteral("/boot"),
                                       QStringLiteral("/var/lib"), QStringLiteral("/etc")};
    if (root.startsWith(QStringLiteral("/run/media/")))
        return false;  // where some desktops mount removable media
    for (const QString& s : system)
        if (root == s || root.startsWith(s + QLatin1Char('/')))
            return true;
    return false;
}

}  // namespace

QString Database_File_Name(const QString& type) { return type + QStringLiteral(".mdb"); }

QString Drive_Text(const QString& root, const QString& volumeName)
{
    const QString shown = QDir::toNativeSeparators(root);
    if (volumeName.isEmpty())
        return shown;
    return shown + QStringLiteral("  [") + volumeName + QStringLiteral("]");
}

QList<Drive> Available_Drives()
{
    QList<Drive> drives;
    QSet<QString> seen;
    const QString home = QDir::homePath();
    if (QFileInfo(home).isDir()) {
        drives.append({Drive_Text(home, QStringLiteral("Home")), home});
        seen.insert(home);
    }
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    for (const QStorageInfo& v : volumes) {
        const QString root = v.rootPath();
        if (!v.isValid() || !v.isReady() || seen.contains(root))
            continue;
        if (root != QStringLiteral("/") &&
            (pseudoFileSystems().contains(QString::fromUtf8(v.fileSystemType())) || isSystemFolder(root)))
            continue;
        seen.insert(root);
        drives.append({Drive_Text(root, v.name()), root});
    }
    return drives;
}

std::optional<QString> Choose_Folder(bool forExport, QWidget* parent)
{
    ui::FolderDialogRequest request;
    request.parent = parent;
    request.initialDir = QDir::homePath();
    request.title = forExport ? QStringLiteral("Choose the Folder to Export the Database(s) to")
                              : QStringLiteral("Choose the Folder to Import the Database(s) From");
    const std::optional<QString> chosen = ui::DialogService::instance().chooseFolder(request);
    if (!chosen || chosen->isEmpty() || !QFileInfo(*chosen).isDir())
        return std::nullopt;
    return QFileInfo(*chosen).absoluteFilePath();
}

QString Find_File(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    const QDir dir(folder);
    // Only regular files (a link is followed): never a device or a pipe.
    auto regular = [&dir](const QString& name) {
        std::error_code ec;
        return std::filesystem::is_regular_file(QFile::encodeName(dir.filePath(name)).toStdString(), ec);
    };
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.contains(fileName) && regular(fileName))
        return fileName;
    for (const QString& name : names)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0 && regular(name))
            return name;
    return {};
}

bool Export_Databases(const QString& root, const QStringList& types, const QString& dataFolder)
{
    if (root.isEmpty()) {
        ui::MsgBox(QStringLiteral("A Drive Must Be Selected"), ui::vbInformation, QStringLiteral("Vantor Export"));
        return false;
    }
    QString exported;
    try {
        if (!QFileInfo(root).isDir())
            throw VbError(kErrFileAccess,
                          QStringLiteral("The folder %1 cannot be found").arg(QDir::toNativeSeparators(root)));
        for (const QString& type : types) {
            const QString local = isValidLivestockTypeName(type)
                                      ? Find_File(dataFolder, Database_File_Name(type))
                                      : QString();
            if (local.isEmpty()) {
                ui::MsgBox(QStringLiteral("Cannot Find Database : ") + type, ui::vbInformation,
                           QStringLiteral("Database Not Exported"));
                continue;
            }
            const QString fileName = Database_File_Name(type);
            // A copy already there under another letter case is the one replaced.
            QString target = Find_File(root, fileName);
            if (target.isEmpty())
                target = fileName;
            const QString source = QDir(dataFolder).filePath(local);
            requireRoom(root, QFileInfo(source).size());
            // Opened for writing so that a journal a crash left behind is
            // rolled back first; the copy is complete and consistent, written
            // beside the target and renamed over it.
            db::Database::open(source)->backupTo(QDir(root).filePath(target));
            exported += fileName + kCrLf;
        }
    } catch (const VbError& e) {
        showError(e, QStringLiteral("Error Exporting Database"));
        return false;
    } catch (const db::DbError& e) {
        showError(fromDbError(e), QStringLiteral("Error Exporting Database"));
        return false;
    }
    ui::MsgBox(QStringLiteral("The following database(s) have been exported : ") + kCrLf + exported,
               ui::vbInformation, QStringLiteral("Database(s) Exported"));
    return true;
}

bool Import_Databases(const QString& root, const QStringList& types, const QString& dataFolder)
{
    if (root.isEmpty()) {
        ui::MsgBox(QStringLiteral("A Drive Must Be Selected"), ui::vbInformation, QStringLiteral("Vantor Import"));
        return false;
    }
    const QList<TypeFile> files = typeFiles(types);

    QString listed;
    for (const TypeFile& f : files)
        if (!Find_File(root, f.fileName).isEmpty())
            listed += f.fileName + kCrLf;
    const QString question = QStringLiteral("The following database(s) will be imported imported : ") + kCrLf +
                             listed + kCrLf +
                             QStringLiteral("Any Data you have on this computer in these databases will be overwritten") +
                             kCrLf + kCrLf + QStringLiteral("Continue ?");
    if (ui::MsgBox(question, ui::vbQuestion | ui::vbYesNo, QStringLiteral("Database Import")) != ui::vbYes)
        return false;

    // Every file is first copied in beside its target and checked; only when
    // all of them pass does any local file get replaced.
    struct Staged {
        QString fileName;
        QString temp;
        QString target;
    };
    QList<Staged> staged;
    auto dropStaged = [&staged] {
        for (const Staged& s : staged) {
            QFile::remove(s.temp);
            removeSideFiles(s.temp);
        }
        staged.clear();
    };
    QString imported;
    try {
        if (!QFileInfo(root).isDir())
            throw VbError(kErrFileAccess,
                          QStringLiteral("The folder %1 cannot be found").arg(QDir::toNativeSeparators(root)));
        qint64 incoming = 0;
        QList<std::pair<TypeFile, QString>> present;  // type file, source path
        for (const TypeFile& f : files) {
            const QString found = Find_File(root, f.fileName);
            if (found.isEmpty())
                continue;
            const QString source = QDir(root).filePath(found);
            present.append({f, source});
            incoming += QFileInfo(source).size();
        }
        requireRoom(dataFolder, incoming);
        for (const auto& [f, source] : present) {
            const QString target = QDir(dataFolder).filePath(f.fileName);
            Staged s{f.fileName, Temporary_Name_Beside(target), target};
            QString why;
            if (!os::copyFileAtomically(source, s.temp, &why))
                throw VbError(kErrFileAccess,
                              QStringLiteral("Cannot copy %1: %2").arg(QDir::toNativeSeparators(source), why));
            staged.append(s);
            QFile::setPermissions(s.temp, QFile::ReadOwner | QFile::WriteOwner);
            const FileCheck check = checkLivestockFile(s.temp);
            if (!check)
                throw VbError(kErrNotADatabase,
                              QStringLiteral("%1 is not a Vantor database that can be imported: %2")
                                  .arg(QDir::toNativeSeparators(source), check.problem));
            removeSideFiles(s.temp);
        }
        for (int i = 0; i < staged.size(); ++i) {
            const Staged& s = staged[i];
            settleLocalJournal(s.target);
            QString why;
            if (!Replace_Database_File(s.temp, s.target, &why))
                throw VbError(kErrFileAccess, why);
            imported += s.fileName + kCrLf;
        }
        staged.clear();
    } catch (const VbError& e) {
        dropStaged();
        showError(e, QStringLiteral("Error Importing Database"));
        return false;
    } catch (const db::DbError& e) {
        dropStaged();
        showError(fromDbError(e), QStringLiteral("Error Importing Database"));
        return false;
    }
    ui::MsgBox(QStringLiteral("The following database(s) have been imported : ") + kCrLf + imported,
               ui::vbInformation, QStringLiteral("Database(s) Imported"));
    return true;
}

}  // namespace vantor::admin::ImportExport
