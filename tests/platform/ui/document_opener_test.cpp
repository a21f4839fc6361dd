// The desktop's answer whether a program opens a type, asked of xdg-mime:
// stand-in scripts found first on the PATH answer, say nothing, or hang.

#include "platform/ui/DocumentOpener.h"
#include "support/HangGuard.h"
#include "support/ProcessState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantor;

namespace {

struct DesktopOpenerQuery : ::testing::Test {
    QTemporaryDir dir;
    QByteArray path = qgetenv("PATH");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);
    }
    void TearDown() override { qputenv("PATH", path); }

    void xdgMime(const QByteArray& body)
    {
        QFile f(dir.filePath("bin/xdg-mime"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QByteArray fileBytes(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DesktopOpenerQuery, AProgramIsThereOnlyWhenXdgMimeNamesOne)
{
    ui::DesktopDocumentOpener opener;
    const QString mime = QString::fromLatin1(ui::docxMimeType);
    xdgMime("[ \"$1 $2 $3\" = \"query default " + mime.toUtf8() + "\" ] && echo writer.desktop\n");
    EXPECT_TRUE(opener.canOpen(mime));
    xdgMime("echo\n");
    EXPECT_FALSE(opener.canOpen(mime));
    xdgMime("echo writer.desktop\nexit 3\n");
    EXPECT_FALSE(opener.canOpen(mime));
}

// A query that hangs ends with its stop, and its process with it.
TEST_F(DesktopOpenerQuery, AHungQueryEndsWithItsStop)
{
    xdgMime("echo $$ > '" + dir.filePath("pid").toUtf8() + "'\nexec sleep 300\n");
    ui::DesktopDocumentOpener opener;
    std::atomic<bool> stop{false};
    QElapsedTimer clock;
    clock.start();
    std::thread esc([&] {
        while (fileBytes("pid").isEmpty() && clock.elapsed() < test::kHangMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    // The query sleeps for minutes: only the stop ends it.
    EXPECT_FALSE(opener.canOpen(QString::fromLatin1(ui::xlsxMimeType), &stop));
    EXPECT_TRUE(stop) << "the query ended before its stop";
    esc.join();
    const qint64 pid = fileBytes("pid").trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(test::processRunning(pid));
}

}  // namespace
