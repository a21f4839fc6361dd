// The breeder's daily road through the main window on a generated register:
// opening the database to the first shown record, filling every value list,
// showing one animal, and browsing forward.
#include "BenchMainWindow.h"
#include "BenchRegisters.h"
#include "LoaderWait.h"
#include "PlainRelatives.h"

#include "admin/Backups.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/clslvtoExcel.h"
#include "platform/db/Recordset.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "register/RecordPanel.h"
#include "search/MainSearch.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "shell/FmStock.h"
#include "shell/MainWindowSearch.h"
#include "shell/LivestockDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <stdexcept>
#include <vector>

namespace {

using namespace vantor;

// Private settings and data folders, message boxes printed, and room for a
// main window; all given back when the session ends.
struct SessionBase {
    QTemporaryDir home;
    bench::PrintingMessages messages;
    ui::MessageService* previous = ui::MessageService::install(&messages);
    std::unique_ptr<shell::FmStock> window;

    SessionBase() { settings::setConfigHome(home.filePath("config")); }
    ~SessionBase()
    {
        window.reset();
        data().releaseAll();
        ui::MessageService::install(previous);
        settings::setConfigHome(QString());
    }
};

// A main window with the generated register of `animals` animals registered
// as "Rabbits" in private settings and data folders.
struct Session : SessionBase {
    explicit Session(int animals)
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QDir().mkpath(home.filePath("data"));
        QFile::copy(bench::registerPath(animals), home.filePath("data/Rabbits.mdb"));
        QFile::setPermissions(home.filePath("data/Rabbits.mdb"), QFile::ReadOwner | QFile::WriteOwner);

        resetAppState();
        AppState& a = app();
        a.DataFolder = home.filePath("data");
        a.ResourceFolder = bench::resourceFolder();
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        bench::registerRabbits(a.AppRegName, QString());

        window = std::make_unique<shell::FmStock>();
        window->resize(1280, 960);
        shell::Open_Livestock_Database(*window);
        a.StartupDone = true;
        a.RepositionEnabled = true;
        window->Set_Display_Enabled(true);
    }
    ~Session() { shell::Close_Databases(*window); }
    RecordPanel& record() { return *window->Record(); }
};

// With the options a breeder meets (never saved): each opening makes the
// rotating copy, on a worker thread; the iteration waits for it to end, and
// the processor time is the whole process's.
void BM_OpenToFirstRecord(benchmark::State& state)
{
    Session s(int(state.range(0)));
    for (auto _ : state) {
        shell::Close_Databases(*s.window);
        shell::Open_Livestock_Database(*s.window);
        s.window->Set_Display_Enabled(true);
        app().RepositionEnabled = true;
        s.record().CmdBrowse_Click();
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
        s.record().CmdBrowseCancel_Click();
        admin::waitForRotatingBackup();
    }
    if (!QFile::exists(s.home.filePath("data/Rabbits_2.mdb")))
        state.SkipWithError("the openings made no copy");
}
BENCHMARK(BM_OpenToFirstRecord)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same opening done the plain way, with the program's plan: open the
// file with the program's pragmas and, inside one read transaction, read
// each value list as the program does (one seek per value along the
// column's index: the next value above the last one found, letter case not
// counting), the sire and dam lists with the program's queries, and the
// first record in name order; close; then copy the file's bytes the plain
// way (copy_file_range, fsync, rename over the copy).
void BM_RawOpenToFirstRecord(benchmark::State& state)
{
    const QString registerFile = bench::registerPath(int(state.range(0)));
    const QByteArray path = QFile::encodeName(registerFile);
    QTemporaryDir copies;
    const QString copy = copies.filePath("Rabbits_2.mdb");
    const char* const valueColumns[] = {"Colour", "Breeder", "Status", "\"Type\""};
    const char* const lists[] = {
        "SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Buck' AND Archive = 'No' COLLATE BINARY "
        "AND Sex = 'Buck' COLLATE BINARY AND Name IS NOT NULL ORDER BY Archive, Sex, Name, \"Number\"",
        "SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Doe' AND Archive = 'No' COLLATE BINARY "
        "AND Sex = 'Doe' COLLATE BINARY AND Name IS NOT NULL ORDER BY Archive, Sex, Name, \"Number\"",
        "SELECT * FROM Stock ORDER BY Name, \"Number\" LIMIT 1",
    };
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_exec(db, "PRAGMA trusted_schema = OFF; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        QStringList values;
        for (const char* column : valueColumns) {
            const QByteArray sql = QByteArray("SELECT ") + column + " FROM Stock WHERE " + column +
                                   " COLLATE NOCASE > ?1 ORDER BY " + column + " COLLATE NOCASE, \"Number\" LIMIT 1";
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            QByteArray last("");
            for (;;) {
                sqlite3_bind_text(st, 1, last.constData(), int(last.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_ROW)
                    break;
                last = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
                values << QString::fromUtf8(last);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        // The sire and dam lists kept as the program keeps them: the names'
        // UTF-8 bytes in one block with their ends, and the numbers.
        QByteArray names;
        std::vector<int> ends;
        std::vector<qint64> numbers;
        for (const char* sql : {lists[0], lists[1]}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                names.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
                ends.push_back(int(names.size()));
                numbers.push_back(sqlite3_column_int64(st, 1));
            }
            sqlite3_finalize(st);
        }
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, lists[2], -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    values << bench::columnText(st, c);
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(ends);
        benchmark::DoNotOptimize(numbers);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        bench::plainFileCopy(registerFile, copy);
    }
}
BENCHMARK(BM_RawOpenToFirstRecord)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FillEveryValueList(benchmark::State& state)
{
    Session s(int(state.range(0)));
    for (auto _ : state)
        s.window->Refresh_Lookup_Lists();
}
BENCHMARK(BM_FillEveryValueList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShowOneRecord(benchmark::State& state)
{
    const int n = int(state.range(0));
    Session s(n);
    s.record().CmdBrowse_Click();
    db::Recordset& rs = data().Stock.recordset();
    rs.setIndex("NumberKey");
    qint64 number = n / 2;
    for (auto _ : state) {
        rs.seek("=", number);  // the display follows the move: fields, age, parents, offspring check
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
        number = number % n + 1;
    }
}
BENCHMARK(BM_ShowOneRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The reads behind showing one record, done the plain way on one connection
// with statements prepared once, inside one read transaction as the
// program's display keeps: the record (a whole row by Number), the offspring
// check (the numbers naming it as sire, then as dam), the full siblings,
// half siblings and offspring (whole rows in name order) and the short
// pedigree (sire, dam and their parents, whole rows by Number, which also
// give the parents' names for the sire and dam boxes). Every column read is
// turned into text.
class RawRecordReader {
public:
    explicit RawRecordReader(const QString& path) : c_(path), rel_(c_)
    {
        bySire_ = c_.prepare("SELECT \"Number\" FROM Stock WHERE Sire = ?1 ORDER BY \"Number\"");
        byDam_ = c_.prepare("SELECT \"Number\" FROM Stock WHERE Dam = ?1 ORDER BY \"Number\"");
        c_.begin();
    }

    // Reads everything the display of `number` reads; returns the rows read.
    int show(qint64 number, const QString& maleTerm)
    {
        rows_ = 0;
        Row me;
        if (!lookUp(number, me))
            return 0;
        offspring_.clear();
        for (sqlite3_stmt* st : {bySire_, byDam_}) {
            sqlite3_bind_int64(st, 1, number);
            while (sqlite3_step(st) == SQLITE_ROW)
                offspring_.push_back(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        }
        const qint64 s = me.sire, d = me.dam;
        if (s && d)
            readRows(rel_.full, {s, d, number});
        if (s || d)
            readRows(rel_.half, {s, d, number});
        readRows(me.texts[5] == maleTerm ? rel_.kidsBySire : rel_.kidsByDam, {number});
        Row box[6];
        if (s && lookUp(s, box[0])) {
            lookUp(box[0].sire, box[2]);
            lookUp(box[0].dam, box[3]);
        }
        if (d && lookUp(d, box[1])) {
            lookUp(box[1].sire, box[4]);
            lookUp(box[1].dam, box[5]);
        }
        return rows_;
    }

private:
    struct Row {
        QString texts[bench::StockColumnCount];
        qint64 sire = 0, dam = 0;  // 0: none
    };

    void readRow(sqlite3_stmt* st, Row& row)
    {
        for (int c = 0; c < bench::StockColumnCount; ++c)
            row.texts[c] = bench::columnText(st, c);
        row.sire = bench::parentNumber(st, 13);
        row.dam = bench::parentNumber(st, 14);
        ++rows_;
    }
    bool lookUp(qint64 number, Row& row)
    {
        if (number < 1)
            return false;
        sqlite3_bind_int64(rel_.byNumber, 1, number);
        const bool found = sqlite3_step(rel_.byNumber) == SQLITE_ROW;
        if (found)
            readRow(rel_.byNumber, row);
        sqlite3_reset(rel_.byNumber);
        return found;
    }
    // Binds the values (0: Null) and reads every row into the list.
    void readRows(sqlite3_stmt* st, std::initializer_list<qint64> values)
    {
        int i = 0;
        for (qint64 v : values)
            v ? sqlite3_bind_int64(st, ++i, v) : sqlite3_bind_null(st, ++i);
        list_.clear();
        while (sqlite3_step(st) == SQLITE_ROW) {
            list_.emplace_back();
            readRow(st, list_.back());
        }
        sqlite3_reset(st);
    }

    bench::PlainConnection c_;
    bench::RelativesStatements rel_;
    sqlite3_stmt *bySire_ = nullptr, *byDam_ = nullptr;
    std::vector<qint64> offspring_;
    std::vector<Row> list_;
    int rows_ = 0;
};

void BM_RawShowOneRecord(benchmark::State& state)
{
    const int n = int(state.range(0));
    RawRecordReader reader(bench::registerPath(n));
    qint64 number = n / 2;
    int rows = 0;
    for (auto _ : state) {
        rows += reader.show(number, QStringLiteral("Buck"));
        number = number % n + 1;
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RawShowOneRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Browse1000RecordsShown(benchmark::State& state)
{
    Session s(int(state.range(0)));
    s.record().CmdBrowse_Click();
    for (auto _ : state) {
        s.record().Navigate(1);
        for (int i = 0; i < 1000; ++i)
            s.record().Navigate(3);
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
    }
}
BENCHMARK(BM_Browse1000RecordsShown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main window started as the program starts it (its resizer recording
// the designed layout), shown, with the first animal of the generated
// register on show in the record panel.
struct ShownSession : SessionBase {
    explicit ShownSession(int animals)
    {
        const QString dataFolder = home.filePath("common/Vantor");
        QDir().mkpath(dataFolder);
        QFile::copy(bench::registerPath(animals), dataFolder + "/Rabbits.mdb");
        QFile::setPermissions(dataFolder + "/Rabbits.mdb", QFile::ReadOwner | QFile::WriteOwner);
        resetAppState();
        shell::FmStock::Set_Word_Probe([] { return false; });
        shell::FmStock::Set_Excel_Probe([] { return false; });
        bench::registerRabbits(QStringLiteral("Vantor"), QStringLiteral("Rabbits"));

        shell::StartupInputs in;
        in.programFolder = home.path();
        in.currentFolder = bench::resourceFolder();
        in.version = std::make_pair(6L, 1L);
        const QString common = home.filePath("common") + "/";
        in.specialFolder = [common](long csidl) -> std::optional<QString> {
            if (csidl == 35 || csidl == 28)  // common and local application data
                return common;
            return std::nullopt;
        };
        window = std::make_unique<shell::FmStock>();
        window->Form_Load(in);
        window->show();
        for (int i = 0; i < 100 && !window->Activated; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        if (!window->Activated)
            throw std::runtime_error("the main window was never activated");
        window->Record()->CmdBrowse_Click();
        QCoreApplication::processEvents();
        // The opening's rotating copy of the register runs beside the
        // window: it ends before anything is measured.
        admin::waitForRotatingBackup();
    }
    ~ShownSession()
    {
        window->close();
        shell::FmStock::Set_Word_Probe({});
        shell::FmStock::Set_Excel_Probe({});
    }

    // Resizes the window as the window system would, and lets it lay out
    // and paint.
    void resizeTo(QSize size)
    {
        window->resize(size);
        for (int i = 0; i < 10 && window->size() != size; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (window->size() != size)
            throw std::runtime_error("the main window did not take its new size");
    }
};

// A user dragging the window's corner from 800 x 600 to 1280 x 960 and
// back, in steps of 12 x 9 pixels (80 resizes): most steps keep the fonts'
// whole points, about one in six takes the next. The time is the whole drag's;
// "per_resize" is one step's share of it, "longest_step_ms" the longest step
// of all the runs (a step: the resize, its layout and its paint), and
// "longest_step_cpu_ms" the most processor time the windows' thread spent
// on one step.
void resizeDrag(benchmark::State& state, ShownSession& s)
{
    std::vector<QSize> path;
    for (int i = 0; i <= 40; ++i)
        path.emplace_back(800 + 12 * i, 600 + 9 * i);
    for (int i = 39; i > 0; --i)
        path.push_back(path[std::size_t(i)]);
    s.resizeTo(path.back());
    qint64 longest = 0;
    double longestCpu = 0;
    QElapsedTimer step;
    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (auto _ : state)
        for (const QSize& size : path) {
            step.start();
            const double cpu = threadCpuMs();
            s.resizeTo(size);
            longest = std::max(longest, step.nsecsElapsed());
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        }
    benchmark::DoNotOptimize(s.window->Record()->Controls().RSire->currentText());
    state.counters["per_resize"] = benchmark::Counter(double(path.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["longest_step_ms"] = double(longest) / 1e6;
    // The same step's time on the windows' thread alone: on a loaded
    // machine the wall time is as much the other processes' as the step's.
    state.counters["longest_step_cpu_ms"] = longestCpu;
}

void BM_ResizeMainWindow(benchmark::State& state)
{
    ShownSession s(int(state.range(0)));
    resizeDrag(state, s);
}

// The same drag with the search panel on show, opened as the breeder opens
// it: its pedigree list then holds every named sire and dam of the register.
void BM_ResizeMainWindowSearchShown(benchmark::State& state)
{
    ShownSession s(int(state.range(0)));
    s.window->Record()->CmdBrowseCancel_Click();
    s.window->Search()->Search().CmdSearch_Click();
    QCoreApplication::processEvents();
    state.counters["pedigree_rows"] = double(s.window->Search()->Panel().SPedigree->count());
    resizeDrag(state, s);
}

void registerSizes(benchmark::internal::Benchmark* b)
{
    // The 1,000,000-animal register joins when VANTOR_BENCH_LARGE names its file.
    b->Arg(10000)->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ResizeMainWindow)->Apply(registerSizes);
BENCHMARK(BM_ResizeMainWindowSearchShown)->Apply(registerSizes);

// The resident size now and at its peak since the last reset, in MiB.
std::pair<long, long> residentMiB()
{
    long now = 0, peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').first().toLong() / 1024;
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLong() / 1024;
        }
    return {now, peak};
}

// The main window's memory with every animal listed: the search panel
// opened, every animal searched for and read into the shown list, its
// headings clicked twenty times (each heading in turn, twice, the second
// click the other way), then the list copied to a workbook as the Excel
// button copies it (the list's export model, every row written and packed).
// "peak_MiB" is the process's peak resident size from the search on (the
// peak is reset as the search starts), "allocated_MiB" what the allocator
// counts as in use at the end. One run: the time is the whole road's.
void BM_PeakMemoryEveryAnimalSorted(benchmark::State& state)
{
    ShownSession s(int(state.range(0)));
    s.window->Record()->CmdBrowseCancel_Click();
    search::MainSearch& search = s.window->Search()->Search();
    search::SearchPanel& panel = s.window->Search()->Panel();
    search::ResultListModel& model = s.window->Search()->Results().Model();
    search::ResultLoader& loader = s.window->Search()->Results().Loader();
    QTemporaryDir dir;
    long peak = 0;
    for (auto _ : state) {
        search.CmdSearch_Click();
        QCoreApplication::processEvents();
        {
            QFile reset(QStringLiteral("/proc/self/clear_refs"));
            if (reset.open(QIODevice::WriteOnly))
                reset.write("5");
        }
        panel.SName->setText(QStringLiteral("*"));
        search.CmdSearchOk_Click();
        while (loader.busy() || !s.window->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (int k = 0; k < 20; ++k) {
            search.lvslist_ColumnClick((k / 2) % 6);
            bench::waitForListWork(loader);
            QCoreApplication::processEvents();
        }
        QString error;
        if (!writeListWorkbook(dir.filePath(QStringLiteral("list.xlsx")), QStringLiteral("Search Results"),
                               *model.exportModel(), &error))
            state.SkipWithError(qPrintable(error));
        peak = std::max(peak, residentMiB().second);
        search.CmdSearchResExit_Click();
    }
    const struct mallinfo2 m = mallinfo2();
    state.counters["rows"] = double(model.rowCount());
    state.counters["peak_MiB"] = double(peak);
    state.counters["allocated_MiB"] = double((m.uordblks + m.hblkhd) >> 20);
}
BENCHMARK(BM_PeakMemoryEveryAnimalSorted)
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Arg(100000);
        if (bench::largeRegisterWanted())
            b->Arg(bench::LargeRegister);
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
