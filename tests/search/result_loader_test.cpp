// The result list read and sorted off the window's thread: the rows a
// reading hands over against the rows the plain query finds, a second
// search and a closed database during a reading, the sort's order against
// a plain stable sort, and a large list searched and sorted through the
// shown panels.

#include "search_fixture.h"

#include "platform/ui/LongJob.h"
#include "search/ResultLoader.h"
#include "search/StockQuery.h"
#include "support/HangGuard.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace vantor::search::test {
namespace {

// The order the list had before its sort worked on numbers: a stable sort
// by name, then a stable sort by the field.
std::vector<long> plainOrder(const ResultRows& rows, ResultField f, Qt::SortOrder order)
{
    std::vector<std::uint32_t> perm(rows.size());
    std::iota(perm.begin(), perm.end(), 0u);
    std::stable_sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) {
        return rows.compareText(a, b, ResultField::Name) < 0;
    });
    std::stable_sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) {
        int c;
        if (f == ResultField::DOB) {
            const QDate x = rows.dob(a), y = rows.dob(b);
            c = x == y ? 0 : !x.isValid() ? -1 : !y.isValid() ? 1 : x < y ? -1 : 1;
        } else {
            c = rows.compareText(a, b, f);
        }
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<long> numbers;
    for (const std::uint32_t i : perm)
        numbers.push_back(rows.number(i));
    return numbers;
}

std::vector<long> numbersOf(const ResultRows& rows)
{
    std::vector<long> numbers;
    for (std::size_t i = 0; i < rows.size(); ++i)
        numbers.push_back(rows.number(i));
    return numbers;
}

ResultRows sampleRows(int count)
{
    const char* names[] = {"alpha", "Bravo", "ALPHA", "Éa", "éb", "Éc", "zoe", "Zoë", "", "bravo", "A10", "A9"};
    const char* rings[] = {"A10", "a9", "10", "9", "", "B1", "b1", "Ä1"};
    const char* kinds[] = {"Rex", "rex", "Lop", "", "Dutch", "Élan"};
    ResultRows rows;
    for (int i = 0; i < count; ++i) {
        const QDate dob = i % 7 == 0 ? QDate() : QDate(2000, 1, 1).addDays((i * 37) % 900);
        rows.push_back({i + 1, QString::fromUtf8(names[i % std::size(names)]),
                        QString::fromUtf8(rings[(i / 3) % std::size(rings)]), i % 2 ? "Buck" : "Doe", dob,
                        QString::fromUtf8(kinds[(i / 5) % std::size(kinds)]),
                        QString::fromUtf8(kinds[(i / 2) % std::size(kinds)])});
    }
    return rows;
}

TEST(ResultOrder, EveryFieldBothWaysAsAPlainStableSortFromTheNameOrder)
{
    const ResultRows rows = sampleRows(500);
    // The rows as given are not in name order: the name ranks are worked
    // out first; given ranks of the name order give the same.
    ResultListModel named({ResultField::Name}, {"Name"});
    named.setRows(sampleRows(500));
    named.sortRows(0, Qt::AscendingOrder, false);
    ASSERT_TRUE(named.nameOrdered());
    for (const ResultField f : {ResultField::Name, ResultField::RingNo, ResultField::Sex, ResultField::DOB,
                                ResultField::Type, ResultField::Colour})
        for (const Qt::SortOrder o : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(::testing::Message() << "field " << int(f) << " order " << int(o));
            const std::vector<long> want = plainOrder(rows, f, o);
            std::vector<long> got;
            for (const std::uint32_t i : ResultOrder(rows, {}, f, o))
                got.push_back(rows.number(i));
            EXPECT_EQ(got, want);
            got.clear();
            for (const std::uint32_t i : ResultOrder(named.rows(), named.nameRanks(), f, o))
                got.push_back(named.rows().number(i));
            EXPECT_EQ(got, want);
        }
}

TEST(ResultOrder, StoppedGivesNoOrderAndProgressRisesToTheEnd)
{
    const ResultRows rows = sampleRows(200000);
    std::atomic<bool> stop{true};
    ResultOrderJob job;
    job.stop = &stop;
    EXPECT_TRUE(ResultOrder(rows, {}, ResultField::RingNo, Qt::AscendingOrder, job).empty());

    stop = false;
    std::vector<int> seen;
    job.progress = [&seen](int percent) { seen.push_back(percent); };
    EXPECT_EQ(ResultOrder(rows, {}, ResultField::RingNo, Qt::AscendingOrder, job).size(), rows.size());
    ASSERT_GT(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

// A sort's rows made apart from the list change nothing until they are put
// in place; then the rows stand in the new order, the selection and the
// current row keep their animals, and a click before the next paint finds
// the animal drawn under it. Rows made for another list are refused.
TEST(ResultListModel, SortedRowsChangeNothingUntilPutInPlaceAndTheSelectionKeepsItsAnimal)
{
    ResultListModel model({ResultField::Name, ResultField::RingNo, ResultField::Sex, ResultField::DOB,
                           ResultField::Type, ResultField::Colour},
                          {"Name", "Ring No", "Sex", "DOB", "Breed", "Colour"});
    model.setRows(sampleRows(3000));
    model.sortRows(0, Qt::AscendingOrder, false);
    QTableView view;
    view.setModel(&model);
    model.rowsDrawn();
    const std::vector<long> before = numbersOf(model.rows());
    const int chosen = 1234;
    const long animal = model.number(chosen);
    view.selectionModel()->setCurrentIndex(model.index(chosen, 2),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    ResultListModel::SortedRows made =
        model.sorted(ResultOrder(model.rows(), model.nameRanks(), ResultField::Type, Qt::DescendingOrder), 4,
                     Qt::DescendingOrder);
    EXPECT_EQ(numbersOf(model.rows()), before);
    const std::vector<long> want = plainOrder(model.rows(), ResultField::Type, Qt::DescendingOrder);
    const std::vector<long> wantByDob = plainOrder(model.rows(), ResultField::DOB, Qt::AscendingOrder);
    model.applyOrder(std::move(made));
    EXPECT_EQ(numbersOf(model.rows()), want);
    EXPECT_EQ(model.orderColumn(), 4);
    EXPECT_EQ(model.orderOrder(), Qt::DescendingOrder);
    const QModelIndex current = view.selectionModel()->currentIndex();
    EXPECT_EQ(model.number(current.row()), animal);
    EXPECT_EQ(current.column(), 2);
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model.number(selected.first().row()), animal);
    // Not drawn since: each place shows the animal drawn there before.
    ASSERT_FALSE(model.drawnAsTheyStand());
    for (const int drawn : {0, chosen, 2999})
        EXPECT_EQ(model.number(model.rowDrawnAt(drawn)), before[std::size_t(drawn)]);

    // A second order before a paint: the places drawn are still the first.
    model.applyOrder(model.sorted(ResultOrder(model.rows(), model.nameRanks(), ResultField::DOB, Qt::AscendingOrder),
                                  3, Qt::AscendingOrder));
    EXPECT_EQ(numbersOf(model.rows()), wantByDob);
    for (const int drawn : {0, chosen, 2999})
        EXPECT_EQ(model.number(model.rowDrawnAt(drawn)), before[std::size_t(drawn)]);
    EXPECT_EQ(model.number(view.selectionModel()->currentIndex().row()), animal);

    // Back in the name order, the ranks hold: a sort from them is right.
    model.rowsDrawn();
    model.applyOrder(model.sorted(ResultOrder(model.rows(), model.nameRanks(), ResultField::Name, Qt::AscendingOrder),
                                  0, Qt::AscendingOrder));
    EXPECT_EQ(numbersOf(model.rows()), before);
    EXPECT_EQ(model.number(model.rowDrawnAt(5)), wantByDob[5]);

    // Rows made for a list of another length change nothing.
    ResultListModel other({ResultField::Name}, {"Name"});
    other.setRows(sampleRows(10));
    model.applyOrder(other.sorted(ResultOrder(other.rows(), {}, ResultField::Name, Qt::DescendingOrder), 0,
                                  Qt::DescendingOrder));
    EXPECT_EQ(numbersOf(model.rows()), before);
    EXPECT_EQ(model.orderColumn(), 0);
}

class ResultLoaderTest : public MainSearchTest {
protected:
    // `count` animals in one statement: names that differ only in letter
    // case and names beyond ASCII, so that equal names cross the pages of
    // a reading; every eleventh without a name.
    void animals(int count)
    {
        db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO Stock (Name, RingNo, Sex, \"Type\", Colour, GenoType, DOB) "
                 "SELECT CASE WHEN i % 11 = 0 THEN '' "
                 "WHEN i % 5 = 0 THEN 'same' WHEN i % 5 = 1 THEN 'SAME' WHEN i % 5 = 2 THEN 'Éa' || (i % 3) "
                 "WHEN i % 5 = 3 THEN 'éa' || (i % 4) ELSE 'n' || i END, "
                 "'R' || (i % 97), CASE WHEN i % 2 = 0 THEN 'Buck' ELSE 'Doe' END, "
                 "CASE i % 3 WHEN 0 THEN 'Rex' WHEN 1 THEN 'Lop' ELSE 'Dutch' END, 'Blue', "
                 "CASE i % 4 WHEN 0 THEN 'Aa Bb' WHEN 1 THEN 'AA Bb' ELSE '' END, "
                 "CASE WHEN i % 6 = 0 THEN NULL ELSE date('2000-01-01', '+' || (i % 3000) || ' days') END FROM n",
                 {count});
    }

    // What the search lists for `q` read at once on the window's connection.
    std::vector<long> listedAtOnce(const StockQuery& q)
    {
        ResultListModel m({ResultField::Name}, {"Name"});
        QueryResult r = runStockQuery(*db, q);
        EXPECT_FALSE(r.failed) << qPrintable(r.error);
        m.setRows(std::move(r.rows));
        m.sortRows(0, Qt::AscendingOrder, false);
        return numbersOf(m.rows());
    }

    ResultLoader& loader() { return results.Loader(); }

    // `count` animals, and the search for every animal run on the shown
    // results panel (the reading goes on).
    void searchEveryAnimal(int count)
    {
        animals(count);
        search.Connect();
        results.resize(640, 400);
        results.show();
        panel.SName->setText("*");
        runSearch();
    }

    void firstRows() { ASSERT_TRUE(QTest::qWaitFor([this] { return loader().firstRowsIn(); }, 60000)); }
};

TEST_F(ResultLoaderTest, ReadingHandsOverTheRowsTheQueryFindsInTheListsOrder)
{
    animals(1500);
    const std::unordered_set<long> members{3, 4, 5, 6, 600, 1200, 1499};
    struct Case {
        const char* what;
        StockQuery q;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* what, auto fill) {
        Case c{what, {}};
        fill(c.q);
        cases.push_back(std::move(c));
    };
    add("every named animal, by the name's index", [](StockQuery& q) { q.stock.addText("Name", "**"); });
    add("a name's start, by the index", [](StockQuery& q) { q.stock.addText("Name", "SAME*"); });
    add("a name pattern and the genotype as typed",
        [](StockQuery& q) {
            q.stock.addText("Name", "*A*");
            q.genotype = "Aa*";
        });
    add("a name pattern and the pedigree set",
        [&members](StockQuery& q) {
            q.stock.addText("Name", "**");
            q.pedigree = &members;
        });
    add("the breed, one query", [](StockQuery& q) { q.stock.addText("Type", "REX"); });
    add("nothing found", [](StockQuery& q) { q.stock.addText("Name", "NOBODY*"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<long> want = listedAtOnce(c.q);
        loader().startReading(db->path(), c.q);
        listed();
        EXPECT_EQ(loader().error(), "");
        EXPECT_EQ(numbersOf(results.Model().rows()), want);
        EXPECT_TRUE(results.Model().nameOrdered());
    }
}

TEST_F(ResultLoaderTest, ReadingGivesTheFirstRowsFirstAndFailuresTheirMessage)
{
    animals(3000);
    StockQuery q;
    q.stock.addText("Name", "**");
    loader().startReading(db->path(), q);
    firstRows();
    EXPECT_GE(results.Model().rowCount(), FirstBatchRows);
    listed();
    EXPECT_EQ(results.Model().rowCount(), int(listedAtOnce(q).size()));

    q.genotype = "[A";  // a pattern the rules refuse
    loader().startReading(db->path(), q);
    listed();
    EXPECT_NE(loader().error(), "");
    EXPECT_EQ(results.Model().rowCount(), 0);

    loader().startReading(db->path() + ".missing", StockQuery{});
    listed();
    EXPECT_NE(loader().error(), "");
}

TEST_F(ResultLoaderTest, ASaveDuringAReadingGoesThroughAtOnceAndTheListStaysOnePicture)
{
    // The animals named "zz..." come last in the name order, long after
    // the rows the reading hands over before it waits for the window.
    animals(200000);
    const long saved = addAnimal({{"Name", "zz saved"}, {"Colour", "Black"}});
    const long renamed = addAnimal({{"Name", "zz renamed"}});
    const long deleted = addAnimal({{"Name", "zz deleted"}});
    StockQuery q;
    q.stock.addText("Name", "**");
    std::vector<long> before = listedAtOnce(q);
    db->endRead();

    loader().startReading(db->path(), q);
    firstRows();
    ASSERT_TRUE(loader().reading());
    // The window's own save, on its thread (which takes no rows meanwhile).
    {
        db::Transaction t(*db);
        db->exec("UPDATE Stock SET Colour = 'Chocolate', Weight = 4.5 WHERE \"Number\" = ?", {qlonglong(saved)});
        // Renamed past every name the reading had: it is still listed.
        db->exec("UPDATE Stock SET Name = ? WHERE \"Number\" = ?", {QString::fromUtf8("\U0001F407 renamed"), qlonglong(renamed)});
        db->exec("DELETE FROM Stock WHERE \"Number\" = ?", {qlonglong(deleted)});
        db->exec("INSERT INTO Stock (Name) VALUES ('zz added')");
        t.commit();
    }
    // The reading's own share of the file is a short read; a save that
    // waited for the rows to be taken would wait out the busy timeout and
    // fail (the write throws). The save is done while the reading goes on.
    EXPECT_TRUE(loader().reading());
    listed();
    ASSERT_EQ(loader().error(), "");

    // Every animal of the picture the reading began with, once: the one
    // deleted meanwhile left out, the one added meanwhile not listed; the
    // saved ones as saved.
    std::vector<long> got = numbersOf(results.Model().rows());
    std::sort(got.begin(), got.end());
    before.erase(std::find(before.begin(), before.end(), deleted));
    std::sort(before.begin(), before.end());
    EXPECT_EQ(got, before);
    const ResultRows& rows = results.Model().rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows.number(i) == saved) {
            EXPECT_EQ(rows[i].Colour, "Chocolate");
        }
        if (rows.number(i) == renamed) {
            EXPECT_EQ(rows[i].Name, QString::fromUtf8("\U0001F407 renamed"));
        }
    }
}

TEST_F(ResultLoaderTest, ASecondSearchOrAClosedDatabaseEndsTheReadingInHand)
{
    animals(200000);
    StockQuery every, lop;
    every.stock.addText("Name", "**");
    lop.stock.addText("Type", "LOP");
    const int all = int(listedAtOnce(every).size());
    loader().startReading(db->path(), every);
    loader().startReading(db->path(), lop);
    listed();
    EXPECT_EQ(numbersOf(results.Model().rows()), listedAtOnce(lop));

    // Closing the database waits for the work on its file: the reading
    // stops, and what it read stays listed without anything after it. It
    // stops at once: the window took no rows meanwhile, so it handed over
    // no more than the few batches it may have waiting, a small part of
    // all (a reading that went on would list every one of them here).
    loader().startReading(db->path(), every);
    ui::stopAndWaitForBackgroundJobs();
    EXPECT_FALSE(ui::jobsRunning());
    listed();
    EXPECT_TRUE(loader().stopped());
    const int kept = results.Model().rowCount();
    EXPECT_LT(kept, all / 4);
}

TEST_F(ResultLoaderTest, ALongSortRunsApartAndAnotherSortTakesItsPlace)
{
    const int count = ResultLoader::SortAtOnceRows + 20000;
    ResultListModel& model = results.Model();
    model.setRows(sampleRows(count));
    loader().startSort(0, Qt::AscendingOrder);
    listed();
    const std::vector<long> byBreed = plainOrder(model.rows(), ResultField::Type, Qt::DescendingOrder);

    loader().startSort(1, Qt::AscendingOrder);
    EXPECT_TRUE(loader().sorting());
    EXPECT_TRUE(loader().progressText().startsWith("Sorting search results: "));
    loader().startSort(4, Qt::DescendingOrder);  // gives way to this one
    listed();
    EXPECT_EQ(numbersOf(model.rows()), byBreed);
    EXPECT_EQ(model.orderColumn(), 4);
    EXPECT_EQ(loader().progressText(), "");
}

TEST_F(ResultLoaderTest, LargeListShownAtOnceThenSortedByAHeaderClickWithItsProgress)
{
    const int count = ResultLoader::SortAtOnceRows + 10000;
    animals(count);
    search.Connect();
    results.resize(640, 400);
    results.show();
    panel.show();
    std::vector<QString> hints;
    QObject::connect(&loader(), &ResultLoader::progress, [&hints](const QString& t) { hints.push_back(t); });

    panel.SName->setText("*");
    QTest::mouseClick(panel.CmdSearchOk, Qt::LeftButton);
    EXPECT_FALSE(host.enabled);
    settle();
    // The panel shows with the first rows while the rest are read.
    ASSERT_FALSE(host.panels.empty());
    EXPECT_EQ(host.panels.back(), 3);
    EXPECT_GE(results.Model().rowCount(), FirstBatchRows);
    EXPECT_EQ(search.Selected_Row(), 0);
    listed();
    const int found = count - count / 11;
    EXPECT_EQ(results.Model().rowCount(), found);
    EXPECT_EQ(results.FrmSearchRes->title(), QString("Search Results (%1 Found) :").arg(found));
    EXPECT_EQ(host.hint, "Click on name to show details or on Column heading to sort");
    EXPECT_TRUE(std::any_of(hints.begin(), hints.end(),
                            [](const QString& h) { return h.startsWith("Reading search results: "); }));

    // The breed's heading: the mark at once, the order once the sort ends.
    hints.clear();
    search.Select_Row(results.Model().rowCount() - 1);
    QHeaderView* header = results.lvSList->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    EXPECT_EQ(results.Model().headerText(4), "Breed v");
    EXPECT_TRUE(loader().sorting());
    listed();
    EXPECT_TRUE(std::any_of(hints.begin(), hints.end(),
                            [](const QString& h) { return h.startsWith("Sorting search results: "); }));
    EXPECT_EQ(host.hint, "Click on name to show details or on Column heading to sort");
    EXPECT_EQ(numbersOf(results.Model().rows()), plainOrder(results.Model().rows(), ResultField::Type, Qt::AscendingOrder));
    EXPECT_EQ(search.Selected_Row(), 0);
}

TEST_F(ResultLoaderTest, WorkStoppedByClosingTheDatabaseClaimsNoCountOrOrderItDidNotMake)
{
    searchEveryAnimal(200000);
    ASSERT_TRUE(loader().reading());
    ui::stopAndWaitForBackgroundJobs();
    listed();
    EXPECT_TRUE(loader().stopped());
    const int kept = results.Model().rowCount();
    EXPECT_LT(kept, 200000 - 200000 / 11);
    EXPECT_EQ(results.FrmSearchRes->title(),
              QString("Search Results (%1 listed, the reading was stopped) :").arg(kept));

    // A long sort by the identifier, stopped before its end: the mark and
    // the order kept for the way back go back to the order shown.
    ResultListModel& model = results.Model();
    model.setRows(sampleRows(300000));
    const std::vector<long> shown = numbersOf(model.rows());
    search.lvslist_ColumnClick(1);
    EXPECT_EQ(model.headerText(1), "Ring No v");
    ASSERT_TRUE(loader().sorting());
    ui::stopAndWaitForBackgroundJobs();
    listed();
    EXPECT_EQ(numbersOf(model.rows()), shown);
    EXPECT_EQ(model.headerText(0), "Name v");
    EXPECT_EQ(model.headerText(1), "Ring No");
    EXPECT_EQ(search.ResultSortKey, 0);
    EXPECT_EQ(search.ResultSortOrder, 0);

    // A new search reads to the end and says so.
    runSearch();
    listed();
    EXPECT_FALSE(loader().stopped());
    EXPECT_EQ(results.FrmSearchRes->title(), QString("Search Results (%1 Found) :").arg(200000 - 200000 / 11));
}

// The program's end asks the search's work to stop as closing the database
// does, without waiting for it: the reading keeps what it read and says it
// was stopped; a long sort leaves the list in the order shown, its mark too.
TEST_F(ResultLoaderTest, TheProgramsEndStopsTheReadingAndTheSort)
{
    searchEveryAnimal(200000);
    ASSERT_TRUE(loader().reading());
    ui::stopAllJobs();
    listed();
    EXPECT_TRUE(loader().stopped());
    EXPECT_LT(results.Model().rowCount(), 200000 - 200000 / 11);
    EXPECT_FALSE(ui::jobsRunning());

    ResultListModel& model = results.Model();
    model.setRows(sampleRows(300000));
    const std::vector<long> shown = numbersOf(model.rows());
    search.lvslist_ColumnClick(3);
    ASSERT_TRUE(loader().sorting());
    ui::stopAllJobs();
    listed();
    EXPECT_EQ(numbersOf(model.rows()), shown);
    EXPECT_EQ(model.headerText(0), "Name v");
    EXPECT_EQ(model.headerText(3), "DOB");
    EXPECT_EQ(search.ResultSortKey, 0);
}

// A list of many rows takes the row height of a new font (the main window
// scales its fonts with its size) at once: every row is that high, the rows
// stand where that height puts them, and the last row scrolls into view.
TEST_F(ResultLoaderTest, ALargeListTakesTheRowHeightOfANewFont)
{
    const int count = 200000;
    results.resize(640, 400);
    results.show();
    results.Model().setRows(sampleRows(count));
    QTableView* list = results.lvSList;
    QHeaderView* rows = list->verticalHeader();
    for (const int extra : {4, -2}) {
        QFont f = list->font();
        f.setPointSize(f.pointSize() + extra);
        list->setFont(f);
        QApplication::processEvents();
        const int height = QFontMetrics(f).height() + 2;
        SCOPED_TRACE(height);
        EXPECT_EQ(rows->defaultSectionSize(), height);
        EXPECT_EQ(rows->length(), count * height);
        for (const int row : {0, 1, count / 2, count - 1}) {
            EXPECT_EQ(rows->sectionSize(row), height);
            EXPECT_EQ(rows->sectionPosition(row), row * height);
        }
        list->scrollToBottom();
        QApplication::processEvents();
        const QRect last = list->visualRect(results.Model().index(count - 1, 0));
        EXPECT_GE(last.top(), 0);
        EXPECT_LE(last.bottom(), list->viewport()->height());
        EXPECT_EQ(list->rowAt(last.center().y()), count - 1);
        list->scrollToTop();
    }
}

TEST_F(ResultLoaderTest, ARowClickedBeforeTheSortedListIsDrawnOpensTheAnimalDrawnThere)
{
    searchEveryAnimal(300);
    listed();
    QTableView* list = results.lvSList;
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.Model().drawnAsTheyStand(); }, vantor::test::kHangMs));
    QCoreApplication::processEvents();
    const QPoint at = list->visualRect(results.Model().index(3, 0)).center();
    const long drawn = results.Model().number(3);

    // A short sort is in place at once, before the list is drawn again:
    // the click is on the animal the user saw.
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    ASSERT_EQ(results.Model().orderColumn(), 4);
    ASSERT_NE(results.Model().number(3), drawn);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), drawn);
    EXPECT_EQ(results.Model().number(search.Selected_Row()), drawn);
    EXPECT_EQ(results.Model().number(search.ResultIndex - 1), drawn);

    // Once the sorted list is drawn, a click there takes the row drawn now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.Model().drawnAsTheyStand(); }, vantor::test::kHangMs));
    const int row = list->rowAt(5);
    const long now = results.Model().number(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(results.Model().index(row, 0)).center());
    EXPECT_EQ(host.opened.back(), now);
}

TEST_F(ResultLoaderTest, ARowClickedWhileASortRunsOpensThatAnimalAtItsNewPlace)
{
    searchEveryAnimal(ResultLoader::SortAtOnceRows + 10000);
    listed();

    QHeaderView* header = results.lvSList->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    ASSERT_TRUE(loader().sorting());
    const long clicked = results.Model().number(2);
    const QRect row = results.lvSList->visualRect(results.Model().index(2, 0));
    QTest::mouseClick(results.lvSList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(host.enabled);  // busy until the sort is in place
    settle();
    EXPECT_FALSE(loader().sorting());
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), clicked);
    EXPECT_EQ(results.Model().number(search.ResultIndex - 1), clicked);
    EXPECT_EQ(results.Model().orderColumn(), 3);
    EXPECT_TRUE(host.enabled);
}

}  // namespace
}  // namespace vantor::search::test
