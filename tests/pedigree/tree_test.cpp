/*
 * Checks the pedigree tree: how box numbers map to a generation and position, how
 * Load_Pedigree_Tree fills a PedigreeTree from the Stock table, and how GetStockDetails turns one
 * row into display texts. The TreeTest fixture wraps each load so that its progress callback is
 * counted, and positions are read back with at(generation, position), where generation 0 is the
 * subject. A load reports 62 steps for generations 1 to 5, whatever the data holds, and clears
 * positions that a later load finds empty.
 */
#include "pedigree/PedigreeTree.h"
#include "pedigree_fixture.h"

#include <QDate>
#include <QLocale>

namespace vantor::test {
namespace {

using pedigree::BoxPlace;
using pedigree::PedigreeTree;

class TreeTest : public PedigreeTest {
protected:
    // Resets the count before each load so that only the steps of this load are checked. Sire and
    // dam default to -1 for the pedigree of an existing subject, while a test mating passes
    // subject 0 with both of them.
    bool gather(long subject, long sire = -1, long dam = -1)
    {
        steps = 0;
        return pedigree::Load_Pedigree_Tree(*db, subject, sire, dam, ped, [this] { ++steps; });
    }
    PedigreeTree ped;
    int steps = 0;
};

// The cases follow box = 2^g - 2 + k. For generation 4, position 16 this gives 16 - 2 + 16 = 30,
// and box 62 is the last box of generation 5. Since 2^g - 2 is even, a box and its position always
// share parity.
TEST(PedigreeBoxes, BoxNumberingFollowsGenerations)
{
    struct Case {
        int box, g, k;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {6, 2, 4}, {7, 3, 1}, {14, 3, 8},
                 {15, 4, 1}, {30, 4, 16}, {31, 5, 1}, {62, 5, 32}};
    for (const Case& c : cases) {
        const BoxPlace p = pedigree::Get_Box_Generation(c.box);
        EXPECT_EQ(p.generation, c.g) << c.box;
        EXPECT_EQ(p.position, c.k) << c.box;
        // Box_Index must invert Get_Box_Generation for every case.
        EXPECT_EQ(pedigree::Box_Index(c.g, c.k), c.box);
        EXPECT_EQ(p.position % 2, c.box % 2) << "a box and its position share parity";
    }
    // Child_Of goes one generation down, to the position halved and rounded up, so positions 5 and
    // 6 of generation 3 both lead to position 3 of generation 2.
    EXPECT_EQ(pedigree::Child_Of(3, 5).generation, 2);
    EXPECT_EQ(pedigree::Child_Of(3, 5).position, 3);
    EXPECT_EQ(pedigree::Child_Of(3, 6).position, 3);
}

TEST_F(TreeTest, GathersPositionsOverFiveGenerations)
{
    // Six generations in a straight sire line, plus a dam at (2,2).
    const long g6 = animal("G6");
    // Each new animal takes the previous one as its sire, so top ends as G1, with the sire line
    // G2, G3, G4, G5, G6 behind it.
    long top = g6;
    for (int g = 5; g >= 1; --g)
        top = animal(QStringLiteral("G%1").arg(g), top);
    const long granddam = animal("Granddam");
    // Gives G1 a dam, which lands at (2,2), the dam of the subject's sire.
    db->exec("UPDATE Stock SET Dam = ? WHERE \"Number\" = ?", {qlonglong(granddam), qlonglong(top)});
    const long subject = animal("Subject", top);

    ASSERT_TRUE(gather(subject));
    // Generations 1 to 5 hold 2+4+8+16+32 = 62 positions, with one progress step each.
    EXPECT_EQ(steps, 62);
    EXPECT_EQ(ped.at(0, 1).Name, "Subject");
    EXPECT_EQ(ped.at(1, 1).Name, "G1");
    EXPECT_TRUE(ped.at(1, 2).empty());
    EXPECT_EQ(ped.at(2, 1).Name, "G2");
    EXPECT_EQ(ped.at(2, 2).Name, "Granddam");
    EXPECT_TRUE(ped.at(2, 3).empty()) << "behind an empty position nothing is looked up";
    EXPECT_EQ(ped.at(5, 1).Name, "G5");
    // Generation 6 is not shown, but it keeps the parent keys of generation 5, so (6,1) holds G6's
    // number.
    EXPECT_EQ(ped.at(6, 1).Number, g6) << "generation 6 keeps the keys of G5's parents";
}

TEST_F(TreeTest, MissingParentsOfEveryKindGiveEmptyPositions)
{
    const long gone = animal("Gone");
    db->exec("DELETE FROM Stock WHERE \"Number\" = ?", {qlonglong(gone)});
    const long nullParents = animal("NullParents");
    // The row's parent fields are overwritten with 0 and -1, and Deleted points at a number whose
    // row is gone. Each of these cases, like NULL parents, must leave every position of
    // generations 1 to 5 empty and without a name.
    const long zero = animal("Zero", 0, 0, {{"Sire", 0}, {"Dam", -1}});
    const long deleted = animal("Deleted", gone, gone);
    for (long subject : {nullParents, zero, deleted}) {
        ASSERT_TRUE(gather(subject));
        EXPECT_EQ(steps, 62) << "the progress reaches 62 however empty the tree";
        for (int g = 1; g <= 5; ++g)
            for (int k = 1; k <= (1 << g); ++k) {
                EXPECT_TRUE(ped.at(g, k).empty()) << subject << " " << g << "," << k;
                EXPECT_TRUE(ped.at(g, k).Name.isEmpty());
            }
    }
}

// A second load into the same tree must clear a position whose animal has gone, not keep the old
// entry.
TEST_F(TreeTest, RegatheringEmptiesPositionsThatLostTheirAnimal)
{
    const long sire = animal("Sire");
    const long subject = animal("Subject", sire);
    ASSERT_TRUE(gather(subject));
    ASSERT_EQ(ped.at(1, 1).Name, "Sire");
    db->exec("UPDATE Stock SET Sire = NULL WHERE \"Number\" = ?", {qlonglong(subject)});
    ASSERT_TRUE(gather(subject));
    EXPECT_TRUE(ped.at(1, 1).empty());
    EXPECT_EQ(ped.at(1, 1).Name, "") << "no stale name in an empty box";
}

TEST_F(TreeTest, InbreedingAndLoopsShowTheAnimalAtEachPositionAndEnd)
{
    const long founder = animal("Founder");
    const long son = animal("Son", founder);
    const long daughter = animal("Daughter", founder);
    // Founder is the sire of both parents, so it shows at (2,1), the sire's sire, and again at
    // (2,3), the dam's sire.
    const long subject = animal("Subject", son, daughter);
    ASSERT_TRUE(gather(subject));
    EXPECT_EQ(ped.at(2, 1).Name, "Founder");
    EXPECT_EQ(ped.at(2, 3).Name, "Founder");

    // A loop in the data: A is its own grandsire.
    const long a = animal("A");
    const long b = animal("B", a);
    // Making B the sire of A closes a loop. The load still ends after 62 steps, and the sire line
    // alternates A, B, A.
    db->exec("UPDATE Stock SET Sire = ? WHERE \"Number\" = ?", {qlonglong(b), qlonglong(a)});
    const long child = animal("Child", a);
    ASSERT_TRUE(gather(child));
    EXPECT_EQ(steps, 62);
    EXPECT_EQ(ped.at(1, 1).Name, "A");
    EXPECT_EQ(ped.at(2, 1).Name, "B");
    EXPECT_EQ(ped.at(3, 1).Name, "A");
    EXPECT_EQ(ped.at(5, 1).Name, "A");
}

TEST_F(TreeTest, TestMatingStartsFromTheChosenPair)
{
    const long gs = animal("Grandsire");
    const long s = animal("S", gs);
    const long d = animal("D");
    // The stale name checks that a test mating resets position 0 to number 0, an empty name and an
    // empty breed.
    ped.at(0, 1).Name = "left over";
    ASSERT_TRUE(gather(0, s, d));
    EXPECT_EQ(ped.at(0, 1).Number, 0);
    EXPECT_EQ(ped.at(0, 1).Name, "");
    EXPECT_EQ(ped.SubjectBreed, "");
    EXPECT_EQ(ped.at(1, 1).Name, "S");
    EXPECT_EQ(ped.at(1, 2).Name, "D");
    EXPECT_EQ(ped.at(2, 1).Name, "Grandsire");
}

TEST_F(TreeTest, SubjectNotFoundStopsTheGathering)
{
    // 999 is no animal here, so the load returns false before any progress step.
    EXPECT_FALSE(gather(999));
    EXPECT_EQ(steps, 0);
}

TEST_F(TreeTest, EntryTextsAreDisplayTexts)
{
    AppState& a = app();
    a.PointsOn = true;
    a.PointsName = "Stars";
    const long subject = animal("Subject", 0, 0,
                                {{"RingNo", "R1"}, {"Sex", "Buck"}, {"Type", "Rex"}, {"Colour", "Black"},
                                 {"DOB", "2024-03-05"}, {"Weight", 3.5}, {"GenoType", "aa B_"},
                                 {"BestAward", "BOB"}, {"Id2", "X"}, {"Breeder", "Me"}});
    // CCStars values of '2', '1 star' and NULL add up to 3, and the word in "3 Stars" comes from
    // PointsName.
    db->exec("INSERT INTO Awards (\"Number\", CCStars) VALUES (?, '2'), (?, '1 star'), (?, NULL)",
             {qlonglong(subject), qlonglong(subject), qlonglong(subject)});
    const long heavy = animal("Heavy", 0, 0, {{"Weight", 1234}});
    const long noWeight = animal("NoWeight");

    // The weight in the regional form, with no group separator.
    const QString dp = QLocale().decimalPoint();
    pedigree::PedigreeEntry e;
    ASSERT_TRUE(pedigree::GetStockDetails(*db, subject, e));
    EXPECT_EQ(e.Name, "Subject");
    EXPECT_EQ(e.RingNo, "R1");
    EXPECT_EQ(e.Breed, "Rex");
    // The ISO date comes back as day/month/year, and a missing date of death as empty text.
    EXPECT_EQ(e.DOB, "05/03/2024");
    EXPECT_EQ(e.DOD, "");
    // The weight is shown with two decimals and the suffix " lbs". With no weight, only the suffix
    // is left.
    EXPECT_EQ(e.Weight, "3" + dp + "50 lbs");
    EXPECT_EQ(e.Points, "3 Stars");
    EXPECT_EQ(e.BestAward, "BOB");
    // A subject stored without a sire reads back as -1.
    EXPECT_EQ(e.Sire, -1);
    ASSERT_TRUE(pedigree::GetStockDetails(*db, heavy, e));
    EXPECT_EQ(e.Weight, "1234" + dp + "00 lbs");
    EXPECT_EQ(e.Points, "") << "no awards, no points text";
    ASSERT_TRUE(pedigree::GetStockDetails(*db, noWeight, e));
    EXPECT_EQ(e.Weight, " lbs");

    a.PointsOn = false;
    ASSERT_TRUE(pedigree::GetStockDetails(*db, subject, e));
    EXPECT_EQ(e.Points, "");
    // A failed lookup returns false and clears the name left over from the previous call.
    EXPECT_FALSE(pedigree::GetStockDetails(*db, 999, e));
    EXPECT_EQ(e.Name, "");
}

}  // namespace
}  // namespace vantor::test
