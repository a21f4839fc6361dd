/*
 * Checks the helpers that fill a pedigree's boxes: the text lines a box shows for each style,
 * generation and position, the font each generation uses, the summary lines, which empty boxes are
 * marked when creating, and the captions. The fixture fills one entry with every field and sets
 * the sire and dam terms. It resets the application state on both sides of each test so the terms
 * do not carry over between tests.
 */
#include "pedigree/PedigreeBoxes.h"
#include "pedigree_fixture.h"

namespace vantor::test {
namespace {

using namespace pedigree;

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppState();
        app().SireTerm = "Sire";
        app().DamTerm = "Dam";
        e.Number = 7;
        e.Name = "Merlin";
        e.BestAward = "BOB";
        e.RingNo = "123";
        e.Breed = "Rex";
        e.Colour = "Black";
        e.Points = "3 Stars";
        e.GenoType = "aa B_";
    }
    void TearDown() override { resetAppState(); }
    PedigreeEntry e;
};

// Position 1 takes the sire term and 2 the dam term, and deeper generations drop lines. At
// generation 5 a box keeps one line: the colour for the colour styles, the name for the name
// styles, and the genotype for the genotype style.
TEST_F(BoxesTest, LinesFollowStyleAndGeneration)
{
    struct Case {
        int style, generation, position;
        QStringList lines;
    } cases[] = {
        {ColourBased, 1, 1, {"Sire: Merlin", "BOB", "Rex", "Black", "3 Stars"}},
        {ColourWithoutId, 3, 2, {"Dam: Merlin", "BOB", "Rex", "Black", "3 Stars"}},
        {ColourBased, 4, 1, {"Sire: Merlin", "BOB", "Black"}},
        {ColourBased, 5, 2, {"Dam: Black"}},
        {NameBased, 2, 1, {"Sire: Merlin", "BOB", "123"}},
        {NameBased, 4, 1, {"Sire: Merlin", "BOB"}},
        {NameBased, 5, 1, {"Sire: Merlin"}},
        {NameWithoutId, 2, 1, {"Sire: Merlin", "BOB"}},
        {NameWithoutId, 4, 1, {"Sire: Merlin", "BOB"}},
        {NameWithoutId, 5, 1, {"Sire: Merlin"}},
        {GenotypeAndName, 3, 1, {"Sire: Merlin", "aa B_"}},
        {GenotypeAndName, 5, 1, {"Sire: aa B_"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pedigree_Box_Lines(e, c.style, c.generation, c.position), c.lines)
            << "style " << c.style << " generation " << c.generation;
}

TEST_F(BoxesTest, OptionalFieldsAndEmptyPositions)
{
    e.BestAward.clear();
    e.Points.clear();
    // An empty best award and empty points are left out rather than printed as blank lines.
    EXPECT_EQ(Pedigree_Box_Lines(e, ColourBased, 2, 1), (QStringList{"Sire: Merlin", "Rex", "Black"}));
    EXPECT_EQ(Pedigree_Box_Lines(e, NameBased, 4, 1), (QStringList{"Sire: Merlin", "123"}))
        << "generation 4 shows the ring number when there is no best award";
    // Number -1 is an empty box, so only the dam term remains, with nothing after it.
    e.Number = -1;
    EXPECT_EQ(Pedigree_Box_Lines(e, ColourBased, 1, 2), QStringList{"Dam: "});
}

TEST_F(BoxesTest, FontsShrinkWithTheGeneration)
{
    struct Case {
        int generation;
        double base;
        const char* family;
        double size;
    } cases[] = {{1, 8.25, SansSerifFont, 8.25}, {2, 8.25, SansSerifFont, 7.25}, {3, 12, SansSerifFont, 8},
                 {4, 12, SansSerifFont, 8},      {4, 11.5, SmallFonts, 7},      {5, 11, SansSerifFont, 8},
                 {5, 10.5, SmallFonts, 6}};
    // Generation 1 keeps its base size, and generation 2 goes one point down from 8.25 to 7.25.
    // Larger bases come down to 8 in sans serif, or to 7 and 6 in SmallFonts for generations 4 and
    // 5.
    for (const Case& c : cases) {
        const BoxFont f = Pedigree_Box_Font(c.generation, c.base);
        EXPECT_EQ(f.family, QString::fromLatin1(c.family)) << c.generation << " " << c.base;
        // EXPECT_DOUBLE_EQ allows only a few units of rounding, so the sizes must match as
        // written.
        EXPECT_DOUBLE_EQ(f.size, c.size) << c.generation << " " << c.base;
    }
}

TEST_F(BoxesTest, SummaryListsTheKnownFields)
{
    // Fields come in the order name, ring number, best award, breed, colour, points. With 3 the
    // first line takes the sire term, and with 4 the dam term.
    EXPECT_EQ(Box_Summary_Lines(e, 3), (QStringList{"Sire: Merlin", "123", "BOB", "Rex", "Black", "3 Stars"}));
    e.RingNo.clear();
    e.BestAward.clear();
    e.Points.clear();
    // Cleared fields drop out, leaving three lines.
    EXPECT_EQ(Box_Summary_Lines(e, 4), (QStringList{"Dam: Merlin", "Rex", "Black"}));
}

TEST_F(BoxesTest, CreateModeMarksEmptyBoxesWithAKnownChild)
{
    PedigreeTree ped;
    // Generation g has 2^g boxes, from 2 up to 32, and all start empty with number -1.
    for (int g = 1; g <= 5; ++g)
        for (int k = 1; k <= (1 << g); ++k)
            ped.at(g, k).Number = -1;
    ped.at(1, 1).Number = 10;  // the sire is known, the dam is not
    EXPECT_FALSE(Create_Box_Marked(ped, 1, 1));
    // An empty box is marked when the animal it is a parent of is known: here the subject's dam,
    // and both parents of the known sire in box (1, 1).
    EXPECT_TRUE(Create_Box_Marked(ped, 1, 2));
    EXPECT_TRUE(Create_Box_Marked(ped, 2, 1)) << "the sire's own parents";
    EXPECT_TRUE(Create_Box_Marked(ped, 2, 2));
    EXPECT_FALSE(Create_Box_Marked(ped, 2, 3)) << "the unknown dam's parents stay plain";
    // Box (3, 1) is a parent of the unknown (2, 1), so it stays plain.
    EXPECT_FALSE(Create_Box_Marked(ped, 3, 1));
}

TEST_F(BoxesTest, TitlesAndCaption)
{
    app().PedigreeTerm = "Family Tree";
    PedigreeTitles t = Pedigree_Titles(false, 5, "Bess");
    EXPECT_EQ(t.Caption, "Family Tree For Bess");
    EXPECT_EQ(t.CertifyText, "I certify this Family Tree to be correct to the best of my knowledge");
    // true switches the caption and certify text from the pedigree term to Stud Certificate.
    t = Pedigree_Titles(true, 5, "Bess");
    EXPECT_EQ(t.Caption, "Stud Certificate For Bess");
    EXPECT_EQ(t.CertifyText, "I certify this Stud Certificate to be correct to the best of my knowledge");
    // With 0 and an empty name, the caption names a test mating.
    EXPECT_EQ(Pedigree_Titles(false, 0, "").Caption, "Family Tree For Test Mating");
}

}  // namespace
}  // namespace vantor::test
