// The main search: criteria from the panel's fields, the run with its
// genotype, pedigree, diary and award tests, and the date checks.

#include "foundation/NumberedList.h"
#include "search/PedigreeSet.h"
#include "search_fixture.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <map>
#include <memory>

namespace vantor::search::test {
namespace {

// Each case clears the criteria, fills some fields and compares both criteria texts. The cases
// show that text is upper-cased, a name is wrapped in stars with apostrophes doubled, and breed
// and colour are matched as typed with no stars. The genotype keeps its own star and gains none.
// Dates become day numbers: 25/12/1999 gives 36519, seven less than the 36526 of 01/01/2000.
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
             // SDOBOpt[1] turns the date into a less-than test. With no option chosen, as in the
             // 1925 case, the test is equality.
             p.SDOBOpt[1]->setChecked(true);
         },
         "DOB < 36526", ""},
        {"range with the second date only",
         [](SearchPanel& p) {
             p.SToDOB->setText("01/01/2000");
             // Option 3 is the range. With only the to-date filled it becomes a single upper bound
             // that includes that day.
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
        // Clearing first stops one case's fields from carrying into the next case's criteria.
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
    // IdLabel2 is set before Apply_Terminology so CmbSid offers a second identifier kind at index
    // 1.
    search.Apply_Terminology();
    const long sire = animal({{"Name", "Max"}, {"Sex", "Buck"}});
    host.Fill_Sire_Lists();
    // Index 1 is Max, because index 0 is the blank item SetUp put in the record sire list.
    panel.SSire->setCurrentIndex(1);
    panel.SRingNo->setText("R1");
    // Leaving the box stores R1 for the Ring No kind. Switching to the second kind then empties
    // the box for that kind's own text.
    search.SRingNo_LostFocus();
    panel.CmbSid->setCurrentIndex(1);
    search.CmbSid_Click();
    EXPECT_EQ(panel.SRingNo->text(), "");
    // T9 is never stored by leaving the box, yet it still becomes the Id2 clause because the
    // search reads what the box holds.
    panel.SRingNo->setText("T9");  // still in the box when the search starts
    EXPECT_EQ(search.Build_Stock_Criteria().text(),
              "RingNo Like '*R1*' And Id2 Like '*T9*' And Sire = " + QString::number(sire));
    // Choosing a sire in the search also stores its number in LastSearchSire, and
    // CmdSearchClear_Click sets that back to 0.
    EXPECT_EQ(search.LastSearchSire, sire);
    panel.CmbSid->setCurrentIndex(0);
    search.CmbSid_Click();
    EXPECT_EQ(panel.SRingNo->text(), "R1");

    search.CmdSearchClear_Click();
    EXPECT_EQ(search.Build_Stock_Criteria().text(), "");
    EXPECT_EQ(search.LastSearchSire, 0);
}

// The identifier typed is kept for its kind when the user leaves the box
// (a click on the kinds, Tab), whatever happens on the way.
TEST_F(MainSearchTest, IdentifierKeptForItsKindWhenTheBoxIsLeft)
{
    using namespace vantor::test;
    app().IdLabel2 = "Tattoo";
    search.Apply_Terminology();
    // Real clicks and keys only reach the search through its signal connections, so these are
    // wired here, unlike in the other tests.
    search.Connect();  // the controls wired as the main window wires them
    panel.show();
    activate(panel);
    ASSERT_FALSE(panel.CmbSid->isHidden());
    // A click may or may not drop the kind list, so F4 opens it if needed. One arrow step then
    // moves one kind, and Return takes it.
    auto chooseKind = [&](Qt::Key step) {
        clickOn(panel.CmbSid);
        if (!listOpen(panel.CmbSid))
            press(Qt::Key_F4);
        ASSERT_TRUE(listOpen(panel.CmbSid));
        press(step);
        press(Qt::Key_Return);
    };
    clickOn(panel.SRingNo);
    type("R1");
    {
        // Another window takes activation and gives it back while R1 sits in the box unstored. The
        // focus check then shows the box still has the keyboard.
        OtherWindow other;
    }
    activate(panel);
    ASSERT_EQ(QApplication::focusWidget(), panel.SRingNo);
    chooseKind(Qt::Key_Down);  // Tattoo
    EXPECT_EQ(panel.SRingNo->text(), "");
    clickOn(panel.SRingNo);
    type("T9");
    // Tab leaves the box, which stores T9 for Tattoo before the kind is changed back.
    press(Qt::Key_Tab);
    chooseKind(Qt::Key_Up);  // Ring No
    EXPECT_EQ(panel.SRingNo->text(), "R1");
    chooseKind(Qt::Key_Down);
    EXPECT_EQ(panel.SRingNo->text(), "T9");
    EXPECT_EQ(search.Build_Stock_Criteria().text(), "RingNo Like '*R1*' And Id2 Like '*T9*'");
}

// Only diary text is filled, so the stock part falls back to Name LIKE '**', which matches every
// named animal. The diary clause then narrows the result to the one animal with a matching note.
TEST_F(MainSearchTest, OnlyOtherCriteriaSearchEveryNamedAnimal)
{
    animal({{"Name", "Shown"}});
    animal({{"Name", "Quiet"}});
    const long shownNo = db->scalar("SELECT \"Number\" FROM Stock WHERE Name = 'Shown'").toLongLong();
    db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2024-03-01', 'first show')", {qlonglong(shownNo)});
    panel.SDiaryText->setText("  show ");
    runSearch();
    EXPECT_EQ(app().SearchCriteria, "Name LIKE '**'");
    EXPECT_EQ(search.DiaryCriteria.text(), "Notes Like '*SHOW*'");
    // The run trims the diary text in the box itself as well as in the criteria.
    EXPECT_EQ(panel.SDiaryText->text(), "show");
    EXPECT_EQ(shown(), QStringList{"Shown"});
    EXPECT_EQ(host.panels.back(), 3);
    // The title counts the animals found after the diary test, here 1.
    EXPECT_EQ(results.FrmSearchRes->title(), "Search Results (1 Found) :");
    EXPECT_TRUE(host.enabled);
}

TEST_F(MainSearchTest, NothingFilledNothingHappens)
{
    // No message is expected, so any box the search raised would be an unexpected call on the
    // scripted service.
    vantor::test::ScriptedMessageService msgs;  // no box expected
    runSearch();
    EXPECT_TRUE(host.panels.empty());
    EXPECT_TRUE(host.enabled);
    // A to-date of the diary without its text is no criterion either.
    panel.SDiaryToDate->setText("01/01/2020");
    runSearch();
    EXPECT_TRUE(host.panels.empty());
}

TEST_F(MainSearchTest, GenotypeLetterCaseCounts)
{
    // Both genotypes upper-case to the same criteria text AA*, so only a test after the query can
    // tell Small from Big.
    animal({{"Name", "Small"}, {"GenoType", "Aa Bb"}});
    animal({{"Name", "Big"}, {"GenoType", "AA Bb"}});
    animal({{"Name", "None"}});
    panel.SGenotype->setText("Aa*");
    runSearch();
    EXPECT_EQ(shown(), QStringList{"Small"});

    vantor::test::ScriptedMessageService msgs;
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    // A blank genotype gives no clause, yet the genotype test still rejects every row. The
    // no-match box follows, and SearchCount is 0.
    panel.SGenotype->setText("   ");  // no clause, but nothing passes the test
    panel.SName->setText("*");
    runSearch();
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
    // The from-date 01/01/2021 leaves out Early's 2020 note, although both notes contain "fed" in
    // some letter case.
    panel.SDiaryFromDate->setText("01/01/2021");
    runSearch();
    EXPECT_EQ(shown(), QStringList{"Late"});

    // Criteria are cleared between runs so the second run tests only the judge.
    search.Clear_Search_Criteria();
    panel.CmbSShowJudge->setEditText("smith");
    runSearch();
    // The judge is upper-cased but matched without stars, unlike a name.
    EXPECT_EQ(search.AwardCriteria.text(), "Judge Like 'SMITH'");
    EXPECT_EQ(shown(), QStringList{"Late"});
}

TEST_F(MainSearchTest, PedigreeSetBothWaysLeavesOutTheChosenAndMatesOfDescendants)
{
    const long gs = animal({{"Name", "Grandsire"}, {"Sex", "Buck"}});
    // Dam -1 marks no dam, so Sire's pedigree reaches back only through Grandsire.
    const long sire = animal({{"Name", "Sire"}, {"Sex", "Buck"}, {"Sire", qlonglong(gs)}, {"Dam", -1}});
    const long me = animal({{"Name", "Me"}, {"Sex", "Doe"}, {"Sire", qlonglong(sire)}});
    const long mate = animal({{"Name", "Mate"}, {"Sex", "Buck"}});
    animal({{"Name", "Kid"}, {"Sire", qlonglong(mate)}, {"Dam", qlonglong(me)}});
    animal({{"Name", "Stranger"}});
    // Opening the search fills SPedigree from the record lists that animal() built.
    search.CmdSearch_Click();
    panel.SPedigree->setCurrentIndex(panel.SPedigree->findText("Me"));
    // OptPedDir[2] takes ancestors and descendants together. Me itself, Mate (only Kid's other
    // parent) and the unrelated Stranger are all left out. The names are listed in alphabetical
    // order.
    panel.OptPedDir[2]->setChecked(true);
    runSearch();
    EXPECT_EQ(app().SearchCriteria, "Name LIKE '**'");
    EXPECT_EQ(shown(), (QStringList{"Grandsire", "Kid", "Sire"}));

    // The search is rerun from the results with the direction changed. OptPedDir[0] gives
    // descendants only, so only Kid remains.
    search.CmdSchResCancel_Click();
    panel.OptPedDir[0]->setChecked(true);
    runSearch();
    EXPECT_EQ(shown(), QStringList{"Kid"});
}

// The pedigree list holds the record's sires and dams in one order, whether
// the record boxes hold items of their own or show compact shared lists.
TEST_F(MainSearchTest, PedigreeChoicesAreTheParentListsInOneOrder)
{
    struct Entry {
        const char* name;
        qlonglong number;
    };
    // Both lists merge into one order that ignores letter case. At an equal name a sire comes
    // before a dam ("ash" 4 before "Ash" 5), and within one list the original order is kept (Birch
    // 2, birch 9, then the dam BIRCH 6). Élan sorts after every plain name. The blank entry
    // appears only once.
    const std::vector<Entry> sires{{"", -1}, {"ash", 4}, {"Birch", 2}, {"birch", 9}, {"Oak", 3}, {"Élan", 12}};
    const std::vector<Entry> dams{{"", -1}, {"Ash", 5}, {"BIRCH", 6}, {"Clover", 7}, {"oak", 8}};
    const auto choices = [this] {
        std::vector<std::pair<QString, qlonglong>> out;
        for (int i = 0; i < panel.SPedigree->count(); ++i)
            out.emplace_back(panel.SPedigree->itemText(i), panel.SPedigree->itemData(i).toLongLong());
        return out;
    };
    const std::vector<std::pair<QString, qlonglong>> expected{
        {"", -1}, {"ash", 4},  {"Ash", 5},    {"Birch", 2}, {"birch", 9}, {"BIRCH", 6},
        {"Clover", 7}, {"Oak", 3}, {"oak", 8}, {"Élan", 12}};

    // Entries numbered -1 are skipped, since SetUp already put a blank item in each record box.
    for (const Entry& e : sires)
        if (e.number > 0)
            host.RSire.addItem(QString::fromUtf8(e.name), e.number);
    for (const Entry& e : dams)
        if (e.number > 0)
            host.RDam.addItem(QString::fromUtf8(e.name), e.number);
    search.CmdSearch_Click();
    EXPECT_EQ(choices(), expected) << "boxes with items of their own";

    for (auto [box, entries] : {std::pair{&host.RSire, &sires}, std::pair{&host.RDam, &dams}}) {
        auto list = std::make_shared<NumberedList>();
        for (const Entry& e : *entries)
            list->append(QString::fromUtf8(e.name), e.number);
        // Each record box now shows a shared NumberedList instead of its own items, and the list
        // holds the blank entry itself.
        NumberedListModel::Of(*box).setList(list);
    }
    // Index 3 is chosen before the search is reopened, which shows that reopening resets the
    // choice to the blank entry at index 0.
    panel.SPedigree->setCurrentIndex(3);
    search.CmdSearch_Click();
    EXPECT_EQ(choices(), expected) << "shared lists";
    EXPECT_EQ(panel.SPedigree->currentIndex(), 0);

    // A temporary parent shown in the record's list is a choice too, and
    // the list taken stays as it was when the record moves on.
    const int at = NumberedListModel::Find(host.RSire)->sortedPlace("Clover");
    host.RSire.insertItem(at, "Clover", qlonglong(20));
    search.CmdSearch_Click();
    auto withTemporary = expected;
    // The temporary sire Clover 20 lands at index 6, before the dam Clover 7, because a sire comes
    // first at an equal name.
    withTemporary.insert(withTemporary.begin() + 6, {"Clover", 20});  // a sire before an equal dam
    EXPECT_EQ(choices(), withTemporary);
    host.RSire.removeItem(at);
    // The choices were copied when the search was opened, so removing the item from the record
    // list changes nothing until the next CmdSearch_Click.
    EXPECT_EQ(choices(), withTemporary);

    // Lists out of order are sorted as before.
    host.RSire.insertItem(1, "Zed", qlonglong(30));
    search.CmdSearch_Click();
    auto withZed = expected;
    withZed.insert(withZed.begin() + 9, {"Zed", 30});
    EXPECT_EQ(choices(), withZed);
}

TEST(PedigreeSet, WalksEachWayOnceThroughLoopsAndInbreeding)
{
    // 1 has parents 2 and 3; 2 and 3 share parent 4 (inbreeding); 4's sire
    // is 1 (a loop in the data); 5..16 are twelve offspring of 1.
    std::map<long, std::pair<long, long>> parents{{1, {2, 3}}, {2, {4, 0}}, {3, {4, -1}}, {4, {1, -1}}};
    PedigreeLookups l;
    // An unknown number has parents (-1, -1). Here both 0 and -1 stand for a missing parent.
    l.parents = [&](long n) { return parents.count(n) ? parents[n] : std::pair<long, long>(-1, -1); };
    l.offspring = [](long n) {
        std::vector<long> kids;
        if (n == 1)
            for (long k = 5; k <= 16; ++k)
                kids.push_back(k);
        return kids;
    };
    // 4 is reached through both 2 and 3, and its sire leads back to 1, yet each appears once. The
    // set starts with the animal itself, which the main search later leaves out.
    EXPECT_EQ(Build_Pedigree_Search_Set(1, PedigreeDirection::Backward, l), (std::vector<long>{1, 2, 3, 4}));
    const std::vector<long> forward = Build_Pedigree_Search_Set(1, PedigreeDirection::Forward, l);
    // Forward from 1 gives 1 plus its twelve offspring, 13 numbers, with the last offspring 16 at
    // the end.
    ASSERT_EQ(forward.size(), 13u);
    EXPECT_EQ(forward.back(), 16);
    // 16 has no known parents and no offspring, so "both" gives only itself.
    EXPECT_EQ(Build_Pedigree_Search_Set(16, PedigreeDirection::Both, l), (std::vector<long>{16}));
}

TEST_F(MainSearchTest, BadDateStopsTheSearchAndShowsItsBox)
{
    vantor::test::ScriptedMessageService msgs;
    panel.SName->setText("x");
    // The to-date box holds an impossible date while hidden. The check still finds it and brings
    // it into view by choosing the range option 3 and tab 2.
    panel.MskSToShowDate->setText("31/02/2020");  // hidden while "Equal To" is chosen
    msgs.expect("Date: 31/02/2020 is not valid", ui::vbExclamation, "");
    runSearch();
    EXPECT_TRUE(panel.OptSShowDate[3]->isChecked());
    EXPECT_FALSE(panel.MskSToShowDate->isHidden());
    EXPECT_EQ(panel.TbSearch->currentIndex(), 2);
    // The bad date stops the run before any panel is shown.
    EXPECT_TRUE(host.panels.empty());
}

TEST_F(MainSearchTest, MalformedPatternReportsErrorThenNoMatch)
{
    animal({{"Name", "Rex"}});
    vantor::test::ScriptedMessageService msgs;
    // "[r" is an unfinished character class. The error box and then the no-match box must come in
    // this order, and pending() of 0 means both were shown.
    msgs.expect("Error In Search", ui::vbOKOnly, "");
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    panel.SName->setText("[r");
    runSearch();
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(msgs.pending(), 0u);
}

}  // namespace
}  // namespace vantor::search::test
