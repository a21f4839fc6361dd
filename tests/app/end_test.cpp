// The program lets go of its lock last, whichever way it ends: a copy
// started while the first is ending is refused, and once the lock is free
// the register is closed and the settings are written. Real processes run
// the program's own start-up, windows and end (tests/app/probe); the one
// that ends waits in the middle of closing the register until told to go on.

#include "platform/db/Database.h"
#include "platform/os/SingleInstance.h"
#include "platform/settings/Settings.h"
#include "shell/MainWindowFixture.h"
#include "support/HangGuard.h"
#include "support/ProcessState.h"
#include "support/XServer.h"
#include "support/fixtures.h"
#include <QElapsedTimer>

#include <QDir>
#include <QDirIterator>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <signal.h>

namespace {

using namespace vantor;
using test::XServer;

// Whether the process `pid` has `file` open (any descriptor of it).
bool fileOpenIn(qint64 pid, const QString& file)
{
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == file)
            return true;
    return false;
}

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
        ASSERT_TRUE(QDir().mkpath(runtime()));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { settings::setConfigHome(QString()); }

    QString registerFile() const { return data + "/Rabbits.mdb"; }
    QString runtime() const { return tmp.filePath("runtime"); }
    // Where the program keeps its workbooks until they are handed over.
    QString exports() const { return runtime() + "/Vantor/Exports"; }

    // Started with `mode`; `extra` goes over the environment (the
    // offscreen platform unless it says otherwise).
    void start(QProcess& p, const QString& mode, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
        env.insert("XDG_DATA_HOME", tmp.filePath("share"));
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(extra);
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
    bool registerOpenIn(qint64 pid) const { return fileOpenIn(pid, registerFile()); }
    // A second copy started while `first` pauses in its end is refused and
    // writes nothing; once told to go on, the first has closed the register
    // and written its settings by the moment its lock is free.
    void checkEndInOrder(QProcess& first, bool windowShown)
    {
        QProcess second;
        start(second, "start");
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString secondSaid = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_TRUE(secondSaid.contains("box: Vantor: Program already running")) << secondSaid.toStdString();
        EXPECT_FALSE(secondSaid.contains("started")) << secondSaid.toStdString();
        EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString());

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
        if (windowShown) {
            EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
        }
        lock.unlock();
    }

    // The next start comes up.
    void checkNextStart()
    {
        QProcess third;
        start(third, "start");
        ASSERT_TRUE(third.waitForFinished(60000));
        const QString thirdSaid = QString::fromUtf8(third.readAllStandardOutput());
        EXPECT_TRUE(thirdSaid.contains("started")) << thirdSaid.toStdString();
        EXPECT_FALSE(thirdSaid.contains("Program already running"));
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
        ASSERT_NO_FATAL_FAILURE(checkEndInOrder(first, c.windowShown));

        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << QString::fromUtf8(first.readAllStandardError()).toStdString();
        EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));

        if (!c.windowShown)
            QFile::rename(registerFile() + ".away", registerFile());
        ASSERT_NO_FATAL_FAILURE(checkNextStart());
    }
}

// The system ends the program (a signal; the X server stopped under it, as
// when the session logs out) while a rotating copy is in the making: the
// end is the same as File > Exit's, in the same order, and the copy is
// waited for and recorded.
TEST_F(ProgramEnd, TheSystemsEndsRunTheProgramsEndInOrder)
{
    struct Case {
        const char* way;
        int signal;  // 0: the display goes away
        int exitCode;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM, 0}, Case{"SIGINT", SIGINT, 0}, Case{"SIGHUP", SIGHUP, 0},
                          Case{"display", 0, 1}}) {
        SCOPED_TRACE(c.way);
        XServer x;
        QProcessEnvironment env;
        if (!c.signal) {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty())
                GTEST_SKIP() << "Xvfb is not installed";
            ASSERT_TRUE(x.startFor(env));
        }
        settings::DeleteSetting("Vantor", "Options", "FormState");
        settings::SaveSetting("Vantor", "Options", "AutoBackup", "1");
        settings::SaveSetting("Vantor", "Options", "BackUpEvery", "1");
        settings::DeleteSetting("Vantor", "Rabbits", "BackUpCycle");
        settings::DeleteSetting("Vantor", "Rabbits", "Backup 2");
        QFile::remove(data + "/Rabbits_2.mdb");

        QProcess first;
        start(first, "wait", env);
        QStringList firstSaid;
        ASSERT_TRUE(waitForLine(first, "started", firstSaid)) << firstSaid.join('\n').toStdString();
        if (!firstSaid.contains("copying")) {
            ASSERT_TRUE(waitForLine(first, "copying", firstSaid)) << firstSaid.join('\n').toStdString();
        }
        if (c.signal)
            ::kill(pid_t(first.processId()), c.signal);
        else
            x.kill();
        ASSERT_TRUE(waitForLine(first, "ending", firstSaid)) << firstSaid.join('\n').toStdString();
        EXPECT_TRUE(firstSaid.contains(QString("end %1").arg(c.exitCode))) << firstSaid.join('\n').toStdString();
        // The same signal again while the end runs changes nothing.
        if (c.signal)
            ::kill(pid_t(first.processId()), c.signal);
        ASSERT_NO_FATAL_FAILURE(checkEndInOrder(first, true));
        // The copy was put in place and recorded before the lock went.
        EXPECT_TRUE(settings::GetSetting("Vantor", "Rabbits", "Backup 2").startsWith("Rabbits_2.mdb - "));
        EXPECT_TRUE(QFileInfo(data + "/Rabbits_2.mdb").isFile());

        ASSERT_TRUE(first.waitForFinished(60000));
        const QString errors = QString::fromUtf8(first.readAllStandardError());
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(first.exitCode(), c.exitCode) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));
        ASSERT_NO_FATAL_FAILURE(checkNextStart());
    }
}

// Takes the lock of `data` as soon as it is free (within `ms`), then looks
// at once at the descriptors of `pid`: true when the lock came free and no
// descriptor of `file` was open in `pid` at that moment (or `pid` had ended).
bool lockFreeWithFileClosed(const QString& data, qint64 pid, const QString& file, int ms, bool& openAtFree)
{
    os::SingleInstanceLock lock(data);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (lock.tryLock()) {
            openAtFree = fileOpenIn(pid, file);
            lock.unlock();
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// The system ends the program while a job of the main window reads the
// register on a connection of its own (its caller waiting in the job's loop,
// or a job handed back at once), and while the opening shows a box with the
// register open: every caller returns and goes no further, and by the moment
// the lock is free no descriptor of the register is open. A lost display
// runs no event loop again: the jobs are stopped, every connection closed,
// then the lock goes.
TEST_F(ProgramEnd, NoDescriptorOfTheRegisterIsOpenOnceTheLockIsFree)
{
    struct Case {
        const char* mode;
        const char* ready;  // said once the register is open and the end may come
        int signal;         // 0: the display goes away
    };
    const char* const reminder = "box: Automatic Backup Reminder";
    for (const Case& c : {Case{"startjob", "working", SIGTERM}, Case{"startjob", "working", SIGHUP},
                          Case{"opening", reminder, SIGTERM}, Case{"startjob", "working", 0},
                          Case{"opening", reminder, 0}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.signal ? " signal" : " display"));
        XServer x;
        QProcessEnvironment env;
        if (!c.signal) {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty())
                GTEST_SKIP() << "Xvfb is not installed";
            ASSERT_TRUE(x.startFor(env));
        }
        const bool opening = QString(c.mode) == "opening";
        // The reminder at every opening, and a rotating copy the opening
        // would make after it.
        settings::SaveSetting("Vantor", "Options", "RemindBackup", opening ? "1" : "0");
        settings::SaveSetting("Vantor", "Options", "RemindEvery", "1");
        settings::SaveSetting("Vantor", "Options", "AutoBackup", opening ? "1" : "0");
        settings::SaveSetting("Vantor", "Options", "BackUpEvery", "1");
        QFile::remove(data + "/Rabbits_2.mdb");

        QProcess first;
        start(first, c.mode, env);
        QStringList said;
        ASSERT_TRUE(waitForLine(first, c.ready, said)) << said.join('\n').toStdString();
        ASSERT_TRUE(registerOpenIn(first.processId())) << "the register is not open yet";
        if (c.signal)
            ::kill(pid_t(first.processId()), c.signal);
        else
            x.kill();
        bool openAtFree = true;
        ASSERT_TRUE(lockFreeWithFileClosed(data, first.processId(), registerFile(), 20000, openAtFree));
        EXPECT_FALSE(openAtFree) << "the lock was let go with the register open";

        ASSERT_TRUE(first.waitForFinished(60000));
        while (first.canReadLine())
            said << QString::fromUtf8(first.readLine()).trimmed();
        const QString errors = QString::fromUtf8(first.readAllStandardError());
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(first.exitCode(), c.signal ? 0 : 1) << errors.toStdString();
        // The callers went no further: the job's caller says nothing after
        // it, what the job handed over was let go unrun, and the opening
        // neither made its rotating copy nor showed the window.
        for (const char* after : {"stopped", "finished", "handed over"})
            EXPECT_FALSE(said.contains(after)) << after << "\n" << said.join('\n').toStdString();
        EXPECT_EQ(said.contains("started"), !opening) << said.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(data + "/Rabbits_2.mdb"));
        if (c.signal) {
            EXPECT_TRUE(said.contains("left the event loop")) << said.join('\n').toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));
    }
}

// The device backup finds no device, and its question ("No Backup Device
// Detected", OK looks again) is answered OK just as the system asks the
// program to end: nobody is there to put a stick in, so the backup asks no
// more and the program ends; the question went to nobody after the end.
TEST_F(ProgramEnd, ASignalWhileNoBackupDeviceDetectedIsAnsweredEndsTheProgram)
{
    settings::SaveSetting("Vantor", "Options", "RemindBackup", "1");
    settings::SaveSetting("Vantor", "Options", "RemindEvery", "1");
    settings::SaveSetting("Vantor", "Options", "AutoFloppyBackup", "1");
    settings::SaveSetting("Vantor", "Options", "AutoBackup", "0");
    settings::SaveSetting("Vantor", "Options", "BackupDrive", tmp.filePath("no stick"));

    QProcess program;
    start(program, "nodevice");
    QStringList said;
    const QString question =
        "box: Backup: No Backup Device Detected /  / Load another and click 'OK' or 'Cancel'";
    ASSERT_TRUE(waitForLine(program, question, said)) << said.join('\n').toStdString();
    QElapsedTimer since;
    since.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    while (test::processRunning(program.processId()) && since.elapsed() < test::kHangMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool ended = !test::processRunning(program.processId());
    if (program.state() == QProcess::Running && !ended)
        program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));
    while (program.canReadLine())
        said << QString::fromUtf8(program.readLine()).trimmed();
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(ended) << "the program did not end\n" << said.join('\n').toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(said.count(question), 1) << said.join('\n').toStdString();
    EXPECT_FALSE(errors.contains("No Backup Device Detected")) << errors.left(2000).toStdString();
    EXPECT_TRUE(said.contains("end 0")) << said.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));
}

// The system ends the program while the Word Merge window waits on
// LibreOffice for the merged document's PDF: the converter, its process
// group and a helper in a session of its own are ended before the lock
// goes, and the file chosen stays as it was.
TEST_F(ProgramEnd, ASignalDuringTheMergesConversionEndsLibreOfficeBeforeTheLockGoes)
{
    const QString pids = tmp.filePath("pids");
    const QString soffice = tmp.filePath("hanging-soffice");
    {
        QFile script(soffice);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nP='" + pids.toUtf8() + "'\n"
                     "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 300' \"$P\" &\n"
                     "sleep 300 &\necho $! >> \"$P\"\n"
                     "echo $$ >> \"$P\"\nexec sleep 300\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString target = tmp.filePath("Greenacre.pdf");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 the breeder's earlier copy");
    }
    QProcessEnvironment env;
    env.insert("VANTOR_PROBE_SOFFICE", soffice);
    env.insert("VANTOR_PROBE_PDF", target);
    QProcess first;
    start(first, "wordmerge", env);
    QStringList said;
    ASSERT_TRUE(waitForLine(first, "converting", said)) << said.join('\n').toStdString();
    auto started = [&] {
        QFile f(pids);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n') : QList<QByteArray>();
    };
    test::waitOnThisThread([&] { return started().size() >= 3; });
    ASSERT_EQ(started().size(), 3);
    ::kill(pid_t(first.processId()), SIGTERM);

    // At the moment the lock comes free, nothing of the run is left.
    os::SingleInstanceLock lock(data);
    bool free = false;
    QStringList runningAtFree;
    for (int i = 0; i < 400000 && !free; ++i) {
        free = lock.tryLock();
        if (free) {
            for (const QByteArray& pid : started())
                if (test::processRunning(pid.toLongLong()))
                    runningAtFree << QString::fromLatin1(pid);
            lock.unlock();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    ASSERT_TRUE(free);
    EXPECT_TRUE(runningAtFree.isEmpty()) << "still running as the lock went: " << runningAtFree.join(' ').toStdString();

    ASSERT_TRUE(first.waitForFinished(60000));
    while (first.canReadLine())
        said << QString::fromUtf8(first.readLine()).trimmed();
    const QString errors = QString::fromUtf8(first.readAllStandardError());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(first.exitCode(), 0) << errors.toStdString();
    for (const QString& line : said)
        EXPECT_FALSE(line.startsWith("box:")) << "said after the end: " << line.toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "%PDF-1.4 the breeder's earlier copy");
    EXPECT_EQ(QDir(tmp.path()).entryList({"*.partial"}, QDir::Files | QDir::Hidden), QStringList());
}

// Whatever is left in `folder` (everything within, relative paths) but for
// what `kept` says may stay.
QStringList leftIn(const QString& folder, const std::function<bool(const QString&)>& kept)
{
    QStringList left;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        if (!kept(path))
            left << path;
    }
    return left;
}

// The processes of LibreOffice running on the profile `profile`.
QStringList runningOn(const QString& profile)
{
    QStringList running;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().contains(QUrl::fromLocalFile(profile).toEncoded()))
            running << pid;
    }
    return running;
}

// The system ends the program 3 s and 8 s into the real LibreOffice's
// conversion of the merged document: nothing of LibreOffice's is left, in
// $TMPDIR (its own temporary folder, with its certificate stores) or in the
// runtime folder, and its profile, kept for the next run, has no lock left.
TEST_F(ProgramEnd, ASignalDuringARealConversionLeavesNothingOfLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const int seconds : {3, 8}) {
        SCOPED_TRACE(testing::Message() << seconds << " s into the conversion");
        // Each from a runtime folder of its own: LibreOffice makes its
        // profile first, as on a first merge.
        const QString runtime = tmp.filePath(QString("runtime-%1").arg(seconds));
        const QString profile = runtime + "/Vantor/LibreOffice profile";
        const QString tmpdir = tmp.filePath(QString("tmpdir-%1").arg(seconds));
        for (const QString& folder : {runtime, tmpdir}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QProcessEnvironment env;
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("VANTOR_PROBE_SOFFICE", soffice);
        env.insert("VANTOR_PROBE_PDF", tmp.filePath("Greenacre.pdf"));
        env.insert("TMPDIR", tmpdir);
        QProcess program;
        start(program, "wordmerge", env);
        QStringList said;
        ASSERT_TRUE(waitForLine(program, "converting", said)) << said.join('\n').toStdString();
        // The seconds count from LibreOffice's start, however long a busy
        // machine takes to get it going.
        ASSERT_TRUE(test::waitOnThisThread([&] { return !runningOn(profile).isEmpty(); })) << "LibreOffice never ran";
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();

        EXPECT_FALSE(QFileInfo::exists(profile + "/.lock"));
        const QStringList inTmp = leftIn(tmpdir, [](const QString&) { return false; });
        EXPECT_TRUE(inTmp.isEmpty()) << inTmp.join(' ').toStdString();
        // The program's own (empty) folders and the profile stay, and so
        // does dconf's mark of the session's settings (the desktop's, shared
        // by every program that reads them).
        const QStringList inRuntime = leftIn(runtime, [&](const QString& path) {
            const bool folderOfTheProgram = path == "Vantor" || (path.startsWith("Vantor/") && path.count('/') == 1);
            return path.startsWith("Vantor/LibreOffice profile/") || path == "dconf" || path == "dconf/user" ||
                   (folderOfTheProgram && QFileInfo(runtime + "/" + path).isDir());
        });
        EXPECT_TRUE(inRuntime.isEmpty()) << inRuntime.join(' ').toStdString();
        // No process of LibreOffice on that profile lives on.
        const QStringList running = runningOn(profile);
        EXPECT_TRUE(running.isEmpty()) << running.join(' ').toStdString();
    }
}

// A buck and a doe that differ at every locus of the rabbits' genetics, each
// heterozygous (test mated: some hundred thousand genotypes), and `animals`
// more with the status "Sold" and no sex, the first of them archived (the
// Auto Archive window then offers to archive every sold animal).
void fillRegister(const QString& file, int animals)
{
    auto db = db::Database::open(file, false);
    db->exec("BEGIN");
    // Allele pairs per gene Id (1 to 10) of the rabbits' definition set.
    const std::pair<int, int> buck[] = {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
                                        {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
    const std::pair<int, int> doe[] = {{2, 3}, {1, 2}, {3, 4}, {1, 2}, {3, 4},
                                       {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
    const auto parent = [&db](const QString& name, const QString& sex, const std::pair<int, int>* genes) {
        db->exec("INSERT INTO Stock (Name, Sex, Type, Archive) VALUES (?, ?, 'Rex', 'No')", {name, sex});
        const qlonglong number = db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong();
        for (int id = 1; id <= 10; ++id)
            db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?)",
                     {number, id, genes[id - 1].first, genes[id - 1].second});
    };
    parent("Bucky", "Buck", buck);
    parent("Doris", "Doe", doe);
    db->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?)"
             " INSERT INTO Stock (Name, Status, Archive, Breeder)"
             " SELECT printf('Sold %07d', i), 'Sold', CASE WHEN i = 0 THEN 'Yes' ELSE 'No' END,"
             " printf('Breeder %d', i % 97) FROM n",
             {animals});
    db->exec("COMMIT");
}

// The system ends the program while a job of a modal window reads that
// window (the Genetics window's Excel copy reads its result list), reads
// the register on a connection of its own (the Genetics window's Find
// Colour, as it reads the animals of its lists) or writes it on one (Auto
// Archive's update): the job is stopped and has returned before the window
// goes, and the end runs in order, the settings written and the register
// closed before the lock is let go. Nothing is handed over, nothing half
// made stays in the program's folder, and the archive changes no animal.
TEST_F(ProgramEnd, TheEndDuringAModalWindowsJobStopsItBeforeTheWindowGoes)
{
    ASSERT_NO_FATAL_FAILURE(fillRegister(registerFile(), 150000));
    const auto archived = [this] {
        auto db = db::Database::open(registerFile(), false);
        return db->scalar("SELECT count(*) FROM Stock WHERE Archive = 'Yes'").toLongLong();
    };
    struct Case {
        const char* mode;
        int signal;          // 0: the display goes away
        const char* during;  // what the program says once the job is under way
    };
    for (const Case& c : {Case{"genetics", SIGTERM, "busy"}, Case{"genetics", SIGHUP, "busy"},
                          Case{"genetics", 0, "busy"}, Case{"findcolour", SIGTERM, "reading"},
                          Case{"findcolour", 0, "reading"}, Case{"archive", SIGTERM, "busy"},
                          Case{"archive", SIGHUP, "busy"}, Case{"archive", 0, "busy"}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.signal ? " signal " + std::to_string(c.signal) : " display"));
        const int exitCode = c.signal ? 0 : 1;
        XServer x;
        QProcessEnvironment env;
        if (!c.signal) {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty())
                GTEST_SKIP() << "Xvfb is not installed";
            ASSERT_TRUE(x.startFor(env));
        }
        settings::DeleteSetting("Vantor", "Options", "FormState");

        QProcess first;
        start(first, c.mode, env);
        QStringList said;
        ASSERT_TRUE(waitForLine(first, c.during, said)) << said.join('\n').toStdString();
        const qsizetype beforeEnd = said.size();
        if (c.signal)
            ::kill(pid_t(first.processId()), c.signal);
        else
            x.kill();
        ASSERT_TRUE(waitForLine(first, "ending", said))
            << said.join('\n').toStdString()
            << (first.exitStatus() == QProcess::CrashExit ? "\ncrashed\n" : "\n")
            << first.readAllStandardError().toStdString();
        EXPECT_TRUE(said.contains(QString("end %1").arg(exitCode))) << said.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(checkEndInOrder(first, true));

        ASSERT_TRUE(first.waitForFinished(60000));
        while (first.canReadLine())
            said << QString::fromUtf8(first.readLine()).trimmed();
        const QString errors = QString::fromUtf8(first.readAllStandardError());
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(first.exitCode(), exitCode) << errors.toStdString();
        if (c.signal) {
            EXPECT_TRUE(said.contains("left the event loop")) << said.join('\n').toStdString();
        }
        // The end came while the job ran, and what it would have handed
        // over was let go.
        EXPECT_FALSE(said.contains("work ended before the end")) << said.join('\n').toStdString();
        for (const QString& line : said.mid(beforeEnd))
            EXPECT_FALSE(line.startsWith("opened") || line.startsWith("box:")) << said.join('\n').toStdString();
        const QStringList left = QDir(exports()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        EXPECT_EQ(archived(), 1);
        EXPECT_FALSE(QFileInfo::exists(data + "/vantor.lock"));
    }
}

}  // namespace
