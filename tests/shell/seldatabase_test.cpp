// The type selection window: its list, the preselected last choice and OK.

#include "foundation/AppState.h"
#include "platform/settings/Settings.h"
#include "shell/FmSelDatabase.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantor::shell {
namespace {

// Each test starts from fresh shared state, with a settings store in its own temporary folder and
// three types in a fixed order, so list contents and indices below are known.
class SelDatabase : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        app().DatabaseList = {"Rabbits", "Goats", "Cavies"};
    }
    // Clears the config home set in SetUp before dir removes its folder, so later tests do not
    // point at a deleted path.
    void TearDown() override { settings::setConfigHome(QString()); }
};

TEST_F(SelDatabase, PreselectsTheExactLastChoiceOnly)
{
    const QStringList types = {"Rabbits", "Goats"};
    // The match is exact and case-sensitive. "Goats" is index 1, while "goats", a type not in the
    // list and an empty name each give -1.
    EXPECT_EQ(Sel_Database_Preselect(types, "Goats"), 1);
    EXPECT_EQ(Sel_Database_Preselect(types, "goats"), -1);
    EXPECT_EQ(Sel_Database_Preselect(types, "Cavies"), -1);
    EXPECT_EQ(Sel_Database_Preselect(types, ""), -1);
}

TEST_F(SelDatabase, WindowListsTheTypesInOrderWithTheLastChoiceSelected)
{
    settings::SaveSetting("Vantor", "General", "LastDatabase", "Goats");
    FmSelDatabase w;
    EXPECT_EQ(w.windowTitle(), "Select Type of Livestock");
    EXPECT_EQ(w.size(), QSize(281, 199));
    ASSERT_EQ(w.Cmbdatabases->count(), 3);
    EXPECT_EQ(w.Cmbdatabases->itemText(0), "Rabbits");
    EXPECT_EQ(w.Cmbdatabases->itemText(2), "Cavies");
    // The saved "Goats" is found at index 1 of the three types, so it is current before the user
    // picks anything.
    EXPECT_EQ(w.Cmbdatabases->currentText(), "Goats");
    EXPECT_TRUE(w.CmdOk->isDefault());

    // OK at once confirms the preselected type.
    w.CmdOk->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(app().CurrentDatabase, "Goats");
    EXPECT_EQ(w.sb->currentMessage(), "Opening Database");
}

TEST_F(SelDatabase, OpensCentredOnItsParentOrOnTheScreen)
{
    QWidget main;
    main.setGeometry(100, 80, 640, 480);
    main.show();
    {
        FmSelDatabase w(&main);
        // A Manhattan distance of at most two pixels allows for rounding when the window is
        // centred.
        EXPECT_LE((w.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    }
    main.hide();  // at start-up the main window is not up yet
    // With the parent hidden, the window centres on its screen's available area instead.
    FmSelDatabase w(&main);
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_LE((w.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(SelDatabase, RemovedLastChoiceSelectsNothingAndOkWaitsForAPick)
{
    settings::SaveSetting("Vantor", "General", "LastDatabase", "Mice");
    app().CurrentDatabase = "Rabbits";
    FmSelDatabase w;
    // "Mice" is not among the types, so no entry is selected, whatever CurrentDatabase held.
    EXPECT_EQ(w.Cmbdatabases->currentIndex(), -1);

    // With nothing selected, OK does not accept. CurrentDatabase ends empty, and the saved last
    // choice stays "Mice" until a real pick.
    w.CmdOk->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(app().CurrentDatabase, "");
    EXPECT_EQ(settings::GetSetting("Vantor", "General", "LastDatabase"), "Mice");

    // Index 2 is "Cavies", the third type set in SetUp.
    w.Cmbdatabases->setCurrentIndex(2);
    w.CmdOk->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(app().CurrentDatabase, "Cavies");
    // Written as "LastDatabase"; any letter case reads it back.
    EXPECT_EQ(settings::GetSetting("Vantor", "general", "lastdatabase"), "Cavies");
}

}  // namespace
}  // namespace vantor::shell
