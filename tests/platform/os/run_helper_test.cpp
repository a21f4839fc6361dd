// The run supervisor (vantor-run) on its own: what its exit status says,
// and that the end of whoever started it ends the run it supervises.

#include "platform/os/Folders.h"
#include "support/ProcessState.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace vantor;

namespace {

struct RunHelper : ::testing::Test {
    QTemporaryDir dir;
    QString runner = os::helperProgram("vantor-run");

    void SetUp() override { ASSERT_FALSE(runner.isEmpty()) << "vantor-run is not built beside the tests"; }

    QByteArray fileBytes(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    // The private temporary folders the runs left in the test's folder.
    QStringList tmpFoldersLeft() const { return QDir(dir.path()).entryList({"tmp-*"}, QDir::AllEntries | QDir::Hidden); }
};

// Its own exit status for the program's, a signal's end as 128 + the
// signal, a program it could not start as 127 (not found) or 126, each with
// its reason; after every kind of end no process of the run and no
// temporary folder is left.
TEST_F(RunHelper, ItsExitStatusTellsHowTheRunEnded)
{
    const QString notExecutable = dir.filePath("notes.txt");
    QFile(notExecutable).open(QIODevice::WriteOnly);
    const QString pids = dir.filePath("pids");
    const struct {
        const char* what;
        QStringList program;
        int status;
        QByteArray says;
    } cases[] = {
        {"exits 3", {"/bin/sh", "-c", "setsid sleep 300 & echo $! > '" + pids + "'; exit 3"}, 3, ""},
        {"killed", {"/bin/sh", "-c", "kill -9 $$"}, 128 + SIGKILL, ""},
        {"not found", {dir.filePath("missing")}, 127, "vantor-run: cannot start " + QFile::encodeName(dir.filePath("missing"))},
        {"not executable", {notExecutable}, 126, "vantor-run: cannot start " + QFile::encodeName(notExecutable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pids);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(runner, QStringList{"--parent", QString::number(::getpid()), "--tmp-in", dir.path(), "--"} + c.program);
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.status);
        EXPECT_TRUE(run.readAll().startsWith(c.says));
        if (!fileBytes("pids").isEmpty()) {
            EXPECT_FALSE(test::processRunning(fileBytes("pids").toLongLong())) << "a helper left the run's session";
        }
        EXPECT_TRUE(tmpFoldersLeft().isEmpty()) << tmpFoldersLeft().join(' ').toStdString();
    }
}

// Whoever started the run ends without a word (killed outright): the run
// ends with it, and leaves nothing.
TEST_F(RunHelper, TheRunEndsWhenWhoeverStartedItEnds)
{
    const QString leader = dir.filePath("leader"), lock = dir.filePath(".lock");
    QFile(lock).open(QIODevice::WriteOnly);
    QProcess starter;
    starter.start("/bin/sh", {"-c", "\"$0\" --parent $$ --tmp-in \"$1\" --lock \"$2\" -- /bin/sh -c "
                                    "'echo $$ > \"$0\"; exec sleep 300' \"$3\" & wait",
                              runner, dir.path(), lock, leader});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileBytes("leader").isEmpty(); }, 60000));
    const qint64 pid = fileBytes("leader").toLongLong();
    EXPECT_TRUE(test::processRunning(pid));
    ::kill(pid_t(starter.processId()), SIGKILL);
    ASSERT_TRUE(starter.waitForFinished(60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::processRunning(pid) && !QFileInfo::exists(lock); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tmpFoldersLeft().isEmpty(); }, 60000))
        << tmpFoldersLeft().join(' ').toStdString();
}

}  // namespace
