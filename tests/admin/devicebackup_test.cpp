// Backup to an external device: temporary folders stand for the drives; the
// volume sizes are scripted where a case needs a small or full device.

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/DatabaseUtil.h"
#include "admin/DeviceBackup.h"
#include "admin/FmBackup.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    void TearDown() override { settings::setConfigHome(QString()); }

    QString work() const { return QDir(data).filePath("Rabbits_Compact.Mdb"); }
    QString onDevice() const { return QDir(device).filePath("Rabbits.mdb"); }
    qint64 workSize()
    {
        // The size of the compacted copy, made once without a device.
        msgs.expect(kNoDevice, ui::vbCancel);
        DeviceBackup::Backup_To_Device(dir.filePath("none"));
        return QFileInfo(work()).size();
    }
};

TEST_F(DeviceBackupTest, CompactedCopyGoesToTheDeviceFolder)
{
    for (const QString& setting : {device, device + "\\", device + "/"}) {
        QFile::remove(onDevice());
        QStringList steps;
        EXPECT_EQ(DeviceBackup::Backup_To_Device(setting, [&](const QString& s) { steps << s; }), Outcome::Copied);
        EXPECT_EQ(steps, QStringList({"Compacting Database", "Rabbits.mdb"}));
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
    EXPECT_EQ(DeviceBackup::Backup_To_Device(dir.filePath("gone")), Outcome::GivenUp);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    EXPECT_TRUE(QFile::exists(work()));

    // A drive letter names no folder here: no device, and no floppy prompt first.
    msgs.expect(kNoDevice, ui::vbCancel);
    EXPECT_EQ(DeviceBackup::Backup_To_Device("a:\\"), Outcome::GivenUp);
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
    EXPECT_EQ(DeviceBackup::Backup_To_Device(later), Outcome::Copied);
    EXPECT_EQ(acting.boxes, 1);
    EXPECT_EQ(animalsIn(later + "/Rabbits.mdb"), 25);
}

TEST_F(DeviceBackupTest, FloppyDrivesAskForADiskInAnyLetterCase)
{
    ScriptedSpace space(1'440'000, 1'440'000);
    msgs.expect("Backing up Rabbits.mdb to a:\r\n\r\nLoad Floppy Disk or 'Cancel'", ui::vbOKCancel | ui::vbInformation,
                "Automatic Backup", ui::vbCancel);
    EXPECT_EQ(DeviceBackup::Backup_To_Device("a:\\"), Outcome::GivenUp);
    EXPECT_EQ(space.asked, QStringList({"a:"}));
}

TEST_F(DeviceBackupTest, CopyTooLargeForTheDeviceIsNotAttempted)
{
    const qint64 size = workSize();
    ScriptedSpace space(size - 1, size - 1);
    msgs.expect("Rabbits.mdb is To Large to Backup on Backup Device\r\n\r\n"
                "Sorry - You will have to backup database another way",
                ui::vbOKOnly | ui::vbCritical, "Backup Not Completed");
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));

    // Exactly as large as the device passes.
    space.space.total = size;
    space.space.free = size;
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::Copied);
}

TEST_F(DeviceBackupTest, AnEarlierCopyCountsAsFreeSpace)
{
    const qint64 size = workSize();
    ScriptedSpace space(100 * size, size - 10);
    msgs.expect(kNoSpace, ui::vbOKCancel | ui::vbInformation, "Backup", ui::vbCancel);
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));

    // An older copy of 10 bytes makes up the difference and is replaced.
    {
        QFile old(onDevice());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("0123456789");
    }
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::Copied);
    EXPECT_EQ(animalsIn(onDevice()), 25);

    // A full copy on a full device is replaced in its own space.
    space.space.free = 0;
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::Copied);
    EXPECT_EQ(animalsIn(onDevice()), 25);

    // Not enough even so: OK asks again, Cancel gives up; the old copy stays.
    {
        QFile old(onDevice());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("0123456789");
    }
    msgs.expect(kNoSpace, ui::vbOK);
    msgs.expect(kNoSpace, ui::vbCancel);
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::GivenUp);
    EXPECT_EQ(test::fileBytes(onDevice()), "0123456789");
}

TEST_F(DeviceBackupTest, AFailingCopyOffersARetryUntilNoAndKeepsTheEarlierCopy)
{
    // A folder in the copy's place cannot be replaced by a file.
    QDir().mkpath(onDevice());
    msgs.expect(kRetry, ui::vbYesNo | ui::vbExclamation, "Backup", ui::vbYes);
    msgs.expect(kRetry, ui::vbNo);
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::GivenUp);
    EXPECT_TRUE(QFileInfo(onDevice()).isDir());
    EXPECT_EQ(QDir(device).entryList(QDir::Files | QDir::Hidden), QStringList());

    msgs.verify();

    // Retried once the cause is gone, the copy is made.
    ActingMessages acting;
    acting.onBox = [&](const ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, kRetry);
        QDir(onDevice()).removeRecursively();
        return ui::vbYes;
    };
    EXPECT_TRUE(DeviceBackup::Copy_Backup_File(work(), onDevice()));
    EXPECT_EQ(acting.boxes, 1);
    EXPECT_EQ(animalsIn(onDevice()), 25);
}

TEST_F(DeviceBackupTest, UnreadableDeviceOrSourceGivesTheInvalidPathPrompt)
{
    ScriptedSpace space(1'000'000, 1'000'000);
    space.space.error = true;
    msgs.expect(kBadPath, ui::vbOKCancel | ui::vbInformation, "Backup", ui::vbOK);
    msgs.expect(kBadPath, ui::vbCancel);
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::GivenUp);
    EXPECT_FALSE(QFile::exists(onDevice()));
}

TEST_F(DeviceBackupTest, FailedCompactionIsReportedAndTouchesNoDevice)
{
    QFile old(onDevice());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier backup");
    old.close();
    {
        QFile db(app().DatabaseFile);
        ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write(QByteArray(4096, 'z'));
    }
    msgs.expectBox(containing("Rabbits.mdb could not be compacted for the backup\r\n\r\n", "Backup Not Completed", ui::vbCritical));
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::NotCompleted);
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
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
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

// An earlier device copy with a crash journal beside it: the new copy is
// sound when read back.
TEST_F(DeviceBackupTest, CrashJournalBesideTheEarlierCopyNeverReachesTheNewOne)
{
    ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", onDevice()));
    QFile::setPermissions(onDevice(), QFile::ReadOwner | QFile::WriteOwner);
    test::leaveHotJournal(onDevice());
    ScriptedSpace space(100'000'000, 100'000'000);
    EXPECT_EQ(DeviceBackup::Backup_To_Device(device), Outcome::Copied);
    EXPECT_FALSE(QFile::exists(onDevice() + "-journal"));
    EXPECT_EQ(animalsIn(onDevice()), 25);
    EXPECT_EQ(db::Database::open(onDevice(), true)->integrityCheck(), "ok");
}

}  // namespace
}  // namespace vantor::admin
