/*
 * Reads an animal's offspring from Stock with one bound query and groups them into litters keyed
 * by date of birth, sire and dam. It then lays the litters out as display grids. Load_Offspring
 * turns missing values into fixed markers: blank text becomes "Unknown", a missing or non-positive
 * parent becomes -1, and a missing date becomes a null QDate. Litter_Breakdown must get the same
 * offspring vector that built its Litters, because it finds each offspring's litter by key with
 * at(), which throws when no litter matches. Each grid keeps one bold flag per body row, in step
 * with rows.
 */
#include "output/Stats.h"

#include "foundation/AppState.h"
#include "foundation/MStockText.h"

#include <QHash>

#include <map>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vantor::output {

namespace {

// Null and whitespace-only values both give "Unknown". Other text is returned untrimmed, so " Red"
// and "Red" stay distinct here and only meet when Litter_Breakdown trims them.
QString orUnknown(const QVariant& v)
{
    const QString t = v.isNull() ? QString() : v.toString();
    return t.trimmed().isEmpty() ? QStringLiteral("Unknown") : t;
}

// Null, zero and negative numbers all map to -1. A litter with parent 0 and one with parent -1
// therefore share a key.
long parent(const QVariant& v)
{
    if (v.isNull())
        return -1;
    const long n = long(v.toLongLong());
    return n > 0 ? n : -1;
}

// An invalid date maps to the smallest qint64. Unknown dates therefore sort before every real
// Julian day and still compare equal to one another.
qint64 dayKey(const QDate& d)
{
    return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
}

using LitterKey = std::tuple<qint64, long, long>;

// All offspring of one pair born on the same day form one litter. All offspring of one pair with
// no recorded date also form one litter.
LitterKey keyOf(const QDate& dob, long sire, long dam)
{
    return {dayKey(dob), sire, dam};
}

}  // namespace

std::vector<OffspringRec> Load_Offspring(db::Database& db, long sireNo, long damNo)
{
    // sireNo wins: damNo is only used when sireNo is exactly -1.
    const bool bySire = sireNo != -1;
    // Only the column differs between the two fixed statements; the number itself is always bound
    // as a parameter.
    db::Snapshot s = db.query(bySire ? "SELECT DOB, \"Type\", Colour, Status, Sex, Dam, Sire FROM Stock WHERE Sire = ?"
                                     : "SELECT DOB, \"Type\", Colour, Status, Sex, Dam, Sire FROM Stock WHERE Dam = ?",
                              {qlonglong(bySire ? sireNo : damNo)});
    std::vector<OffspringRec> out;
    out.reserve(std::size_t(s.recordCount()));
    for (s.moveFirst(); !s.eof(); s.moveNext()) {
        OffspringRec r;
        r.DOB = s.field(0).isNull() ? QDate() : MStock::Iso_To_Date(s.field(0).toString());
        r.Type = orUnknown(s.field(1));
        r.Colour = orUnknown(s.field(2));
        r.Status = orUnknown(s.field(3));
        r.Sex = orUnknown(s.field(4));
        r.Dam = parent(s.field(5));
        r.Sire = parent(s.field(6));
        out.push_back(r);
    }
    return out;
}

Litters Load_Litter_Dates(const std::vector<OffspringRec>& offspring, const QString& femaleTerm, const QString& maleTerm)
{
    Litters l;
    // Maps each key to its position in l.litters, so each offspring finds its litter without a
    // scan. New litters are appended in the order they are first met.
    std::map<LitterKey, std::size_t> index;
    for (const OffspringRec& o : offspring) {
        const LitterKey k = keyOf(o.DOB, o.Sire, o.Dam);
        auto it = index.find(k);
        if (it == index.end()) {
            // A new key gets the next index and a zeroed record, which the increments below then
            // fill.
            it = index.emplace(k, l.litters.size()).first;
            l.litters.push_back({o.DOB, o.Sire, o.Dam, 0, 0, 0});
        }
        LitterRec& litter = l.litters[it->second];
        ++litter.Count;
        // The sex is compared exactly with the type's terms, so "Unknown" or any other text counts
        // only in Count. Females + Males can therefore be below Count.
        if (o.Sex == femaleTerm)
            ++litter.Females;
        if (o.Sex == maleTerm)
            ++litter.Males;
    }
    // The stable sort keeps first-met order among litters of the same day, e.g. two pairs mated
    // the same date. The positions stored in index are stale after this, and index is not used
    // again.
    std::stable_sort(l.litters.begin(), l.litters.end(),
                     [](const LitterRec& a, const LitterRec& b) { return dayKey(a.DOB) < dayKey(b.DOB); });
    // The total has a null date and zero parents, and sums the three counts over every litter.
    l.total = {QDate(), 0, 0, 0, 0, 0};
    for (const LitterRec& r : l.litters) {
        l.total.Count += r.Count;
        l.total.Females += r.Females;
        l.total.Males += r.Males;
    }
    return l;
}

QString litterDateText(const QDate& dob)
{
    return dob.isValid() ? MStock::Format_Date(dob) : QStringLiteral("Unknown");
}

StatsGrid Litter_Summary(const Litters& l, bool subjectIsSire, const std::function<QString(long)>& nameOf)
{
    // The fifth column names the other parent: a sire's summary lists dams and a dam's summary
    // lists sires.
    const AppState& s = app();
    StatsGrid g;
    g.header = {QStringLiteral("Date"), QStringLiteral("Number"), s.FemaleTerm + "s", s.MaleTerm + "s",
                subjectIsSire ? s.DamTerm : s.SireTerm};
    for (const LitterRec& r : l.litters) {
        // parent() has already turned unknown parents into -1, so nameOf is only called with a
        // positive number; otherwise the cell stays empty.
        const long other = subjectIsSire ? r.Dam : r.Sire;
        g.rows.push_back({litterDateText(r.DOB), QString::number(r.Count), QString::number(r.Females),
                          QString::number(r.Males), other > 0 ? nameOf(other) : QString()});
        g.bold.push_back(false);
    }
    // Only the Total row is bold. Its parent cell is left empty.
    g.rows.push_back({QStringLiteral("Total"), QString::number(l.total.Count), QString::number(l.total.Females),
                      QString::number(l.total.Males), QString()});
    g.bold.push_back(true);
    return g;
}

StatsGrid Litter_Breakdown(const Litters& l, const std::vector<OffspringRec>& offspring, Breakdown by)
{
    StatsGrid g;
    g.header = {QStringLiteral("Date")};
    const std::size_t n = l.litters.size();
    // The lookup from key to row is rebuilt here because the sort in Load_Litter_Dates reordered
    // the litters.
    std::map<LitterKey, std::size_t> litterRow;
    for (std::size_t i = 0; i < n; ++i)
        litterRow.emplace(keyOf(l.litters[i].DOB, l.litters[i].Sire, l.litters[i].Dam), i);
    std::vector<std::vector<long>> counts(n);
    // Maps a trimmed value to its zero-based value column. Header position is one more, because
    // "Date" holds column 0.
    QHash<QString, int> column;
    for (const OffspringRec& o : offspring) {
        const QString& field = by == Breakdown::Sex      ? o.Sex
                               : by == Breakdown::Breed  ? o.Type
                               : by == Breakdown::Colour ? o.Colour
                                                         : o.Status;
        const QString key = field.trimmed();
        auto c = column.find(key);
        if (c == column.end()) {
            // Before the append, header size minus one is the next value index. For example,
            // header {"Date"} gives index 0, and the value then becomes header entry 1.
            c = column.insert(key, int(g.header.size()) - 1);
            g.header << key;
        }
        // This throws std::out_of_range for an offspring whose litter is not in l.
        const std::size_t row = litterRow.at(keyOf(o.DOB, o.Sire, o.Dam));
        // A row only grows when a count lands past its end, because columns are found while the
        // loop runs. Shorter rows read as zero below.
        if (counts[row].size() <= std::size_t(*c))
            counts[row].resize(std::size_t(*c) + 1, 0);
        ++counts[row][std::size_t(*c)];
    }
    const int cols = int(g.header.size()) - 1;
    std::vector<long> totals(std::size_t(cols), 0);
    for (std::size_t i = 0; i < n; ++i) {
        QStringList row{litterDateText(l.litters[i].DOB)};
        for (int c = 0; c < cols; ++c) {
            const long v = std::size_t(c) < counts[i].size() ? counts[i][std::size_t(c)] : 0;
            totals[std::size_t(c)] += v;
            // A zero count shows as an empty cell; the Totals row still prints 0.
            row << (v ? QString::number(v) : QString());
        }
        g.rows.push_back(row);
        g.bold.push_back(false);
    }
    QStringList average{QStringLiteral("Average")}, total{QStringLiteral("Totals")};
    for (int c = 0; c < cols; ++c) {
        total << QString::number(totals[std::size_t(c)]);
        // The average is taken over every litter, including those with no offspring of this value.
        // For example, a total of 5 over 2 litters gives 2.5. The n check keeps an empty litter
        // list from dividing by zero.
        average << MStock::decimalText(n ? double(totals[std::size_t(c)]) / double(n) : 0.0, 2);
    }
    // Average stays plain and Totals is bold, matching the two flags pushed.
    g.rows.push_back(average);
    g.bold.push_back(false);
    g.rows.push_back(total);
    g.bold.push_back(true);
    return g;
}

}  // namespace vantor::output
