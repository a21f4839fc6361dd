#include "admin/DeviceBackup.h"

#include "foundation/AppState.h"
#include "platform/db/CompactCopy.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "admin/DatabaseUtil.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace vantor::admin::DeviceBackup {

namespace {

const QString kTwoLines = QStringLiteral("\r\n\r\n");
const QString kLoadAnother = QStringLiteral("Load another and click 'OK' or 'Cancel'");
const QString kCheckingStep = QStringLiteral("Checking Database");

SpaceProbe& probe()
{
    static SpaceProbe p;
    return p;
}

DeviceSpace spaceOf(const QString& folder)
{
    return probe() ? probe()(folder) : Device_Space(folder);
}

void show(const StepFn& step, const QString& text)
{
    if (step)
        step(text);
}

void report(const ProgressFn& progress, int percent)
{
    if (progress)
        progress(percent);
}

std::function<void(int)>& compactionHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Copies `source` to `target` as os::copyPrivateFileAtomically does (a new
// file beside the earlier copy, readable by its owner only, flushed and then
// renamed over it), with the progress told and `stop` looked at between
// pieces: a stopped copy leaves the earlier one as it was and nothing of its
// own behind.
bool copyPrivately(const QString& source, const QString& target, const os::CopyProgress& progress,
                   const std::atomic<bool>& stop, QString* why)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(source));
        return false;
    }
    const os::Replacement replaced(target);
    if (!replaced.isValid()) {
        *why = replaced.error();
        return false;
    }
    const QString temp = replaced.temporaryName();
    if (!os::copyDescriptorIntoNewFile(in.handle(), qint64(st.st_size), temp, os::kPrivateFilePermissions,
                                       QStringLiteral("a copy of ") + QFileInfo(source).fileName(), progress, why,
                                       nullptr, &stop))
        return false;
    if (stop.load() || !replaced.putInPlace(temp, why)) {
        os::removeOwnFile(temp);
        return false;
    }
    return true;
}

bool askAgain(const QString& first)
{
    return ui::MsgBox(first + kTwoLines + kLoadAnother, ui::vbOKCancel | ui::vbInformation,
                      QStringLiteral("Backup")) == ui::vbOK;
}

}  // namespace

DeviceSpace Device_Space(const QString& folder)
{
    DeviceSpace space;
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return space;
    const QFileInfo info(folder);
    if (!info.isDir())
        return space;
    if (!info.isReadable() || !info.isExecutable()) {
        space.error = true;
        return space;
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return space;
    space.total = storage.bytesTotal();
    space.free = storage.bytesFree();
    if (space.total < 0)
        space.total = 0;
    if (space.free < 0)
        space.free = 0;
    return space;
}

void setSpaceProbe(SpaceProbe p) { probe() = std::move(p); }

void setCompactionHook(std::function<void(int percent)> hook) { compactionHook() = std::move(hook); }

QString Device_Folder(const QString& device)
{
    QString folder = device;
    if (folder.endsWith(QLatin1Char('\\')) || (folder.endsWith(QLatin1Char('/')) && folder.size() > 1))
        folder.chop(1);
    return folder;
}

QString Chosen_Device(const QString& stored)
{
    return stored.compare(QLatin1String("A:"), Qt::CaseInsensitive) == 0 ? QString() : stored;
}

QString Read_Backup_Device()
{
    return Chosen_Device(
        settings::GetSetting(app().AppRegName, QStringLiteral("Options"), QStringLiteral("BackupDrive"), QString()));
}

namespace {

Outcome copyBackupFile(const QString& source, const QString& target, bool replaceFirst, const ProgressFn& progress,
                       QWidget* window)
{
    for (;;) {
        if (replaceFirst)
            QFile::remove(target);
        // A journal left beside an earlier copy belongs to that copy: it goes
        // first (never opened) so that it is never rolled into the new one. The
        // file is copied beside the window: a large register takes a while to
        // write to a slow stick. The window closes only when the work ends;
        // the program's end stops it.
        bool copied = false;
        QString why;
        std::atomic<int> percent{0};
        report(progress, 0);
        const ui::JobOutcome outcome = ui::RunJob(
            {window, QStringLiteral("Copying to the backup device"),
             [&](const QString&) { report(progress, percent.load()); }, false},
            [&](ui::JobControl& job) {
                copied = os::clearStaleJournals(target, &why) &&
                         copyPrivately(
                             source, target,
                             [&](qint64 done, qint64 total) {
                                 percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 100;
                                 job.setProgress(done, total);
                             },
                             job.stopFlag(), &why);
            },
            &why);
        report(progress, kIdle);
        if (copied)
            return Outcome::Copied;
        if (outcome == ui::JobOutcome::Stopped)
            return Outcome::Stopped;
        // The cause first (a full stick, a write-protected one, the finished
        // copy removed by another program), then the question.
        const QString retry = QStringLiteral("Error Accessing Backup Media - Retry?");
        if (ui::MsgBox(why.isEmpty() ? retry : why + kTwoLines + retry, ui::vbYesNo | ui::vbExclamation,
                       QStringLiteral("Backup")) != ui::vbYes)
            return Outcome::GivenUp;
    }
}

}  // namespace

bool Copy_Backup_File(const QString& source, const QString& target, bool replaceFirst, const ProgressFn& progress,
                      QWidget* window)
{
    return copyBackupFile(source, target, replaceFirst, progress, window) == Outcome::Copied;
}

Outcome Copy_To_Device(const QString& source, const QString& target, const QString& device,
                       const QString& databaseFile, const StepFn& step, const ProgressFn& progress, QWidget* window)
{
    show(step, databaseFile);
    const QString folder = QFileInfo(target).path();
    const QString name = QFileInfo(target).fileName();
    for (;;) {
        bool error = false;
        const QFileInfo src(source);
        const qint64 size = src.isFile() ? src.size() : -1;
        DeviceSpace space;
        if (size < 0)
            error = true;
        else
            space = spaceOf(folder);
        error = error || space.error;

        if (!error) {
            if (space.total == 0) {
                if (askAgain(QStringLiteral("No Backup Device Detected")))
                    continue;
                return Outcome::GivenUp;
            }
            if (size > space.total) {
                ui::MsgBox(databaseFile + QStringLiteral(" is To Large to Backup on Backup Device") + kTwoLines +
                               QStringLiteral("Sorry - You will have to backup database another way"),
                           ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Not Completed"));
                return Outcome::GivenUp;
            }
            const QString upper = device.toUpper();
            if (upper == QLatin1String("A:") || upper == QLatin1String("B:")) {
                if (ui::MsgBox(QStringLiteral("Backing up ") + databaseFile + QStringLiteral(" to ") + device +
                                   kTwoLines + QStringLiteral("Load Floppy Disk or 'Cancel'"),
                               ui::vbOKCancel | ui::vbInformation, QStringLiteral("Automatic Backup")) != ui::vbOK)
                    return Outcome::GivenUp;
            }
            // What a backup stopped half way (the program killed, the stick
            // pulled) left on the device goes before its room is counted.
            if (!os::removeLeftoversOf(target).isEmpty()) {
                const DeviceSpace after = spaceOf(folder);
                if (!after.error && after.total > 0)
                    space.free = after.free;
            }
            qint64 earlier = 0;
            switch (Look_Up_File(folder, name)) {
            case FileLookup::FolderUnreadable:
                error = true;
                break;
            case FileLookup::Found:
                earlier = QFileInfo(target).size();
                break;
            case FileLookup::NotFound:
                break;
            }
            if (!error) {
                if (size > space.free + earlier) {
                    if (askAgain(QStringLiteral("Not Enough Free Space on Backup Device Disk")))
                        continue;
                    return Outcome::GivenUp;
                }
                // The new copy is written beside the earlier one when both
                // fit; otherwise the earlier one has to make room first.
                const bool replaceFirst = size > space.free;
                return copyBackupFile(source, target, replaceFirst, progress, window);
            }
        }
        if (askAgain(QStringLiteral("No Backup Device Detected or Invalid Path Given")))
            continue;
        return Outcome::GivenUp;
    }
}

Outcome Backup_To_Device(const QString& deviceSetting, const StepFn& step, const ProgressFn& progress,
                         QWidget* window)
{
    const AppState& a = app();
    const QString type = a.CurrentDatabase;
    const QString databaseFile =
        a.DatabaseFile.isEmpty() ? Database_File_Name(type) : QFileInfo(a.DatabaseFile).fileName();
    const QString device = Device_Folder(deviceSetting);
    const QDir data(a.DataFolder.isEmpty() ? os::dataFolder() : a.DataFolder);
    const QString work = data.filePath(Device_Work_Copy_Name(type));

    show(step, QStringLiteral("Compacting Database"));
    QString failure;
    if (!isValidLivestockTypeName(type)) {
        failure = invalidLivestockTypeNameMessage();
    } else {
        if (Look_Up_File(data.path(), Device_Work_Copy_Name(type)) == FileLookup::Found)
            QFile::remove(work);
        // The compacted copy is made and checked beside the window, on
        // connections of its own; the window shows how far it has come. It
        // closes only when the work ends; the program's end stops the work,
        // which then leaves no compacted copy behind.
        const QString source = data.filePath(databaseFile);
        const std::function<void(int)> hook = compactionHook();
        std::atomic<int> percent{0};
        report(progress, 0);
        QString error;
        ui::JobOutcome outcome = ui::RunJob(
            {window, QStringLiteral("Compacting Database"), [&](const QString&) { report(progress, percent.load()); },
             false},
            [&](ui::JobControl& job) {
                if (hook)
                    hook(0);
                db::compactFileTo(
                    source, work,
                    [&](qint64 done, qint64 total) {
                        const int now = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 100;
                        job.setProgress(now);
                        if (now == percent.exchange(now))
                            return;
                        if (hook)
                            hook(now);
                    },
                    &job.stopFlag());
            },
            &error);
        if (outcome == ui::JobOutcome::Finished) {
            // The check of the copy is a step of its own, with no measure.
            show(step, kCheckingStep);
            report(progress, kBusy);
            outcome = ui::RunJob({window, kCheckingStep, {}, false},
                                 [&](ui::JobControl&) {
                                     if (hook)
                                         hook(kBusy);
                                     const FileCheck check = checkLivestockFile(work);
                                     if (!check)
                                         throw db::DbError(check.problem);
                                 },
                                 &error);
        }
        report(progress, kIdle);
        if (outcome != ui::JobOutcome::Finished)
            QFile::remove(work);
        if (outcome == ui::JobOutcome::Stopped)
            return Outcome::Stopped;
        if (outcome == ui::JobOutcome::Failed)
            failure = error.isEmpty() ? QStringLiteral("The copy was ended by an unexpected error.") : error;
    }
    if (!failure.isEmpty()) {
        ui::MsgBox(databaseFile + QStringLiteral(" could not be compacted for the backup") + kTwoLines + failure,
                   ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Not Completed"));
        return Outcome::NotCompleted;
    }
    return Copy_To_Device(work, device + QLatin1Char('/') + databaseFile, device, databaseFile, step, progress,
                          window);
}

}  // namespace vantor::admin::DeviceBackup
