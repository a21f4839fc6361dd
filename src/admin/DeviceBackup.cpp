#include "admin/DeviceBackup.h"

#include "foundation/AppState.h"
#include "platform/db/CompactCopy.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/db/StepWatch.h"
#include "admin/DatabaseUtil.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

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

std::function<void(Step, int)>& stepHook()
{
    static std::function<void(Step, int)> hook;
    return hook;
}

// Tells the hook each new percentage of a step (on the worker).
class StepPercent {
public:
    StepPercent(Step step, ui::JobControl& job) : step_(step), job_(job), hook_(stepHook())
    {
        if (hook_)
            hook_(step_, 0);
    }
    void operator()(qint64 done, qint64 total)
    {
        const int now = total > 0 ? int(std::min<qint64>(100, std::max<qint64>(0, done) * 100 / total)) : 100;
        job_.setProgress(now);
        if (now == last_)
            return;
        last_ = now;
        if (hook_)
            hook_(step_, now);
    }

private:
    Step step_;
    ui::JobControl& job_;
    std::function<void(Step, int)> hook_;
    int last_ = 0;
};

// Starts one step of the backup as a job of `window`, which the window's
// close and Esc do not stop; its bar shows the job's percentage.
bool startStep(QWidget* window, const QString& caption, const ProgressFn& progress,
               std::function<void(ui::JobControl&)> work, ui::JobEnded ended)
{
    report(progress, 0);
    // The job's control, for the bar while it runs: the line is shown only
    // until the job has returned, and the control lives until then.
    auto control = std::make_shared<std::atomic<const ui::JobControl*>>(nullptr);
    return ui::StartJob(
        {window, caption,
         [progress, control](const QString&) {
             if (const ui::JobControl* job = control->load())
                 report(progress, job->progress());
         },
         false},
        [control, work = std::move(work)](ui::JobControl& job) {
            control->store(&job);
            work(job);
        },
        std::move(ended));
}

// Runs a continuation of the backup from the event loop: nothing it throws
// may leave it, and the backup then ends as not completed.
void guarded(const DoneFn& done, const std::function<void()>& next)
{
    try {
        next();
    } catch (const std::exception& e) {
        qWarning("The backup to the device ended on an error: %s", e.what());
        done(Outcome::NotCompleted);
    }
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
    // Looked at again now: a link made at the target since the device was
    // checked is refused as well.
    if (const QString refusal = Link_Refusal(target); !refusal.isEmpty()) {
        *why = refusal;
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

// True to look at the device again: OK, and the program's end has not
// begun (once it has, nobody is there to put a stick in).
bool askAgain(const QString& first)
{
    return ui::MsgBox(first + kTwoLines + kLoadAnother, ui::vbOKCancel | ui::vbInformation,
                      QStringLiteral("Backup")) == ui::vbOK &&
           !ui::programEnding();
}

// How a backup given up at a question ended: stopped when the program's
// end came meanwhile.
Outcome givenUp() { return ui::programEnding() ? Outcome::Stopped : Outcome::GivenUp; }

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

void setStepHook(std::function<void(Step, int)> hook) { stepHook() = std::move(hook); }

QString Link_Refusal(const QString& target)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    return QStringLiteral("%1 is a link to %2.").arg(QDir::toNativeSeparators(target),
                                                     QDir::toNativeSeparators(QFileInfo(target).symLinkTarget())) +
           kTwoLines + QStringLiteral("Vantor never writes a copy through a link.");
}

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

void Copy_Backup_File(const QString& source, const QString& target, bool replaceFirst, DoneFn done,
                      const ProgressFn& progress, QWidget* window)
{
    if (replaceFirst)
        QFile::remove(target);
    // A journal left beside an earlier copy belongs to that copy: it goes
    // first (never opened) so that it is never rolled into the new one. The
    // file is copied beside the window: a large register takes a while to
    // write to a slow stick. The window closes only when the work ends; the
    // program's end stops it.
    auto copied = std::make_shared<bool>(false);
    auto why = std::make_shared<QString>();
    const bool started = startStep(
        window, QStringLiteral("Copying to the backup device"), progress,
        [source, target, copied, why](ui::JobControl& job) {
            StepPercent percent(Step::Copy, job);
            *copied = os::clearStaleJournals(target, why.get()) &&
                      copyPrivately(source, target, std::ref(percent), job.stopFlag(), why.get());
        },
        [=](ui::JobOutcome outcome, const QString& error) {
            guarded(done, [&] {
                report(progress, kIdle);
                if (*copied)
                    return done(Outcome::Copied);
                if (outcome == ui::JobOutcome::Stopped || ui::programEnding())
                    return done(Outcome::Stopped);
                // The cause first (a full stick, a write-protected one, the
                // finished copy removed by another program), then the question.
                const QString cause = outcome == ui::JobOutcome::Failed ? error : *why;
                const QString retry = QStringLiteral("Error Accessing Backup Media - Retry?");
                if (ui::MsgBox(cause.isEmpty() ? retry : cause + kTwoLines + retry, ui::vbYesNo | ui::vbExclamation,
                               QStringLiteral("Backup")) != ui::vbYes ||
                    ui::programEnding())
                    return done(givenUp());
                Copy_Backup_File(source, target, false, done, progress, window);
            });
        });
    if (!started) {
        report(progress, kIdle);
        done(Outcome::NotCompleted);
    }
}

void Copy_To_Device(const QString& source, const QString& target, const QString& device,
                    const QString& databaseFile, DoneFn done, const StepFn& step, const ProgressFn& progress,
                    QWidget* window)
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
                return done(givenUp());
            }
            if (size > space.total) {
                ui::MsgBox(databaseFile + QStringLiteral(" is To Large to Backup on Backup Device") + kTwoLines +
                               QStringLiteral("Sorry - You will have to backup database another way"),
                           ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Not Completed"));
                return done(givenUp());
            }
            const QString upper = device.toUpper();
            if (upper == QLatin1String("A:") || upper == QLatin1String("B:")) {
                if (ui::MsgBox(QStringLiteral("Backing up ") + databaseFile + QStringLiteral(" to ") + device +
                                   kTwoLines + QStringLiteral("Load Floppy Disk or 'Cancel'"),
                               ui::vbOKCancel | ui::vbInformation, QStringLiteral("Automatic Backup")) != ui::vbOK ||
                    ui::programEnding())
                    return done(givenUp());
            }
            // The copy is never written through a link: it would land
            // wherever the link leads, beside or over another file.
            if (const QString refusal = Link_Refusal(target); !refusal.isEmpty()) {
                ui::MsgBox(databaseFile + QStringLiteral(" was not copied to the backup device.") + kTwoLines + refusal,
                           ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Not Completed"));
                return done(givenUp());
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
                    return done(givenUp());
                }
                // The new copy is written beside the earlier one when both
                // fit; otherwise the earlier one has to make room first.
                const bool replaceFirst = size > space.free;
                return Copy_Backup_File(source, target, replaceFirst, done, progress, window);
            }
        }
        if (askAgain(QStringLiteral("No Backup Device Detected or Invalid Path Given")))
            continue;
        return done(givenUp());
    }
}

namespace {

const QString kCompactingStep = QStringLiteral("Compacting Database");

// Says why the compacted copy could not be made, and ends the backup.
void notCompleted(const QString& databaseFile, const QString& failure, const DoneFn& done)
{
    ui::MsgBox(databaseFile + QStringLiteral(" could not be compacted for the backup") + kTwoLines + failure,
               ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Not Completed"));
    done(Outcome::NotCompleted);
}

QString failureText(const QString& error)
{
    return error.isEmpty() ? QStringLiteral("The copy was ended by an unexpected error.") : error;
}

const QString kNoStart = QStringLiteral("Another job of this window is still under way.");

// The second step: the compacted copy `work` is checked as a file from
// elsewhere would be, then goes to the device.
void checkCompactedCopy(const QString& work, const QString& device, const QString& databaseFile, const DoneFn& done,
                        const StepFn& step, const ProgressFn& progress, QWidget* window)
{
    show(step, kCheckingStep);
    const bool started = startStep(
        window, kCheckingStep, progress,
        [work](ui::JobControl& job) {
            StepPercent percent(Step::Check, job);
            JobSteps steps(&job);
            steps.stage(kCheckingStep, 0, 100);
            const FileCheck check = checkLivestockFile(work, &steps);
            if (check.stopped)
                return;
            if (!check)
                throw db::DbError(check.problem);
        },
        [=](ui::JobOutcome outcome, const QString& error) {
            guarded(done, [&] {
                report(progress, kIdle);
                // Stopped, the compacted copy is whole, only not checked: it
                // stays as the work copy always does (the next backup makes
                // it anew), and the end does not wait for a large file to be
                // removed. One that failed its check goes.
                if (outcome == ui::JobOutcome::Stopped || ui::programEnding())
                    return done(Outcome::Stopped);
                if (outcome == ui::JobOutcome::Failed) {
                    QFile::remove(work);
                    return notCompleted(databaseFile, failureText(error), done);
                }
                Copy_To_Device(work, device + QLatin1Char('/') + databaseFile, device, databaseFile, done, step,
                               progress, window);
            });
        });
    if (!started) {
        report(progress, kIdle);
        QFile::remove(work);
        notCompleted(databaseFile, kNoStart, done);
    }
}

}  // namespace

void Backup_To_Device(const QString& deviceSetting, DoneFn done, const StepFn& step, const ProgressFn& progress,
                      QWidget* window)
{
    const AppState& a = app();
    const QString type = a.CurrentDatabase;
    const QString databaseFile =
        a.DatabaseFile.isEmpty() ? Database_File_Name(type) : QFileInfo(a.DatabaseFile).fileName();
    const QString device = Device_Folder(deviceSetting);
    const QDir data(a.DataFolder.isEmpty() ? os::dataFolder() : a.DataFolder);
    const QString work = data.filePath(Device_Work_Copy_Name(type));

    show(step, kCompactingStep);
    if (!isValidLivestockTypeName(type))
        return notCompleted(databaseFile, invalidLivestockTypeNameMessage(), done);
    if (Look_Up_File(data.path(), Device_Work_Copy_Name(type)) == FileLookup::Found)
        QFile::remove(work);
    // The compacted copy is made and checked beside the window, on
    // connections of its own; the window shows how far it has come. It
    // closes only when the work ends; the program's end stops the work,
    // which then leaves no half-made compacted copy behind.
    const QString source = data.filePath(databaseFile);
    const bool started = startStep(
        window, kCompactingStep, progress,
        [source, work](ui::JobControl& job) {
            StepPercent percent(Step::Compaction, job);
            try {
                db::compactFileTo(source, work, std::ref(percent), &job.stopFlag());
            } catch (const db::DbError& e) {
                // Broken off by the stop: a stop, not a failure.
                if (db::isInterrupted(e) && job.stopRequested())
                    return;
                throw;
            }
        },
        [=](ui::JobOutcome outcome, const QString& error) {
            guarded(done, [&] {
                if (outcome == ui::JobOutcome::Finished && !ui::programEnding())
                    return checkCompactedCopy(work, device, databaseFile, done, step, progress, window);
                report(progress, kIdle);
                QFile::remove(work);
                if (outcome == ui::JobOutcome::Failed)
                    return notCompleted(databaseFile, failureText(error), done);
                done(Outcome::Stopped);
            });
        });
    if (!started) {
        report(progress, kIdle);
        notCompleted(databaseFile, kNoStart, done);
    }
}

}  // namespace vantor::admin::DeviceBackup
