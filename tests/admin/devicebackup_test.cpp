// Backup to an external device: temporary folders stand for the drives; the
// volume sizes are scripted where a case needs a small or full device.

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/os/ByteCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/DatabaseUtil.h"
#include "admin/DeviceBackup.h"
#include "admin/DeviceBackupRun.h"
#include "admin/FmBackup.h"
#include "support/DataFixture.h"
#include "support/HangGuard.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/SmallDisk.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <random>
#include <chrono>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace vantor::admin {
namespace {

using DeviceBackup::Outcome;
using test::ScriptedMessageService;
using test::animalsIn;
using test::containing;

const QString kNoDevice = "No Backup Device Detected\r\n\r\nLoad another and click 'OK' or 'Cancel'";
const QString kNoSpace = "Not Enough Free Space on Backup Device Disk\r\n\r\nLoad another and click 'OK' or 'Cancel'";
const QString kBadPath =
    "No Backup Device Detected or Invalid Path Given\r\n\r\nLoad another and click 'OK' or 'Cancel'";
const QString kRetry = "Error Accessing Backup Media - Retry?";

// A message service that runs an action (standing for what the user does
// while the box is up) and answers; installed over the scripted one.
struct ActingMessages : ui::MessageService {
    std::function<ui::MsgAnswer(const ui::MessageBoxRequest&)> onBox;
    int boxes = 0;
    ui::MessageService* previous;
    ActingMessages() : previous(ui::MessageService::install(this)) {}
    ~ActingMessages() override { ui::MessageService::install(previous); }
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        ++boxes;
        return onBox(box);
    }
    std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }
};

// Scripted volume sizes for the time of a test.
struct ScriptedSpace {
    DeviceBackup::DeviceSpace space;
    QStringList asked;
    ScriptedSpace(qint64 total, qint64 free)
    {
        space.total = total;
        space.free = free;
        DeviceBackup::setSpaceProbe([this](const QString& folder) {
            asked << folder;
            return space;
        });
    }
    ~ScriptedSpace() { DeviceBackup::setSpaceProbe({}); }
};

class DeviceBackupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService msgs;
    QString data, device;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        data = dir.filePath("data");
        device = dir.filePath("stick");
        QDir().mkpath(data);
        QDir().mkpath(device);
        AppState& a = app();
        a.DataFolder = data;
        a.CurrentDatabase = "Rabbits";
        a.DatabaseFile = QDir(data).filePath("Rabbits.mdb");
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", a.DatabaseFile));
        QFile::setPermissions(a.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner);
        auto db = db::Database::open(a.DatabaseFile);
        for (int i = 0; i < 25; ++i)
            db->exec("INSERT INTO Stock (Name) VALUES (?1)", {QString("Doe %1").arg(i)});
    }
    void TearDown() override
    {
        DeviceBackup::setStepHook({});
        settings::setConfigHome(QString());
    }

    // An earlier copy on the device, and a register that is no database: its
    // compaction fails.
    void spoilTheRegisterBesideAnEarlierCopy()
    {
        for (const auto& [path, bytes] : {std::pair{onDevice(), QByteArray("earlier backup")},
                                          std::pair{app().DatabaseFile, QByteArray(4096, 'z')}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
    }

    // Rows enough that the compacted copy is written as it grows (more than
    // SQLite's page cache), so its progress can be seen.
    void fillRegister()
    {
        auto db = db::Database::open(app().DatabaseFile);
        db::Transaction t(*db);
        const QString padding(900, QLatin1Char('x'));
        for (int i = 0; i < 6000; ++i)
            db->exec("INSERT INTO Stock (Name) VALUES (?1)", {QString("Buck %1 ").arg(i) + padding});
        t.commit();
    }

    QString work() const { return QDir(data).filePath("Rabbits_Compact.Mdb"); }
    // The compacted copy put on the device by the copy alone.
    Outcome copyBackupFile()
    {
        return test::runDeviceBackup(
            [&](DeviceBackup::DoneFn done) { DeviceBackup::Copy_Backup_File(work(), onDevice(), false, done); });
    }
    QString onDevice() const { return QDir(device).filePath("Rabbits.mdb"); }
    qint64 workSize()
    {
        // The size of the compacted copy, made once without a device.
        msgs.expect(kNoDevice, ui::vbCancel);
        test::backUpToDevice(dir.filePath("none"));
        return QFileInfo(work()).size();
    }
};

TEST_F(DeviceBackupTest, CompactedCopyGoesToTheDeviceFolder)
{
    for (const QString& setting : {device, device + "\\", device + "/"}) {
        QFile::remove(onDevice());
        QStringList steps;
        EXPECT_EQ(test::backUpToDevice(setting, [&](const QString& s) { steps << s; }), Outcome::Copied);
        EXPECT_EQ(steps, QStringList({"Compacting Database", "Checking Database", "Rabbits.mdb"}));
        EXPECT_EQ(animalsIn(onDevice()), 25);
        EXPECT_TRUE(checkLivestockFile(onDevice()));
        // The compacted work copy stays in the data folder.
        EXPECT_EQ(test::fileBytes(work()), test::fileBytes(onDevice()));
    }
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(QDir(device).entryList(QDir::Files | QDir::Hidden), QStringList({"Rabbits.mdb"}));
}

TEST_F(DeviceBackupTest, MissingDeviceIsPromptedUntilCancelled)
{
    msgs.expect(kNoDevice, ui::vbOKCancel | ui::vbInformation, "Backup", ui::vbOK);
    msgs.expect(kNoDevice, ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice(dir.filePath("gone")), Outcome::GivenUp);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    EXPECT_TRUE(QFile::exists(work()));

    // A drive letter names no folder here: no device, and no floppy prompt first.
    msgs.expect(kNoDevice, ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice("a:\\"), Outcome::GivenUp);
}

TEST_F(DeviceBackupTest, DeviceLoadedWhileThePromptIsUpGetsTheCopy)
{
    const QString later = dir.filePath("later");
    ActingMessages acting;
    acting.onBox = [&](const ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, kNoDevice);
        QDir().mkpath(later);  // the user plugs the stick in, then OK
        return ui::vbOK;
    };
    EXPECT_EQ(test::backUpToDevice(later), Outcome::Copied);
    EXPECT_EQ(acting.boxes, 1);
    EXPECT_EQ(animalsIn(later + "/Rabbits.mdb"), 25);
}

TEST_F(DeviceBackupTest, FloppyDrivesAskForADiskInAnyLetterCase)
{
    ScriptedSpace space(1'440'000, 1'440'000);
    msgs.expect("Backing up Rabbits.mdb to a:\r\n\r\nLoad Floppy Disk or 'Cancel'", ui::vbOKCancel | ui::vbInformation,
                "Automatic Backup", ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice("a:\\"), Outcome::GivenUp);
    EXPECT_EQ(space.asked, QStringList({"a:"}));
}

TEST_F(DeviceBackupTest, CopyTooLargeForTheDeviceIsNotAttempted)
{
    const qint64 size = workSize();
    ScriptedSpace space(size - 1, size - 1);
    msgs.expect("Rabbits.mdb is To Large to Backup on Backup Device\r\n\r\n"
                "Sorry - You will have to backup database another way",
                ui::vbOKOnly | ui::vbCritical, "Backup Not Completed");
    EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));

    // Exactly as large as the device passes.
    space.space.total = size;
    space.space.free = size;
    EXPECT_EQ(test::backUpToDevice(device), Outcome::Copied);
}

TEST_F(DeviceBackupTest, AnEarlierCopyCountsAsFreeSpace)
{
    const qint64 size = workSize();
    ScriptedSpace space(100 * size, size - 10);
    msgs.expect(kNoSpace, ui::vbOKCancel | ui::vbInformation, "Backup", ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));

    // An older copy of 10 bytes makes up the difference and is replaced.
    {
        QFile old(onDevice());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("0123456789");
    }
    EXPECT_EQ(test::backUpToDevice(device), Outcome::Copied);
    EXPECT_EQ(animalsIn(onDevice()), 25);

    // A full copy on a full device is replaced in its own space.
    space.space.free = 0;
    EXPECT_EQ(test::backUpToDevice(device), Outcome::Copied);
    EXPECT_EQ(animalsIn(onDevice()), 25);

    // Not enough even so: OK asks again, Cancel gives up; the old copy stays.
    {
        QFile old(onDevice());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("0123456789");
    }
    msgs.expect(kNoSpace, ui::vbOK);
    msgs.expect(kNoSpace, ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
    EXPECT_EQ(test::fileBytes(onDevice()), "0123456789");
}

// The retry question comes after the cause, so the breeder knows what to
// mend.
TEST_F(DeviceBackupTest, AFailingCopyOffersARetryUntilNoAndKeepsTheEarlierCopy)
{
    // A folder in the copy's place cannot be replaced by a file.
    QDir().mkpath(onDevice());
    const QString cause = onDevice() + " is a folder, not a file: it cannot be replaced by a copy\r\n\r\n" + kRetry;
    msgs.expectBox(containing(cause, "Backup", ui::vbExclamation, ui::vbYes));
    msgs.expectBox(containing(cause, "Backup", ui::vbExclamation, ui::vbNo));
    EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
    EXPECT_TRUE(QFileInfo(onDevice()).isDir());
    EXPECT_EQ(QDir(device).entryList(QDir::Files | QDir::Hidden), QStringList());
    msgs.verify();
    EXPECT_TRUE(msgs.shown().back().text.endsWith(cause));

    // Retried once the cause is gone, the copy is made.
    ActingMessages acting;
    acting.onBox = [&](const ui::MessageBoxRequest& box) {
        EXPECT_TRUE(box.text.endsWith(cause)) << box.text.toStdString();
        QDir(onDevice()).removeRecursively();
        return ui::vbYes;
    };
    EXPECT_EQ(copyBackupFile(), Outcome::Copied);
    EXPECT_EQ(acting.boxes, 1);
    EXPECT_EQ(animalsIn(onDevice()), 25);
}

// The finished copy removed by another program before it is put in place:
// the box says so, and the earlier copy stays.
TEST_F(DeviceBackupTest, ACopyRemovedByAnotherProgramIsNamedAsTheCause)
{
    ASSERT_TRUE(test::backUpToDevice(device) == Outcome::Copied);
    const QByteArray earlier = test::fileBytes(onDevice());
    os::setReplacementCheckHook([&](const QString&) {
        for (const QString& name : QDir(device).entryList(QDir::Files | QDir::Hidden))
            if (os::isTemporaryName(name))
                QFile::remove(device + "/" + name);
    });
    msgs.expectBox(containing("was removed by another program before it could be given the name " +
                                  QDir::toNativeSeparators(onDevice()),
                              "Backup", ui::vbExclamation, ui::vbNo));
    EXPECT_EQ(copyBackupFile(), Outcome::GivenUp);
    os::setReplacementCheckHook({});
    msgs.verify();
    EXPECT_EQ(test::fileBytes(onDevice()), earlier);
}

// A link in the copy's place on the device is never written through, as
// the rotating copy never is: the backup says why and gives up, and the
// link and the file it names stay as they were. A link put there after the
// device was looked at is refused by the copy itself.
TEST_F(DeviceBackupTest, ALinkInTheCopysPlaceIsRefusedWithTheReason)
{
    QTemporaryDir elsewhere;
    const QString named = elsewhere.filePath("Accounts.mdb");
    {
        QFile f(named);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the breeder's accounts");
    }
    const QString refusal = onDevice() + " is a link to " + named + ".\r\n\r\nVantor never writes a copy through a link.";
    for (const QString& to : {named, elsewhere.filePath("missing.mdb")}) {
        SCOPED_TRACE(to.toStdString());
        QFile::remove(onDevice());
        ASSERT_TRUE(QFile::link(to, onDevice()));
        msgs.expect("Rabbits.mdb was not copied to the backup device.\r\n\r\n" +
                        QString(refusal).replace(named, to),
                    ui::vbOKOnly | ui::vbCritical, "Backup Not Completed");
        EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
        msgs.verify();
        EXPECT_EQ(QFileInfo(onDevice()).symLinkTarget(), to);
        EXPECT_EQ(QDir(device).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Rabbits.mdb"});
    }
    QFile::remove(onDevice());
    ASSERT_TRUE(QFile::link(named, onDevice()));
    msgs.expectBox(containing(refusal + "\r\n\r\n" + kRetry, "Backup", ui::vbExclamation, ui::vbNo));
    EXPECT_EQ(copyBackupFile(), Outcome::GivenUp);
    msgs.verify();
    EXPECT_EQ(test::fileBytes(named), "the breeder's accounts");
    EXPECT_TRUE(QFileInfo(onDevice()).isSymLink());
}

TEST_F(DeviceBackupTest, UnreadableDeviceOrSourceGivesTheInvalidPathPrompt)
{
    ScriptedSpace space(1'000'000, 1'000'000);
    space.space.error = true;
    msgs.expect(kBadPath, ui::vbOKCancel | ui::vbInformation, "Backup", ui::vbOK);
    msgs.expect(kBadPath, ui::vbCancel);
    EXPECT_EQ(test::backUpToDevice(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));
}

TEST_F(DeviceBackupTest, FailedCompactionIsReportedAndTouchesNoDevice)
{
    ASSERT_NO_FATAL_FAILURE(spoilTheRegisterBesideAnEarlierCopy());
    msgs.expectBox(containing("Rabbits.mdb could not be compacted for the backup\r\n\r\n", "Backup Not Completed", ui::vbCritical));
    EXPECT_EQ(test::backUpToDevice(device), Outcome::NotCompleted);
    EXPECT_EQ(test::fileBytes(onDevice()), "earlier backup");
    EXPECT_FALSE(QFile::exists(work()));
}

TEST_F(DeviceBackupTest, WindowShowsTheDeviceRunsOnceAndCloses)
{
    settings::SaveSetting("Vantor", "Options", "BackupDrive", device);
    FmBackup::registerWindow();
    EXPECT_TRUE(ui::WindowRegistry::has("FmBackup"));

    FmBackup w;
    EXPECT_EQ(w.windowTitle(), "Backup to External Device");
    EXPECT_EQ(w.BackupDevice, device);
    EXPECT_EQ(w.LblBuDevice->text(), "Backing up to " + device);
    EXPECT_TRUE(w.LblBuDevice->font().bold());
    w.Form_Activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.result() == int(QDialog::Accepted); }, 30000));
    EXPECT_EQ(w.outcome(), Outcome::Copied);
    EXPECT_EQ(w.LblFile->text(), "Rabbits.mdb");
    EXPECT_EQ(animalsIn(onDevice()), 25);

    QFile::remove(onDevice());
    w.Form_Activate();  // only once
    EXPECT_FALSE(QFile::exists(onDevice()));
}

TEST_F(DeviceBackupTest, WindowShownByTheLauncherDoesItsWorkOnActivation)
{
    settings::SaveSetting("Vantor", "Options", "BackupDrive", device);
    FmBackup::registerWindow();
    ui::QtWindowLauncher launcher;
    EXPECT_EQ(launcher.showModal("FmBackup"), int(QDialog::Accepted));
    EXPECT_EQ(animalsIn(onDevice()), 25);
}

}  // namespace
}  // namespace vantor::admin

namespace vantor::admin {
namespace {

// The name a backup's copy in the making has on the device.
QString partialName()
{
    return ".Rabbits.mdb." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial";
}

// What is on the device besides the folders.
QStringList filesOn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.sort();
    return names;
}

// A stick with room for about three copies, filled by three backups stopped
// half way: the next backup removes what they left (only regular files of
// this user with the name of a copy in the making, never a link, a folder or
// another user's file) before it counts the room, and makes its copy.
TEST_F(DeviceBackupTest, WhatBackupsStoppedHalfWayLeftGoesBeforeTheRoomIsCounted)
{
    const qint64 size = workSize();
    test::SmallDisk stick(3 * size + size / 2);
    if (!stick.mounted())
        GTEST_SKIP() << stick.why();
    for (int i = 0; i < 3; ++i) {
        QFile f(stick.filePath(partialName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(size, 'h')), size);
    }
    QFile(stick.filePath(partialName() + "-journal")).open(QIODevice::WriteOnly);
    const QString keep = stick.filePath("keep.txt");
    QFile(keep).open(QIODevice::WriteOnly);
    const QString link = partialName();
    ASSERT_TRUE(QFile::link(keep, stick.filePath(link)));
    const QString folder = partialName();
    ASSERT_TRUE(QDir(stick.path()).mkdir(folder));
    QStringList expected{"Rabbits.mdb", "keep.txt", link};
    if (::geteuid() == 0) {
        const QString others = partialName();
        QFile(stick.filePath(others)).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chown(QFile::encodeName(stick.filePath(others)).constData(), 65534, 65534), 0);
        expected << others;
    }
    expected.sort();
    ASSERT_LT(stick.room(), size);

    EXPECT_EQ(test::backUpToDevice(stick.path()), Outcome::Copied);
    msgs.verify();
    EXPECT_EQ(filesOn(stick.path()), expected);
    EXPECT_TRUE(QFileInfo(stick.filePath(folder)).isDir());
    EXPECT_EQ(animalsIn(stick.filePath("Rabbits.mdb")), 25);
}

// The backup killed at random moments, in the compaction, the check or the
// copy to the device, and in the copy once it is complete but not yet in
// place: the copy on the device is always a sound one, and the next backup
// leaves nothing on the device but its copy.
TEST_F(DeviceBackupTest, ABackupKilledAtAnyMomentLeavesTheNextOneACleanDevice)
{
    fillRegister();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(test::backUpToDevice(device), Outcome::Copied);
    const qint64 whole = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
    std::mt19937 random(45);
    int killed = 0, leftBehind = 0;
    for (int i = 0; i < 30; ++i) {
        const bool beforeTheRename = i % 3 == 2;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (beforeTheRename)
                os::setReplacementCheckHook([&](const QString& target) {
                    if (target == onDevice())
                        ::raise(SIGKILL);
                });
            test::backUpToDevice(device);
            ::_exit(0);
        }
        if (!beforeTheRename) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % whole));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
            if (waited == 30000) {
                ::kill(child, SIGKILL);  // hung: never meant to
                ADD_FAILURE() << "backup " << i << " did not end";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        killed += WIFSIGNALED(status);
        const QStringList files = filesOn(device);
        leftBehind += files.size() > 1;
        if (files.contains("Rabbits.mdb")) {
            EXPECT_EQ(db::Database::open(onDevice(), true)->integrityCheck(), "ok") << "after kill " << i;
        }
        if (i % 5 == 4) {
            ASSERT_EQ(test::backUpToDevice(device), Outcome::Copied);
            EXPECT_EQ(filesOn(device), QStringList{"Rabbits.mdb"}) << "after kill " << i;
            EXPECT_EQ(animalsIn(onDevice()), 6025);
        }
    }
    msgs.verify();
    // The ten kills before the rename always land; of the kills at random
    // moments, a busy machine lets some backups end first.
    EXPECT_GE(killed, 13);
    EXPECT_GE(leftBehind, 10) << "the kills hardly ever left a copy in the making";
}

// An earlier device copy with a crash journal beside it: the new copy is
// sound when read back.
TEST_F(DeviceBackupTest, CrashJournalBesideTheEarlierCopyNeverReachesTheNewOne)
{
    ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", onDevice()));
    QFile::setPermissions(onDevice(), QFile::ReadOwner | QFile::WriteOwner);
    test::leaveHotJournal(onDevice());
    ScriptedSpace space(100'000'000, 100'000'000);
    EXPECT_EQ(test::backUpToDevice(device), Outcome::Copied);
    EXPECT_FALSE(QFile::exists(onDevice() + "-journal"));
    EXPECT_EQ(animalsIn(onDevice()), 25);
    EXPECT_EQ(db::Database::open(onDevice(), true)->integrityCheck(), "ok");
}

}  // namespace
}  // namespace vantor::admin

namespace vantor::admin {
namespace {

// The window as the reminder shows it: modal, through the launcher, left to
// do its work and close itself.
struct ShownByTheReminder {
    test::ScriptedWindowLauncher launcher;
    FmBackup* window = nullptr;  // while it is up
    // As the window was when it closed.
    bool closed = false;
    Outcome outcome = Outcome::GivenUp;
    QString lastStep;
    bool barLeftShown = true;
    ShownByTheReminder()
    {
        FmBackup::registerWindow();
        launcher.onShow("FmBackup", [this](QDialog* w) {
            window = qobject_cast<FmBackup*>(w);
            w->show();
            closed = QTest::qWaitFor([w] { return !w->isVisible(); }, 30000);
            outcome = window->outcome();
            lastStep = window->LblFile->text();
            barLeftShown = window->Progress->isVisible();
            window = nullptr;
            return w->result();
        });
    }
    ~ShownByTheReminder() { ui::WindowRegistry::remove("FmBackup"); }
};

// Holds the worker where the hook is called until the window's thread lets
// it go (or a long while has passed, so a failing test cannot hang).
struct Hold {
    std::atomic<int> at{-2};
    std::atomic<bool> go{false};
    void wait(int percent)
    {
        at = percent;
        test::waitOnThisThread([&] { return go.exchange(false); });
        at = -2;
    }
};

// While the compacted copy is made the window is painted, centred on the
// screen and shows its step with the progress; it closes when the copy is
// on the device, saying nothing.
TEST_F(DeviceBackupTest, WindowIsPaintedCentredAndShowsTheProgressWhileTheCopyIsMade)
{
    fillRegister();
    settings::SaveSetting("Vantor", "Options", "BackupDrive", device);
    Hold hold;
    std::atomic<bool> heldMidway{false};
    constexpr int kCheckBegins = -3;
    DeviceBackup::setStepHook([&](DeviceBackup::Step step, int percent) {
        if (step == DeviceBackup::Step::Check && percent == 0)
            hold.wait(kCheckBegins);
        else if (step == DeviceBackup::Step::Compaction &&
                 (percent == 0 || (percent < 100 && !heldMidway.exchange(true))))
            hold.wait(percent);
    });
    ShownByTheReminder shown;

    // Checked on the window's thread while the worker is held: the event
    // loop runs meanwhile, or these checks would never happen.
    int checks = 0, midway = -1;
    QImage atStart;
    QString stepAtStart, stepAtCheck;
    bool busyAtCheck = false;
    bool barShown = false, stayedUp = false;
    QPoint offCentre(1000, 1000);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        FmBackup* w = shown.window;
        if (!w || !w->isVisible())
            return;
        const int at = hold.at;
        if (at == 0 && checks == 0) {
            stepAtStart = w->LblFile->text();
            barShown = w->Progress->isVisible();
            atStart = w->grab().toImage();
            offCentre = w->frameGeometry().center() - w->screen()->availableGeometry().center();
            // Neither Escape nor the close box ends it while it works.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
            w->close();
            stayedUp = w->isVisible();
            ++checks;
            hold.go = true;
        } else if (at > 0 && checks == 1 && w->Progress->value() == at) {
            midway = w->Progress->value();
            ++checks;
            hold.go = true;
        } else if (at == kCheckBegins && checks == 2) {
            // The check of the compacted copy names itself, with its bar
            // back at the start of a percentage.
            stepAtCheck = w->LblFile->text();
            busyAtCheck = w->Progress->isVisible() && w->Progress->maximum() == 100 && w->Progress->value() == 0;
            ++checks;
            hold.go = true;
        }
    });
    probe.start(5);
    EXPECT_EQ(shown.launcher.showModal("FmBackup"), int(QDialog::Accepted));
    probe.stop();

    EXPECT_EQ(checks, 3);
    EXPECT_EQ(stepAtStart, "Compacting Database");
    EXPECT_EQ(stepAtCheck, "Checking Database");
    EXPECT_TRUE(busyAtCheck);
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(stayedUp);
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    ASSERT_FALSE(atStart.isNull());
    // Painted: mostly the window's own background, with the labels' text on it.
    int dark = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < atStart.height(); ++y)
        for (int x = 0; x < atStart.width(); ++x) {
            const QColor c = atStart.pixelColor(x, y);
            dark += c.lightness() < 40;
            colours.insert(c.rgb());
        }
    EXPECT_LT(dark, atStart.width() * atStart.height() / 4);
    EXPECT_GT(colours.size(), 10);
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 100);

    EXPECT_TRUE(shown.closed);
    EXPECT_EQ(shown.outcome, Outcome::Copied);
    EXPECT_EQ(shown.lastStep, "Rabbits.mdb");
    EXPECT_FALSE(shown.barLeftShown);
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(animalsIn(onDevice()), 6025);
    EXPECT_EQ(db::Database::open(onDevice(), true)->integrityCheck(), "ok");
}

// A register large enough that each step of the backup takes a good while
// here (the compaction about a second, the check some seconds, the walk
// over every page that the check begins with alone more than half a
// second): a stop the step does not look at shows as a late return.
void growRegister(int animals)
{
    auto db = db::Database::open(app().DatabaseFile);
    db->exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                 "INSERT INTO Stock (Name, Status, Breeder, Colour, \"Type\", Sire, Dam, Notes) "
                 "SELECT 'Doe ' || i, 'S' || (i % 9), 'Breeder ' || (i % 300), 'Col' || (i % 20), 'T' || (i % 12), "
                 "i / 3, i / 4, hex(randomblob(30)) FROM n"),
             {animals});
}

using Clock = std::chrono::steady_clock;
qint64 msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The program's end (as File > Exit and a signal end it) stops the backup
// at the start and in the middle of the compaction and of the check of the
// compacted copy, and in the copy to the device: the step where the end came
// goes no further, the backup's work returns, hands nothing over (the end lets
// its caller go no further) and says nothing; the register is as it was, the
// earlier copy on the device is as it was, and no half file stays on the
// device or in the data folder.
TEST_F(DeviceBackupTest, TheProgramsEndStopsTheBackupMidStepAndLeavesTheDeviceAsItWas)
{
    // A whole backup first: the earlier copy, and how long each step takes.
    // Too small a register and a step could end before the end is asked: it
    // grows until each step lasts long enough, however fast the machine.
    QMap<QString, qint64> took;
    int grown = 0;
    while (took.value("Compacting Database") < 600 || took.value("Checking Database") < 1500) {
        ASSERT_LT(grown, 4800000) << "the register never grew slow enough to tell";
        const int more = grown == 0 ? 300000 : grown;
        growRegister(more);
        grown += more;
        took.clear();
        QString stepNow;
        Clock::time_point stepBegan = Clock::now();
        ASSERT_EQ(test::backUpToDevice(device,
                                       [&](const QString& step) {
                                           if (!stepNow.isEmpty())
                                               took[stepNow] = msSince(stepBegan);
                                           stepNow = step;
                                           stepBegan = Clock::now();
                                       }),
                  Outcome::Copied);
        std::printf("%d animals: compaction %lld ms, check %lld ms\n", grown, took.value("Compacting Database"),
                    took.value("Checking Database"));
    }
    const int animals = animalsIn(app().DatabaseFile);
    db::Database::open(app().DatabaseFile)->exec("INSERT INTO Stock (Name) VALUES ('Later')");
    const QByteArray registerBytes = test::fileBytes(app().DatabaseFile);
    const QByteArray earlier = test::fileBytes(onDevice());
    const auto all = QDir::Files | QDir::Hidden | QDir::System;
    const QStringList onDeviceBefore = QDir(device).entryList(all, QDir::Name);

    using DeviceBackup::Step;
    constexpr int kBegins = -1;  // as the step's work begins (on the worker)
    const struct {
        const char* name;
        Step step;
        int percent;  // the end comes once the bar shows this much of the step
    } cases[] = {
        {"compaction begins", Step::Compaction, kBegins}, {"compaction midway", Step::Compaction, 40},
        {"check begins", Step::Check, kBegins},           {"check midway", Step::Check, 40},
        {"copy midway", Step::Copy, kBegins},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> asked{false};
        std::atomic<int> lastPercent{0};  // of the step where the end comes
        bool held = false;
        // The program's end, asked on the windows' thread.
        auto endNow = [&] {
            if (asked.exchange(true))
                return;
            ui::requestProgramEnd(0);
        };
        // At the start of a step, or past the point where the bar asks for
        // the end midway: the worker waits until the end is asked, so the
        // step has work left however slow the windows' thread is.
        DeviceBackup::setStepHook([&](Step step, int percent) {
            if (step == c.step)
                lastPercent = percent;
            if (step != c.step || asked || held)
                return;
            if (c.percent == kBegins ? (step == Step::Copy ? percent < 1 : percent != 0) : percent < c.percent + 10)
                return;
            held = true;
            QMetaObject::invokeMethod(qApp, endNow, Qt::QueuedConnection);
            for (int i = 0; i < test::kHangMs && !asked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const QString stepText = c.step == Step::Compaction ? "Compacting Database"
                                 : c.step == Step::Check    ? "Checking Database"
                                                            : "Rabbits.mdb";
        QString shownStep;
        std::optional<Outcome> handedOver;
        DeviceBackup::Backup_To_Device(
            device, [&](Outcome o) { handedOver = o; }, [&](const QString& step) { shownStep = step; },
            [&](int percent) {
                // Midway: the bar on the windows' thread has come so far.
                if (c.percent != kBegins && shownStep == stepText && percent >= c.percent)
                    endNow();
            });
        // The windows' events, as the program's loop handles them, until the
        // end has come and the work has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !ui::jobsRunning(); }, 120000));
        DeviceBackup::setStepHook({});
        QCoreApplication::processEvents();

        EXPECT_LT(lastPercent.load(), 100) << "the step ran to its end after the end was asked";
        EXPECT_FALSE(handedOver) << "the backup went on after the end";
        EXPECT_TRUE(msgs.shown().empty());
        EXPECT_TRUE(test::fileBytes(app().DatabaseFile) == registerBytes) << "the register changed";
        EXPECT_EQ(test::fileBytes(onDevice()), earlier);
        EXPECT_EQ(QDir(device).entryList(all, QDir::Name), onDeviceBefore);
        for (const QString& name : QDir(data).entryList(all))
            EXPECT_FALSE(os::isTemporaryName(name)) << name.toStdString();
        // The compacted copy is left once it is whole.
        EXPECT_EQ(QFile::exists(work()), c.step != Step::Compaction);
        ui::resetProgramEnd();
    }
    EXPECT_EQ(db::Database::open(app().DatabaseFile, true)->integrityCheck(), "ok");
    EXPECT_EQ(animalsIn(app().DatabaseFile), animals + 1);
}

// A compaction that fails on the worker is said on the window's thread and
// the window closes all the same; the device keeps its earlier copy.
TEST_F(DeviceBackupTest, FailureOnTheWorkerIsSaidAndTheWindowCloses)
{
    settings::SaveSetting("Vantor", "Options", "BackupDrive", device);
    ASSERT_NO_FATAL_FAILURE(spoilTheRegisterBesideAnEarlierCopy());
    std::thread::id workedOn;
    DeviceBackup::setStepHook([&](DeviceBackup::Step, int) { workedOn = std::this_thread::get_id(); });
    msgs.expectBox(containing("Rabbits.mdb could not be compacted for the backup\r\n\r\n", "Backup Not Completed",
                              ui::vbCritical));
    ShownByTheReminder shown;
    EXPECT_EQ(shown.launcher.showModal("FmBackup"), int(QDialog::Accepted));
    msgs.verify();
    EXPECT_NE(workedOn, std::thread::id());
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_TRUE(shown.closed);
    EXPECT_EQ(shown.outcome, Outcome::NotCompleted);
    EXPECT_EQ(test::fileBytes(onDevice()), "earlier backup");
    EXPECT_FALSE(QFile::exists(work()));
}

}  // namespace
}  // namespace vantor::admin
