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
#include <map>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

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
        return VbError(kErrDiskFull, e.message());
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
// `bytes` (when the room can be told); `what` names what is to go there.
void requireRoom(const QString& folder, qint64 bytes, const QString& what)
{
    QStorageInfo volume(folder);
    if (!volume.isValid())
        return;
    volume.refresh();
    const qint64 room = volume.bytesAvailable();
    if (room >= 0 && room < bytes)
        throw VbError(kErrDiskFull, os::noRoomText(folder, what));
}

void removeSideFiles(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Keeps the file `file` as it is under the new name `kept` beside it: a
// second name of that file when the file system allows it (the rename of the
// new file over it then leaves it untouched), otherwise a complete copy.
// Either way `kept` holds the content, never a link.
bool keepFile(const QString& file, const QString& kept, QString* error, bool* noRoom)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
    return os::copyIntoNewFile(file, kept, os::kPrivateFilePermissions, error, noRoom);
}

// Puts the kept file back in place of `file`: by rename, or, when that
// cannot be done, by a complete copy, after which the kept file goes.
bool putKeptBack(const QString& kept, const QString& file)
{
    if (os::renameOver(kept, file))
        return true;
    if (!os::copyPrivateFileAtomically(kept, file))
        return false;
    QFile::remove(kept);
    return true;
}

// Keeps the file `kept`, a copy in the making of `file` that could not be put
// back, for good beside `file`: renamed "C_<name>_<n>.<suffix>" (for
// "Rabbits.mdb": "C_Rabbits_1.mdb", or the next number free), a name the
// clean-up at start leaves alone and that compaction, which writes
// "C_Rabbits.mdb", never overwrites. Returns the new name, or empty when
// the file could not be renamed (it stays as `kept`).
QString keepForGood(const QString& kept, const QString& file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n <= 999; ++n) {
        const QString name = info.absoluteDir().filePath(
            QStringLiteral("C_%1_%2%3").arg(info.completeBaseName(), QString::number(n), suffix));
        bool taken = false;
        if (os::renameToNewName(kept, name, nullptr, &taken))
            return name;
        if (!taken)
            break;
    }
    return {};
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
            requireRoom(root, QFileInfo(source).size(), fileName);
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
    if (listed.isEmpty()) {
        // Nothing to import is said as such, never reported as an import.
        ui::MsgBox(QStringLiteral("No database of a livestock type registered on this computer was found in ") +
                       QDir::toNativeSeparators(root) + kCrLf + kCrLf + QStringLiteral("Nothing has been imported."),
                   ui::vbInformation, QStringLiteral("Vantor Import"));
        return false;
    }
    const QString question = QStringLiteral("The following database(s) will be imported imported : ") + kCrLf +
                             listed + kCrLf +
                             QStringLiteral("Any Data you have on this computer in these databases will be overwritten") +
                             kCrLf + kCrLf + QStringLiteral("Continue ?");
    if (ui::MsgBox(question, ui::vbQuestion | ui::vbYesNo, QStringLiteral("Database Import")) != ui::vbYes)
        return false;

    // Every file is first copied in beside its target and checked; only when
    // all of them pass does any local file get replaced. Each local file is
    // kept until every replacement has been made, so that a failure part way
    // puts the earlier ones back: the import is all or nothing.
    struct Staged {
        QString fileName;
        os::Replacement target;  // the local file, found once
        QString temp;
        QString kept;  // the local file as it was; empty when there was none
        bool replaced = false;
    };
    std::vector<Staged> staged;
    auto removeWork = [&staged] {
        for (const Staged& s : staged) {
            // A kept file that could not be put back is the only copy left.
            for (const QString& file : {s.temp, s.replaced ? QString() : s.kept}) {
                if (file.isEmpty())
                    continue;
                QFile::remove(file);
                removeSideFiles(file);
            }
        }
        staged.clear();
    };
    // Puts back the files replaced so far; names those that could not be,
    // each with where the file as it was is kept.
    struct NotRestored {
        QString fileName;
        QString file;  // the register, where a link leads
        QString kept;  // empty when there was no file before
        bool forGood = false;  // kept under a name the clean-up at start leaves alone
    };
    auto putBack = [&staged] {
        std::vector<NotRestored> notRestored;
        for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
            if (!it->replaced)
                continue;
            const QString& file = it->target.file();
            const bool back = it->kept.isEmpty() ? QFile::remove(file) : putKeptBack(it->kept, file);
            if (back) {
                it->kept.clear();
                it->replaced = false;
                continue;
            }
            NotRestored n{it->fileName, file, it->kept};
            if (!it->kept.isEmpty()) {
                const QString kept = keepForGood(it->kept, file);
                n.forGood = !kept.isEmpty();
                if (n.forGood)
                    n.kept = it->kept = kept;
            }
            notRestored.push_back(n);
        }
        return notRestored;
    };
    QStringList wanted;  // the file names the user was asked about
    for (const TypeFile& f : files)
        if (!Find_File(root, f.fileName).isEmpty())
            wanted << f.fileName;
    auto failed = [&](const VbError& e) {
        const std::vector<NotRestored> notRestored = putBack();
        QString text = QStringLiteral("Error : ") + e.description + QStringLiteral("(") + QString::number(e.number) +
                       QStringLiteral(")") + kCrLf + kCrLf;
        QStringList notImported = wanted;
        QStringList names;
        QString keptText;
        for (const NotRestored& n : notRestored) {
            notImported.removeAll(n.fileName);
            names << n.fileName;
            if (n.kept.isEmpty())
                continue;
            const QString kept = QDir::toNativeSeparators(n.kept);
            keptText += kCrLf + kCrLf +
                        (n.forGood
                             ? QStringLiteral("%1 as it was before the import has been kept as %2. To go back to "
                                              "it, close Vantor and put it in place of %3.")
                                   .arg(n.fileName, kept, QDir::toNativeSeparators(n.file))
                             : QStringLiteral("%1 as it was before the import is in %2, which is removed the next "
                                              "time Vantor starts: copy it to a safe place before then.")
                                   .arg(n.fileName, kept));
        }
        if (notRestored.empty())
            text += QStringLiteral("No database has been imported: the databases on this computer are as they were.");
        else
            text += QStringLiteral("The following database(s) have been imported and could not be put back : ") +
                    kCrLf + names.join(kCrLf) + keptText + kCrLf + kCrLf +
                    QStringLiteral("Every other database on this computer is as it was.");
        if (!notImported.isEmpty())
            text += kCrLf + kCrLf + QStringLiteral("The following database(s) have not been imported : ") + kCrLf +
                    notImported.join(kCrLf);
        removeWork();
        ui::MsgBox(text, ui::vbCritical, QStringLiteral("Error Importing Database"));
        return false;
    };
    QString imported;
    try {
        if (!QFileInfo(root).isDir())
            throw VbError(kErrFileAccess,
                          QStringLiteral("The folder %1 cannot be found").arg(QDir::toNativeSeparators(root)));
        // Each local file is found once (a linked one where its link
        // leads), and its new copy is made beside it: the room is needed
        // there, on each disk for all the copies it takes.
        struct Present {
            QString fileName;
            QString source;
            os::Replacement target;
        };
        std::vector<Present> present;
        for (const TypeFile& f : files) {
            const QString found = Find_File(root, f.fileName);
            if (found.isEmpty())
                continue;
            os::Replacement target(QDir(dataFolder).filePath(f.fileName));
            if (!target.isValid())
                throw VbError(kErrFileAccess, target.error());
            present.push_back({f.fileName, QDir(root).filePath(found), std::move(target)});
        }
        struct Room {
            QString folder;
            qint64 bytes = 0;
            QStringList names;
        };
        std::map<quint64, Room> rooms;  // by disk
        for (const Present& p : present) {
            const QString folder = QFileInfo(p.target.file()).absolutePath();
            Room& room = rooms[os::identityOf(QFileInfo(folder).canonicalFilePath()).device];
            if (room.folder.isEmpty())
                room.folder = folder;
            room.bytes += QFileInfo(p.source).size();
            room.names << p.fileName;
        }
        for (const auto& [device, room] : rooms)
            requireRoom(room.folder, room.bytes, room.names.join(QStringLiteral(", ")));

        for (const Present& p : present) {
            QString why;
            bool noRoom = false;
            const QString temp = p.target.temporaryName();
            if (!os::copyIntoNewFile(p.source, temp, os::kPrivateFilePermissions, &why, &noRoom))
                throw noRoom ? VbError(kErrDiskFull, why)
                             : VbError(kErrFileAccess, QStringLiteral("Cannot copy %1: %2")
                                                           .arg(QDir::toNativeSeparators(p.source), why));
            staged.push_back({p.fileName, p.target, temp, QString(), false});
            const FileCheck check = checkLivestockFile(temp);
            if (!check)
                throw VbError(kErrNotADatabase,
                              QStringLiteral("%1 is not a Vantor database that can be imported: %2")
                                  .arg(QDir::toNativeSeparators(p.source), check.problem));
            removeSideFiles(temp);
        }
        for (Staged& s : staged) {
            QString why;
            // The journal a crash left belongs to the old file: settled before
            // the old file is kept or replaced, while the link still names it.
            if (!s.target.unchanged(&why) || db::settleJournal(s.target.file(), &why) == db::JournalState::Stuck)
                throw VbError(kErrFileAccess, why);
            if (s.target.existed()) {
                s.kept = s.target.temporaryName();
                bool noRoom = false;
                if (!keepFile(s.target.file(), s.kept, &why, &noRoom)) {
                    s.kept.clear();
                    throw noRoom ? VbError(kErrDiskFull, why)
                                 : VbError(kErrFileAccess, QStringLiteral("Cannot keep a copy of %1: %2")
                                                               .arg(QDir::toNativeSeparators(s.target.file()), why));
                }
            }
            if (!Replace_Database_File(s.temp, s.target, &why))
                throw VbError(kErrFileAccess, why);
            s.replaced = true;
            imported += s.fileName + kCrLf;
        }
        for (Staged& s : staged)
            s.replaced = false;  // done: the kept files go
        removeWork();
    } catch (const VbError& e) {
        return failed(e);
    } catch (const db::DbError& e) {
        return failed(fromDbError(e));
    }
    ui::MsgBox(QStringLiteral("The following database(s) have been imported : ") + kCrLf + imported,
               ui::vbInformation, QStringLiteral("Database(s) Imported"));
    return true;
}

}  // namespace vantor::admin::ImportExport
