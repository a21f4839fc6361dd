// The quick search window: criteria of its own, the result list, select,
// cancel and the summary of a result.

#include "foundation/AppState.h"
#include "search/FmQuickSrch.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/RecordingHelp.h"
#include "support/ScriptedServices.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vantor::search {
namespace {

// The criteria upper-case each value. They wrap Name and Notes in * for a contains match and
// double a single quote, so o'k becomes '*O''K*'. They compare Sex with = instead of Like and
// leave out a field left empty, as Status is here. Type "*" becomes '**'.
TEST(QuickSearchCriteria, EightFieldsInTheirOrder)
{
    QuickSearchFields f;
    f.name = "ab";
    f.archive = "No";
    f.ringNo = "R1";
    f.sex = "Doe";
    f.type = "*";
    f.colour = "black";
    f.status = "";
    f.notes = "o'k";
    EXPECT_EQ(Quick_Search_Criteria(f).text(),
              "Name Like '*AB*' And Archive Like 'NO' And RingNo Like 'R1' And Sex = 'DOE' And Type Like '**' "
              "And Colour Like 'BLACK' And Notes Like '*O''K*'");
}

// Two of the three animals are of type Rex (Zed and amy) and one is Lop. The main search's
// criteria and count are preset so the tests can see that the quick search hands them back.
class QuickSearchTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        openStockData();
        AppState& a = app();
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.IdLabel1 = "Ring No";
        a.DateFormat = "dd/MM/yyyy";
        a.SearchCriteria = "Type Like 'REX'";
        a.SearchCount = 3;
        zed = addAnimal({{"Name", "Zed"}, {"Sex", "Buck"}, {"Type", "Rex"}, {"RingNo", "Z1"}});
        amy = addAnimal({{"Name", "amy"}, {"Sex", "Doe"}, {"Type", "Rex"}});
        bea = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}, {"Type", "Lop"}});
    }
    // Reads the names from the window's result rows, in the order they are shown.
    QStringList shownNames(FmQuickSrch& w)
    {
        QStringList names;
        for (const ResultRow& r : w.Results().rows())
            names << r.Name;
        return names;
    }
    long zed = 0, amy = 0, bea = 0;
};

TEST_F(QuickSearchTest, ResultsInNameOrderFirstSelectedAndMainSearchGivenBack)
{
    {
        // The window lives in its own block, so the checks after the block run once it has been
        // destroyed.
        FmQuickSrch w;
        EXPECT_EQ(app().QuickSearchNo, -1);
        w.CmbFType->setEditText("rex");
        w.CmdSearch_Click();
        EXPECT_TRUE(w.Results_Shown());
        // amy comes before Zed, so the name order ignores case; by code point 'Z' (90) would come
        // before 'a' (97).
        EXPECT_EQ(shownNames(w), (QStringList{"amy", "Zed"}));
        EXPECT_EQ(w.Selected_Result(), 0);
        // Cell (1, 1) is the second row's ring number, Zed's Z1.
        EXPECT_EQ(w.Results().cellText(1, 1), "Z1");
        // While the results are shown, SearchCount holds the quick search's count of 2 in place of
        // the preset 3.
        EXPECT_EQ(app().SearchCount, 2);
        w.Select_Result(1);
        w.CmdSelect_Click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // Accepting records the chosen animal's number and name and puts back the main search's
    // criteria and count.
    EXPECT_EQ(app().QuickSearchNo, zed);
    EXPECT_EQ(app().QuickSearchName, "Zed");
    EXPECT_EQ(app().SearchCriteria, "Type Like 'REX'");
    EXPECT_EQ(app().SearchCount, 3);
}

// Setting QuickSearchSex before the window is built locks the sex box to that value.
TEST_F(QuickSearchTest, SexFixedByTheCaller)
{
    app().QuickSearchSex = "Doe";
    FmQuickSrch w;
    EXPECT_FALSE(w.CmbfSex->isEnabled());
    EXPECT_EQ(w.CmbfSex->currentText(), "Doe");
    w.CmbFType->setEditText("*");
    w.CmdSearch_Click();
    // Type "*" matches all three animals, and the fixed sex Doe drops Zed.
    EXPECT_EQ(shownNames(w), (QStringList{"amy", "Bea"}));
}

TEST_F(QuickSearchTest, NothingTypedNothingHappens)
{
    // Any message box that is not expected fails the test, so a search with no criteria must show
    // none.
    test::ScriptedMessageService msgs;  // fails on any box
    FmQuickSrch w;
    w.CmdSearch_Click();
    EXPECT_FALSE(w.Results_Shown());
}

TEST_F(QuickSearchTest, MessagesForNoMatchBadPatternAndNoSelection)
{
    test::ScriptedMessageService msgs;
    FmQuickSrch w;
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    w.TxtFName->setText("nobody");
    w.CmdSearch_Click();
    EXPECT_FALSE(w.Results_Shown());

    // "[a" leaves a bracket open in the Like pattern: an error box comes first, then the no-match
    // box.
    msgs.expect("Error In Search", ui::vbOKOnly, "");
    msgs.expect("No Matching Stock Found", ui::vbInformation, "");
    w.TxtFName->setText("[a");
    w.CmdSearch_Click();

    w.TxtFName->setText("e");
    w.CmdSearch_Click();
    ASSERT_TRUE(w.Results_Shown());
    // Passing -1 leaves no row selected, which makes Select show its message.
    w.Select_Result(-1);
    msgs.expect("No Details Selected", ui::vbInformation, "Quick Search");
    w.CmdSelect_Click();
    EXPECT_EQ(w.result(), 0);  // still open
    // No expected box is left unshown.
    EXPECT_EQ(msgs.pending(), 0u);
}

TEST_F(QuickSearchTest, CancelsAndTheSummaryOfAResult)
{
    // The launcher stands in for the summary window and records which stock number was current
    // while it showed.
    test::ScriptedWindowLauncher launcher;
    long summaryOf = 0;
    launcher.onShow("fmStockenq", [&](QDialog*) {
        summaryOf = app().CurrentStockNo;
        return 0;
    });
    // 99 is set beforehand so the test can see that the summary puts CurrentStockNo back.
    app().CurrentStockNo = 99;
    FmQuickSrch w;
    w.TxtFName->setText("bea");
    w.CmdSearch_Click();
    w.SList_DblClick();
    EXPECT_EQ(summaryOf, bea);
    EXPECT_EQ(app().CurrentStockNo, 99);

    w.CmdSRCancel_Click();  // back to the criteria, kept as typed
    EXPECT_FALSE(w.Results_Shown());
    EXPECT_EQ(w.TxtFName->text(), "bea");
    w.CmdCancel_Click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Cancel records no chosen animal.
    EXPECT_EQ(app().QuickSearchNo, -1);
}

TEST_F(QuickSearchTest, HelpKeyOpensThePageOfThePanelOnShow)
{
    test::RecordingHelp help;
    FmQuickSrch w;
    // The window is shown and made active so that focus reaches the name field and the keys below
    // go to it.
    w.show();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.TxtFName->hasFocus());
    QTest::keyClick(w.TxtFName, Qt::Key_F1);

    QTest::keyClicks(w.TxtFName, "e");
    QTest::keyClick(w.TxtFName, Qt::Key_Return);  // "&Search": the results show
    ASSERT_TRUE(w.Results_Shown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // back to the criteria
    ASSERT_FALSE(w.Results_Shown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);

    // Page 160 belongs to the criteria panel and page 165 to the results panel; the third F1 comes
    // after Esc has gone back to the criteria.
    const std::vector<std::pair<QString, int>> expected = {
        {"Helpfile.hlp", 160}, {"Helpfile.hlp", 165}, {"Helpfile.hlp", 160}};
    EXPECT_EQ(help.shown, expected);
    EXPECT_TRUE(w.isVisible()) << "the key leaves the window open";
}

}  // namespace
}  // namespace vantor::search
