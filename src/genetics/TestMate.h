#pragma once
// The test-mating engine: the offspring of one sire and one dam, from their
// known alleles, with the combined colours each offspring genotype can show
// and its share of all offspring.
//
// Per gene the parents' pairs are squared (four Punnett cells, the distinct
// offspring pairs kept with their cell counts). Every combination of one
// offspring pair per gene is visited, gene 0 outermost and the last gene
// changing fastest; its weight is the product of its cell counts. A
// combination matching n combined colours gives n rows of weight / n, in
// colour table order; one matching none gives one "Unknown" row.
//
// The walk keeps, per gene and Punnett cell, the set of colours that cell
// allows as a bitset and ANDs them along the walk, so a combination costs a
// few word operations instead of one comparison per colour and gene. Rows
// hold the combination's number; texts are made when shown.

#include "genetics/Definition.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantor::genetics {

struct PunnettCell {
    std::uint8_t Allele1 = 0;
    std::uint8_t Allele2 = 0;
    std::uint8_t Count = 0;  // 0: empty
};

struct GeneOutcome {
    std::array<PunnettCell, 4> Cells{};
    int LastCell = 0;                 // index of the last filled cell
    std::uint8_t MinFirstAllele = 0;  // lowest allele an unknown offspring allele may be; 0: any
};

// The sire's and the dam's pair of each gene.
struct MateParents {
    Genotype sire{};
    Genotype dam{};
};

struct PunnettTables {
    std::array<GeneOutcome, MaxGenes> outcomes{};
    long CombinationCount = 1;
};

// The square of one gene: the distinct ordered offspring pairs in the order
// the cells (s1,d1), (s1,d2), (s2,d1), (s2,d2) first give them.
std::array<PunnettCell, 4> Punnett_Square(AllelePair sire, AllelePair dam);
PunnettTables Build_Punnett_Tables(const MateParents& parents, int lastGene);

// The per-gene colour test of an ordered offspring pair (0 = unknown)
// against a colour's pair (0 = any) with the lowest allele m an unknown
// allele may be. `diagnostic` is set for a colour pair that puts "any"
// before a given allele (the comparison then counts as a match).
bool Gene_Matches_Colour(int o1, int o2, int c1, int c2, int m, bool* diagnostic = nullptr);

// The genotype of combination `number` (its position in walk order).
Genotype combinationGenotype(const PunnettTables& t, int lastGene, std::uint32_t number);
// The weight of combination `number`.
int combinationWeight(const PunnettTables& t, int lastGene, std::uint32_t number);

struct MateRow {
    std::uint32_t combination = 0;
    std::int32_t colourIndex = -1;  // -1: "Unknown"
    float weight = 0;
};

struct ColourSum {
    std::int32_t colourIndex = -1;  // -1: "Unknown"
    double weight = 0;
};

struct MateResult {
    PunnettTables tables;
    std::vector<MateRow> rows;       // in the order produced
    std::vector<ColourSum> sums;     // one per colour, in order of first appearance in rows
    long long TotalWeight = 0;
    // The first comparison with a colour pair (0, c2): o1, o2, c1, c2.
    std::optional<std::array<int, 4>> diagnostic;
};

// Progress: called now and then with the number of combinations done.
using MateProgress = std::function<void(long done)>;

MateResult testMate(const Definition& d, const MateParents& parents, const MateProgress& progress = {});

// The colour name a row shows: the combined colour's, or "Unknown".
QString rowColourName(const Definition& d, std::int32_t colourIndex);
// The genetic code of a row: the offspring genotype's text.
QString rowGeneticCode(const Definition& d, const MateResult& r, const MateRow& row);
// The genetic code of a colour sum: the colour's own definition code ("_"
// for any allele); empty for "Unknown".
QString sumGeneticCode(const Definition& d, const ColourSum& s);
// A share of the total as the percent text shown ("6.25%", "6,25%" where
// the region writes a decimal comma).
QString percentText(double weight, long long total);

// ---- matings that can give one colour ------------------------------------------

struct MatingCandidate {
    long number = 0;
    QString name;
    Genotype genes{};
};

// One offspring genotype of one pair that shows the colour.
struct ColourMating {
    int sire = 0;         // index into the sires given
    int dam = 0;          // index into the dams given
    Genotype genotype{};  // the offspring genotype
    double Percent = 0;   // its share of the pair's offspring showing the colour, 0..100
};

// Every pair (sires in order, for each the dams in order) whose offspring
// can show colour `colourIndex`, with one row per offspring genotype that
// shows it, in walk order. Runs on `threads` worker threads (0: the
// machine's cores); each pair's walk stops as soon as the colour can no
// longer appear. `pairsDone` counts finished pairs for a progress display
// (added to every few dozen pairs, whole once the walk has ended).
// Once `stop` (when given) is set, no further pair is begun and what was
// found is dropped: the result is empty.
std::vector<ColourMating> findColourMatings(const Definition& d, int colourIndex,
                                            const std::vector<MatingCandidate>& sires,
                                            const std::vector<MatingCandidate>& dams, int threads = 0,
                                            std::atomic<long>* pairsDone = nullptr,
                                            const std::atomic<bool>* stop = nullptr);

}  // namespace vantor::genetics
