#pragma once
// Moving the livestock databases to another computer: export copies every
// registered type's database file "<type>.mdb" from the data folder to the
// root folder of a chosen drive; import copies them back from a drive's root
// into the data folder, replacing the local files. Only database files
// travel: the settings (registered types, terms, options) and the rotating
// backups stay behind, so on the new computer the same types are registered
// first and then imported over their new empty databases.
//
// A "drive" here is a mounted volume or a folder chosen by the user; its
// root folder is where the files go and come from. A file counts as present
// when its name equals "<type>.mdb" without regard to letter case. Only
// type names that pass isValidLivestockTypeName become file names.
//
// Every copy is written to a temporary file beside its target and renamed
// over it only once complete. An imported file is untrusted: each one is
// copied in beside its target and checked (checkLivestockFile of
// admin/DatabaseUtil.h: read-only, trusted_schema=OFF, made as a livestock
// register, integrity); only when every file passes are they renamed over the
// local files, so a bad medium replaces nothing. The local files are kept
// until every one has been replaced: when a later replacement fails the
// earlier ones are put back, and the message says so. Each is kept beside
// itself as "C_<name>_<n>.mdb", a name the clean-up at start leaves alone,
// and noted in a record in the data folder (".import-unfinished") before it
// is made; the record goes when the import has ended. A run stopped half
// way thus leaves every register as it was or imported, and the register as
// it was where the next start finds it (Finish_Interrupted_Import).
//
// The caller closes the open database before and opens it again after
// (FmStock.Close_Databases / Open_Livestock_Database). The window FmImpExp
// wires its controls to these functions; every message goes through the
// message service.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vantor::admin::ImportExport {

// One entry of a drive list: the text shown and the folder it stands for.
struct Drive {
    QString text;
    QString root;
};

// The drives this computer offers: the user's home folder, then the mounted
// volumes that can hold files (system and pseudo file systems left out),
// each shown as its root folder with its volume name in brackets.
QList<Drive> Available_Drives();

// Text of a drive entry: the root, and the volume name in brackets when it
// has one ("/media/ann/STICK  [STICK]").
QString Drive_Text(const QString& root, const QString& volumeName);

// A folder chosen in the folder dialog of the dialog service, standing for a
// drive: the folder to export to or to import from, starting in the home
// folder. Nullopt when cancelled or when the folder is not there.
std::optional<QString> Choose_Folder(bool forExport, QWidget* parent = nullptr);

// "<type>.mdb".
QString Database_File_Name(const QString& type);

// The name under which `fileName` is present in `folder` as a file, letter
// case ignored (the exact spelling preferred); empty when it is not there.
// Folders and devices (also behind a link) never count.
QString Find_File(const QString& folder, const QString& fileName);

// Where a job's line goes ("Exporting Databases: 40% (Esc stops)").
using StatusFn = std::function<void(const QString& line)>;

// How an export or import ended, handed to the caller on the windows'
// thread: true when the summary was shown (the window then closes).
using Ended = std::function<void(bool done)>;

// Export to `root` (empty: no drive selected) of the types in `types`, in
// their order, from `dataFolder`. Shows each message of the command. The
// copies are made as a job of `form` (ui::StartJob): this returns at once,
// and `ended` runs once the job has ended and its message has been shown
// (at once when it stopped before any job: no drive, a target that is a
// link, a job of `form` already under way). Every copy is written beside
// its target first and only then are they put in place, so a stop (Esc, the
// window's close, the program's end) while they are made ends the copy in
// hand within a tenth of a second and leaves every file on the drive as it
// was; a message says so. Once the copies are being put in place it goes on
// to its end. A target that is a symbolic link is refused: a copy is never
// written through a link.
void Export_Databases(const QString& root, const QStringList& types, const QString& dataFolder,
                      QWidget* form = nullptr, const StatusFn& status = {}, const Ended& ended = {});

// Import from `root` into `dataFolder` of the files of the types in
// `types`; asks once before replacing anything. A root without any file of
// those types is said as such (nothing is asked). `ended` as for an export:
// true when the summary was shown; false when it stopped (no drive, nothing
// to import, No, an error, the job stopped). The import runs as a job of
// `form`: while the files are copied in and checked, a stop leaves every
// register as it was (a message says so) and no record of unfinished work;
// once the first register is replaced it goes on to its end.
void Import_Databases(const QString& root, const QStringList& types, const QString& dataFolder,
                      QWidget* form = nullptr, const StatusFn& status = {}, const Ended& ended = {});

// Run at start, while this program holds the single-instance lock: reads the
// record an import left in `dataFolder` when it was stopped before it ended.
// A register kept as it was that is no longer needed (the register was never
// replaced, or was put back, or the import had ended) goes; for each one that
// was imported, the text says so and names the file that holds it as it was
// and where to put it to go back (or, on a drive that cannot be reached now,
// where it may be). The record then goes. Empty when there is nothing to
// say; a long text names the first registers and counts the rest.
//
// The record is a file in a folder others can change, and trusted no further
// than that: only a kept copy "C_<name>_<n>.<suffix>" beside the register
// the data folder has under the name recorded (itself or where its link
// leads) is ever removed, and only when it is a regular file of this user
// and no rotating copy of a register "C_<name>.<suffix>". Any other name in
// it is ignored. A record that is no regular file of this user (a link, a
// pipe, a device, a folder) or is far too large is not read: it is moved out
// of the way to ".import-unfinished.ignored-<n>", and the text says so.
QString Finish_Interrupted_Import(const QString& dataFolder);

// For tests: called with a short name of each step of an import or export
// ("copy Rabbits.mdb", "check Rabbits.mdb" and "replace" while it may still
// be stopped; then for an import the steps that change a file: "record",
// "keep Rabbits.mdb", "replace Rabbits.mdb", "put back Rabbits.mdb",
// "remove kept Rabbits.mdb", "end"), before it is taken, on the job's
// thread. Empty by default.
void setStepHook(std::function<void(const QString& step)> hook);

}  // namespace vantor::admin::ImportExport
