#pragma once
// Backup to an external device: a compacted copy of the current type's
// database is written to the backup device, a folder named by the setting
// "Options" \ "BackupDrive" (a mounted volume such as a USB stick, or any
// folder). The device backup window (FmBackup) runs Backup_To_Device when it
// is shown and closes itself.
//
// The compacted copy "<type>_Compact.Mdb" is made in the data folder,
// checked and left there; the device gets "<type>.mdb", written beside the
// earlier copy and renamed over it once complete.
//
// The names "A:" and "B:" (any letter case) stand for floppy drives and get
// the prompt to load a disk; on this system no folder answers to them, so
// they find no device.

#include <QString>

#include <functional>

class QWidget;

namespace vantor::admin::DeviceBackup {

// Total and free bytes of the volume holding a folder; total 0 when there is
// no such folder or volume. `error` when the folder is there but cannot be
// inspected.
struct DeviceSpace {
    qint64 total = 0;
    qint64 free = 0;
    bool error = false;
};

// The space of `folder` from the mounted volumes (QStorageInfo); a device
// text that is not an absolute folder path has none.
DeviceSpace Device_Space(const QString& folder);

// Replaces Device_Space (tests); an empty function restores it.
using SpaceProbe = std::function<DeviceSpace(const QString& folder)>;
void setSpaceProbe(SpaceProbe probe);

// The device as stored, with one trailing "\" or "/" dropped.
QString Device_Folder(const QString& device);

// "Options" \ "BackupDrive"; empty while no device has been chosen. "A:",
// the default of earlier versions, counts as no device.
QString Read_Backup_Device();

// The stored device text as the program uses it: "A:" (any letter case)
// becomes empty, anything else is kept.
QString Chosen_Device(const QString& stored);

// Called with each step's text ("Compacting Database", "Checking Database"
// while the compacted copy is checked, then the database file name) so the
// window can show it.
using StepFn = std::function<void(const QString&)>;
// Called on the window's thread with the percentage of the step under way
// (the compaction, the check of the compacted copy, the copy to the device),
// and kIdle when no work runs.
using ProgressFn = std::function<void(int percent)>;
constexpr int kIdle = -2;

// Stopped: the program's end stopped the work; nothing was said, no half
// copy stays on the device, and the earlier copy there is as it was (unless
// it had to make room first). A compacted copy already whole stays in the
// data folder, as it does after any backup.
enum class Outcome { Copied, GivenUp, NotCompleted, Stopped };

// How the backup ended, told on the windows' thread.
using DoneFn = std::function<void(Outcome)>;

// Compacts the current type's database (CurrentDatabase, DataFolder) into
// "<type>_Compact.Mdb" and copies it to the device as "<type>.mdb". A failed
// compaction is reported ("Backup Not Completed") and nothing is copied.
//
// The compaction, the check of the compacted copy and the copy to the device
// are jobs beside the windows' thread (ui::StartJob), one after the other,
// so `window` stays painted, busy, and shows the progress; prompts and
// messages are shown on the window's thread between them. Esc and the
// window's close do not stop the work (the window closes when it ends); the
// program's end does, within a tenth of a second or so. Returns at once;
// `done` runs on the windows' thread once the backup has ended (at once,
// before the return, when nothing runs beside: no application object, or
// no job could be started). Meanwhile the program's connection to the
// database must neither write nor close it (the window is modal; the
// program's end stops the jobs before it closes the database).
void Backup_To_Device(const QString& device, DoneFn done, const StepFn& step = {}, const ProgressFn& progress = {},
                      QWidget* window = nullptr);

// Checks the device and copies `source` to `target` (in `device`'s folder),
// with the prompts for a missing device, a copy too large for it, a floppy
// disk and too little free space; a target that is a symbolic link is
// refused with a message. `done` hears Copied, GivenUp or Stopped.
void Copy_To_Device(const QString& source, const QString& target, const QString& device,
                    const QString& databaseFile, DoneFn done, const StepFn& step = {},
                    const ProgressFn& progress = {}, QWidget* window = nullptr);

// The copy with its retry prompt. With `replaceFirst` the earlier copy at
// the target is deleted first (the device has room only in its place);
// otherwise it stays until the new copy is complete. The progress hears the
// percentage copied. `done` hears Copied, GivenUp or Stopped.
void Copy_Backup_File(const QString& source, const QString& target, bool replaceFirst, DoneFn done,
                      const ProgressFn& progress = {}, QWidget* window = nullptr);

// Why the backup never writes to `target`: it is a symbolic link (the copy
// would land wherever the link leads), in two sentences, a paragraph each.
// Empty when it may.
QString Link_Refusal(const QString& target);

// The steps of the backup, for tests.
enum class Step { Compaction, Check, Copy };

// For tests: called on the worker thread as each step begins (with 0) and
// with each new percentage of the compaction, of the check and of the copy
// to the device, so a test can hold the work up or stop it at a known
// point. Empty by default.
void setStepHook(std::function<void(Step step, int percent)> hook);

}  // namespace vantor::admin::DeviceBackup
