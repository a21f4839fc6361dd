// Enter and Escape in an open drop-down list of a window with a default
// button: Enter picks the entry and Escape closes the list, and neither
// reaches the window's buttons. Keys and clicks come through the X server
// and the window manager.

#include "ProgramFixture.h"

#include "platform/db/Database.h"
#include "records/FmAwards.h"
#include "support/ScriptedServices.h"

#include <QLineEdit>
#include <QPushButton>

namespace vantor::test {
namespace {

// Opens `box`'s list with a click on its arrow, presses Down `downs` times
// and Return: the entry picked, nothing else done (`unchanged` holds, and no
// message box). Then Escape with the list open again closes only the list.
void enterAndEscapeInList(Script& s, std::function<QComboBox*()> box, int downs, std::function<bool()> unchanged)
{
    // Shared pointers, because the lambdas are stored in the Script and run after this function
    // returns. Values set in one act are read by later steps.
    auto expected = std::make_shared<QString>();
    auto over = std::make_shared<std::string>();  // the modal window the list is in, if any
    openList(s, box);
    // Runs after openList, so the view's current index is the entry the open list starts from.
    s.act("note the entry Down reaches", [box, downs, expected, over] {
        *over = ProgramTest::modalShown();
        QComboBox* b = box();
        ASSERT_NE(b, nullptr);
        // Down from no entry reaches the first.
        const int row = b->view()->currentIndex().isValid() ? b->view()->currentIndex().row() : -1;
        // For example, current row 3 with downs 1 gives row 4. With no current row and downs 2, it
        // gives row 1, because the first Down lands on row 0. qBound then clamps to 0..count-1, so
        // Downs past the last entry stay on the last.
        const int target = row < 0 ? downs - 1 : row + downs;
        *expected = b->itemText(qBound(0, target, b->count() - 1));
    });
    // All the Downs and the Return go in a single key step, typed back to back.
    QStringList keys;
    for (int i = 0; i < downs; ++i)
        keys << "Down";
    s.key(keys + QStringList{"Return"})
        .waitUpTo(15000, "the list closed with the entry picked",
                  [box, expected] { return box() && !listOpen(box()) && box()->currentText() == *expected; })
        .quiet(500, "anything else Enter might do")
        .act("nothing but the pick",
             [box, expected, unchanged, over] {
                 // over was noted before the keys were typed. For a list inside a modal window
                 // such as Options or Awards, the comparison is with that window's name, not with
                 // an empty string.
                 EXPECT_EQ(ProgramTest::modalShown(), *over) << "a message or window came up";
                 // unchanged is the caller's proof that the window itself did nothing, such as no
                 // save and no change of panel.
                 EXPECT_TRUE(unchanged()) << "Enter in the list reached the window";
                 ASSERT_NE(box(), nullptr);
                 EXPECT_FALSE(listOpen(box()));
                 EXPECT_EQ(box()->currentText(), *expected);
             })
        .key({"F4"})
        .waitFor("the list open again", [box] { return listOpen(box()); })
        .key({"Escape"})
        .waitFor("the list closed by Escape", [box] { return box() && !listOpen(box()); })
        .quiet(500, "anything else Escape might do")
        .act("the window still open", [unchanged, box, expected] {
            // F4 opened the list again, and Escape must close only the list, leaving the window as
            // it was and the pick intact.
            EXPECT_TRUE(unchanged()) << "Escape in the list reached the window";
            ASSERT_NE(box(), nullptr);
            EXPECT_EQ(box()->currentText(), *expected);
        });
}

}  // namespace

// The breeder list of New Animal: one Down and Return, then Alt+O saves the entry, which must hold
// the picked breeder.
TEST_F(ProgramTest, EnterAndEscapeInTheBreederListOfNewAnimal)
{
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, false);
    s.type("Bramble");
    // The animal count staying at 4 while the entry stays open shows that Enter in the list saved
    // nothing.
    enterAndEscapeInList(
        s, [this] { return record().RBreeder; }, 1,
        [this] { return newEntry() && animals() == 4 && isActive(w.get()); });
    // The entry is still open and takes its keys: saved once with the pick.
    auto breeder = std::make_shared<QString>();
    // The pick is noted before Alt+O so the stored Breeder can be compared after the run.
    s.act("note the breeder", [this, breeder] { *breeder = record().RBreeder->currentText(); });
    s.key({"alt+o"});
    declinePedigree(s);
    if (!s.run())
        return;
    // One save only: four animals before, five after.
    EXPECT_EQ(animals(), 5);
    EXPECT_EQ(stored("SELECT Breeder FROM Stock WHERE Name = 'Bramble'"), breeder->toStdString());
    // Without this check, an empty pick stored as empty would also pass.
    EXPECT_FALSE(breeder->isEmpty());
}

TEST_F(ProgramTest, EnterAndEscapeInTheSireListOfNewLitter)
{
    registerRabbits();
    Script s;
    start(s);
    // Two young, created automatically: Ok would save the litter at once.
    openNewLitter(s);
    // With Create Automatically ticked, an Enter reaching the window's Ok would save the litter at
    // once. The count staying at 4 therefore proves it did not.
    s.click([this] { return litter().CbNLAuto; });
    s.waitFor("Create Automatically ticked", [this] { return litter().CbNLAuto->isChecked(); });
    // Two Downs from the sire list's current entry.
    enterAndEscapeInList(
        s, [this] { return litter().NLSire; }, 2,
        [this] { return w->Current_Panel() == shell::FmStock::PanelNewLitter && animals() == 4 && isActive(w.get()); });
    // Escape with the list closed leaves New Litter for the main menu.
    s.key({"Escape"}).waitFor("the main menu", [this] {
        return w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
    });
    if (!s.run())
        return;
    // Checked after the run as well, in case a save came after the last predicate.
    EXPECT_EQ(animals(), 4) << "no litter was saved";
}

TEST_F(ProgramTest, EnterAndEscapeInThePedigreeStyleListOfOptions)
{
    registerRabbits();
    Script s;
    start(s);
    // Opened from the keyboard: File, Options.
    auto options = [] { return QApplication::activeModalWidget(); };
    // Finds the style list by object name inside whatever modal window is active. It is null until
    // Options is up.
    auto style = [options] {
        QWidget* o = options();
        return o ? o->findChild<QComboBox*>("CmbPedStyle") : nullptr;
    };
    s.key({"alt+f"}).waitFor("the File menu", [] { return QApplication::activePopupWidget() != nullptr; });
    s.key({"o"}).waitFor("Options with the keyboard",
                         [options, style] { return options() && isActive(options()) && style(); });
    // The list must be visible before openList clicks its arrow.
    s.waitFor("the style list on the first page", [style] { return style() && style()->isVisible(); });
    enterAndEscapeInList(
        s, style, 1, [options] { return options() && options()->objectName() == "FmOptions" && isActive(options()); });
    s.key({"Escape"}).waitFor("Options closed", [this] {
        return !QApplication::activeModalWidget() && isActive(w.get());
    });
    s.run();
}

TEST_F(ProgramTest, EnterAndEscapeInTheBestAwardListOfAwards)
{
    registerRabbits();
    {
        // Browse starts at the first name: two awards to choose the best of.
        auto db = db::Database::open(registerFile(), false);
        // INSERT ... SELECT takes the Number of Hillside Ash, so both awards belong to the animal
        // Browse shows first.
        for (const char* award : {"Best in Show", "Best of Breed"})
            db->exec("INSERT INTO Awards (\"Number\", \"Date\", Award) "
                     "SELECT \"Number\", '2025-05-01', ? FROM Stock WHERE Name = 'Hillside Ash'",
                     {QString(award)});
    }
    auto awards = [] { return qobject_cast<records::FmAwards*>(QApplication::activeModalWidget()); };
    // coalesce turns a NULL BestAward into '', so before and after compare as plain strings.
    auto best = [this] { return stored("SELECT coalesce(BestAward, '') FROM Stock WHERE Name = 'Hillside Ash'"); };
    // Read before the program starts, as the value that Enter in the list must leave alone.
    const std::string before = best();
    Script s;
    start(s);
    s.key({"alt+b"})
        .waitFor("an animal shown", [this] { return w->Record()->CmdAward->isVisible() && isActive(w.get()); })
        .click([this] { return w->Record()->CmdAward; })
        .waitFor("Awards with the keyboard", [awards] { return awards() && isActive(awards()); })
        .key({"alt+e"})
        .waitFor("the best award panel",
                 [awards] { return awards() && awards()->panel() == records::FmAwards::Panel::Best; });
    // unchanged also requires the stored best award to still equal before, so Enter in the open
    // list must not save it.
    enterAndEscapeInList(
        s, [awards] { return awards() ? awards()->CmbBestAward : nullptr; }, 1,
        [awards, best, before] {
            return awards() && awards()->panel() == records::FmAwards::Panel::Best && best() == before;
        });
    auto picked = std::make_shared<QString>();
    // Return with the list closed saves the pick and goes back to the award list, which the check
    // after the run confirms.
    s.act("note the pick", [awards, picked] { *picked = awards()->CmbBestAward->currentText(); })
        .key({"Return"})
        .waitFor("the award list again",
                 [awards] { return awards() && awards()->panel() == records::FmAwards::Panel::List; })
        .key({"alt+b"})
        .waitFor("Awards closed", [this] { return !QApplication::activeModalWidget() && isActive(w.get()); });
    if (!s.run())
        return;
    EXPECT_EQ(best(), picked->toStdString()) << "Enter with the list closed saves the pick";
    EXPECT_FALSE(picked->isEmpty());
}

TEST_F(ProgramTest, RegistrationAtFirstStartTakesTheTypeAndTheWholeStudName)
{
    // A fresh machine: the program asks for the registration at start.
    ScriptedAppExit exits;
    // Matched by object name, with no cast to the registration class.
    auto reg = [] {
        QWidget* m = QApplication::activeModalWidget();
        return m && m->objectName() == "FmRegister" ? m : nullptr;
    };
    auto types = [reg] { return reg() ? reg()->findChild<QComboBox*>("TStockType") : nullptr; };
    auto stud = [reg] { return reg() ? reg()->findChild<QLineEdit*>("TStudName") : nullptr; };
    auto ended = std::make_shared<bool>(false);
    Script s;
    // Form_Load ends by throwing AppExitCalled when nothing is registered. The catch sets ended,
    // which the last wait needs.
    s.act("start the program on a fresh machine", [this, ended] {
        w = std::make_unique<shell::FmStock>();
        try {
            w->Form_Load(inputs());
        } catch (const AppExitCalled&) {
            *ended = true;  // nothing registered: the program ends
        }
    });
    s.waitFor("the registration window with the keyboard", [reg] { return reg() && isActive(reg()); });
    openList(s, types);
    // r moves the open list to an entry beginning with R, and Return picks it.
    s.key({"r", "Return"})
        .waitUpTo(15000, "the list closed on a type beginning with R",
                  [types] { return types() && !listOpen(types()) && types()->currentText().startsWith('R'); })
        .act("the type taken, no message",
             [reg, types] {
                 ASSERT_NE(reg(), nullptr) << "came up over the registration: " << ProgramTest::modalShown();
                 EXPECT_FALSE(listOpen(types()));
                 EXPECT_TRUE(types()->currentText().startsWith('R')) << types()->currentText().toStdString();
             })
        .keyUntil("Tab", "the stud name box", [stud] { return stud() && stud()->hasFocus(); })
        .type("Hillside Stud", 30)
        .waitUpTo(15000, "the whole stud name in its box",
                  [stud] { return stud() && stud()->text() == "Hillside Stud"; })
        .act("the name whole, still no message",
             [reg, stud] {
                 ASSERT_NE(reg(), nullptr) << "came up over the registration: " << ProgramTest::modalShown();
                 EXPECT_EQ(stud()->text().toStdString(), "Hillside Stud");
             })
        .key({"Escape"})
        .waitFor("the program ended, nothing registered", [ended] { return *ended; });
    // Escape ends the program without registering, so the script only needs the ended flag.
    s.run();
}

}  // namespace vantor::test
