// The duplicate check of a name as leaving the name box of a new animal runs
// it (the matches, every field of each, in Number order), beside the same
// rows found raw: one statement prepared once that seeks the name on the
// name's index and reads every column of each row into a row of values, as
// the program's snapshot holds them. Each check is one read transaction on
// both sides, as one user action's reads are.
#include "BenchRegisters.h"

#include "foundation/DataHolding.h"
#include "foundation/DuplicateCheck.h"
#include "platform/db/Database.h"

#include <QVariantList>
#include <QVector>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

using namespace vantor;

// The names asked for: one in the register (of an animal half way down; the
// generated names are letters of the keyboard, "Saffron Sorrel 500000" and
// the like, so each S, I, K or F in it adds a seek that finds nothing), and
// one that is not; and one in the register without those letters. The accented one is in no register either: its seeks
// are the names beginning with "É" or "é".
enum NameCase { Present, Absent, Accented, PresentPlain };

QString nameFor(db::Database& db, int animals, NameCase which)
{
    switch (which) {
    case Present:
        return db.scalar(QStringLiteral("SELECT Name FROM Stock WHERE \"Number\" = ?"), {qlonglong(animals / 2)})
            .toString();
    case Absent:
        return QStringLiteral("Saffron Willow Nobody");
    case Accented:
        return QStringLiteral("Élevage du Val");
    case PresentPlain:  // one in the register without I, K, S or F: a single seek
        return db.scalar(QStringLiteral("SELECT Name FROM Stock WHERE \"Number\" > ? AND Name NOT GLOB "
                                        "'*[IiKkSsFf]*' ORDER BY \"Number\" LIMIT 1"),
                         {qlonglong(animals / 2)})
            .toString();
    }
    return {};
}

std::shared_ptr<db::Database> openRegister(int animals)
{
    data().releaseAll();
    auto database = db::Database::open(bench::registerPath(animals));
    data().StockDatabase = database;
    return database;
}

void BM_DuplicateCheck(benchmark::State& state)
{
    const int animals = int(state.range(0));
    auto database = openRegister(animals);
    const QString name = nameFor(*database, animals, NameCase(state.range(1)));
    long found = 0;
    for (auto _ : state) {
        const db::Snapshot s = MStock::Find_Duplicates(name, QString());
        found = s.recordCount();
        benchmark::DoNotOptimize(s.rows().constData());
        database->endRead();  // the user action's read ends, as when the event loop comes back
    }
    state.counters["matches"] = double(found);
    data().releaseAll();
}

void BM_DuplicateCheckRaw(benchmark::State& state)
{
    const int animals = int(state.range(0));
    auto database = openRegister(animals);
    const QString name = nameFor(*database, animals, NameCase(state.range(1)));
    data().releaseAll();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(bench::registerPath(animals).toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the register");
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT * FROM Stock WHERE Name = ?1 ORDER BY \"Number\"";
    if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    const QByteArray key = name.toUtf8();
    long found = 0;
    for (auto _ : state) {
        QVector<QVariantList> rows;
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            const int n = sqlite3_column_count(st);
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row << db::columnValue(st, c);
            rows << row;
        }
        sqlite3_reset(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        found = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["matches"] = double(found);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// Registers of 100,000 animals and, when VANTOR_BENCH_LARGE names its file,
// 1,000,000; a name in the register, one not, one accented and not in it
// (the raw twin has no accented case: one equality of NOCASE finds other
// rows than the letter-case rule there).
void registers(benchmark::internal::Benchmark* b, bool accented)
{
    std::vector<int> sizes{100000};
    if (bench::largeRegisterWanted())
        sizes.push_back(bench::LargeRegister);
    for (const int n : sizes) {
        b->Args({n, Present});
        b->Args({n, PresentPlain});
        b->Args({n, Absent});
        if (accented)
            b->Args({n, Accented});
    }
}

BENCHMARK(BM_DuplicateCheck)
    ->Apply([](benchmark::internal::Benchmark* b) { registers(b, true); })
    ->ArgNames({"animals", "name"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateCheckRaw)
    ->Apply([](benchmark::internal::Benchmark* b) { registers(b, false); })
    ->ArgNames({"animals", "name"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
