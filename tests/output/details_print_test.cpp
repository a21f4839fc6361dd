// The animal details printout on the recording surface: the general block's
// rows, the record sections and their page breaks, and the two column
// routines.

#include "output/DetailsPrint.h"
#include "output/FmPrint.h"
#include "output_fixture.h"
#include "support/JobEnd.h"

#include <QCheckBox>

#include <cmath>

namespace vantor::output {
namespace {

using Kind = print::RecordingSurface::Kind;
using test::OutputTest;

// all() ticks all eight print choices.
class DetailsPrintTest : public OutputTest {
protected:
    PrintChoice all() { return {true, true, true, true, true, true, true, true}; }
};

TEST_F(DetailsPrintTest, GeneralBlockRowsAndDeathDateBesideTheBirthDate)
{
    const long sire = addAnimal({{"Name", "Big Sire"}});
    // The dam number 999 has no animal behind it, so its name prints as "Not Found". The empty
    // genotype, empty notes and null health test what is left out.
    const long rex = addAnimal({{"Name", "Rex"}, {"Type", "Netherland"}, {"RingNo", "R1"}, {"Sex", "Buck"},
                                {"Colour", "Black"}, {"Sire", qlonglong(sire)}, {"Dam", 999},
                                {"DOB", "2023-01-02"}, {"DOD", "2024-02-03"}, {"Status", "Show"}, {"Breeder", "Me"},
                                {"GenoType", ""}, {"Health", QVariant()}, {"Notes", ""}});
    app().CurrentStockName = "Rex";
    // endOf runs the printout and reports whether it finished. The last test shows it giving false
    // when the job cannot start.
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(rec(), rex, {true, true, true, false, false, false, false, false}, {}, done); }));

    const auto breed = textOp("Breed");
    EXPECT_EQ(breed.x, 2);
    EXPECT_TRUE(breed.italic);
    EXPECT_FALSE(breed.bold);
    const auto value = textOp("Netherland");
    EXPECT_EQ(value.y, breed.y);
    // Left column labels start at 2 and their values at 21. Right column labels start at 120 and
    // their values at 145.
    EXPECT_EQ(value.x, 21);
    EXPECT_TRUE(value.bold);
    EXPECT_EQ(textOp("Ring No").x, 120);
    EXPECT_EQ(textOp("R1").x, 145);
    EXPECT_EQ(textOp("Big Sire").x, 21);
    EXPECT_EQ(textOp("Not Found").x, 21) << "a dam number without an animal";
    const auto dob = textOp("Date of Birth");
    const auto to = textOp("To ");
    // The date of death sits on the birth date's row, with "To " at 168, and prints as
    // day/month/year.
    EXPECT_EQ(to.x, 168);
    EXPECT_EQ(to.y, dob.y);
    EXPECT_EQ(textOp("03/02/2024").y, dob.y);
    // A 12-point line is 4.8 units.
    EXPECT_DOUBLE_EQ(textOp("Dam").y, dob.y + 4.8) << "the next row starts one 12-point line below";
    EXPECT_FALSE(printed("Genotype")) << "an empty genotype leaves the right column empty";
    EXPECT_FALSE(printed("Health")) << "Null health prints nothing";
    EXPECT_FALSE(printed("Notes"));
    // Heading rule, block rule and the rule after the (empty) notes.
    EXPECT_EQ(rec().ops(Kind::Line).size(), 3u);
}

TEST_F(DetailsPrintTest, LongValuesShrinkButNotBelowEightPoints)
{
    // The Type value is 45 characters and the RingNo value 25. Both still fit at the row's 10
    // points.
    const long a = addAnimal({{"Name", "A"}, {"Type", QString(45, 'W')}, {"RingNo", QString(25, 'N')}});
    test::endOf([&](auto done) { Print_Stock_Details(rec(), a, {true, false, false, false, false, false, false, false}, {}, done); });
    EXPECT_EQ(textOp(QString(45, 'W')).fontSize, 10) << "45 characters are under 99 units at 10 pt";
    EXPECT_EQ(textOp(QString(25, 'N')).fontSize, 10);

    // Clearing the recording makes textOp see only the second printout.
    rec().clear();
    const long b = addAnimal({{"Name", "B"}, {"Type", QString(80, 'W')}});
    test::endOf([&](auto done) { Print_Stock_Details(rec(), b, {true, false, false, false, false, false, false, false}, {}, done); });
    // An 80-character value would need to go below 8 points, so it stops at 8.
    EXPECT_EQ(textOp(QString(80, 'W')).fontSize, 8);
}

TEST_F(DetailsPrintTest, GenotypePrintsWholeAtTheRowsSizeWrappedBetweenGenes)
{
    // "B _" and "_f" are genes with an unknown allele, and a wrap must not split them.
    const QString geno = "Aa B _ Cc Dd Ee _f Gg Hh Ii Jj Kk Ll Mm Nn";
    const long a = addAnimal({{"Name", "A"}, {"Breeder", "Hillside"}, {"GenoType", geno}});
    test::endOf([&](auto done) { Print_Stock_Details(rec(), a, {true, false, false, false, false, false, false, false}, {}, done); });
    const auto breeder = textOp("Hillside");
    QStringList lines;
    double y = breeder.y;
    // Only text at the right value column (x 145), from the breeder row down, counts as genotype
    // lines. Each one must step down 4.8 units from the line before.
    for (const auto& op : rec().ops(Kind::Text)) {
        if (op.x != 145 || op.y < breeder.y)
            continue;
        EXPECT_EQ(op.fontSize, 12) << op.text.toStdString();
        EXPECT_TRUE(op.bold);
        EXPECT_LE(op.x2, 199) << op.text.toStdString() << " runs past the page";
        EXPECT_DOUBLE_EQ(op.y, y) << "one line under the other";
        y += 4.8;
        lines << op.text;
    }
    ASSERT_GE(lines.size(), 2) << "too long for one line of its column";
    EXPECT_EQ(lines.join(' '), geno) << "nothing cut or lost";
    EXPECT_TRUE(lines.first().startsWith("Aa B _")) << "a gene with an unknown allele stays whole";
    EXPECT_EQ(textOp("Genotype").y, breeder.y);
    // The rule comes under the last genotype line.
    EXPECT_DOUBLE_EQ(rec().ops(Kind::Line).back().y, y + 2);
}

TEST(GenotypeLines, BreakOnlyBetweenGenes)
{
    print::RecordingSurface s;
    s.setScale(0, 0, 200, 280);
    // Cases such as "Aa Bb" are 5 characters, which is 10 units at this size. At width 10 that
    // keeps "Aa Bb" and moves "Cc" on. Extra spaces collapse, and an empty genotype gives no
    // lines.
    s.setFontSize(10);  // 2 units a character
    const struct {
        const char* genotype;
        double width;
        QStringList lines;
    } cases[] = {
        {"Aa Bb", 20, {"Aa Bb"}},
        {"Aa Bb Cc", 10, {"Aa Bb", "Cc"}},
        {"Aa B _ Cc", 12, {"Aa B _", "Cc"}},
        {"_a B _", 2, {"_a", "B _"}},            // a gene wider than the width stays whole
        {"  Aa   Bb ", 40, {"Aa Bb"}},
        {"", 40, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Genotype_Lines(s, c.genotype, c.width), c.lines) << c.genotype;
}

TEST_F(DetailsPrintTest, SectionsPrintOnlyWithRowsAndPartnerAndDatesStayInsideTheirColumns)
{
    const long rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    // The 90-character doe name tests that a partner name is kept inside its column. The second
    // mating has no dam at all.
    const long doe = addAnimal({{"Name", QString(90, 'D')}, {"Sex", "Doe"}});
    exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '2024-01-01', '2024-02-01')",
         {qlonglong(rex), qlonglong(doe)});
    exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, NULL, '2024-01-05', '2024-02-05')",
         {qlonglong(rex)});
    exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2024-03-01', 'Weighed')", {qlonglong(rex)});
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(rec(), rex, all(), {}, done); }));

    EXPECT_TRUE(printed("Matings"));
    EXPECT_EQ(textOp("Dam").x, 62) << "a male's partners are dams";
    EXPECT_EQ(textOp("01/01/24").x, 2);
    EXPECT_EQ(textOp("01/02/24").x, 32);
    for (const auto& op : rec().ops(Kind::Text))
        EXPECT_LE(op.x + op.text.size() * op.fontSize * 0.2, 199.001) << op.text.toStdString();
    EXPECT_TRUE(printed("Diary"));
    EXPECT_EQ(textOp("Weighed").x, 21);
    EXPECT_FALSE(printed("Awards")) << "no awards: no title";
}

TEST_F(DetailsPrintTest, AwardsRowWithSecretaryAndLongClubUsesTwoLines)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    const long rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    // The first award has a venue long enough to wrap, a secretary with no judge, 0 entered, 12
    // shown, blank comments, and points values 3 and 2.
    exec("INSERT INTO Awards (\"Number\", \"Date\", Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, "
         "Stars, CCStars) VALUES (?, '2024-01-01', 'Great Northern Rabbit Club Championship', 'Ann', NULL, 'BOB', '0', "
         "'12', '  ', '3', '2')",
         {qlonglong(rex)});
    exec("INSERT INTO Awards (\"Number\", \"Date\", Award) VALUES (?, '2024-02-01', 'BIS')", {qlonglong(rex)});
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(rec(), rex, {false, false, false, true, false, true, false, false}, {}, done); }));

    EXPECT_EQ(textOp("Judge/Secretary").x, 90);
    const auto date = textOp("01/01/24");
    // The two-line club goes back to the first line rounded to a whole unit.
    const double line1 = std::nearbyint(date.y);
    EXPECT_EQ(textOp("Ann").x, 90);
    EXPECT_DOUBLE_EQ(textOp("Ann").y, line1 + 4);
    EXPECT_EQ(textOp("Great Northern Rabbit Club").y, date.y);
    EXPECT_EQ(textOp("Championship").y, date.y + 4);
    // "12" is 2 characters of 2 units, so its x is 148 - 4 = 144.
    EXPECT_DOUBLE_EQ(textOp("12").x + 2 * 2, 148) << "Shown ends at 148";
    EXPECT_FALSE(printed("0")) << "an Entered of 0 is left out";
    // The one-character "2" must end at 197.
    EXPECT_DOUBLE_EQ(textOp("2").x + 2, 197);
    // The second award starts below the first one's second line, one unit apart.
    EXPECT_DOUBLE_EQ(textOp("01/02/24").y, line1 + 4 + 4 + 1);
}

TEST_F(DetailsPrintTest, LongDiaryRunsOnToContinuationPagesWithTheHeading)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    app().CurrentStockName = "Rex";
    // Sixty diary entries are more than one page holds.
    for (int i = 0; i < 60; ++i)
        exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2024-01-01', ?)",
             {qlonglong(rex), QString("Entry %1").arg(i)});
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(rec(), rex, all(), {}, done); }));
    const auto pages = rec().ops(Kind::NewPage);
    ASSERT_GE(pages.size(), 1u);
    EXPECT_TRUE(printed("Continued"));
    int diaryTitles = 0;
    for (const auto& op : rec().ops(Kind::Text)) {
        if (op.text == "Diary")
            ++diaryTitles;
        if (op.text != "Hillside Stud") {
            EXPECT_LE(op.y, 278.0) << op.text.toStdString();
        }
    }
    // The Diary title prints once on the first page and again on each new page.
    EXPECT_EQ(diaryTitles, int(pages.size()) + 1) << "the title is repeated on each new page";
}

TEST(ColumnRoutines, TwoLineWrapSplitsAtWordsOrCharacters)
{
    print::RecordingSurface p;
    p.setScale(0, 0, 200, 280);
    p.setFontSize(10);  // 2 units a character
    p.setCurrentY(50);
    // Print2LineWrap returns false when the trimmed text fits one line and true when it uses two.
    EXPECT_FALSE(Print2LineWrap(p, "  Short  ", 18, 20));
    EXPECT_EQ(p.texts().last(), "Short");
    EXPECT_TRUE(Print2LineWrap(p, "aaaa bbbb cccc dddd", 18, 20));
    // texts().mid(1) skips "Short" from the first call. The word split keeps "aaaa bbbb", 9
    // characters, on the first line.
    EXPECT_EQ(p.texts().mid(1), (QStringList{"aaaa bbbb", "cccc dddd"}));
    EXPECT_EQ(p.currentY(), 50) << "back on the first line";
    p.clear();
    // With no space to split at, each line takes 10 characters, which is 20 units. Everything
    // after the first 20 letters is dropped.
    EXPECT_TRUE(Print2LineWrap(p, "abcdefghijklmnopqrstuvwxyz", 18, 20));
    EXPECT_EQ(p.texts(), (QStringList{"abcdefghij", "klmnopqrst"}));
    p.clear();
    // "12" is 4 units wide, so it starts at 148 - 4 = 144.
    PrintRightJustify(p, "12", 148);
    EXPECT_EQ(p.ops(print::RecordingSurface::Kind::Text).at(0).x, 144);
}

TEST_F(DetailsPrintTest, WindowKeepsTheChoiceOnlyWhenPrinting)
{
    FmPrint w;
    EXPECT_FALSE(w.ChkToPrint[0]->isChecked()) << "nothing ticked on first use";
    // Box 5 stays disabled until box 3 is ticked and Enable_Comments_Option runs.
    EXPECT_FALSE(w.ChkToPrint[5]->isEnabled());
    w.ChkToPrint[3]->setChecked(true);
    w.Enable_Comments_Option();
    EXPECT_TRUE(w.ChkToPrint[5]->isEnabled());
    w.ChkToPrint[7]->setChecked(true);
    {
        FmPrint cancelled;  // Cancel saves nothing
    }
    // A window destroyed without printing saves nothing, so the read falls back to its "?"
    // default.
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Report Options", "Print Awards", "?"), "?");
    const long rex = addAnimal({{"Name", "Rex"}});
    app().CurrentStockNo = rex;
    w.show();
    w.Print_Stock_Details();
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Report Options", "Print Awards"), "1")
        << "saved as the printout begins";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000)) << "the window goes once it has printed";
    EXPECT_TRUE(w.printed());
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Report Options", "Print Awards"), "1");
    // Box 0 was never ticked, so General is saved as "0".
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Report Options", "Print General"), "0");
    FmPrint again;
    EXPECT_TRUE(again.ChkToPrint[3]->isChecked());
    EXPECT_TRUE(again.ChkToPrint[7]->isChecked());
    // This checks that the printout from the window ended as one job.
    EXPECT_EQ(rec().jobsEnded(), 1);
}

TEST_F(DetailsPrintTest, AJobThatCannotStartSaysSoOnce)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    // The scripted service expects exactly one message box containing the text. failNextJob makes
    // the job fail to start, so endOf reports false.
    test::ScriptedMessageService msgs;
    msgs.expectBox(test::containing("could not be printed"));
    rec().failNextJob("No printer");
    EXPECT_FALSE(test::endOf([&](auto done) { Print_Stock_Details(rec(), rex, all(), {}, done); }));
}

}  // namespace
}  // namespace vantor::output
