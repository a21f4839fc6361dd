/*
 * Works out the offspring of a mating gene by gene and tests each offspring genotype against the
 * combined colours of a Definition. Build_Punnett_Tables squares each gene's parent pairs into up
 * to four distinct cells. testMate walks every combination of one cell per gene, ANDing per-cell
 * colour bitsets built by allowedColours from Gene_Matches_Colour, and keeps only each
 * combination's number, which combinationGenotype and combinationWeight decode in walk order.
 * findColourMatings runs a pruned form of that walk over many sire and dam pairs on worker
 * threads, each with its own AllowedCache.
 */
#include "genetics/TestMate.h"

#include "foundation/MStockText.h"
#include "genetics/MGenes.h"
#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <thread>

namespace vantor::genetics {

namespace {

using Word = std::uint64_t;

// How many nice levels the walk's workers run below the thread that walks.
constexpr int WalkerPriorityDrop = 5;

// How many pairs a worker walks between two additions to the shared count
// of pairs done (a progress display's, read a few times a second).
constexpr long PairsCountedTogether = 64;

// Words needed for one bit per colour, rounded up: 64 colours take 1, 65 take 2.
int wordsFor(int colours) { return (colours + 63) / 64; }

// The colours a gene's offspring pair allows, one bit per combined colour.
void allowedColours(const Definition& d, int g, AllelePair pair, int m, Word* out, int words,
                    std::optional<std::array<int, 4>>* diagnostic)
{
    // Cleared first, so bits past the colour count stay zero; bit i is set when colour i's pair at
    // gene g passes the test.
    std::fill(out, out + words, Word(0));
    const int n = int(d.Colours.size());
    for (int i = 0; i < n; ++i) {
        const AllelePair c = d.Colours[std::size_t(i)].Genes[std::size_t(g)];
        bool diag = false;
        if (Gene_Matches_Colour(pair.Allele1, pair.Allele2, c.Allele1, c.Allele2, m, &diag))
            out[i / 64] |= Word(1) << (i % 64);
        // Only the first such comparison is kept; later ones leave it as it is.
        if (diag && diagnostic && !*diagnostic)
            *diagnostic = std::array<int, 4>{pair.Allele1, pair.Allele2, c.Allele1, c.Allele2};
    }
}

void addCell(std::array<PunnettCell, 4>& cells, AllelePair p)
{
    // Ordering first makes (2,1) and (1,2) one cell. Cells fill from the front, so filled cells
    // stay contiguous and their counts add up to 4 after the four calls.
    p = MGenes::ordered(p);
    for (PunnettCell& c : cells) {
        if (c.Count == 0) {
            c = PunnettCell{p.Allele1, p.Allele2, 1};
            return;
        }
        if (c.Allele1 == p.Allele1 && c.Allele2 == p.Allele2) {
            ++c.Count;
            return;
        }
    }
}

// Bitsets of the colours each (gene, offspring pair, lowest allele) allows,
// made when first needed. One per thread.
class AllowedCache {
public:
    AllowedCache(const Definition& d) : d_(d), words_(wordsFor(int(d.Colours.size()))), slot_(MaxGenes * 1000, -1) {}
    int words() const { return words_; }
    const Word* get(int g, const PunnettCell& c, int m)
    {
        // Gene times 1000, plus one digit each for the two alleles and m, each capped at 9, keeps
        // the key below MaxGenes * 1000, the size of slot_; gene 2, cell (1,3) and m 1 give 2131.
        const int key = g * 1000 + std::min<int>(c.Allele1, 9) * 100 + std::min<int>(c.Allele2, 9) * 10 + std::min(m, 9);
        int& s = slot_[std::size_t(key)];
        // -1 marks a key not yet built; each key's bitset is built once and then reused.
        if (s < 0) {
            s = int(store_.size());
            // Heap arrays, so a pointer already handed out stays valid when store_ grows.
            store_.push_back(std::make_unique<Word[]>(std::size_t(words_)));
            allowedColours(d_, g, AllelePair{c.Allele1, c.Allele2}, m, store_.back().get(), words_, nullptr);
        }
        return store_[std::size_t(s)].get();
    }

private:
    const Definition& d_;
    int words_;
    std::vector<int> slot_;
    std::vector<std::unique_ptr<Word[]>> store_;  // stable while the cache lives
};

}  // namespace

std::array<PunnettCell, 4> Punnett_Square(AllelePair sire, AllelePair dam)
{
    std::array<PunnettCell, 4> cells{};
    // Sire (1,2) with dam (1,2) gives cells (1,1)x1, (1,2)x2, (2,2)x1 and an empty fourth.
    addCell(cells, {sire.Allele1, dam.Allele1});
    addCell(cells, {sire.Allele1, dam.Allele2});
    addCell(cells, {sire.Allele2, dam.Allele1});
    addCell(cells, {sire.Allele2, dam.Allele2});
    return cells;
}

PunnettTables Build_Punnett_Tables(const MateParents& parents, int lastGene)
{
    PunnettTables t;
    for (int g = 0; g <= lastGene && g < MaxGenes; ++g) {
        const AllelePair s = parents.sire[std::size_t(g)], dm = parents.dam[std::size_t(g)];
        GeneOutcome& o = t.outcomes[std::size_t(g)];
        o.Cells = Punnett_Square(s, dm);
        o.LastCell = 0;
        // LastCell ends as the index of the last filled cell; as cells fill from the front,
        // LastCell + 1 is the number of distinct offspring pairs.
        for (int c = 0; c < 4; ++c)
            if (o.Cells[std::size_t(c)].Count != 0)
                o.LastCell = c;
        // The combination count is the product of those numbers: genes with 3 and 2 distinct pairs
        // give 6.
        t.CombinationCount *= o.LastCell + 1;
        o.MinFirstAllele = std::min(s.Allele1, dm.Allele1);
        // With either parent's pair not fully known, an unknown offspring allele may be any
        // allele.
        if (!s.known() || !dm.known())
            o.MinFirstAllele = 0;
    }
    return t;
}

bool Gene_Matches_Colour(int o1, int o2, int c1, int c2, int m, bool* diagnostic)
{
    // A colour pair of (0,0) takes any offspring pair.
    if (c1 == 0 && c2 == 0)
        return true;
    // An offspring with both alleles unknown matches only when the colour's first allele is at
    // least m.
    if (o1 == 0 && o2 == 0)
        return c1 >= m;
    if (o1 != 0 && o2 != 0) {
        if (c1 != 0 && c2 != 0)
            return o1 == c1 && o2 == c2;
        if (c1 != 0)
            return o1 == c1;
    } else if (o1 != 0) {
        // An offspring (o1,0) matches a full colour pair when o1 is its first allele, or when o1
        // is its second and the unknown allele may be the first, which needs c1 to be at least m.
        if (c1 != 0 && c2 != 0)
            return o1 == c1 || (o1 == c2 && c1 >= m);
        if (c1 != 0) {
            if (o1 == c1)
                return true;
            // o1 below c1 never matches; o1 above c1 matches only when the unknown allele may be
            // c1, that is when c1 is at least m.
            if (o1 < c1)
                return false;
            return c1 >= m;
        }
    }
    // (0, o2), or a colour pair (0, c2): not expected in ordered data.
    if (diagnostic)
        *diagnostic = true;
    // Every case not handled above counts as a match and flags the diagnostic.
    return true;
}

Genotype combinationGenotype(const PunnettTables& t, int lastGene, std::uint32_t number)
{
    Genotype g{};
    // Decodes the number in mixed radix, with the last gene as the lowest digit, as in the walk:
    // radices 3 and 2 with number 5 pick cell 1 of gene 1 (5 % 2), then cell 2 of gene 0 (2 % 3).
    for (int k = lastGene; k >= 0; --k) {
        const GeneOutcome& o = t.outcomes[std::size_t(k)];
        const std::uint32_t radix = std::uint32_t(o.LastCell + 1);
        const PunnettCell& c = o.Cells[number % radix];
        g[std::size_t(k)] = AllelePair{c.Allele1, c.Allele2};
        number /= radix;
    }
    return g;
}

int combinationWeight(const PunnettTables& t, int lastGene, std::uint32_t number)
{
    int w = 1;
    for (int k = lastGene; k >= 0; --k) {
        const GeneOutcome& o = t.outcomes[std::size_t(k)];
        const std::uint32_t radix = std::uint32_t(o.LastCell + 1);
        // The product of the chosen cells' counts: cells counted 2 and 1 give weight 2.
        w *= o.Cells[number % radix].Count;
        number /= radix;
    }
    return w;
}

MateResult testMate(const Definition& d, const MateParents& parents, const MateProgress& progress)
{
    MateResult r;
    const int last = d.LastGene();
    const int n = int(d.Colours.size());
    const int words = wordsFor(n);
    r.tables = Build_Punnett_Tables(parents, last);

    // Allowed colours per gene and cell.
    std::vector<Word> allowed(std::size_t(std::max(last + 1, 1)) * 4 * std::size_t(words));
    // One bitset per gene and Punnett cell, each `words` long, with room for at least one gene.
    auto allowedAt = [&](int g, int c) { return allowed.data() + (std::size_t(g) * 4 + std::size_t(c)) * std::size_t(words); };
    for (int g = 0; g <= last; ++g) {
        const GeneOutcome& o = r.tables.outcomes[std::size_t(g)];
        for (int c = 0; c <= o.LastCell; ++c)
            allowedColours(d, g, AllelePair{o.Cells[std::size_t(c)].Allele1, o.Cells[std::size_t(c)].Allele2},
                           o.MinFirstAllele, allowedAt(g, c), words, &r.diagnostic);
    }

    // Row g of prefix holds the colours still possible after genes 0..g-1. Row 0 starts with all n
    // colours, and each deeper row is overwritten before it is read.
    std::vector<Word> prefix(std::size_t(last + 2) * std::size_t(words), Word(0));
    for (int i = 0; i < n; ++i)
        prefix[std::size_t(i / 64)] |= Word(1) << (i % 64);
    r.rows.reserve(std::size_t(r.tables.CombinationCount) * 2);

    std::uint32_t combination = 0;
    auto leaf = [&](const Word* bits, bool any, int weight) {
        if (any) {
            int count = 0;
            for (int w = 0; w < words; ++w)
                count += std::popcount(bits[w]);
            // count is never 0 here, since any means a set bit. A combination of weight 4 matching
            // 2 colours gives two rows of 2, in colour index order.
            const float share = float(weight) / float(count);
            for (int w = 0; w < words; ++w)
                for (Word b = bits[w]; b; b &= b - 1)
                    r.rows.push_back(MateRow{combination, std::int32_t(w * 64 + std::countr_zero(b)), share});
        } else {
            // A combination matching no colour keeps its whole weight in one Unknown row.
            r.rows.push_back(MateRow{combination, -1, float(weight)});
        }
        // Each gene's cell counts add up to 4, so the total ends as 4 to the power of the gene
        // count.
        r.TotalWeight += weight;
        ++combination;
        // Progress every 65536 combinations, plus once at the end.
        if (progress && (combination & 0xFFFF) == 0)
            progress(long(combination));
    };
    auto walk = [&](auto& self, int g, bool any, int weight) -> void {
        const Word* in = prefix.data() + std::size_t(g) * std::size_t(words);
        // Past the last gene: one leaf per combination, numbered in visit order, which is the
        // order combinationGenotype decodes.
        if (g > last) {
            leaf(in, any, weight);
            return;
        }
        Word* out = prefix.data() + std::size_t(g + 1) * std::size_t(words);
        const GeneOutcome& o = r.tables.outcomes[std::size_t(g)];
        for (int c = 0; c <= o.LastCell; ++c) {
            bool childAny = false;
            // Once no colour is left, the AND is skipped and the false flag carries down to the
            // leaf.
            if (any) {
                const Word* a = allowedAt(g, c);
                Word acc = 0;
                for (int w = 0; w < words; ++w) {
                    out[w] = in[w] & a[w];
                    acc |= out[w];
                }
                childAny = acc != 0;
            }
            self(self, g + 1, childAny, weight * o.Cells[std::size_t(c)].Count);
        }
    };
    // Without colours, every combination starts with nothing possible and gives an Unknown row.
    walk(walk, 0, n > 0, 1);
    if (progress)
        progress(long(combination));

    // Colour sums in order of first appearance.
    std::vector<int> at(std::size_t(n) + 1, -1);
    // at is indexed by colourIndex + 1, so the Unknown index -1 uses slot 0; each slot holds its
    // colour's position in sums.
    for (const MateRow& row : r.rows) {
        int& p = at[std::size_t(row.colourIndex + 1)];
        if (p < 0) {
            p = int(r.sums.size());
            r.sums.push_back(ColourSum{row.colourIndex, 0});
        }
        r.sums[std::size_t(p)].weight += row.weight;
    }
    return r;
}

QString rowColourName(const Definition& d, std::int32_t colourIndex)
{
    if (colourIndex < 0 || colourIndex >= int(d.Colours.size()))
        return QStringLiteral("Unknown");
    return d.Colours[std::size_t(colourIndex)].Name;
}

QString rowGeneticCode(const Definition& d, const MateResult& r, const MateRow& row)
{
    // The genotype is rebuilt from the combination number, since rows do not store it.
    return MGenes::genotypeText(d, combinationGenotype(r.tables, d.LastGene(), row.combination));
}

QString sumGeneticCode(const Definition& d, const ColourSum& s)
{
    if (s.colourIndex < 0 || s.colourIndex >= int(d.Colours.size()))
        return {};
    return MGenes::genotypeText(d, d.Colours[std::size_t(s.colourIndex)].Genes);
}

QString percentText(double weight, long long total)
{
    // A total of 0 or less gives 0%; weight 1 of total 16 gives 6.25.
    const double share = total > 0 ? weight / double(total) : 0.0;
    return MStock::percentText(share * 100.0);
}

std::vector<ColourMating> findColourMatings(const Definition& d, int colourIndex,
                                            const std::vector<MatingCandidate>& sires,
                                            const std::vector<MatingCandidate>& dams, int threads,
                                            std::atomic<long>* pairsDone, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const int last = d.LastGene();
    const long pairs = long(sires.size()) * long(dams.size());
    // One result vector per pair index, so workers write to separate slots without locking and the
    // results join in pair order.
    std::vector<std::vector<ColourMating>> found(static_cast<std::size_t>(pairs));
    if (pairs == 0 || colourIndex < 0 || colourIndex >= int(d.Colours.size()))
        return {};
    // The word and bit of the sought colour in every bitset.
    const int kWord = colourIndex / 64;
    const Word kBit = Word(1) << (colourIndex % 64);
    // 4 per gene, the same total weight for every pair.
    long long total = 1;
    for (int g = 0; g <= last; ++g)
        total *= 4;

    // Shared pair counter; each fetch_add hands out one pair index.
    std::atomic<long> next{0};
    auto worker = [&] {
        AllowedCache cache(d);
        const int words = cache.words();
        std::vector<Word> prefix(std::size_t(last + 2) * std::size_t(words));
        std::array<std::array<const Word*, 4>, MaxGenes> allowed{};
        std::array<int, MaxGenes> chosen{};
        // Pairs done here and not yet counted: the count is shared by every
        // worker, so it is added to in steps rather than once a pair.
        long uncounted = 0;
        for (long p; !stopped() && (p = next.fetch_add(1)) < pairs;) {
            // Pair p is sire p / dams and dam p % dams: with 3 dams, p 7 is sire 2 and dam 1.
            const int si = int(p / long(dams.size())), di = int(p % long(dams.size()));
            MateParents mp{sires[std::size_t(si)].genes, dams[std::size_t(di)].genes};
            const PunnettTables t = Build_Punnett_Tables(mp, last);
            bool possible = true;
            // Quick check before the walk: a gene with no cell that allows the colour rules out
            // the whole pair.
            for (int g = 0; g <= last && possible; ++g) {
                const GeneOutcome& o = t.outcomes[std::size_t(g)];
                bool any = false;
                for (int c = 0; c <= o.LastCell; ++c) {
                    allowed[std::size_t(g)][std::size_t(c)] = cache.get(g, o.Cells[std::size_t(c)], o.MinFirstAllele);
                    any = any || (allowed[std::size_t(g)][std::size_t(c)][kWord] & kBit);
                }
                possible = any;
            }
            if (possible) {
                // Row 0 is all ones, including bits past the colour count; the leaf masks those
                // off.
                std::fill(prefix.begin(), prefix.begin() + words, ~Word(0));
                auto& out = found[std::size_t(p)];
                auto walk = [&](auto& self, int g, int weight) -> void {
                    const Word* in = prefix.data() + std::size_t(g) * std::size_t(words);
                    if (g > last) {
                        int count = 0;
                        const int n = int(d.Colours.size());
                        for (int w = 0; w < words; ++w) {
                            Word b = in[w];
                            // With 70 colours, the second word keeps only its low 6 bits.
                            if (w == words - 1 && n % 64)
                                b &= (Word(1) << (n % 64)) - 1;
                            count += std::popcount(b);
                        }
                        ColourMating m;
                        m.sire = si;
                        m.dam = di;
                        for (int k = 0; k <= last; ++k) {
                            const PunnettCell& c = t.outcomes[std::size_t(k)].Cells[std::size_t(chosen[std::size_t(k)])];
                            m.genotype[std::size_t(k)] = AllelePair{c.Allele1, c.Allele2};
                        }
                        // The offspring's weight split over the colours it matches, as a share of
                        // the total: weight 4 matching 2 colours of total 16 gives 12.5.
                        m.Percent = double(float(weight) / float(count)) / double(total) * 100.0;
                        out.push_back(m);
                        return;
                    }
                    Word* o = prefix.data() + std::size_t(g + 1) * std::size_t(words);
                    const GeneOutcome& go = t.outcomes[std::size_t(g)];
                    for (int c = 0; c <= go.LastCell; ++c) {
                        const Word* a = allowed[std::size_t(g)][std::size_t(c)];
                        // Only paths that keep the colour reach a leaf, so every leaf found shows
                        // it.
                        if (!(in[kWord] & a[kWord] & kBit))
                            continue;  // the colour cannot appear below this cell
                        for (int w = 0; w < words; ++w)
                            o[w] = in[w] & a[w];
                        // chosen records the cell of each gene, so the leaf can rebuild the
                        // genotype.
                        chosen[std::size_t(g)] = c;
                        self(self, g + 1, weight * go.Cells[std::size_t(c)].Count);
                    }
                };
                walk(walk, 0, 1);
            }
            // Counted for every pair taken, possible or not; the local count restarts after each
            // batch.
            if (pairsDone && ++uncounted == PairsCountedTogether) {
                pairsDone->fetch_add(uncounted, std::memory_order_relaxed);
                uncounted = 0;
            }
        }
        // The rest of the last batch, so the shared count ends equal to the pairs this worker
        // took.
        if (pairsDone && uncounted > 0)
            pairsDone->fetch_add(uncounted, std::memory_order_relaxed);
    };
    // hardware_concurrency may report 0; at least one thread is used.
    int n = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    n = int(std::min<long>(n, pairs));
    if (n <= 1) {
        // A single worker runs on the calling thread, at that thread's own priority.
        worker();
    } else {
        std::vector<std::thread> pool;
        for (int i = 0; i < n; ++i)
            pool.emplace_back([&worker] {
                // Below the windows' thread, so the window answers while the
                // walk fills every core. Refused, the walk runs on as it is.
                (void)os::lowerThisThreadPriority(WalkerPriorityDrop);
                worker();
            });
        for (std::thread& th : pool)
            th.join();
    }
    // A stop drops everything found, even pairs already walked.
    if (stopped())
        return {};
    std::vector<ColourMating> all;
    // Joined in pair index order, so the output is the same whatever the thread timing.
    for (auto& v : found)
        all.insert(all.end(), v.begin(), v.end());
    return all;
}

}  // namespace vantor::genetics
