// The long printouts drawn beside their window: the birth date report and
// the animal details with a scanner's picture, each stopped by Esc, by its
// window's close and by the program's end at its first step, half way and
// at its last step. A stopped printout leaves the chosen PDF as it was and
// nothing beside it; one that runs to its end writes the whole PDF.

#include "foundation/MStockPrint.h"
#include "output/DetailsPrint.h"
#include "output/FmPrint.h"
#include "output/FmReports.h"
#include "output/Reports.h"
#include "output_fixture.h"
#include "platform/print/PdfCheck.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/LongJob.h"
#include "support/ScanPng.h"
#include "support/ThreadNotingSurface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

namespace vantor::output {
namespace {

// How a test stops the job: the Esc key in its window, the window's close, or a request to end the
// program.
enum class StopBy { Esc, Close, End };
// Where the stop comes: at the first step, at half the steps, or at the last one.
enum class StopAt { Start, Middle, Last };

// Short names for the trace each loop pass writes, such as "close at the middle".
const char* name(StopBy by)
{
    return by == StopBy::Esc ? "Esc" : by == StopBy::Close ? "close" : "end";
}
const char* name(StopAt at)
{
    return at == StopAt::Start ? "start" : at == StopAt::Middle ? "middle" : "last step";
}

// Base for the job tests. Each printout goes to printout.pdf in a temporary folder that already
// holds known bytes, so a stopped job can be seen to leave it alone.
class PrintoutJobsTest : public test::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        target = dir.filePath("printout.pdf");
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the printout before");
        old.close();
        // This replaces the recording printer installed by OutputTest::SetUp and discards it,
        // while the original printer is still held in previous and comes back in TearDown. rec()
        // casts the printer to RecordingSurface, so it does not fit the PDF surface installed
        // here.
        print::setPrinter(print::QtPrintSurface::forPdf(target));
    }
    void TearDown() override
    {
        // The hook captures a test's window or locals, so it is cleared before they go. Left set,
        // it would call into them from the next test.
        MStock::Set_Printout_Step_Hook({});
        OutputTest::TearDown();
    }

    // At the step `at` names, the windows' thread stops the job the way
    // `by` names (the worker waits until it has).
    void stopAt(QWidget& window, StopBy by, StopAt at)
    {
        // Reset for each pass of the stopping loops, since one test runs all nine combinations.
        fired = false;
        MStock::Set_Printout_Step_Hook([this, &window, by, at](qint64 done, qint64 total) {
            // For a total of 120, the step is 0 at the start, 60 at the middle and 120 at the last
            // step, and the hook does nothing until done reaches it.
            const qint64 step = at == StopAt::Start ? 0 : at == StopAt::Middle ? total / 2 : total;
            // exchange returns the old value, so only the first call to reach the step goes on,
            // and the stop is sent once even though the hook keeps being called after it.
            if (done < step || fired.exchange(true))
                return;
            // The blocking queued call runs the stop on the window's thread and holds the worker
            // until it is done, so the job meets the stop at that very step. This needs the hook
            // to be called off the window's thread, since a blocking queued call to one's own
            // thread deadlocks.
            QMetaObject::invokeMethod(
                &window,
                [&window, by] {
                    if (by == StopBy::Esc)
                        QTest::keyClick(&window, Qt::Key_Escape);
                    else if (by == StopBy::Close)
                        window.close();
                    else
                        ui::requestProgramEnd(0);
                },
                Qt::BlockingQueuedConnection);
        });
    }

    // The windows' events handled, as the program's loop would, until the
    // printout's job and what follows it have run.
    static void waitForTheJob()
    {
        // qWaitFor handles events while it polls, so the job's queued calls to the window can run.
        // After 60 seconds the test fails rather than hangs.
        ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000)) << "the job did not end";
    }
    // The percentages the job's line showed in the window's title.
    static QList<int> percents(const QStringList& titles)
    {
        QList<int> out;
        // A title such as "Reports Menu - Printing the birth date report: 37% (Esc stops)" gives
        // 37, and titles without that ending are skipped.
        static const QRegularExpression percent(QStringLiteral(": (\\d+)% \\(Esc stops\\)$"));
        for (const QString& t : titles) {
            const auto m = percent.match(t);
            if (m.hasMatch())
                out << m.captured(1).toInt();
        }
        return out;
    }

    QByteArray targetBytes()
    {
        QFile f(target);
        // A file that cannot be opened reads as empty, so a removed target fails the comparison
        // with the old bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden and system files are listed too, so a partly written file with a dot name would still
    // be seen.
    QStringList folder() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    void expectUntouched()
    {
        EXPECT_EQ(targetBytes(), QByteArray("the printout before"));
        EXPECT_EQ(folder(), QStringList{"printout.pdf"}) << "no file in the making is left";
        // SQLite's integrity check answers "ok" only when it finds no damage, so a stop during a
        // read must leave the database intact.
        EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_FALSE(ui::jobsRunning());
    }
    void expectWholePdf(int leastPages)
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString why;
        EXPECT_TRUE(print::pdfIsWhole(f, &why)) << why.toStdString();
        f.seek(0);
        const QByteArray bytes = f.readAll();
        // "/Type /Page" also matches inside "/Type /Pages", so the page-tree entries are taken
        // off. For example, 3 pages and one tree count 4 and 1, leaving 3.
        EXPECT_GE(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), leastPages);
        EXPECT_EQ(folder(), QStringList{"printout.pdf"});
    }

    QTemporaryDir dir;
    QString target;
    std::atomic<bool> fired{false};
};

// ---- the birth date report ----------------------------------------------------------

class BirthDateJobTest : public PrintoutJobsTest {
protected:
    void SetUp() override
    {
        PrintoutJobsTest::SetUp();
        const long buck = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
        const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
        // The 120 inserts go in one transaction, so set-up takes one commit instead of 120.
        db->begin();
        // Birth dates run from 1 to 20 February (i % 20 gives 0 to 19), with six matings on each
        // day.
        for (int i = 0; i < 120; ++i)
            exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '2024-01-01', ?)",
                 {qlonglong(buck), qlonglong(doe), QDate(2024, 2, 1).addDays(i % 20).toString(Qt::ISODate)});
        db->commit();
        // The count taken after set-up is what every stopped run must leave unchanged.
        matings = db->scalar("SELECT COUNT(*) FROM Matings").toLongLong();
    }
    // The report of February asked for in the window, as the breeder does.
    void printFromTheWindow(FmReports& w)
    {
        // Index 2 is the report whose titles read "birth date report" in the whole-report test.
        // The click handler is called directly, as a choice in the combo would.
        w.CmbRepType->setCurrentIndex(2);
        w.CmbRepType_Click();
        // The range 01/02/2024 to 29/02/2024 takes in all 120 matings.
        w.SDOB->setText("01/02/2024");
        w.SToDOB->setText("29/02/2024");
        QTest::mouseClick(w.CmdRepPrint, Qt::LeftButton);
        waitForTheJob();
    }
    qint64 matings = 0;
};

TEST_F(BirthDateJobTest, AStoppedReportPrintsNothingAndLeavesTheFileAsItWas)
{
    for (const StopBy by : {StopBy::Esc, StopBy::Close, StopBy::End})
        for (const StopAt at : {StopAt::Start, StopAt::Middle, StopAt::Last}) {
            SCOPED_TRACE(std::string(name(by)) + " at the " + name(at));
            FmReports w;
            w.show();
            stopAt(w, by, at);
            printFromTheWindow(w);
            // fired shows the stop really came at the chosen step, rather than the job ending
            // first.
            EXPECT_TRUE(fired);
            expectUntouched();
            EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Matings").toLongLong(), matings);
            if (by == StopBy::End) {
                // The end hands the window nothing: it goes with the program.
                EXPECT_TRUE(w.isVisible());
                // Cleared so the next pass starts without an end request.
                ui::resetProgramEnd();
                continue;
            }
            EXPECT_TRUE(w.choosing()) << "back to the choice of report";
            EXPECT_EQ(w.windowTitle(), "Reports Menu");
            // The close asked for during the job is carried out once events are handled, so only
            // the close passes end with the window hidden.
            QCoreApplication::processEvents();
            EXPECT_EQ(w.isVisible(), by != StopBy::Close) << "a close put off during the job follows it";
        }
}

TEST_F(BirthDateJobTest, AWholeReportIsWrittenAndItsLineMovedMeanwhile)
{
    FmReports w;
    w.show();
    QStringList lines;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { lines << t; });
    std::atomic<int> steps{0};
    // The hook counts every step the printout reports, from whichever thread it runs on, hence the
    // atomic.
    MStock::Set_Printout_Step_Hook([&](qint64, qint64) { ++steps; });
    printFromTheWindow(w);
    // The 120 February lines plus the closing step make 121.
    EXPECT_EQ(steps.load(), 121) << "a step a line and the last";
    // The 120 report lines need at least two pages.
    expectWholePdf(2);
    ASSERT_FALSE(lines.isEmpty());
    // The title shows two phases, reading the matings and then printing, each starting at 0%.
    EXPECT_TRUE(lines.contains("Reports Menu - Reading the matings due: 0% (Esc stops)")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Reports Menu - Printing the birth date report: 0% (Esc stops)"));
    EXPECT_EQ(w.windowTitle(), "Reports Menu") << "the line goes with the job";
    EXPECT_TRUE(w.isEnabled());
}

// The page is measured and the device started beside the window: the key
// and the reading's end only start jobs.
TEST_F(BirthDateJobTest, ThePageIsMeasuredAndTheDeviceStartedBesideTheWindow)
{
    auto surface = std::make_unique<test::ThreadNotingSurface>();
    test::ThreadNotingSurface* s = surface.get();
    print::setPrinter(std::move(surface));
    FmReports w;
    w.show();
    printFromTheWindow(w);
    // No call on the surface may come from the window's thread, so the measuring and the
    // document's start happen on the job's side.
    EXPECT_EQ(s->onWindowsThread.load(), 0);
    EXPECT_GT(s->elsewhere.load(), 0);
    EXPECT_EQ(s->jobsEnded(), 1);
    // Exactly one document is begun for the one printout.
    EXPECT_EQ(s->ops(print::RecordingSurface::Kind::BeginDoc).size(), 1u);
}

TEST_F(BirthDateJobTest, TheLinesAreReadOnAConnectionOfTheJobsOwnAndStopEarly)
{
    ui::JobControl job;
    const std::vector<BirthDateLine> lines =
        Birth_Date_Lines(db->path(), QDate(2024, 2, 1), QDate(2024, 2, 3), job);
    // For 1 to 3 February, i % 20 is 0, 1 or 2 for six values of i each, giving 18 lines in
    // birth-date order.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines.front().birthDate, QDate(2024, 2, 1));
    EXPECT_EQ(lines.back().birthDate, QDate(2024, 2, 3));
    EXPECT_EQ(lines.front().sire, "Rex");
    EXPECT_EQ(lines.front().dam, "Bea");
    // A read that runs to its end leaves the job's progress at 100.
    EXPECT_EQ(job.progress(), 100);

    ui::JobControl stopped;
    stopped.requestStop();
    // A stop asked for before the call gives no lines at all, even with the whole month in range.
    EXPECT_TRUE(Birth_Date_Lines(db->path(), QDate(2024, 2, 1), QDate(2024, 2, 29), stopped).empty());
}

// ---- the details with a scanner's picture ----------------------------------------------

class DetailsJobTest : public PrintoutJobsTest {
protected:
    void SetUp() override
    {
        PrintoutJobsTest::SetUp();
        const QString scan = pictures.filePath("scan.png");
        // A 3000 by 3000 scan is the picture each details test prints, unless a test points it
        // elsewhere.
        ASSERT_TRUE(test::writeScanPng(scan, {QSize(3000, 3000)}));
        rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
        const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
        // "Default" set to 1 marks this as the animal's default picture.
        exec("INSERT INTO Images (\"Number\", imageno, Path, \"Default\") VALUES (?, 1, ?, 1)", {qlonglong(rex), scan});
        // Thirty matings of Rex and Bea give the matings section thirty lines to print.
        for (int i = 0; i < 30; ++i)
            exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '2024-01-01', '2024-02-01')",
                 {qlonglong(rex), qlonglong(doe)});
        app().CurrentStockNo = rex;
        app().CurrentStockName = "Rex";
    }
    void printFromTheWindow(FmPrint& w)
    {
        for (QCheckBox* box : w.ChkToPrint)
            box->setChecked(false);
        w.ChkToPrint[0]->setChecked(true);  // general
        w.ChkToPrint[6]->setChecked(true);  // matings
        w.ChkToPrint[7]->setChecked(true);  // picture
        QTest::mouseClick(w.CmdPrint, Qt::LeftButton);
        waitForTheJob();
    }
    QTemporaryDir pictures;
    long rex = 0;
};

TEST_F(DetailsJobTest, AStoppedPrintoutPrintsNothingAndLeavesTheFileAsItWas)
{
    for (const StopBy by : {StopBy::Esc, StopBy::Close, StopBy::End})
        for (const StopAt at : {StopAt::Start, StopAt::Middle, StopAt::Last}) {
            SCOPED_TRACE(std::string(name(by)) + " at the " + name(at));
            FmPrint w;
            w.show();
            stopAt(w, by, at);
            printFromTheWindow(w);
            EXPECT_TRUE(fired);
            expectUntouched();
            if (by == StopBy::End) {
                ui::resetProgramEnd();
                continue;
            }
            // The end case was skipped above, so this holds for Esc and close: the job's progress
            // suffix is gone from the title.
            EXPECT_EQ(w.windowTitle(), "Print Details") << "the job's line goes with it";
        }
}

TEST_F(DetailsJobTest, AWholePrintoutIsWrittenWithItsPictureDecodedBesideTheWindow)
{
    // A scan that takes a second or more to decode, over many of the line's
    // tenths of a second.
    const QString large = pictures.filePath("large.png");
    ASSERT_TRUE(test::writeScanPng(large, {QSize(9000, 9000)}));
    // The table holds one image row, so the update moves Rex's picture to the large scan.
    exec("UPDATE Images SET Path = ?", {large});
    FmPrint w;
    w.show();
    QStringList titles;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    std::atomic<bool> onWorker{false};
    MStock::Set_Printout_Step_Hook([&](qint64, qint64) {
        // Overwritten on every step, so it tells where the last step ran.
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    printFromTheWindow(w);
    EXPECT_TRUE(onWorker);
    expectWholePdf(1);
    EXPECT_TRUE(titles.contains("Print Details - Printing the details: 0% (Esc stops)"))
        << titles.join('|').toStdString();
    // The picture's decode counts for half the job: its line moves through
    // it, not from 0% straight to the end.
    const QList<int> shown = percents(titles);
    // A value from 2 to 51 shows a percentage between the start and the half the decode takes up.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int p) { return p >= 2 && p <= 51; }))
        << titles.join('|').toStdString();
    // Percentages never go back.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(w.windowTitle(), "Print Details");
    // After a whole printout, the window hides itself and reports that it printed.
    EXPECT_FALSE(w.isVisible()) << "the window goes once the printout has ended";
    EXPECT_TRUE(w.printed());
}

TEST_F(DetailsJobTest, ThePageIsMeasuredAndTheDeviceStartedBesideTheWindow)
{
    auto surface = std::make_unique<test::ThreadNotingSurface>();
    test::ThreadNotingSurface* s = surface.get();
    print::setPrinter(std::move(surface));
    FmPrint w;
    w.show();
    printFromTheWindow(w);
    EXPECT_EQ(s->onWindowsThread.load(), 0);
    EXPECT_GT(s->elsewhere.load(), 0);
    EXPECT_EQ(s->jobsEnded(), 1);
    EXPECT_TRUE(w.printed());
}

TEST_F(DetailsJobTest, APicturesDecodeMovesItsPartOfTheJob)
{
    const QString scan = db->scalar("SELECT Path FROM Images").toString();
    print::RecordingSurface p;
    ui::JobControl job;
    QList<int> seen;
    // With a start of 10 and a size of 40 out of 100, the part runs from 10% to 50%. The checks
    // below expect the first report at most 15 and the last exactly 50.
    const print::ReadProgress part = MStock::Printout_Part(job, 10, 40, 100);
    // No stop flag is passed here. The callback gets the share of the file read so far, which part
    // turns into the job's progress.
    MStock::Print_Picture(p, scan, 60, -1, -1, nullptr, [&](double share) {
        part(share);
        seen << job.progress();
    });
    ASSERT_EQ(p.ops(print::RecordingSurface::Kind::Picture).size(), 1u);
    // At least three reports mean progress came in while the file was read.
    ASSERT_GE(seen.size(), 3) << "told as the file is read, not once at the end";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.front(), 15);
    EXPECT_EQ(seen.back(), 50) << "the part ends where its steps end";
}

TEST_F(DetailsJobTest, APictureDecodeGivesUpOnceTheJobIsAskedToStop)
{
    print::RecordingSurface p;
    const QString scan = db->scalar("SELECT Path FROM Images").toString();
    std::atomic<bool> stop{false};
    // With the flag still false, the picture is drawn as usual.
    MStock::Print_Picture(p, scan, 60, -1, -1, &stop);
    EXPECT_EQ(p.ops(print::RecordingSurface::Kind::Picture).size(), 1u);
    p.clear();
    stop = true;
    // Set before the call, the flag makes the decode give up, so no picture is drawn.
    MStock::Print_Picture(p, scan, 60, -1, -1, &stop);
    EXPECT_TRUE(p.ops(print::RecordingSurface::Kind::Picture).empty());
}

}  // namespace
}  // namespace vantor::output
