// Cursor work that every window's display rests on: one animal by number,
// and browsing the register in name order either way. Each benchmark stands
// beside its raw twin (BM_Raw...): the same work done with one prepared
// SQLite statement reading whole rows, the plainest way there is, inside one
// read transaction as the program's reads of one user action share one (no
// event loop runs between the iterations, so the program's lasts the run).
#include "BenchRegisters.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstring>
#include <stdexcept>

namespace {

using namespace vantor;

// A plain connection, one prepared statement and one read transaction.
struct RawStatement {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    RawStatement(const QString& path, const char* sql)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement()
    {
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

QString text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

int nameColumn(sqlite3_stmt* st)
{
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        if (QString::fromUtf8(sqlite3_column_name(st, c)) == "Name")
            return c;
    throw std::runtime_error("no Name column");
}

void BM_LookupByNumber(benchmark::State& state)
{
    const int n = int(state.range(0));
    auto db = db::Database::open(bench::registerPath(n));
    db::Recordset rs(db, "Stock", true);
    rs.setIndex("NumberKey");
    qint64 number = 1;
    for (auto _ : state) {
        rs.seek("=", number);
        benchmark::DoNotOptimize(rs.field("Name"));
        number = number % n + 1;
    }
}
BENCHMARK(BM_LookupByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_RawLookupByNumber(benchmark::State& state)
{
    const int n = int(state.range(0));
    RawStatement raw(bench::registerPath(n), "SELECT * FROM Stock WHERE \"Number\" = ?1");
    const int name = nameColumn(raw.st);
    qint64 number = 1;
    for (auto _ : state) {
        sqlite3_reset(raw.st);
        sqlite3_bind_int64(raw.st, 1, number);
        if (sqlite3_step(raw.st) == SQLITE_ROW)
            benchmark::DoNotOptimize(text(raw.st, name));
        number = number % n + 1;
    }
    sqlite3_reset(raw.st);
}
BENCHMARK(BM_RawLookupByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void browse(benchmark::State& state, bool forward)
{
    auto db = db::Database::open(bench::registerPath(int(state.range(0))));
    db::Recordset rs(db, "Stock", true);
    rs.setIndex("PrimaryKey");
    for (auto _ : state) {
        forward ? rs.moveFirst() : rs.moveLast();
        for (int i = 0; i < 1000 && !rs.eof() && !rs.bof(); ++i) {
            benchmark::DoNotOptimize(rs.field("Name"));
            forward ? rs.moveNext() : rs.movePrevious();
        }
    }
}

void rawBrowse(benchmark::State& state, const char* sql)
{
    RawStatement raw(bench::registerPath(int(state.range(0))), sql);
    const int name = nameColumn(raw.st);
    for (auto _ : state) {
        sqlite3_reset(raw.st);
        for (int i = 0; i < 1000 && sqlite3_step(raw.st) == SQLITE_ROW; ++i)
            benchmark::DoNotOptimize(text(raw.st, name));
    }
    sqlite3_reset(raw.st);
}

void BM_Browse1000Forward(benchmark::State& state) { browse(state, true); }
BENCHMARK(BM_Browse1000Forward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RawBrowse1000Forward(benchmark::State& state)
{
    rawBrowse(state, "SELECT * FROM Stock ORDER BY Name, \"Number\"");
}
BENCHMARK(BM_RawBrowse1000Forward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Browse1000Backward(benchmark::State& state) { browse(state, false); }
BENCHMARK(BM_Browse1000Backward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RawBrowse1000Backward(benchmark::State& state)
{
    rawBrowse(state, "SELECT * FROM Stock ORDER BY Name DESC, \"Number\" DESC");
}
BENCHMARK(BM_RawBrowse1000Backward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One stored text read as the program reads every text of the register (a
// byte-order mark at its start kept), beside the plain decoder: a short
// name, the same after a byte-order mark, and a name with an accent.
const char* storedName(int which)
{
    switch (which) {
    case 0:
        return "Saffron Sorrel 500000";
    case 1:
        return "\xEF\xBB\xBFSaffron Sorrel 500000";
    default:
        return "\xC3\x89levage du Val 500000";
    }
}

void BM_StoredText(benchmark::State& state)
{
    const char* text = storedName(int(state.range(0)));
    const qsizetype bytes = qsizetype(std::strlen(text));
    for (auto _ : state)
        benchmark::DoNotOptimize(db::storedText(text, bytes));
}
BENCHMARK(BM_StoredText)->Arg(0)->Arg(1)->Arg(2)->ArgName("text");

void BM_RawStoredText(benchmark::State& state)
{
    const char* text = storedName(int(state.range(0)));
    const qsizetype bytes = qsizetype(std::strlen(text));
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(text, bytes));
}
BENCHMARK(BM_RawStoredText)->Arg(0)->Arg(1)->Arg(2)->ArgName("text");

}  // namespace
