// The program ended while long work runs, in a process of its own under the
// test's X server (tests/app/probe): its main window closed by the window
// manager (Alt+F4, as the breeder closes it) during the Excel copy and the
// list printout, and a SIGTERM during a rotating copy that fails. The close
// comes while the work runs (the probe says so if the work ended first). The
// process ends, in order; while any part of it runs, its lock is held, so a
// second start is refused; nothing half made or handed over stays behind.
// (How soon it ends is no matter for a test: the waits here only guard
// against a hang.)

#include "support/ProcessState.h"
#include "platform/db/Database.h"
#include "platform/os/SingleInstance.h"
#include "platform/settings/Settings.h"
#include "shell/MainWindowFixture.h"
#include "support/HangGuard.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>

namespace vantor::test {
namespace {

class EndDuringWork : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        settings::setConfigHome(tmp.filePath("config"));
        settings::DeleteSetting("Vantor", "Options", "FormState");
        data = tmp.filePath("share/Vantor");
        ASSERT_TRUE(QDir().mkpath(data));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_NO_FATAL_FAILURE(registerTestType(data, "Rabbits", {"Ring No"}));
        ASSERT_TRUE(QDir().mkpath(runtime()));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { settings::setConfigHome(QString()); }

    QString runtime() const { return tmp.filePath("runtime"); }
    QString exports() const { return runtime() + "/Vantor/Exports"; }

    // A register long enough for its list to take some seconds to copy.
    void manyAnimals(int count)
    {
        auto db = db::Database::open(data + "/Rabbits.mdb", false);
        db->exec("BEGIN");
        for (int i = 0; i < count; ++i)
            db->exec("INSERT INTO Stock (Name, Sex, Type, Archive, Breeder) VALUES (?, ?, 'Rex', 'No', ?)",
                     {QString("Hillside %1").arg(i, 6, 10, QChar('0')), QString(i % 2 ? "Buck" : "Doe"),
                      QString("Breeder %1").arg(i % 97)});
        db->exec("COMMIT");
    }

    void start(QProcess& p, const QString& mode, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
        env.insert("XDG_DATA_HOME", tmp.filePath("share"));
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("HOME", tmp.filePath("home"));
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(VANTOR_END_PROBE, {mode});
    }

    static bool waitForLine(QProcess& p, const QString& line, QStringList& seen, int seconds = 60)
    {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < seconds * 1000) {
            while (p.canReadLine()) {
                seen << QString::fromUtf8(p.readLine()).trimmed();
                if (seen.back() == line)
                    return true;
            }
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return false;
            p.waitForReadyRead(50);
        }
        return false;
    }

    // Sends `keys` through the X server to the window that has the keyboard.
    static void key(const QString& keys)
    {
        QProcess xdotool;
        xdotool.start("xdotool", {"key", keys});
        xdotool.waitForFinished(10000);
    }

    // Waits until the window manager has given a window of the process
    // `pid` the keyboard, as a breeder's Alt+F4 goes to the window in front:
    // on a busy machine the main window may be shown well before it is.
    static bool waitForKeyboardIn(qint64 pid)
    {
        return QTest::qWaitFor(
            [pid] {
                QProcess xdotool;
                xdotool.start("xdotool", {"getactivewindow", "getwindowpid"});
                return xdotool.waitForFinished(10000) && xdotool.readAllStandardOutput().trimmed().toLongLong() == pid;
            },
            test::kHangMs);
    }

    // Whether the process `pid` has the register open.
    bool registerOpenIn(qint64 pid) const
    {
        const QString fds = QString("/proc/%1/fd").arg(pid);
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == data + "/Rabbits.mdb")
                return true;
        return false;
    }

    // Waits up to `ms` for `p` to end, taking the lock whenever it is free:
    // it is let go only once the register is closed and the settings are
    // written, just before the process exits, so a second start is refused
    // until then. How long the end took, in milliseconds, or -1.
    qint64 waitForEnd(QProcess& p, qint64 ms)
    {
        os::SingleInstanceLock lock(data);
        const qint64 pid = p.processId();
        QElapsedTimer since;
        since.start();
        qint64 ended = -1;
        bool checked = false;
        while (since.elapsed() < ms) {
            if (!checked && lock.tryLock()) {
                checked = true;
                if (processRunning(pid)) {
                    EXPECT_FALSE(registerOpenIn(pid)) << "the lock was let go with the register open";
                    settings::setConfigHome(tmp.filePath("config"));  // read again from the file
                    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"))
                        << "the lock was let go before the settings were written";
                }
                lock.unlock();
            }
            if (!processRunning(pid)) {
                ended = since.elapsed();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        p.waitForFinished(60000);
        return ended;
    }

    // The job under way in the probe's main window, which is then closed as
    // the breeder closes it.
    void closeDuring(const QString& mode, const QProcessEnvironment& env, QStringList& said, QProcess& first,
                     bool bySignal = false, const QString& ready = "busy")
    {
        start(first, mode, env);
        ASSERT_TRUE(waitForLine(first, "started", said)) << said.join('\n').toStdString();
        // The job runs for the main window from here; the close or the
        // signal has to come before its work ends by itself, which the probe
        // would report.
        ASSERT_TRUE(waitForLine(first, ready, said)) << said.join('\n').toStdString();
        if (bySignal) {
            ::kill(pid_t(first.processId()), SIGTERM);
        } else {
            ASSERT_TRUE(waitForKeyboardIn(first.processId())) << "the program's window never had the keyboard";
            key("alt+F4");
        }
        const qint64 took = waitForEnd(first, 60000);
        ASSERT_GE(took, 0) << "the program did not end";
        while (first.canReadLine())
            said << QString::fromUtf8(first.readLine()).trimmed();
        EXPECT_FALSE(said.contains("work ended before the end"))
            << "the work was over before the window was closed: " << said.join('\n').toStdString();
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << QString::fromUtf8(first.readAllStandardError()).toStdString();
        // The register was closed and the settings written.
        settings::setConfigHome(tmp.filePath("config"));
        EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
    }

    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// The main window closed, or the system's SIGTERM, during the Excel copy:
// while its rows are written, and while the workbook is packed.
TEST_F(EndDuringWork, TheMainWindowClosedDuringTheExcelCopyEndsTheProgram)
{
    manyAnimals(150000);
    for (const bool packing : {false, true}) {
        for (const bool bySignal : {false, true}) {
            SCOPED_TRACE(std::string(bySignal ? "SIGTERM" : "Alt+F4") + (packing ? " while packed" : ""));
            settings::DeleteSetting("Vantor", "Options", "FormState");
            QProcessEnvironment env;
            if (packing)
                env.insert("VANTOR_PROBE_PACKING", "say");
            QProcess first;
            QStringList said;
            ASSERT_NO_FATAL_FAILURE(closeDuring("excel", env, said, first, bySignal, packing ? "packing" : "busy"));
            for (const QString& line : said)
                EXPECT_FALSE(line.startsWith("opened")) << "handed over after the end: " << line.toStdString();
            // No workbook, whole or half made, in the program's folder, and
            // no note of unfinished work for the next start.
            EXPECT_TRUE(filesIn(exports()).isEmpty()) << filesIn(exports()).join(' ').toStdString();
            EXPECT_FALSE(QFileInfo::exists(data + "/.unfinished-targets"));
        }
    }
}

// No program for workbooks: the main window closed, or the system's
// SIGTERM, while the workbook is copied to the file the breeder chose (the
// probe holds the copy until the end has begun). The program ends, the
// chosen file keeps its old bytes, and nothing
// half made stays beside it, in the program's folder or in the record of
// unfinished targets.
TEST_F(EndDuringWork, TheMainWindowClosedDuringTheExcelSaveLeavesTheChosenFileAsItWas)
{
    manyAnimals(40000);
    const QString stick = tmp.filePath("stick");
    ASSERT_TRUE(QDir().mkpath(stick));
    const QString chosen = stick + "/Rex.xlsx";
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Alt+F4");
        settings::DeleteSetting("Vantor", "Options", "FormState");
        {
            QFile old(chosen);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("last year's workbook");
        }
        QProcessEnvironment env;
        env.insert("VANTOR_PROBE_SAVE", "1");
        env.insert("VANTOR_PROBE_PDF", chosen);
        QProcess first;
        QStringList said;
        start(first, "excel", env);
        ASSERT_TRUE(waitForLine(first, "saving", said)) << said.join('\n').toStdString();
        if (bySignal) {
            ::kill(pid_t(first.processId()), SIGTERM);
        } else {
            ASSERT_TRUE(waitForKeyboardIn(first.processId())) << "the program's window never had the keyboard";
            key("alt+F4");
        }
        const qint64 took = waitForEnd(first, 60000);
        while (first.canReadLine())
            said << QString::fromUtf8(first.readLine()).trimmed();
        ASSERT_GE(took, 0) << "the program did not end: " << said.join('\n').toStdString();
        EXPECT_EQ(first.exitCode(), 0) << QString::fromUtf8(first.readAllStandardError()).toStdString();
        QFile kept(chosen);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("last year's workbook"));
        EXPECT_EQ(filesIn(stick), QStringList{"Rex.xlsx"});
        EXPECT_TRUE(filesIn(exports()).isEmpty()) << filesIn(exports()).join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(data + "/.unfinished-targets"));
    }
}

// The main window closed during the list printout into a file (pages drawn
// beside the window, stopped by the close).
TEST_F(EndDuringWork, TheMainWindowClosedDuringTheListPrintoutEndsTheProgram)
{
    manyAnimals(150000);
    const QString folder = tmp.filePath("printouts");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcessEnvironment env;
    env.insert("VANTOR_PROBE_PDF", folder + "/list.pdf");
    QProcess first;
    QStringList said;
    ASSERT_NO_FATAL_FAILURE(closeDuring("printout", env, said, first));
    // Printing into a file asks for the printout's file before the job.
    EXPECT_TRUE(said.contains("dialog: Print to File")) << said.join('\n').toStdString();
    // Nothing printed, and nothing half written beside the chosen file.
    EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(' ').toStdString();
}

// The rotating copy fails while the program ends on a signal: its message
// goes to the standard error, never to a box that would hold the end, and
// the end goes on to write the settings and exit as it should.
TEST_F(EndDuringWork, SigtermDuringARotatingCopyThatFailsEndsWithTheSettingsWritten)
{
    settings::SaveSetting("Vantor", "Options", "AutoBackup", "1");
    settings::SaveSetting("Vantor", "Options", "BackUpEvery", "1");
    QProcess first;
    QStringList said;
    start(first, "failingcopy");
    ASSERT_TRUE(waitForLine(first, "started", said)) << said.join('\n').toStdString();
    if (!said.contains("copying")) {
        ASSERT_TRUE(waitForLine(first, "copying", said)) << said.join('\n').toStdString();
    }
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(waitForLine(first, "ending", said, 20)) << said.join('\n').toStdString();
    first.write("go\n");
    first.waitForBytesWritten(1000);
    const qint64 took = waitForEnd(first, 20000);
    ASSERT_GE(took, 0) << "the program did not end";
    const QString errors = QString::fromUtf8(first.readAllStandardError());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Backup Failed: Backup failed copying Rabbits.mdb to Rabbits_2.mdb"))
        << errors.toStdString();
    settings::setConfigHome(tmp.filePath("config"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Rabbits", "Backup 2"), QString());  // the failed copy not recorded
    EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));
}

}  // namespace
}  // namespace vantor::test
