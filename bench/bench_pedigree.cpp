// Pedigrees on a generated register: gathering an animal's five-generation
// tree (beside the same look-ups done with raw SQLite), and drawing the
// whole sheet on the recording print surface.
#include "BenchRegisters.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "pedigree/PedigreeSheet.h"
#include "pedigree/PedigreeTree.h"
#include "platform/db/Database.h"
#include "platform/print/RecordingSurface.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace {

using namespace vantor;

// Animals of the newest generations, which have the fullest pedigrees.
std::vector<long> subjects(db::Database& db, int count)
{
    std::vector<long> numbers;
    // Only animals with both parents recorded (numbers of 1 and above) qualify, and the descending
    // order with LIMIT bound to count takes the highest numbers, so at most count come back and
    // fewer on a small register.
    const db::Snapshot s = db.query(
        "SELECT \"Number\" FROM Stock WHERE Sire >= 1 AND Dam >= 1 ORDER BY \"Number\" DESC LIMIT ?1", {count});
    for (const QVariantList& row : s.rows())
        numbers.push_back(long(row.value(0).toLongLong()));
    return numbers;
}

// Builds the app-wide settings and the shared stock database a benchmark needs, and gathers its
// 200 subjects once, outside the timed loop.
struct Register {
    std::shared_ptr<db::Database> db;
    std::vector<long> animals;
    explicit Register(int size)
    {
        // Reset first so settings left by an earlier benchmark in the same process do not carry
        // over, then the date format and parent terms are set.
        resetAppState();
        app().DateFormat = "dd/MM/yyyy";
        app().SireTerm = "Sire";
        app().DamTerm = "Dam";
        db = db::Database::open(bench::registerPath(size), true);
        // The global holder shares the connection with db; the destructor resets it so the holder
        // does not keep it after the benchmark ends.
        data().StockDatabase = db;
        animals = subjects(*db, 200);
    }
    ~Register() { data().StockDatabase.reset(); }
};

void BM_PedigreeGather5(benchmark::State& state)
{
    Register r(int(state.range(0)));
    pedigree::PedigreeTree ped;
    size_t i = 0;
    for (auto _ : state) {
        // i modulo the subject count cycles through the animals, so with 200 subjects iteration
        // 201 reuses the first; r.animals must not be empty or the modulo divides by zero.
        const bool found = pedigree::Load_Pedigree_Tree(*r.db, r.animals[i++ % r.animals.size()], -1, -1, ped);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PedigreeGather5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same walk with one prepared statement: every position looked up by
// number, every field read as text.
void BM_RawPedigreeGather5(benchmark::State& state)
{
    Register r(int(state.range(0)));
    sqlite3* h = r.db->handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT \"Number\", Name, RingNo, Id2, Id3, Sex, \"Type\", Colour, Breeder, Status, Archive, "
                       "DOB, DOD, Sire, Dam, GenoType, Weight, Health, Notes, BestAward FROM Stock WHERE \"Number\" = ?",
                       -1, &st, nullptr);
    // One pedigree position: its number, its parents' numbers (-1 when unknown) and the 16 columns
    // after Number read as text.
    struct Entry {
        long number = -1, sire = -1, dam = -1;
        QString texts[16];
    };
    // Generation g holds 2^g positions indexed from 1, with index 0 unused, so position k's
    // parents sit at 2k-1 and 2k of the next generation; generation 6 only receives numbers and is
    // never looked up.
    std::vector<std::vector<Entry>> ped(7);
    for (int g = 0; g <= 6; ++g)
        ped[size_t(g)].resize(size_t(1 << g) + 1);
    // Reuses the one prepared statement: reset, bind the number, step; returns false when no row
    // matches, leaving the entry's texts from its previous use.
    auto lookUp = [&](Entry& e) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, e.number);
        if (sqlite3_step(st) != SQLITE_ROW)
            return false;
        for (int c = 1; c <= 16; ++c)
            e.texts[c - 1] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        // Columns 13 and 14 are Sire and Dam; a NULL parent becomes -1 so the walk stops there.
        e.sire = sqlite3_column_type(st, 13) == SQLITE_NULL ? -1 : long(sqlite3_column_int64(st, 13));
        e.dam = sqlite3_column_type(st, 14) == SQLITE_NULL ? -1 : long(sqlite3_column_int64(st, 14));
        return true;
    };
    size_t i = 0;
    for (auto _ : state) {
        Entry& subject = ped[0][1];
        subject.number = r.animals[i++ % r.animals.size()];
        // The result is ignored because the subjects were themselves read from Stock.
        lookUp(subject);
        ped[1][1].number = subject.sire;
        ped[1][2].number = subject.dam;
        // Each position writes its parents into the next generation, or -1 for both when its
        // number is below 1 or has no row, so a gap carries up to every ancestor above it; for
        // example g=2, k=3 fills ped[3][5] and ped[3][6].
        for (int g = 1; g <= 5; ++g)
            for (int k = 1; k <= (1 << g); ++k) {
                Entry& e = ped[size_t(g)][size_t(k)];
                // Short-circuit: no query runs for an unknown position.
                const bool found = e.number >= 1 && lookUp(e);
                ped[size_t(g + 1)][size_t(2 * k - 1)].number = found ? e.sire : -1;
                ped[size_t(g + 1)][size_t(2 * k)].number = found ? e.dam : -1;
            }
        benchmark::DoNotOptimize(ped[5][1].number);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawPedigreeGather5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The tree is loaded once, untimed, from the first and highest-numbered subject; the argument
// picks sheet style 1 or 2.
void BM_PedigreeSheetOnRecordingSurface(benchmark::State& state)
{
    Register r(100000);
    pedigree::PedigreeTree ped;
    pedigree::Load_Pedigree_Tree(*r.db, r.animals.front(), -1, -1, ped);
    pedigree::SheetSetup setup;
    setup.studName = "Hillside Stud";
    setup.certifyText = "I certify this Pedigree to be correct to the best of my knowledge";
    setup.sirePrefix = "Sire: ";
    setup.damPrefix = "Dam: ";
    setup.style = int(state.range(0));
    for (auto _ : state) {
        // A fresh surface each iteration, so recorded operations do not pile up across iterations.
        print::RecordingSurface surface;
        pedigree::PedigreeSheet sheet(surface, setup, ped);
        sheet.Set_Database(r.db.get());
        sheet.Print_Pedigree_Outline();
        sheet.Print_Boxes();
        surface.endDoc();
        // The operation count is consumed so the drawing cannot be optimised away.
        benchmark::DoNotOptimize(surface.ops().size());
    }
}
BENCHMARK(BM_PedigreeSheetOnRecordingSurface)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
