// The browse-bar buttons that open a window for the shown animal: what each
// hands over, the busy main window, genetics only while it is on and
// loaded, offspring statistics by sex, and a fresh window each time.

#include "record_fixture.h"

#include "register/AnimalWindows.h"
#include "support/ScriptedServices.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>

namespace vantor::test {
namespace {

// Gives each test a buck, a doe, a wether and an animal with no sex. Every window the browse bar
// can open is hooked so that the test records what that window would see.
class AnimalWindowsTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        // The genetics loader counts its calls and copies the scripted outcome into
        // GeneticsLoaded. A test can therefore make loading fail and check that no window follows.
        AnimalWindows::Bind_Animal_Commands(*panel, host, [this] {
            ++loads;
            app().GeneticsLoaded = loadSucceeds;
            return loadSucceeds;
        });
        buck = animal("Oakley", "Buck");
        doe = animal("Tansy", "Doe");
        odd = animal("Pat", "Wether");
        // A null QVariant stores no sex, unlike an empty string.
        unknown = animal("Nobody", QVariant());
        for (const char* w : {"FmAwards", "FmBrNote", "FmMatings", "FmImages", "FmStockGenetics", "FmStats"}) {
            // When the window is shown, the hook captures AppState and whether the host form is
            // enabled. That capture is the only evidence of the main window being busy while the
            // window is up.
            launcher.onShow(w, [this, w](QDialog*) {
                seen << Seen{w, app().CurrentStockNo, app().CurrentStockName, app().StatsSireNo, app().StatsDamNo,
                             host.form.isEnabled()};
                return 0;
            });
        }
    }
    // One entry is added per window shown, holding the values at the moment of showing.
    struct Seen {
        QString window;
        long number;
        QString name;
        long sire, dam;
        bool formEnabled;
    };

    ScriptedWindowLauncher launcher;
    QList<Seen> seen;
    int loads = 0;
    bool loadSucceeds = true;
    long buck = 0, doe = 0, odd = 0, unknown = 0;
};

TEST_F(AnimalWindowsTest, RecordBookWindowsGetTheAnimalWithTheMainWindowBusy)
{
    showAnimal(doe);
    struct Case {
        QAbstractButton* button;
        const char* window;
    };
    for (const Case& k : {Case{panel->CmdAward, "FmAwards"}, Case{panel->CmdDiary, "FmBrNote"},
                          Case{c().CmdMatings, "FmMatings"}, Case{panel->CmdImages, "FmImages"}}) {
        SCOPED_TRACE(k.window);
        seen.clear();
        // Clearing the number first means the later check against `doe` proves that the click
        // itself set it.
        app().CurrentStockNo = 0;
        // QAbstractButton::click does nothing on a disabled button, so each button is enabled
        // before it is clicked.
        k.button->setEnabled(true);
        k.button->click();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].window, k.window);
        EXPECT_EQ(seen[0].number, doe);
        EXPECT_EQ(seen[0].name, "Tansy");
        EXPECT_FALSE(seen[0].formEnabled);
        // The form is disabled only while the window is up and is enabled again once it returns.
        EXPECT_TRUE(host.form.isEnabled());
        EXPECT_EQ(app().CurrentStockNo, doe);  // kept afterwards
    }
    // Shown twice in a row, each showing is its own launch.
    panel->CmdDiary->click();
    panel->CmdDiary->click();
    // mid(size - 2) takes the last two launches, leaving out those from the loop above.
    EXPECT_EQ(launcher.launched().mid(launcher.launched().size() - 2), QStringList({"FmBrNote", "FmBrNote"}));
}

TEST_F(AnimalWindowsTest, GeneticsOpensOnlyWhileOnAndLoaded)
{
    showAnimal(buck);
    panel->CmdGenes->setEnabled(true);

    // With genetics off, the loader is not even called.
    app().GeneticsOn = false;
    panel->CmdGenes->click();
    EXPECT_TRUE(launcher.launched().isEmpty());
    EXPECT_EQ(loads, 0);

    app().GeneticsOn = true;
    // A failed load is attempted once but opens nothing.
    loadSucceeds = false;
    panel->CmdGenes->click();
    EXPECT_TRUE(launcher.launched().isEmpty());
    EXPECT_EQ(loads, 1);

    loadSucceeds = true;
    panel->CmdGenes->click();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].window, "FmStockGenetics");
    EXPECT_EQ(seen[0].number, buck);
    EXPECT_EQ(seen[0].name, "Oakley");
    EXPECT_FALSE(seen[0].formEnabled);
    EXPECT_TRUE(host.form.isEnabled());
}

TEST_F(AnimalWindowsTest, OffspringStatisticsBySexLeaveTheCurrentAnimalAlone)
{
    c().CmdLitter->setEnabled(true);
    struct Case {
        long number;
        const char* name;
        bool asSire;
    };
    // Only the exact sex "Buck" goes as sire. A doe and a wether both go as dam; Pat, for example,
    // gives sire -1 and dam `odd`.
    for (const Case& k : {Case{buck, "Oakley", true}, Case{doe, "Tansy", false}, Case{odd, "Pat", false}}) {
        SCOPED_TRACE(k.name);
        showAnimal(k.number);
        c().CmdLitter->setEnabled(true);
        seen.clear();
        // The value 4242 is a sentinel: the stats window must see it unchanged, because this
        // command does not set the current animal.
        app().CurrentStockNo = 4242;
        c().CmdLitter->click();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].window, "FmStats");
        EXPECT_EQ(seen[0].sire, k.asSire ? k.number : -1);
        EXPECT_EQ(seen[0].dam, k.asSire ? -1 : k.number);
        EXPECT_EQ(seen[0].name, k.name);
        EXPECT_EQ(seen[0].number, 4242);
        EXPECT_TRUE(seen[0].formEnabled);  // not made busy
    }

    // No sex recorded: nothing happens.
    showAnimal(unknown);
    c().CmdLitter->setEnabled(true);
    seen.clear();
    // The 7 would be overwritten if the command wrote StatsSireNo before checking the sex.
    app().StatsSireNo = 7;
    c().CmdLitter->click();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(app().StatsSireNo, 7);
}

TEST_F(AnimalWindowsTest, NothingOpensWithoutAShownAnimal)
{
    // Moving past the last row leaves the recordset with no current row.
    rs().moveLast();
    rs().moveNext();  // past the end
    ASSERT_FALSE(rs().hasCurrent());
    // Both entry points are called directly, so neither the button state nor the panel is
    // involved.
    EXPECT_FALSE(AnimalWindows::Show_For_Current_Animal("FmAwards", host, data().Stock));
    AnimalWindows::CmdLitter_Click(host, data().Stock);
    EXPECT_TRUE(launcher.launched().isEmpty());
    EXPECT_TRUE(host.form.isEnabled());
}

}  // namespace
}  // namespace vantor::test
