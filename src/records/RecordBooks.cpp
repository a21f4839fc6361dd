/*
 * Reads and writes an animal's record books: diary notes in BreedNote, matings, show awards,
 * pictures, and the best-award text on its Stock row, along with small text helpers for those
 * windows. Each reader runs one query and turns columns into fields by position through the row
 * builders, turning database Null into an invalid QDate, an empty string or nullopt. Each writer
 * opens a db::Transaction and commits after its statements. Writers aimed at an existing row
 * return NotFound when it is missing, the keyed saves returning before commit. Dates travel as ISO
 * text through the MStock helpers, and an invalid date is stored as Null.
 */
#include "records/RecordBooks.h"

#include "foundation/MStockText.h"

#include <QSet>

#include <cmath>

namespace vantor::records {

namespace {

QVariant dateValue(const QDate& d)
{
    // An invalid date becomes a Null parameter, so a blank date is stored as Null rather than as
    // text.
    return d.isValid() ? QVariant(MStock::Date_To_Iso(d)) : QVariant();
}

QDate dateOf(const QVariant& v)
{
    return v.isNull() ? QDate() : MStock::Iso_To_Date(v.toString());
}

QString textOf(const QVariant& v)
{
    // Null reads as an empty string, so Null and '' cannot be told apart afterwards; optText keeps
    // that difference.
    return v.isNull() ? QString() : v.toString();
}

std::optional<QString> optText(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<long> optLong(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return long(v.toLongLong());
}

DiaryRow diaryFrom(const db::Snapshot& s)
{
    // Column positions follow the BreedNote select lists: Number, Date, Unique, Notes.
    DiaryRow r;
    r.number = long(s.field(0).toLongLong());
    r.date = dateOf(s.field(1));
    r.unique = long(s.field(2).toLongLong());
    r.notes = textOf(s.field(3));
    return r;
}

MatingRow matingFrom(const db::Snapshot& s)
{
    // Positions follow the Matings select lists: Unique, Sire, Dam, MatingDate, Birthdate. Sire
    // and Dam stay nullopt when they are stored as Null.
    MatingRow r;
    r.unique = long(s.field(0).toLongLong());
    r.sire = optLong(s.field(1));
    r.dam = optLong(s.field(2));
    r.matingDate = dateOf(s.field(3));
    r.birthDate = dateOf(s.field(4));
    return r;
}

// awardFrom reads these columns by position, so changing this order means changing awardFrom to
// match.
const char* const kAwardColumns =
    "\"Number\", \"Date\", \"Unique\", Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, Stars, CCStars";

AwardRow awardFrom(const db::Snapshot& s)
{
    AwardRow r;
    r.number = long(s.field(0).toLongLong());
    r.date = dateOf(s.field(1));
    r.unique = long(s.field(2).toLongLong());
    r.venue = textOf(s.field(3));
    r.secretary = textOf(s.field(4));
    r.judge = textOf(s.field(5));
    r.award = textOf(s.field(6));
    r.noEntered = textOf(s.field(7));
    r.noShown = textOf(s.field(8));
    r.comments = textOf(s.field(9));
    r.stars = optText(s.field(10));
    r.ccStars = optText(s.field(11));
    return r;
}

QVariant optValue(const std::optional<QString>& t)
{
    return t ? QVariant(*t) : QVariant();
}

// Matches a stored date with a key date; a null key date matches Null.
const char* const kDateIs = "\"Date\" IS ?";

}  // namespace

// ---- Diary ---------------------------------------------------------------------

std::vector<DiaryRow> diaryRows(db::Database& db, long number)
{
    std::vector<DiaryRow> rows;
    // Ties on a date are broken by Unique, so the order is the same on every read.
    db::Snapshot s = db.query(
        "SELECT \"Number\", \"Date\", \"Unique\", Notes FROM BreedNote WHERE \"Number\" = ? "
        "ORDER BY \"Date\", \"Unique\"",
        {qlonglong(number)});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        rows.push_back(diaryFrom(s));
    return rows;
}

// The key's date must match as well as its Unique. The IS test lets a Null stored date match an
// invalid key date; an entry whose date has been changed since the key was taken is not found.
std::optional<DiaryRow> findDiaryEntry(db::Database& db, long number, const DiaryKey& key)
{
    db::Snapshot s = db.query(QStringLiteral("SELECT \"Number\", \"Date\", \"Unique\", Notes FROM BreedNote "
                                             "WHERE \"Number\" = ? AND \"Unique\" = ? AND ") + kDateIs,
                              {qlonglong(number), qlonglong(key.unique), dateValue(key.date)});
    if (s.eof())
        return std::nullopt;
    return diaryFrom(s);
}

// With no key, a new entry is inserted. With a key, the old entry must still match number, Unique
// and date, or the call returns NotFound.
WriteStatus saveDiaryEntry(db::Database& db, long number, const std::optional<DiaryKey>& key,
                           const QDate& date, const QString& notes)
{
    db::Transaction t(db);
    if (key) {
        std::optional<DiaryRow> old = findDiaryEntry(db, number, *key);
        if (!old)
            return WriteStatus::NotFound;
        // When the date is the same, only the notes change and the entry keeps its Unique.
        if (old->date == date) {
            db.exec("UPDATE BreedNote SET Notes = ? WHERE \"Unique\" = ?", {notes, qlonglong(old->unique)});
            t.commit();
            return WriteStatus::Done;
        }
        // When the date changed, the old row is deleted and a fresh one inserted below, with its
        // Unique left to the database.
        db.exec("DELETE FROM BreedNote WHERE \"Unique\" = ?", {qlonglong(old->unique)});
    }
    db.exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, ?, ?)",
            {qlonglong(number), dateValue(date), notes});
    t.commit();
    return WriteStatus::Done;
}

WriteStatus deleteDiaryEntry(db::Database& db, long number, const DiaryKey& key)
{
    db::Transaction t(db);
    // Number, Unique and date must all match. When no row is deleted the result is NotFound,
    // though the transaction still commits.
    const int n = db.exec(QStringLiteral("DELETE FROM BreedNote WHERE \"Number\" = ? AND \"Unique\" = ? AND ") + kDateIs,
                          {qlonglong(number), qlonglong(key.unique), dateValue(key.date)});
    t.commit();
    return n > 0 ? WriteStatus::Done : WriteStatus::NotFound;
}

int addDiaryEntries(db::Database& db, const std::vector<long>& numbers, const QDate& date, const QString& notes)
{
    // One entry per number, all with the same date and notes, in a single transaction.
    db::Transaction t(db);
    for (long n : numbers)
        db.exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, ?, ?)",
                {qlonglong(n), dateValue(date), notes});
    t.commit();
    // The count is the input's size, duplicate numbers included, not a count read back from the
    // database.
    return int(numbers.size());
}

// ---- Matings -------------------------------------------------------------------

std::vector<MatingRow> matingRows(db::Database& db, long number, bool male)
{
    std::vector<MatingRow> rows;
    // `male` chooses the column matched against number: Sire for a male, Dam otherwise.
    db::Snapshot s = db.query(male ? "SELECT \"Unique\", Sire, Dam, MatingDate, Birthdate FROM Matings "
                                     "WHERE Sire = ? ORDER BY MatingDate, \"Unique\""
                                   : "SELECT \"Unique\", Sire, Dam, MatingDate, Birthdate FROM Matings "
                                     "WHERE Dam = ? ORDER BY MatingDate, \"Unique\"",
                              {qlonglong(number)});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        rows.push_back(matingFrom(s));
    return rows;
}

std::optional<MatingRow> findMating(db::Database& db, long unique)
{
    db::Snapshot s = db.query("SELECT \"Unique\", Sire, Dam, MatingDate, Birthdate FROM Matings WHERE \"Unique\" = ?",
                              {qlonglong(unique)});
    if (s.eof())
        return std::nullopt;
    return matingFrom(s);
}

WriteStatus saveMating(db::Database& db, std::optional<long> unique, long sire, long dam, const QDate& matingDate,
                       const QDate& birthDate, const std::optional<MatingDiary>& diary)
{
    db::Transaction t(db);
    // With a Unique, every field of that mating is overwritten; without one, a new mating row is
    // inserted.
    if (unique) {
        const int n = db.exec("UPDATE Matings SET Sire = ?, Dam = ?, MatingDate = ?, Birthdate = ? WHERE \"Unique\" = ?",
                              {qlonglong(sire), qlonglong(dam), dateValue(matingDate), dateValue(birthDate),
                               qlonglong(*unique)});
        // An unknown Unique returns NotFound before any diary note is written.
        if (n == 0)
            return WriteStatus::NotFound;
    } else {
        db.exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, ?, ?)",
                {qlonglong(sire), qlonglong(dam), dateValue(matingDate), dateValue(birthDate)});
    }
    // When diary is given, two BreedNote entries are added, one for the animal and one for its
    // partner, whether the mating was updated or inserted.
    if (diary) {
        const char* sql = "INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, ?, ?)";
        // Both notes take the mating date, so an invalid mating date gives them a Null date.
        db.exec(sql, {qlonglong(diary->animal), dateValue(matingDate), diary->animalNotes});
        db.exec(sql, {qlonglong(diary->partner), dateValue(matingDate), diary->partnerNotes});
    }
    t.commit();
    return WriteStatus::Done;
}

WriteStatus deleteMating(db::Database& db, long unique)
{
    db::Transaction t(db);
    const int n = db.exec("DELETE FROM Matings WHERE \"Unique\" = ?", {qlonglong(unique)});
    t.commit();
    return n > 0 ? WriteStatus::Done : WriteStatus::NotFound;
}

QString matingDiaryText(const QString& partnerName, const QString& birthDateText)
{
    // Note the two spaces before the dash. For example, partner "X" with birth text "soon" gives
    // "Mated to X  - Due soon".
    return QStringLiteral("Mated to ") + partnerName + QStringLiteral("  - Due ") + birthDateText;
}

// ---- Awards --------------------------------------------------------------------

std::vector<AwardRow> awardRows(db::Database& db, long number)
{
    std::vector<AwardRow> rows;
    db::Snapshot s = db.query(QStringLiteral("SELECT ") + kAwardColumns +
                                  " FROM Awards WHERE \"Number\" = ? ORDER BY \"Date\", \"Unique\"",
                              {qlonglong(number)});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        rows.push_back(awardFrom(s));
    return rows;
}

std::optional<AwardRow> findAward(db::Database& db, long number, const AwardKey& key)
{
    // Matched like diary entries: the date must match as well as Unique, and IS lets a Null date
    // match an invalid key date.
    db::Snapshot s = db.query(QStringLiteral("SELECT ") + kAwardColumns +
                                  " FROM Awards WHERE \"Number\" = ? AND \"Unique\" = ? AND " + kDateIs,
                              {qlonglong(number), qlonglong(key.unique), dateValue(key.date)});
    if (s.eof())
        return std::nullopt;
    return awardFrom(s);
}

WriteStatus saveAward(db::Database& db, long number, const std::optional<AwardKey>& key, const AwardRow& row)
{
    db::Transaction t(db);
    // This order matches both the UPDATE's SET list and the INSERT's columns after Number and
    // Date.
    const QVariantList values{row.venue,     row.secretary, row.judge, row.award,
                              row.noEntered, row.noShown,   row.comments, optValue(row.stars),
                              optValue(row.ccStars)};
    if (key) {
        std::optional<AwardRow> old = findAward(db, number, *key);
        if (!old)
            return WriteStatus::NotFound;
        // The same date updates in place and keeps Unique; a changed date deletes the old row and
        // inserts a new one.
        if (old->date == row.date) {
            QVariantList p = values;
            // Unique goes last, to fill the WHERE placeholder.
            p << qlonglong(old->unique);
            db.exec("UPDATE Awards SET Venue = ?, Secretary = ?, Judge = ?, Award = ?, NoEntered = ?, NoShown = ?, "
                    "Comments = ?, Stars = ?, CCStars = ? WHERE \"Unique\" = ?",
                    p);
            t.commit();
            return WriteStatus::Done;
        }
        db.exec("DELETE FROM Awards WHERE \"Unique\" = ?", {qlonglong(old->unique)});
    }
    QVariantList p{qlonglong(number), dateValue(row.date)};
    p << values;
    db.exec("INSERT INTO Awards (\"Number\", \"Date\", Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, "
            "Stars, CCStars) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            p);
    t.commit();
    return WriteStatus::Done;
}

WriteStatus deleteAward(db::Database& db, long number, const AwardKey& key)
{
    db::Transaction t(db);
    const int n = db.exec(QStringLiteral("DELETE FROM Awards WHERE \"Number\" = ? AND \"Unique\" = ? AND ") + kDateIs,
                          {qlonglong(number), qlonglong(key.unique), dateValue(key.date)});
    t.commit();
    return n > 0 ? WriteStatus::Done : WriteStatus::NotFound;
}

QString cutToLimit(const QString& text, int length)
{
    // Text within the limit comes back as it is, with any trailing spaces kept. Longer text is cut
    // to length and then trimmed, so the result can be shorter still; for example, "Best of Breed"
    // cut to 8 gives "Best of " and then "Best of".
    if (text.size() <= length)
        return text;
    return text.left(length).trimmed();
}

QStringList clubSecretaries(db::Database& db, const QString& club)
{
    QStringList out;
    // Newest Unique first. Each secretary is kept at its first appearance, so the list holds
    // distinct names, most recent first.
    db::Snapshot s = db.query("SELECT Secretary FROM Awards WHERE Venue = ? AND Secretary IS NOT NULL "
                              "AND Secretary <> '' ORDER BY \"Unique\" DESC",
                              {club});
    for (s.moveFirst(); !s.eof(); s.moveNext()) {
        const QString sec = s.field(0).toString();
        if (!out.contains(sec))
            out << sec;
    }
    return out;
}

bool challengeRuleApplies(bool pointsOn, const QString& showPoints, const QString& award, const QString& awardOnEntry)
{
    // False when points are off, there are no show points, there is no award, or the award is the
    // same as when the entry was opened.
    if (!pointsOn || showPoints.isEmpty() || award.isEmpty() || award == awardOnEntry)
        return false;
    static const QStringList words{"CC", "C.C.", "CHALLENGE CERTIFICATE", "CHALLENGE", "CERTIFICATE"};
    // Only a whole upper-cased match counts: "cc" counts, but "CC Winner" does not.
    return words.contains(award.toUpper());
}

int totalCcStars(const std::vector<AwardRow>& rows)
{
    // Adds the leading number of each non-Null CC stars text, totalled in a long and then cut to
    // int.
    long total = 0;
    for (const AwardRow& r : rows)
        if (r.ccStars)
            total += MStock::Leading_Number(*r.ccStars);
    return int(total);
}

QStringList bestAwardChoices(const std::optional<QString>& current, const std::vector<AwardRow>& rows)
{
    QStringList out;
    // The current value, when present and even if empty, comes first; then each distinct non-empty
    // award follows in row order.
    if (current)
        out << *current;
    for (const AwardRow& r : rows)
        if (!r.award.isEmpty() && !out.contains(r.award))
            out << r.award;
    return out;
}

void saveBestAward(db::Database& db, long number, const QString& text)
{
    db::Transaction t(db);
    // Only the first 25 characters are stored. The statement's row count is not checked, so an
    // unknown number changes nothing and nothing is returned either way.
    db.exec("UPDATE Stock SET BestAward = ? WHERE \"Number\" = ?", {text.left(25), qlonglong(number)});
    t.commit();
}

std::optional<QString> bestAwardOf(db::Database& db, long number)
{
    db::Snapshot s = db.query("SELECT BestAward FROM Stock WHERE \"Number\" = ?", {qlonglong(number)});
    // nullopt both when the animal has no Stock row and when its BestAward is Null.
    if (s.eof())
        return std::nullopt;
    return optText(s.field(0));
}

// ---- Images --------------------------------------------------------------------

std::vector<ImageRow> imageRows(db::Database& db, long number)
{
    std::vector<ImageRow> rows;
    db::Snapshot s = db.query("SELECT \"Number\", imageno, Caption, Comments, \"Default\", Path FROM Images "
                              "WHERE \"Number\" = ? ORDER BY imageno",
                              {qlonglong(number)});
    for (s.moveFirst(); !s.eof(); s.moveNext()) {
        ImageRow r;
        r.number = long(s.field(0).toLongLong());
        r.imageno = long(s.field(1).toLongLong());
        r.caption = textOf(s.field(2));
        r.comments = textOf(s.field(3));
        // Any non-zero Default counts as the default picture.
        r.isDefault = s.field(4).toLongLong() != 0;
        r.path = textOf(s.field(5));
        rows.push_back(r);
    }
    return rows;
}

WriteStatus saveImage(db::Database& db, ImageRow& row, const std::vector<long>& undefault)
{
    db::Transaction t(db);
    // An imageno above 0 means an existing picture, updated in place, or NotFound when it is
    // absent.
    if (row.imageno > 0) {
        const int n = db.exec("UPDATE Images SET Caption = ?, Comments = ?, \"Default\" = ?, Path = ? "
                              "WHERE \"Number\" = ? AND imageno = ?",
                              {row.caption, row.comments, row.isDefault ? 1 : 0, row.path, qlonglong(row.number),
                               qlonglong(row.imageno)});
        if (n == 0)
            return WriteStatus::NotFound;
    } else {
        // A new picture takes one more than the animal's highest imageno, or 1 for its first; with
        // 1, 2 and 5 stored, it gets 6. The number is written back into row so the caller learns
        // it.
        row.imageno = long(db.scalar("SELECT coalesce(max(imageno), 0) + 1 FROM Images WHERE \"Number\" = ?",
                                     {qlonglong(row.number)})
                               .toLongLong());
        db.exec("INSERT INTO Images (\"Number\", imageno, Caption, Comments, \"Default\", Path) VALUES (?, ?, ?, ?, ?, ?)",
                {qlonglong(row.number), qlonglong(row.imageno), row.caption, row.comments, row.isDefault ? 1 : 0,
                 row.path});
    }
    // Clears Default on each listed picture except this one, inside the same transaction.
    for (long other : undefault)
        if (other != row.imageno)
            db.exec("UPDATE Images SET \"Default\" = 0 WHERE \"Number\" = ? AND imageno = ?",
                    {qlonglong(row.number), qlonglong(other)});
    t.commit();
    return WriteStatus::Done;
}

WriteStatus deleteImage(db::Database& db, long number, long imageno)
{
    db::Transaction t(db);
    // Nothing deleted gives NotFound; the transaction commits either way.
    const int n = db.exec("DELETE FROM Images WHERE \"Number\" = ? AND imageno = ?", {qlonglong(number), qlonglong(imageno)});
    t.commit();
    return n > 0 ? WriteStatus::Done : WriteStatus::NotFound;
}

// ---- Animals ---------------------------------------------------------------------

std::optional<AnimalBrief> animalBrief(db::Database& db, long number)
{
    db::Snapshot s = db.query("SELECT \"Number\", Name, Sex FROM Stock WHERE \"Number\" = ?", {qlonglong(number)});
    if (s.eof())
        return std::nullopt;
    AnimalBrief a;
    a.number = long(s.field(0).toLongLong());
    a.name = textOf(s.field(1));
    // Sex stays optional so that a Null sex differs from an empty one.
    a.sex = optText(s.field(2));
    return a;
}

std::vector<AnimalBrief> currentStockOfSex(db::Database& db, const QString& sex)
{
    std::vector<AnimalBrief> out;
    // Only animals marked Archive 'No' with exactly this sex text and a non-empty name, sorted by
    // name and then number.
    db::Snapshot s = db.query("SELECT \"Number\", Name, Sex FROM Stock WHERE Archive = 'No' AND Sex = ? "
                              "AND Name IS NOT NULL AND Name <> '' ORDER BY Name, \"Number\"",
                              {sex});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        out.push_back({long(s.field(0).toLongLong()), s.field(1).toString(), optText(s.field(2))});
    return out;
}

double leadingValue(const QString& text)
{
    // Takes an optional sign, digits and an optional fraction from the trimmed start and ignores
    // the rest. For example, " 12.5kg" gives 12.5 and "abc" gives 0.
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    bool ok = false;
    // A lone sign or an empty prefix fails to convert and yields 0.
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

long roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return long(std::nearbyint(value));
}

}  // namespace vantor::records
