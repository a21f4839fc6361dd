// A copy's target that is a second name (a hard link) of another register,
// with a hot journal beside it that belongs to some other file: the rotating
// copy, the export and the device backup replace the name and remove the
// journal, and never open the target, so the other register keeps its bytes.

#include "admin/Backups.h"
#include "admin/DeviceBackup.h"
#include "admin/DeviceBackupRun.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/settings/Settings.h"
#include "support/DbJobEnd.h"
#include "support/DataFixture.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace vantor::admin {
namespace {

class JournalBesideATarget : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString data, other;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        data = dir.filePath("data");
        other = dir.filePath("elsewhere/Cavies.mdb");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
        AppState& a = app();
        a.AppRegName = "Vantor";
        a.DataFolder = data;
        a.CurrentDatabase = "Rabbits";
        a.DatabaseFile = data + "/Rabbits.mdb";
        test::makeDatabase(a.DatabaseFile, 7);
        test::makeDatabase(other, 300);
    }
    void TearDown() override
    {
        waitForRotatingBackup();
        settings::setConfigHome(QString());
    }

    // `target` made a second name of the other register, and beside it the
    // hot journal of a smaller file: rolled into the other register, it
    // would cut it down to that file's size.
    void prepare(const QString& target)
    {
        QFile::remove(target);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()), 0);
        const QString scratch = dir.filePath("scratch.mdb");
        QFile::remove(scratch);
        test::makeDatabase(scratch, 1);
        test::leaveHotJournal(scratch, 50);
        QFile::remove(target + "-journal");
        ASSERT_TRUE(QFile::rename(scratch + "-journal", target + "-journal"));
    }
};

TEST_F(JournalBesideATarget, TheOtherRegisterKeepsItsBytesWhateverCopyReplacesTheName)
{
    struct Case {
        const char* job;
        QString target;
        std::function<void(test::ScriptedMessageService&)> run;
    };
    const QString stick = dir.filePath("stick");
    const QString drive = dir.filePath("drive");
    const Case cases[] = {
        {"rotating copy", data + "/Rabbits_3.mdb",
         [&](test::ScriptedMessageService&) {
             settings::SaveSetting("Vantor", "Options", "AutoBackup", "1");
             settings::SaveSetting("Vantor", "Options", "BackUpEvery", "1");
             settings::SaveSetting("Vantor", "Rabbits", "BackUpCycle", "2");
             Rotating_Backup();
             waitForRotatingBackup();
             EXPECT_TRUE(settings::GetSetting("Vantor", "Rabbits", "Backup 3").startsWith("Rabbits_3.mdb - "));
         }},
        {"export", drive + "/Rabbits.mdb",
         [&](test::ScriptedMessageService& msgs) {
             msgs.expectBox(test::containing("have been exported", "Database(s) Exported"));
             EXPECT_TRUE(test::exportNow(drive, {"Rabbits"}, data));
         }},
        {"device backup", stick + "/Rabbits.mdb",
         [&](test::ScriptedMessageService&) {
             EXPECT_EQ(test::backUpToDevice(stick), DeviceBackup::Outcome::Copied);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        ASSERT_NO_FATAL_FAILURE(prepare(c.target));
        const QByteArray before = test::fileBytes(other);
        {
            test::ScriptedMessageService msgs;
            c.run(msgs);
            msgs.verify();
        }
        EXPECT_EQ(test::fileBytes(other), before);
        EXPECT_EQ(test::animalsIn(other), 300);
        EXPECT_EQ(test::animalsIn(c.target), 7);
        EXPECT_FALSE(QFileInfo::exists(c.target + "-journal"));
    }
}

// A journal at such a name that is not the program's own leftover (a link,
// a folder) is left alone, and the copy is not put in place: it would be
// played into the new copy.
TEST_F(JournalBesideATarget, ASideFileThatIsNotTheProgramsOwnStopsTheCopy)
{
    const QString target = data + "/Rabbits_3.mdb";
    const QString journal = target + "-journal";
    const QString aside = dir.filePath("elsewhere/notes.txt");
    const std::function<void()> makers[] = {
        [&] { ASSERT_TRUE(QFile::link(aside, journal)); },
        [&] { ASSERT_TRUE(QDir().mkdir(journal)); },
    };
    settings::SaveSetting("Vantor", "Options", "AutoBackup", "1");
    settings::SaveSetting("Vantor", "Options", "BackUpEvery", "1");
    for (const auto& make : makers) {
        ASSERT_NO_FATAL_FAILURE(prepare(target));
        QFile::remove(journal);
        {
            QFile f(aside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("the breeder's notes");
        }
        make();
        settings::SaveSetting("Vantor", "Rabbits", "BackUpCycle", "2");
        const QByteArray before = test::fileBytes(other);
        test::ScriptedMessageService msgs;
        msgs.expectBox(test::containing(QDir::toNativeSeparators(journal) + " beside the file to be replaced cannot be "
                                        "removed",
                                        "Backup Failed"));
        Rotating_Backup();
        waitForRotatingBackup();
        msgs.verify();
        EXPECT_EQ(test::fileBytes(other), before);
        EXPECT_EQ(test::fileBytes(target), before);
        EXPECT_EQ(test::fileBytes(aside), QByteArray("the breeder's notes"));
        EXPECT_TRUE(QFileInfo(journal).isSymLink() || QFileInfo(journal).isDir());
        QFile::remove(journal);
        QDir().rmdir(journal);
    }
}

}  // namespace
}  // namespace vantor::admin
