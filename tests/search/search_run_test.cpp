// The main search: criteria from the panel's fields, the run with its
// genotype, pedigree, diary and award tests, and the date checks.

#include "search/PedigreeSet.h"
#include "search_fixture.h"
#include "support/ScriptedMessageService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <map>

namespace vantor::search::test {
namespace {

TEST_F(MainSearchTest, FieldsBecomeCriteriaTexts)
{
    struct Case {
        const char* what;
        std::function<void(SearchPanel&)> fill;
        QString stock, diary;
    };
    const Case cases[] = {
        {"breed star", [](SearchPanel& p) { p.Stype->setEditText("*"); }, "Type Like '**'", ""},
        {"apostrophe", [](SearchPanel& p) { p.SName->setText("O'Neil"); }, "Name Like '*O''NEIL*'", ""},
        {"leading blank kept in the stars", [](SearchPanel& p) { p.SName->setText(" ab"); }, "Name Like '* AB*'", ""},
        {"breed and colour",
         [](SearchPanel& p) {
             p.Stype->setEditText("rex");
             p.SColour->setEditText("black");
         },
         "Type Like 'REX' And Colour Like 'BLACK'", ""},
        {"archive", [](SearchPanel& p) { p.SArchive->setCurrentIndex(1); }, "Archive Like 'YES'", ""},
        {"blank archive", [](SearchPanel& p) { p.SArchive->setCurrentIndex(0); }, "", ""},
        {"before",
         [](SearchPanel& p) {
             p.SDOB->setText("01/01/2000");
             p.SDOBOpt[1]->setChecked(true);
         },
         "DOB < 36526", ""},
        {"range with the second date only",
         [](SearchPanel& p) {
             p.SToDOB->setText("01/01/2000");
             p.SDOBOpt[3]->setChecked(true);
         },
         "DOB <= 36526", ""},
        {"four-digit year searched as typed",
         [](SearchPanel& p) { p.SDOB->setText("01/01/1925"); }, "DOB = " + QString::number(dayNumber(QDate(1925, 1, 1))), ""},
        {"genotype as typed, no stars", [](SearchPanel& p) { p.SGenotype->setText("Aa*"); }, "Genotype Like 'AA*'", ""},
        {"diary text and from-date",
         [](SearchPanel& p) {
             p.SDiaryText->setText("fed");
             p.SDiaryFromDate->setText("25/12/1999");
         },
         "", "Notes Like '*FED*' And Date >= 36519"},
    };
    for (const Case& k : cases) {
        search.Clear_Search_Criteria();
        k.fill(panel);
        EXPECT_EQ(search.Build_Stock_Criteria().text(), k.stock) << k.what;
        EXPECT_EQ(search.Build_Diary_Criteria().text(), k.diary)
            << k.what;
    }
}

TEST_F(MainSearchTest, SireChoiceAndSeveralIdentifiers)
{
    app().IdLabel2 = "Tattoo";
    search.Apply_Terminology();
    const long sire = animal({{"Name", "Max"}, {"Sex", "Buck"}});
    host.Fill_Sire_Lists();
    panel.SSire->setCurrentIndex(1);
    panel.SRingNo->setText("R1");
    search.SRingNo_LostFocus();
    panel.CmbSid->setCurrentIndex(1);
    search.CmbSid_Click();
    EXPECT_EQ(panel.SRingNo->text(), "");
    panel.SRingNo->setText("T9");  // still in the box when the search starts
    EXPECT_EQ(search.Build_Stock_Criteria().text(),
              "RingNo Like '*R1*' And Id2 Like '*T9*' And Sire = " + QString::number(sire));
    EXPECT_EQ(search.LastSearchSire, sire);
    panel.CmbSid->setCurrentIndex(0);
    search.CmbSid_Click();
    EXPECT_EQ(panel.SRingNo->text(), "R1");

    search.CmdSearchClear_Click();
    EXPECT_EQ(search.Build_Stock_Criteria().text(), "");
    EXPECT_EQ(search.LastSearchSire, 0);
}

TEST_F(MainSearchTest, OnlyOtherCriteriaSearchEveryNamedAnimal)
{
    animal({{"Name", "Shown"}});
    animal({{"Name", "Quiet"}});
    const long shownNo = db->scalar("SELECT \"Number\" FROM Stock WHERE Name = 'Shown'").toLongLong();
    db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2024-03-01', 'first show')", {qlonglong(shownNo)});
    panel.SDiaryText->setText("  show ");
    search.CmdSearchOk_Click();
    EXPECT_EQ(app().SearchCriteria, "Name LIKE '**'");
    EXPECT_EQ(search.DiaryCriteria.text(), "Notes Like '*SHOW*'");
    EXPECT_EQ(panel.SDiaryText->text(), "show");
    EXPECT_EQ(shown(), QStringList{"Shown"});
    EXPECT_EQ(host.panels.back(), 3);
    EXPECT_EQ(results.FrmSearchRes->title(), "Search Results (1 Found) :");
    EXPECT_TRUE(host.enabled);
}

TEST_F(MainSearchTest, NothingFilledNothingHappens)
{
    vantor::test::ScriptedMessageService msgs;  // no box expected
    search.CmdSearchOk_Click();
    EXPECT_TRUE(host.panels.empty());
    EXPECT_TRUE(host.enabled);
    // A to-date of the diary without its text is no criterion either.
    panel.SDiaryToDate->setText("01/01/2020");
    search.CmdSearchOk_Click();
    EXPECT_TRUE(host.panels.empty());
}

TEST_F(MainSearchTest, GenotypeLetterCaseCounts)
{
    animal({{"Name", "Small"}, {"GenoType", "Aa Bb"}});
    animal({{"Name", "Big"}, {"GenoType", "AA Bb"}});
    animal({{"Name", "None"}});
    panel.SGenotype->setText("Aa*");
    search.CmdSearchOk_Click();
    EXPECT_EQ(shown(), QStringList{"Small"});

    vantor::test::ScriptedMessageService msgs;
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    panel.SGenotype->setText("   ");  // no clause, but nothing passes the test
    panel.SName->setText("*");
    search.CmdSearchOk_Click();
    EXPECT_EQ(app().SearchCount, 0);
}

TEST_F(MainSearchTest, DiaryWithinDatesAndAwardsByJudge)
{
    const long a = animal({{"Name", "Early"}});
    const long b = animal({{"Name", "Late"}});
    animal({{"Name", "NoDiary"}});
    db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2020-01-10', 'Fed well')", {qlonglong(a)});
    db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2021-06-01', 'fed late')", {qlonglong(b)});
    db->exec("INSERT INTO Awards (\"Number\", \"Date\", Judge, Award) VALUES (?, '2021-06-02', 'Smith', '1st')", {qlonglong(b)});

    panel.SDiaryText->setText("fed");
    panel.SDiaryFromDate->setText("01/01/2021");
    search.CmdSearchOk_Click();
    EXPECT_EQ(shown(), QStringList{"Late"});

    search.Clear_Search_Criteria();
    panel.CmbSShowJudge->setEditText("smith");
    search.CmdSearchOk_Click();
    EXPECT_EQ(search.AwardCriteria.text(), "Judge Like 'SMITH'");
    EXPECT_EQ(shown(), QStringList{"Late"});
}

TEST_F(MainSearchTest, PedigreeSetBothWaysLeavesOutTheChosenAndMatesOfDescendants)
{
    const long gs = animal({{"Name", "Grandsire"}, {"Sex", "Buck"}});
    const long sire = animal({{"Name", "Sire"}, {"Sex", "Buck"}, {"Sire", qlonglong(gs)}, {"Dam", -1}});
    const long me = animal({{"Name", "Me"}, {"Sex", "Doe"}, {"Sire", qlonglong(sire)}});
    const long mate = animal({{"Name", "Mate"}, {"Sex", "Buck"}});
    animal({{"Name", "Kid"}, {"Sire", qlonglong(mate)}, {"Dam", qlonglong(me)}});
    animal({{"Name", "Stranger"}});
    search.CmdSearch_Click();
    panel.SPedigree->setCurrentIndex(panel.SPedigree->findText("Me"));
    panel.OptPedDir[2]->setChecked(true);
    search.CmdSearchOk_Click();
    EXPECT_EQ(app().SearchCriteria, "Name LIKE '**'");
    EXPECT_EQ(shown(), (QStringList{"Grandsire", "Kid", "Sire"}));

    search.CmdSchResCancel_Click();
    panel.OptPedDir[0]->setChecked(true);
    search.CmdSearchOk_Click();
    EXPECT_EQ(shown(), QStringList{"Kid"});
}

TEST(PedigreeSet, WalksEachWayOnceThroughLoopsAndInbreeding)
{
    // 1 has parents 2 and 3; 2 and 3 share parent 4 (inbreeding); 4's sire
    // is 1 (a loop in the data); 5..16 are twelve offspring of 1.
    std::map<long, std::pair<long, long>> parents{{1, {2, 3}}, {2, {4, 0}}, {3, {4, -1}}, {4, {1, -1}}};
    PedigreeLookups l;
    l.parents = [&](long n) { return parents.count(n) ? parents[n] : std::pair<long, long>(-1, -1); };
    l.offspring = [](long n) {
        std::vector<long> kids;
        if (n == 1)
            for (long k = 5; k <= 16; ++k)
                kids.push_back(k);
        return kids;
    };
    EXPECT_EQ(Build_Pedigree_Search_Set(1, PedigreeDirection::Backward, l), (std::vector<long>{1, 2, 3, 4}));
    const std::vector<long> forward = Build_Pedigree_Search_Set(1, PedigreeDirection::Forward, l);
    ASSERT_EQ(forward.size(), 13u);
    EXPECT_EQ(forward.back(), 16);
    EXPECT_EQ(Build_Pedigree_Search_Set(16, PedigreeDirection::Both, l), (std::vector<long>{16}));
}

TEST_F(MainSearchTest, BadDateStopsTheSearchAndShowsItsBox)
{
    vantor::test::ScriptedMessageService msgs;
    panel.SName->setText("x");
    panel.MskSToShowDate->setText("31/02/2020");  // hidden while "Equal To" is chosen
    msgs.expect("Date: 31/02/2020 is not valid", ui::vbExclamation, "");
    search.CmdSearchOk_Click();
    EXPECT_TRUE(panel.OptSShowDate[3]->isChecked());
    EXPECT_FALSE(panel.MskSToShowDate->isHidden());
    EXPECT_EQ(panel.TbSearch->currentIndex(), 2);
    EXPECT_TRUE(host.panels.empty());
}

TEST_F(MainSearchTest, MalformedPatternReportsErrorThenNoMatch)
{
    animal({{"Name", "Rex"}});
    vantor::test::ScriptedMessageService msgs;
    msgs.expect("Error In Search", ui::vbOKOnly, "");
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    panel.SName->setText("[r");
    search.CmdSearchOk_Click();
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(msgs.pending(), 0u);
}

}  // namespace
}  // namespace vantor::search::test
