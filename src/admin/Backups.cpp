#include "admin/Backups.h"

#include "admin/DeviceBackup.h"
#include "admin/OptionSettings.h"
#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/db/LockedCopy.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/Clock.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::admin {

namespace {

using settings::GetSetting;
using settings::SaveSetting;

int counter(const QString& key, const char* defaultValue)
{
    return MStock::Signed_Leading_Number(GetSetting(app().AppRegName, app().CurrentDatabase, key, defaultValue));
}

bool saveCounter(const QString& key, const QString& value)
{
    return SaveSetting(app().AppRegName, app().CurrentDatabase, key, value);
}

// The date and time as the program writes them into a record: the date as
// the record panel's date boxes show it (the regional short date with a
// four-digit year), followed by the time.
QString generalDate(const QDateTime& at)
{
    return at.toString(Backup_Record_Date_Format());
}

// A register at least this large shows the progress of its copy.
constexpr qint64 kLargeRegister = qint64(64) << 20;

std::function<void(const QString&)>& progressShown()
{
    static std::function<void(const QString&)> shown;
    return shown;
}

void showProgress(const QString& text)
{
    if (progressShown())
        progressShown()(text);
}

// The rotating copy in the making: its file is copied by a job beside the
// window while the window is in use; what follows the copy (the record in
// the settings, or the failure message) is done on the window's thread. The
// program's end stops the job (ui::stopAndWaitForJobs, or
// stopRotatingBackup), which then leaves the earlier copies as they were.
struct RunningCopy {
    quint64 id = 0;
    std::unique_ptr<db::LockedCopy> copy;
    QString appRegName, type, databaseFileName, name, target, madeAt;
    QString countBefore;  // the openings counted before this one, put back when the copy is stopped
    int n = 0;
    std::unique_ptr<ui::BackgroundJob> job;
    std::mutex mutex;
    QString skipped;  // the names passed over and why, said once the copy has ended
    QString passedOver;  // the same, only why, for a copy made in another slot
    QString error;    // set by the worker when the copy failed
    std::atomic<bool> done{false};
    std::atomic<bool> stopped{false};  // the copy was stopped before it was put in place
    // Set once the copy's work has let go of the register (any thread may
    // look, also after this is gone).
    std::shared_ptr<std::atomic<bool>> over = std::make_shared<std::atomic<bool>>(false);
    int percent = -1;  // the worker's, last reported

    ~RunningCopy()
    {
        if (job)
            job->wait();
    }
};

std::unique_ptr<RunningCopy>& running()
{
    static std::unique_ptr<RunningCopy> copy;
    return copy;
}

quint64 nextCopyId = 0;

std::function<void(const QString&)>& copyHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString failureText(const QString& databaseFileName, const QString& name)
{
    return QStringLiteral("Backup failed copying ") + databaseFileName + QStringLiteral(" to ") + name;
}

const QString kParagraph = QStringLiteral("\r\n\r\n");

// The message, then the reason (a full disk, a write-protected folder, a
// file in use...), so the breeder knows what to mend.
void showFailure(const QString& text)
{
    ui::MsgBox(text, ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Failed"));
}

QString failureWithReason(const QString& databaseFileName, const QString& name, const QString& reason)
{
    return failureText(databaseFileName, name) + (reason.isEmpty() ? QString() : kParagraph + reason);
}

// Why the copy's name `file` can never take a copy, or empty when it can:
// the copy is never written through a link, over a folder or anything
// else that is no regular file, over a file the breeder write-protected, or
// over another name of the database itself.
QString unusableCopyName(const QString& file, const QString& name, const QString& database)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(file);
    if (::lstat(path.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link to %2: Vantor never writes a copy through a link")
            .arg(name, QDir::toNativeSeparators(QFileInfo(file).symLinkTarget()));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder, not a copy of the database").arg(name);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(name);
    struct stat db {};
    if (::stat(QFile::encodeName(database).constData(), &db) == 0 && db.st_dev == st.st_dev && db.st_ino == st.st_ino)
        return QStringLiteral("%1 is another name of the database itself").arg(name);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.constData(), W_OK) != 0)
        return QStringLiteral("%1 is write-protected: Vantor leaves it as it is").arg(name);
    return {};
}

// Ends the copy `id` when it is still the one in the making: waits for its
// worker, then records the copy or says it failed.
void finishCopy(quint64 id)
{
    std::unique_ptr<RunningCopy>& slot = running();
    if (!slot || (id != 0 && slot->id != id))
        return;
    std::unique_ptr<RunningCopy> c = std::move(slot);
    const bool waits = !c->done;
    if (waits && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (c->job)
        c->job->wait();
    if (waits && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    c->job.reset();
    c->copy.reset();
    showProgress(QString());
    // A stopped copy is no failure: nothing is recorded and nothing said,
    // and the next opening makes the copy this one did not.
    if (c->stopped) {
        SaveSetting(c->appRegName, c->type, QStringLiteral("BackupCount"), c->countBefore);
        return;
    }
    QString error;
    {
        const std::lock_guard lock(c->mutex);
        error = c->error;
    }
    const bool recorded =
        error.isEmpty() &&
        SaveSetting(c->appRegName, c->type, QStringLiteral("BackUpCycle"), QString::number(c->n)) &&
        SaveSetting(c->appRegName, c->type, QStringLiteral("Backup ") + QString::number(c->n),
                    c->name + QStringLiteral(" - ") + c->madeAt);
    if (!recorded)
        showFailure(failureWithReason(c->databaseFileName, c->name,
                                      error.isEmpty() ? QStringLiteral("The copy could not be recorded in the settings")
                                                      : error) +
                    c->skipped);
    else if (!c->skipped.isEmpty())
        // The copy was made: only in another slot than its turn.
        ui::MsgBox(c->passedOver.mid(kParagraph.size()) + kParagraph + QStringLiteral("The copy was made as ") + c->name +
                       QStringLiteral(" instead."),
                   ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Automatic Backup"));
}

}  // namespace

void waitForRotatingBackup() { finishCopy(0); }

void stopRotatingBackup(int graceMs)
{
    if (!running() || !running()->job)
        return;
    ui::BackgroundJob& job = *running()->job;
    // A copy about to end (a small register's takes a moment) is let end.
    QElapsedTimer waited;
    waited.start();
    while (!job.ended() && waited.elapsed() < graceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    job.stop();
}

std::function<void()> stopRotatingBackupForJob()
{
    if (!running() || !running()->job)
        return [] {};
    running()->job->stop();
    return [over = running()->over] {
        while (!over->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

bool rotatingBackupRunning() { return running() != nullptr; }

void setRotatingBackupCopyHook(std::function<void(const QString& target)> hook) { copyHook() = std::move(hook); }

void setRotatingBackupProgress(std::function<void(const QString& text)> shown)
{
    progressShown() = std::move(shown);
}

namespace {

// The regional short date, as the program derived it at start.
QString regionalDateFormat()
{
    return app().DateFormat.isEmpty() ? QLocale::system().dateFormat(QLocale::ShortFormat) : app().DateFormat;
}

}  // namespace

QString Backup_Record_Date_Format()
{
    return MStock::Box_Date_Format(regionalDateFormat()) + QStringLiteral(" HH:mm:ss");
}

QString Backup_Record_Shown(const QString& record)
{
    const QString dateFormat = regionalDateFormat();
    if (MStock::Box_Date_Format(dateFormat) == dateFormat)
        return record;
    static const QString separator = QStringLiteral(".mdb - ");
    const qsizetype at = record.indexOf(separator, 0, Qt::CaseInsensitive);
    if (at < 0)
        return record;
    const qsizetype from = at + separator.size();
    QDateTime made = QDateTime::fromString(record.mid(from), dateFormat + QStringLiteral(" HH:mm:ss"));
    if (!made.isValid())
        return record;
    const QDate day = made.date();
    made.setDate(QDate(MStock::Expand_Two_Digit_Year(day.year() % 100), day.month(), day.day()));
    return record.left(from) + made.toString(Backup_Record_Date_Format());
}

QString Backup_File_Name(const QString& type, int n)
{
    return type + QLatin1Char('_') + QString::number(n) + QStringLiteral(".mdb");
}

void Backup_Reminder(QWidget* parent)
{
    // The options as the options window shows them. With no device chosen
    // yet the reminder comes all the same: the backup window lets one be
    // chosen.
    const options::BackupOptions o = options::Read_Backup_Options();
    if (!o.RemindBackup)
        return;
    const int every = o.RemindEvery;
    int count = counter(QStringLiteral("FloppyBackupCount"), "1") + 1;
    if (count > every) {
        const ui::MsgAnswer answer = ui::MsgBox(
            QStringLiteral("It is time to Backup your database : ") + app().CurrentDatabase +
                QStringLiteral(".mdb \r\r(Note: This option can be disabled from the Options Menu)"),
            ui::vbOKCancel | ui::vbInformation, QStringLiteral("Automatic Backup Reminder"));
        // A reminder the program's end closed was not seen: the counter
        // stays, and it comes again at the next opening.
        if (ui::programEnding())
            return;
        if (answer == ui::vbOK && o.AutoFloppyBackup)
            ui::ShowModal(QStringLiteral("FmBackup"), parent);
        count = 1;
    }
    saveCounter(QStringLiteral("FloppyBackupCount"), QString::number(count));
}

void Rotating_Backup()
{
    AppState& a = app();
    const options::BackupOptions o = options::Read_Backup_Options();
    if (!o.AutoBackup)
        return;
    const int every = o.BackUpEvery;
    const QString countBefore = GetSetting(a.AppRegName, a.CurrentDatabase, QStringLiteral("BackUpCount"), "1");
    const int count = counter(QStringLiteral("BackUpCount"), "1") + 1;
    if (count < every) {
        saveCounter(QStringLiteral("BackupCount"), QString::number(count));
        return;
    }

    const int keep = o.KeepBackUps;
    int n = counter(QStringLiteral("BackUpCycle"), "1") + 1;
    if (n > keep)
        n = 1;
    QString name = Backup_File_Name(a.CurrentDatabase, n);

    if (o.PromptBackup) {
        const ui::MsgAnswer answer =
            ui::MsgBox(QStringLiteral("Backup ") + a.CurrentDatabase + QStringLiteral(" Database Now?"),
                       ui::vbYesNo, QStringLiteral("Automatic Database Backup"));
        // A question the program's end closed was answered by nobody: the
        // counter stays, and it is asked again at the next opening.
        if (ui::programEnding())
            return;
        if (answer == ui::vbNo) {
            saveCounter(QStringLiteral("BackupCount"), QStringLiteral("0"));
            return;
        }
    }
    saveCounter(QStringLiteral("BackupCount"), QStringLiteral("0"));

    // One copy at a time: one still in the making (of an earlier opening)
    // ends first.
    waitForRotatingBackup();

    // The copy is the file's bytes as they are under a read transaction
    // taken now (after any journal a crash left is rolled back): a save made
    // while it is copied waits for it. It is written beside the old copy on
    // a worker thread and renamed over it only when complete, so a failure,
    // or the program killed meanwhile, leaves the earlier copies and the
    // database as they were; the cycle moves on only after a good copy.
    const QString databaseFileName = QFileInfo(a.DatabaseFile).fileName();
    auto c = std::make_unique<RunningCopy>();
    // A name that can never take a copy is passed over, saying why, for the
    // next one: the rotation carries on.
    QString skipped, passedOver;
    for (int tried = 0; tried < keep; ++tried) {
        const QString why = unusableCopyName(QDir(a.DataFolder).filePath(name), name, a.DatabaseFile);
        if (why.isEmpty())
            break;
        skipped += kParagraph + failureWithReason(databaseFileName, name, why);
        passedOver += kParagraph + why;
        if (tried + 1 == keep) {
            showFailure(skipped.mid(kParagraph.size()));
            return;
        }
        n = n % keep + 1;
        name = Backup_File_Name(a.CurrentDatabase, n);
    }
    try {
        c->copy = std::make_unique<db::LockedCopy>(a.DatabaseFile);
    } catch (const db::DbError& e) {
        showFailure(failureWithReason(databaseFileName, name, e.message()) + skipped);
        return;
    }
    c->skipped = skipped;
    c->passedOver = passedOver;
    c->countBefore = countBefore;
    c->id = ++nextCopyId;
    c->appRegName = a.AppRegName;
    c->type = a.CurrentDatabase;
    c->databaseFileName = databaseFileName;
    c->name = name;
    c->n = n;
    c->target = QDir(a.DataFolder).filePath(name);
    c->madeAt = generalDate(ui::Now());
    RunningCopy* state = c.get();
    const bool large = state->copy->size() >= kLargeRegister;
    if (large)
        showProgress(QStringLiteral("Backing up to ") + name);
    running() = std::move(c);
    const quint64 id = state->id;
    state->job = std::make_unique<ui::BackgroundJob>(
        [state, large, id](ui::JobControl& job) {
            os::CopyProgress progress;
            if (large) {
                progress = [state, id](qint64 done, qint64 total) {
                    const int percent = total > 0 ? int(done * 100 / total) : 100;
                    if (percent == state->percent)
                        return;
                    state->percent = percent;
                    const QString text = QStringLiteral("Backing up to ") + state->name + QStringLiteral(": ") +
                                         QString::number(percent) + QLatin1Char('%');
                    if (QCoreApplication* app = QCoreApplication::instance())
                        QMetaObject::invokeMethod(
                            app,
                            [id, text] {
                                if (running() && running()->id == id)
                                    showProgress(text);
                            },
                            Qt::QueuedConnection);
                };
            }
            if (const std::function<void(const QString&)> hook = copyHook())
                hook(state->target);
            try {
                state->copy->writeTo(state->target, progress, &job.stopFlag());
            } catch (const db::DbError& e) {
                // Broken off by the stop; a copy that failed of itself
                // while the stop came is still said to have failed.
                if (job.stopRequested() && e.code() == SQLITE_INTERRUPT) {
                    state->stopped = true;
                } else {
                    const std::lock_guard lock(state->mutex);
                    state->error = e.message();
                }
            }
            // A save waiting for the copy goes on from here.
            state->copy->finish();
            state->done = true;
            *state->over = true;
        },
        QCoreApplication::instance(), [id](ui::JobOutcome, const QString&) { finishCopy(id); });
}

void Check_Backups(QWidget* parent)
{
    Backup_Reminder(parent);
    Rotating_Backup();
}

}  // namespace vantor::admin
