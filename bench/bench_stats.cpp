// Litter statistics of a sire with 1,000 offspring on the 100,000-animal
// register: the offspring query, the grouping into litters and the summary
// grid, beside the same work done plainly: the same query stepped through
// raw SQLite, the rows grouped into litters with a map, sorted by date of
// birth and written into the same grid.
#include "BenchRegisters.h"

#include "foundation/AppState.h"
#include "output/Stats.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

using namespace vantor;

// A private copy of the register with one more sire and 1,000 offspring of
// him in 100 litters of ten (by ten dams, over 100 birth dates).
struct StatsRegister {
    // Holds the copied register and is removed, with the copy, when the static fixture is
    // destroyed at exit.
    QTemporaryDir dir;
    QString path;
    // Row id of the added sire, read back after its insert and used as the offspring query's key.
    long sire = 0;

    StatsRegister()
    {
        path = dir.filePath("Stats.mdb");
        // A failed copy throws, which ends the first benchmark that asks for the fixture.
        if (!QFile::copy(bench::registerPath(100000), path))
            throw std::runtime_error("cannot copy the register");
        auto db = db::Database::open(path);
        // All 1,001 inserts run in one transaction and are committed together at the end.
        db::Transaction t(*db);
        db->exec("INSERT INTO Stock (Name, Sex) VALUES ('Bench Sire', 'Buck')");
        sire = long(db->lastInsertRowId());
        for (int i = 0; i < 1000; ++i) {
            // Each run of ten kits shares a date, a week apart: i = 25 gives 2 * 7 = 14 days, so
            // 2020-01-15.
            const QString dob = QDate(2020, 1, 1).addDays(i / 10 * 7).toString(Qt::ISODate);
            // Dam is 1 + (i / 10) % 10, so dams 1 to 10; i = 25 gives dam 3. Odd i are Does and
            // even i Bucks, so every litter has five of each.
            db->exec("INSERT INTO Stock (Name, Sex, Colour, Sire, Dam, DOB) VALUES (?, ?, ?, ?, ?, ?)",
                     {QString("Kit %1").arg(i), i % 2 ? "Doe" : "Buck", i % 3 ? "Black" : "Blue", qlonglong(sire),
                      qlonglong(1 + (i / 10) % 10), dob});
        }
        t.commit();
    }
};

// The function-local static is built once, on first use, so the copy and inserts stay outside the
// timing of both benchmarks.
StatsRegister& statsRegister()
{
    static StatsRegister r;
    return r;
}

void BM_LitterStatistics(benchmark::State& state)
{
    StatsRegister& r = statsRegister();
    // Both benchmarks set the same date format, so their grids hold the same date text.
    app().DateFormat = "dd/MM/yyyy";
    auto db = db::Database::open(r.path, true);
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto offspring = output::Load_Offspring(*db, r.sire, -1);
        const auto litters = output::Load_Litter_Dates(offspring, "Doe", "Buck");
        const auto grid = output::Litter_Summary(litters, true, [](long n) { return QString::number(n); });
        rows = grid.rows.size();
        // Keeping the last row alive stops the compiler from dropping the work; the fixture gives
        // 100 litters plus a Total row, so 101 rows.
        benchmark::DoNotOptimize(grid.rows.back());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LitterStatistics)->Unit(benchmark::kMicrosecond);

void BM_LitterStatisticsRaw(benchmark::State& state)
{
    StatsRegister& r = statsRegister();
    app().DateFormat = "dd/MM/yyyy";
    sqlite3* db = nullptr;
    sqlite3_open_v2(r.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT DOB, \"Type\", Colour, Status, Sex, Dam, Sire FROM Stock WHERE Sire = ?", -1, &st,
                       nullptr);
    // One read transaction is held across every iteration and ended by the COMMIT after the loop.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    const auto parent = [&](int c) {
        // Zero or negative ids become -1, the same mark the Litter fields use for no parent.
        const qint64 n = sqlite3_column_int64(st, c);  // Null reads as 0
        return n > 0 ? n : qint64(-1);
    };
    struct Litter {
        QString dob;  // ISO text, empty when not recorded
        qint64 sire = -1, dam = -1;
        int count = 0, females = 0, males = 0;
    };
    std::size_t rows = 0;
    for (auto _ : state) {
        // Litters in the order first met, found again through a map.
        std::vector<Litter> litters;
        // A litter is the offspring sharing date of birth, sire and dam; the map gives that key's
        // slot in litters.
        std::map<std::tuple<QString, qint64, qint64>, std::size_t> index;
        sqlite3_bind_int64(st, 1, r.sire);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString dob = text(0).trimmed();
            // These columns are read and thrown away, so the raw loop does the same decoding as
            // the query it is set against.
            benchmark::DoNotOptimize(text(1));
            benchmark::DoNotOptimize(text(2));
            benchmark::DoNotOptimize(text(3));
            const QString sex = text(4);
            const qint64 dam = parent(5), sire = parent(6);
            // A new key gets the next slot, litters.size(), and added tells the loop to append
            // that litter.
            auto [it, added] = index.try_emplace({dob, sire, dam}, litters.size());
            if (added)
                litters.push_back({dob, sire, dam});
            Litter& l = litters[it->second];
            ++l.count;
            l.females += sex == QLatin1String("Doe");
            l.males += sex == QLatin1String("Buck");
        }
        // Resetting lets the statement step again in the next iteration; the bound sire stays
        // bound.
        sqlite3_reset(st);
        // ISO dates sort correctly as text, an empty date sorts first, and the stable sort keeps
        // first-met order among equal dates.
        std::stable_sort(litters.begin(), litters.end(), [](const Litter& a, const Litter& b) { return a.dob < b.dob; });
        std::vector<QStringList> grid;
        int count = 0, females = 0, males = 0;
        for (const Litter& l : litters) {
            const QDate dob = QDate::fromString(l.dob, Qt::ISODate);
            // An empty or unreadable date shows as Unknown; a dam of -1 leaves the last cell
            // empty.
            grid.push_back({dob.isValid() ? dob.toString(app().DateFormat) : QStringLiteral("Unknown"),
                            QString::number(l.count), QString::number(l.females), QString::number(l.males),
                            l.dam > 0 ? QString::number(l.dam) : QString()});
            count += l.count;
            females += l.females;
            males += l.males;
        }
        // The Total row sums every litter; here that is 1,000 kits, 500 Does and 500 Bucks.
        grid.push_back({QStringLiteral("Total"), QString::number(count), QString::number(females),
                        QString::number(males), QString()});
        rows = grid.size();
        benchmark::DoNotOptimize(grid.back());
    }
    state.counters["rows"] = double(rows);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statement is finalized before the connection it belongs to is closed.
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_LitterStatisticsRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
