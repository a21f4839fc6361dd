/*
 * Reads and writes the stock database. Animal rows are fetched through one fixed column list and
 * turned into Animal values by animalFrom, and relatives are found through the Sire and Dam
 * numbers. Pedigree tables are filled by a recursive walk backed by a parent cache that lasts one
 * call. Lists of distinct field values are found one value at a time along an index, and an
 * animal's diary, matings, awards, images and genes are read into plain structs. The row-level
 * functions hand each row to a visitor, and their vector forms collect the rows through
 * animalFrom. The two multi-statement writes each run inside one transaction and turn a DbError
 * into a failed WriteResult.
 */
#include "stock/Queries.h"

#include "platform/db/SqlFunctions.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <algorithm>

namespace vantor::stock {

namespace {

// animalFrom reads these columns by position, so any change to this list must be matched there.
const QString AnimalColumns = QStringLiteral(
    "\"Number\", Name, RingNo, Id2, Id3, Sex, \"Type\", Colour, Breeder, Status, Archive, DOB, DOD, "
    "Sire, Dam, GenoType, Weight, Health, Notes, BestAward");

}  // namespace

QDate storedDate(const QString& text)
{
    // ISO text YYYY-MM-DD; anything else is no date.
    if (text.size() == 10) {
        // The stored form itself, read digit by digit (QDate checks the day
        // and month as fromString would).
        const auto digit = [&text](int i) { return text.at(i).unicode() - u'0'; };
        bool plain = text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-');
        // A character below '0' gives a negative difference, which wraps to a large unsigned value
        // and fails the test.
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            plain = plain && unsigned(digit(i)) <= 9;
        if (plain) {
            const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
            // QDate itself rejects a bad month or day, so "2021-02-30" gives no date, and year 0
            // is refused here.
            return year > 0 ? QDate(year, digit(5) * 10 + digit(6), digit(8) * 10 + digit(9)) : QDate();
        }
    }
    // Text that is not in the plain form falls through to here. For example, " 2021-03-04" (11
    // characters) is trimmed to 10 and parsed as an ISO date.
    const QString t = text.trimmed();
    if (t.size() != 10)
        return QDate();
    return QDate::fromString(t, Qt::ISODate);
}

namespace {

QDate dateOf(const QString& text) { return storedDate(text); }

// A Null value becomes an empty string and so gives no date.
QDate dateOf(const QVariant& v)
{
    return dateOf(v.isNull() ? QString() : v.toString());
}

QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Null stays distinct from 0 here, unlike the ancestor walk's reading of parents.
std::optional<long> numberOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return long(v.toLongLong());
}

std::optional<long> numberOf(const db::RowReader& r, int c)
{
    if (r.isNull(c))
        return std::nullopt;
    return long(r.integer(c));
}

// The row in hand of a reader of AnimalColumns.
Animal animalFrom(const db::RowReader& r)
{
    Animal a;
    a.Number = long(r.integer(0));
    a.Name = r.text(1);
    a.RingNo = r.text(2);
    a.Id2 = r.text(3);
    a.Id3 = r.text(4);
    a.Sex = r.text(5);
    a.Type = r.text(6);
    a.Colour = r.text(7);
    a.Breeder = r.text(8);
    a.Status = r.text(9);
    a.Archive = r.text(10);
    a.DOB = dateOf(r.text(11));
    a.DOD = dateOf(r.text(12));
    // Sire and Dam keep Null as nullopt, so an unrecorded parent can be told from a stored 0.
    a.Sire = numberOf(r, 13);
    a.Dam = numberOf(r, 14);
    a.GenoType = r.text(15);
    // A Null weight leaves the field at its default.
    if (!r.isNull(16))
        a.Weight = r.real(16);
    a.Health = r.text(17);
    a.Notes = r.text(18);
    a.BestAward = r.text(19);
    return a;
}

// Every row of a SELECT of AnimalColumns, handed over on the reader.
void eachRow(db::Database& db, const QString& sql, const QVariantList& params, const AnimalRowVisitor& each)
{
    // The reader is local, so a visitor must copy what it needs and not keep the reader past its
    // call.
    db::RowReader r(db, sql, params);
    while (r.next())
        each(r);
}

// A SELECT of whole Stock rows followed by `tail`; made once per text, so
// that the statement cache finds it without building it again.
QString animalSelect(const char* tail)
{
    // The callers keep the result in function-local statics, so each text is built once per run.
    return QStringLiteral("SELECT ") + AnimalColumns + QStringLiteral(" FROM Stock ") + QString::fromLatin1(tail);
}

// A parent for binding: its Number, or Null for none (which no row matches).
QVariant parentValue(long number)
{
    // SQL's "Sire = Null" is never true, so binding Null makes that branch of a query match
    // nothing.
    return number ? QVariant(qlonglong(number)) : QVariant();
}

// The first column of every row, as numbers.
std::vector<long> numbersFrom(db::Database& db, const QString& sql, const QVariantList& params)
{
    std::vector<long> out;
    db::RowReader r(db, sql, params);
    while (r.next())
        out.push_back(long(r.integer(0)));
    return out;
}

// An animal as the ancestor walk sees it: whether a row has its number, and
// its sire and dam (0 for unknown).
struct ParentPair {
    bool exists = false;
    long sire = 0, dam = 0;
};

// One cache serves a single table, so every call sees the database as it is now and no entries
// carry over between calls.
class ParentCache {
public:
    explicit ParentCache(db::Database& db) : db_(db) {}
    // One look-up on the Number index per animal.
    ParentPair of(long number)
    {
        // Numbers below 1 mean no animal; they are neither queried nor cached.
        if (number < 1)
            return {};
        auto it = known_.constFind(number);
        if (it != known_.constEnd())
            return *it;
        ParentPair p;
        db::RowReader r(db_, QStringLiteral("SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?1"),
                        {qlonglong(number)});
        if (r.next()) {
            p.exists = true;
            // A stored -1 is clamped to 0 in the same way as Null, so both end the branch.
            p.sire = std::max<long>(0, long(r.integer(0)));  // Null reads as 0
            p.dam = std::max<long>(0, long(r.integer(1)));
        }
        // Missing numbers are cached too, so a parent that has no row is looked up only once.
        known_.insert(number, p);
        return p;
    }

private:
    db::Database& db_;
    QHash<long, ParentPair> known_;
};

// Fills position `position` (1-based) of generation `g` with `number` and,
// unless its line already holds it (a loop in the data), its parents below.
void walk(ParentCache& cache, AncestorTable& t, int g, int position, long number, QSet<long>& line)
{
    // This stops the recursion at the table's last generation.
    if (g >= int(t.generations.size()))
        return;
    const ParentPair p = cache.of(number);
    if (!p.exists)
        return;  // unknown: the entry stays 0, and so do its ancestors
    // Positions are 1-based, while the vectors are 0-based.
    t.generations[std::size_t(g)][std::size_t(position - 1)] = number;
    if (line.contains(number))
        return;  // the animal is its own ancestor: its parents stay unknown
    line.insert(number);
    if (g + 1 < int(t.generations.size())) {
        // The parents of position p take positions 2p-1 (sire) and 2p (dam) of the next
        // generation; for example, the dam at position 2 of generation 1 has her parents at
        // positions 3 and 4 of generation 2.
        walk(cache, t, g + 1, 2 * position - 1, p.sire, line);
        walk(cache, t, g + 1, 2 * position, p.dam, line);
    }
    // The set holds only the path from the root to here, so an animal that appears on both the
    // sire's and the dam's side is expanded on each side.
    line.remove(number);
}

AncestorTable emptyTable(int generations)
{
    AncestorTable t;
    // There is one row more than the number of generations, and row g has 2^g entries: 3
    // generations give rows of 1, 2, 4 and 8, and a negative count gives a single row of 1.
    const int n = std::max(0, generations) + 1;
    t.generations.resize(std::size_t(n));
    for (int g = 0; g < n; ++g)
        t.generations[std::size_t(g)].assign(std::size_t(1) << g, 0L);
    return t;
}

// Name and Number of every row.
std::vector<NamedNumber> namedNumbers(db::Database& db, const QString& sql, const QVariantList& params = {})
{
    std::vector<NamedNumber> out;
    db::RowReader r(db, sql, params);
    while (r.next())
        out.push_back(NamedNumber{r.text(0), long(r.integer(1))});
    return out;
}

// Steps along the column's index, one value at a time: the next value above
// the last one found, without regard to letter case, the row first in the
// index giving the spelling. The index tells apart the letter cases of
// ASCII letters only; values that the program's rule holds alike (ucase:
// "Élevage" and "élevage", "Weiß" and "WEISS") are one value, spelt as the
// first of them in the index's order, which for the letters of the Latin,
// Greek and Cyrillic alphabets puts capitals before small letters. `table`,
// `column` and `tieBreak` are fixed names of the schema.
QStringList skipScan(db::Database& db, const QString& table, const QString& column, const QString& tieBreak)
{
    // The table, column and tie-break names come from fixed lists in the callers, so only schema
    // names reach the SQL text.
    const QString col = db::quoteIdentifier(column);
    const QString sql = QStringLiteral("SELECT %2 FROM %1 WHERE %2 COLLATE NOCASE > ?1 "
                                       "ORDER BY %2 COLLATE NOCASE, %3 LIMIT 1")
                            .arg(table, col, db::quoteIdentifier(tieBreak));
    QStringList values;
    QSet<QString> seen;
    // Each probe asks for the lowest value above the last one found; Null values never compare
    // greater, so they are never returned.
    QString last = QStringLiteral("");
    for (;;) {
        // Each step is one indexed probe, and the loop ends when no value lies above the last one.
        // For example, with "ewe", "ram" (Number 9) and "Ram" (Number 4), the probes return "ewe"
        // and then "Ram", and the result is ["ewe", "Ram"].
        const QVariant v = db.scalar(sql, {last});
        if (v.isNull())
            break;
        last = v.toString();
        // Values that differ in ways NOCASE keeps apart but the program's rule holds alike share
        // this key; only the first of them is kept.
        const QString key = db::upperCaseFolded(last);
        if (!seen.contains(key)) {
            seen.insert(key);
            values << last;
        }
    }
    return values;
}

QString distinctColumn(const QString& column)
{
    static const QStringList allowed{QStringLiteral("Type"),   QStringLiteral("Colour"), QStringLiteral("Breeder"),
                                     QStringLiteral("Status"), QStringLiteral("Sex"),    QStringLiteral("Archive")};
    // The match ignores letter case but returns the schema's spelling, so "colour" gives "Colour";
    // only these six names are ever scanned.
    for (const QString& a : allowed)
        if (a.compare(column, Qt::CaseInsensitive) == 0)
            return a;
    // Any other column is refused before any SQL is built.
    throw db::DbError(QStringLiteral("No list of values for the field '%1'.").arg(column));
}

}  // namespace

long AncestorTable::at(int generation, int position) const
{
    // Out-of-range coordinates read as 0, the same as an unknown ancestor.
    if (generation < 0 || generation >= int(generations.size()))
        return 0;
    const std::vector<long>& row = generations[std::size_t(generation)];
    if (position < 1 || position > int(row.size()))
        return 0;
    return row[std::size_t(position - 1)];
}

// ---- Animals ----

bool animalByNumber(db::Database& db, long number, const AnimalRowVisitor& each)
{
    // The visitor is called at most once, and only when the number has a row.
    static const QString sql = animalSelect("WHERE \"Number\" = ?1");
    db::RowReader r(db, sql, {qlonglong(number)});
    if (!r.next())
        return false;
    each(r);
    return true;
}

std::optional<Animal> animalByNumber(db::Database& db, long number)
{
    // found stays empty when the number has no row.
    std::optional<Animal> found;
    animalByNumber(db, number, [&found](const db::RowReader& r) { found = animalFrom(r); });
    return found;
}

std::vector<Animal> animalsByNumbers(db::Database& db, const std::vector<long>& numbers)
{
    std::vector<Animal> out;
    out.reserve(numbers.size());
    // Numbers without a row are skipped, the order of the input is kept, and a repeated number is
    // fetched and added again; each number costs one query.
    for (long n : numbers)
        if (std::optional<Animal> a = animalByNumber(db, n))
            out.push_back(std::move(*a));
    return out;
}

std::optional<QString> nameOf(db::Database& db, long number)
{
    // Numbers below 1 return nothing without a query.
    if (number < 1)
        return std::nullopt;
    db::RowReader r(db, QStringLiteral("SELECT Name FROM Stock WHERE \"Number\" = ?1"), {qlonglong(number)});
    if (!r.next())
        return std::nullopt;
    return r.text(0);
}

Parents parentsOf(db::Database& db, const Animal& animal)
{
    Parents p;
    // A parent number that has no row leaves that side of the result empty.
    if (const long s = animal.sireNo())
        p.sire = animalByNumber(db, s);
    if (const long d = animal.damNo())
        p.dam = animalByNumber(db, d);
    return p;
}

std::vector<long> offspringOf(db::Database& db, long number)
{
    std::vector<long> found;
    // Null, 0 and -1 in Sire or Dam all mean "no parent": never offspring.
    if (number < 1)
        return found;
    // The sire group comes first and then the dam group, each in ascending Number, so a row naming
    // the number as both parents appears in each group.
    for (const char* sql : {"SELECT \"Number\" FROM Stock WHERE Sire = ?1 ORDER BY \"Number\"",
                            "SELECT \"Number\" FROM Stock WHERE Dam = ?1 ORDER BY \"Number\""}) {
        const std::vector<long> group = numbersFrom(db, QString::fromLatin1(sql), {qlonglong(number)});
        found.insert(found.end(), group.begin(), group.end());
    }
    return found;
}

bool hasOffspring(db::Database& db, long number)
{
    if (number < 1)
        return false;
    // scalar gives Null when no row matches, hence the isNull test.
    return !db.scalar(QStringLiteral("SELECT 1 FROM Stock WHERE Sire = ?1 OR Dam = ?1 LIMIT 1"), {qlonglong(number)})
                .isNull();
}

std::vector<long> offspringOfPair(db::Database& db, long sire, long dam)
{
    // This runs the query as given for any pair, including numbers below 1.
    return numbersFrom(db, QStringLiteral("SELECT \"Number\" FROM Stock WHERE Sire = ?1 AND Dam = ?2 ORDER BY \"Number\""),
                       {qlonglong(sire), qlonglong(dam)});
}

void fullSiblingRows(db::Database& db, const Animal& animal, const AnimalRowVisitor& each)
{
    const long s = animal.sireNo(), d = animal.damNo();
    // Full siblings need both parents known; without both, nothing is visited.
    if (!s || !d)
        return;
    static const QString sql =
        animalSelect("WHERE Sire = ?1 AND Dam = ?2 AND \"Number\" <> ?3 ORDER BY Name, \"Number\"");
    eachRow(db, sql, {qlonglong(s), qlonglong(d), qlonglong(animal.Number)}, each);
}

void halfSiblingRows(db::Database& db, const Animal& animal, const AnimalRowVisitor& each)
{
    const long s = animal.sireNo(), d = animal.damNo();
    if (!s && !d)
        return;
    // Same sire and another (or no) dam, or same dam and another (or no)
    // sire; an unknown parent is bound as Null and matches no row.
    static const QString sql = animalSelect(
        "WHERE ((Sire = ?1 AND (?2 IS NULL OR Dam IS NULL OR Dam <> ?2)) "
        "OR (Dam = ?2 AND (?1 IS NULL OR Sire IS NULL OR Sire <> ?1))) "
        "AND \"Number\" <> ?3 ORDER BY Name, \"Number\"");
    // With sire 12 and no dam, ?2 is bound as Null, so every row with Sire 12 other than the
    // animal itself matches, whatever its dam.
    eachRow(db, sql, {parentValue(s), parentValue(d), qlonglong(animal.Number)}, each);
}

void offspringRows(db::Database& db, long number, bool bySire, const AnimalRowVisitor& each)
{
    if (number < 1)
        return;
    // The condition "Number" <> ?1 keeps out a row recorded as its own parent.
    static const QString bySireSql =
        animalSelect("WHERE Sire = ?1 AND \"Number\" <> ?1 ORDER BY Name, \"Number\"");
    static const QString byDamSql = animalSelect("WHERE Dam = ?1 AND \"Number\" <> ?1 ORDER BY Name, \"Number\"");
    eachRow(db, bySire ? bySireSql : byDamSql, {qlonglong(number)}, each);
}

namespace {

// This adapts a visitor-based query to a vector by turning each row into an Animal as it is
// visited.
std::vector<Animal> collected(const std::function<void(const AnimalRowVisitor&)>& rows)
{
    std::vector<Animal> out;
    rows([&out](const db::RowReader& r) { out.push_back(animalFrom(r)); });
    return out;
}

}  // namespace

std::vector<Animal> fullSiblingRows(db::Database& db, const Animal& animal)
{
    return collected([&](const AnimalRowVisitor& each) { fullSiblingRows(db, animal, each); });
}

std::vector<Animal> halfSiblingRows(db::Database& db, const Animal& animal)
{
    return collected([&](const AnimalRowVisitor& each) { halfSiblingRows(db, animal, each); });
}

std::vector<Animal> offspringRows(db::Database& db, long number, bool bySire)
{
    return collected([&](const AnimalRowVisitor& each) { offspringRows(db, number, bySire, each); });
}

AncestorTable ancestorsOf(db::Database& db, long number, int generations)
{
    AncestorTable t = emptyTable(generations);
    ParentCache cache(db);
    QSet<long> line;
    walk(cache, t, 0, 1, number, line);
    return t;
}

AncestorTable ancestorsOfPair(db::Database& db, long sire, long dam, int generations)
{
    AncestorTable t = emptyTable(generations);
    ParentCache cache(db);
    QSet<long> line;
    walk(cache, t, 1, 1, sire, line);
    walk(cache, t, 1, 2, dam, line);
    return t;
}

// ---- Value lists ----

QStringList distinctStockValues(db::Database& db, const QString& column)
{
    return skipScan(db, QStringLiteral("Stock"), distinctColumn(column), QStringLiteral("Number"));
}

QStringList distinctValues(db::Database& db, const QString& table, const QString& column)
{
    QString name = column;
    if (name.size() > 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (table.compare(QLatin1String("Stock"), Qt::CaseInsensitive) == 0)
        return distinctStockValues(db, name);
    if (table.compare(QLatin1String("Awards"), Qt::CaseInsensitive) == 0) {
        for (const char* c : {"Award", "Judge", "Venue", "Secretary"})
            if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return skipScan(db, QStringLiteral("Awards"), QString::fromLatin1(c), QStringLiteral("Unique"));
    }
    throw db::DbError(QStringLiteral("No list of values for the field '%1' of '%2'.").arg(column, table));
}

// ---- Pick lists ----

const QString& animalsOfSexSql(bool currentOnly)
{
    // For the current stock the plain comparisons keep the read on the
    // ParentKey run of ("No", sex); the binary ones take exactly "No" and the
    // sex word from it, passing over rows that differ only in letter case.
    static const QString current =
        QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = ?1 "
                       "AND Archive = 'No' COLLATE BINARY AND Sex = ?1 COLLATE BINARY "
                       "AND Name IS NOT NULL ORDER BY Archive, Sex, Name, \"Number\"");
    static const QString all = QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Sex = ?1 COLLATE BINARY "
                                              "AND Name IS NOT NULL ORDER BY Name, \"Number\"");
    // The reference points at a function-local static, so it stays valid for the rest of the run.
    return currentOnly ? current : all;
}

std::vector<NamedNumber> animalsOfSex(db::Database& db, const QString& sexTerm, bool currentOnly)
{
    // An empty sex word would take the animals whose sex is not recorded.
    if (sexTerm.isEmpty())
        return {};
    return namedNumbers(db, animalsOfSexSql(currentOnly), {sexTerm});
}

std::vector<NamedNumber> currentStock(db::Database& db)
{
    // The first condition keeps the walk on the index run of "No"; the
    // second takes exactly "No" from it.
    return namedNumbers(db,
                        QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' "
                                       "AND Archive = 'No' COLLATE BINARY AND Name IS NOT NULL "
                                       "ORDER BY Archive, Sex, Name, \"Number\""));
}

std::optional<QString> defaultImagePath(db::Database& db, long number)
{
    // Among the images marked as the default, the one with the lowest imageno is taken; no such
    // image, or a Null Path, gives nullopt.
    const QVariant path = db.scalar(
        QStringLiteral("SELECT Path FROM Images WHERE \"Number\" = ?1 AND \"Default\" = 1 ORDER BY imageno LIMIT 1"),
        {qlonglong(number)});
    if (path.isNull())
        return std::nullopt;
    return path.toString();
}

// ---- An animal's records ----

std::vector<DiaryEntry> diaryOf(db::Database& db, long number)
{
    // The snapshot holds every row, so the loop below runs without an open reader; a Null date
    // reads as no date.
    const db::Snapshot s = db.query(QStringLiteral("SELECT \"Number\", \"Date\", \"Unique\", Notes FROM BreedNote "
                                                   "WHERE \"Number\" = ?1 ORDER BY \"Date\", \"Unique\""),
                                    {qlonglong(number)});
    std::vector<DiaryEntry> out;
    for (const QVariantList& r : s.rows())
        out.push_back(DiaryEntry{long(r.value(0).toLongLong()), dateOf(r.value(1)), long(r.value(2).toLongLong()),
                                 textOf(r.value(3))});
    return out;
}

std::vector<Mating> matingsOf(db::Database& db, long number)
{
    std::vector<Mating> out;
    // Numbers below 1 return an empty list without a query.
    if (number < 1)
        return out;
    const db::Snapshot s =
        db.query(QStringLiteral("SELECT \"Unique\", Sire, Dam, MatingDate, Birthdate FROM Matings "
                                "WHERE Sire = ?1 OR Dam = ?1 ORDER BY MatingDate, \"Unique\""),
                 {qlonglong(number)});
    // A Null Sire or Dam stays nullopt in the Mating.
    for (const QVariantList& r : s.rows())
        out.push_back(Mating{long(r.value(0).toLongLong()), numberOf(r.value(1)), numberOf(r.value(2)),
                             dateOf(r.value(3)), dateOf(r.value(4))});
    return out;
}

std::vector<Award> awardsOf(db::Database& db, long number)
{
    // The entry counts, comments and stars are read as text.
    const db::Snapshot s = db.query(
        QStringLiteral("SELECT \"Number\", \"Date\", \"Unique\", Venue, Secretary, Judge, Award, NoEntered, NoShown, "
                       "Comments, Stars, CCStars FROM Awards WHERE \"Number\" = ?1 ORDER BY \"Date\", \"Unique\""),
        {qlonglong(number)});
    std::vector<Award> out;
    for (const QVariantList& r : s.rows()) {
        Award a;
        a.Number = long(r.value(0).toLongLong());
        a.Date = dateOf(r.value(1));
        a.Unique = long(r.value(2).toLongLong());
        a.Venue = textOf(r.value(3));
        a.Secretary = textOf(r.value(4));
        a.Judge = textOf(r.value(5));
        a.Award = textOf(r.value(6));
        a.NoEntered = textOf(r.value(7));
        a.NoShown = textOf(r.value(8));
        a.Comments = textOf(r.value(9));
        a.Stars = textOf(r.value(10));
        a.CCStars = textOf(r.value(11));
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<ImageRow> imagesOf(db::Database& db, long number)
{
    const db::Snapshot s = db.query(QStringLiteral("SELECT \"Number\", imageno, Caption, Comments, \"Default\", Path "
                                                   "FROM Images WHERE \"Number\" = ?1 ORDER BY imageno"),
                                    {qlonglong(number)});
    std::vector<ImageRow> out;
    // Any nonzero Default value reads as true.
    for (const QVariantList& r : s.rows())
        out.push_back(ImageRow{long(r.value(0).toLongLong()), r.value(1).toInt(), textOf(r.value(2)),
                               textOf(r.value(3)), r.value(4).toLongLong() != 0, textOf(r.value(5))});
    return out;
}

std::vector<GeneRow> genesOf(db::Database& db, long number)
{
    // The rows are ordered by Id, so that the genes come back in a fixed order.
    const db::Snapshot s = db.query(
        QStringLiteral("SELECT StockNo, Id, allele1, allele2 FROM Genes WHERE StockNo = ?1 ORDER BY Id"),
        {qlonglong(number)});
    std::vector<GeneRow> out;
    for (const QVariantList& r : s.rows())
        out.push_back(GeneRow{long(r.value(0).toLongLong()), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt()});
    return out;
}

// ---- Writes ----

CascadeCounts deleteAnimalRecords(db::Database& db, long number, MatingSide side)
{
    // This opens no transaction of its own; deleteAnimalCascade runs it inside one together with
    // the Stock delete.
    const QVariantList key{qlonglong(number)};
    CascadeCounts c;
    c.diary = db.exec(QStringLiteral("DELETE FROM BreedNote WHERE \"Number\" = ?1"), key);
    c.awards = db.exec(QStringLiteral("DELETE FROM Awards WHERE \"Number\" = ?1"), key);
    c.genes = db.exec(QStringLiteral("DELETE FROM Genes WHERE StockNo = ?1"), key);
    c.images = db.exec(QStringLiteral("DELETE FROM Images WHERE \"Number\" = ?1"), key);
    // With None, the Matings table is left alone and the matings count stays at its default.
    switch (side) {
    case MatingSide::None:
        break;
    case MatingSide::Sire:
        c.matings = db.exec(QStringLiteral("DELETE FROM Matings WHERE Sire = ?1"), key);
        break;
    case MatingSide::Dam:
        c.matings = db.exec(QStringLiteral("DELETE FROM Matings WHERE Dam = ?1"), key);
        break;
    case MatingSide::Both:
        c.matings = db.exec(QStringLiteral("DELETE FROM Matings WHERE Sire = ?1 OR Dam = ?1"), key);
        break;
    }
    return c;
}

WriteResult addLitter(db::Database& db, const LitterSpec& litter, std::vector<long>* numbers)
{
    // An absent parent is bound as Null.
    const auto number = [](const std::optional<long>& n) { return n ? QVariant(qlonglong(*n)) : QVariant(); };
    std::vector<long> added;
    try {
        db::Transaction t(db);
        for (int i = 0; i < litter.young; ++i) {
            // The name depends on the new Number, which is known only after the insert. For
            // example, prefix "Kit" and row id 57 give the name "Kit57".
            db.exec(QStringLiteral("INSERT INTO Stock (Name, \"Type\", DOB, Colour, Breeder, Status, Archive, Sire, Dam) "
                                   "VALUES ('', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
                    {litter.Type, litter.DOB.isValid() ? QVariant(litter.DOB) : QVariant(), litter.Colour,
                     litter.Breeder, litter.Status, litter.Archive, number(litter.Sire), number(litter.Dam)});
            const long n = long(db.lastInsertRowId());
            db.exec(QStringLiteral("UPDATE Stock SET Name = ?1 WHERE \"Number\" = ?2"),
                    {litter.namePrefix + QString::number(n), qlonglong(n)});
            added.push_back(n);
        }
        // The commit is reached only when every insert and update has succeeded.
        t.commit();
    } catch (const db::DbError& e) {
        return WriteResult{false, e.message()};
    }
    // The caller's vector is written only after a successful commit; a count of young of 0 or less
    // commits nothing and leaves it empty.
    if (numbers)
        *numbers = std::move(added);
    return {};
}

WriteResult deleteAnimalCascade(db::Database& db, long number, MatingSide side, CascadeCounts* counts)
{
    try {
        db::Transaction t(db);
        // The dependent rows are deleted before the Stock row, all inside the same transaction.
        CascadeCounts c = deleteAnimalRecords(db, number, side);
        c.stock = db.exec(QStringLiteral("DELETE FROM Stock WHERE \"Number\" = ?1"), {qlonglong(number)});
        t.commit();
        // The counts are handed back only after the commit, so they are never set when the delete
        // failed.
        if (counts)
            *counts = c;
        return {};
    } catch (const db::DbError& e) {
        return WriteResult{false, e.message()};
    }
}

}  // namespace vantor::stock
