// The program ended by the system (SIGTERM) while the device backup, shown
// by the reminder at the opening, checks its compacted copy: the program,
// a process of its own under the test's X server (tests/app/probe), ends in
// order; the earlier copy on the device is as it was and nothing
// half made stays on the device or in the data folder.

#include "support/ProcessState.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/settings/Settings.h"
#include "shell/MainWindowFixture.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>

namespace vantor::test {
namespace {

TEST(DeviceBackupEnd, SigtermDuringTheCheckOfTheCompactedCopyEndsTheProgram)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    settings::setConfigHome(tmp.filePath("config"));
    const QString data = tmp.filePath("share/Vantor");
    const QString stick = tmp.filePath("stick");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(stick));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("runtime")));
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(tmp.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_NO_FATAL_FAILURE(registerTestType(data, "Rabbits", {"Ring No"}));
    // A register whose check takes some seconds.
    db::Database::open(data + "/Rabbits.mdb")
        ->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
               "INSERT INTO Stock (Name, Status, Breeder, Colour, Sire, Dam, Notes) "
               "SELECT 'Doe ' || i, 'S' || (i % 9), 'Breeder ' || (i % 300), 'Col' || (i % 20), i / 3, i / 4, "
               "hex(randomblob(30)) FROM n");
    const QString earlier = stick + "/Rabbits.mdb";
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the earlier backup");
    }
    // The reminder comes at this opening, and its OK starts the backup.
    settings::SaveSetting("Vantor", "Options", "RemindBackup", "1");
    settings::SaveSetting("Vantor", "Options", "RemindEvery", "1");
    settings::SaveSetting("Vantor", "Options", "AutoFloppyBackup", "1");
    settings::SaveSetting("Vantor", "Options", "BackupDrive", stick);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("XDG_DATA_HOME", tmp.filePath("share"));
    env.insert("XDG_RUNTIME_DIR", tmp.filePath("runtime"));
    env.insert("HOME", tmp.filePath("home"));
    program.setProcessEnvironment(env);
    program.start(VANTOR_END_PROBE, {"wait"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The compacted copy is in place: its check has begun.
    const QString work = data + "/Rabbits_Compact.Mdb";
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(work) && program.state() == QProcess::Running && waited.elapsed() < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(QFileInfo::exists(work)) << program.readAllStandardOutput().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the check
    ASSERT_EQ(program.state(), QProcess::Running);
    // The end goes on at once when it comes to close the register.
    program.write("go\n");
    program.waitForBytesWritten(1000);
    QElapsedTimer since;
    since.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    while (processRunning(program.processId()) && since.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool ended = !processRunning(program.processId());
    program.waitForFinished(30000);
    const QString said = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(ended) << "the program did not end\n" << said.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(said.contains("box: Backup")) << said.toStdString();
    // The earlier copy stays, and nothing half made stays beside it or in
    // the data folder (the whole compacted copy stays, as after any backup).
    EXPECT_EQ(test::fileBytes(earlier), "the earlier backup");
    EXPECT_EQ(QDir(stick).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Rabbits.mdb"});
    for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System))
        EXPECT_FALSE(os::isTemporaryName(name)) << name.toStdString();
    EXPECT_EQ(db::Database::open(data + "/Rabbits.mdb", true)->integrityCheck(), "ok");
    settings::setConfigHome(QString());
}

}  // namespace
}  // namespace vantor::test
