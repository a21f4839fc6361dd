// Litter statistics of a sire with 1,000 offspring on the 100,000-animal
// register: the offspring query, the grouping into litters and the summary
// grid, beside the same query stepped through raw SQLite.
#include "BenchRegisters.h"

#include "output/Stats.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

using namespace vantor;

// A private copy of the register with one more sire and 1,000 offspring of
// him in 100 litters of ten (by ten dams, over 100 birth dates).
struct StatsRegister {
    QTemporaryDir dir;
    QString path;
    long sire = 0;

    StatsRegister()
    {
        path = dir.filePath("Stats.mdb");
        if (!QFile::copy(bench::registerPath(100000), path))
            throw std::runtime_error("cannot copy the register");
        auto db = db::Database::open(path);
        db::Transaction t(*db);
        db->exec("INSERT INTO Stock (Name, Sex) VALUES ('Bench Sire', 'Buck')");
        sire = long(db->lastInsertRowId());
        for (int i = 0; i < 1000; ++i) {
            const QString dob = QDate(2020, 1, 1).addDays(i / 10 * 7).toString(Qt::ISODate);
            db->exec("INSERT INTO Stock (Name, Sex, Colour, Sire, Dam, DOB) VALUES (?, ?, ?, ?, ?, ?)",
                     {QString("Kit %1").arg(i), i % 2 ? "Doe" : "Buck", i % 3 ? "Black" : "Blue", qlonglong(sire),
                      qlonglong(1 + (i / 10) % 10), dob});
        }
        t.commit();
    }
};

StatsRegister& statsRegister()
{
    static StatsRegister r;
    return r;
}

void BM_LitterStatistics(benchmark::State& state)
{
    StatsRegister& r = statsRegister();
    auto db = db::Database::open(r.path, true);
    for (auto _ : state) {
        const auto offspring = output::Load_Offspring(*db, r.sire, -1);
        const auto litters = output::Load_Litter_Dates(offspring, "Doe", "Buck");
        const auto grid = output::Litter_Summary(litters, true, [](long n) { return QString::number(n); });
        benchmark::DoNotOptimize(grid.rows.size());
    }
}
BENCHMARK(BM_LitterStatistics)->Unit(benchmark::kMicrosecond);

void BM_LitterStatisticsRawQuery(benchmark::State& state)
{
    StatsRegister& r = statsRegister();
    sqlite3* db = nullptr;
    sqlite3_open_v2(r.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT DOB, \"Type\", Colour, Status, Sex, Dam, Sire FROM Stock WHERE Sire = ?", -1, &st,
                       nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(st, 1, r.sire);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
            ++rows;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_LitterStatisticsRawQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
