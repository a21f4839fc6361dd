// Cursor work that every window's display rests on: one animal by number,
// and browsing the register in name order.
#include "BenchRegisters.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vantor;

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

void BM_Browse1000Forward(benchmark::State& state)
{
    auto db = db::Database::open(bench::registerPath(int(state.range(0))));
    db::Recordset rs(db, "Stock", true);
    rs.setIndex("PrimaryKey");
    for (auto _ : state) {
        rs.moveFirst();
        for (int i = 0; i < 1000 && !rs.eof(); ++i) {
            benchmark::DoNotOptimize(rs.field("Name"));
            rs.moveNext();
        }
    }
}
BENCHMARK(BM_Browse1000Forward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
