// The backup reminder and the rotating backup copies over many openings.

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "admin/Backups.h"
#include "admin/OptionsLogic.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantor::admin {
namespace {

using settings::GetSetting;
using settings::SaveSetting;
using test::ScriptedMessageService;
using test::ScriptedWindowLauncher;
using test::animalsIn;

const QString kReminder =
    "It is time to Backup your database : Rabbits.mdb \r\r(Note: This option can be disabled from the Options Menu)";

class Backups : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService msgs;
    ScriptedWindowLauncher windows;
    test::FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5))};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        AppState& a = app();
        a.DataFolder = dir.filePath("data");
        QDir().mkpath(a.DataFolder);
        a.CurrentDatabase = "Rabbits";
        a.DatabaseFile = QDir(a.DataFolder).filePath("Rabbits.mdb");
        a.DateFormat = "dd/MM/yyyy";
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", a.DatabaseFile));
        QFile::setPermissions(a.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner);
        auto db = db::Database::open(a.DatabaseFile);
        db->exec("INSERT INTO Stock (Name) VALUES ('Bella')");
        // A chosen backup device: the reminder is offered only once there is one.
        QDir().mkpath(dir.filePath("stick"));
        put("Options", "BackupDrive", dir.filePath("stick"));
    }
    void TearDown() override { settings::setConfigHome(QString()); }

    void put(const QString& section, const QString& key, const QString& value)
    {
        ASSERT_TRUE(SaveSetting("Vantor", section, key, value));
    }
    QString get(const QString& section, const QString& key) const
    {
        return GetSetting("Vantor", section, key, "<absent>");
    }
    QString copyPath(int n) const { return QDir(app().DataFolder).filePath(Backup_File_Name("Rabbits", n)); }
};

TEST_F(Backups, ReminderComesAtEveryNthOpening)
{
    put("Options", "RemindBackup", "1");
    put("Options", "RemindEvery", "3");
    put("Options", "AutoFloppyBackup", "0");
    QList<int> reminded;
    for (int opening = 1; opening <= 9; ++opening) {
        const std::size_t before = msgs.shown().size();
        if (opening % 3 == 0)
            msgs.expect(kReminder, ui::vbOKCancel | ui::vbInformation, "Automatic Backup Reminder", ui::vbOK);
        Check_Backups();
        if (msgs.shown().size() > before)
            reminded << opening;
    }
    EXPECT_EQ(reminded, QList<int>({3, 6, 9}));
    EXPECT_EQ(get("Rabbits", "FloppyBackupCount"), "1");
    EXPECT_TRUE(windows.launched().isEmpty());
}

TEST_F(Backups, AcceptedReminderStartsTheDeviceBackupAndCancelDoesNot)
{
    put("Options", "RemindBackup", "1");
    put("Options", "RemindEvery", "1");
    windows.onShow("FmBackup", [](QDialog*) { return int(QDialog::Accepted); });

    msgs.expect(kReminder, ui::vbCancel);
    Check_Backups();  // every 1: the counter starts from 1, so the first opening reminds
    EXPECT_TRUE(windows.launched().isEmpty());
    EXPECT_EQ(get("Rabbits", "FloppyBackupCount"), "1");

    msgs.expect(kReminder, ui::vbOK);
    Check_Backups();
    EXPECT_EQ(windows.launched(), QStringList{"FmBackup"});

    put("Options", "RemindBackup", "0");
    Check_Backups();
    EXPECT_EQ(msgs.shown().size(), 2u);
}

// Without a chosen device (never set, cleared, or "A:" kept from the old
// default) the reminder stays silent and the rotating copy is still made;
// once a folder is chosen the reminder offers the device backup.
TEST_F(Backups, WithoutAChosenDeviceOnlyTheRotatingCopyIsMade)
{
    put("Options", "RemindBackup", "1");
    put("Options", "RemindEvery", "1");
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "1");
    windows.onShow("FmBackup", [](QDialog*) { return int(QDialog::Accepted); });

    for (const char* stored : {"<absent>", "", "A:", "a:"}) {
        SCOPED_TRACE(stored);
        if (QString(stored) == "<absent>")
            settings::DeleteSetting("Vantor", "Options", "BackupDrive");
        else
            put("Options", "BackupDrive", stored);
        QFile::remove(copyPath(2));
        put("Rabbits", "BackUpCycle", "1");
        Check_Backups();
        EXPECT_TRUE(msgs.shown().empty());
        EXPECT_TRUE(windows.launched().isEmpty());
        EXPECT_EQ(animalsIn(copyPath(2)), 1);
    }

    put("Options", "BackupDrive", dir.filePath("stick"));
    msgs.expect(kReminder, ui::vbOKCancel | ui::vbInformation, "Automatic Backup Reminder", ui::vbOK);
    Check_Backups();
    msgs.verify();
    EXPECT_EQ(windows.launched(), QStringList{"FmBackup"});
}

// Options never saved mean what the options window shows for them: twelve
// openings on a fresh store do exactly what they do once the shown values
// have been saved with OK (a copy at every opening, five kept, the reminder
// at the 10th).
TEST_F(Backups, AbsentOptionsActAsTheValuesTheOptionsWindowShows)
{
    windows.onShow("FmBackup", [](QDialog*) { return int(QDialog::Accepted); });
    const auto twelveOpenings = [&] {
        QStringList happened;
        for (int opening = 1; opening <= 12; ++opening) {
            const std::size_t before = msgs.shown().size();
            if (opening == 10)
                msgs.expect(kReminder, ui::vbOKCancel | ui::vbInformation, "Automatic Backup Reminder", ui::vbOK);
            Check_Backups();
            happened << QString::number(opening) + ":" + get("Rabbits", "BackUpCycle") +
                            (msgs.shown().size() > before ? " reminded" : "");
        }
        msgs.verify();
        return happened;
    };
    const QStringList absent = twelveOpenings();
    EXPECT_EQ(absent, QStringList({"1:2", "2:3", "3:4", "4:5", "5:1", "6:2", "7:3", "8:4", "9:5",
                                   "10:1 reminded", "11:2", "12:3"}));
    EXPECT_EQ(windows.launched(), QStringList{"FmBackup"});
    EXPECT_FALSE(QFile::exists(copyPath(6)));

    // The same twelve openings after OK in the window as it loads.
    settings::DeleteSetting("Vantor", "Rabbits");
    app().OptionsSection = "Rabbits\\Options";
    options::OptionsValues shown = options::Load_Options({});
    options::Save_Options(shown);
    ASSERT_EQ(get("Options", "AutoBackup"), "1");
    ASSERT_EQ(get("Options", "RemindEvery"), "10");
    EXPECT_EQ(twelveOpenings(), absent);
}

TEST_F(Backups, RotatingCopiesAreNumberedInTurnAndRecorded)
{
    put("Options", "RemindBackup", "0");
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "3");
    put("Options", "KeepBackUps", "5");
    QList<int> copiedAt, numbers;
    for (int opening = 1; opening <= 17; ++opening) {
        const QString cycleBefore = get("Rabbits", "BackUpCycle");
        Check_Backups();
        const QString cycle = get("Rabbits", "BackUpCycle");
        if (cycle != cycleBefore) {
            copiedAt << opening;
            numbers << cycle.toInt();
        }
    }
    EXPECT_EQ(copiedAt, QList<int>({2, 5, 8, 11, 14, 17}));
    EXPECT_EQ(numbers, QList<int>({2, 3, 4, 5, 1, 2}));
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(animalsIn(copyPath(n)), 1) << n;
        EXPECT_EQ(get("Rabbits", "Backup " + QString::number(n)),
                  Backup_File_Name("Rabbits", n) + " - 14/03/2026 09:30:05")
            << n;
    }
    EXPECT_FALSE(QFile::exists(copyPath(6)));
    EXPECT_EQ(get("Rabbits", "BackupCount"), "0");
    // No stray work files in the data folder.
    EXPECT_EQ(QDir(app().DataFolder).entryList(QDir::Files).size(), 6);
}

TEST_F(Backups, FirstCopyWithAbsentCountersIsNumberTwoAtTheFirstOpening)
{
    put("Options", "AutoBackup", "1");
    Check_Backups();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
    EXPECT_EQ(get("Rabbits", "Backup 2"), "Rabbits_2.mdb - 14/03/2026 09:30:05");
}

TEST_F(Backups, FewerCopiesKeptRestartsTheCycleAndLeavesTheOthers)
{
    put("Options", "AutoBackup", "1");
    put("Options", "KeepBackUps", "3");
    put("Rabbits", "BackUpCycle", "4");
    put("Rabbits", "Backup 4", "Rabbits_4.mdb - old");
    put("Rabbits", "Backup 5", "Rabbits_5.mdb - old");
    for (int n : {4, 5})
        ASSERT_TRUE(QFile::copy(app().DatabaseFile, copyPath(n)));

    Check_Backups();

    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "1");
    EXPECT_TRUE(QFile::exists(copyPath(1)));
    EXPECT_TRUE(QFile::exists(copyPath(4)));
    EXPECT_TRUE(QFile::exists(copyPath(5)));
    EXPECT_EQ(get("Rabbits", "Backup 4"), "Rabbits_4.mdb - old");
    EXPECT_EQ(get("Rabbits", "Backup 5"), "Rabbits_5.mdb - old");
}

TEST_F(Backups, ExistingCopyWithTheNumberDueIsReplaced)
{
    put("Options", "AutoBackup", "1");
    {
        QFile f(copyPath(2));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an old copy");
    }
    Check_Backups();
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
}

TEST_F(Backups, PromptAnsweredNoMakesNoCopyUntilAnotherFullPeriod)
{
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "2");
    put("Options", "PromptBackup", "1");
    const QString ask = "Backup Rabbits Database Now?";

    msgs.expect(ask, ui::vbYesNo, "Automatic Database Backup", ui::vbNo);
    Check_Backups();  // opening 1: count 2, due
    EXPECT_FALSE(QFile::exists(copyPath(2)));
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
    EXPECT_EQ(get("Rabbits", "BackupCount"), "0");

    Check_Backups();  // count 1: not due, no question
    msgs.expect(ask, ui::vbYes);
    Check_Backups();  // due again
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
}

TEST_F(Backups, FailedCopyLosesNothingAndSaysSo)
{
    put("Options", "AutoBackup", "1");
    Check_Backups();  // copy 2 made from the sound database
    ASSERT_EQ(animalsIn(copyPath(2)), 1);

    // The database can no longer be read: the copy due (3) fails.
    QFile::copy(copyPath(2), copyPath(3));
    const QByteArray before = [&] {
        QFile f(app().DatabaseFile);
        f.open(QIODevice::ReadWrite);
        f.resize(0);
        f.write(QByteArray(2048, 'z'));
        f.close();
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_3.mdb", ui::vbOKOnly | ui::vbCritical, "Backup Failed");
    Check_Backups();
    msgs.verify();

    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(get("Rabbits", "Backup 3"), "<absent>");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
    EXPECT_EQ(animalsIn(copyPath(3)), 1);  // the earlier copy 3 is whole
    QFile f(app().DatabaseFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(app().DataFolder).entryList(QDir::Files).size(), 3);
}

TEST_F(Backups, CopyIntoAMissingDataFolderFailsWithTheMessage)
{
    put("Options", "AutoBackup", "1");
    app().DataFolder = dir.filePath("gone");
    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_2.mdb");
    Check_Backups();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
}

}  // namespace
}  // namespace vantor::admin
