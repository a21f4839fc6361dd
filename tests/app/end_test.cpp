// The program lets go of its lock last, whichever way it ends: a copy
// started while the first is ending is refused, and once the lock is free
// the register is closed and the settings are written. Real processes run
// the program's own start-up, windows and end (tests/app/probe); the one
// that ends waits in the middle of closing the register until told to go on.

#include "platform/os/SingleInstance.h"
#include "platform/settings/Settings.h"
#include "shell/MainWindowFixture.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace vantor;

class ProgramEnd : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        settings::setConfigHome(tmp.filePath("config"));
        data = tmp.filePath("share/Vantor");
        ASSERT_TRUE(QDir().mkpath(data));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_NO_FATAL_FAILURE(test::registerTestType(data, "Rabbits", {"Ring No"}));
    }
    void TearDown() override { settings::setConfigHome(QString()); }

    QString registerFile() const { return data + "/Rabbits.mdb"; }

    void start(QProcess& p, const QString& mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
        env.insert("XDG_DATA_HOME", tmp.filePath("share"));
        env.insert("HOME", tmp.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(VANTOR_END_PROBE, {mode});
    }

    // The lines the process wrote until one is `line` (or it ended, or a
    // long while passed): true when that line came.
    static bool waitForLine(QProcess& p, const QString& line, QStringList& seen)
    {
        for (int i = 0; i < 600; ++i) {
            while (p.canReadLine()) {
                seen << QString::fromUtf8(p.readLine()).trimmed();
                if (seen.back() == line)
                    return true;
            }
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return false;
            p.waitForReadyRead(100);
        }
        return false;
    }

    // Whether the process `pid` has the register open.
    bool registerOpenIn(qint64 pid) const
    {
        const QString fds = QString("/proc/%1/fd").arg(pid);
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == registerFile())
                return true;
        return false;
    }
};

TEST_F(ProgramEnd, TheLockIsLetGoOnlyOnceTheRegisterIsClosedAndTheSettingsWritten)
{
    struct Case {
        const char* mode;
        bool windowShown;  // the end comes after the main window was up
    };
    for (const Case& c : {Case{"close", true}, Case{"utilities", true}, Case{"register", true},
                          Case{"fatal", false}}) {
        SCOPED_TRACE(c.mode);
        if (!c.windowShown)
            QFile::rename(registerFile(), registerFile() + ".away");  // "has not been found"; not registered again
        settings::DeleteSetting("Vantor", "Options", "FormState");

        QProcess first;
        start(first, c.mode);
        QStringList firstSaid;
        ASSERT_TRUE(waitForLine(first, "ending", firstSaid)) << firstSaid.join('\n').toStdString();
        if (c.windowShown) {
            EXPECT_TRUE(firstSaid.contains("started"));
        }

        // Started while the first is ending: refused, nothing written.
        QProcess second;
        start(second, "start");
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString secondSaid = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_TRUE(secondSaid.contains("box: Vantor: Program already running")) << secondSaid.toStdString();
        EXPECT_FALSE(secondSaid.contains("started")) << secondSaid.toStdString();
        EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString());

        // The first goes on; the moment its lock is free, it has closed the
        // register and written its settings.
        first.write("go\n");
        first.waitForBytesWritten(1000);
        os::SingleInstanceLock lock(data);
        bool free = false;
        for (int i = 0; i < 300000 && !free; ++i) {
            free = lock.tryLock();
            if (!free) {
                ASSERT_TRUE(lock.heldByOther()) << lock.errorText().toStdString();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        ASSERT_TRUE(free);
        EXPECT_FALSE(registerOpenIn(first.processId()));
        settings::setConfigHome(tmp.filePath("config"));  // read again from the file
        if (c.windowShown) {
            EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
        }
        lock.unlock();

        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << QString::fromUtf8(first.readAllStandardError()).toStdString();
        EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));

        if (!c.windowShown)
            QFile::rename(registerFile() + ".away", registerFile());
        // And the next start comes up.
        QProcess third;
        start(third, "start");
        ASSERT_TRUE(third.waitForFinished(60000));
        const QString thirdSaid = QString::fromUtf8(third.readAllStandardOutput());
        EXPECT_TRUE(thirdSaid.contains("started")) << thirdSaid.toStdString();
        EXPECT_FALSE(thirdSaid.contains("Program already running"));
    }
}

}  // namespace
