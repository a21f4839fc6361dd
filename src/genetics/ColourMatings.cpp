#include "genetics/ColourMatings.h"

#include "genetics/MGenes.h"
#include "genetics/Treatment.h"
#include "platform/db/Database.h"
#include "platform/db/StepWatch.h"
#include "stock/Queries.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantor::genetics {

namespace {

ColourSearchHook& searchHook()
{
    static ColourSearchHook hook;
    return hook;
}

void atHook(ColourSearchStage stage, long step, const std::atomic<bool>& stop)
{
    if (const ColourSearchHook& hook = searchHook())
        hook(stage, step, stop);
}

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// How many rows a loop goes between two looks at the stop.
constexpr std::size_t StopEvery = 1 << 14;

// The breed box lists the breeds of the register distinct as the register
// compares them (letter case of A to Z ignored); the filter takes the same.
bool sameBreed(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

// Case-insensitive text order, as a list view sorts.
int textCompare(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

// Each line's text of `field` as a rank in text order: texts that compare
// equal share one. `ranks` is set to how many there are.
std::vector<int> textRanks(const std::vector<ColourLine>& lines, QString ColourLine::*field, int& ranks,
                           const std::atomic<bool>* stop)
{
    std::vector<int> id(lines.size());
    QHash<QString, int> ids;
    std::vector<QString> distinct;
    const QString* last = nullptr;
    int lastId = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % StopEvery == 0 && stopped(stop))
            return {};
        const QString& text = lines[i].*field;
        // The lines of one pair (and of one sire) follow each other.
        if (!last || text != *last) {
            auto at = ids.constFind(text);
            if (at == ids.constEnd()) {
                at = ids.insert(text, int(distinct.size()));
                distinct.push_back(text);
            }
            lastId = *at;
            last = &text;
        }
        id[i] = lastId;
    }
    std::vector<int> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::stable_sort(byText.begin(), byText.end(),
                     [&](int a, int b) { return textCompare(distinct[std::size_t(a)], distinct[std::size_t(b)]) < 0; });
    std::vector<int> rankOf(distinct.size());
    int rank = 0;
    for (std::size_t r = 0; r < byText.size(); ++r) {
        if (r > 0 && textCompare(distinct[std::size_t(byText[r - 1])], distinct[std::size_t(byText[r])]) != 0)
            ++rank;
        rankOf[std::size_t(byText[r])] = rank;
    }
    ranks = distinct.empty() ? 0 : rank + 1;
    for (int& k : id)
        k = rankOf[std::size_t(k)];
    return id;
}

// Deals `order` out by each line's key (0 to keys - 1), ascending or
// descending, lines of one key keeping their order: what a stable sort on
// the key gives, in one pass.
void dealByKey(std::vector<int>& order, const std::vector<int>& key, int keys, bool ascending)
{
    const auto bucket = [&](int line) {
        const int k = key[std::size_t(line)];
        return std::size_t(ascending ? k : keys - 1 - k);
    };
    std::vector<std::size_t> start(std::size_t(keys) + 1, 0);
    for (int line : order)
        ++start[bucket(line) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> dealt(order.size());
    for (int line : order)
        dealt[start[bucket(line)]++] = line;
    order.swap(dealt);
}

}  // namespace

void setColourSearchHook(ColourSearchHook hook) { searchHook() = std::move(hook); }

MatingCandidates readMatingCandidates(db::Database& db, const Definition& d, const std::vector<long>& sireNumbers,
                                      const std::vector<long>& damNumbers, const QString& breed,
                                      const std::atomic<bool>& stop, std::atomic<long>& read,
                                      std::vector<std::pair<long, QString>>& unknownGenes)
{
    // Only an animal with genes stored can be one: those are found first,
    // in one reading, and only they are read one by one.
    QSet<long> stored;
    {
        db::RowReader genes(db, QStringLiteral("SELECT DISTINCT StockNo FROM Genes"));
        while (genes.next())
            stored.insert(long(genes.integer(0)));
    }
    Genotype work{}, cur{};
    TreatmentContext c;
    c.db = &db;
    c.def = &d;
    c.work = &work;
    c.cur = &cur;
    MatingCandidates found;
    const auto candidates = [&](const std::vector<long>& numbers, std::vector<MatingCandidate>& out) {
        for (long n : numbers) {
            const long step = read.load(std::memory_order_relaxed);
            atHook(ColourSearchStage::Reading, step, stop);
            if (stop.load(std::memory_order_relaxed))
                return false;
            read.store(step + 1, std::memory_order_relaxed);
            if (!stored.contains(n))
                continue;
            const std::optional<stock::Animal> a = stock::animalByNumber(db, n);
            if (!a || (!breed.isEmpty() && !sameBreed(a->Type, breed)) || a->Archive != QLatin1String("No"))
                continue;
            if (!treatment::loadGenes(c, n))
                continue;
            out.push_back({n, a->Name, work});
        }
        return true;
    };
    const bool whole = candidates(sireNumbers, found.sires) && candidates(damNumbers, found.dams);
    for (auto& told : c.unknownGenes)
        unknownGenes.push_back(std::move(told));
    if (!whole)
        return {};
    return found;
}

ColourList colourList(const Definition& d, const std::vector<ColourMating>& matings,
                      const std::vector<MatingCandidate>& sires, const std::vector<MatingCandidate>& dams,
                      bool coloursOnly, const QString& colourCode, std::atomic<long>* listed,
                      const std::atomic<bool>* stop)
{
    ColourList list;
    std::vector<bool> sireNamed(sires.size()), damNamed(dams.size());
    // Rows of one pair follow each other; a pair is its two animals, not
    // their names (two does may share a name).
    const ColourMating* previous = nullptr;
    for (std::size_t i = 0; i < matings.size(); ++i) {
        if (i % StopEvery == 0) {
            if (stopped(stop))
                return {};
            if (listed)
                listed->store(long(i), std::memory_order_relaxed);
        }
        const ColourMating& m = matings[i];
        const MatingCandidate& sire = sires[std::size_t(m.sire)];
        const MatingCandidate& dam = dams[std::size_t(m.dam)];
        const bool samePair = previous && sires[std::size_t(previous->sire)].number == sire.number &&
                              dams[std::size_t(previous->dam)].number == dam.number;
        previous = &m;
        if (coloursOnly && samePair) {
            list.lines.back().percent += m.Percent;
            continue;
        }
        sireNamed[std::size_t(m.sire)] = true;
        damNamed[std::size_t(m.dam)] = true;
        list.lines.push_back(
            {sire.name, dam.name, coloursOnly ? colourCode : MGenes::genotypeText(d, m.genotype), m.Percent});
    }
    if (listed)
        listed->store(long(matings.size()), std::memory_order_relaxed);
    for (std::size_t k = 0; k < sireNamed.size(); ++k)
        if (sireNamed[k])
            list.sires.push_back(int(k));
    for (std::size_t k = 0; k < damNamed.size(); ++k)
        if (damNamed[k])
            list.dams.push_back(int(k));
    return list;
}

std::vector<int> colourLineOrder(const std::vector<ColourLine>& lines, int column, bool ascending,
                                 const std::atomic<bool>* stop)
{
    std::vector<int> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    if (lines.empty())
        return order;
    int ranks = 0;
    if (column != 3) {
        QString ColourLine::*const field = column == 0 ? &ColourLine::sire : column == 1 ? &ColourLine::dam : &ColourLine::code;
        const std::vector<int> rank = textRanks(lines, field, ranks, stop);
        if (stopped(stop))
            return {};
        dealByKey(order, rank, ranks, ascending);
        return order;
    }
    // Percents as shown (two decimals); equal ones by sire: dealt by sire
    // first, then by percent, each deal keeping the order of equal keys.
    const std::vector<int> sire = textRanks(lines, &ColourLine::sire, ranks, stop);
    if (stopped(stop))
        return {};
    dealByKey(order, sire, ranks, ascending);
    std::vector<int> percent(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        percent[i] = int(std::lround(lines[i].percent * 100));
    const auto [low, high] = std::minmax_element(percent.begin(), percent.end());
    const int lowest = *low;
    const int keys = *high - lowest + 1;
    for (int& p : percent)
        p -= lowest;
    if (stopped(stop))
        return {};
    dealByKey(order, percent, keys, ascending);
    return order;
}

ColourSearchResult runColourSearch(const ColourSearch& s, ColourSearchProgress& progress,
                                   const std::atomic<bool>& stop)
{
    ColourSearchResult r;
    const Definition& d = s.definition;
    progress.toRead = long(s.sireNumbers.size() + s.damNumbers.size());
    {
        const auto db = db::Database::open(s.file, true);
        // A statement under way when the stop comes is broken off.
        db::StepWatch watch(db->handle(), [&stop] { return !stop.load(std::memory_order_relaxed); });
        db->beginRead();
        try {
            MatingCandidates c =
                readMatingCandidates(*db, d, s.sireNumbers, s.damNumbers, s.breed, stop, progress.read, r.unknownGenes);
            r.sires = std::move(c.sires);
            r.dams = std::move(c.dams);
        } catch (const db::DbError& e) {
            if (!db::isInterrupted(e))
                throw;
        }
        db->endRead();
    }
    if (stop)
        return r;
    progress.stage = int(ColourSearchStage::Walking);
    atHook(ColourSearchStage::Walking, 0, stop);
    r.matings = findColourMatings(d, s.colour, r.sires, r.dams, 0, &progress.pairsDone, &stop);
    if (stop)
        return r;
    progress.stage = int(ColourSearchStage::Listing);
    atHook(ColourSearchStage::Listing, 0, stop);
    r.list = colourList(d, r.matings, r.sires, r.dams, s.coloursOnly, s.colourCode, &progress.listed, &stop);
    r.order = colourLineOrder(r.list.lines, s.sortColumn, s.ascending, &stop);
    return r;
}

}  // namespace vantor::genetics
