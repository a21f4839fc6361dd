// Hutch labels, the birth date report and the litter statistics.

#include "output/FmLabels.h"
#include "output/FmReports.h"
#include "output/FmStats.h"
#include "output/Labels.h"
#include "output/Reports.h"
#include "output/Stats.h"
#include "output_fixture.h"
#include "platform/ui/DateBox.h"
#include "support/RecordingHelp.h"
#include "support/JobEnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

namespace vantor::output {
namespace {

using Kind = print::RecordingSurface::Kind;
using test::OutputTest;
using test::ScriptedMessageService;

TEST(LabelGrid, EachSizeOnLandscapeAndPortraitPages)
{
    // Each case gives a label size index, the page width and height, and the expected labels
    // across and down. The last two cases fit no whole label, which gives a zero grid.
    struct Case {
        int size;
        double w, h;
        int across, down;
    } cases[] = {
        {0, 28.7, 20.0, 4, 2},  // 6 x 9 landscape: 8 a page
        {1, 28.7, 20.0, 3, 2},
        {2, 28.7, 20.0, 2, 2},
        {3, 28.7, 20.0, 4, 4},
        {4, 20.0, 28.7, 2, 7},  // 10 x 3.5 portrait: 14 a page
        {4, 9.0, 28.7, 0, 0},   // not one whole compact label across
        {2, 10.0, 20.0, 0, 0},  // a 12 cm label does not fit 10 cm
    };
    for (const Case& c : cases) {
        const LabelGrid g = Label_Grid(c.size, c.w, c.h);
        EXPECT_EQ(g.across, c.across) << c.size << " on " << c.w;
        EXPECT_EQ(g.down, c.down) << c.size << " on " << c.w;
        EXPECT_EQ(g.perPage, c.across * c.down);
    }
    EXPECT_TRUE(Label_Grid(4, 20, 28.7).compact);
    EXPECT_FALSE(Label_Grid(4, 20, 28.7).landscape);

    const LabelGrid g = Label_Grid(0, 28.7, 20.0);
    // With 4 across and 2 down, a page holds 8 labels, so the ninth starts a new page at column 1,
    // row 1.
    const LabelCell ninth = Label_Cell(9, g);
    EXPECT_TRUE(ninth.newPage);
    EXPECT_EQ(ninth.column, 1);
    EXPECT_EQ(ninth.row, 1);
    EXPECT_FALSE(Label_Cell(1, g).newPage);
    // Label 6 is the second label of row 2. Its cell lies 6.5 across and 9.5 down from the 0.0625
    // offset.
    const LabelCell sixth = Label_Cell(6, g);
    EXPECT_EQ(sixth.column, 2);
    EXPECT_EQ(sixth.row, 2);
    EXPECT_DOUBLE_EQ(sixth.left, 6.5 + 0.0625);
    EXPECT_DOUBLE_EQ(sixth.top, 9.5 + 0.0625);
}

class LabelsTest : public OutputTest {
protected:
    // Turns 1-based field positions into the include flags. It sets blue for males and red for
    // females.
    LabelRun run(int size, std::initializer_list<int> positions)
    {
        LabelRun r;
        r.sizeIndex = size;
        for (int p : positions)
            r.include[std::size_t(p - 1)] = true;
        r.maleColour = Qt::blue;
        r.femaleColour = Qt::red;
        return r;
    }
};

TEST_F(LabelsTest, FieldsByTheTypesTermsInTheColourOfTheSex)
{
    const long sire = addAnimal({{"Name", "Dad"}, {"Sex", "Buck"}});
    const long buck = addAnimal({{"Name", "  Rex  "}, {"Sex", "Buck"}, {"RingNo", "R1"}, {"Sire", qlonglong(sire)},
                                 {"DOB", "2023-05-06"}});
    const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    const long odd = addAnimal({{"Name", "Odd"}, {"Sex", ""}});
    ScriptedMessageService msgs;
    msgs.expect("Stock not found");
    // Number 4242 has no animal, so "Stock not found" shows once. Its place is not used, so the
    // three labels fit one page with no new page.
    ASSERT_TRUE(Print_Selected_Labels(rec(), {buck, 4242, doe, odd}, run(0, {1, 2, 6, 7, 8, 9})));

    EXPECT_EQ(rec().ops(Kind::NewPage).size(), 0u) << "a gone animal uses no place";
    // The name is trimmed before printing and drawn in the male colour at 20 points, 0.2 in from
    // the label's left edge.
    const auto name = textOp("Rex");
    EXPECT_EQ(name.color, QColor(Qt::blue));
    EXPECT_TRUE(name.bold);
    EXPECT_EQ(name.fontSize, 20);
    EXPECT_DOUBLE_EQ(name.x, 0.0625 + 0.2);
    EXPECT_EQ(textOp("Ring No: R1").fontSize, 16);
    EXPECT_TRUE(printed("DOB: 06/05/2023"));
    EXPECT_TRUE(printed("Sire: Dad"));
    EXPECT_EQ(textOp("Bea").color, QColor(Qt::red));
    // An empty sex falls back to black.
    EXPECT_EQ(textOp("Odd").color, QColor(Qt::black));
    // Three frames and three comments boxes, all black.
    const auto boxes = rec().ops(Kind::Box);
    ASSERT_EQ(boxes.size(), 6u);
    for (const auto& b : boxes)
        EXPECT_EQ(b.color, QColor(Qt::black));
    // Each frame is drawn 10 wide and each comments box 4 wide.
    EXPECT_EQ(boxes[0].drawWidth, 10);
    EXPECT_EQ(boxes[1].drawWidth, 4);
}

TEST_F(LabelsTest, EveryFieldStaysInsideItsLabelAndUnfitSizesAreRefused)
{
    const long a = addAnimal({{"Name", QString(40, 'N')}, {"Sex", "Buck"}, {"Type", "Netherland"}, {"Colour", "Black"}});
    // Size 3 is the 6cm X 4cm label, as the window test below stores it.
    ASSERT_TRUE(Print_Selected_Labels(rec(), {a}, run(3, {1, 3, 4, 5, 6, 7, 8, 9})));
    for (const auto& op : rec().ops(Kind::Text)) {
        // A text's height is estimated as 0.04 x font size and its width as characters x 0.02 x
        // font size. The text must stay inside the 4 by 6 label with 0.2 kept clear on the right.
        EXPECT_LE(op.y + 0.04 * op.fontSize, 0.0625 + 4.0 + 1e-9) << op.text.toStdString();
        EXPECT_LE(op.x + op.text.size() * 0.02 * op.fontSize, 0.0625 + 6.0 - 0.2 + 1e-9) << op.text.toStdString();
    }
    // At 15 points, 18 characters end at 0.2625 + 5.4 = 5.6625, inside the 5.8625 limit. A
    // nineteenth character would reach 5.9625.
    EXPECT_EQ(textOp(QString(18, 'N')).fontSize, 15) << "the name is cut at the last whole character that fits";

    rec().clear();
    // On this small surface size 2 is refused with a message, and nothing is drawn.
    print::RecordingSurface tiny(80, 80);
    ScriptedMessageService msgs;
    msgs.expect(labelDoesNotFitText(), ui::vbExclamation, "Print Labels");
    EXPECT_FALSE(Print_Selected_Labels(tiny, {a}, run(2, {1})));
    EXPECT_TRUE(tiny.ops().empty());
}

TEST_F(LabelsTest, CompactLayoutPutsTheRightColumnBesideTheLeft)
{
    const long a = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}, {"RingNo", "R1"}, {"Type", "Dutch"}, {"Colour", "Blue"}});
    ASSERT_TRUE(Print_Selected_Labels(rec(), {a, a, a}, run(4, {1, 2, 3, 4, 5})));
    const auto id = textOp("Ring No: R1");
    const auto sex = textOp("Buck");
    EXPECT_DOUBLE_EQ(sex.y, id.y);
    // In the compact layout the sex sits 6 to the right of the identity line, and the colour sits
    // beside the type.
    EXPECT_DOUBLE_EQ(sex.x, id.x + 6);
    EXPECT_DOUBLE_EQ(textOp("Blue").y, textOp("Dutch").y);
    // Two across even on a narrow page; the third label starts the second row.
    const auto frames = rec().ops(Kind::Box);
    ASSERT_EQ(frames.size(), 3u);
    // The second frame starts 10.35 across and the third 3.85 down, so two labels go across before
    // the third starts row two.
    EXPECT_DOUBLE_EQ(frames[1].x, 10.35 + 0.0625);
    EXPECT_DOUBLE_EQ(frames[2].y, 3.85 + 0.0625);
}

TEST_F(LabelsTest, WindowStoresItsOptionsUnderTheTypesTerms)
{
    addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    addAnimal({{"Name", "Old"}, {"Archive", "Yes"}});
    {
        FmLabels w;
        ASSERT_EQ(w.LstInclude->count(), 9);
        EXPECT_EQ(w.LstInclude->item(1)->text(), "Ring No");
        // The archived animal is left out of the stock list.
        EXPECT_EQ(w.LstStock->count(), 1);
        w.LstInclude->item(0)->setCheckState(Qt::Checked);
        w.LstInclude->item(4)->setCheckState(Qt::Checked);
        w.CmbLabSize->setCurrentIndex(3);
        w.setSwatch(1, QColor(255, 0, 0));
        w.ChkAllStock->setChecked(true);
        w.ChkAllStock_Click();
        EXPECT_TRUE(w.CmdPrint_Click());
    }
    const QString section = "Rabbits\\Label Options";
    // Included fields are saved under their term's text, here "Colour".
    EXPECT_EQ(settings::GetSetting(app().AppRegName, section, "Colour"), "Include");
    EXPECT_EQ(settings::GetSetting(app().AppRegName, section, "Label Size"), "6cm X 4cm");
    EXPECT_EQ(settings::GetSetting(app().AppRegName, section, "LabelColour_1"), "255");
    EXPECT_TRUE(printed("Rex"));

    // Once the term is renamed to "Color", the saved "Colour" entry no longer matches item 4.
    app().ColourTerm = "Color";
    FmLabels again;
    EXPECT_EQ(again.CmbLabSize->currentText(), "6cm X 4cm");
    EXPECT_EQ(again.swatch(1), QColor(255, 0, 0));
    EXPECT_EQ(again.LstInclude->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(again.LstInclude->item(4)->checkState(), Qt::Unchecked) << "a renamed term loses its inclusion";
}

class BirthDateReportTest : public OutputTest {
protected:
    // Inserts one mating with its mating date and its due birth date.
    void mating(long sire, long dam, const QString& mated, const QString& due)
    {
        exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, ?, ?)",
             {qlonglong(sire), qlonglong(dam), mated, due});
    }
};

// The heading's range in each region's short date: a two-digit year only
// where it names the right century, and a date kept whole still clear of
// "To" and "(Continued)".
TEST_F(BirthDateReportTest, TheHeadingsRangeNamesItsCentury)
{
    const struct {
        const char* format;  // as the regional setting gives it: en_GB, de_DE
        QDate from, to;
        const char* fromText;
        const char* toText;
    } cases[] = {
        {"dd/MM/yyyy", QDate(2024, 2, 1), QDate(2024, 2, 29), "01/02/24", "29/02/24"},
        {"dd/MM/yyyy", QDate(1900, 1, 1), QDate(2024, 12, 31), "01/01/1900", "31/12/24"},
        {"dd/MM/yyyy", QDate(1941, 1, 1), QDate(2040, 1, 1), "01/01/41", "01/01/2040"},
        {"dd.MM.yy", QDate(2024, 2, 1), QDate(2024, 2, 29), "01.02.24", "29.02.24"},
        {"dd.MM.yy", QDate(1900, 1, 1), QDate(1940, 12, 31), "01.01.1900", "31.12.1940"},
        {"dd.MM.yy", QDate(2039, 12, 31), QDate(2100, 3, 1), "31.12.39", "01.03.2100"},
    };
    for (const auto& c : cases)
        for (const bool continued : {false, true}) {
            SCOPED_TRACE(std::string(c.fromText) + (continued ? " continued" : ""));
            app().DateFormat = QString::fromLatin1(c.format);
            rec().clear();
            MStock::Set_Printer_Scale(rec());
            MStock::Reset_Printer_Font(rec());
            Print_Report_Header(rec(), c.from, c.to, continued);
            const auto from = textOp(QString::fromLatin1(c.fromText));
            const auto toLabel = textOp("To ");
            const auto to = textOp(QString::fromLatin1(c.toText));
            EXPECT_GE(toLabel.x, 140);
            EXPECT_GT(toLabel.x, from.x2) << "\"To\" clear of the first date";
            EXPECT_GT(to.x, toLabel.x);
            if (continued) {
                EXPECT_GT(textOp("(Continued)").x, to.x2);
            }
            // The second date must end inside the frame's right edge at 199.
            EXPECT_LT(to.x2, 199) << "inside the frame";
        }
}

TEST_F(BirthDateReportTest, RangeGapsBetweenDatesAndContinuationPages)
{
    const long buck = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    mating(buck, doe, "2024-01-01", "2024-02-01");
    mating(buck, doe, "2024-01-02", "2024-02-01");
    // This mating's dam, 999, has no animal, so it prints "Not Found".
    mating(buck, 999, "2024-01-03", "2024-02-03");
    mating(buck, doe, "2024-03-01", "2024-04-01");
    // The range is 1 to 3 February, so the three matings due then print and the April one does
    // not.
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Birth_Date_Report(rec(), QDate(2024, 2, 1), QDate(2024, 2, 3), {}, done); }));
    // Data rows are taken to be the 10-point texts at x 2.
    const auto rows = [&] {
        std::vector<print::RecordingSurface::Op> out;
        for (const auto& op : rec().ops(Kind::Text))
            if (op.x == 2 && op.fontSize == 10)
                out.push_back(op);
        return out;
    }();
    ASSERT_EQ(rows.size(), 3u) << "the April mating is outside the range";
    EXPECT_EQ(rows[0].text, "01/02/24");
    EXPECT_DOUBLE_EQ(rows[1].y, rows[0].y + 4) << "same date: no gap";
    // Rows step 4 units, with 1 extra unit when the date changes.
    EXPECT_DOUBLE_EQ(rows[2].y, rows[1].y + 4 + 1) << "a later date: one unit gap";
    EXPECT_TRUE(printed("Not Found"));
    EXPECT_EQ(textOp("Dam").x, 25);
    EXPECT_EQ(textOp("Mated Date").x, 176);
    EXPECT_EQ(textOp("Birth Date Report").fontSize, 16);

    rec().clear();
    // Seventy matings on one date overflow a page. That gives one new page with "(Continued)", and
    // every row stays at or above 276.
    for (int i = 0; i < 70; ++i)
        mating(buck, doe, "2024-05-01", "2024-06-01");
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Birth_Date_Report(rec(), QDate(2024, 6, 1), QDate(2024, 6, 1), {}, done); }));
    EXPECT_EQ(rec().ops(Kind::NewPage).size(), 1u);
    EXPECT_TRUE(printed("(Continued)"));
    for (const auto& op : rec().ops(Kind::Text))
        if (op.fontSize == 10 && op.x == 2) {
            EXPECT_LE(op.y, 276.0);
        }
}

TEST_F(BirthDateReportTest, HelpKeyOpensTheReportsPage)
{
    test::RecordingHelp help;
    FmReports w;
    w.show();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    w.CmbRepType->setFocus();
    QTest::keyClick(w.CmbRepType, Qt::Key_F1);
    // F1 on the report type box must record this help file and context number.
    const std::vector<std::pair<QString, int>> expected = {{"Helpfile.hlp", 147}};
    EXPECT_EQ(help.shown, expected);
}

TEST_F(BirthDateReportTest, EmptyRangeAndBadDatesAreRefused)
{
    ScriptedMessageService msgs;
    msgs.expect("No Details To Print", ui::vbExclamation, "No Records");
    // A start date after the end date is refused before any job begins.
    EXPECT_FALSE(test::endOf([&](auto done) { Print_Birth_Date_Report(rec(), QDate(2024, 3, 1), QDate(2024, 2, 1), {}, done); }));
    EXPECT_EQ(rec().jobsEnded(), 0);

    FmReports w;
    // Choosing report type 2 leaves the choosing state, and Cancel goes back to it.
    w.CmbRepType->setCurrentIndex(2);
    w.CmbRepType_Click();
    EXPECT_FALSE(w.choosing());
    msgs.expect("Date must be entered", ui::vbExclamation, "Date Error");
    EXPECT_FALSE(w.Validate_Report_Dates());
    w.SDOB->setText("01/02/2024");
    // 31 February is not a real date, so validation rejects it with the text as typed.
    w.SToDOB->setText("31/02/2024");
    msgs.expect("Date: 31/02/2024 is not valid", ui::vbExclamation, "");
    EXPECT_FALSE(w.Validate_Report_Dates());
    w.CmdCancel_Click();
    EXPECT_TRUE(w.choosing());

    // Report type 1 picks its generations from this saved default.
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Generations", "4");
    w.CmbRepType->setCurrentIndex(1);
    w.CmbRepType_Click();
    EXPECT_EQ(w.CmbGen->currentText(), "4 Generations");
    app().CurrentStockNo = 0;
    // With no current animal, the pedigree prints as a blank sheet of four generations in one job.
    w.CmdRepPrint_Click();
    EXPECT_TRUE(w.choosing());
    EXPECT_EQ(rec().jobsEnded(), 1) << "the form is one job";
    EXPECT_EQ(app().PedigreeGenerations, 4);
    EXPECT_TRUE(app().BlankPedigree);
    EXPECT_FALSE(rec().ops(Kind::Line).empty()) << "the outline of the sheet";
}

TEST(LitterStats, GroupsLittersSortsByDateAndTotals)
{
    app().FemaleTerm = "Doe";
    app().MaleTerm = "Buck";
    auto young = [](const QDate& d, long dam, const QString& sex, const QString& colour) {
        OffspringRec r;
        r.DOB = d;
        r.Sire = 1;
        r.Dam = dam;
        r.Sex = sex;
        r.Colour = colour;
        return r;
    };
    const QDate may(2024, 5, 1), april(2024, 4, 1);
    // May has two dams, one of whom also has April and undated young. "Black" and "black" are
    // spelt differently.
    const std::vector<OffspringRec> offspring{
        young(may, 2, "Doe", "Black"),    young(may, 2, "Buck", "black"), young(may, 2, "Unknown", "Black"),
        young(may, 3, "Doe", "Black"),    young(april, 2, "Buck", "Blue"), young(QDate(), 2, "Doe", "Blue"),
    };
    const Litters l = Load_Litter_Dates(offspring, "Doe", "Buck");
    ASSERT_EQ(l.litters.size(), 4u);
    // The undated litter comes first, then the others in date order.
    EXPECT_FALSE(l.litters[0].DOB.isValid()) << "unknown dates first";
    EXPECT_EQ(l.litters[1].DOB, april);
    EXPECT_EQ(l.litters[2].Dam, 2) << "same day, two dams: two litters in first-appearance order";
    // Dam 2's May litter has three young, one Doe, one Buck and one Unknown, so it counts 1 female
    // and 1 male.
    EXPECT_EQ(l.litters[2].Count, 3);
    EXPECT_EQ(l.litters[2].Females, 1);
    EXPECT_EQ(l.litters[2].Males, 1);
    EXPECT_EQ(l.total.Count, 6);

    app().DateFormat = "dd/MM/yyyy";
    const StatsGrid byColour = Litter_Breakdown(l, offspring, Breakdown::Colour);
    // "Black" and "black" get separate columns in this breakdown.
    EXPECT_EQ(byColour.header, (QStringList{"Date", "Black", "black", "Blue"}));
    EXPECT_EQ(byColour.rows[0].at(0), "Unknown");
    EXPECT_EQ(byColour.rows[2], (QStringList{"01/05/2024", "2", "1", ""}));
    // The averages are taken over the 4 litters: Black 3/4, black 1/4 and Blue 2/4.
    EXPECT_EQ(byColour.rows[4], (QStringList{"Average", "0.75", "0.25", "0.50"}));
    EXPECT_EQ(byColour.rows[5], (QStringList{"Totals", "3", "1", "2"}));
    EXPECT_TRUE(byColour.bold[5]);

    // The callback supplies the text shown for a dam number.
    const StatsGrid summary = Litter_Summary(l, true, [](long n) { return QString("Dam %1").arg(n); });
    EXPECT_EQ(summary.rows[3].at(4), "Dam 3");
    // The totals are 6 young, 3 females (Doe) and 2 males (Buck).
    EXPECT_EQ(summary.rows.back(), (QStringList{"Total", "6", "3", "2", ""}));
}

TEST_F(BirthDateReportTest, StatisticsWindowReadsOffspringAndOpensTheOtherParent)
{
    const long sire = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    const long dam = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    for (int i = 0; i < 3; ++i)
        addAnimal({{"Name", QString("Kit %1").arg(i)}, {"Sire", qlonglong(sire)}, {"Dam", qlonglong(dam)},
                   {"DOB", "2024-01-01"}, {"Sex", i == 0 ? "Doe" : "Buck"}});
    // The stray has no dam and no birth date, so it lands in the Unknown row with an empty Dam
    // cell.
    addAnimal({{"Name", "Stray"}, {"Sire", qlonglong(sire)}, {"Dam", QVariant()}});
    app().StatsSireNo = sire;
    app().StatsDamNo = -1;
    test::ScriptedWindowLauncher launcher;
    FmStats w;
    ASSERT_TRUE(w.loaded());
    w.Show_Litter_Summary();
    EXPECT_EQ(w.cell(0, 4), "Dam");
    EXPECT_EQ(w.cell(1, 0), "Unknown");
    EXPECT_EQ(w.cell(1, 4), "") << "no dam recorded";
    EXPECT_EQ(w.cell(2, 1), "3");
    EXPECT_EQ(w.cell(2, 4), "Bea");
    // Clicking the empty Dam cell opens nothing. Clicking a dam's name opens the stock window on
    // that dam.
    w.GrSum_Click(1, 4);
    EXPECT_TRUE(launcher.launched().isEmpty());
    w.GrSum_Click(2, 4);
    EXPECT_EQ(launcher.launched(), QStringList{"fmStockenq"});
    EXPECT_EQ(app().CurrentStockNo, dam);

    app().StatsSireNo = -1;
    // Dam number 4242 has no animal, so the window shows "No stock Found" and does not load.
    app().StatsDamNo = 4242;
    ScriptedMessageService msgs;
    msgs.expect("No stock Found");
    FmStats none;
    EXPECT_FALSE(none.loaded());
}

}  // namespace
}  // namespace vantor::output
