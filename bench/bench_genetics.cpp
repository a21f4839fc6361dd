// The colour genetics engine on generated definitions: one test mating of a
// typical size and of the largest size the definition files allow, and the
// search for the matings that give one colour over 15,000 sire and dam
// pairs; each beside the plain walk that compares every colour and gene of
// every combination.
#include "ReferenceEngine.h"

#include "genetics/MGenes.h"
#include "genetics/TestMate.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

using namespace vantor::genetics;

// A definition of `genes` genes of `alleles` alleles and `colours` combined
// colours, each colour requiring a random allele or pair of most genes.
Definition generatedDefinition(int genes, int alleles, int colours, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Definition d;
    for (int g = 0; g < genes; ++g) {
        GeneRec r;
        r.ID = std::uint8_t(g + 1);
        r.Name = QStringLiteral("Gene %1").arg(g + 1);
        for (int a = 1; a <= alleles; ++a)
            r.Allele[std::size_t(a)] = QStringLiteral("%1%2").arg(QChar('A' + g)).arg(a);
        r.alleleCount = alleles;
        d.GeneTable.push_back(r);
    }
    for (int i = 0; i < colours; ++i) {
        ColourRec c;
        c.Name = QStringLiteral("Colour %1").arg(i + 1);
        for (int g = 0; g < genes; ++g) {
            const int kind = pick(0, 9);
            const std::uint8_t a = std::uint8_t(pick(1, std::min(alleles, 4))), b = std::uint8_t(pick(1, std::min(alleles, 4)));
            c.Genes[std::size_t(g)] = kind < 4 ? AllelePair{} : kind < 7 ? AllelePair{a, 0} : MGenes::ordered({a, b});
        }
        d.Colours.push_back(c);
    }
    return d;
}

// Parents heterozygous in every gene: 3 offspring pairs per gene for (1,2) x
// (1,2), 4 for (1,2) x (3,4).
MateParents heterozygous(int genes, bool fourCells)
{
    MateParents p;
    for (int g = 0; g < genes; ++g) {
        p.sire[std::size_t(g)] = AllelePair{1, 2};
        p.dam[std::size_t(g)] = fourCells ? AllelePair{3, 4} : AllelePair{1, 2};
    }
    return p;
}

const Definition& typical()
{
    static const Definition d = generatedDefinition(6, 4, 720, 1);
    return d;
}

const Definition& worst()
{
    static const Definition d = generatedDefinition(10, 9, 2400, 2);
    return d;
}

void BM_TestMateTypical(benchmark::State& state)
{
    const MateParents p = heterozygous(6, false);
    for (auto _ : state) {
        MateResult r = testMate(typical(), p);
        benchmark::DoNotOptimize(r.rows.data());
    }
}
BENCHMARK(BM_TestMateTypical)->Unit(benchmark::kMillisecond);

void BM_TestMateTypicalReference(benchmark::State& state)
{
    const MateParents p = heterozygous(6, false);
    for (auto _ : state) {
        MateResult r = reference::testMate(typical(), p);
        benchmark::DoNotOptimize(r.rows.data());
    }
}
BENCHMARK(BM_TestMateTypicalReference)->Unit(benchmark::kMillisecond);

void BM_TestMateWorst(benchmark::State& state)
{
    const MateParents p = heterozygous(10, true);
    std::size_t rows = 0;
    for (auto _ : state) {
        MateResult r = testMate(worst(), p);
        rows = r.rows.size();
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["rowMB"] = double(rows * sizeof(MateRow)) / 1e6;
}
BENCHMARK(BM_TestMateWorst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TestMateWorstReference(benchmark::State& state)
{
    const MateParents p = heterozygous(10, true);
    for (auto _ : state) {
        MateResult r = reference::testMate(worst(), p);
        benchmark::DoNotOptimize(r.rows.data());
    }
}
BENCHMARK(BM_TestMateWorstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

// 150 sires and 100 dams of random genotypes under the typical definition.
struct Candidates {
    std::vector<MatingCandidate> sires, dams;
    int colour = 0;
};

const Candidates& candidates(int sires, int dams)
{
    static std::map<std::pair<int, int>, Candidates> made;
    Candidates& c = made[{sires, dams}];
    if (c.sires.empty()) {
        std::mt19937 rng(3);
        auto animal = [&] {
            MatingCandidate m;
            for (int g = 0; g < 6; ++g)
                m.genes[std::size_t(g)] = MGenes::ordered({std::uint8_t(rng() % 5), std::uint8_t(rng() % 5)});
            return m;
        };
        for (int i = 0; i < sires; ++i)
            c.sires.push_back(animal());
        for (int i = 0; i < dams; ++i)
            c.dams.push_back(animal());
        c.colour = 7;
    }
    return c;
}

void BM_MatingsForColour(benchmark::State& state)
{
    const Candidates& c = candidates(150, 100);
    std::size_t found = 0;
    for (auto _ : state) {
        auto r = findColourMatings(typical(), c.colour, c.sires, c.dams);
        found = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["pairs"] = 15000;
    state.counters["rows"] = double(found);
}
BENCHMARK(BM_MatingsForColour)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain walk takes minutes for 15,000 pairs: it runs on a tenth of them
// (15 sires of the same kind and 100 dams).
void BM_MatingsForColourReference(benchmark::State& state)
{
    const Candidates& c = candidates(15, 100);
    for (auto _ : state) {
        auto r = reference::findColourMatings(typical(), c.colour, c.sires, c.dams);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_MatingsForColourReference)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MatingsForColourTenth(benchmark::State& state)
{
    const Candidates& c = candidates(15, 100);
    for (auto _ : state) {
        auto r = findColourMatings(typical(), c.colour, c.sires, c.dams);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_MatingsForColourTenth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
