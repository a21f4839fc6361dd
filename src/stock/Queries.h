#pragma once
// The queries the subsystems share. Each takes the database it works on and
// runs bound, indexed SQL; none moves a data control. Database errors pass
// to the caller as db::DbError.

#include "platform/db/Database.h"
#include "stock/Rows.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vantor::stock {

// ---- Animals ----
std::optional<Animal> animalByNumber(db::Database& db, long number);
// Animals for the given numbers, in the order given; numbers not found are left out.
std::vector<Animal> animalsByNumbers(db::Database& db, const std::vector<long>& numbers);
// Name by number; empty optional when no row has it (number < 1 also gives none).
std::optional<QString> nameOf(db::Database& db, long number);

struct Parents {
    std::optional<Animal> sire, dam;
};
Parents parentsOf(db::Database& db, const Animal& animal);

// Offspring: every animal naming `number` as sire, then every animal naming it
// as dam, each group in Number order. Below 1: none.
std::vector<long> offspringOf(db::Database& db, long number);
// Whether any animal names `number` as sire or dam (one indexed probe).
bool hasOffspring(db::Database& db, long number);
// Offspring of one pair (Sire = sire and Dam = dam), in Number order.
std::vector<long> offspringOfPair(db::Database& db, long sire, long dam);
// The relatives as whole rows, each list in name order (then Number), one
// statement each: the full siblings (same sire and same dam, both >= 1), the
// half siblings (exactly one parent >= 1 in common, whatever the other one),
// and the offspring naming `number` as sire (`bySire`) or as dam. The animal
// itself is never among them.
std::vector<Animal> fullSiblingRows(db::Database& db, const Animal& animal);
std::vector<Animal> halfSiblingRows(db::Database& db, const Animal& animal);
std::vector<Animal> offspringRows(db::Database& db, long number, bool bySire);

// The same rows and the look-up by number, each row handed to `each` on the
// reader as it stands there, for a caller that takes only what it needs:
// the columns in the order of AnimalColumn. The look-up returns whether the
// row was found.
enum AnimalColumn : int {
    ColNumber, ColName, ColRingNo, ColId2, ColId3, ColSex, ColType, ColColour, ColBreeder, ColStatus, ColArchive,
    ColDOB, ColDOD, ColSire, ColDam, ColGenoType, ColWeight, ColHealth, ColNotes, ColBestAward
};
using AnimalRowVisitor = std::function<void(const db::RowReader&)>;
bool animalByNumber(db::Database& db, long number, const AnimalRowVisitor& each);
void fullSiblingRows(db::Database& db, const Animal& animal, const AnimalRowVisitor& each);
void halfSiblingRows(db::Database& db, const Animal& animal, const AnimalRowVisitor& each);
void offspringRows(db::Database& db, long number, bool bySire, const AnimalRowVisitor& each);
// A date as Stock stores it (ISO text YYYY-MM-DD); anything else is no date.
QDate storedDate(const QString& text);

// Ancestors by pedigree position. generations[g] holds 2^g entries for
// generation g (generation 0 is the subject); the sire of position k (1-based)
// of generation g is position 2k-1 of generation g+1, its dam position 2k.
// An entry is the ancestor's Number, or 0 where unknown (Null, below 1, or a
// number no row has). A loop in the data ends at the repeated animal's
// parents (they are left unknown), so the walk always ends. `generations`
// counts the generations of ancestors: the table holds generations 0 to
// `generations` (1: the parents; below 0 counts as 0).
struct AncestorTable {
    std::vector<std::vector<long>> generations;
    long at(int generation, int position) const;  // 0 when out of range
};
AncestorTable ancestorsOf(db::Database& db, long number, int generations);
// The same for a mating: generation 0 holds one unknown entry (0), generation 1
// the sire and dam given.
AncestorTable ancestorsOfPair(db::Database& db, long sire, long dam, int generations);

// ---- Value lists ----
// Distinct non-empty values of one column of Stock (letter case ignored in
// every alphabet, by ucase; the spelling of the first in index order),
// ascending. `column` must be one
// of: Type, Colour, Breeder, Status, Sex, Archive (anything else throws).
QStringList distinctStockValues(db::Database& db, const QString& column);
// The same for a column of Awards (Award, Judge, Venue, Secretary; ties by
// Unique), or of Stock; `table` is "Stock" or "Awards" (anything else throws).
QStringList distinctValues(db::Database& db, const QString& table, const QString& column);

// ---- Pick lists ----
struct NamedNumber {
    QString name;
    long number = 0;
    bool operator==(const NamedNumber&) const = default;
};
// The animals whose Sex is exactly `sexTerm` (letter case counts), with a
// name, by name then Number; with `currentOnly`, only those whose Archive is
// exactly "No". An empty sex word gives none.
std::vector<NamedNumber> animalsOfSex(db::Database& db, const QString& sexTerm, bool currentOnly);
// The statement animalsOfSex runs (the sex word bound as ?1), giving Name
// and Number, for a reader that takes the rows itself.
const QString& animalsOfSexSql(bool currentOnly);
// The current stock (Archive exactly "No") with a name, by Sex, then name.
std::vector<NamedNumber> currentStock(db::Database& db);
// Path of the animal's first default image (imageno order); empty optional
// when it has none or the path is Null.
std::optional<QString> defaultImagePath(db::Database& db, long number);

// ---- An animal's records ----
std::vector<DiaryEntry> diaryOf(db::Database& db, long number);      // Date, then Unique; Null dates first
std::vector<Mating> matingsOf(db::Database& db, long number);        // as sire or as dam, MatingDate then Unique
std::vector<Award> awardsOf(db::Database& db, long number);          // Date, then Unique
std::vector<ImageRow> imagesOf(db::Database& db, long number);       // imageno order
std::vector<GeneRow> genesOf(db::Database& db, long number);         // Id order

// ---- Writes that are one transaction ----
struct WriteResult {
    bool ok = true;
    QString error;   // the database's message when !ok; nothing was changed then
};
// Which matings go with a deleted animal: those naming it as sire, as dam,
// either, or none.
enum class MatingSide { None, Sire, Dam, Both };

// Rows removed from each table by a cascade delete.
struct CascadeCounts {
    int diary = 0;    // BreedNote
    int awards = 0;   // Awards
    int genes = 0;    // Genes
    int images = 0;   // Images
    int matings = 0;  // Matings
    int stock = 0;    // Stock
};

// Deletes the animal and its diary, awards, genes, images and matings (by its
// side: by default every mating naming it as sire or dam).
WriteResult deleteAnimalCascade(db::Database& db, long number, MatingSide side = MatingSide::Both,
                                CascadeCounts* counts = nullptr);
// A litter written at once: `young` animals sharing these fields, each
// named `namePrefix` followed by its own Number; Sex, Weight and the rest
// left at their defaults.
struct LitterSpec {
    int young = 0;
    QString namePrefix;
    QString Type, Colour, Breeder, Status, Archive;
    QDate DOB;                        // null: no date
    std::optional<long> Sire, Dam;    // stored as given (-1: the blank entry)
};
// Adds the litter in one transaction; `numbers` (when given) receives the
// new Numbers in order. On failure not one young is kept.
WriteResult addLitter(db::Database& db, const LitterSpec& litter, std::vector<long>* numbers = nullptr);

// The rows recorded about an animal, without its Stock row, in this order:
// BreedNote and Awards by Number, Genes by StockNo, Images by Number, then the
// matings of `side`. For a caller that removes the Stock row itself within
// its own transaction; throws db::DbError.
CascadeCounts deleteAnimalRecords(db::Database& db, long number, MatingSide side);

}  // namespace vantor::stock
