#pragma once
// The pedigree tree: the subject (generation 0) and five generations of its
// ancestors, read from the register into one fixed array of positions.
//
// Positions: generation g holds positions 1 to 2^g; the sire of (g, k) is
// (g + 1, 2k - 1) and its dam (g + 1, 2k); generation 6 keeps only the keys
// of the parents of generation 5. The 62 boxes of the window and the sheet
// are numbered 1 to 62 through generations 1 to 5 (box 1 = (1,1), box 3 =
// (2,1), box 7 = (3,1), box 15 = (4,1), box 31 = (5,1), box 62 = (5,32)).
//
//   PedigreeTree ped;
//   if (!Load_Pedigree_Tree(db, subjectNo, -1, -1, ped)) ...subject not found...
//   ped.at(1, 1).Name   // the sire's name, "" when unknown
//
// The gathering walks generation by generation and always ends after
// generation 5, so an animal that appears in its own ancestry (a loop in
// the data) is simply shown again at each position it reaches.

#include <QString>

#include <array>
#include <functional>

namespace vantor::db {
class Database;
}

namespace vantor::pedigree {

inline constexpr int Generations = 5;   // ancestor generations gathered and shown
inline constexpr int BoxCount = 62;     // boxes of generations 1 to 5

// One position of the tree; every text is a display text ("" for Null).
struct PedigreeEntry {
    long Number = 0;       // -1: empty position; 0 only for the subject of a test mating
    QString Name, Breed, Sex, Colour, Points, BestAward, RingNo, DOB, DOD, Breeder, GenoType, Weight, Id2, Id3;
    long Sire = -1;        // -1 when Null
    long Dam = -1;
    QString ImagePath;     // the default picture, filled by the merge's image look-up

    bool empty() const { return Number == -1; }
    // Every text emptied, Sire and Dam -1 (Number and ImagePath kept).
    void clearDetails();
};

class PedigreeTree {
public:
    PedigreeTree() { clear(); }

    // Ped(g, k): g 0 to 6, k 0 to 64 (position 0 is never used).
    PedigreeEntry& at(int generation, int position) { return ped_[generation][position]; }
    const PedigreeEntry& at(int generation, int position) const { return ped_[generation][position]; }

    // As the window dimensions it: every Number 0, every text empty.
    void clear();

    // The subject's breed ("" for a test mating).
    QString SubjectBreed;

private:
    std::array<std::array<PedigreeEntry, 65>, 7> ped_;
};

// Generation and position of box 1 to 62.
struct BoxPlace {
    int generation = 0;
    int position = 0;
};
BoxPlace Get_Box_Generation(int box);
// The box showing (g, k), g 1 to 5.
int Box_Index(int generation, int position);
// The child of (g, k): (g - 1, (k + 1) / 2).
BoxPlace Child_Of(int generation, int position);

// Fills fields 1 to 16 of `entry` from the animal's row: texts empty for
// Null, DOB and DOD in app().DateFormat, the weight as "3.50 lbs" with the
// regional decimal separator as on screen ("3,50 lbs" in de_DE; a Null
// weight gives " lbs"), Sire and Dam -1 for Null, the points text
// "<total> <PointsName>" when app().PointsOn and the total is not 0. False,
// with every text empty and Sire and Dam -1, when no row has the number.
bool GetStockDetails(db::Database& db, long number, PedigreeEntry& entry);

// Gathers the whole tree. With subjectNo not 0 the subject is looked up
// into (0,1) and its parents begin generation 1; with subjectNo 0 (a test
// mating) generation 1 is the given sire and dam and the subject has no
// details. Every position of generations 1 to 5 ends either empty (-1,
// texts empty) or holding an animal that exists. `progress` runs once per
// position of generations 1 to 5 (62 times). Picture paths are cleared (the
// merge looks them up again). False when the subject is not found (nothing
// further gathered).
bool Load_Pedigree_Tree(db::Database& db, long subjectNo, long testSireNo, long testDamNo, PedigreeTree& ped,
                        const std::function<void()>& progress = {});

}  // namespace vantor::pedigree
