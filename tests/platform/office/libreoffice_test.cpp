// The LibreOffice runner against stand-in converters: small shell scripts
// that hang, or finish having written the wrong thing.

#include "support/ProcessState.h"
#include "platform/office/DocxFixture.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/ui/DocumentOpener.h"
#include "support/SpecialFiles.h"
#include "support/XServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantor;
using office::LibreOffice;

namespace {

struct LibreOfficeRunner : ::testing::Test {
    QTemporaryDir dir;
    QString input = dir.filePath("in.docx");

    void SetUp() override
    {
        os::setTempFolder(dir.filePath("tmp"));
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 stand-in document");
    }
    void TearDown() override
    {
        LibreOffice::setProgram(QString());
        os::setTempFolder(QString());
    }

    // A program at `path` made of `text`.
    static void executable(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A converter script; `body` runs with $out set to the --outdir folder.
    void converter(const QByteArray& body)
    {
        executable(dir.filePath("soffice"),
                   "#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n" + body);
        LibreOffice::setProgram(dir.filePath("soffice"));
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A file of the test's own, for a converter to hand over; its path
    // quoted for the shell.
    QByteArray placed(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return "'" + path.toUtf8() + "'";
    }
};

// The smallest PDF that is whole: a catalogue, its page tree of `pages`
// pages (one page object, however many are counted: the check reads the
// count), the cross-reference table and the trailer pointing at it.
QByteArray wholePdf(int pages = 1)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + QByteArray(pages > 0 ? "3 0 R" : "") + "] /Count " + QByteArray::number(pages) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    };
    for (int i = 0; i < (pages > 0 ? 3 : 2); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TEST_F(LibreOfficeRunner, AHungConverterEndsWithEveryProcessItStartedEveryTime)
{
    const QString pids = dir.filePath("pids");
    // A helper in the background, another one that starts its own helper,
    // and the converter itself hanging once both have said who they are (on
    // a loaded machine the second may take a while to start).
    converter("sleep 300 & echo $! >> '" + pids.toUtf8() + "'\n"
              "sh -c 'sleep 300 & echo $! >> \"" + pids.toUtf8() + "\"; sleep 300' &\n"
              "while [ \"$(grep -c . '" + pids.toUtf8() + "')\" -lt 2 ]; do sleep 0.01; done\n"
              "sleep 300\n");
    for (int trial = 0; trial < 7; ++trial) {
        QFile::remove(pids);
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 1500));
        EXPECT_EQ(error, "LibreOffice did not finish in time.");
        const QList<QByteArray> started = fileBytes(pids).split('\n');
        int seen = 0;
        for (const QByteArray& pid : started) {
            if (pid.trimmed().isEmpty())
                continue;
            ++seen;
            EXPECT_FALSE(test::processRunning(pid_t(pid.trimmed().toLongLong()))) << "trial " << trial << ": " << pid.data();
        }
        EXPECT_EQ(seen, 2) << "trial " << trial;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
    }
}

// A run whose stop is set (Esc, the window's close, the program's end) ends
// with every process it started (each would run for minutes), helpers that
// went to a group or session of their own included, and the chosen file
// stays as it was; so does printing. A stop set while another run holds the
// turn ends the wait for it.
TEST_F(LibreOfficeRunner, AStoppedRunEndsAtOnceWithEveryProcessItStarted)
{
    const QString pids = dir.filePath("pids");
    const QByteArray helper = placed("helper", "#!/bin/sh\necho $$ >> \"$1\"\nexec sleep 300\n");
    QFile::setPermissions(dir.filePath("helper"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    converter("H=" + helper + "; P='" + pids.toUtf8() + "'\n"
              "\"$H\" \"$P\" &\n"
              "setsid \"$H\" \"$P\" &\n"
              "( setsid \"$H\" \"$P\" & )\n"
              "while [ $(wc -l < \"$P\") -lt 3 ]; do sleep 0.01; done\n"
              "sleep 300\n");
    const QString chosen = dir.filePath("Greenacre.pdf");
    const QByteArray before = "%PDF-1.4 the breeder's earlier copy";
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing" : "converting");
        QFile::remove(pids);
        std::atomic<bool> stop{false};
        QElapsedTimer clock;
        clock.start();
        // The stop comes once every helper has said who it is.
        std::thread esc([&] {
            while (fileBytes(pids).count('\n') < 3 && clock.elapsed() < 20000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stop = true;
        });
        QString error;
        const bool done = printing ? LibreOffice::print(input, &error, 60000, &stop)
                                   : LibreOffice::convert(input, "pdf", chosen, &error, 60000, &stop);
        esc.join();
        EXPECT_FALSE(done);
        EXPECT_EQ(error, LibreOffice::stoppedText());
        const QList<QByteArray> started = fileBytes(pids).trimmed().split('\n');
        EXPECT_EQ(started.size(), 3);
        for (const QByteArray& pid : started)
            EXPECT_FALSE(test::processRunning(pid_t(pid.toLongLong()))) << pid.data();
        EXPECT_EQ(fileBytes(chosen), before);
        EXPECT_EQ(QDir(dir.path()).entryList({"*.partial"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Another run holds the profile: the stop ends the wait for it, and
    // nothing is started.
    const QString holding = dir.filePath("holding"), release = dir.filePath("release");
    converter("touch '" + holding.toUtf8() + "'\n"
              "for i in $(seq 6000); do [ -e '" + release.toUtf8() + "' ] && exit 1; sleep 0.01; done\n");
    std::thread first([&] {
        QString ignored;
        LibreOffice::convert(input, "pdf", dir.filePath("first.pdf"), &ignored, 120000);
    });
    while (!QFileInfo::exists(holding))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString ran = dir.filePath("ran");
    converter("touch '" + ran.toUtf8() + "'\n");
    std::atomic<bool> stop{false};
    std::thread esc([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    QString error;
    EXPECT_FALSE(LibreOffice::convert(input, "pdf", chosen, &error, 60000, &stop));
    esc.join();
    QFile(release).open(QIODevice::WriteOnly);
    first.join();
    EXPECT_EQ(error, LibreOffice::stoppedText());
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_EQ(fileBytes(chosen), before);
}

// Helpers that leave the converter's process group, its session, or their
// parent behind are ended all the same, whether the converter finishes or
// runs past its time, on every run.
TEST_F(LibreOfficeRunner, HelpersThatMovedToAGroupOrSessionOfTheirOwnAreEndedEveryTime)
{
    const QString pids = dir.filePath("pids");
    const QByteArray helper = placed("helper", "#!/bin/sh\necho $$ >> \"$1\"\nexec sleep 300\n");
    QFile::setPermissions(dir.filePath("helper"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray start = "H=" + helper + "; P='" + pids.toUtf8() + "'; : > \"$P\"\n"
                             "\"$H\" \"$P\" &\n"                                                 // in the group
                             "setsid \"$H\" \"$P\" &\n"                                          // own session
                             "perl -e 'setpgrp(0, 0); exec @ARGV' \"$H\" \"$P\" &\n"             // own group
                             "( setsid \"$H\" \"$P\" & )\n"                                      // parent gone
                             "while [ $(wc -l < \"$P\") -lt 4 ]; do sleep 0.01; done\n";
    const QByteArray pdf = placed("whole.pdf", wholePdf());
    for (const bool hangs : {false, true}) {
        converter(start + (hangs ? QByteArray("sleep 300\n") : "cp " + pdf + " \"$out/document.pdf\"\n"));
        for (int trial = 0; trial < 3; ++trial) {
            SCOPED_TRACE(testing::Message() << (hangs ? "hung" : "finished") << " converter, trial " << trial);
            const QString out = dir.filePath("out.pdf");
            QFile::remove(out);
            QString error;
            EXPECT_EQ(LibreOffice::convert(input, "pdf", out, &error, hangs ? 2000 : 20000), !hangs)
                << error.toStdString();
            if (hangs) {
                EXPECT_EQ(error, "LibreOffice did not finish in time.");
            } else {
                EXPECT_EQ(fileBytes(out), wholePdf());
            }
            const QList<QByteArray> started = fileBytes(pids).trimmed().split('\n');
            EXPECT_EQ(started.size(), 4);
            for (const QByteArray& pid : started)
                EXPECT_FALSE(test::processRunning(pid_t(pid.toLongLong()))) << pid.data();
            int subreaper = -1;
            ::prctl(PR_GET_CHILD_SUBREAPER, &subreaper);
            EXPECT_EQ(subreaper, 0) << "the program itself takes in no process of a run";
        }
    }
}

// A child the program starts itself, just before a run or on another thread
// while it is under way (the Excel copy's packing, say), is none of the
// run's: the run's end leaves it running.
TEST_F(LibreOfficeRunner, TheProgramsOwnChildrenOutliveARun)
{
    const QString go = dir.filePath("go");
    const QByteArray pdf = placed("whole.pdf", wholePdf());
    converter("while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.01; done\nsleep 300 &\ncp " + pdf +
              " \"$out/document.pdf\"\n");
    const auto sleeper = [] {
        pid_t pid = 0;
        char sleep[] = "sleep", seconds[] = "300";
        char* argv[] = {sleep, seconds, nullptr};
        return ::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0 ? pid : pid_t(0);
    };
    const pid_t before = sleeper();
    ASSERT_GT(before, 0);
    std::atomic<pid_t> during{0};  // started on a thread of its own, as another job would
    std::thread other([&] {
        QThread::msleep(200);
        during = sleeper();
        QFile(go).open(QIODevice::WriteOnly);
    });
    QString error;
    const bool converted = LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 20000);
    other.join();
    EXPECT_TRUE(converted) << error.toStdString();
    ASSERT_GT(during.load(), 0);
    EXPECT_TRUE(test::processRunning(before)) << "the child started before the run was ended";
    EXPECT_TRUE(test::processRunning(during)) << "the child started during the run was ended";
    for (const pid_t pid : {before, during.load()}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// What the breeder opened while a run was under way (a workbook handed to
// the desktop's program, System Info started apart) lives on when the run
// ends, however it ends: both are started by a double fork and left by
// their parent during the run. The run's own helpers that left its group,
// its session or their parent are gone.
TEST_F(LibreOfficeRunner, WhatTheBreederOpenedDuringARunOutlivesIt)
{
    if (qEnvironmentVariableIsEmpty("VANTOR_TEST_ON_X")) {
        // The desktop's services (QDesktopServices::openUrl) come with a real
        // display: the test runs again in a process of its own, on an X
        // server of its own.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        test::XServer x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        ASSERT_TRUE(x.startFor(env));
        env.insert("VANTOR_TEST_ON_X", "1");
        QProcess onX;
        onX.setProcessEnvironment(env);
        onX.setProcessChannelMode(QProcess::MergedChannels);
        onX.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=LibreOfficeRunner.WhatTheBreederOpenedDuringARunOutlivesIt"});
        ASSERT_TRUE(onX.waitForFinished(600000));
        const QString said = QString::fromLocal8Bit(onX.readAll());
        EXPECT_EQ(onX.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
        return;
    }
    // The desktop's opener is xdg-open found on the PATH (in a folder with
    // no blank in its name: the toolkit splits the command at blanks).
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin(QDir::tempPath() + "/vantor-bin-XXXXXX");
    ASSERT_TRUE(bin.isValid());
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    const QString viewers = dir.filePath("viewers");
    const QByteArray viewer = "#!/bin/sh\necho $$ >> '" + viewers.toUtf8() + "'\nexec sleep 300\n";
    for (const QString& file : {bin.filePath("xdg-open"), dir.filePath("viewer")})
        executable(file, viewer);
    const QString pids = dir.filePath("pids"), go = dir.filePath("go");
    const QByteArray helper = placed("helper", "#!/bin/sh\necho $$ >> \"$1\"\nexec sleep 300\n");
    QFile::setPermissions(dir.filePath("helper"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray pdf = placed("whole.pdf", wholePdf());
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "the run stopped" : "the run finished");
        for (const QString& file : {pids, go, viewers})
            QFile::remove(file);
        // Its helpers leave, then it waits for the test's go and finishes,
        // or hangs until stopped.
        converter("H=" + helper + "; P='" + pids.toUtf8() + "'\n"
                  "setsid \"$H\" \"$P\" &\n"
                  "( setsid \"$H\" \"$P\" & )\n"
                  "for i in $(seq 6000); do [ -e '" + go.toUtf8() + "' ] && break; sleep 0.01; done\n"
                  "cp " + pdf + " \"$out/document.pdf\"\n" + (stopped ? "exec sleep 300\n" : ""));
        std::atomic<bool> stop{false}, over{false};
        bool converted = false;
        QString error;
        std::thread job([&] {
            converted = LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 120000, &stop);
            over = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(pids).count('\n') == 2; }, 60000));
        // Opened on the windows' thread, as the program opens them.
        ui::DesktopDocumentOpener desktop;
        EXPECT_TRUE(desktop.open(dir.filePath("Colour List.xlsx"), ui::xlsxMimeType));
        EXPECT_TRUE(QProcess::startDetached(dir.filePath("viewer"), {}));
        const bool bothOpened = QTest::qWaitFor([&] { return fileBytes(viewers).count('\n') == 2; }, 60000);
        QFile(go).open(QIODevice::WriteOnly);
        if (stopped)
            stop = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return over.load(); }, 60000));
        job.join();
        EXPECT_EQ(converted, !stopped) << error.toStdString();
        if (stopped) {
            EXPECT_EQ(error, LibreOffice::stoppedText());
        }
        ASSERT_TRUE(bothOpened) << fileBytes(viewers).data();
        for (const QByteArray& pid : fileBytes(pids).trimmed().split('\n'))
            EXPECT_FALSE(test::processRunning(pid.toLongLong())) << "the run's helper " << pid.data();
        for (const QByteArray& pid : fileBytes(viewers).trimmed().split('\n')) {
            EXPECT_TRUE(test::processRunning(pid.toLongLong())) << "the breeder's viewer " << pid.data();
            ::kill(pid_t(pid.toLongLong()), SIGKILL);
        }
    }
    qputenv("PATH", path);
}

// A run's temporary files go with it: LibreOffice's TMPDIR is a private
// folder of the run, removed as it ends (following no link in it), and the
// profile's lock, which a killed LibreOffice leaves, goes once every
// process of the run is gone; whether the run finished, failed, ran past
// its time or was stopped.
TEST_F(LibreOfficeRunner, ARunLeavesNoTemporaryFileAndNoLockOfItsProfile)
{
    const QString outside = dir.filePath("Documents");
    ASSERT_TRUE(QDir().mkpath(outside));
    placed("Documents/Accounts.xlsx", "the breeder's own");
    const QString profile = os::privateTempFolder("LibreOffice profile");
    const QString seen = dir.filePath("tmpdir");
    const QByteArray pdf = placed("whole.pdf", wholePdf());
    // As LibreOffice does: a folder of its own in $TMPDIR with its
    // certificate stores, and the profile's lock; and a link to a folder of
    // the breeder's among them.
    const QByteArray litter = "echo \"$TMPDIR\" > '" + seen.toUtf8() + "'\n"
                              "mkdir \"$TMPDIR/lu4711abc.tmp\" && touch \"$TMPDIR/lu4711abc.tmp/cert9.db\" "
                              "\"$TMPDIR/lu4711abc.tmp/key4.db\"\n"
                              "ln -s '" + outside.toUtf8() + "' \"$TMPDIR/lu4711abc.tmp/Documents\"\n"
                              "touch '" + profile.toUtf8() + "/.lock'\n";
    const struct {
        const char* what;
        QByteArray then;
        int timeoutMs;
        bool stop;
    } cases[] = {
        {"finished", "cp " + pdf + " \"$out/document.pdf\"\n", 60000, false},
        {"failed", "exit 3\n", 60000, false},
        {"past its time", "sleep 300\n", 2000, false},
        {"stopped", "sleep 300\n", 120000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(seen);
        converter(litter + c.then);
        std::atomic<bool> stop{false};
        std::thread esc([&] {
            while (c.stop && !QFileInfo::exists(profile + "/.lock"))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stop = c.stop;
        });
        QString error;
        LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, c.timeoutMs, &stop);
        esc.join();
        const QString tmp = QString::fromUtf8(fileBytes(seen).trimmed());
        ASSERT_FALSE(tmp.isEmpty());
        EXPECT_TRUE(tmp.startsWith(os::privateTempFolder("Conversions") + "/")) << tmp.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tmp)) << tmp.toStdString() << " was left";
        EXPECT_FALSE(QFileInfo::exists(profile + "/.lock"));
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"Accounts.xlsx"});
        EXPECT_EQ(fileBytes(outside + "/Accounts.xlsx"), "the breeder's own");
    }
}

// How a converter that could not run, or that was killed, is told.
TEST_F(LibreOfficeRunner, AConverterThatCannotStartOrIsKilledIsSaidSo)
{
    const struct {
        const char* what;
        QByteArray script;
        QString begins;
    } cases[] = {
        {"no interpreter", "#!/nonexistent/sh\n", "LibreOffice could not be started: vantor-run: cannot start "},
        {"killed", "#!/bin/sh\necho going\nkill -9 $$\n", "LibreOffice failed: going"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        executable(dir.filePath("soffice"), c.script);
        LibreOffice::setProgram(dir.filePath("soffice"));
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 60000));
        EXPECT_TRUE(error.startsWith(c.begins)) << error.toStdString();
    }
}

// What the converter leaves under the output's name is taken only when it is
// a regular file of its own: a pipe must not hang the program, and a link
// must not deliver some other file of the user as the result.
TEST_F(LibreOfficeRunner, AnOutputThatIsNoRegularFileIsAFailedConversion)
{
    const QByteArray users = placed("Accounts.pdf", wholePdf());
    const struct {
        const char* what;
        QByteArray make;
        QString error;
    } cases[] = {
        {"pipe", "mkfifo \"$out/document.pdf\"", "The pdf file LibreOffice wrote cannot be taken: it is not a regular file."},
        {"link to the user's file", "ln -s " + users + " \"$out/document.pdf\"",
         "The pdf file LibreOffice wrote cannot be taken: it is a symbolic link."},
        {"hard link to the user's file", "ln " + users + " \"$out/document.pdf\"",
         "The pdf file LibreOffice wrote cannot be taken: it has another name as well (a hard link)."},
        {"folder", "mkdir \"$out/document.pdf\"",
         "The pdf file LibreOffice wrote cannot be taken: it is a folder, not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir.filePath("out.pdf");
        converter(c.make + "\n");
        test::Watchdog watchdog(c.what);
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, "pdf", out, &error, 20000));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    EXPECT_EQ(fileBytes(dir.filePath("Accounts.pdf")), wholePdf());
}

// A helper that outlives the converter may swap what the converter wrote
// for another file of the user (a hard link to it, made in place of the
// output), or the output folder for a link to another folder. Neither hands
// over the user's file, nor changes it, however late the swap comes; a
// sound conversion beside them is still delivered.
TEST_F(LibreOfficeRunner, AHelperThatSwapsTheOutputDeliversNothing)
{
    const QByteArray users = placed("Accounts.pdf", wholePdf(3));
    const QString usersFolder = dir.filePath("Documents");
    ASSERT_TRUE(QDir().mkdir(usersFolder));
    placed("Documents/document.pdf", wholePdf(3));
    const QByteArray folder = "'" + usersFolder.toUtf8() + "'";
    const QByteArray written = placed("written.pdf", wholePdf());
    const QString swapped = dir.filePath("swapped");
    // The converter writes a sound result, then leaves a helper behind that
    // swaps it and lives on; the converter ends once the swap is made.
    const auto helper = [&](const QByteArray& swap) {
        return "cp " + written + " \"$out/document.pdf\"\n"
               "( " + swap + "; touch '" + swapped.toUtf8() + "'; exec sleep 300 ) &\n"
               "while [ ! -e '" + swapped.toUtf8() + "' ]; do sleep 0.01; done\n";
    };
    const struct {
        const char* what;
        QByteArray converter;
        QString error;  // empty: delivered
    } cases[] = {
        {"output swapped for a hard link to the user's file",
         helper("ln -f " + users + " \"$out/document.pdf\""),
         "The pdf file LibreOffice wrote cannot be taken: it has another name as well (a hard link)."},
        {"output folder swapped for a link to the user's folder",
         helper("mv \"$out\" \"$out.gone\" && ln -s " + folder + " \"$out\""),
         "The pdf file LibreOffice wrote cannot be taken: the folder it was written to was replaced."},
        {"output folder swapped for a folder holding a hard link",
         helper("mv \"$out\" \"$out.gone\" && mkdir \"$out\" && ln " + users + " \"$out/document.pdf\""),
         "The pdf file LibreOffice wrote cannot be taken: the folder it was written to was replaced."},
        {"a helper that changes nothing", helper("true"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir.filePath("out.pdf");
        QFile::remove(out);
        QFile::remove(swapped);
        converter(c.converter);
        QString error;
        EXPECT_EQ(LibreOffice::convert(input, "pdf", out, &error, 20000), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(QFileInfo::exists(swapped)) << "the swap was made";
        EXPECT_EQ(fileBytes(out), c.error.isEmpty() ? wholePdf() : QByteArray());
        EXPECT_EQ(fileBytes(dir.filePath("Accounts.pdf")), wholePdf(3));
        EXPECT_EQ(fileBytes(usersFolder + "/document.pdf"), wholePdf(3));
        EXPECT_EQ(QDir(usersFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"document.pdf"});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("Accounts.pdf")).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << "no name of the user's file is left behind";
    }
}

// A document is taken only when whole: a PDF with its trailer and
// cross-reference, a package whose zip directory reads.
TEST_F(LibreOfficeRunner, AnOutputIsTakenOnlyWhenWhole)
{
    const QString docx = dir.filePath("made.docx");
    ASSERT_TRUE(test::writeDocx(docx, test::paragraph(test::run("made"))));
    const QByteArray pdf = wholePdf();
    QByteArray pointsPastTheEnd = pdf;
    pointsPastTheEnd.replace("startxref\n" + QByteArray::number(pdf.indexOf("xref\n0 4")),
                             "startxref\n" + QByteArray::number(pdf.size() * 2));
    ASSERT_NE(pointsPastTheEnd, pdf);
    const struct {
        const char* what;
        const char* format;
        QByteArray written;
        QString error;  // empty: converted
    } cases[] = {
        {"whole PDF", "pdf", pdf, ""},
        {"bare PDF header", "pdf", "%PDF-", "The pdf file LibreOffice wrote is not whole: it was cut short."},
        {"PDF without its end", "pdf", pdf.left(pdf.size() - 6),
         "The pdf file LibreOffice wrote is not whole: it was cut short."},
        {"PDF pointing past its end", "pdf", pointsPastTheEnd,
         "The pdf file LibreOffice wrote is not whole: it was cut short."},
        {"PDF of two pages", "pdf", wholePdf(2), ""},
        {"PDF of no page", "pdf", wholePdf(0), "The pdf file LibreOffice wrote has no page."},
        {"whole package", "docx", fileBytes(docx), ""},
        {"package cut short", "docx", fileBytes(docx).left(fileBytes(docx).size() - 10),
         "The docx file LibreOffice wrote is damaged."},
        {"no zip, with the signature", "docx", QByteArray("PK\x03\x04 word/document.xml"),
         "The docx file LibreOffice wrote is damaged."},
        {"no zip, with the signature", "odt",
         QByteArray("PK\x03\x04") + QByteArray(26, 'x') + "mimetypeapplication/vnd.oasis.opendocument.text",
         "The odt file LibreOffice wrote is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir.filePath(QStringLiteral("out.") + c.format);
        QFile::remove(out);
        converter("cp " + placed("written", c.written) + " \"$out/document." + c.format + "\"\n");
        QString error;
        EXPECT_EQ(LibreOffice::convert(input, c.format, out, &error, 20000), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fileBytes(out), c.error.isEmpty() ? c.written : QByteArray());
    }
}

// What a failing converter said ends its message, however much it said
// before (more than a pipe holds does not stall the run).
TEST_F(LibreOfficeRunner, AFailedRunEndsWithWhatTheConverterSaid)
{
    converter("head -c 300000 /dev/zero | tr '\\0' x\necho\n"
              "echo 'Error: source file could not be loaded' >&2\nexit 1\n");
    QString error;
    EXPECT_FALSE(LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 20000));
    EXPECT_TRUE(error.startsWith("LibreOffice failed: xxx")) << error.left(40).toStdString();
    EXPECT_TRUE(error.endsWith("xxx\nError: source file could not be loaded")) << error.right(60).toStdString();
    EXPECT_LT(error.size(), 5000);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
}

// The document is copied for the converter only when it is a regular file:
// one replaced by a pipe after it was chosen must not hang the program.
TEST_F(LibreOfficeRunner, ADocumentThatIsNoRegularFileIsNotConverted)
{
    const QString ran = dir.filePath("ran");
    converter("touch '" + ran.toUtf8() + "'\n");
    const QString document = dir.filePath("Pedigree.doc");
    for (const auto& special : test::specialFiles(0)) {
        SCOPED_TRACE(special.what);
        test::removeSpecial(document);
        special.make(document);
        test::Watchdog watchdog(special.what);
        QString error;
        EXPECT_FALSE(LibreOffice::convert(document, "docx", dir.filePath("out.docx"), &error, 20000));
        EXPECT_TRUE(error.startsWith("The file \"" + document + "\" cannot be read: ")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran)) << "the converter is not started";
    }
    test::removeSpecial(document);
}

TEST_F(LibreOfficeRunner, OutputWithoutTheAskedTypesSignatureIsAFailedConversion)
{
    const struct {
        const char* format;
        QByteArray written;
    } cases[] = {
        {"pdf", "<html>Error: source file could not be loaded</html>"},
        {"pdf", ""},
        {"rtf", "%PDF-1.4 a PDF under the asked name"},
        {"doc", "PK\x03\x04 a package, not the old binary format"},
        {"odt", "PK\x03\x04 no media type"},
        {"docx", "{\\rtf1 not a package}"},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath(QStringLiteral("out.") + c.format);
        QFile::remove(out);
        converter("printf '%s' '" + c.written + "' > \"$out/document." + c.format + "\"\n");
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, c.format, out, &error, 20000)) << c.format << " " << c.written.data();
        EXPECT_EQ(error, QStringLiteral("LibreOffice did not produce a %1 file from the document.").arg(c.format));
        EXPECT_FALSE(QFileInfo::exists(out)) << c.format;
    }
}

TEST(LibreOfficeSignature, EachTypeByItsOwnBeginning)
{
    EXPECT_TRUE(LibreOffice::hasSignatureOf("%PDF-1.7\n...", "pdf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf("{\\rtf1\\ansi}", "rtf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(QByteArray::fromHex("D0CF11E0A1B11AE1") + "rest", "doc"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(
        QByteArray("PK\x03\x04") + QByteArray(26, 'x') + "mimetypeapplication/vnd.oasis.opendocument.text", "odt"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(QByteArray("PK\x03\x04") + "...word/document.xml...", "docx"));
    EXPECT_FALSE(LibreOffice::hasSignatureOf(QByteArray("PK\x03\x04") + "...content.xml...", "docx"));
    EXPECT_FALSE(LibreOffice::hasSignatureOf(QByteArray(), "pdf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf("any text", "txt"));
}

}  // namespace

// The real LibreOffice stopped while it runs leaves nothing behind in the
// shared temporary folder: the socket it listens on for its profile, which
// a killed run cannot remove itself, goes with the run.
TEST_F(LibreOfficeRunner, ARealRunStoppedLeavesNoSocketBehind)
{
    if (!LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString document = dir.filePath("pedigree.docx");
    ASSERT_TRUE(test::writeDocx(document, "<w:p><w:r><w:t>Hillside Bracken</w:t></w:r></w:p>"));
    // LibreOffice's own name for the profile's socket.
    const QString url = QUrl::fromLocalFile(os::privateTempFolder("LibreOffice profile")).toString(QUrl::FullyEncoded);
    QByteArray hex;
    for (const char byte : QCryptographicHash::hash(
             QByteArray(reinterpret_cast<const char*>(url.utf16()), url.size() * 2), QCryptographicHash::Md5))
        hex += QByteArray::number(uchar(byte), 16);
    const QString socket = "/tmp/OSL_PIPE_" + QString::number(::getuid()) + "_SingleOfficeIPC_" + hex;
    const auto present = [&socket] {
        struct stat st {};
        return ::lstat(socket.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode);
    };
    ASSERT_FALSE(present());

    std::atomic<bool> stop{false};
    std::atomic<bool> seen{false};
    std::thread esc([&] {
        QElapsedTimer clock;
        clock.start();
        while (!present() && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        seen = present();
        stop = true;
    });
    QString error;
    const bool done = LibreOffice::convert(document, "pdf", dir.filePath("pedigree.pdf"), &error, 120000, &stop);
    esc.join();
    ASSERT_TRUE(seen) << "LibreOffice never listened on " << socket.toStdString();
    EXPECT_FALSE(done);
    EXPECT_EQ(error, LibreOffice::stoppedText());
    EXPECT_FALSE(present()) << socket.toStdString() << " was left behind";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pedigree.pdf")));
}
