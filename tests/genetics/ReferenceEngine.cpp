/*
 * Computes a mating by brute force. testMate builds Punnett tables for the two parents and walks
 * every combination of one outcome cell per gene. It weights each offspring genotype by the
 * product of its cell counts and matches it against each colour of the definition.
 * findColourMatings runs testMate for every sire and dam pair and keeps the rows of one colour,
 * with their share of the total weight.
 */
#include "ReferenceEngine.h"

namespace vantor::genetics::reference {

MateResult testMate(const Definition& d, const MateParents& parents)
{
    MateResult r;
    const int last = d.LastGene();
    r.tables = Build_Punnett_Tables(parents, last);
    const auto& out = r.tables.outcomes;
    std::uint32_t combination = 0;
    std::array<int, MaxGenes> cell{};
    // Ten nested loops, gene 0 outermost; genes above the last give one pass.
    auto loop = [&](auto& self, int g) -> void {
        if (g == MaxGenes) {
            int weight = 1;
            Genotype o{};
            for (int k = 0; k <= last; ++k) {
                const PunnettCell& c = out[std::size_t(k)].Cells[std::size_t(cell[std::size_t(k)])];
                o[std::size_t(k)] = AllelePair{c.Allele1, c.Allele2};
                // The weight is the product of the chosen cells' counts; for example, counts 2 and
                // 3 give a weight of 6.
                weight *= c.Count;
            }
            std::vector<int> matched;
            for (int i = 0; i < int(d.Colours.size()); ++i) {
                bool all = true;
                for (int k = 0; k <= last && all; ++k) {
                    const AllelePair c = d.Colours[std::size_t(i)].Genes[std::size_t(k)];
                    bool diag = false;
                    all = Gene_Matches_Colour(o[std::size_t(k)].Allele1, o[std::size_t(k)].Allele2, c.Allele1, c.Allele2,
                                              out[std::size_t(k)].MinFirstAllele, &diag);
                    // Only the first mismatch diagnostic found is kept.
                    if (diag && !r.diagnostic)
                        r.diagnostic = std::array<int, 4>{o[std::size_t(k)].Allele1, o[std::size_t(k)].Allele2, c.Allele1,
                                                          c.Allele2};
                }
                if (all)
                    matched.push_back(i);
            }
            // A genotype that matches no colour is kept as colour -1 with its full weight.
            if (matched.empty())
                r.rows.push_back(MateRow{combination, -1, float(weight)});
            // Several matching colours share the weight equally (6 across 2 colours gives 3 each),
            // so the rows still add up to TotalWeight.
            for (int i : matched)
                r.rows.push_back(MateRow{combination, i, float(weight) / float(matched.size())});
            r.TotalWeight += weight;
            // Combinations are numbered in loop order with gene 0 outermost; genes with 3 and 2
            // cells give numbers 0 to 5.
            ++combination;
            return;
        }
        // Genes above the last one make a single pass, so they add no combinations.
        const int cells = g <= last ? out[std::size_t(g)].LastCell + 1 : 1;
        for (int c = 0; c < cells; ++c) {
            cell[std::size_t(g)] = c;
            self(self, g + 1);
        }
    };
    loop(loop, 0);
    // Colour sums: a linear scan of the sums for every row.
    for (const MateRow& row : r.rows) {
        bool found = false;
        for (ColourSum& s : r.sums)
            if (s.colourIndex == row.colourIndex) {
                s.weight += row.weight;
                found = true;
            }
        if (!found)
            r.sums.push_back(ColourSum{row.colourIndex, row.weight});
    }
    return r;
}

std::vector<ColourMating> findColourMatings(const Definition& d, int colourIndex,
                                            const std::vector<MatingCandidate>& sires,
                                            const std::vector<MatingCandidate>& dams)
{
    std::vector<ColourMating> all;
    for (std::size_t s = 0; s < sires.size(); ++s)
        for (std::size_t m = 0; m < dams.size(); ++m) {
            const MateResult r = reference::testMate(d, MateParents{sires[s].genes, dams[m].genes});
            for (const MateRow& row : r.rows)
                if (row.colourIndex == colourIndex) {
                    ColourMating c;
                    c.sire = int(s);
                    c.dam = int(m);
                    // The genotype is rebuilt from the combination number, using the same tables
                    // that testMate built.
                    c.genotype = combinationGenotype(r.tables, d.LastGene(), row.combination);
                    // For example, a row weight of 3 out of a TotalWeight of 16 gives 18.75
                    // percent.
                    c.Percent = double(row.weight) / double(r.TotalWeight) * 100.0;
                    all.push_back(c);
                }
        }
    return all;
}

}  // namespace vantor::genetics::reference
