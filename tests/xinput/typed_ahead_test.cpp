// What a breeder types lands as typed: a Cancel clicked from a box holding a
// date that is not valid shows nothing; keys typed straight after a save
// answer the question it asks and then act where they were aimed; a click
// straight after Alt+A in the fast-track window reaches the next ancestor;
// a name typed into a list picks that name; a date typed into a filled date
// box replaces it whole. Every save is read back from the register.

#include "ProgramFixture.h"

#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "genetics/FmColourMatch.h"
#include "genetics/MGenes.h"
#include "pedigree/fmPedCreate.h"
#include "pedigree/fmPedigree.h"
#include "platform/ui/WindowLauncher.h"
#include "records/FmBulkDiary.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace vantor::test {
namespace {

const char* opened(bool byKey)
{
    return byKey ? "opened by its access key" : "opened by a click";
}

// A name typed with xdotool key names, one key a name.
QStringList keysOf(const QString& text)
{
    QStringList keys;
    for (const QChar c : text) {
        if (c == ' ')
            keys << "space";
        else if (c.isUpper())
            keys << "shift+" + QString(c.toLower());
        else
            keys << QString(c);
    }
    return keys;
}

}  // namespace

TEST_F(ProgramTest, ACancelClickedFromADateNotValidShowsNothing)
{
    registerRabbits();
    Script s;
    start(s);
    for (const bool byKey : {false, true}) {
        // New Animal's Cancel.
        openNewAnimal(s, byKey);
        s.click([this] { return record().RDOB; }, QPoint(4, 8))
            .waitFor("the date of birth with the keyboard", [this] { return record().RDOB->hasFocus(); })
            .type("31022024")
            .click([this] { return record().CmdNewCancel; })
            .waitFor("the main menu", [this] {
                return !newEntry() && w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
            })
            .quiet(500, "a message")
            .act(QString("New Animal, %1").arg(opened(byKey)), [] { EXPECT_EQ(modalShown(), ""); });

        // Update's Cancel, on the first animal browsed.
        if (byKey)
            s.key({"alt+b"});
        else
            s.click([this] { return w->frmControl()->CmdBrowse; });
        s.waitFor("the first animal", [this] { return record().CmdBrowseModify->isVisible() && isActive(w.get()); })
            .click([this] { return record().CmdBrowseModify; })
            .waitFor("the update", [this] { return w->Record()->State().EditOpen; })
            .click([this] { return record().RDOB; }, QPoint(4, 8))
            .waitFor("the date of birth with the keyboard", [this] { return record().RDOB->hasFocus(); })
            .type("31022024")
            .click([this] { return record().cmdModifyCancel; })
            .waitFor("the update put away", [this] { return !w->Record()->State().EditOpen && isActive(w.get()); })
            .quiet(500, "a message")
            .act(QString("Update, browse %1").arg(opened(byKey)), [this] {
                EXPECT_EQ(modalShown(), "");
                QWidget* focus = QApplication::focusWidget();
                EXPECT_TRUE(focus && focus->isVisible()) << "the keyboard on a shown control";
            });
        backToMenu(s);
    }
    if (!s.run(120000))
        return;
    EXPECT_EQ(animals(), 4);
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE DOB IS NOT NULL"), "0");
}

// Return saves; Alt+N answers "Create Pedigree Now?" No; Escape goes back
// from the saved animal; Alt+N opens New Animal; the name goes into it. The
// keyboard goes to the question box and back to the main window through the
// window manager, which takes its time on a busy machine (keys sent before
// it has are lost in the X server, out of the program's reach): Alt+N goes
// once the box has the keyboard, and the rest once the main window has it
// again, typed in one go through the program's own changes of panel, a key
// every 30 ms (ten times) and every 100 ms.
TEST_F(ProgramTest, KeysTypedAfterASaveAnswerItsQuestionAndGoOnWhereAimed)
{
    registerRabbits();
    Script s;
    start(s);
    int saved = 4;
    for (const int delay : {30, 100}) {
        const int runs = delay == 30 ? 10 : 3;
        for (int run = 0; run < runs; ++run) {
            const bool byKey = run % 2 == 1;
            const QString first = QString("Kit %1 %2").arg(delay).arg(run);
            const QString next = QString("Doe %1").arg(char('A' + run));
            openNewAnimal(s, byKey);
            s.type(first)
                .waitFor("the name typed", [this, first] { return record().TxtName->text() == first; })
                .key({"Return"});
            declinePedigree(s);
            s.key(QStringList{"Escape", "alt+n"} + keysOf(next), delay)
                .waitUpTo(15000, "the next name in a new entry",
                          [this, next] {
                              return newEntry() && record().TxtName->text() == next && isActive(w.get()) &&
                                     !QApplication::activeModalWidget();
                          })
                .act(QString("%1 ms a key, run %2, %3").arg(delay).arg(run + 1).arg(opened(byKey)),
                     [this, first, next, expected = ++saved] {
                         EXPECT_EQ(modalShown(), "") << "the question answered, no window open";
                         EXPECT_TRUE(newEntry()) << "New Animal open";
                         EXPECT_EQ(record().TxtName->text(), next);
                         EXPECT_EQ(animals(), expected);
                         EXPECT_EQ(stored(QString("SELECT count(*) FROM Stock WHERE Name = '%1'").arg(first)), "1");
                         EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Sire IS NOT NULL OR Dam IS NOT NULL"), "0")
                             << "no pedigree created";
                     })
                .key({"Escape"})
                .waitFor("the main menu", [this] {
                    return !newEntry() && w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
                });
        }
    }
    s.run(240000);
}

// In the pedigree window opened by the question's Yes, the sire is created
// by fast-track; a click on the empty place of the sire's sire straight after
// the Alt+A that adds the sire, as soon as the creation window has gone,
// opens the creation of that ancestor: the pedigree window has the sire in
// place before it takes the click. (A click sent while the creation window
// is still up goes to a window it blocks, and the toolkit drops it: how long
// that window stays up on a busy machine is not the program's to say.)
TEST_F(ProgramTest, AClickStraightAfterAltAReachesTheNextAncestor)
{
    registerRabbits();
    Script s;
    start(s);
    const auto pedigreeWindow = [] { return activeModal<pedigree::fmPedigree>(); };
    const auto creation = [] { return activeModal<pedigree::fmPedCreate>(); };
    for (int run = 0; run < 5; ++run) {
        const QString kit = QString("Fast %1").arg(run), sire = QString("Sire %1").arg(run),
                      grandsire = QString("Grandsire %1").arg(run);
        auto shownAt = std::make_shared<QRect>();  // the creation window's frame on the screen
        auto ped = std::make_shared<QPointer<pedigree::fmPedigree>>();
        auto sireCreation = std::make_shared<QPointer<pedigree::fmPedCreate>>();
        openNewAnimal(s, run % 2 == 1);
        s.type(kit).key({"Return"});
        waitForBox(s, "Create Pedigree Now?");
        s.key({"alt+y"})
            .waitFor("the pedigree window",
                     [pedigreeWindow, ped] {
                         *ped = pedigreeWindow();
                         return !ped->isNull();
                     })
            .click([ped] { return ped->isNull() ? nullptr : (*ped)->RPed[1]; })
            .waitFor("the creation window", [creation] { return creation() != nullptr; })
            .key({"alt+n"})
            .waitFor("the name box", [creation] { return creation() && creation()->TxtFName->hasFocus(); })
            .type(sire)
            .waitFor("the sire's name typed", [creation, sire, shownAt, sireCreation] {
                *shownAt = creation() ? creation()->frameGeometry() : QRect();
                *sireCreation = creation();
                return creation() && creation()->TxtFName->text() == sire;
            })
            .key({"alt+a"})
            .waitFor("the sire's creation window gone",
                     [sireCreation] { return sireCreation->isNull() || !(*sireCreation)->isVisible(); })
            .xdotool("a click on the sire's sire at once",
                     [ped, shownAt]() -> QStringList {
                         QWidget* box = ped->isNull() ? nullptr : (*ped)->RPed[3];
                         if (!box)
                             return {};
                         // A place of the box the creation window does not cover.
                         const QRect r(box->mapToGlobal(QPoint(0, 0)), box->size());
                         QPoint at = r.center();
                         for (const QPoint p : {r.center(), r.topLeft() + QPoint(4, 4), r.bottomLeft() + QPoint(4, -4),
                                                r.topRight() + QPoint(-4, 4), r.bottomRight() + QPoint(-4, -4)})
                             if (!shownAt->contains(p)) {
                                 at = p;
                                 break;
                             }
                         return {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"};
                     })
            .waitUpTo(15000, "the creation of the sire's sire",
                      [creation, sire] {
                          return creation() && creation()->LblPosition->text().contains(sire) &&
                                 creation()->cmdNew->isVisible();
                      })
            .act(QString("the click reached the next ancestor, run %1").arg(run + 1), [creation, sire] {
                ASSERT_NE(creation(), nullptr) << "the click was lost";
                EXPECT_TRUE(creation()->LblPosition->text().contains(sire))
                    << creation()->LblPosition->text().toStdString();
            })
            .key({"alt+n"})
            .waitFor("the name box", [creation] { return creation() && creation()->TxtFName->hasFocus(); })
            .type(grandsire)
            .key({"alt+a"})
            .waitFor("back in the pedigree window", [pedigreeWindow, creation] {
                return pedigreeWindow() != nullptr && creation() == nullptr;
            })
            .act("the pedigree window closed", [pedigreeWindow] { pedigreeWindow()->reject(); })
            .waitFor("the saved animal shown", [this] {
                return !newEntry() && isActive(w.get()) && !QApplication::activeModalWidget();
            })
            .act(QString("stored, run %1").arg(run + 1), [this, kit, sire, grandsire] {
                EXPECT_EQ(stored(QString("SELECT s.Name FROM Stock k JOIN Stock s ON s.Number = k.Sire "
                                         "WHERE k.Name = '%1'")
                                     .arg(kit)),
                          sire.toStdString());
                EXPECT_EQ(stored(QString("SELECT g.Name FROM Stock s JOIN Stock g ON g.Number = s.Sire "
                                         "WHERE s.Name = '%1'")
                                     .arg(sire)),
                          grandsire.toStdString());
            });
        backToMenu(s);
    }
    s.run(240000);
}

// "Black" typed into the genetic colour list picks Black, not the Black
// Otter after it: with nothing chosen yet and with Black chosen, in the list
// opened by a click and by F4, and in the closed list; Ok takes it.
TEST_F(ProgramTest, BlackTypedIntoTheGeneticColourListPicksBlack)
{
    registerRabbits();
    const auto window = [] { return activeModal<genetics::FmColourMatch>(); };
    Script s;
    start(s);
    // The rabbits' own colours: Black, Black Otter, Blue, ...
    s.act("the colour match window",
          [] {
              genetics::geneticsState().MatchColourText = "Jet";
              ui::ShowModal(QStringLiteral("FmColourMatch"));
          })
        .waitFor("Select Genetic Colour", [window] { return window() != nullptr; });
    // Nothing chosen, the list opened by a click (on its first entry, Black);
    // then Black chosen, the list opened by F4 (on Black).
    for (const bool byKey : {false, true}) {
        if (byKey)
            s.key({"F4"}).waitFor("the list open", [window] { return window() && listOpen(window()->CmbGColour); });
        else
            openList(s, [window] { return window() ? window()->CmbGColour : nullptr; });
        s.type("Black", 30)
            .key({"Return"})
            .waitFor("the list closed", [window] { return window() && !listOpen(window()->CmbGColour); })
            .act(byKey ? "Black chosen, the list opened by F4" : "nothing chosen, the list opened by a click",
                 [window] { EXPECT_EQ(window()->CmbGColour->currentText().toStdString(), "Black"); });
    }
    // The closed list, entered by Tab from the save box and Shift+Tab back.
    s.click([window] { return window() ? window()->ChkColMatch : nullptr; })
        .keyUntil("shift+Tab", "the colour list", [window] { return window() && window()->CmbGColour->hasFocus(); })
        .type("Black", 30)
        .quiet(300, "the search")
        .act("the closed list", [window] { EXPECT_EQ(window()->CmbGColour->currentText().toStdString(), "Black"); })
        .key({"alt+k"})
        .waitFor("the window closed", [window] { return window() == nullptr && !QApplication::activeModalWidget(); });
    if (!s.run())
        return;
    EXPECT_EQ(genetics::geneticsState().MatchColourText.toStdString(), "Black");
}

// The bulk diary: Include All fills the empty date box with today's date; a
// click in the box and 11122026 typed make the date 11 12 2026 (in the
// regional order), and every row is saved with it.
TEST_F(ProgramTest, ADateTypedIntoTheFilledBulkDiaryDateReplacesIt)
{
    registerRabbits();
    const auto diary = [] { return activeModal<records::FmBulkDiary>(); };
    Script s;
    start(s);
    s.click([this] { return w->frmControl()->CmdMassDiary; })
        .waitFor("the diary entry", [diary] { return diary() != nullptr; })
        .click([diary] { return diary()->ChkAllStock; }, QPoint(8, 8))
        .waitFor("today's date in the box, every animal ticked",
                 [diary] {
                     return diary() && !MStock::Is_Empty_Date(diary()->BRNDate->text()) &&
                            diary()->ChkAllStock->isChecked();
                 })
        .click([diary] { return diary()->BRNDate; })
        .waitFor("the date box with the keyboard", [diary] { return diary() && diary()->BRNDate->hasFocus(); })
        .type("11122026", 30)
        .waitUpTo(15000, "the date typed", [diary] { return diary() && diary()->BRNDate->text() == typedDate(); })
        .act("the date as typed",
             [diary] { EXPECT_EQ(diary()->BRNDate->text().toStdString(), typedDate().toStdString()); })
        .click([diary] { return diary()->BrNNotes; })
        .type("Wormed")
        .key({"alt+u"})
        .waitFor("the diary saved", [this, diary] { return diary() == nullptr && isActive(w.get()); });
    if (!s.run())
        return;
    const QString iso = MStock::Parse_Date(typedDate()).toString(Qt::ISODate);
    EXPECT_TRUE(iso.startsWith("2026-")) << iso.toStdString();
    EXPECT_EQ(stored("SELECT count(*) FROM BreedNote WHERE Notes = 'Wormed'"), "4");
    EXPECT_EQ(stored(QString("SELECT count(*) FROM BreedNote WHERE \"Date\" = '%1'").arg(iso)), "4");
}

}  // namespace vantor::test
