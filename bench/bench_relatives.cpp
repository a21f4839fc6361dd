// The relatives tab's reading on the 100,000-animal register: the full
// siblings, half siblings and offspring of the most prolific sire and its
// short pedigree, beside the same reading done plainly (BM_..._Plain): the
// program's queries prepared once on a plain connection, stepped through
// raw SQLite inside one read transaction, every row read whole and written
// into the same texts. Both keep the dates they have written from one read
// to the next, so neither writes a date twice.
#include "BenchRegisters.h"
#include "PlainRelatives.h"

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "search/Relatives.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace {

using namespace vantor;
using namespace vantor::search;

// The register size both relatives benchmarks read.
constexpr int Animals = 100000;

void setTerms()
{
    app().MaleTerm = QStringLiteral("Buck");
    app().FemaleTerm = QStringLiteral("Doe");
    app().DateFormat = QStringLiteral("dd/MM/yyyy");
    app().WeightUnit = QStringLiteral("lbs");
}

// Groups the animals with a sire above 0 by that sire and takes the largest group; ties fall to
// whatever order SQLite returns.
long prolificSire(db::Database& db)
{
    return long(db.scalar(QStringLiteral("SELECT Sire FROM Stock WHERE Sire > 0 GROUP BY Sire ORDER BY count(*) DESC LIMIT 1"))
                    .toLongLong());
}

// The relatives read plainly. Column order of every statement: Number, Name,
// RingNo, Id2, Id3, Sex, Type, Colour, Breeder, Status, Archive, DOB, DOD,
// Sire, Dam, GenoType, Weight, Health, Notes, BestAward.
class PlainRelatives {
public:
    // c_ is declared before st_, so the connection exists when the statements are prepared on it;
    // begin() is called once, so every read of the run shares one transaction.
    explicit PlainRelatives(const QString& path) : c_(path), st_(c_) { c_.begin(); }

    // Full siblings need both parents and half siblings either; offspring are read by sire or by
    // dam as Sex matches MaleTerm. Boxes 0 and 1 hold sire and dam, 2 to 5 their parents. An
    // unknown number returns an empty result.
    RelativesData read(qint64 number)
    {
        RelativesData d;
        sqlite3_bind_int64(st_.byNumber, 1, number);
        if (sqlite3_step(st_.byNumber) != SQLITE_ROW) {
            sqlite3_reset(st_.byNumber);
            return d;
        }
        // A zero stands for an unknown parent, as the tests below show.
        const qint64 s = bench::parentNumber(st_.byNumber, 13), dm = bench::parentNumber(st_.byNumber, 14);
        const bool male = bench::columnText(st_.byNumber, 5) == app().MaleTerm;
        // Reset before box() steps the same statement again.
        sqlite3_reset(st_.byNumber);
        if (s && dm)
            d.lists[0] = rows(st_.full, {s, dm, number});
        if (s || dm)
            d.lists[1] = rows(st_.half, {s, dm, number});
        d.lists[2] = rows(male ? st_.kidsBySire : st_.kidsByDam, {number});
        // Slots 2–3 receive the sire's parents and 4–5 the dam's, matching the boxes they feed;
        // slots 0 and 1 stay zero.
        std::array<qint64, 6> parents{};
        box(s, d.pedigree[0], parents[2], parents[3]);
        box(dm, d.pedigree[1], parents[4], parents[5]);
        // The grandparents' own parents are not shown, so they go to a throwaway.
        qint64 unused = 0;
        for (int i = 2; i < 6; ++i)
            box(parents[std::size_t(i)], d.pedigree[std::size_t(i)], unused, unused);
        return d;
    }

private:
    // Trimmed ISO text; anything else gives an invalid date, which kept() turns into an empty
    // string.
    static QDate date(sqlite3_stmt* st, int c) { return QDate::fromString(bench::columnText(st, c).trimmed(), Qt::ISODate); }

    // A date's text, written once and then taken from `texts`.
    template <typename Write>
    static QString kept(QHash<QDate, QString>& texts, const QDate& d, Write write)
    {
        if (!d.isValid())
            return QString();
        // The caches are members, so each distinct date is formatted once for the whole run, not
        // once per read.
        auto it = texts.constFind(d);
        if (it == texts.constEnd())
            it = texts.insert(d, write(d));
        return *it;
    }

    // The texts every relative and box share.
    static void common(sqlite3_stmt* st, RelativeRec& r)
    {
        r.Number = QString::number(sqlite3_column_int64(st, 0));
        r.Name = bench::columnText(st, 1);
        r.RingNo = bench::columnText(st, 2);
        r.Id2 = bench::columnText(st, 3);
        r.Id3 = bench::columnText(st, 4);
        r.Sex = bench::columnText(st, 5);
        r.Type = bench::columnText(st, 6);
        r.Colour = bench::columnText(st, 7);
        r.Breeder = bench::columnText(st, 8);
        r.GenoType = bench::columnText(st, 15);
        r.BestAward = bench::columnText(st, 19);
    }

    // Binds the values to parameters 1, 2, 3 in order, a zero as NULL, reads every row, and resets
    // so the next call can rebind; each call binds every parameter itself.
    std::vector<RelativeRec> rows(sqlite3_stmt* st, std::initializer_list<qint64> values)
    {
        int i = 0;
        for (qint64 v : values)
            v ? sqlite3_bind_int64(st, ++i, v) : sqlite3_bind_null(st, ++i);
        std::vector<RelativeRec> out;
        // A NULL weight gives just " lbs"; 3.5 gives "3.50 lbs", with QString::number always using
        // a point.
        const QString unit = QLatin1Char(' ') + app().WeightUnit;
        while (sqlite3_step(st) == SQLITE_ROW) {
            RelativeRec& r = out.emplace_back();
            common(st, r);
            r.Archive = bench::columnText(st, 10);
            // List dates use the locale's short format while boxes use DateFormat, so each has its
            // own cache.
            r.DOB = kept(listDates_, date(st, 11), [this](const QDate& d) { return shortDates_.toString(d, shortFormat_); });
            r.WeightText = sqlite3_column_type(st, 16) == SQLITE_NULL
                               ? unit
                               : QString::number(sqlite3_column_double(st, 16), 'f', 2) + unit;
        }
        sqlite3_reset(st);
        return out;
    }

    void box(qint64 number, RelativeRec& r, qint64& sire, qint64& dam)
    {
        // Parents are zeroed first, so an unknown or missing animal ends its branch; numbers below
        // 1 run no query.
        sire = dam = 0;
        if (number < 1)
            return;
        sqlite3_bind_int64(st_.byNumber, 1, number);
        if (sqlite3_step(st_.byNumber) == SQLITE_ROW) {
            common(st_.byNumber, r);
            r.DOB = kept(boxDates_, date(st_.byNumber, 11), [](const QDate& d) { return d.toString(app().DateFormat); });
            const double weight = sqlite3_column_double(st_.byNumber, 16);  // Null reads as 0
            // Zero and NULL weights leave WeightText empty, unlike the lists.
            if (weight > 0)
                r.WeightText = weights_.toString(weight, 'f', 2) + QLatin1Char(' ') + app().WeightUnit;
            sire = bench::parentNumber(st_.byNumber, 13);
            dam = bench::parentNumber(st_.byNumber, 14);
        }
        sqlite3_reset(st_.byNumber);
    }

    bench::PlainConnection c_;
    bench::RelativesStatements st_;
    QHash<QDate, QString> listDates_, boxDates_;
    QLocale shortDates_;
    // Declared after shortDates_, which it reads, so member order matters.
    QString shortFormat_ = shortDates_.dateFormat(QLocale::ShortFormat);
    // Without group separators 1234.5 reads "1234.50", not "1,234.50".
    QLocale weights_ = [] {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
};

// Only these fourteen texts are compared; parent numbers are not.
bool sameTexts(const RelativeRec& a, const RelativeRec& b)
{
    return QStringList{a.Number, a.Name, a.Sex, a.Archive, a.RingNo, a.Type, a.DOB, a.Colour, a.Breeder, a.GenoType,
                       a.BestAward, a.Id2, a.Id3, a.WeightText} ==
           QStringList{b.Number, b.Name, b.Sex, b.Archive, b.RingNo, b.Type, b.DOB, b.Colour, b.Breeder, b.GenoType,
                       b.BestAward, b.Id2, b.Id3, b.WeightText};
}

// Lists are compared position by position, so both readings must return their rows in the same
// order.
bool sameRelatives(const RelativesData& a, const RelativesData& b)
{
    for (std::size_t k = 0; k < 3; ++k) {
        if (a.lists[k].size() != b.lists[k].size())
            return false;
        for (std::size_t i = 0; i < a.lists[k].size(); ++i)
            if (!sameTexts(a.lists[k][i], b.lists[k][i]))
                return false;
    }
    for (std::size_t i = 0; i < 6; ++i)
        if (!sameTexts(a.pedigree[i], b.pedigree[i]))
            return false;
    return true;
}

std::size_t relativesIn(const RelativesData& d)
{
    return d.lists[0].size() + d.lists[1].size() + d.lists[2].size();
}

void BM_RelativesOfProlificSire(benchmark::State& state)
{
    // Set before either reading: the plain one compares Sex with MaleTerm and appends WeightUnit.
    setTerms();
    auto db = db::Database::open(bench::registerPath(Animals));
    const long sire = prolificSire(*db);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = relativesIn(Read_Relatives(*db, sire));
    // The count from the last iteration, reported beside the timing.
    state.counters["relatives"] = double(rows);
}
BENCHMARK(BM_RelativesOfProlificSire)->Unit(benchmark::kMillisecond);

void BM_RelativesOfProlificSirePlain(benchmark::State& state)
{
    setTerms();
    auto db = db::Database::open(bench::registerPath(Animals));
    const long sire = prolificSire(*db);
    // The program's result is read once, untimed, as the reference.
    const RelativesData program = Read_Relatives(*db, sire);
    // Drops this benchmark's reference to the program's connection before the plain one opens.
    db.reset();
    PlainRelatives plain(bench::registerPath(Animals));
    // The plain reading must match the program's before it is timed; otherwise the benchmark is
    // skipped with an error.
    if (!sameRelatives(plain.read(sire), program)) {
        state.SkipWithError("the plain reading differs from the program's");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state)
        rows = relativesIn(plain.read(sire));
    state.counters["relatives"] = double(rows);
}
BENCHMARK(BM_RelativesOfProlificSirePlain)->Unit(benchmark::kMillisecond);

}  // namespace
