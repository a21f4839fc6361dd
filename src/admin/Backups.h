#pragma once
// The two safeguards run each time a livestock database is opened, before
// its file is bound:
//  - a reminder, on every n-th opening, to back the database up to an
//    external device (which may start the device backup window FmBackup);
//  - a rotating backup, on every n-th opening, to one of a fixed number of
//    numbered copies "<type>_<n>.mdb" in the data folder, recorded in the
//    type's settings as "Backup <n>" for the restore list.
// Options come from section "Options", the counters from the type's own
// section (application AppRegName).

#include <QString>

#include <functional>

class QWidget;

namespace vantor::admin {

// Runs both safeguards for the current type (CurrentDatabase, DatabaseFile,
// DataFolder, AppRegName of the shared state). `parent` is the window that
// owns FmBackup while it is shown.
void Check_Backups(QWidget* parent = nullptr);

// The reminder alone, and the rotating backup alone (Check_Backups runs both).
void Backup_Reminder(QWidget* parent = nullptr);
void Rotating_Backup();

// The rotating copy is made by a job beside the window while the window is
// in use (a save meanwhile waits for it). This waits until it has ended,
// then records it in the settings or shows "Backup Failed"; it returns at
// once when no copy is in the making. Closing the database, a database job
// and the end of the program call it; it runs by itself once the copy ends
// and the event loop runs. Call it from the window's thread only.
void waitForRotatingBackup();
bool rotatingBackupRunning();
// Asks the copy in the making to stop, once it has had `graceMs` more to
// end by itself, and returns; the close of the register at the program's
// end does so before it waits (and ui::stopAllJobs stops it at once). A
// stopped copy leaves the earlier copies and the settings' record as they
// were, no file of its own behind, and says nothing; the next opening makes
// it again.
void stopRotatingBackup(int graceMs = 0);
// For a job on the register's files (compact, repair, restore, remove):
// asks the copy in the making to stop, as stopRotatingBackup does, and
// returns at once with what waits, on the job's own thread, until the copy
// has let go of the register (within a tenth of a second of the stop). The
// copy's end is then settled on the windows' thread as usual (nothing
// recorded, nothing said). Call on the windows' thread; the wait on any.
std::function<void()> stopRotatingBackupForJob();
// For tests: called on the copy's thread with the copy's target just before
// the copy is written. Empty by default.
void setRotatingBackupCopyHook(std::function<void(const QString& target)> hook);
// Where the progress of a large register's copy is shown ("Backing up to
// <copy>: n%"); an empty text once it has ended.
void setRotatingBackupProgress(std::function<void(const QString& text)> shown);

// The form of the date and time in a record "Backup <n>": the date as the
// record panel's date boxes show it (app().DateFormat, or the regional short
// date, with a four-digit year), then the time ("dd.MM.yyyy HH:mm:ss").
QString Backup_Record_Date_Format();
// A record as the restore list shows it: one an earlier version wrote with
// the two-digit year of app().DateFormat gets its four-digit year; any other
// is shown as it was written.
QString Backup_Record_Shown(const QString& record);

// File name of rotating copy n of a type: "<type>_<n>.mdb".
QString Backup_File_Name(const QString& type, int n);

}  // namespace vantor::admin
