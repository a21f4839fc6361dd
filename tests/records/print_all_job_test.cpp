// Print All of the Images window drawn beside the window, its scanner's
// pictures decoded there at the size of their cells: stopped by Esc, by the
// window's close and by the program's end at the first picture, half way
// and at the last step, it leaves the chosen PDF as it was and nothing
// beside it; run to its end it writes every page.

#include "foundation/MStockPrint.h"
#include "platform/print/PdfCheck.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "records/FmImages.h"
#include "records_fixture.h"
#include "support/ScanPng.h"
#include "support/ThreadNotingSurface.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace vantor::records {
namespace {

class PrintAllJobTest : public test::RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        const QString scan = pictures.filePath("scan.png");
        ASSERT_TRUE(test::writeScanPng(scan, {QSize(2400, 2400)}));
        rex = addAnimal({{"Name", "Rex"}});
        for (int i = 1; i <= 8; ++i)  // two pages
            db->exec("INSERT INTO Images (\"Number\", imageno, Caption, Comments, \"Default\", Path) "
                     "VALUES (?, ?, ?, '', 0, ?)",
                     {qlonglong(rex), i, QString("Scan %1").arg(i), scan});
        current(rex, "Rex");
        target = out.filePath("pictures.pdf");
        previous = print::setPrinter(print::QtPrintSurface::forPdf(target));
    }
    void TearDown() override
    {
        MStock::Set_Printout_Step_Hook({});
        print::setPrinter(std::move(previous));
        RecordsTest::TearDown();
    }
    void oldTarget()
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the pictures before");
    }
    QByteArray targetBytes()
    {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The windows' events handled, as the program's loop would, until the
    // printout's job and what follows it have run.
    static void waitForTheJob()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000)) << "the job did not end";
    }
    QStringList folder() { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir pictures, out;
    QString target;
    long rex = 0;
    std::unique_ptr<print::PrintSurface> previous;
};

TEST_F(PrintAllJobTest, AStoppedPrintoutPrintsNothingAndLeavesTheFileAsItWas)
{
    enum class By { Esc, Close, End };
    for (const By by : {By::Esc, By::Close, By::End})
        for (const int at : {0, 4, 8}) {  // the first picture, half way, the last step
            SCOPED_TRACE(int(by) * 10 + at);
            oldTarget();
            FmImages w;
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            std::atomic<bool> fired{false};
            MStock::Set_Printout_Step_Hook([&](qint64 done, qint64) {
                if (done < at || fired.exchange(true))
                    return;
                QMetaObject::invokeMethod(
                    &w,
                    [&] {
                        if (by == By::Esc)
                            QTest::keyClick(&w, Qt::Key_Escape);
                        else if (by == By::Close)
                            w.close();
                        else
                            ui::requestProgramEnd(0);
                    },
                    Qt::BlockingQueuedConnection);
            });
            QTest::mouseClick(w.cmdPrintAll, Qt::LeftButton);
            waitForTheJob();
            EXPECT_TRUE(fired);
            EXPECT_EQ(targetBytes(), QByteArray("the pictures before"));
            EXPECT_EQ(folder(), QStringList{"pictures.pdf"}) << "no file in the making is left";
            EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
            EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Images").toInt(), 8);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.isVisible(), by != By::Close);
            if (by == By::End) {
                ui::resetProgramEnd();
            } else {
                EXPECT_EQ(w.windowTitle(), "Images");
            }
        }
}

TEST_F(PrintAllJobTest, EveryPictureIsDecodedBesideTheWindowAndEveryPageWritten)
{
    FmImages w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    std::atomic<int> steps{0};
    std::atomic<bool> besideTheWindow{true};
    MStock::Set_Printout_Step_Hook([&](qint64, qint64) {
        ++steps;
        besideTheWindow = besideTheWindow && QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    QStringList titles;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    QTest::mouseClick(w.cmdPrintAll, Qt::LeftButton);
    EXPECT_TRUE(ui::jobRunningFor(&w)) << "the click returns while the pictures are drawn";
    waitForTheJob();
    EXPECT_EQ(steps.load(), 9) << "a step a picture and the last";
    EXPECT_TRUE(besideTheWindow);
    EXPECT_TRUE(titles.contains("Images - Printing the pictures: 0% (Esc stops)")) << titles.join('|').toStdString();
    // Each picture's decode moves the line through its own step: a share
    // between two pictures' steps (12.5% each) shows.
    QList<int> shown;
    static const QRegularExpression percent(QStringLiteral(": (\\d+)% \\(Esc stops\\)$"));
    for (const QString& t : titles)
        if (const auto m = percent.match(t); m.hasMatch())
            shown << m.captured(1).toInt();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int p) {
        for (int k = 0; k <= 8; ++k)
            if (p == k * 100 / 8)
                return false;  // a picture's step, reached before its decode
        return true;
    })) << titles.join('|').toStdString();
    EXPECT_EQ(w.windowTitle(), "Images");
    QFile pdf(target);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(print::pdfIsWhole(pdf));
    pdf.seek(0);
    const QByteArray bytes = pdf.readAll();
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2);
    EXPECT_EQ(folder(), QStringList{"pictures.pdf"});
}

// Print All and Print measure their page and start their device beside the
// window: the call made at the key only starts the job (the first printout
// of a run loads the printer's driver to measure the page).
TEST_F(PrintAllJobTest, ThePageIsMeasuredAndTheDeviceStartedBesideTheWindow)
{
    FmImages w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "Print All" : "Print");
        auto surface = std::make_unique<test::ThreadNotingSurface>();
        test::ThreadNotingSurface* s = surface.get();
        print::setPrinter(std::move(surface));
        QTest::mouseClick(all ? w.cmdPrintAll : w.CmdPrint, Qt::LeftButton);
        EXPECT_TRUE(ui::jobRunningFor(&w));
        EXPECT_EQ(s->onWindowsThread.load(), 0);
        waitForTheJob();
        EXPECT_EQ(s->onWindowsThread.load(), 0);
        EXPECT_GT(s->elsewhere.load(), 0);
        EXPECT_EQ(s->ops(print::RecordingSurface::Kind::BeginDoc).size(), 1u);
        EXPECT_EQ(s->ops(print::RecordingSurface::Kind::EndDoc).size(), 1u);
    }
}

}  // namespace
}  // namespace vantor::records
