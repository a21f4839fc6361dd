/*
 * Checks the mating engine, which turns two parents' genotypes into weighted offspring rows. It
 * covers the per-gene Punnett squares, the per-gene test of an offspring pair against a colour's
 * pair, the split of each combination's weight among the colours it matches, and the per-colour
 * sums. The helpers turn rows and sums into colour, genetic code and percent lines, so each
 * expectation reads like the printed table. The last test builds random definitions and parents
 * from a fixed seed. It requires the engine's rows, sums, diagnostic flag and colour matings to
 * agree with the reference engine.
 */
#include "GeneticsFixture.h"
#include "ReferenceEngine.h"

#include "genetics/MGenes.h"
#include "genetics/TestMate.h"

#include <gtest/gtest.h>

#include <atomic>

#include <random>

using namespace vantor::genetics;
using namespace vantor::genetics::test;

namespace {

// Two genes of two alleles: A/a and B/b.
Definition twoGenes(std::vector<ColourRec> colours)
{
    // The gene table is fixed and only the colours vary. A colour's index is its position in the
    // vector, and the views below look names up by that index.
    Definition d;
    d.GeneTable = {gene(1, "Agouti", {"A", "a"}), gene(2, "Brown", {"B", "b"})};
    d.Colours = std::move(colours);
    return d;
}

// One displayed row. The defaulted == lets EXPECT_EQ compare whole vectors of lines, and the
// stream operator below makes a failing comparison print readable text.
struct Line {
    QString colour, code, percent;
    friend bool operator==(const Line&, const Line&) = default;
};
std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << l.colour.toStdString() << " | " << l.code.toStdString() << " | " << l.percent.toStdString();
}

// Gives one line per engine row, in the engine's order. The percent is the row's weight against
// the result's TotalWeight.
std::vector<Line> genotypeView(const Definition& d, const MateResult& r)
{
    std::vector<Line> v;
    for (const MateRow& row : r.rows)
        v.push_back({rowColourName(d, row.colourIndex), rowGeneticCode(d, r, row), percentText(row.weight, r.TotalWeight)});
    return v;
}

// Gives one line per colour sum, in the order the engine stores the sums.
std::vector<Line> colourView(const Definition& d, const MateResult& r)
{
    std::vector<Line> v;
    for (const ColourSum& s : r.sums)
        v.push_back({rowColourName(d, s.colourIndex), sumGeneticCode(d, s), percentText(s.weight, r.TotalWeight)});
    return v;
}

}  // namespace

TEST(TestMate, PunnettSquares)
{
    // Drops cells with a zero count, so each expectation lists only outcomes that occur. In every
    // case the counts add up to four.
    auto cells = [](AllelePair s, AllelePair d) {
        std::vector<std::array<int, 3>> v;
        for (const PunnettCell& c : Punnett_Square(s, d))
            if (c.Count)
                v.push_back({c.Allele1, c.Allele2, c.Count});
        return v;
    };
    using V = std::vector<std::array<int, 3>>;
    // Aa x Aa gives the 1:2:1 split. In the second case an unknown allele 0 sorts after a known
    // one, so 0 with 5 is stored as {5, 0}. In the last case the outcomes follow the sire pair's
    // order, 2 before 1.
    EXPECT_EQ(cells({1, 2}, {1, 2}), (V{{1, 1, 1}, {1, 2, 2}, {2, 2, 1}}));
    EXPECT_EQ(cells({3, 0}, {5, 5}), (V{{3, 5, 2}, {5, 0, 2}}));
    EXPECT_EQ(cells({0, 0}, {0, 0}), (V{{0, 0, 4}}));
    EXPECT_EQ(cells({2, 1}, {0, 0}), (V{{2, 0, 2}, {1, 0, 2}}));

    MateParents p;
    p.sire = genotype({{3, 0}, {0, 0}});
    p.dam = genotype({{5, 5}, {1, 1}});
    // Gene 0 has outcomes {3,5} and {5,0}, so its smallest first allele is 3 and its last cell is
    // index 1. Gene 1 crosses {0,0} with {1,1} into one outcome. That gives 2 x 1 = 2
    // combinations.
    const PunnettTables t = Build_Punnett_Tables(p, 1);
    EXPECT_EQ(t.outcomes[0].MinFirstAllele, 3);
    EXPECT_EQ(t.outcomes[1].MinFirstAllele, 0);  // one parent wholly unknown
    EXPECT_EQ(t.outcomes[0].LastCell, 1);
    EXPECT_EQ(t.CombinationCount, 2);
}

TEST(TestMate, PerGeneColourTest)
{
    // Each case holds an offspring pair, a colour pair, the fifth value passed to the test, and
    // the expected match result and diagnostic flag.
    struct Case {
        int o1, o2, c1, c2, m;
        bool match, diagnostic;
    };
    const Case cases[] = {
        {1, 2, 0, 0, 0, true, false},   // colour allows anything
        {0, 0, 3, 0, 0, true, false},   // unknown offspring, any allele
        {0, 0, 3, 0, 4, false, false},  // unknown offspring, only 4 and up
        {1, 2, 1, 2, 0, true, false},
        {1, 2, 1, 3, 0, false, false},
        {2, 4, 4, 2, 0, false, false},  // an unordered colour pair never matches
        {1, 2, 1, 0, 0, true, false},
        {5, 0, 3, 0, 3, true, false},   // unknown allele may be 3
        {5, 0, 4, 0, 3, true, false},
        {5, 0, 5, 0, 3, true, false},
        {5, 0, 6, 0, 3, false, false},  // 5 is more dominant than 6
        {5, 0, 3, 5, 3, true, false},   // o1 = c2 and c1 >= m
        {5, 0, 3, 5, 4, false, false},
        {0, 2, 1, 1, 0, true, true},    // unordered offspring pair
        {1, 1, 0, 2, 0, true, true},    // colour puts "any" first
    };
    // The trace labels any failure with the case's numbers. The diagnostic flag is reset for every
    // case, so a flag set by one case cannot pass into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.o1 << c.o2 << " vs " << c.c1 << c.c2 << " m" << c.m);
        bool diag = false;
        EXPECT_EQ(Gene_Matches_Colour(c.o1, c.o2, c.c1, c.c2, c.m, &diag), c.match);
        EXPECT_EQ(diag, c.diagnostic);
    }
}

TEST(TestMate, SharesOfOneColourPerCombination)
{
    // The three colours differ only on gene A, and both parents are Aa BB.
    const Definition d = twoGenes({colour("Agouti", {{1, 1}, {1, 1}}), colour("Carrier", {{1, 2}, {1, 1}}),
                                   colour("Self", {{2, 2}, {1, 1}})});
    MateParents p;
    p.sire = genotype({{1, 2}, {1, 1}});
    p.dam = genotype({{1, 2}, {1, 1}});
    const MateResult r = testMate(d, p);
    // Each gene's square has four cells, so the total weight is 4 x 4 = 16. Gene A gives AA, Aa
    // and aa while gene B gives only BB, so there are 3 x 1 combinations.
    EXPECT_EQ(r.TotalWeight, 16);
    EXPECT_EQ(r.tables.CombinationCount, 3);
    EXPECT_EQ(genotypeView(d, r), (std::vector<Line>{{"Agouti", "AA BB", "25.00%"},
                                                      {"Carrier", "Aa BB", "50.00%"},
                                                      {"Self", "aa BB", "25.00%"}}));
    EXPECT_FALSE(r.diagnostic);
}

TEST(TestMate, SharedWeightUnknownRowsAndColourView)
{
    // aa matches three colours; A_ matches none.
    const Definition d = twoGenes({colour("Red", {{2, 2}, {0, 0}}), colour("Self", {{2, 0}, {1, 0}}),
                                   colour("Any", {{0, 0}, {0, 0}}), colour("Brown", {{1, 1}, {2, 2}})});
    MateParents p;
    p.sire = genotype({{1, 2}, {1, 1}});
    p.dam = genotype({{1, 2}, {1, 1}});
    const MateResult r = testMate(d, p);
    // The aa combination carries 4 of the 16 weight units, which is 25%. Split evenly among three
    // colours, that gives 8.33% each.
    const auto g = genotypeView(d, r);
    // AA and Aa match "Any" only, aa matches Red, Self and Any (a third each).
    EXPECT_EQ(g, (std::vector<Line>{{"Any", "AA BB", "25.00%"},
                                    {"Any", "Aa BB", "50.00%"},
                                    {"Red", "aa BB", "8.33%"},
                                    {"Self", "aa BB", "8.33%"},
                                    {"Any", "aa BB", "8.33%"}}));
    // The Any sum is 25 + 50 + 8.33 = 83.33% and comes first here. An underscore stands where the
    // colour leaves an allele unspecified.
    EXPECT_EQ(colourView(d, r), (std::vector<Line>{{"Any", "_ _ _ _", "83.33%"},
                                                   {"Red", "aa _ _", "8.33%"},
                                                   {"Self", "a _ B _", "8.33%"}}));

    // Without the catch-all colour, A_ matches nothing: "Unknown" rows sum to one line.
    Definition d2 = d;
    // This removes the Any colour, so AA and Aa no longer match any colour.
    d2.Colours.erase(d2.Colours.begin() + 2);
    const MateResult r2 = testMate(d2, p);
    EXPECT_EQ(genotypeView(d2, r2).front(), (Line{"Unknown", "AA BB", "25.00%"}));
    const auto cv = colourView(d2, r2);
    ASSERT_EQ(cv.size(), 3u);
    // The unmatched rows combine into one Unknown line of 25 + 50 = 75% with an empty code. The aa
    // share of 25% now splits in two, giving 12.5% each.
    EXPECT_EQ(cv[0], (Line{"Unknown", "", "75.00%"}));
    EXPECT_EQ(cv[1], (Line{"Red", "aa _ _", "12.50%"}));
}

TEST(TestMate, IdenticalHomozygousParentsGiveOneLine)
{
    // Both parents are aa bb, so only one combination can occur. Black needs BB and fails, so
    // Brown takes the full weight.
    const Definition d = twoGenes({colour("Black", {{2, 2}, {1, 1}}), colour("Brown", {{2, 2}, {2, 2}})});
    MateParents p;
    p.sire = p.dam = genotype({{2, 2}, {2, 2}});
    const MateResult r = testMate(d, p);
    EXPECT_EQ(genotypeView(d, r), (std::vector<Line>{{"Brown", "aa bb", "100.00%"}}));
}

TEST(TestMate, UnknownAllelesFollowTheMostDominantParentAllele)
{
    Definition d;
    d.GeneTable = {gene(1, "C", {"1", "2", "3", "4", "5", "6"}), gene(2, "X", {"X", "x"})};
    // Each colour names only gene C's first allele and leaves the second unspecified.
    d.Colours = {colour("Three", {{3, 0}}), colour("Four", {{4, 0}}), colour("Five", {{5, 0}}), colour("Six", {{6, 0}})};
    MateParents p;
    // The sire is 3 with an unknown allele and the dam is 55. Rows starting "5 _" come from the
    // dam's 5 paired with the sire's unknown allele.
    p.sire = genotype({{3, 0}, {1, 1}});
    p.dam = genotype({{5, 5}, {1, 1}});
    const MateResult r = testMate(d, p);
    QStringList fiveUnknown;
    for (const MateRow& row : r.rows)
        if (rowGeneticCode(d, r, row).startsWith("5 _"))
            fiveUnknown << rowColourName(d, row.colourIndex);
    // Such rows match Three, Four and Five but not Six. They are collected in row order, which
    // here follows the colour list.
    EXPECT_EQ(fiveUnknown, QStringList({"Three", "Four", "Five"}));
}

TEST(TestMate, EngineEqualsReferenceOnRandomCases)
{
    // The fixed seed makes all 60 rounds repeatable. pick includes both of its bounds.
    std::mt19937 rng(20261214);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        Definition d;
        const int genes = pick(2, 6);
        std::vector<int> alleles;
        for (int g = 0; g < genes; ++g) {
            alleles.push_back(pick(1, 9));
            // Allele names fill indices 1 to n of the new gene.
            GeneRec gr = gene(g + 1, QString("G%1").arg(g), {});
            for (int a = 1; a <= alleles.back(); ++a)
                gr.Allele[std::size_t(a)] = QString("g%1").arg(a);
            d.GeneTable.push_back(gr);
        }
        const int colours = pick(2, 150);
        for (int i = 0; i < colours; ++i) {
            ColourRec c;
            c.Name = QString("C%1").arg(pick(0, colours / 2));  // names may repeat
            for (int g = 0; g < genes; ++g) {
                // Kinds 0-2 leave the pair empty, kinds 3-5 set only the first allele, and kinds
                // 6-8 give an ordered full pair. Kind 9 sets only the second allele, which is the
                // unordered form the colour-test table flags.
                const int kind = pick(0, 9);
                const int a = pick(1, alleles[std::size_t(g)]), b = pick(1, alleles[std::size_t(g)]);
                c.Genes[std::size_t(g)] = kind < 3 ? AllelePair{} : kind < 6 ? AllelePair{std::uint8_t(a), 0}
                                          : kind < 9 ? MGenes::ordered({std::uint8_t(a), std::uint8_t(b)})
                                                     : AllelePair{0, std::uint8_t(b)};
            }
            d.Colours.push_back(c);
        }
        MateParents p;
        for (Genotype* gt : {&p.sire, &p.dam})
            for (int g = 0; g < genes; ++g) {
                const int n = alleles[std::size_t(g)];
                (*gt)[std::size_t(g)] = MGenes::ordered({std::uint8_t(pick(0, n)), std::uint8_t(pick(0, n))});
            }
        SCOPED_TRACE(round);
        const MateResult fast = testMate(d, p);
        const MateResult ref = reference::testMate(d, p);
        // ASSERT ends the round on a count mismatch, so the index loops below never read past the
        // shorter list.
        ASSERT_EQ(fast.TotalWeight, ref.TotalWeight);
        ASSERT_EQ(fast.rows.size(), ref.rows.size());
        for (std::size_t i = 0; i < ref.rows.size(); ++i) {
            EXPECT_EQ(fast.rows[i].combination, ref.rows[i].combination);
            EXPECT_EQ(fast.rows[i].colourIndex, ref.rows[i].colourIndex);
            EXPECT_EQ(fast.rows[i].weight, ref.rows[i].weight);
        }
        ASSERT_EQ(fast.sums.size(), ref.sums.size());
        for (std::size_t i = 0; i < ref.sums.size(); ++i) {
            EXPECT_EQ(fast.sums[i].colourIndex, ref.sums[i].colourIndex);
            // Sums are compared within a tolerance rather than exactly.
            EXPECT_NEAR(fast.sums[i].weight, ref.sums[i].weight, 1e-6);
        }
        // Only one direction is required: the engine must raise the flag whenever the reference
        // does.
        if (ref.diagnostic) {
            EXPECT_TRUE(fast.diagnostic);
        }

        // Matings for one colour, against the reference.
        std::vector<MatingCandidate> sires, dams;
        // Four sires and four dams give 16 pairs for each colour search.
        for (int i = 0; i < 4; ++i)
            for (auto* list : {&sires, &dams}) {
                MatingCandidate m;
                for (int g = 0; g < genes; ++g) {
                    const int n = alleles[std::size_t(g)];
                    m.genes[std::size_t(g)] = MGenes::ordered({std::uint8_t(pick(0, n)), std::uint8_t(pick(0, n))});
                }
                list->push_back(m);
            }
        const int k = pick(0, colours - 1);
        const auto mf = findColourMatings(d, k, sires, dams, 3);
        const auto mr = reference::findColourMatings(d, k, sires, dams);
        // Stopped before its first pair: nothing, and no pair walked.
        const std::atomic<bool> stop{true};
        std::atomic<long> walked{0};
        EXPECT_TRUE(findColourMatings(d, k, sires, dams, 3, &walked, &stop).empty());
        EXPECT_EQ(walked.load(), 0);
        // Matings are compared index by index, so the engine must return them in the reference's
        // order.
        ASSERT_EQ(mf.size(), mr.size());
        for (std::size_t i = 0; i < mr.size(); ++i) {
            EXPECT_EQ(mf[i].sire, mr[i].sire);
            EXPECT_EQ(mf[i].dam, mr[i].dam);
            EXPECT_EQ(mf[i].genotype, mr[i].genotype);
            EXPECT_NEAR(mf[i].Percent, mr[i].Percent, 1e-9);
        }
    }
}
