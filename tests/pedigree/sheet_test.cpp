/*
 * Checks the pedigree sheet as drawn onto a recording surface: the landscape grid of rules and
 * generation titles, the heading, footer and certificate, the subject block, the watermark and
 * logo rectangles, and what each box prints under each style. Each fixture test builds a
 * PedigreeSheet from a SheetSetup and a tree, calls Print_Pedigree_Outline, Print_Animal_Details
 * or Print_Boxes, then reads the recorded line, text and picture ops back by kind and checks their
 * positions in grid units. The fixture's stud terms supply texts such as "Redwood Stud", "Ring No"
 * and the dd/MM/yyyy date, and settings saved inside a test feed Sheet_Setup_From_Settings and the
 * blank form.
 */
#include "pedigree/PedigreeBoxes.h"
#include "pedigree/PedigreeSheet.h"
#include "pedigree_fixture.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/print/RecordingSurface.h"
#include "support/ScriptedMessageService.h"
#include "platform/settings/Settings.h"

#include <QStandardPaths>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace vantor::test {
namespace {

using namespace pedigree;
using print::RecordingSurface;
using Kind = RecordingSurface::Kind;

// A tree with every position empty.
PedigreeTree emptyTree()
{
    // Generations 1 to 6 hold 2^g positions each, counted from 1, and Number -1 marks a position
    // empty, so 126 positions are cleared; generation 0 is left as constructed.
    PedigreeTree ped;
    for (int g = 1; g <= 6; ++g)
        for (int k = 1; k <= (1 << g); ++k)
            ped.at(g, k).Number = -1;
    return ped;
}

// Breed, colour, ring number and genotype are fixed so tests can search the text ops for "Rex",
// "Black", "R9" or "aa B_"; only the name varies.
PedigreeEntry animalEntry(const QString& name)
{
    PedigreeEntry e;
    e.Number = 1;
    e.Name = name;
    e.Breed = "Rex";
    e.Colour = "Black";
    e.RingNo = "R9";
    e.GenoType = "aa B_";
    return e;
}

class SheetTest : public PedigreeTest {
protected:
    SheetSetup setup(int generations = 5, int style = 1)
    {
        // Starts from the settings for an empty breed, then fixes every text the tests look for;
        // the two empty header lines check that an empty line still takes its height.
        SheetSetup s = Sheet_Setup_From_Settings(QString());
        s.generations = generations;
        s.style = style;
        s.certifyText = "I certify this Pedigree to be correct to the best of my knowledge";
        s.headerLines = {"Line A", "", "Line C", ""};
        s.footerLine = "Footer text";
        return s;
    }
    // The recorded text ops whose text is `text`.
    std::vector<RecordingSurface::Op> textOps(const QString& text) const
    {
        // Matches the whole text exactly, so a wrapped name is found one printed line at a time,
        // trailing blank included.
        std::vector<RecordingSurface::Op> found;
        for (const auto& op : surface.ops(Kind::Text))
            if (op.text == text)
                found.push_back(op);
        return found;
    }
    RecordingSurface::Op textOp(const QString& text) const
    {
        const auto found = textOps(text);
        // On a missing op it still returns a zeroed Text op, so the caller's field checks fail on
        // values instead of reading an empty vector.
        EXPECT_EQ(found.size(), 1u) << text.toStdString();
        if (found.empty()) {
            RecordingSurface::Op none{};
            none.kind = Kind::Text;
            return none;
        }
        return found.front();
    }
    static bool near(double a, double b) { return std::abs(a - b) < 1e-6; }
    // Direction counts: a line recorded from (x2, y2) to (x1, y1) does not match.
    bool hasLine(double x1, double y1, double x2, double y2) const
    {
        for (const auto& op : surface.ops(Kind::Line))
            if (near(op.x, x1) && near(op.y, y1) && near(op.x2, x2) && near(op.y2, y2))
                return true;
        return false;
    }
    // The boxes alone, in grid units.
    void printBoxes(const PedigreeTree& ped, int generations = 5, int style = 1)
    {
        PedigreeSheet sheet(surface, setup(generations, style), ped);
        // Print_Pedigree_Outline sets landscape itself, as GridFrameRulesAndTitles checks; this
        // helper skips the outline, so it sets the orientation before the boxes are drawn.
        surface.setOrientation(print::Orientation::Landscape);
        sheet.Print_Boxes();
    }

    RecordingSurface surface;
};

TEST_F(SheetTest, GridFrameRulesAndTitles)
{
    PedigreeSheet sheet(surface, setup(5), emptyTree());
    int steps = 0;
    sheet.Set_Progress([&] { ++steps; });
    sheet.Print_Pedigree_Outline();
    // Four progress calls for one outline at five generations.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(surface.orientation(), print::Orientation::Landscape);
    // The frame spans y 1200 to 4200, 3000 units for the boxes, with the column rules 100 units
    // apart below the heading rule at 1050.
    EXPECT_TRUE(hasLine(1, 1200, 1, 4200));
    EXPECT_TRUE(hasLine(499, 1200, 499, 4200));
    EXPECT_TRUE(hasLine(1, 1050, 499, 1050));
    EXPECT_TRUE(hasLine(1, 763, 498, 763));
    EXPECT_TRUE(hasLine(1, 2700, 499, 2700));
    EXPECT_TRUE(hasLine(100, 1050, 100, 4200));
    EXPECT_TRUE(hasLine(400, 1050, 400, 4200));
    EXPECT_FALSE(hasLine(500, 1050, 500, 4200)) << "no column rule after generation 5";
    // Generation rules, rounded halves to even.
    for (int y : {1950, 3450})
        EXPECT_TRUE(hasLine(100, y, 499, y)) << y;
    // Generation 4's rules start at x 300, at odd multiples of 3000 / 16 = 187.5: 1200 + 187.5 =
    // 1387.5 rounds to 1388 and 1200 + 562.5 = 1762.5 to 1762, the even neighbour each time.
    for (int y : {1388, 1762, 2138, 2512, 2888, 3262, 3638, 4012})
        EXPECT_TRUE(hasLine(300, y, 499, y)) << y;
    EXPECT_TRUE(hasLine(400, 1294, 499, 1294));  // 1200 + 93.75, rounded
    EXPECT_TRUE(hasLine(400, 4106, 499, 4106));
    int gen5Rules = 0;
    // A line counts when it starts at x 400 and its two ends share one y.
    for (const auto& op : surface.ops(Kind::Line))
        gen5Rules += near(op.x, 400) && near(op.y, op.y2);
    EXPECT_EQ(gen5Rules, 16);

    const auto parents = textOp("Parents");
    // Titles sit 2 units into their column and 10 below the heading rule, so generation 5's is at
    // 400 + 2 = 402.
    EXPECT_EQ(parents.x, 2);
    EXPECT_EQ(parents.y, 1060);
    EXPECT_EQ(parents.fontSize, 12);
    EXPECT_FALSE(parents.bold);
    EXPECT_EQ(textOp("G.G.G. GrandParents").x, 402);
    // The printer is left in grid units, 12 point, plain.
    EXPECT_EQ(surface.scaleWidth(), 500);
    EXPECT_FALSE(surface.fontBold());
}

TEST_F(SheetTest, ThreeGenerationsUseAWiderColumn)
{
    PedigreeSheet sheet(surface, setup(3), emptyTree());
    sheet.Print_Pedigree_Outline();
    // With three generations the right frame edge and the last column rule fall at 299 and 300
    // rather than 499 and 500, while the heading rule keeps its five-generation length.
    EXPECT_TRUE(hasLine(299, 1200, 299, 4200));
    EXPECT_TRUE(hasLine(300, 1050, 300, 4200)) << "generation 3's column rule lies on the scale's edge";
    EXPECT_TRUE(hasLine(1, 763, 498, 763)) << "the heading rule runs past the grid";
    EXPECT_TRUE(textOps("G. G. GrandParents").empty());
    for (const auto& op : surface.ops(Kind::Line))
        EXPECT_FALSE(near(op.y, 1388)) << "no generation 4 rules";
}

TEST_F(SheetTest, HeadingFooterAndCertificate)
{
    PedigreeSheet sheet(surface, setup(4), emptyTree());
    sheet.Print_Pedigree_Outline();
    // The stud name is drawn at the page origin, 32 point, bold and italic.
    const auto stud = textOp("Redwood Stud");
    EXPECT_EQ(stud.x, 0);
    EXPECT_EQ(stud.y, 0);
    EXPECT_EQ(stud.fontSize, 32);
    EXPECT_TRUE(stud.bold && stud.italic);
    const auto a = textOp("Line A");
    const auto c = textOp("Line C");
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.fontSize, 12);
    // Line C follows Line A by two line heights, the empty line between them taking one.
    EXPECT_NEAR(c.y - a.y, 2 * (a.y2 - a.y), 1e-9) << "an empty header line keeps its line";
    const auto footer = textOp("Footer text");
    EXPECT_EQ(footer.y, 4250);
    EXPECT_TRUE(footer.bold && footer.italic);

    const auto certify = textOp("I certify this Pedigree to be correct to the best of my knowledge");
    // The signature line's text is fixed by the sheet; only the certificate text comes from the
    // setup.
    const auto signature = textOp("Signed ..............................................  Date ...../...../.....");
    EXPECT_EQ(certify.y, 4210);
    EXPECT_FALSE(certify.bold);
    EXPECT_EQ(certify.x, signature.x) << "both lines start at the same x";
    // The pair is right-aligned as a block: both share a left x and the longer one ends at 495.
    EXPECT_NEAR(std::max(certify.x2, signature.x2), 495, 0.5) << "the longer line ends 5 units from the edge";
    // The signature sits 30 units below the bottom of the certificate line.
    EXPECT_NEAR(signature.y, certify.y2 + 30, 1e-9);
}

TEST(SheetPictures, WatermarkAndLogoSizes)
{
    // Fields are x, y, width, height. Stretched 2000 x 1000 on a 6000 x 4500 page: width 6000 - 10
    // = 5990, height 2995, y (4500 - 2995) / 2 = 752.5 rounded to the even 752; the tall picture
    // gives height 4490, width 2245, x 1877.5 rounded to 1878.
    EXPECT_EQ(Watermark_Rect(2000, 1000, 6000, 4500, 1), (PixelRect{5, 752, 5990, 2995}));
    EXPECT_EQ(Watermark_Rect(1000, 2000, 6000, 4500, 1), (PixelRect{1878, 5, 2245, 4490}));
    EXPECT_EQ(Watermark_Rect(1000, 500, 6000, 4500, 0), (PixelRect{2500, 2000, 1000, 500}))
        << "a picture that fits is drawn at its natural size when not stretched";
    EXPECT_EQ(Watermark_Rect(12000, 6000, 6000, 4500, 0), (PixelRect{5, 752, 5990, 2995}))
        << "one too large is fitted all the same";
    // Both logos sit at the top right: 3:1 at height 450 is 1350 wide, x 6000 - 1350; 4:1 at that
    // height would be 1800, and the expected rect is 1500 wide and 375 high instead.
    EXPECT_EQ(Logo_Rect(3, 1, 6000), (PixelRect{4650, 0, 1350, 450}));
    EXPECT_EQ(Logo_Rect(4, 1, 6000), (PixelRect{4500, 0, 1500, 375}));
}

TEST_F(SheetTest, WatermarkFollowsTheBreedAndIsFittedToThePage)
{
    QTemporaryDir dir;
    const QString general = dir.filePath("general.png");
    const QString rex = dir.filePath("rex.png");
    QImage(192, 96, QImage::Format_RGB32).save(general);
    QImage(96, 96, QImage::Format_RGB32).save(rex);
    const QString section = app().OptionsSection;
    settings::SaveSetting(app().AppRegName, section, "Watermark", general);
    settings::SaveSetting(app().AppRegName, section, "Rex Watermark", rex);

    // A breed's own "<breed> Watermark" setting wins over the general "Watermark"; a breed with
    // none gets the general one.
    EXPECT_EQ(Sheet_Setup_From_Settings("Rex").watermarkPath, rex);
    EXPECT_EQ(Sheet_Setup_From_Settings("Lop").watermarkPath, general);
    // The watermark used is stretched as the options window shows it: a
    // breed's own by its own box (unticked until saved), the general one by
    // the general box (ticked until saved).
    EXPECT_EQ(Sheet_Setup_From_Settings("Rex").watermarkStretch, "0");
    EXPECT_EQ(Sheet_Setup_From_Settings("Lop").watermarkStretch, "1");
    // Saving each stretch box flips its default, and each breed follows only its own box.
    settings::SaveSetting(app().AppRegName, section, "Rex Stretch", "1");
    settings::SaveSetting(app().AppRegName, section, "Watermark Stretch", "0");
    EXPECT_EQ(Sheet_Setup_From_Settings("Rex").watermarkStretch, "1");
    EXPECT_EQ(Sheet_Setup_From_Settings("Lop").watermarkStretch, "0");

    SheetSetup s = setup();
    s.watermarkPath = general;
    PedigreeSheet sheet(surface, s, emptyTree());
    sheet.Print_Pedigree_Outline();
    const auto pictures = surface.ops(Kind::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    // 2800 x 2000 pixels; aspect 2: height 1990 gives 3980, too wide.
    EXPECT_EQ(pictures[0].x, 5);
    EXPECT_EQ(pictures[0].y, 302);
    // x2 and y2 are the right and bottom edges, not sizes: width 2800 - 10 = 2790 gives height
    // 1395, centred at (2000 - 1395) / 2 = 302.5, rounded to the even 302.
    EXPECT_EQ(pictures[0].x2, 2795);
    EXPECT_EQ(pictures[0].y2, 302 + 1395);

    surface.clear();
    // The stretch is kept as text; "x" is no number, so the picture is left off while the outline
    // still prints.
    s.watermarkStretch = "x";
    PedigreeSheet(surface, s, emptyTree()).Print_Pedigree_Outline();
    EXPECT_TRUE(surface.ops(Kind::Picture).empty()) << "a stretch that is no number leaves the watermark off";
    EXPECT_FALSE(textOps("Parents").empty()) << "and the sheet goes on";
}

TEST_F(SheetTest, SubjectBlock)
{
    // DOB is stored as 2024-03-05 and must print in the fixture's dd/MM/yyyy form as 05/03/2024.
    const long subject = animal("Bess", 0, 0, {{"RingNo", "R1"}, {"Sex", "Doe"}, {"Type", "Rex"},
                                               {"Colour", "Blue"}, {"DOB", "2024-03-05"}});
    SheetSetup s = setup();
    s.subjectNo = subject;
    PedigreeSheet sheet(surface, s, emptyTree());
    sheet.Print_Pedigree_Outline();
    ASSERT_TRUE(sheet.Print_Animal_Details());
    const auto label = textOp("Pedigree of: ");
    EXPECT_EQ(label.x, 2);
    EXPECT_EQ(label.y, 800);
    EXPECT_TRUE(label.bold);
    const auto name = textOp("Bess");
    EXPECT_TRUE(name.italic && !name.bold);
    // The name starts where the bold label ends, in italic.
    EXPECT_EQ(name.x, label.x2);
    EXPECT_EQ(textOp("Date of Birth: ").x, 246);
    EXPECT_EQ(textOp("05/03/2024").y, 800);
    // The block has three columns, at x 2, 246 and 357, the second row one line height below the
    // first.
    EXPECT_EQ(textOp("Breed: ").x, 357);
    const auto id = textOp("Ring No: ");
    EXPECT_EQ(id.x, 2);
    // The ID label is the fixture's IdLabel1 with ": " appended.
    EXPECT_NEAR(id.y, 800 + (label.y2 - label.y), 1e-9);
    EXPECT_EQ(textOp("Sex: ").x, 246);
    EXPECT_EQ(textOp("Colour: ").x, 357);
    // Printing the details fills generation 0 of the sheet's own tree with the subject.
    EXPECT_EQ(sheet.Tree().at(0, 1).Name, "Bess");
}

TEST_F(SheetTest, SubjectBlockVariants)
{
    // Subject 0 prints "Result of Test Mating" in place of a name.
    SheetSetup s = setup(5, NameWithoutId);
    s.subjectNo = 0;
    {
        PedigreeSheet sheet(surface, s, emptyTree());
        ASSERT_TRUE(sheet.Print_Animal_Details());
        EXPECT_EQ(textOps("Result of Test Mating").size(), 1u);
        EXPECT_TRUE(textOps("Ring No: ").empty()) << "styles without ID leave the ID out";
    }
    surface.clear();
    // With the subject name turned off, a 40-character underscore line is left for a handwritten
    // name.
    s.printSubjectName = false;
    {
        PedigreeSheet sheet(surface, s, emptyTree());
        ASSERT_TRUE(sheet.Print_Animal_Details());
        EXPECT_EQ(textOps(QString(40, '_')).size(), 1u);
    }
    surface.clear();
    s.printSubjectName = true;
    // A blank form succeeds with subject 5 and still prints the label.
    s.subjectNo = 5;
    s.blank = true;
    {
        PedigreeSheet sheet(surface, s, emptyTree());
        ASSERT_TRUE(sheet.Print_Animal_Details()) << "the empty form reads no animal";
        EXPECT_EQ(textOps("Pedigree of: ").size(), 1u);
    }
}

TEST_F(SheetTest, MissingSubjectAbandonsTheJob)
{
    ScriptedMessageService msgs;
    // The scripted service expects one critical "Requested Stock Not Found" message, answered with
    // an empty reply.
    msgs.expect("Requested Stock Not Found", ui::vbCritical, "");
    SheetSetup s = setup();
    s.subjectNo = 999;
    PedigreeSheet sheet(surface, s, emptyTree());
    sheet.Print_Pedigree_Outline();
    EXPECT_FALSE(sheet.Print_Animal_Details());
    // A missing subject makes Print_Animal_Details return false and kill the print job once.
    EXPECT_EQ(surface.jobsKilled(), 1);
}

TEST(SheetChampions, ChampionAndBestAwardTests)
{
    struct Case {
        const char* name;
        bool champion;
    } names[] = {{"CH. Redwood", true},   {"Grand Champion Bess", true}, {"Ch Merlin", true},
                 {"Old Ch. Rex", true},   {"Merlin CH", false},          {"Champion", false},
                 {"Chestnut", false},     {"The CH Star", true}};
    for (const Case& c : names)
        EXPECT_EQ(Is_Champion_Name(c.name), c.champion) << c.name;

    struct Award {
        const char* award;
        bool best;
        const char* upper;
    } awards[] = {{"Best in Show", true, "BEST IN SHOW"}, {"Best", false, "BEST"},
                  {"Reserve Champion Doe", true, "RESERVE CHAMPION DOE"}, {"BOB", false, "BOB"}};
    for (const Award& a : awards) {
        QString text = a.award;
        EXPECT_EQ(Is_Best_Award(text), a.best) << a.award;
        // Is_Best_Award upper-cases its argument in place whatever its answer.
        EXPECT_EQ(text, a.upper);
    }
}

TEST_F(SheetTest, EmptyPositionPrintsOnlyItsLabel)
{
    printBoxes(emptyTree());
    // Five generations hold 2 + 4 + 8 + 16 + 32 = 62 positions, one label each and nothing else.
    EXPECT_EQ(surface.ops(Kind::Text).size(), 62u);
    // Labels come out by generation and then position, so index 1 is generation 1's dam, 5 units
    // into the frame below the rule at 2700.
    const auto dam = surface.ops(Kind::Text)[1];
    EXPECT_EQ(dam.text, "Dam: ");
    EXPECT_NEAR(dam.x, 3, 1e-6);
    EXPECT_NEAR(dam.y, 2705, 1e-6);
    EXPECT_EQ(dam.fontSize, 14);
    EXPECT_TRUE(dam.bold);
    // Index 61 is generation 5's last position: 1205 + 93.75 x 31 = 4111.25, printed at 8 point
    // against generation 1's 14.
    const auto last = surface.ops(Kind::Text)[61];
    EXPECT_NEAR(last.x, 403, 1e-6);
    EXPECT_NEAR(last.y, 4111, 1e-6);  // 1205 + 93.75 x 31 = 4111.25, rounded
    EXPECT_EQ(last.fontSize, 8);
}

TEST_F(SheetTest, GenerationOneColourStyleWithABestAward)
{
    PedigreeTree ped = emptyTree();
    ped.at(1, 1) = animalEntry("Merlin");
    ped.at(1, 1).BestAward = "Best in Show";
    ped.at(1, 1).Points = "3 Stars";
    printBoxes(ped, 5, ColourBased);
    const auto name = textOp("Merlin");
    EXPECT_EQ(name.color, QColor(255, 0, 0));
    EXPECT_EQ(name.x, 5);
    EXPECT_EQ(name.y, 1755);
    const auto award = textOp("BEST IN SHOW");
    // The award is upper-cased, black and plain, while the name above it is red.
    EXPECT_EQ(award.color, QColor(0, 0, 0));
    EXPECT_FALSE(award.bold);
    const auto breed = textOp("Rex");
    EXPECT_EQ(breed.y, 2305);
    EXPECT_TRUE(breed.italic);
    // The colour line starts where the italic breed line ends.
    EXPECT_NEAR(textOp("Black").y, breed.y2, 0.5);
    EXPECT_EQ(textOps("3 Stars").size(), 1u);
}

TEST_F(SheetTest, NamesAreWrappedAndFittedToTheColumn)
{
    // Three generations: a 14 point character is exactly 3 grid units, so
    // 31 characters are exactly the limit of 93.
    PedigreeTree ped = emptyTree();
    const QString exact = "Aaaaaaaaaa Bbbbbbbbbb Ccccccccc";
    ASSERT_EQ(exact.size(), 31);
    ped.at(1, 1) = animalEntry(exact);  // exactly the limit: wrapped at its last blank
    ped.at(1, 2) = animalEntry("Supercalifragilisticexpialidocious Doe");
    printBoxes(ped, 3, NameBased);
    const auto first = textOp("Aaaaaaaaaa Bbbbbbbbbb ");
    const auto second = textOp("Ccccccccc");
    EXPECT_NEAR(first.x, 5, 1e-6);
    EXPECT_NEAR(second.x, 5, 1e-6);
    // The wrapped line starts at the same x, directly below the first.
    EXPECT_NEAR(second.y, first.y2, 0.5);
    // The first word alone is too wide: an empty first line, the whole
    // name on the second, not fitted.
    EXPECT_EQ(textOps("Supercalifragilisticexpialidocious Doe").size(), 1u);
    // No 33-character cut of the long word is printed.
    EXPECT_TRUE(textOps("Supercalifragilisticexpialidociou").empty());
}

TEST_F(SheetTest, OneWordNameIsCutAndTheTreeIsLeftAlone)
{
    PedigreeTree ped = emptyTree();
    ped.at(2, 1) = animalEntry(QString(40, 'W'));
    ped.at(2, 1).BestAward = "Best of Breed";
    printBoxes(ped, 5, ColourBased);
    // Generation 2, 12 point in a 500-unit scale: 21 characters fit below 93.
    EXPECT_EQ(textOps(QString(21, 'W')).size(), 1u);
    EXPECT_EQ(textOps("BEST OF BREED").size(), 1u);
    // The sheet prints from its own copy: the caller's name stays uncut and its award keeps its
    // case.
    EXPECT_EQ(ped.at(2, 1).Name, QString(40, 'W')) << "the caller's tree keeps its texts";
    EXPECT_EQ(ped.at(2, 1).BestAward, "Best of Breed");
}

TEST_F(SheetTest, LaterGenerationsPrintFewerLines)
{
    PedigreeTree ped = emptyTree();
    ped.at(3, 1) = animalEntry("Short");
    ped.at(3, 1).Points = "2 Stars";
    ped.at(3, 2) = animalEntry("Long Name That Wraps Over");
    ped.at(3, 2).Points = "4 Stars";
    ped.at(4, 1) = animalEntry("Ring");
    ped.at(4, 2) = animalEntry("Wrapped Name Wrapped Name Wrapped");
    ped.at(5, 1) = animalEntry("Hidden");
    printBoxes(ped, 5, ColourBased);
    // In a colour style, generation 3's points fit below a one-line name only.
    EXPECT_EQ(textOps("2 Stars").size(), 1u) << "room for the points below a one-line name";
    EXPECT_TRUE(textOps("4 Stars").empty()) << "a wrapped name pushes the points out";
    EXPECT_TRUE(textOps("Hidden").empty()) << "generation 5 of a colour style shows the colour only";

    surface.clear();
    printBoxes(ped, 5, NameBased);
    const auto ring = textOps("R9");
    // Box (4,1): one-line name, the ring number fits below; box (4,2): the
    // name wraps and leaves no room. Generation 3 prints its ring numbers too.
    int gen4Rings = 0;
    for (const auto& op : ring)
        gen4Rings += op.x == 305;
    EXPECT_EQ(gen4Rings, 1);
    EXPECT_EQ(textOps("Hidden").size(), 1u);

    surface.clear();
    printBoxes(ped, 5, GenotypeAndName);
    int genotypes = 0;
    for (const auto& op : surface.ops(Kind::Text))
        if (op.text == "aa B_") {
            ++genotypes;
            EXPECT_EQ(op.fontSize, 10);
        }
    // Each of the five filled boxes, across generations 3 to 5, prints its genotype at 10 point.
    EXPECT_EQ(genotypes, 5);
}

TEST_F(SheetTest, PdfSheetReadsBack)
{
    // The PDF is read back with pdftotext, so the test is skipped where it is missing.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sheet.pdf");
    auto printer = print::QtPrintSurface::forPdf(pdf);
    PedigreeTree ped = emptyTree();
    ped.at(1, 1) = animalEntry("Merlin");
    ped.at(1, 2) = animalEntry("Bess");
    SheetSetup s = setup();
    PedigreeSheet sheet(*printer, s, ped);
    sheet.Print_Pedigree_Outline();
    ASSERT_TRUE(sheet.Print_Animal_Details());
    sheet.Print_Boxes();
    // endDoc finishes the file; its error message explains a failure.
    ASSERT_TRUE(printer->endDoc()) << printer->errorMessage().toStdString();

    QProcess p;
    // "-layout" keeps the page layout and "-" sends the text to standard output; the wait allows
    // 20 seconds.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* expected : {"Redwood Stud", "Parents", "Grandparents", "G.G.G. GrandParents", "Merlin", "Bess",
                                 "Result of Test Mating", "I certify this Pedigree", "Footer text"})
        EXPECT_TRUE(text.contains(expected)) << expected;
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

TEST_F(SheetTest, BlankFormHasTheOutlineAndEmptyLabelsOnly)
{
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Header_0", "Top line");
    // CurrentStockNo names no animal, yet the blank form prints without killing the job, unlike a
    // missing subject on a full sheet.
    app().CurrentStockNo = 999;  // no such animal: the form reads none
    Print_Blank_Pedigree_Form(surface, 4);
    // The form records its generation count and blank mode in the application state.
    EXPECT_EQ(app().PedigreeGenerations, 4);
    EXPECT_TRUE(app().BlankPedigree);
    EXPECT_EQ(surface.jobsKilled(), 0);
    // Header_0 in the options section becomes the first header line.
    EXPECT_EQ(textOps("Top line").size(), 1u);
    EXPECT_EQ(textOps("G. G. GrandParents").size(), 1u);
    EXPECT_TRUE(textOps("G.G.G. GrandParents").empty());
    EXPECT_EQ(textOps("Pedigree of: ").size(), 1u);
    EXPECT_EQ(textOps("I certify this Pedigree to be correct to the best of my knowledge").size(), 1u);
    // No "Sire: " label, so no boxes were printed.
    EXPECT_TRUE(textOps("Sire: ").empty()) << "no boxes";
}

TEST_F(SheetTest, BlankFormNamesNoSubjectWhateverAnimalIsCurrent)
{
    const long bess = animal("Bess", 0, 0, {{"RingNo", "R1"}, {"Type", "Rex"}});
    // 0: at start-up, after a test mating or a click in the litter grid.
    for (long current : {0L, bess}) {
        surface.clear();
        app().CurrentStockNo = current;
        Print_Blank_Pedigree_Form(surface, 3);
        EXPECT_EQ(textOps("Pedigree of: ").size(), 1u) << current;
        EXPECT_TRUE(textOps("Result of Test Mating").empty()) << current;
        for (const char* value : {"Bess", "R1", "Rex"})
            EXPECT_TRUE(textOps(value).empty()) << current << " " << value;
    }
}

}  // namespace
}  // namespace vantor::test
