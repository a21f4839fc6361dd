/*
 * Converts register rows into the plain structs of the output code. Each public function runs one
 * parameterised query on the given database and passes each column through small helpers that map
 * SQL Null to nullopt, or to an invalid QDate for dates kept as ISO text. The three mating queries
 * share one reader, so they must all select Sire, Dam, MatingDate and Birthdate in that column
 * order.
 */
#include "output/OutputData.h"

#include "foundation/MStockText.h"

namespace vantor::output {

namespace {

OptText opt(const QVariant& v)
{
    // An empty string is kept as text, distinct from Null.
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QDate date(const QVariant& v)
{
    // Non-null values go through Iso_To_Date.
    return v.isNull() ? QDate() : MStock::Iso_To_Date(v.toString());
}

std::optional<long> optLong(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return long(v.toLongLong());
}

// The snapshot is taken by value and walked once from its first row.
std::vector<MatingLine> matings(db::Snapshot s)
{
    std::vector<MatingLine> out;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        out.push_back({optLong(s.field(0)), optLong(s.field(1)), date(s.field(2)), date(s.field(3))});
    return out;
}

}  // namespace

std::optional<AnimalRecord> animalRecord(db::Database& db, long number)
{
    db::Snapshot s = db.query("SELECT \"Number\", Name, RingNo, Id2, Id3, Sex, \"Type\", Colour, Breeder, Status, GenoType, "
                              "Health, Notes, DOB, DOD, Sire, Dam FROM Stock WHERE \"Number\" = ?",
                              {qlonglong(number)});
    // A number that matches no row gives nullopt rather than an empty record.
    if (s.eof())
        return std::nullopt;
    AnimalRecord a;
    a.number = long(s.field(0).toLongLong());
    // The name is read with toString, so a Null name becomes an empty QString and not nullopt.
    a.name = s.field(1).toString();
    a.ringNo = opt(s.field(2));
    a.id2 = opt(s.field(3));
    a.id3 = opt(s.field(4));
    a.sex = opt(s.field(5));
    a.type = opt(s.field(6));
    a.colour = opt(s.field(7));
    a.breeder = opt(s.field(8));
    a.status = opt(s.field(9));
    a.genoType = opt(s.field(10));
    a.health = opt(s.field(11));
    a.notes = opt(s.field(12));
    a.dob = date(s.field(13));
    a.dod = date(s.field(14));
    a.sire = optLong(s.field(15));
    a.dam = optLong(s.field(16));
    return a;
}

std::vector<DiaryLine> diaryLines(db::Database& db, long number)
{
    std::vector<DiaryLine> out;
    // "Unique" breaks ties, so entries that share a date keep a fixed order.
    db::Snapshot s = db.query("SELECT \"Date\", Notes FROM BreedNote WHERE \"Number\" = ? ORDER BY \"Date\", \"Unique\"",
                              {qlonglong(number)});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        out.push_back({date(s.field(0)), opt(s.field(1))});
    return out;
}

std::vector<MatingLine> matingLines(db::Database& db, long number, bool male)
{
    // The flag only picks which parent column is matched against the number.
    return matings(db.query(male ? "SELECT Sire, Dam, MatingDate, Birthdate FROM Matings WHERE Sire = ? "
                                   "ORDER BY MatingDate, \"Unique\""
                                 : "SELECT Sire, Dam, MatingDate, Birthdate FROM Matings WHERE Dam = ? "
                                   "ORDER BY MatingDate, \"Unique\"",
                            {qlonglong(number)}));
}

std::vector<MatingLine> matingsDue(db::Database& db, const QDate& from, const QDate& to)
{
    // Both ends are inclusive and are compared, as Date_To_Iso text, with the stored Birthdate
    // values.
    return matings(db.query("SELECT Sire, Dam, MatingDate, Birthdate FROM Matings WHERE Birthdate >= ? AND Birthdate <= ? "
                            "ORDER BY Birthdate, \"Unique\"",
                            {MStock::Date_To_Iso(from), MStock::Date_To_Iso(to)}));
}

std::vector<AwardLine> awardLines(db::Database& db, long number)
{
    std::vector<AwardLine> out;
    db::Snapshot s = db.query("SELECT \"Date\", Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, Stars, CCStars "
                              "FROM Awards WHERE \"Number\" = ? ORDER BY \"Date\", \"Unique\"",
                              {qlonglong(number)});
    // Every award column, the entry counts included, is read as optional text.
    for (s.moveFirst(); !s.eof(); s.moveNext())
        out.push_back({date(s.field(0)), opt(s.field(1)), opt(s.field(2)), opt(s.field(3)), opt(s.field(4)),
                       opt(s.field(5)), opt(s.field(6)), opt(s.field(7)), opt(s.field(8)), opt(s.field(9))});
    return out;
}

}  // namespace vantor::output
