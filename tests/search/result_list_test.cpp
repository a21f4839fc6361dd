// The result list: sort marks and orders, opening a result, previous and
// next, the way back, and the printout and workbook of the list.

#include "foundation/MStockPrint.h"
#include "platform/print/PdfCheck.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/print/RecordingSurface.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "search/ResultLoader.h"
#include "search_fixture.h"
#include "support/KeyDriver.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedMessageService.h"
#include "support/XlsxReadBack.h"

#include "foundation/clslvtoExcel.h"
#include "platform/os/Folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QHeaderView>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>

namespace vantor::search::test {
namespace {

// Five animals are added, with day-first dates, ring numbers mixing digits and letters, and
// Charlie without a birth date. The type "*" then lists them all.
class ResultListTest : public MainSearchTest {
protected:
    void SetUp() override
    {
        MainSearchTest::SetUp();
        animal({{"Name", "Bravo"}, {"RingNo", "A9"}, {"DOB", "2004-12-31"}, {"Type", "Rex"}});
        animal({{"Name", "alpha"}, {"RingNo", "A10"}, {"DOB", "2005-02-01"}, {"Type", "Lop"}});
        animal({{"Name", "Charlie"}, {"RingNo", "10"}, {"Type", "Rex"}});
        animal({{"Name", "Delta"}, {"RingNo", "9"}, {"DOB", "2001-05-05"}, {"Type", "Dutch"}});
        animal({{"Name", "Echo"}, {"RingNo", "B1"}, {"DOB", "2003-03-03"}, {"Type", "Rex"}});
        panel.Stype->setEditText("*");
        runSearch();
    }
    // The header text carries the sort mark, " v" or " ^".
    QString header(int c) { return results.Model().headerText(c); }
};

TEST(ResultRows, TextsComeBackAsStoredAndCompareAsTheirLetters)
{
    // The names take in mixed case, accents, ß, a leading underscore, an empty name and a space.
    const char* names[] = {"alpha", "Bravo", "A10", "A9", "abc", "ABC", "ab", "abé", "Zoë", "zoe", "é", "f",
                           "Straße", "STRASSE", "_x", "ax", "", "x y"};
    ResultRows rows;
    for (const char* n : names)
        rows.push_back({7, QString::fromUtf8(n), "R" + QString::fromUtf8(n), "Doe", QDate(2001, 2, 3), "Rex", "Blue"});
    ASSERT_EQ(rows.size(), std::size(names));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ResultRow r = rows[i];
        EXPECT_EQ(r.Name, QString::fromUtf8(names[i]));
        EXPECT_EQ(r.RingNo, "R" + QString::fromUtf8(names[i]));
        EXPECT_EQ(r.DOB, QDate(2001, 2, 3));
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const int want = QString::fromUtf8(names[i]).compare(QString::fromUtf8(names[j]), Qt::CaseInsensitive);
            const int got = rows.compareText(i, j, ResultField::Name);
            // Only the sign of each comparison is checked, and it must match Qt's case-insensitive
            // compare for every pair.
            EXPECT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << names[i] << " / " << names[j];
        }
    }
}

TEST_F(ResultListTest, NewSearchInNameOrderMarkedOnName)
{
    EXPECT_EQ(shown(), (QStringList{"alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // A new search is sorted by name, ascending, and its mark is "v".
    EXPECT_EQ(header(0), "Name v");
    EXPECT_EQ(header(1), "Ring No");
    EXPECT_EQ(search.Selected_Row(), 0);
    // Row 1 is Bravo, whose birth date shows day first.
    EXPECT_EQ(results.Model().cellText(1, 3), "31/12/2004");
    EXPECT_EQ(host.help, 120);
    EXPECT_EQ(host.hint, "Click on name to show details or on Column heading to sort");
    EXPECT_EQ(host.cancel, results.CmdSchResCancel);
}

TEST_F(ResultListTest, HeaderClicksSortAndMoveTheMark)
{
    search.lvslist_ColumnClick(0);
    // A second click on the marked column reverses the order, so Echo comes first and the mark
    // becomes "^".
    EXPECT_EQ(header(0), "Name ^");
    EXPECT_EQ(shown().first(), "Echo");
    search.lvslist_ColumnClick(0);
    EXPECT_EQ(header(0), "Name v");

    search.lvslist_ColumnClick(1);  // identifiers as text
    EXPECT_EQ(header(0), "Name");
    EXPECT_EQ(header(1), "Ring No v");
    // Ring numbers compare as text: "10" < "9" < "A10" < "A9" < "B1".
    EXPECT_EQ(shown(), (QStringList{"Charlie", "Delta", "alpha", "Bravo", "Echo"}));

    search.lvslist_ColumnClick(3);  // by the date, not its day-first text
    EXPECT_EQ(header(3), "DOB v");
    // Charlie, with no date, comes first, then 2001, 2003, 2004 and 2005. By the day-first text,
    // alpha's "01/02/2005" would come before Delta's "05/05/2001".
    EXPECT_EQ(shown(), (QStringList{"Charlie", "Delta", "Echo", "Bravo", "alpha"}));
    search.lvslist_ColumnClick(3);
    EXPECT_EQ(shown(), (QStringList{"alpha", "Bravo", "Echo", "Delta", "Charlie"}));
    EXPECT_EQ(search.Selected_Row(), 0);

    search.lvslist_ColumnClick(4);  // equal breeds stay in name order
    // Dutch and Lop come first, then the three Rex animals in name order: Bravo, Charlie, Echo.
    EXPECT_EQ(shown(), (QStringList{"Delta", "alpha", "Bravo", "Charlie", "Echo"}));
}

TEST_F(ResultListTest, OpenStepAndComeBackAfterAnEdit)
{
    search.lvslist_ColumnClick(3);
    search.lvslist_ColumnClick(3);  // DOB descending
    // In DOB-descending order, row 3 is Delta. ResultIndex counts from one, so it reads 4.
    search.Select_Row(3);
    search.lvslist_Click();
    EXPECT_EQ(search.ResultIndex, 4);
    EXPECT_TRUE(host.resultBar);
    EXPECT_EQ(host.help, 30);  // F1 on the animal opened: the browsing section
    const long delta = results.Model().row(3).Number;
    EXPECT_EQ(host.opened.back(), delta);

    // Argument 1 steps to the next row, Charlie, the last.
    search.CmdDataSearch_Click(1);
    EXPECT_EQ(host.opened.back(), results.Model().row(4).Number);
    const std::size_t opens = host.opened.size();
    search.CmdDataSearch_Click(1);  // the last row: nothing moves
    EXPECT_EQ(host.opened.size(), opens);

    // Saved meanwhile: the record panel runs the search again and shows it.
    host.returning = true;
    int shownTimes = 0;
    const auto again = [&] {
        // The search runs, then its results are shown, then the count is raised; each step waits
        // for the one before.
        search.Run_Stock_Search([&] { search.Show_Stock_Search_Results([&] { ++shownTimes; }); });
        // The host stays disabled while the search runs, and settle() waits for it to finish.
        EXPECT_FALSE(host.enabled);
        settle();
    };
    again();
    EXPECT_EQ(shownTimes, 1);
    EXPECT_EQ(shown(), (QStringList{"alpha", "Bravo", "Echo", "Delta", "Charlie"}));
    EXPECT_EQ(header(3), "DOB ^");
    EXPECT_EQ(search.Selected_Row(), 4);
    EXPECT_EQ(host.help, 120);

    // The last of five deleted: four rows, the last of them selected.
    db->exec("DELETE FROM Stock WHERE Name = 'Charlie'");
    again();
    EXPECT_EQ(shownTimes, 2);
    EXPECT_EQ(app().SearchCount, 4);
    EXPECT_EQ(search.Selected_Row(), 3);
}

TEST_F(ResultListTest, FirstRowPreviousDoesNothingAndBackRestoresTheSire)
{
    search.Select_Row(0);
    search.CmdDataSearch_Click(0);
    EXPECT_TRUE(host.opened.empty());

    // The remembered sire is not in the sire box, so the way back cannot select it.
    search.LastSearchSire = 424242;  // no longer in the list
    panel.SSire->addItem(QString(), -1);
    panel.SSire->addItem("Max", 7);
    panel.SSire->setCurrentIndex(1);
    search.CmdSchResCancel_Click();
    // Index 0 is the empty entry, the sire box's value when no sire is chosen.
    EXPECT_EQ(panel.SSire->currentIndex(), 0);
    EXPECT_EQ(results.Model().rowCount(), 0);
    // The results are cleared, and the host goes to panel 2 with the criteria's cancel button.
    EXPECT_EQ(host.panels.back(), 2);
    EXPECT_EQ(host.cancel, panel.CmdSearchCancel);
}

TEST_F(ResultListTest, NumbersBeyond32BitsComeBackWhole)
{
    // Cut to 32 bits, the first turns negative and the second names alpha (2).
    const long past31 = 2147483649L, past32 = 4294967298L;
    animal({{"Number", qlonglong(past31)}, {"Name", "Foxtrot"}, {"Type", "Rex"}});
    animal({{"Number", qlonglong(past32)}, {"Name", "Golf"}, {"Type", "Lop"}});
    // The list is shown and made active so that the key presses below reach it.
    search.Connect();  // the list's keys wired as the main window wires them
    results.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&results));
    runSearch();
    ASSERT_EQ(shown().mid(5), (QStringList{"Foxtrot", "Golf"}));
    EXPECT_EQ(results.Model().number(5), past31);
    // The row's UserRole data holds the whole 64-bit number.
    EXPECT_EQ(results.Model().index(6, 0).data(Qt::UserRole).toString(), "X 4294967298");

    // Sorted by breed, Golf (Lop) stands third; opened from the keyboard.
    search.lvslist_ColumnClick(4);
    // Dutch comes first, then the two Lop animals by name: alpha, then Golf.
    ASSERT_EQ(shown().mid(0, 3), (QStringList{"Delta", "alpha", "Golf"}));
    EXPECT_EQ(results.Model().row(2).Number, past32);
    results.lvSList->setFocus();
    // Ctrl+Home goes to row 0 and two Downs reach row 2, Golf; Return opens it.
    vantor::test::press(Qt::Key_Home, Qt::ControlModifier);
    vantor::test::press(Qt::Key_Down);
    vantor::test::press(Qt::Key_Down);
    vantor::test::press(Qt::Key_Return);
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), past32);
}

TEST_F(ResultListTest, DeletedResultLeavesTheResultsAsTheyWere)
{
    // The opened record is reported gone. The host shows panel 3, help stays on the results page
    // and the list keeps its five rows.
    host.existing = [](long) { return false; };
    search.Select_Row(2);
    search.lvslist_Click();
    EXPECT_EQ(host.panels.back(), 3);
    EXPECT_EQ(host.help, 120);
    EXPECT_EQ(results.Model().rowCount(), 5);
}

TEST_F(ResultListTest, ColumnsFitTheirTextsWhereTheListHasRoom)
{
    animal({{"Name", "Foxtrot"}, {"Type", "Netherland Dwarf Giant"}, {"Colour", "Ruby Eyed White"}});
    results.show();
    runSearch();
    QTableView* list = results.lvSList;
    QApplication::processEvents();
    const QFontMetrics fm(list->font());
    QHeaderView* h = list->horizontalHeader();
    EXPECT_GT(h->sectionSize(4), fm.horizontalAdvance("Netherland Dwarf Giant"));
    EXPECT_GT(h->sectionSize(5), fm.horizontalAdvance("Ruby Eyed White"));
    int total = 0;
    for (int c = 0; c < 6; ++c)
        total += h->sectionSize(c);
    // The widths sum to the viewport's width, so nothing scrolls sideways.
    EXPECT_EQ(total, list->viewport()->width());  // the name column takes the rest, nothing scrolls
    EXPECT_GT(h->sectionSize(0), fm.horizontalAdvance("Charlie"));

    // Too narrow for every text: the breed keeps its set-up width.
    list->resize(240, list->height());
    runSearch();
    QApplication::processEvents();
    EXPECT_LT(h->sectionSize(4), fm.horizontalAdvance("Netherland Dwarf Giant"));
    // At 240 pixels, the breed column is held to an eighth of the list's width, or to the header's
    // minimum section size if that is larger.
    EXPECT_LE(h->sectionSize(4), std::max(list->width() / 8, h->minimumSectionSize()));
}

TEST_F(ResultListTest, PrintoutPagesHeadingAndColumns)
{
    // 60 rows: 450 units of 11-point lines from y = 40 break after y = 490.
    for (int i = 0; i < 55; ++i)
        animal({{"Name", QString("Zulu %1").arg(i, 2, 10, QChar('0'))}, {"Type", "Rex"}});
    // The printed heading still reads Colour.
    app().ColourTerm = "Color";
    runSearch();
    search.lvslist_ColumnClick(4);
    // Rex is the last breed, so it comes first in descending order, and Bravo leads the Rex
    // animals by name.
    search.lvslist_ColumnClick(4);  // breed descending

    print::RecordingSurface p;
    search.Print_Search_Results(p);
    EXPECT_TRUE(p.endDoc());
    const auto pages = p.ops(print::RecordingSurface::Kind::NewPage);
    // Only the second page starts with a NewPage op, so one op means two pages.
    ASSERT_EQ(pages.size(), 1u);
    QStringList page1, page2;
    double firstY = -1;
    for (const auto& op : p.ops(print::RecordingSurface::Kind::Text)) {
        (op.page == 1 ? page1 : page2) << op.text;
        if (op.text == "Bravo" && firstY < 0)
            firstY = op.y;
    }
    EXPECT_EQ(page1.mid(0, 7), (QStringList{"Search Results List", "Name", "Ring No", "Sex", "DOB", "Breed", "Colour"}));
    EXPECT_EQ(page2.first(), "Search Results List");
    EXPECT_EQ(page1.at(7), "Bravo");  // rex first: breed descending, then name
    EXPECT_DOUBLE_EQ(firstY, 40);
    const auto boxes = p.ops(print::RecordingSurface::Kind::Box);
    // Two boxes are drawn across the two pages.
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ResultListTest, PrintoutTellsHowFarItIsBeforeEachPageAndStopsThereWhenAsked)
{
    for (int i = 0; i < 130; ++i)
        animal({{"Name", QString("Zulu %1").arg(i, 3, 10, QChar('0'))}, {"Type", "Rex"}});
    runSearch();
    const int rows = results.Model().rowCount();

    std::vector<int> done;
    print::RecordingSurface whole;
    // The callback is asked once per NewPage with the count of rows printed so far. The counts
    // rise and stay below the total.
    EXPECT_TRUE(search.Print_Search_Results(whole, [&done](int n) {
        done.push_back(n);
        return true;
    }));
    const auto pages = whole.ops(print::RecordingSurface::Kind::NewPage);
    ASSERT_EQ(done.size(), pages.size());
    ASSERT_GE(done.size(), 2u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_LT(done.back(), rows);

    // Stopped before the third page: two pages, the rest not printed.
    print::RecordingSurface stopped;
    int asked = 0;
    // The first call answers true and the second false. The third page is never started, and the
    // call returns false.
    EXPECT_FALSE(search.Print_Search_Results(stopped, [&asked](int) { return ++asked < 2; }));
    EXPECT_EQ(stopped.ops(print::RecordingSurface::Kind::NewPage).size(), 1u);
    int printedRows = 0;
    for (const auto& op : stopped.ops(print::RecordingSurface::Kind::Text))
        printedRows += op.x == 4 && op.y >= 40 ? 1 : 0;  // the name column
    EXPECT_EQ(printedRows, done[1]);
}

TEST_F(ResultListTest, FailedPrintJobIsReportedAndTheWindowStaysUsable)
{
    auto failing = std::make_unique<print::RecordingSurface>();
    failing->failNextJob("No printer is installed");
    // setPrinter hands back the surface it replaces, which is put back at the end.
    std::unique_ptr<print::PrintSurface> previous = print::setPrinter(std::move(failing));
    {
        vantor::test::ScriptedMessageService msgs;
        msgs.expectBox(vantor::test::containing("No printer is installed", std::nullopt, ui::vbExclamation));
        search.CmdSearchResPrint_Click();
        // The printer starts beside the window; its failure is told once
        // the job has returned.
        ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000));
        QCoreApplication::processEvents();
        // After the failed job the host is enabled again, and the single expected box has been
        // shown.
        EXPECT_TRUE(host.enabled);
        EXPECT_EQ(msgs.pending(), 0u);
    }
    print::setPrinter(std::move(previous));
}

// The printout drawn beside the main window, stopped by Esc, by the
// window's close and by the program's end at its first page, half way and
// at its last step: the chosen PDF stays as it was, with nothing beside it.
TEST_F(ResultListTest, PrintoutBesideTheWindowStoppedPrintsNothing)
{
    // The 300 inserts go in one transaction; with the 5 from the fixture they make 305 rows.
    db->begin();
    for (int i = 0; i < 300; ++i)
        animal({{"Name", QString("Zulu %1").arg(i, 3, 10, QChar('0'))}, {"Type", "Rex"}});
    db->commit();
    runSearch();
    listed();  // the whole list read
    const int rows = results.Model().rowCount();
    ASSERT_EQ(rows, 305);
    QTemporaryDir dir;
    const QString target = dir.filePath("list.pdf");
    // Gives the target's bytes, or nothing if it cannot be read.
    const auto before = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Lists hidden and system files too, so a file left beside the PDF would show.
    const auto folder = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    std::unique_ptr<print::PrintSurface> previous = print::setPrinter(print::QtPrintSurface::forPdf(target));

    enum class By { Esc, Close, End };
    // Three ways of stopping at three points make nine runs. The trace number is by*10+at, so 21
    // is the program's end half way through.
    for (const By by : {By::Esc, By::Close, By::End})
        for (const int at : {0, 1, 2}) {  // the first page, half way, the last step
            SCOPED_TRACE(int(by) * 10 + at);
            {
                // The target holds known bytes, so a stopped printout that wrote to it would show.
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("the list before");
            }
            QWidget window;
            window.show();
            // The window is given to the host, so Esc and closing it reach the printout.
            host.form = &window;
            std::atomic<bool> fired{false};
            // The hook is called at each step of the printout off the main thread. It stops the
            // printout once at the chosen point, using a blocking queued call so that the stop
            // runs on the window's thread before the printout goes on. At 1, it fires from half
            // way until just before the end.
            MStock::Set_Printout_Step_Hook([&](qint64 done, qint64 total) {
                const bool now = at == 0 ? true : at == 1 ? done >= total / 2 && done < total : done == total;
                if (!now || fired.exchange(true))
                    return;
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        if (by == By::Esc)
                            QTest::keyClick(&window, Qt::Key_Escape);
                        else if (by == By::Close)
                            window.close();
                        else
                            ui::requestProgramEnd(0);
                    },
                    Qt::BlockingQueuedConnection);
            });
            search.CmdSearchResPrint_Click();
            ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000));
            MStock::Set_Printout_Step_Hook({});
            EXPECT_TRUE(fired);
            EXPECT_EQ(before(), QByteArray("the list before"));
            EXPECT_EQ(folder(), QStringList{"list.pdf"});
            EXPECT_EQ(results.Model().rowCount(), rows);
            QCoreApplication::processEvents();
            // Only closing hides the window.
            EXPECT_EQ(window.isVisible(), by != By::Close);
            host.form = nullptr;
            // The end hands the list nothing: it goes with the program.
            if (by == By::End) {
                // The program's end is reset so that the next run can go ahead; the list's hint is
                // not checked after it.
                ui::resetProgramEnd();
                continue;
            }
            EXPECT_EQ(host.hint, "Click on name to show details or on Column heading to sort");
        }

    // Run to its end: the whole list, a page at a time, its line moving.
    QFile::remove(target);
    QWidget window;
    host.form = &window;
    std::atomic<int> pages{0};
    std::atomic<bool> besideTheWindow{true};
    MStock::Set_Printout_Step_Hook([&](qint64, qint64) {
        ++pages;
        // besideTheWindow stays true only if every step ran on a thread other than the main one.
        besideTheWindow = besideTheWindow && QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    search.CmdSearchResPrint_Click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000));
    MStock::Set_Printout_Step_Hook({});
    host.form = nullptr;
    EXPECT_TRUE(besideTheWindow);
    EXPECT_GE(pages.load(), 6) << "a step a page but the first, and the last";
    QFile whole(target);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_TRUE(print::pdfIsWhole(whole));
    EXPECT_EQ(folder(), QStringList{"list.pdf"});
    print::setPrinter(std::move(previous));
}

TEST_F(ResultListTest, PrintoutBesideTheWindowDrawsWhatTheListShows)
{
    db->begin();
    for (int i = 0; i < 1200; ++i)  // several batches of rows
        animal({{"Name", QString("Zulu %1").arg(i, 4, 10, QChar('0'))}, {"Type", "Rex"}});
    db->commit();
    runSearch();
    // The click comes while the 1205 rows are still being read. The printout starts only once they
    // are read and sorted.
    search.lvslist_ColumnClick(0);  // name descending, the list still being read
    std::unique_ptr<print::PrintSurface> previous = print::setPrinter(std::make_unique<print::RecordingSurface>());
    search.CmdSearchResPrint_Click();
    settle();  // the list read and sorted: the printout starts
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::jobsRunning(); }, 60000));
    // print::printer() gives the recording surface installed above.
    auto& job = static_cast<print::RecordingSurface&>(print::printer());
    ASSERT_EQ(results.Model().rowCount(), 1205);
    EXPECT_EQ(results.Model().cellText(0, 0), "Zulu 1199");
    print::RecordingSurface direct;
    ASSERT_TRUE(search.Print_Search_Results(direct));
    ASSERT_TRUE(direct.endDoc());
    // The job beside the window draws the same texts and pages as a direct print of the list.
    EXPECT_EQ(job.texts(), direct.texts());
    EXPECT_EQ(job.ops(print::RecordingSurface::Kind::NewPage).size(),
              direct.ops(print::RecordingSurface::Kind::NewPage).size());
    EXPECT_EQ(job.jobsEnded(), 1);
    print::setPrinter(std::move(previous));
}

TEST_F(ResultListTest, LongNameCutToItsColumn)
{
    animal({{"Name", QString(120, 'W')}, {"Type", "Rex"}});
    runSearch();
    print::RecordingSurface p;
    search.Print_Search_Results(p);
    for (const auto& op : p.ops(print::RecordingSurface::Kind::Text))
        if (op.text.startsWith("WWW")) {
            // The 120-character name is shortened until it fits 150 units; 1e-9 allows for
            // floating-point error.
            EXPECT_LT(op.text.size(), 120);
            EXPECT_LE(p.textWidth(op.text), 150.0 + 1e-9);
        }
}

TEST_F(ResultListTest, WorkbookHoldsTheListInItsOrderWithoutTheScreensMark)
{
    search.lvslist_ColumnClick(4);
    QTemporaryDir dir;
    // The workbook is written under a temporary folder, and the opener records the file it is
    // handed.
    os::setTempFolder(dir.filePath("tmp"));
    vantor::test::RecordingOpener opener(true);
    search.cmdsearchexcel_Click();
    // The copy ends from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&opener] { return !opener.opened().isEmpty(); }, 20000));
    os::setTempFolder(QString());
    ASSERT_EQ(opener.opened().size(), 1);
    const vantor::test::XlsxSheet sheet = vantor::test::readXlsx(opener.opened().first());
    // A1 holds the title, row 3 the headings and row 4 the first animal in breed order, Delta.
    EXPECT_EQ(sheet.text("A1"), "Search Results");
    EXPECT_EQ(sheet.text("A3"), "Name");
    EXPECT_EQ(sheet.text("E3"), "Breed");
    EXPECT_EQ(sheet.text("A4"), "Delta");
    EXPECT_EQ(header(4), "Breed v");  // the window keeps its mark
    // The date of birth is a date shown as the list shows it; the ring
    // number stays the text it is, even where it is only digits.
    EXPECT_FALSE(sheet.cells["D4"].isString);
    // The cell holds the day count from 1899-12-30, the spreadsheet date origin, formatted
    // dd/mm/yyyy.
    EXPECT_EQ(sheet.text("D4"), QString::number(QDate(1899, 12, 30).daysTo(QDate(2001, 5, 5))));
    EXPECT_EQ(sheet.cells["D4"].numberFormat, "dd/mm/yyyy");
    EXPECT_TRUE(sheet.cells["B4"].isString);
    // Delta's ring number "9" stays a string.
    EXPECT_EQ(sheet.text("B4"), "9");
    EXPECT_TRUE(sheet.cells["A4"].isString);
    // Charlie has no date of birth: no cell.
    EXPECT_EQ(sheet.text("A7"), "Charlie");
    EXPECT_FALSE(sheet.cells.contains("D7"));
}

}  // namespace
}  // namespace vantor::search::test
