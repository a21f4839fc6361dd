/*
 * Fills a fixed array of pedigree positions from the stock register, one generation at a time.
 * Load_Pedigree_Tree resets generations 1 to 5 and seeds generation 1 from the subject's parents
 * or from a test mating's sire and dam. It then reads each position with GetStockDetails and
 * writes that animal's sire and dam keys into the next generation, so each generation's keys are
 * set before it is walked. Get_Box_Generation, Box_Index and Child_Of convert between box numbers
 * and (generation, position).
 */
#include "pedigree/PedigreeTree.h"

#include "foundation/AppState.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "stock/Queries.h"

#include <QHash>

namespace vantor::pedigree {

void PedigreeEntry::clearDetails()
{
    Name.clear();
    Breed.clear();
    Sex.clear();
    Colour.clear();
    Points.clear();
    BestAward.clear();
    RingNo.clear();
    DOB.clear();
    DOD.clear();
    Breeder.clear();
    GenoType.clear();
    Weight.clear();
    Id2.clear();
    Id3.clear();
    // Sire and Dam go back to -1 here, so GetStockDetails only has to set the parents the row
    // actually has.
    Sire = -1;
    Dam = -1;
}

void PedigreeTree::clear()
{
    for (auto& generation : ped_)
        for (PedigreeEntry& e : generation)
            e = PedigreeEntry{};
    SubjectBreed.clear();
}

// Boxes above 30 fall through to generation 5. For box 7: 7 <= 14 gives g = 3, and the position is
// 7 - 8 + 2 = 1. For box 62: g = 5 and the position is 62 - 32 + 2 = 32.
BoxPlace Get_Box_Generation(int box)
{
    int g = 5;
    if (box <= 2)
        g = 1;
    else if (box <= 6)
        g = 2;
    else if (box <= 14)
        g = 3;
    else if (box <= 30)
        g = 4;
    return {g, box - (1 << g) + 2};
}

// This is the inverse of Get_Box_Generation: (3, 1) gives 8 - 2 + 1 = 7.
int Box_Index(int generation, int position) { return (1 << generation) - 2 + position; }

// Integer division pairs each sire and dam with one child: positions 3 and 4 of generation 3 both
// give (2, 2).
BoxPlace Child_Of(int generation, int position) { return {generation - 1, (position + 1) / 2}; }

bool GetStockDetails(db::Database& db, long number, PedigreeEntry& entry)
{
    // Clearing first means a missing row or a Null column leaves empty texts and -1 parents.
    entry.clearDetails();
    const std::optional<stock::Animal> row = stock::animalByNumber(db, number);
    if (!row)
        return false;
    const AppState& a = app();
    entry.Name = row->Name;
    entry.RingNo = row->RingNo;
    entry.Sex = row->Sex;
    entry.DOB = MStock::Format_Date(row->DOB, a.DateFormat);
    entry.DOD = MStock::Format_Date(row->DOD, a.DateFormat);
    entry.Breed = row->Type;
    entry.Colour = row->Colour;
    entry.Breeder = row->Breeder;
    entry.GenoType = row->GenoType;
    entry.Weight = (row->Weight ? MStock::decimalText(*row->Weight, 2) : QString()) + QLatin1Char(' ') + a.WeightUnit;
    entry.Id2 = row->Id2;
    entry.Id3 = row->Id3;
    if (row->Sire)
        entry.Sire = *row->Sire;
    if (row->Dam)
        entry.Dam = *row->Dam;
    entry.BestAward = row->BestAward;
    if (a.PointsOn) {
        // A total of 0 leaves Points empty from clearDetails.
        const int total = MStock::Total_Award_Points(row->Number);
        if (total != 0)
            entry.Points = QString::number(total) + QLatin1Char(' ') + a.PointsName;
    }
    return true;
}

bool Load_Pedigree_Tree(db::Database& db, long subjectNo, long testSireNo, long testDamNo, PedigreeTree& ped,
                        const std::function<void()>& progress)
{
    // Only Number, Sire, Dam and ImagePath are reset here. Texts are replaced later, either by a
    // lookup, by a copy of an earlier entry or by clearDetails.
    for (int g = 1; g <= Generations; ++g)
        for (int k = 1; k <= (1 << g); ++k) {
            PedigreeEntry& e = ped.at(g, k);
            e.Number = -1;
            e.Sire = -1;
            e.Dam = -1;
            e.ImagePath.clear();
        }

    PedigreeEntry& subject = ped.at(0, 1);
    subject.Number = subjectNo;
    // A subject number of 0 marks a test mating, whose generation 1 comes from the two test keys.
    if (subjectNo != 0) {
        if (!GetStockDetails(db, subjectNo, subject))
            return false;
        ped.SubjectBreed = subject.Breed;
        ped.at(1, 1).Number = subject.Sire;
        ped.at(1, 2).Number = subject.Dam;
    } else {
        subject.clearDetails();
        ped.SubjectBreed.clear();
        ped.at(1, 1).Number = testSireNo;
        ped.at(1, 2).Number = testDamNo;
    }

    // An animal met again at another position (inbreeding) is read once.
    QHash<long, const PedigreeEntry*> seen;
    for (int g = 1; g <= Generations; ++g) {
        for (int k = 1; k <= (1 << g); ++k) {
            if (progress)
                progress();
            PedigreeEntry& e = ped.at(g, k);
            bool found = false;
            // Null, 0 and negative keys name no animal; nothing to look up.
            if (e.Number >= 1) {
                // The stored pointers point into the tree's fixed array and stay valid for the
                // whole walk. A missing key yields null, so the register is read instead. The copy
                // brings across the earlier entry's Sire and Dam too.
                if (const PedigreeEntry* earlier = seen.value(e.Number)) {
                    e = *earlier;
                    found = true;
                } else if (GetStockDetails(db, e.Number, e)) {
                    seen.insert(e.Number, &e);
                    found = true;
                }
            }
            if (found) {
                // At generation 5 this writes into generation 6. With k at most 32, 2k is at most
                // 64, which is inside the 65 slots.
                ped.at(g + 1, 2 * k - 1).Number = e.Sire;
                ped.at(g + 1, 2 * k).Number = e.Dam;
            } else {
                // An empty position shows nothing of an animal it held before.
                e.Number = -1;
                e.clearDetails();
                ped.at(g + 1, 2 * k - 1).Number = -1;
                ped.at(g + 1, 2 * k).Number = -1;
            }
        }
    }
    return true;
}

}  // namespace vantor::pedigree
