// The backup reminder and the rotating backup copies over many openings.

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "admin/Backups.h"
#include "admin/DatabaseUtil.h"
#include "admin/OptionsLogic.h"
#include "platform/os/ByteCopy.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "support/DataFixture.h"
#include "support/HangGuard.h"
#include "support/LoggedRegister.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/SmallDisk.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void TearDown() override
    {
        waitForRotatingBackup();
        os::setByteCopyHook({});
        os::setByteCopyPieceCap(0);
        settings::setConfigHome(QString());
    }

    // One opening: the safeguards, and the rotating copy made to its end.
    void openOnce()
    {
        Check_Backups();
        waitForRotatingBackup();
    }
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
        openOnce();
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
    openOnce();  // every 1: the counter starts from 1, so the first opening reminds
    EXPECT_TRUE(windows.launched().isEmpty());
    EXPECT_EQ(get("Rabbits", "FloppyBackupCount"), "1");

    msgs.expect(kReminder, ui::vbOK);
    openOnce();
    EXPECT_EQ(windows.launched(), QStringList{"FmBackup"});

    put("Options", "RemindBackup", "0");
    openOnce();
    EXPECT_EQ(msgs.shown().size(), 2u);
}

// Without a chosen device (never set, cleared, or "A:" kept from the old
// default) the reminder comes all the same, and accepting it opens the
// device backup window, where one is chosen; the rotating copy is made too.
TEST_F(Backups, WithoutAChosenDeviceTheReminderStillComes)
{
    put("Options", "RemindBackup", "1");
    put("Options", "RemindEvery", "1");
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "1");
    windows.onShow("FmBackup", [](QDialog*) { return int(QDialog::Accepted); });

    int launched = 0;
    for (const char* stored : {"<absent>", "", "A:", "a:"}) {
        SCOPED_TRACE(stored);
        if (QString(stored) == "<absent>")
            settings::DeleteSetting("Vantor", "Options", "BackupDrive");
        else
            put("Options", "BackupDrive", stored);
        QFile::remove(copyPath(2));
        put("Rabbits", "BackUpCycle", "1");
        msgs.expect(kReminder, ui::vbOKCancel | ui::vbInformation, "Automatic Backup Reminder", ui::vbOK);
        openOnce();
        msgs.verify();
        EXPECT_EQ(windows.launched().size(), ++launched);
        EXPECT_EQ(get("Rabbits", "FloppyBackupCount"), "1");
        EXPECT_EQ(animalsIn(copyPath(2)), 1);
    }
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
            openOnce();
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
        openOnce();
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
    openOnce();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
    EXPECT_EQ(get("Rabbits", "Backup 2"), "Rabbits_2.mdb - 14/03/2026 09:30:05");
}

// The record's date as the record panel shows dates: the regional short
// date with its year's century ("15.12.2026" under de_DE, whose short date
// has a two-digit year); the restore list shows it so. ctest runs this under
// C and again under de_DE.UTF-8.
TEST_F(Backups, LocaleRoundTripRecordGivesTheYearWithItsCentury)
{
    if (const QString why = test::missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app().DateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 14)));
    put("Options", "AutoBackup", "1");
    openOnce();
    const QString record = get("Rabbits", "Backup 2");
    if (QLocale::system().decimalPoint() == QLatin1String(",")) {
        ASSERT_EQ(app().DateFormat, "dd.MM.yy");
        EXPECT_EQ(record, "Rabbits_2.mdb - 15.12.2026 14:05:14");
    } else {
        EXPECT_TRUE(record.startsWith("Rabbits_2.mdb - ")) << record.toStdString();
        EXPECT_TRUE(record.contains("2026 14:05:14")) << record.toStdString();
    }
    const QList<DatabaseUtil::RestoreEntry> list = DatabaseUtil::Restore_List("Rabbits", QString());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].text, record);
}

// Records an earlier version wrote with a two-digit year are listed with the
// year's century; a record in another form is listed as it was written.
TEST_F(Backups, RestoreListGivesOlderRecordsTheYearWithItsCentury)
{
    app().DateFormat = "dd.MM.yy";
    for (int n : {1, 2, 3})
        ASSERT_TRUE(QFile::copy(app().DatabaseFile, copyPath(n)));
    put("Rabbits", "Backup 1", "Rabbits_1.mdb - 15.12.26 14:05:14");
    put("Rabbits", "Backup 2", "Rabbits_2.mdb - 24.12.99 08:00:00");
    put("Rabbits", "Backup 3", "Rabbits_3.mdb - 12/24/1999 8:00 AM");
    QStringList texts;
    for (const DatabaseUtil::RestoreEntry& e : DatabaseUtil::Restore_List("Rabbits", QString()))
        texts << e.text;
    EXPECT_EQ(texts, QStringList({"Rabbits_1.mdb - 15.12.2026 14:05:14", "Rabbits_2.mdb - 24.12.1999 08:00:00",
                                  "Rabbits_3.mdb - 12/24/1999 8:00 AM"}));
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

    openOnce();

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
    openOnce();
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
}

TEST_F(Backups, PromptAnsweredNoMakesNoCopyUntilAnotherFullPeriod)
{
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "2");
    put("Options", "PromptBackup", "1");
    const QString ask = "Backup Rabbits Database Now?";

    msgs.expect(ask, ui::vbYesNo, "Automatic Database Backup", ui::vbNo);
    openOnce();  // opening 1: count 2, due
    EXPECT_FALSE(QFile::exists(copyPath(2)));
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
    EXPECT_EQ(get("Rabbits", "BackupCount"), "0");

    openOnce();  // count 1: not due, no question
    msgs.expect(ask, ui::vbYes);
    openOnce();  // due again
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
}

// The reminder and the rotating copy's question closed by the program's end
// (a signal, File > Exit while they are up) were seen by nobody: whatever
// the box would have said, nothing starts and no counter moves, so each
// comes again at the next opening.
TEST_F(Backups, QuestionsClosedByTheEndLeaveTheirCountersAndStartNothing)
{
    put("Options", "RemindBackup", "1");
    put("Options", "RemindEvery", "1");
    put("Options", "AutoFloppyBackup", "1");
    put("Options", "AutoBackup", "1");
    put("Options", "BackUpEvery", "1");
    put("Options", "PromptBackup", "1");
    put("Rabbits", "FloppyBackupCount", "4");
    put("Rabbits", "BackupCount", "3");
    // The end comes while each box is up; the box then gives its first
    // answer, as a box that answered for the breeder would.
    struct EndingMessages : ui::MessageService {
        QStringList titles;
        ui::MessageService* previous = ui::MessageService::install(this);
        ~EndingMessages() override { ui::MessageService::install(previous); }
        ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
        {
            titles << box.title;
            ui::requestProgramEnd(0);
            return ui::answersOf(box.style.buttons).front();
        }
        std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }
    };
    {
        EndingMessages ending;
        Backup_Reminder(nullptr);
        ui::resetProgramEnd();
        Rotating_Backup();
        waitForRotatingBackup();
        ui::resetProgramEnd();
        EXPECT_EQ(ending.titles, QStringList({"Automatic Backup Reminder", "Automatic Database Backup"}));
    }
    EXPECT_TRUE(windows.launched().isEmpty());
    EXPECT_EQ(get("Rabbits", "FloppyBackupCount"), "4");
    EXPECT_EQ(get("Rabbits", "BackupCount"), "3");
    EXPECT_FALSE(QFile::exists(copyPath(2)));
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
}

TEST_F(Backups, FailedCopyLosesNothingAndSaysSo)
{
    put("Options", "AutoBackup", "1");
    openOnce();  // copy 2 made from the sound database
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
    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_3.mdb\r\n\r\nRabbits.mdb is damaged or is not a database "
                "(file is not a database)",
                ui::vbOKOnly | ui::vbCritical, "Backup Failed");
    openOnce();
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
    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_2.mdb\r\n\r\nThe folder " + app().DataFolder +
                " does not exist");
    openOnce();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
}

// The copy is the register's bytes as they are under the copy's read lock.
// A save made meanwhile waits for the copy to be complete and in place, even
// when that takes longer than a busy file is otherwise waited for (five
// seconds), and is kept.
TEST_F(Backups, ASaveDuringTheCopyWaitsForItAndIsKept)
{
    put("Options", "RemindBackup", "0");
    auto window = db::Database::open(app().DatabaseFile);  // the main window's connection
    std::atomic<bool> copying{false};
    os::setByteCopyHook([&](qint64) {
        copying = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    });

    Check_Backups();
    ASSERT_TRUE(rotatingBackupRunning());
    ASSERT_TRUE(test::waitOnThisThread([&] { return copying.load(); }));
    const QByteArray locked = test::fileBytes(app().DatabaseFile);

    window->exec("INSERT INTO Stock (Name) VALUES ('Saved during the copy')");
    EXPECT_EQ(test::fileBytes(copyPath(2)), locked) << "the save went through before the copy was made";
    EXPECT_EQ(window->scalar("SELECT count(*) FROM Stock").toInt(), 2);

    waitForRotatingBackup();
    EXPECT_FALSE(rotatingBackupRunning());
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 1);
    EXPECT_EQ(animalsIn(app().DatabaseFile), 2);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copyPath(2)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The program killed while the copy is made: the earlier copy with that
// number and the register are as they were, the cycle has not moved on, and
// the next start's clean-up leaves nothing of the copy in the making.
TEST_F(Backups, AKilledCopyLeavesTheEarlierCopyAndNothingAfterTheNextStart)
{
    put("Options", "RemindBackup", "0");
    openOnce();
    ASSERT_EQ(get("Rabbits", "BackUpCycle"), "2");
    db::Database::open(app().DatabaseFile)->exec("INSERT INTO Stock (Name) VALUES ('Second')");
    put("Rabbits", "BackUpCycle", "1");  // copy 2 is due again
    const QByteArray registerBefore = test::fileBytes(app().DatabaseFile);
    const QByteArray copyBefore = test::fileBytes(copyPath(2));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::setByteCopyHook([&](qint64) {
            const char c = 'c';
            if (::write(ready[1], &c, 1) == 1)
                ::pause();  // the copy stops here until the kill
        });
        Check_Backups();
        waitForRotatingBackup();
        _exit(3);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the copy never started";
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(test::fileBytes(app().DatabaseFile), registerBefore);
    EXPECT_EQ(test::fileBytes(copyPath(2)), copyBefore);
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "1");
    const auto all = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(app().DataFolder).entryList(all).size(), 3) << "the copy in the making is left by the kill";

    Remove_Leftover_Copies(app().DataFolder);
    EXPECT_EQ(QDir(app().DataFolder).entryList(all, QDir::Name), QStringList({"Rabbits.mdb", "Rabbits_2.mdb"}));
    EXPECT_EQ(animalsIn(app().DatabaseFile), 2);
}

// The program's end stops the copy in the making (every job is asked to
// stop, or the close of the register asks the copy alone once it has had a
// quarter of a second to end), as the copy
// begins and after its last piece, before it is put in place: the earlier
// copies, the record and the settings are as they were, nothing is said,
// no file of its own stays, and the next opening makes the copy.
TEST_F(Backups, TheProgramsEndStopsTheCopyAndLeavesTheEarlierCopiesAsTheyWere)
{
    put("Options", "RemindBackup", "0");
    openOnce();
    ASSERT_EQ(get("Rabbits", "BackUpCycle"), "2");
    put("Rabbits", "BackUpCycle", "1");  // copy 2 is due again
    db::Database::open(app().DatabaseFile)->exec("INSERT INTO Stock (Name) VALUES ('Second')");
    const QByteArray copyBefore = test::fileBytes(copyPath(2));
    const QString recordBefore = get("Rabbits", "Backup 2");
    const QString countBefore = get("Rabbits", "BackupCount");
    const auto all = QDir::Files | QDir::Hidden | QDir::System;
    const QStringList filesBefore = QDir(app().DataFolder).entryList(all, QDir::Name);

    enum class At { Start, LastPiece };
    const struct {
        At at;
        void (*stop)();
    } cases[] = {{At::Start, &ui::stopAllJobs}, {At::LastPiece, &ui::stopAllJobs},
                 {At::Start, [] { stopRotatingBackup(250); }}, {At::LastPiece, [] { stopRotatingBackup(250); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << int(c.at) << (c.stop == &ui::stopAllJobs ? " all jobs" : " copy"));
        std::atomic<int> asked{0};
        // On the copy's thread: the stop is asked on the windows' thread,
        // and the copy goes on only once it has been.
        auto askStop = [&] {
            if (asked++ > 0)
                return;
            std::atomic<bool> done{false};
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    c.stop();
                    done = true;
                },
                Qt::QueuedConnection);
            test::waitOnThisThread([&] { return done.load(); });
        };
        if (c.at == At::Start)
            setRotatingBackupCopyHook([&](const QString&) { askStop(); });
        else
            os::setByteCopyHook([&](qint64) { askStop(); });
        Check_Backups();
        // Until the copy has returned, however long its thread takes to
        // come to the stop on a busy machine.
        EXPECT_TRUE(QTest::qWaitFor([] { return !rotatingBackupRunning(); }, test::kHangMs));
        setRotatingBackupCopyHook({});
        os::setByteCopyHook({});

        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(rotatingBackupRunning());
        EXPECT_FALSE(ui::jobsRunning());
        EXPECT_EQ(test::fileBytes(copyPath(2)), copyBefore);
        EXPECT_EQ(get("Rabbits", "BackUpCycle"), "1");
        EXPECT_EQ(get("Rabbits", "Backup 2"), recordBefore);
        EXPECT_EQ(get("Rabbits", "BackupCount"), countBefore);
        EXPECT_EQ(QDir(app().DataFolder).entryList(all, QDir::Name), filesBefore);
        EXPECT_TRUE(msgs.shown().empty());
    }
    // The next opening makes the copy the stopped ones did not.
    openOnce();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    EXPECT_EQ(animalsIn(copyPath(2)), 2);
}

// A database job (compact, remove) started while the rotating copy is being
// made stops the copy and waits for its end as the job's own first step:
// the command returns at once, never holding the windows' thread for the
// copy; the copy leaves the earlier copy and its record as they were, and
// the job then does its work (a removal: no copy written after it).
TEST_F(Backups, ADatabaseJobDuringTheCopyStopsItAndNeverWaitsOnTheWindowsThread)
{
    put("Options", "RemindBackup", "0");
    app().DatabaseList = {"Rabbits"};
    put("Databases", "Rabbits", "");
    openOnce();
    const QByteArray copyBefore = test::fileBytes(copyPath(2));
    const QString recordBefore = get("Rabbits", "Backup 2");
    // The copy goes in pieces of 4 KB taking 50 ms each: seconds in all.
    os::setByteCopyPieceCap(4 << 10);
    os::setByteCopyHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    const struct {
        const char* name;
        std::function<void(DatabaseUtil::Ended)> start;
    } jobs[] = {
        {"compact",
         [&](DatabaseUtil::Ended ended) {
             msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYes);
             DatabaseUtil::Compact("Rabbits", {}, nullptr, ended);
         }},
        {"remove",
         [&](DatabaseUtil::Ended ended) {
             msgs.expect("Remove all information from the Rabbits Database", ui::vbYes);
             msgs.expect("All records will be lost? Are You Sure?", ui::vbYes);
             DatabaseUtil::Remove("Rabbits", {}, nullptr, ended);
         }},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        put("Rabbits", "BackUpCycle", "1");  // copy 2 is due again
        Check_Backups();
        ASSERT_TRUE(rotatingBackupRunning());
        std::optional<bool> done;
        QElapsedTimer clock;
        clock.start();
        job.start([&](bool d) { done = d; });
        // The command returned to the windows' thread with its work still to
        // come: it waits for the copy beside that thread, never on it.
        EXPECT_FALSE(done.has_value()) << "the command held the windows' thread";
        while (!done && clock.elapsed() < test::kHangMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(done.has_value());
        EXPECT_TRUE(*done);
        EXPECT_FALSE(rotatingBackupRunning());
        msgs.verify();
        if (QByteArray(job.name) == "compact") {
            EXPECT_EQ(test::fileBytes(copyPath(2)), copyBefore);
            EXPECT_EQ(get("Rabbits", "Backup 2"), recordBefore);
            EXPECT_EQ(get("Rabbits", "BackUpCycle"), "1") << "the copy was made to its end";
            EXPECT_EQ(animalsIn(app().DatabaseFile), 1);
        }
    }
    os::setByteCopyHook({});
    os::setByteCopyPieceCap(0);
    // The removal took the earlier copy with the register, and no copy came
    // after it.
    const auto all = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(app().DataFolder).entryList(all, QDir::Name), QStringList());
    EXPECT_EQ(get("Rabbits", "BackupCount"), "<absent>");
}

// No room for the copy: the message says so, the earlier copy stays and
// nothing else is left.
TEST_F(Backups, AFullDiskSaysThereIsNoRoomAndKeepsTheEarlierCopy)
{
    test::SmallDisk disk(4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    put("Options", "RemindBackup", "0");
    AppState& a = app();
    const QString original = a.DatabaseFile;
    a.DataFolder = disk.path();
    a.DatabaseFile = disk.filePath("Rabbits.mdb");
    ASSERT_TRUE(QFile::copy(original, a.DatabaseFile));
    {
        QFile old(copyPath(2));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier copy");
    }
    ASSERT_TRUE(disk.fillLeaving(8 * 1024));

    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_2.mdb\r\n\r\nThere is not enough room on the disk in " +
                    disk.path() + " for a copy of Rabbits.mdb",
                ui::vbOKOnly | ui::vbCritical, "Backup Failed");
    openOnce();
    msgs.verify();
    EXPECT_EQ(test::fileBytes(copyPath(2)), "an earlier copy");
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Rabbits.mdb", "Rabbits_2.mdb", "filler"}));
}


// Whether `path` is a sound register file of its own: no log needed beside
// it (its header says so) and its integrity check passes.
void expectSoundFileOfItsOwn(const QString& path)
{
    const QByteArray bytes = test::fileBytes(path);
    ASSERT_GT(bytes.size(), 100);
    EXPECT_EQ(int(bytes[18]), 1) << "the copy still needs a log";
    EXPECT_EQ(int(bytes[19]), 1);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_EQ(db::Database::open(path, true)->integrityCheck(), "ok");
}

// A write-protected register whose latest changes are still in its log
// (whole, or with the checkpoint that was folding it in cut short): its
// rotating copy is the register as SQLite reads it, never the file's stale
// or half-written bytes, and it replaces the earlier copy.
TEST_F(Backups, TheCopyOfAWriteProtectedRegisterWithALogIsTheRegisterAsRead)
{
    put("Options", "RemindBackup", "0");
    put("Options", "AutoBackup", "1");
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "checkpoint cut short" : "log whole");
        const test::LoggedRegister r = test::makeLoggedRegister(app().DatabaseFile, 3, 60, cutShort);
        ASSERT_TRUE(r.made);
        {
            QFile old(copyPath(2));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("an earlier copy");
        }
        put("Rabbits", "BackUpCycle", "1");
        const QByteArray file = test::fileBytes(app().DatabaseFile);
        const QByteArray log = test::fileBytes(app().DatabaseFile + "-wal");
        {
            // The file's bytes alone are not the register.
            QFile alone(dir.filePath("alone.mdb"));
            ASSERT_TRUE(alone.open(QIODevice::WriteOnly | QIODevice::Truncate));
            alone.write(file);
            alone.close();
            QString check;
            try {
                check = db::Database::open(alone.fileName(), true)->integrityCheck();
            } catch (const db::DbError& e) {
                check = e.message();
            }
            EXPECT_TRUE(animalsIn(alone.fileName()) != r.animals || check != "ok") << check.toStdString();
        }
        {
            test::ReadOnlyView ro(app().DatabaseFile);
            if (!ro.ok())
                GTEST_SKIP() << ro.why();
            ASSERT_EQ(animalsIn(app().DatabaseFile), r.animals);
            openOnce();
        }
        msgs.verify();
        EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
        EXPECT_EQ(animalsIn(copyPath(2)), r.animals);
        expectSoundFileOfItsOwn(copyPath(2));
        EXPECT_EQ(test::fileBytes(app().DatabaseFile), file);
        EXPECT_EQ(test::fileBytes(app().DatabaseFile + "-wal"), log);
        QFile::remove(app().DatabaseFile + "-shm");
    }
}

// A copy's name that can never take a copy is passed over with its reason,
// and the copy goes to the next number: the rotation carries on. Nothing is
// written through a link, and the register is never touched.
TEST_F(Backups, ANameThatCanNeverTakeACopyIsPassedOverWithItsReason)
{
    put("Options", "RemindBackup", "0");
    put("Options", "AutoBackup", "1");
    const QString data = app().DataFolder;
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    } cases[] = {
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, "Rabbits_3.mdb is a folder, not a copy of the database"},
        {"a link to the register",
         [&](const QString& p) { QFile::link(app().DatabaseFile, p); },
         "Rabbits_3.mdb is a link to " + app().DatabaseFile + ": Vantor never writes a copy through a link"},
        {"a write-protected file",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("kept by the breeder");
             f.close();
             QFile::setPermissions(p, QFile::ReadOwner);
         },
         "Rabbits_3.mdb is write-protected: Vantor leaves it as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString slot = copyPath(3);
        c.make(slot);
        const QByteArray registerBefore = test::fileBytes(app().DatabaseFile);
        put("Rabbits", "BackUpCycle", "2");
        // The copy was made, in the next slot: said as such, not as a failure.
        msgs.expect(c.reason + "\r\n\r\nThe copy was made as Rabbits_4.mdb instead.",
                    ui::vbOKOnly | ui::vbExclamation, "Automatic Backup");
        openOnce();
        msgs.verify();
        EXPECT_EQ(get("Rabbits", "BackUpCycle"), "4");
        EXPECT_EQ(get("Rabbits", "Backup 4"), "Rabbits_4.mdb - 14/03/2026 09:30:05");
        EXPECT_EQ(animalsIn(copyPath(4)), 1);
        EXPECT_EQ(test::fileBytes(app().DatabaseFile), registerBefore);
        EXPECT_EQ(QFileInfo(slot).isSymLink() || QFileInfo(slot).isDir() || QFileInfo(slot).isFile(), true);
        if (QFileInfo(slot).isFile() && !QFileInfo(slot).isSymLink()) {
            EXPECT_EQ(test::fileBytes(slot), "kept by the breeder");
        }

        // The next opening goes on from there.
        openOnce();
        EXPECT_EQ(get("Rabbits", "BackUpCycle"), "5");
        EXPECT_EQ(animalsIn(copyPath(5)), 1);
        if (QFileInfo(slot).isDir() && !QFileInfo(slot).isSymLink())
            QDir(slot).removeRecursively();
        else
            QFile::remove(slot);
        QFile::remove(copyPath(4));
        QFile::remove(copyPath(5));
    }
    EXPECT_EQ(data, app().DataFolder);
}

// Every failure names its reason after the message: here a data folder on a
// write-protected medium.
TEST_F(Backups, AWriteProtectedDataFolderIsNamedAsTheReason)
{
    put("Options", "RemindBackup", "0");
    put("Options", "AutoBackup", "1");
    test::ReadOnlyView ro(app().DataFolder);
    if (!ro.ok())
        GTEST_SKIP() << ro.why();
    msgs.expect("Backup failed copying Rabbits.mdb to Rabbits_2.mdb\r\n\r\nThe folder " + app().DataFolder +
                    " is on a write-protected disk or medium: Vantor cannot write a copy of Rabbits.mdb there",
                ui::vbOKOnly | ui::vbCritical, "Backup Failed");
    openOnce();
    msgs.verify();
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "<absent>");
}

}  // namespace
}  // namespace vantor::admin
