// The search on generated registers, each beside the same work done raw on
// SQLite: the same SQL text and parameters stepped through the C API (for
// the pedigree set, the same walk with one plain query per look-up).
#include "BenchRegisters.h"
#include "FreezeMeter.h"
#include "LoaderWait.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "search/Criteria.h"
#include "search/PedigreeSet.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"
#include "stock/Queries.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <thread>
#include <unordered_set>

namespace {

using namespace vantor;
using namespace vantor::search;

constexpr int Animals = 100000;

std::shared_ptr<db::Database> openRegister()
{
    auto db = db::Database::open(bench::registerPath(Animals));
    app().MaleTerm = QStringLiteral("Buck");
    app().FemaleTerm = QStringLiteral("Doe");
    return db;
}

// A query prepared once, as the program keeps its statements: each run binds
// the values, steps to the end reading the columns the search reads and
// resets; returns the rows.
class PlainQuery {
public:
    PlainQuery(sqlite3* h, const QString& sql, QVariantList params) : params_(std::move(params))
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(h, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
    }
    ~PlainQuery() { sqlite3_finalize(st_); }
    PlainQuery(const PlainQuery&) = delete;
    PlainQuery& operator=(const PlainQuery&) = delete;

    long run()
    {
        for (int i = 0; i < params_.size(); ++i)
            db::bindValue(st_, i + 1, params_[i]);
        long rows = 0;
        while (sqlite3_step(st_) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st_, c));
            ++rows;
        }
        sqlite3_reset(st_);
        return rows;
    }

private:
    sqlite3_stmt* st_ = nullptr;
    QVariantList params_;
};

StockQuery namePattern()
{
    StockQuery q;
    q.stock.addText(QStringLiteral("Name"), QStringLiteral("*willow*"));
    return q;
}

StockQuery combined()
{
    StockQuery q;
    q.stock.addText(QStringLiteral("Type"), QStringLiteral("rex"));
    q.stock.addText(QStringLiteral("Colour"), QStringLiteral("bl*"));
    q.stock.addText(QStringLiteral("Sex"), QStringLiteral("Doe"));
    q.stock.addDate(QStringLiteral("DOB"), QDate(2000, 1, 1), Op::GreaterEqual);
    q.stock.addDate(QStringLiteral("DOB"), QDate(2015, 12, 31), Op::LessEqual);
    return q;
}

StockQuery diary()
{
    StockQuery q;
    q.stock.addText(QStringLiteral("Name"), QStringLiteral("**"));
    q.diary.addText(QStringLiteral("Notes"), QStringLiteral("*condition*"));
    q.diary.addDate(QStringLiteral("Date"), QDate(2010, 1, 1), Op::GreaterEqual);
    return q;
}

StockQuery everyAnimal()
{
    StockQuery q;
    q.stock.addText(QStringLiteral("Name"), QStringLiteral("**"));
    return q;
}

void runQuery(benchmark::State& state, const StockQuery& q)
{
    auto db = openRegister();
    long rows = 0;
    for (auto _ : state)
        rows = long(runStockQuery(*db, q).rows.size());
    state.counters["rows"] = double(rows);
}

void runRaw(benchmark::State& state, const StockQuery& q)
{
    auto db = openRegister();
    QVariantList params;
    const QString sql = stockQuerySql(q, params);
    PlainQuery plain(db->handle(), sql, params);
    long rows = 0;
    for (auto _ : state)
        rows = plain.run();
    state.counters["rows"] = double(rows);
}

void BM_SearchNamePattern(benchmark::State& s) { runQuery(s, namePattern()); }
void BM_SearchNamePatternRaw(benchmark::State& s) { runRaw(s, namePattern()); }
void BM_SearchCombined(benchmark::State& s) { runQuery(s, combined()); }
void BM_SearchCombinedRaw(benchmark::State& s) { runRaw(s, combined()); }
// The combined criteria as a developer would write them by hand for the
// indexes: breed and sex by equality, the colour by a LIKE prefix.
void BM_SearchCombinedPlain(benchmark::State& state)
{
    auto db = openRegister();
    const QString sql = QStringLiteral(
        "SELECT \"Number\", \"Name\", \"RingNo\", \"Sex\", \"DOB\", \"Type\", \"Colour\", \"GenoType\" FROM Stock "
        "WHERE \"Type\" = ? AND Colour LIKE ? AND Sex = ? COLLATE NOCASE AND DOB >= ? AND DOB <= ? "
        "ORDER BY \"Name\", \"Number\"");
    const QVariantList params{QStringLiteral("rex"), QStringLiteral("bl%"), QStringLiteral("Doe"),
                              QStringLiteral("2000-01-01"), QStringLiteral("2015-12-31")};
    PlainQuery plain(db->handle(), sql, params);
    if (plain.run() != long(runStockQuery(*db, combined()).rows.size())) {
        state.SkipWithError("the hand-written query finds other rows than the program");
        return;
    }
    long rows = 0;
    for (auto _ : state)
        rows = plain.run();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchCombinedPlain)->Unit(benchmark::kMillisecond);

void BM_SearchDiary(benchmark::State& s) { runQuery(s, diary()); }
void BM_SearchDiaryRaw(benchmark::State& s) { runRaw(s, diary()); }
BENCHMARK(BM_SearchNamePattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNamePatternRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCombined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCombinedRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDiary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDiaryRaw)->Unit(benchmark::kMillisecond);

// An animal of the middle generations, with ancestors and descendants.
long middleAnimal(db::Database& db)
{
    return long(db.scalar(QStringLiteral("SELECT \"Number\" FROM Stock WHERE Sire > 0 AND Dam > 0 AND "
                                         "\"Number\" IN (SELECT Sire FROM Stock) ORDER BY \"Number\" LIMIT 1 OFFSET 2000"))
                    .toLongLong());
}

void BM_PedigreeSetBoth(benchmark::State& state)
{
    auto db = openRegister();
    const long chosen = middleAnimal(*db);
    const PedigreeLookups l = databaseLookups(*db);
    std::size_t members = 0;
    for (auto _ : state)
        members = Build_Pedigree_Search_Set(chosen, PedigreeDirection::Both, l).size();
    state.counters["members"] = double(members);
}
BENCHMARK(BM_PedigreeSetBoth)->Unit(benchmark::kMillisecond);

void BM_PedigreeSetBothRaw(benchmark::State& state)
{
    auto db = openRegister();
    const long chosen = middleAnimal(*db);
    sqlite3* h = db->handle();
    sqlite3_stmt *kids = nullptr, *parents = nullptr;
    sqlite3_prepare_v2(h, "SELECT \"Number\" FROM Stock WHERE Sire = ?1 UNION ALL SELECT \"Number\" FROM Stock WHERE Dam = ?1",
                       -1, &kids, nullptr);
    sqlite3_prepare_v2(h, "SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?", -1, &parents, nullptr);
    std::size_t members = 0;
    for (auto _ : state) {
        std::vector<long> set{chosen};
        std::unordered_set<long> seen{chosen};
        for (std::size_t i = 0; i < set.size(); ++i) {
            sqlite3_bind_int64(kids, 1, set[i]);
            while (sqlite3_step(kids) == SQLITE_ROW)
                if (seen.insert(long(sqlite3_column_int64(kids, 0))).second)
                    set.push_back(long(sqlite3_column_int64(kids, 0)));
            sqlite3_reset(kids);
        }
        std::deque<long> walk{chosen};
        while (!walk.empty()) {
            sqlite3_bind_int64(parents, 1, walk.front());
            walk.pop_front();
            if (sqlite3_step(parents) == SQLITE_ROW)
                for (int c = 0; c < 2; ++c) {
                    const long p = long(sqlite3_column_int64(parents, c));
                    if (p >= 1 && seen.insert(p).second) {
                        set.push_back(p);
                        walk.push_back(p);
                    }
                }
            sqlite3_reset(parents);
        }
        members = set.size();
    }
    sqlite3_finalize(kids);
    sqlite3_finalize(parents);
    state.counters["members"] = double(members);
}
BENCHMARK(BM_PedigreeSetBothRaw)->Unit(benchmark::kMillisecond);

// Every animal found and placed in the search window's result list, as the
// search runs it: the rows read on a worker thread of their own (the first
// batch along the name's index, the rest by the plain sorted query after
// it) and handed to the shown list as they come; the first row selected and
// the view laid out and painted once the last row is in.
void listSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(Animals);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The results panel shown as the search shows it.
struct ShownList {
    SearchResultsPanel panel;
    ShownList()
    {
        panel.resize(640, 400);
        panel.show();
        panel.Model().setHeaders({QStringLiteral("Name"), QStringLiteral("Ring No"), QStringLiteral("Sex"),
                                  QStringLiteral("DOB"), QStringLiteral("Breed"), QStringLiteral("Colour")});
    }
    void selectFirstAndPaint()
    {
        const QModelIndex first = panel.Model().index(0, 0);
        panel.lvSList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
        panel.lvSList->scrollTo(first);
        panel.lvSList->doItemsLayout();
        panel.lvSList->viewport()->repaint();
    }
};

void BM_SearchEveryAnimalShown(benchmark::State& state)
{
    const QString path = bench::registerPath(int(state.range(0)));
    ShownList list;
    ResultLoader& loader = list.panel.Loader();
    for (auto _ : state) {
        loader.startReading(path, everyAnimal());
        bench::waitForListWork(loader);
        list.selectFirstAndPaint();
    }
    if (!loader.error().isEmpty())
        state.SkipWithError(qPrintable(loader.error()));
    state.counters["rows"] = double(list.panel.Model().rowCount());
}
BENCHMARK(BM_SearchEveryAnimalShown)->Apply(listSizes);

// The same listing as the breeder watches it: the windows' thread's longest
// freeze from the start of the reading to the last row in the list (a timer
// due every 2 ms notes the longest gap between its firings), the view
// painted as it goes. "longest_freeze_ms" is the worst of the runs.
void BM_SearchEveryAnimalFreeze(benchmark::State& state)
{
    const QString path = bench::registerPath(int(state.range(0)));
    ShownList list;
    ResultLoader& loader = list.panel.Loader();
    bench::FreezeMeter meter(2);
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        loader.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        meter.start();
        loader.startReading(path, everyAnimal());
        bench::waitForListWork(loader);
        longest = std::max(longest, meter.stop());
    }
    if (!loader.error().isEmpty())
        state.SkipWithError(qPrintable(loader.error()));
    state.counters["rows"] = double(list.panel.Model().rowCount());
    state.counters["longest_freeze_ms"] = double(longest);
}
BENCHMARK(BM_SearchEveryAnimalFreeze)->Apply(listSizes);

// Plain: the same rows read on a worker thread of its own with one statement
// (every named animal, in the name order), each 5,000 rows posted to the
// windows' thread, which appends them to a plain table model of plain rows
// under one insertion each; the same longest freeze, the view painted as it
// goes.
struct PlainRow {
    qint64 number;
    QString name, ringNo, sex, dob, type, colour;
};

class PlainRowsModel : public QAbstractTableModel {
public:
    std::vector<PlainRow> rows;
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const PlainRow& r = rows[std::size_t(i.row())];
        const QString* cells[] = {&r.name, &r.ringNo, &r.sex, &r.dob, &r.type, &r.colour};
        return *cells[i.column()];
    }
    void append(std::vector<PlainRow>& batch)
    {
        beginInsertRows({}, int(rows.size()), int(rows.size() + batch.size()) - 1);
        std::move(batch.begin(), batch.end(), std::back_inserter(rows));
        endInsertRows();
    }
};

void BM_SearchEveryAnimalFreezePlain(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(bench::registerPath(int(state.range(0))));
    bench::FreezeMeter meter(2);
    qint64 longest = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<PlainRowsModel>();
        QTableView view;
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(model.get());
        view.resize(640, 400);
        view.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        meter.start();
        std::atomic<bool> done{false};
        std::thread reader([&path, &model, &done] {
            sqlite3* h = nullptr;
            sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT \"Number\", Name, RingNo, Sex, DOB, \"Type\", Colour FROM Stock "
                               "WHERE Name <> '' ORDER BY +Name, \"Number\"",
                               -1, &st, nullptr);
            const auto text = [&st](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            };
            std::vector<PlainRow> batch;
            const auto post = [&] {
                QMetaObject::invokeMethod(
                    model.get(), [m = model.get(), b = std::move(batch)]() mutable { m->append(b); },
                    Qt::QueuedConnection);
                batch = {};
            };
            while (sqlite3_step(st) == SQLITE_ROW) {
                batch.push_back({sqlite3_column_int64(st, 0), text(1), text(2), text(3), text(4), text(5), text(6)});
                if (batch.size() == 5000)
                    post();
            }
            post();
            sqlite3_finalize(st);
            sqlite3_close(h);
            QMetaObject::invokeMethod(model.get(), [&done] { done = true; }, Qt::QueuedConnection);
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        reader.join();
        longest = std::max(longest, meter.stop());
        listed = model->rows.size();
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(listed);
    state.counters["longest_freeze_ms"] = double(longest);
}
BENCHMARK(BM_SearchEveryAnimalFreezePlain)->Apply(listSizes);

// Raw: the same rows, in the same order, read the plain way on a connection
// opened for the purpose: one statement that walks the table and sorts by
// name (quicker for every row than the name's index, whose order costs a
// jump about the table for each row).
// Every animal's listed columns read the plain way on a connection opened for
// the purpose, in the order and up to the limit `tail` gives.
void rawEveryAnimal(benchmark::State& state, const QString& tail)
{
    const QString path = bench::registerPath(int(state.range(0)));
    long rows = 0;
    for (auto _ : state) {
        auto db = db::Database::open(path, true);
        PlainQuery plain(db->handle(),
                         QStringLiteral("SELECT \"Number\", \"Name\", \"RingNo\", \"Sex\", \"DOB\", \"Type\", "
                                        "\"Colour\", \"GenoType\" FROM Stock WHERE \"Name\" <> '' ") +
                             tail,
                         {});
        rows = plain.run();
    }
    state.counters["rows"] = double(rows);
}

void BM_SearchEveryAnimalRaw(benchmark::State& state)
{
    rawEveryAnimal(state, QStringLiteral("ORDER BY +\"Name\", \"Number\""));
}
BENCHMARK(BM_SearchEveryAnimalRaw)->Apply(listSizes);

// The time until the first rows of every animal show: the reading started,
// its first batch in the list, the first row selected and the view painted
// (the reading is then stopped). Raw: the first rows of the same query.
void BM_SearchEveryAnimalFirstRows(benchmark::State& state)
{
    const QString path = bench::registerPath(int(state.range(0)));
    ShownList list;
    ResultLoader& loader = list.panel.Loader();
    for (auto _ : state) {
        loader.startReading(path, everyAnimal());
        bench::waitForFirstRows(loader);
        list.selectFirstAndPaint();
        state.PauseTiming();
        loader.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchEveryAnimalFirstRows)->Apply(listSizes);

void BM_SearchEveryAnimalFirstRowsRaw(benchmark::State& state)
{
    rawEveryAnimal(state, QStringLiteral("ORDER BY \"Name\", \"Number\" LIMIT %1").arg(FirstBatchRows));
}
BENCHMARK(BM_SearchEveryAnimalFirstRowsRaw)->Apply(listSizes);

// Every animal in the list sorted by breed and by ring number (a header
// clicked), the order worked out off the window's thread and put in place.
// Raw: SQLite sorts the same rows by the same key, then the name order.
void sortList(benchmark::State& state, int column)
{
    const QString path = bench::registerPath(int(state.range(0)));
    ShownList list;
    ResultLoader& loader = list.panel.Loader();
    loader.startReading(path, everyAnimal());
    bench::waitForListWork(loader);
    for (auto _ : state) {
        state.PauseTiming();
        loader.startSort(0, Qt::AscendingOrder);
        bench::waitForListWork(loader);
        state.ResumeTiming();
        loader.startSort(column, Qt::AscendingOrder);
        bench::waitForListWork(loader);
        list.selectFirstAndPaint();
    }
    state.counters["rows"] = double(list.panel.Model().rowCount());
}

void sortRaw(benchmark::State& state, const char* rawOrder)
{
    auto db = db::Database::open(bench::registerPath(int(state.range(0))), true);
    PlainQuery plain(db->handle(),
                     QStringLiteral("SELECT \"Number\" FROM Stock WHERE \"Name\" <> '' ORDER BY %1, \"Name\", "
                                    "\"Number\"")
                         .arg(QString::fromLatin1(rawOrder)),
                     {});
    long rows = 0;
    for (auto _ : state)
        rows = plain.run();
    state.counters["rows"] = double(rows);
}

void BM_SortEveryAnimalByBreed(benchmark::State& s) { sortList(s, 4); }
void BM_SortEveryAnimalByBreedRaw(benchmark::State& s) { sortRaw(s, "\"Type\""); }
void BM_SortEveryAnimalByRingNo(benchmark::State& s) { sortList(s, 1); }
void BM_SortEveryAnimalByRingNoRaw(benchmark::State& s) { sortRaw(s, "\"RingNo\""); }
BENCHMARK(BM_SortEveryAnimalByBreed)->Apply(listSizes);
BENCHMARK(BM_SortEveryAnimalByBreedRaw)->Apply(listSizes);
BENCHMARK(BM_SortEveryAnimalByRingNo)->Apply(listSizes);
BENCHMARK(BM_SortEveryAnimalByRingNoRaw)->Apply(listSizes);

}  // namespace

namespace {

// A save made while every animal is read into the shown list: one animal's
// weight saved on the window's connection, one transaction, the window
// taking no rows meanwhile. Made as soon as the first rows show, it waits
// for the read of which animals are found and in what order (the one read
// that holds the file for long); made once 20,000 rows are listed (a
// breeder opening a row and saving it), it waits at most for one stretch of
// rows. Raw: the same transaction on a plain connection with no reading
// under way.
void saveDuringReading(benchmark::State& state, int listedFirst)
{
    const QString path = bench::registerPath(int(state.range(0)));
    auto db = db::Database::open(path);
    ShownList list;
    ResultLoader& loader = list.panel.Loader();
    double weight = 1;
    for (auto _ : state) {
        state.PauseTiming();
        loader.startReading(path, everyAnimal());
        bench::waitForFirstRows(loader);
        while (loader.reading() && list.panel.Model().rowCount() < listedFirst)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!loader.reading())
            state.SkipWithError("the reading ended before the save");
        state.ResumeTiming();
        {
            db::Transaction t(*db);
            db->exec(QStringLiteral("UPDATE Stock SET Weight = ? WHERE \"Number\" = 1"), {weight += 0.125});
            t.commit();
        }
        state.PauseTiming();
        loader.clear();
        state.ResumeTiming();
    }
}

void BM_SaveAtFirstRows(benchmark::State& state) { saveDuringReading(state, 0); }
// Ten saves each (the first of a connection is no slower than the rest).
BENCHMARK(BM_SaveAtFirstRows)->Apply(listSizes)->Iterations(10);
void BM_SaveDuringReading(benchmark::State& state) { saveDuringReading(state, 20000); }
BENCHMARK(BM_SaveDuringReading)->Apply(listSizes)->Iterations(10);

void BM_SaveDuringReadingRaw(benchmark::State& state)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(bench::registerPath(int(state.range(0)))).constData(), &h,
                    SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "UPDATE Stock SET Weight = ? WHERE \"Number\" = 1", -1, &st, nullptr);
    double weight = 1;
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_double(st, 1, weight += 0.125);
        if (sqlite3_step(st) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(h));
        sqlite3_reset(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}
BENCHMARK(BM_SaveDuringReadingRaw)->Apply(listSizes)->Iterations(10);

}  // namespace
