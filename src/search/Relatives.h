#pragma once
// The relatives of an animal for the record's "&Breeding" tab: its full
// siblings, half siblings and offspring (each list in name order, as many
// as there are) and a short pedigree of six boxes (sire, dam, sire's sire,
// sire's dam, dam's sire, dam's dam). One detail, named by the Show choice,
// stands beside each name; an archive filter and a sex filter narrow the
// lists. Loading reads the database once per animal shown; the filters and
// the Show choice work on what was loaded.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::search {

struct RelativeRec {
    QString Number, Name, Sex, Archive, RingNo, Type, DOB, Colour, Breeder, GenoType, BestAward, Id2, Id3,
        WeightText;
};

struct RelativesData {
    std::array<std::vector<RelativeRec>, 3> lists;  // 0 full siblings, 1 half siblings, 2 offspring
    std::array<RelativeRec, 6> pedigree;            // the six boxes; an empty Number: no animal
};

// Reads the relatives of animal `number` (none when it does not exist):
// the siblings and offspring with one shared query per list, whole rows in
// name order, and each box of the short pedigree with one look-up by number.
RelativesData Read_Relatives(db::Database& db, long number);

// The animal whose relatives are read, as far as the reading needs it.
struct RelativesSubject {
    long number = 0;
    std::optional<long> sire, dam;  // as stored: Null, or a value below 1, is no parent
    QString sex;
};
// The same for an animal already in hand (the record shown): its own row is
// not read again.
RelativesData Read_Relatives(db::Database& db, const RelativesSubject& subject);

// The Show list: the fixed choices and the open type's identifier labels,
// each once, sorted.
QStringList Show_Choices();

// The field of `rec` that the Show choice names (by its upper-case text,
// first match: "SEX", the identifier labels, "DATE OF BIRTH", "BREED",
// "COLOUR", "BREEDER", "GENOTYPE", "WEIGHT", "BEST AWARD"), without blanks
// at its ends; empty for anything else.
QString Show_Field(const RelativeRec& rec, const QString& show);

// Sex filter: 0 both, 1 the male term, 2 the female term (exact comparison).
bool Relative_Shown(const RelativeRec& rec, bool includeArchive, int sexOption);

}  // namespace vantor::search
