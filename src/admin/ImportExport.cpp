#include "admin/ImportExport.h"

#include "platform/db/Database.h"
#include "platform/db/LockedCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/VbError.h"
#include "admin/DatabaseUtil.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::admin::ImportExport {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

VbError fromDbError(const db::DbError& e) { return VbError(Error_Number(e.code()), e.message()); }

void showError(const VbError& e, const QString& title)
{
    ui::MsgBox(QStringLiteral("Error : ") + e.description + QStringLiteral("(") + QString::number(e.number) +
                   QStringLiteral(")"),
               ui::vbCritical, title);
}

// A refusal before anything is written says its reason in words, a
// sentence a paragraph, without an error number.
void showRefusal(const QStringList& sentences, const QString& title)
{
    ui::MsgBox(sentences.join(kCrLf + kCrLf), ui::vbCritical, title);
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

std::function<void(const QString&)>& stepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void step(const QString& name)
{
    if (stepHook())
        stepHook()(name);
}

// The import's record of the registers it keeps, in the data folder: there
// only while an import is under way, so that the next start can tell an
// import that was stopped half way from one that ended, and say where each
// register as it was is kept. Each change is written whole beside it and
// renamed over it.
const QString kRecordName = QStringLiteral(".import-unfinished");
const QByteArray kRecordHeading = "vantor import";
const QByteArray kRecordEnded = "vantor import ended";

struct KeptEntry {
    QString fileName;  // "Rabbits.mdb"
    QString file;      // the register, where a link leads
    QString kept;      // the register as it was; empty when there was none
};

// Names are written as the file system's bytes, percent-encoded so that no
// name can break a line.
QByteArray encodedPath(const QString& path) { return QFile::encodeName(path).toPercentEncoding("/"); }
QString decodedPath(const QByteArray& text) { return QFile::decodeName(QByteArray::fromPercentEncoding(text)); }

class KeptRecord {
public:
    explicit KeptRecord(const QString& dataFolder) : path_(QDir(dataFolder).filePath(kRecordName)) {}

    // Notes `entry` (in place of an earlier one of the same file name).
    bool put(const KeptEntry& entry, QString* error)
    {
        auto same = [&](const KeptEntry& e) { return e.fileName == entry.fileName; };
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), same), entries_.end());
        entries_.push_back(entry);
        return write(false, error);
    }
    // Notes that every register has been imported: what is kept may go.
    bool markEnded(QString* error) { return write(true, error); }
    void remove()
    {
        step(QStringLiteral("end"));
        QFile::remove(path_);
    }
    bool written() const { return written_; }

private:
    bool write(bool ended, QString* error)
    {
        QByteArray text = (ended ? kRecordEnded : kRecordHeading) + '\n';
        for (const KeptEntry& e : entries_)
            text += e.fileName.toUtf8().toPercentEncoding() + '\t' + encodedPath(e.file) + '\t' +
                    encodedPath(e.kept) + '\n';
        step(QStringLiteral("record"));
        QString why;
        // Under the record's own name: a link there is replaced, never
        // written through.
        if (!os::writeFileUnderName(text, path_, os::kPrivateFilePermissions, &why)) {
            if (error)
                *error = QStringLiteral("What the import keeps cannot be noted in %1: %2")
                             .arg(QDir::toNativeSeparators(path_), why);
            return false;
        }
        written_ = true;
        return true;
    }

    QString path_;
    std::vector<KeptEntry> entries_;
    bool written_ = false;
};

// Whether the two files hold the same bytes. Only regular files are read.
bool sameContent(const QString& a, const QString& b)
{
    if (os::identityOf(a) == os::identityOf(b))
        return true;
    QFile fa;
    QFile fb;
    if (!os::openRegularFile(fa, a, os::NoSizeLimit) || !os::openRegularFile(fb, b, os::NoSizeLimit) ||
        fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20);
        if (x.isEmpty() || x != fb.read(x.size()))
            return false;
    }
    return true;
}

// Keeps the register `entry.file` as it is beside it, under a name the
// clean-up at start leaves alone and that compaction, which writes
// "C_Rabbits.mdb", never overwrites: "C_<name>_<n>.<suffix>" (for
// "Rabbits.mdb": "C_Rabbits_1.mdb", or the next number free). The name is
// noted in `record` before the file is made. A second name of the file where
// the file system allows it (the rename of the new file over the register
// then leaves it untouched), otherwise a complete copy, made under a
// temporary name and then given that one. Either way the kept file holds the
// content, never a link. Empty, with the reason, when it cannot be kept.
QString keepAside(KeptEntry entry, KeptRecord& record, QString* error, bool* noRoom)
{
    const QFileInfo info(entry.file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QByteArray file = QFile::encodeName(entry.file);
    QString copy;  // a complete copy, once one is needed
    for (int n = 1; n <= 999; ++n) {
        entry.kept = info.absoluteDir().filePath(
            QStringLiteral("C_%1_%2%3").arg(info.completeBaseName(), QString::number(n), suffix));
        // A name whose journal is there too is taken: the register's own
        // journal goes beside its kept file.
        if (os::identityOf(entry.kept).exists || os::identityOf(entry.kept + QStringLiteral("-journal")).exists ||
            os::identityOf(entry.kept + QStringLiteral("-wal")).exists)
            continue;
        if (!record.put(entry, error))
            break;
        step(QStringLiteral("keep ") + entry.fileName);
        if (copy.isEmpty()) {
            if (::link(file.constData(), QFile::encodeName(entry.kept).constData()) == 0)
                return entry.kept;
            if (errno == EEXIST)
                continue;
            copy = os::temporaryNameBeside(entry.file);
            if (!os::copyIntoNewFile(entry.file, copy, os::kPrivateFilePermissions, error, noRoom))
                return {};
        }
        bool taken = false;
        if (os::renameToNewName(copy, entry.kept, error, &taken))
            return entry.kept;
        if (!taken)
            break;
    }
    if (!copy.isEmpty())
        os::removeOwnFile(copy);
    if (error && error->isEmpty())
        *error = QStringLiteral("%1 cannot be kept as it was before it is replaced: every name from %2 to %3 "
                                "beside it is in use")
                     .arg(QDir::toNativeSeparators(entry.file),
                          QStringLiteral("C_%1_1%2").arg(info.completeBaseName(), suffix),
                          QStringLiteral("C_%1_999%2").arg(info.completeBaseName(), suffix));
    return {};
}

// The files SQLite keeps beside a database that are part of the database as
// it is: the journal a run that ended mid-change left (rolled back at the
// next opening) and a write-ahead log holding changes not yet in the file.
// The shared memory beside a log is only its index, made again from it.
const char* const kOwnSideFiles[] = {"-journal", "-wal"};

// Moves the side files of the database `from` to the same names beside
// `to`, never over a file there, so that they go with the database they
// belong to; its shared memory goes. False with the reason when one cannot
// be moved: those moved go back.
bool moveSideFiles(const QString& from, const QString& to, QString* error = nullptr)
{
    // Only the program's own kind of side file: a regular file of this user.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const QString name = from + QLatin1String(side);
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            if (error)
                *error = QStringLiteral("%1 beside the file to be replaced cannot be kept with it (%2): remove it, "
                                        "and try again")
                             .arg(QDir::toNativeSeparators(name),
                                  S_ISLNK(st.st_mode)    ? QStringLiteral("it is a symbolic link")
                                  : !S_ISREG(st.st_mode) ? QStringLiteral("it is not a regular file")
                                                         : QStringLiteral("it belongs to another user"));
            return false;
        }
    }
    QStringList moved;
    for (const char* side : kOwnSideFiles) {
        const QString name = from + QLatin1String(side);
        if (!os::identityOf(name).exists)
            continue;
        if (!os::renameToNewName(name, to + QLatin1String(side), error)) {
            for (const QString& m : std::as_const(moved))
                os::renameToNewName(to + m, from + m);
            return false;
        }
        moved << QLatin1String(side);
    }
    os::removeOwnFile(from + QStringLiteral("-shm"));
    return true;
}

// Rolls back the journal beside `file`, when there is one, by opening the
// file: the file is then the register as it was, whatever name it is given.
// Only where the file has no second name (a hard link), whose bytes would
// change with it.
void settleJournal(const QString& file)
{
    if (!os::identityOf(file + QStringLiteral("-journal")).exists)
        return;
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return;
    try {
        auto db = db::Database::open(file, false, db::SqlFunctionUse::Withheld);
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const db::DbError&) {
        // left with its journal beside it: an opening rolls it back later
    }
}

// Puts the kept file back in place of `file`, with its journal: by rename,
// or, when that cannot be done, by a complete copy, after which the kept
// file goes. What SQLite keeps beside `file` belongs to the imported file,
// which nothing has opened: it goes first.
bool putKeptBack(const QString& kept, const QString& file)
{
    if (!os::clearStaleJournals(file))
        return false;
    if (os::renameOver(kept, file))
        return moveSideFiles(kept, file);
    if (!os::copyPrivateFileAtomically(kept, file))
        return false;
    if (!moveSideFiles(kept, file))
        return false;
    QFile::remove(kept);
    return true;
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

void Export_Databases(const QString& root, const QStringList& types, const QString& dataFolder, QWidget* form,
                      const StatusFn& status, const Ended& ended)
{
    const auto notDone = [&ended] {
        if (ended)
            ended(false);
    };
    if (root.isEmpty()) {
        ui::MsgBox(QStringLiteral("A Drive Must Be Selected"), ui::vbInformation, QStringLiteral("Vantor Export"));
        return notDone();
    }
    if (!QFileInfo(root).isDir()) {
        showRefusal({QStringLiteral("The folder %1 cannot be found.").arg(QDir::toNativeSeparators(root)),
                     QStringLiteral("No database has been exported.")},
                    QStringLiteral("Error Exporting Database"));
        return notDone();
    }
    // The registers found, each with the name it gets on the drive; a type
    // without one is said at once.
    struct Export {
        QString fileName;
        QString source;
        QString target;
    };
    struct State {
        std::vector<Export> exports;
        QString exported;  // the names put in place, one a line
        std::optional<VbError> error;
        bool stopped = false;  // stopped before any file on the drive was replaced
    };
    const auto state = std::make_shared<State>();
    for (const QString& type : types) {
        const QString local =
            isValidLivestockTypeName(type) ? Find_File(dataFolder, Database_File_Name(type)) : QString();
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
        state->exports.push_back({fileName, QDir(dataFolder).filePath(local), QDir(root).filePath(target)});
    }
    // A copy is never written through a link on the drive: the file it
    // names (anywhere) would be replaced by a register. Said before
    // anything is written.
    for (const Export& e : state->exports) {
        if (!QFileInfo(e.target).isSymLink())
            continue;
        showRefusal({QStringLiteral("%1 is a link to %2.")
                         .arg(QDir::toNativeSeparators(e.target),
                              QDir::toNativeSeparators(QFileInfo(e.target).symLinkTarget())),
                     QStringLiteral("Vantor never writes a copy through a link. Remove the link, or choose another "
                                    "folder."),
                     QStringLiteral("No database has been exported.")},
                    QStringLiteral("Error Exporting Database"));
        return notDone();
    }

    ui::JobSpec spec;
    spec.window = form;
    spec.caption = QStringLiteral("Exporting Databases");
    spec.show = status;
    const auto work = [state, root](ui::JobControl& job) {
        const std::vector<Export>& exports = state->exports;
        // Every copy is made beside its target before any is put in place:
        // a stop meanwhile leaves the drive as it was.
        std::vector<std::pair<QString, os::Replacement>> made;
        const auto removeMade = [&made] {
            for (const auto& [copy, target] : made)
                if (!copy.isEmpty())
                    db::LockedCopy::removeCopy(copy);
            made.clear();
        };
        bool placing = false;
        try {
            for (std::size_t i = 0; i < exports.size(); ++i) {
                const Export& e = exports[i];
                step(QStringLiteral("copy ") + e.fileName);
                if (job.stopRequested()) {
                    removeMade();
                    state->stopped = true;
                    return;
                }
                // What an export stopped half way left of this file goes first.
                os::removeLeftoversOf(e.target);
                requireRoom(root, QFileInfo(e.source).size(), e.fileName);
                os::Replacement target(e.target);
                // The register as SQLite reads it (a journal a crash left
                // behind rolled back first, a write-ahead log read with it).
                db::LockedCopy copy(e.source);
                const QString written = copy.writeBeside(
                    target,
                    [&](qint64 done, qint64 total) {
                        job.setProgress(qint64(i) * 100 + (total > 0 ? done * 100 / total : 100),
                                        qint64(exports.size()) * 100);
                    },
                    &job.stopFlag());
                made.emplace_back(written, std::move(target));
            }
            step(QStringLiteral("replace"));
            if (job.stopRequested()) {
                removeMade();
                state->stopped = true;
                return;
            }
            // Each copy is whole: they are put in place, to the end.
            placing = true;
            for (std::size_t i = 0; i < made.size(); ++i) {
                db::LockedCopy::putInPlace(made[i].first, made[i].second);
                made[i].first.clear();
                state->exported += exports[i].fileName + kCrLf;
            }
            job.setProgress(100);
        } catch (const VbError& e) {
            removeMade();
            state->stopped = !placing && job.stopRequested();
            state->error = e;
        } catch (const db::DbError& e) {
            removeMade();
            // Broken off by the stop (the copy in hand ends at once): the
            // drive is as it was, and that is no failure.
            state->stopped = !placing && job.stopRequested();
            state->error = fromDbError(e);
        } catch (...) {
            removeMade();
            throw;
        }
    };
    const auto end = [state, status, ended, root](ui::JobOutcome outcome, const QString& thrown) {
        // The job's line goes first: what follows says how it ended.
        if (status)
            status(QString());
        if (outcome == ui::JobOutcome::Failed)
            state->error = VbError(kErrFileAccess, thrown);
        const auto tell = [&ended](bool done) {
            if (ended)
                ended(done);
        };
        if (state->stopped) {
            ui::MsgBox(QStringLiteral("Export stopped - no database has been exported.") + kCrLf + kCrLf +
                           QStringLiteral("The files in %1 are as they were.").arg(QDir::toNativeSeparators(root)),
                       ui::vbInformation, QStringLiteral("Vantor Export"));
            return tell(false);
        }
        if (state->error) {
            VbError e = *state->error;
            if (!state->exported.isEmpty())
                e.description += kCrLf + kCrLf + QStringLiteral("The following database(s) have been exported : ") +
                                 kCrLf + state->exported;
            showError(e, QStringLiteral("Error Exporting Database"));
            return tell(false);
        }
        ui::MsgBox(QStringLiteral("The following database(s) have been exported : ") + kCrLf + state->exported,
                   ui::vbInformation, QStringLiteral("Database(s) Exported"));
        tell(true);
    };
    if (!ui::StartJob(spec, work, end))
        notDone();  // a job of this window is under way: its own end says how it went
}

void Import_Databases(const QString& root, const QStringList& types, const QString& dataFolder, QWidget* form,
                      const StatusFn& status, const Ended& ended)
{
    const auto notDone = [&ended] {
        if (ended)
            ended(false);
    };
    if (root.isEmpty()) {
        ui::MsgBox(QStringLiteral("A Drive Must Be Selected"), ui::vbInformation, QStringLiteral("Vantor Import"));
        return notDone();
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
        return notDone();
    }
    const QString question = QStringLiteral("The following database(s) will be imported imported : ") + kCrLf +
                             listed + kCrLf +
                             QStringLiteral("Any Data you have on this computer in these databases will be overwritten") +
                             kCrLf + kCrLf + QStringLiteral("Continue ?");
    if (ui::MsgBox(question, ui::vbQuestion | ui::vbYesNo, QStringLiteral("Database Import")) != ui::vbYes)
        return notDone();

    // Every file is first copied in beside its target and checked; only when
    // all of them pass does any local file get replaced. Each local file is
    // kept until the whole import has ended, so that a failure part way puts
    // the earlier ones back: the import is all or nothing. A register is kept
    // under a name of its own, noted in the import's record before it is
    // made, so that a run stopped at any point (a kill, a power cut) leaves
    // it where the next start finds it and says so.
    struct Staged {
        QString fileName;
        os::Replacement target;  // the local file, found once
        QString temp;
        QString kept;  // the local file as it was; empty when there was none
        bool replaced = false;
    };
    // What the job and its end share.
    struct Run {
        explicit Run(const QString& dataFolder) : record(dataFolder) {}
        std::vector<Staged> staged;
        KeptRecord record;
        QString imported;
        std::optional<QString> failure;
        bool stopped = false;  // stopped before any register was replaced
    };
    const auto run = std::make_shared<Run>(dataFolder);
    // Removes the copies in the making and what was kept of the registers.
    // A kept register that was never replaced is the register itself: its
    // journal, kept with it, goes back to it first. Once every register has
    // been imported (`ended`), what was kept goes with its journal. A kept
    // register that could not be put back is the only copy left: it stays.
    auto removeWork = [run](bool ended) {
        std::vector<Staged>& staged = run->staged;
        for (const Staged& s : staged) {
            if (!s.temp.isEmpty()) {
                os::removeOwnFile(s.temp);
                removeSideFiles(s.temp);
            }
            if (s.kept.isEmpty() || (s.replaced && !ended))
                continue;
            if (!ended)
                moveSideFiles(s.kept, s.target.file());
            step(QStringLiteral("remove kept ") + s.fileName);
            QFile::remove(s.kept);
            for (const char* side : {"-journal", "-wal", "-shm"})
                os::removeOwnFile(s.kept + QLatin1String(side));
        }
        staged.clear();
    };
    // Puts back the files replaced so far; names those that could not be,
    // each with where the file as it was is kept.
    struct NotRestored {
        QString fileName;
        QString file;  // the register, where a link leads
        QString kept;  // empty when there was no file before
    };
    auto putBack = [run] {
        std::vector<Staged>& staged = run->staged;
        std::vector<NotRestored> notRestored;
        for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
            if (!it->replaced)
                continue;
            const QString& file = it->target.file();
            step(QStringLiteral("put back ") + it->fileName);
            const bool back = it->kept.isEmpty() ? QFile::remove(file) : putKeptBack(it->kept, file);
            if (back) {
                it->kept.clear();
                it->replaced = false;
                continue;
            }
            // Named to the breeder as the register as it was: its journal,
            // when it has one, is rolled back into it.
            if (!it->kept.isEmpty())
                settleJournal(it->kept);
            notRestored.push_back({it->fileName, file, it->kept});
        }
        return notRestored;
    };
    QStringList wanted;  // the file names the user was asked about
    for (const TypeFile& f : files)
        if (!Find_File(root, f.fileName).isEmpty())
            wanted << f.fileName;
    // The registers put back as far as they can be, what was made removed,
    // and the message that says so.
    auto failureText = [wanted, putBack, removeWork](const VbError& e) {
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
            keptText += kCrLf + kCrLf +
                        QStringLiteral("%1 as it was before the import has been kept as %2. To go back to it, close "
                                       "Vantor and put it in place of %3.")
                            .arg(n.fileName, QDir::toNativeSeparators(n.kept), QDir::toNativeSeparators(n.file));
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
        removeWork(false);
        return text;
    };
    // The whole import is the job. Until the first register is replaced it
    // may be stopped: what it made goes and every register is as it was.
    // From then on it goes on to its end.
    const auto work = [run, root, files, dataFolder, removeWork, failureText](ui::JobControl& job) {
        std::vector<Staged>& staged = run->staged;
        KeptRecord& record = run->record;
        QString& imported = run->imported;
        std::optional<QString>& failure = run->failure;
        JobSteps steps(&job);
        const auto stop = [&] {
            removeWork(false);
            run->stopped = true;
        };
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

            const int share = present.empty() ? 95 : 95 / int(present.size());
            for (std::size_t i = 0; i < present.size(); ++i) {
                const Present& p = present[i];
                const int from = int(i) * share;
                step(QStringLiteral("copy ") + p.fileName);
                steps.stage(QStringLiteral("import copy ") + p.fileName, from, from + share / 4);
                if (job.stopRequested())
                    return stop();
                QString why;
                bool noRoom = false;
                const QString temp = p.target.temporaryName();
                if (!os::copyIntoNewFile(
                        p.source, temp, os::kPrivateFilePermissions, &why, &noRoom,
                        [&steps](qint64 done, qint64 total) { steps.at(done, total); }, &job.stopFlag())) {
                    // Broken off by the stop: nothing of the copy is left.
                    if (job.stopRequested())
                        return stop();
                    throw noRoom ? VbError(kErrDiskFull, why)
                                 : VbError(kErrFileAccess, QStringLiteral("Cannot copy %1: %2")
                                                               .arg(QDir::toNativeSeparators(p.source), why));
                }
                staged.push_back({p.fileName, p.target, temp, QString(), false});
                step(QStringLiteral("check ") + p.fileName);
                steps.stage(QStringLiteral("import check ") + p.fileName, from + share / 4, from + share);
                if (job.stopRequested())
                    return stop();
                const FileCheck check = checkLivestockFile(temp, &steps);
                if (check.stopped || job.stopRequested())
                    return stop();
                if (!check)
                    throw VbError(kErrNotADatabase,
                                  QStringLiteral("%1 is not a Vantor database that can be imported: %2")
                                      .arg(QDir::toNativeSeparators(p.source), check.problem));
                removeSideFiles(temp);
            }
            step(QStringLiteral("replace"));
            steps.stage(QStringLiteral("import replace"), 95, 100);
            if (job.stopRequested())
                return stop();
            for (Staged& s : staged) {
                QString why;
                if (!s.target.unchanged(&why))
                    throw VbError(kErrFileAccess, why);
                if (s.target.existed()) {
                    bool noRoom = false;
                    s.kept = keepAside({s.fileName, s.target.file(), QString()}, record, &why, &noRoom);
                    if (s.kept.isEmpty())
                        throw noRoom ? VbError(kErrDiskFull, why) : VbError(kErrFileAccess, why);
                    // The register as it was includes the journal a run that
                    // ended mid-change left beside it: it goes with the kept
                    // file, so that a register put back is exactly the one
                    // that was there.
                    if (!moveSideFiles(s.target.file(), s.kept, &why))
                        throw VbError(kErrFileAccess, why);
                } else if (!os::clearStaleJournals(s.target.file(), &why) ||
                           !record.put({s.fileName, s.target.file(), QString()}, &why)) {
                    // A journal without its file belongs to no register.
                    throw VbError(kErrFileAccess, why);
                }
                step(QStringLiteral("replace ") + s.fileName);
                if (!Replace_Database_File(s.temp, s.target, &why))
                    throw VbError(kErrFileAccess, why);
                s.replaced = true;
                imported += s.fileName + kCrLf;
            }
            // Every register has been imported: what was kept of them goes.
            QString why;
            if (record.written() && !record.markEnded(&why))
                throw VbError(kErrFileAccess, why);
            removeWork(true);
            if (record.written())
                record.remove();
        } catch (const VbError& e) {
            failure = failureText(e);
        } catch (const db::DbError& e) {
            failure = failureText(fromDbError(e));
        }
    };
    ui::JobSpec spec;
    spec.window = form;
    spec.caption = QStringLiteral("Importing Databases");
    spec.show = status;
    const auto end = [run, status, ended, failureText](ui::JobOutcome outcome, const QString& thrown) {
        // The job's line goes first: what follows says how it ended.
        if (status)
            status(QString());
        const auto tell = [&ended](bool done) {
            if (ended)
                ended(done);
        };
        if (outcome == ui::JobOutcome::Failed)
            run->failure = failureText(VbError(kErrFileAccess, thrown));
        if (run->stopped) {
            ui::MsgBox(QStringLiteral("Import stopped - no database has been imported.") + kCrLf + kCrLf +
                           QStringLiteral("The databases on this computer are as they were."),
                       ui::vbInformation, QStringLiteral("Vantor Import"));
            return tell(false);
        }
        // A stop asked for once the registers were being replaced let the
        // import run to its end: said as any other end.
        if (run->failure) {
            ui::MsgBox(*run->failure, ui::vbCritical, QStringLiteral("Error Importing Database"));
            // Only once the message naming the kept registers has been seen:
            // a run stopped before then says it again at the next start.
            if (run->record.written())
                run->record.remove();
            return tell(false);
        }
        ui::MsgBox(QStringLiteral("The following database(s) have been imported : ") + kCrLf + run->imported,
                   ui::vbInformation, QStringLiteral("Database(s) Imported"));
        tell(true);
    };
    if (!ui::StartJob(spec, work, end))
        notDone();  // a job of this window is under way: its own end says how it went
}

namespace {

// A record is a few lines for each registered type: anything near this size
// was not written by an import.
constexpr qint64 kMaxRecordBytes = 256 << 10;
// What the start says of an import stays within about this many characters.
constexpr qsizetype kMaxStartText = 3000;

// The text at the record's name `path` when it is a regular file of this
// user within the size limit (no link followed, a pipe not waited on);
// nullopt otherwise, with the reason.
std::optional<QByteArray> readRecord(const QString& path, os::FileRefusal& why)
{
    QFile file;
    if (!os::openRegularFile(file, path, kMaxRecordBytes, &why, os::LinkPolicy::Refuse))
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0 || st.st_uid != ::geteuid()) {
        why = {os::FileRefusal::NotRegular, QStringLiteral("it belongs to another user")};
        return std::nullopt;
    }
    QByteArray text = file.read(kMaxRecordBytes + 1);
    if (text.size() > kMaxRecordBytes) {
        why = {os::FileRefusal::TooLarge, QStringLiteral("it is larger than %1 bytes").arg(kMaxRecordBytes)};
        return std::nullopt;
    }
    return text;
}

// Moves what lies at `path` out of the way (a link as the link itself) to a
// free name beside it; that name, or empty when it cannot be moved.
QString setAside(const QString& path)
{
    for (int n = 1; n <= 99; ++n) {
        const QString aside = path + QStringLiteral(".ignored-%1").arg(n);
        bool taken = false;
        if (os::renameToNewName(path, aside, nullptr, &taken))
            return aside;
        if (!taken)
            break;
    }
    return {};
}

// Whether `registerFile` is the file the data folder has as `fileName`, a
// register's file name: the file itself, or where its link leads (or would
// lead, on a drive that is not there now).
bool isRegisterIn(const QString& dataFolder, const QString& fileName, const QString& registerFile)
{
    if (!fileName.endsWith(QLatin1String(".mdb")) || !isValidLivestockTypeName(fileName.chopped(4)))
        return false;
    const QString named = QDir(dataFolder).filePath(fileName);
    QString file = os::finalFile(named);
    if (file.isEmpty())
        file = os::missingLinkedFile(named);
    return !file.isEmpty() && file == registerFile;
}

// Whether `kept` has the name an import gives a register it keeps:
// "C_<name>_<n>.<suffix>" beside `registerFile`, named plainly (no "..").
bool hasKeptName(const QString& kept, const QString& registerFile)
{
    const QFileInfo info(kept);
    const QFileInfo reg(registerFile);
    if (!info.isAbsolute() || QDir::cleanPath(kept) != kept || info.absolutePath() != reg.absolutePath())
        return false;
    const QString suffix = reg.suffix().isEmpty() ? QString() : QLatin1Char('.') + reg.suffix();
    // The whole name, to its very end: "$" would also let a line break
    // follow the suffix.
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("C_") + QRegularExpression::escape(reg.completeBaseName()) +
        QStringLiteral("_[1-9][0-9]{0,2}") + QRegularExpression::escape(suffix)));
    return form.match(info.fileName()).hasMatch();
}

// Whether the start may remove `kept`, a file of the kept name beside
// `registerFile`: a regular file of this user (no link), and no rotating
// copy of a register "C_<name>.<suffix>" in its folder or the data folder.
bool mayRemoveKept(const QString& kept, const QString& registerFile, const QString& dataFolder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(kept).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QFileInfo reg(registerFile);
    const QString other = QStringLiteral("C_") + reg.completeBaseName() +
                          (reg.suffix().isEmpty() ? QString() : QLatin1Char('.') + reg.suffix());
    for (const QString& folder : {reg.absolutePath(), dataFolder})
        if (os::identityOf(QDir(folder).filePath(other)).exists)
            return false;
    return true;
}

// The paragraphs, each after a blank line, as many as fit the limit; the
// rest counted.
QString firstParagraphs(const QStringList& paragraphs)
{
    const QString blank = kCrLf + kCrLf;
    QString text;
    qsizetype shown = 0;
    for (const QString& p : paragraphs) {
        if (shown > 0 && text.size() + blank.size() + p.size() > kMaxStartText)
            break;
        text += blank + (p.size() > kMaxStartText ? p.left(kMaxStartText) + QStringLiteral("...") : p);
        ++shown;
    }
    if (shown < paragraphs.size())
        text += blank + QStringLiteral("And %1 more.").arg(paragraphs.size() - shown);
    return text;
}

}  // namespace

QString Finish_Interrupted_Import(const QString& dataFolder)
{
    if (dataFolder.isEmpty())
        return {};
    const QString path = QDir(dataFolder).filePath(kRecordName);
    os::FileRefusal refusal;
    const std::optional<QByteArray> text = readRecord(path, refusal);
    if (!text) {
        if (refusal.kind == os::FileRefusal::Missing)
            return {};
        // Not a record this program wrote: nothing it names is touched, and
        // it goes out of the way so that it is said once.
        const QString aside = setAside(path);
        const QString shown = QDir::toNativeSeparators(path);
        return QStringLiteral("Vantor found %1, the note an import leaves while it is under way, and did not use "
                              "it: %2. No file has been removed.")
                   .arg(shown, refusal.reason) +
               kCrLf + kCrLf +
               (aside.isEmpty()
                    ? QStringLiteral("It could not be moved out of the way: remove it.")
                    : QStringLiteral("It has been moved to %1.").arg(QDir::toNativeSeparators(aside)));
    }
    QList<QByteArray> lines = text->split('\n');
    const bool ended = !lines.isEmpty() && lines.first() == kRecordEnded;
    if (lines.isEmpty() || (lines.first() != kRecordHeading && !ended))
        return {};  // not a record this program wrote: left as it is
    lines.removeFirst();

    // Only what an import makes is removed: a register's kept copy beside
    // the very register the data folder has under that name. Anything else
    // the record names is left alone. Each kept copy is looked at once,
    // however often the record names it: a register is compared with each of
    // its kept copies at most once, so a record repeating a line cannot hold
    // the start for long.
    QStringList found;
    QSet<QString> seen;
    // Whether a register holds the same bytes as a kept file, found once
    // for each pair of files (device and inode): many names of one file cost
    // one comparison, however large the register.
    std::map<std::pair<os::FileIdentity, os::FileIdentity>, bool> compared;
    const auto sameAs = [&compared](const QString& registerFile, const QString& kept) {
        const std::pair key{os::identityOf(registerFile), os::identityOf(kept)};
        if (key.first == key.second)
            return true;
        const auto known = compared.find(key);
        if (known != compared.end())
            return known->second;
        return compared[key] = sameContent(registerFile, kept);
    };
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        const QString fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
        const QString registerFile = decodedPath(fields[1]);
        const QString kept = decodedPath(fields[2]);
        if (!isRegisterIn(dataFolder, fileName, registerFile))
            continue;
        // A kept copy's name belongs to one register only.
        if (!kept.isEmpty()) {
            if (seen.contains(kept))
                continue;
            seen.insert(kept);
        }
        const QString shownFile = QDir::toNativeSeparators(registerFile);
        if (kept.isEmpty()) {
            // There was no register: one is there when it was imported.
            if (!ended && os::identityOf(registerFile).exists)
                found << QStringLiteral("%1 had been imported as %2; there was no %1 on this computer before.")
                             .arg(fileName, shownFile);
            continue;
        }
        if (!hasKeptName(kept, registerFile))
            continue;
        if (!QFileInfo(QFileInfo(kept).absolutePath()).isDir()) {
            // On a drive or share that is not there now: said, never lost.
            if (!ended)
                found << QStringLiteral("%1 may have been imported. %1 as it was before the import may be kept as "
                                        "%2, which cannot be reached now.")
                             .arg(fileName, QDir::toNativeSeparators(kept));
            continue;
        }
        if (!os::identityOf(kept).exists) {
            // Never made, put back, or gone as the import ended. A register
            // put back by a run stopped before its journal followed it gets
            // the journal back; once the import had ended, it belonged to a
            // register replaced.
            if (ended) {
                for (const char* side : kOwnSideFiles)
                    os::removeOwnFile(kept + QLatin1String(side));
            } else if (os::identityOf(registerFile).exists) {
                moveSideFiles(kept, registerFile);
            }
            continue;
        }
        // The register as it was is the register itself, or the import
        // had ended: the kept one is not needed. Its journal, when the
        // register is the kept file, goes back to the register.
        if (ended || sameAs(registerFile, kept)) {
            if (mayRemoveKept(kept, registerFile, dataFolder)) {
                if (!ended)
                    moveSideFiles(kept, registerFile);
                QFile::remove(kept);
                for (const char* side : {"-journal", "-wal", "-shm"})
                    os::removeOwnFile(kept + QLatin1String(side));
            }
            continue;
        }
        // Named to the breeder as the register as it was: its journal is
        // rolled back into it first.
        settleJournal(kept);
        found << QStringLiteral("%1 had been imported. %1 as it was before the import has been kept as %2. To go "
                                "back to it, close Vantor and put it in place of %3.")
                     .arg(fileName, QDir::toNativeSeparators(kept), shownFile);
    }
    QFile::remove(path);
    if (found.isEmpty())
        return {};
    return QStringLiteral("Vantor was stopped before it had finished importing databases.") + firstParagraphs(found) +
           kCrLf + kCrLf + QStringLiteral("Every other database on this computer is as it was.");
}

void setStepHook(std::function<void(const QString& step)> hook) { stepHook() = std::move(hook); }

}  // namespace vantor::admin::ImportExport
