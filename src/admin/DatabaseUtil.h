#pragma once
// Maintenance of the closed database files of the registered livestock
// types: checking a file that came from elsewhere, compacting, repairing,
// restoring from a backup copy and removing a type with its files and
// settings. The database utilities window (FmDatabaseUtil) wires its
// controls to these; the device backup, import and export use the file
// checks.
//
// Every step that replaces a database writes the new file completely beside
// it, checks it and only then renames it over the old one, so a failure at
// any point leaves the database as it was.
//
// Files of a type, all in the data folder:
//   <type>.mdb          the database
//   <type>_<n>.mdb      rotating backup n
//   C_<type>.mdb        the database as it was before the last compaction
//                       or repair
//   <type>_Compact.Mdb  the compacted copy made for the device backup

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QWidget;

namespace vantor::os {
class Replacement;
}
namespace vantor::ui {
class JobControl;
}

namespace vantor::admin {

// The program's own error numbers, as its messages show them.
constexpr int kErrDiskFull = 61;
constexpr int kErrFileAccess = 75;
constexpr int kErrNotADatabase = 3049;

// The program's error number for a failure with SQLite's result `code`
// (0 when it did not come from SQLite): a full disk, a file that is not a
// database or is damaged, and any other failure to reach a file.
int Error_Number(int code);

// ---- names and look-ups --------------------------------------------------

QString Database_File_Name(const QString& type);      // "<type>.mdb"
QString Compact_Work_Copy_Name(const QString& type);  // "C_<type>.mdb"
QString Device_Work_Copy_Name(const QString& type);   // "<type>_Compact.Mdb"

// Whether a file of exactly this name (letter case included) is in the
// folder; FolderUnreadable when the folder is missing or cannot be listed.
enum class FileLookup { Found, NotFound, FolderUnreadable };
FileLookup Look_Up_File(const QString& folder, const QString& name);

// The tables every livestock database holds.
QStringList Livestock_Tables();

// ---- a job's steps ---------------------------------------------------------

// What a job on files sees of the job it runs in (ui::StartJob): whether it is
// asked to stop, and how far it is. The job goes through stages, each taking
// the bar from one percent to another. Without a job nothing stops it and
// its progress goes nowhere. Used on the job's thread only.
class JobSteps {
public:
    explicit JobSteps(ui::JobControl* job = nullptr) : job_(job) {}

    // Begins the stage `name`, which takes the bar from `from` to `to`
    // percent; tests see its name (setJobStepHook).
    void stage(const QString& name, int from, int to);
    // How far the stage is.
    void at(qint64 done, qint64 total);
    // Expects this stage to be an integrity check of a file of `pages`
    // pages. The check's first step walks every page of the file and its
    // program takes no other step meanwhile: the pages read (pageRead, from
    // a db::PageReads watch on a connection opened through the
    // page-counting layer) move the bar through the walk's share of the
    // stage, and the steps of the program after it (going()) through the
    // rest, never past the stage's end.
    void expectCheck(qint64 pages);
    // For a db::PageReads watch on the job's connection: `read` pages read
    // from the file so far in this stage.
    void pageRead(qint64 read);
    // For the statements of the job's own connection (db::StepWatch,
    // Database::copyInto): a step of the stage taken; false once the job is
    // asked to stop. Tests see "<stage> going" at the stage's first step.
    bool going();
    bool stopRequested() const;
    // The job's stop, for a copy that takes one (null without a job).
    const std::atomic<bool>* stopFlag() const;

private:
    void showCheck();

    ui::JobControl* job_;
    QString name_;
    int from_ = 0;
    int to_ = 100;
    qint64 pages_ = 0;     // expectCheck: the file's pages
    qint64 expected_ = 0;  // expectCheck: about how many steps (in thousands) follow the walk
    qint64 read_ = 0;
    qint64 steps_ = 0;
};

// For tests: called on the job's thread with the name of each stage as it
// begins and "<stage> going" at its first step. Empty by default.
void setJobStepHook(std::function<void(const QString& step)> hook);

// ---- checking a file from elsewhere --------------------------------------

struct FileCheck {
    bool ok = false;
    bool stopped = false;  // the job was asked to stop before the check ended
    QString problem;       // why the file was refused; empty when ok
    explicit operator bool() const { return ok; }
};

// Checks a database file that did not come from this program's own work
// (an import, a restore source, a fresh copy before it is put in place):
// opened read-only as untrusted (trusted_schema=OFF) and without the
// program's SQL functions (so that a schema calling them is read and named,
// never evaluated), it must be an SQLite database made as a livestock
// register (livestockSchemaProblems of LivestockSchema.h: the tables,
// columns, CHECK constraints and indexes of the schema and no trigger, view
// or other object) and pass SQLite's integrity check. Nothing is written to
// the file. With `steps`, the check is a stage of that job: it moves the
// bar and ends, not ok and `stopped`, once the job is asked to stop.
FileCheck checkLivestockFile(const QString& path, JobSteps* steps = nullptr);


// Renames the complete, checked file `newFile` over the file `target` names
// (one atomic step), while `target` still names the file found when the job
// began. A journal left beside that file by an earlier run belongs to the old
// file: it is removed first, never opened (os::clearStaleJournals), so it is
// never rolled into the new one. False with a reason when the target
// changed, the journal cannot be removed or the rename fails; the file is then as it was and
// `newFile` is removed. The first form finds the file at once.
bool Replace_Database_File(const QString& newFile, const QString& target, QString* error = nullptr);
bool Replace_Database_File(const QString& newFile, const os::Replacement& target, QString* error = nullptr);

// The register `path` of `type` is a link whose file cannot be found (a
// drive or share that is not mounted, a file moved away): "The database for
// <type> is kept in <file>, which cannot be found." naming the file the link
// names (or, when the links lead nowhere, "The database for <type> cannot be
// found: <why>"). Empty when `path` is no link or its file is found.
QString Missing_Linked_Database_Text(const QString& type, const QString& path);

// Removes what an interrupted compaction, repair, backup, restore, import or
// copy left in the data folder: the hidden copies in the making
// (".<name>.<uuid>.partial", also one made beside another, as an earlier
// version did) and SQLite's side files beside them (journal, write-ahead
// log, shared memory, super-journal); os::isTemporaryName tells them. Never
// a database, its own journal, a rotating copy, a work copy or any other file
// of the user's, and only regular files of this user (os::removeOwnFile):
// never a link, a pipe or another user's file of such a name. The data
// folder itself may be a link to a folder on another disk: it is followed
// (os::removeTemporaryFilesIn), and nothing in it is. Beside a
// register linked in from another folder, the copies in the making of that
// very file go as well. Run at start, while this
// program holds the single-instance lock. Returns the names removed (a full
// path for one in another folder).
QStringList Remove_Leftover_Copies(const QString& dataFolder);

// ---- the work on files ----------------------------------------------------

// Outcome of a compaction or repair: ok, or the error number (the SQLite
// result code, 0 when the failure was not the database engine's) and text.
// `stopped`: the job was asked to stop and has left every file as it was.
struct FileJobResult {
    bool ok = false;
    bool stopped = false;
    int code = 0;
    QString error;
};

// Compacts `path`: a compacted copy is written beside it (VACUUM INTO),
// checked, the old file is kept as `keepCopy` and the copy renamed over
// `path`. Any failure leaves `path` untouched and removes the partial copy.
// Run in a job (`steps`), it may be stopped until the old file has been
// copied to `keepCopy` (every copy and check looks at the stop at least
// every tenth of a second): the new copy then goes and `path` and
// `keepCopy` are as they were. Only the rename goes on to its end.
FileJobResult Compact_Database_File(const QString& path, const QString& keepCopy, JobSteps* steps = nullptr);

// The rows of one table that a new file made from the empty database
// refused when a file was copied into it (a row without a name, an animal
// numbered 0 or less, a duplicate, ...).
struct RowsLeftOut {
    QString table;
    qint64 count = 0;
    QStringList animals;  // the animals they belong to, each once: "12 \"Bess\"",
                          // "12 (no name)", or the number alone when the
                          // animal cannot be read
};

struct RepairResult : FileJobResult {
    enum class Outcome {
        Failed,
        NotARegister,  // not a livestock register at all; left as it was
        Sound,
        Reindexed,
        Rebuilt,    // sound, but made differently: copied whole into a new file
        Recovered,  // damaged: what could be read copied into a new file
    };
    Outcome outcome = Outcome::Failed;
    QStringList findings;  // what the integrity check found; NotARegister:
                           // the tables and columns it lacks
    QStringList foreign;   // what the file holds that a register never does
                           // (triggers, views, tables, indexes or columns of
                           // its own; a different make of a column or index):
                           // left out of the new file
    qint64 animalsRecovered = 0;  // Rebuilt, Recovered: rows of Stock in the new file
    QList<RowsLeftOut> leftOut;   // Rebuilt, Recovered: rows the new file refused,
                                  // per table that had any
};

// Repairs `path`. It is first checked against the livestock schema
// (livestockSchemaProblems): a file without every table and column of a
// register is not repaired at all. Then an integrity check:
// - sound and made exactly as a register: nothing to do;
// - sound but holding objects a register never has (a trigger, a view, a
//   CHECK constraint or an index of its own, ...): every row of every table
//   is copied into a fresh file made from `templatePath` (the empty
//   database), row by row; a row the fresh file refuses is left out and
//   reported in `leftOut`; every other row must be there, or nothing is
//   replaced;
// - damaged: the indexes are rebuilt in place and the file checked again
//   (only when it holds nothing foreign); when faults remain, every row that
//   can still be read and that the fresh file takes is copied into it, the
//   refused ones reported as above.
// A new file is checked, the old one kept as `keepCopy` and the new one
// renamed over `path`. The file is opened as untrusted (trusted_schema=OFF),
// without the program's SQL functions, and read only through the tables, so
// nothing of its own runs. A file that
// cannot be repaired is left as it was.
// Run in a job (`steps`), it may be stopped until the old file is kept (its
// copy included): an index rebuild in place is one transaction with the
// check that follows it and is rolled back, a new file goes, and the files
// are as they were. A repair that ends well ends its bar at 100%.
RepairResult Repair_Database_File(const QString& path, const QString& templatePath, const QString& keepCopy,
                                  JobSteps* steps = nullptr);

// Copies `source` over `target` through a temporary copy beside `target`
// that is checked with checkLivestockFile before it replaces anything.
// Refuses a source that is `target` itself. False with the reason. Run in a
// job (`steps`), it may be stopped until the copy is checked, the copy's
// own bytes included (`stopped` is then set): the copy goes and `target` is
// as it was.
bool Restore_Database_File(const QString& source, const QString& target, QString* error = nullptr,
                           JobSteps* steps = nullptr, bool* stopped = nullptr);

// The files of `type` present in `dataFolder`, matched by exact name: the
// database, its rotating backups (the type, "_", digits, ".mdb"), the
// compaction copy and the device work copy. A file that is the database of
// one of `otherTypes` is never listed.
QStringList Type_Files(const QString& dataFolder, const QString& type, const QStringList& otherTypes);

// ---- the utilities' commands ----------------------------------------------
// Each works on the type named (trimmed by the caller) in the data folder of
// the shared state, asks its questions and shows its messages through the
// message service; `status` receives the status-bar text. Repair, compact and
// restore run as a job of `form` (ui::StartJob) and return at once: the
// window stays painted, the status bar shows how far it is, and Esc, the
// window's close and the program's end stop it within a tenth of a second,
// leaving the files as they were; the status line then says so. A rotating
// copy still in the making is stopped first (its end is the job's first
// step). `ended` runs on the windows' thread once the command has ended and
// said how (at once when it ends before its job), unless `form` is gone by
// then.

namespace DatabaseUtil {

using StatusFn = std::function<void(const QString&)>;
// True when the command did its work (a repair: the file was checked, and
// repaired where needed).
using Ended = std::function<void(bool done)>;

// Repair: the question, the repair, and a report of what was found.
void Repair(const QString& type, const StatusFn& status = {}, QWidget* form = nullptr, const Ended& ended = {});

// Compact: the question and the compaction ("Database compacted" in the
// status line).
void Compact(const QString& type, const StatusFn& status = {}, QWidget* form = nullptr, const Ended& ended = {});

// One restorable copy: the text shown in the list and the file it names.
struct RestoreEntry {
    QString text;
    QString source;
    bool device = false;  // the copy on the backup device
};

// The restore list: the device copy first ("<device>/<type>.mdb ") when a
// device is chosen, then each recorded rotating backup "Backup 1" to
// "Backup 10" whose file is in the data folder. `device` is the backup device
// (DeviceBackup::Read_Backup_Device), empty for none.
QList<RestoreEntry> Restore_List(const QString& type, const QString& device);

enum class RestoreOutcome {
    Cancelled,  // a question was answered No, or the job was stopped
    Refused,    // the source could not be used; the restore list stays
    Restored,
};
using RestoreEnded = std::function<void(RestoreOutcome)>;
void Restore(const QString& type, const RestoreEntry& entry, const StatusFn& status = {}, QWidget* form = nullptr,
             const RestoreEnded& ended = {});

// Remove: the two questions, then the type's files (Type_Files, other
// registered types spared) and its settings ("Databases" \ type, the type's
// section with those below it, "General" \ "Lastdatabase"). Files that could
// not be deleted are reported. `ended` gets true when the removal ran.
void Remove(const QString& type, const StatusFn& status = {}, QWidget* form = nullptr, const Ended& ended = {});

}  // namespace DatabaseUtil

}  // namespace vantor::admin
