// The search in the main window: from the main menu to the results, an
// opened result on the record panel with next and back, and the relatives
// of the animal shown.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "search/MainSearch.h"
#include "search/RelativesPanel.h"
#include "search/SearchPanels.h"
#include "shell/FmStock.h"
#include "shell/MainWindowSearch.h"
#include "support/DataFixture.h"
#include "support/HangGuard.h"
#include "support/KeyDriver.h"
#include "support/ScriptedServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>
#include <gtest/gtest.h>

namespace vantor::shell {
namespace {

class MainWindowSearchTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        DataHolding& d = data();
        openStockData({&d.Parent, &d.StockUtil, &d.Stock});
        AppState& a = app();
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.SireTerm = "Sire";
        a.DamTerm = "Dam";
        a.IdLabel1 = "Ring No";
        a.DateFormat = "dd/MM/yyyy";
        a.StartupDone = true;
    }
};

TEST_F(MainWindowSearchTest, ResultOpenedSteppedAndLeftBackToTheResults)
{
    test::ScriptedWindowLauncher launcher;
    const long sire = addAnimal({{"Name", "Alf"}, {"Sex", "Buck"}, {"Type", "Rex"}});
    addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}, {"Type", "Rex"}, {"Sire", qlonglong(sire)}});
    addAnimal({{"Name", "Cid"}, {"Sex", "Buck"}, {"Type", "Rex"}, {"Sire", qlonglong(sire)}});
    addAnimal({{"Name", "Dot"}, {"Sex", "Doe"}, {"Type", "Lop"}});

    FmStock w;
    w.Set_Display_Enabled(true);
    w.Apply_Terminology();
    w.Refresh_Lookup_Lists();
    search::MainSearch& s = w.Search()->Search();
    search::SearchPanel& p = w.Search()->Panel();

    s.CmdSearch_Click();
    EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelSearch));
    EXPECT_TRUE(w.Record()->State().SearchMode);
    EXPECT_EQ(p.SPedigree->count(), 5);  // the blank entry and the four named parents
    p.Stype->setEditText("rex");
    s.CmdSearchOk_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Current_Panel() == int(FmStock::PanelSearchResults); }, vantor::test::kHangMs));

    s.Select_Row(0);
    s.lvslist_Click();
    EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelRecord));
    EXPECT_EQ(w.Help_Context(), 30);  // F1 opens the browsing section
    EXPECT_EQ(w.Record()->Controls().TxtName->text(), "Alf");
    EXPECT_FALSE(w.Record()->Controls().pbDataSearch->isHidden());
    EXPECT_EQ(w.Cancel_Button(), w.Record()->Controls().CmdBrowseCancel);
    // The relatives of the animal shown: Alf's two offspring.
    EXPECT_EQ(w.Search()->Relatives().Data().lists[2].size(), 2u);

    w.Record()->CmdNextResult->click();
    EXPECT_EQ(w.Record()->Controls().TxtName->text(), "Bea");
    // Cid shares her sire; neither dam is known, so he is no full sibling.
    ASSERT_EQ(w.Search()->Relatives().Data().lists[1].size(), 1u);
    EXPECT_EQ(w.Search()->Relatives().Data().lists[1][0].Name, "Cid");
    EXPECT_EQ(w.Search()->Relatives().Data().lists[0].size(), 0u);

    w.Record()->CmdBrowseCancel_Click();
    EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelSearchResults));
    EXPECT_EQ(w.Help_Context(), 120);
    EXPECT_EQ(s.Selected_Row(), 1);

    s.CmdSearchResExit_Click();
    EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelMainMenu));
    EXPECT_FALSE(w.Record()->State().SearchMode);
}

// A search field's hint shows when the user enters the field.
TEST_F(MainWindowSearchTest, FieldHintsShowWhenTheUserEntersAField)
{
    FmStock w;
    w.Set_Display_Enabled(true);
    w.Apply_Terminology();
    w.show();
    test::activate(w);
    search::MainSearch& s = w.Search()->Search();
    search::SearchPanel& p = w.Search()->Panel();
    s.CmdSearch_Click();
    ASSERT_EQ(w.Current_Panel(), int(FmStock::PanelSearch));

    test::clickOn(p.SName);
    EXPECT_EQ(w.Status_Hint(), search::MainSearch::Field_Hint("SName"));
    test::press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, p.SName);
    EXPECT_EQ(w.Status_Hint(), search::MainSearch::Field_Hint(next->objectName()));
    test::clickOn(p.SBreeder);
    EXPECT_EQ(w.Status_Hint(), search::MainSearch::Field_Hint("SBreeder"));
    EXPECT_FALSE(w.Status_Hint().isEmpty());
}

}  // namespace
}  // namespace vantor::shell
