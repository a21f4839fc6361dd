// Buttons pressed every way a breeder presses them, in windows opened by a
// click and by a key, with the saved rows read back from the register; a
// duplicate warning and message boxes answered by typed-ahead keys, an
// access key and a click; the next young of a litter typed at once.

#include "ProgramFixture.h"

#include "records/FmAwards.h"

#include <QPushButton>

namespace vantor::test {
namespace {

const char* opened(bool byKey)
{
    return byKey ? "opened by its access key" : "opened by a click";
}

}  // namespace

TEST_F(ProgramTest, NewAnimalSavedByEachWayOfPressingOk)
{
    // How the name (ending in `end`, so that no name comes twice) is typed
    // and "&Ok" pressed; every way saves the animal once.
    using Press = std::function<void(Script&, ProgramTest&, const QString& end)>;
    struct Way {
        const char* what;
        const char* name;  // what is saved, before its end
        Press press;
    };
    const Way ways[] = {
        {"a click on Ok", "Click",
         [](Script& s, ProgramTest& t, const QString& end) {
             s.type("Click" + end).click([&t] { return t.record().CmdNewUpdate; });
         }},
        {"its access key", "Access",
         [](Script& s, ProgramTest&, const QString& end) { s.type("Access" + end).key({"alt+o"}); }},
        {"Enter on the default button", "Enter",
         [](Script& s, ProgramTest&, const QString& end) { s.type("Enter" + end).key({"Return"}); }},
        {"Alt with letters no button has", "Club",
         [](Script& s, ProgramTest&, const QString& end) {
             s.type("Cl").key({"alt+z", "alt+q"}).type("ub" + end).key({"Return"});
         }},
        {"a list open, Alt with a letter no button has, Enter", "Listed",
         [](Script& s, ProgramTest& t, const QString& end) {
             s.type("Listed" + end);
             openList(s, [&t] { return t.record().RBreeder; });
             s.key({"alt+j"})
                 .key({"Return"})
                 .waitFor("the list closed", [&t] { return !listOpen(t.record().RBreeder); })
                 .quiet(500, "anything else Enter might do")
                 .act("the list's keys did not reach the window",
                      [&t] {
                          EXPECT_TRUE(t.newEntry()) << "the entry was saved or closed";
                          EXPECT_EQ(ProgramTest::modalShown(), "");
                      })
                 .key({"alt+o"});
         }},
    };
    registerRabbits();
    Script s;
    start(s);
    int saved = 4;
    for (const bool byKey : {false, true}) {
        const QString end = byKey ? " K" : " C";
        for (const Way& way : ways) {
            openNewAnimal(s, byKey);
            way.press(s, *this, end);
            declinePedigree(s);
            s.act(QString("%1, %2").arg(way.what, opened(byKey)), [this, way, byKey, end, expected = ++saved] {
                SCOPED_TRACE(std::string(way.what) + ", " + opened(byKey));
                EXPECT_EQ(animals(), expected);
                EXPECT_EQ(stored(QString("SELECT count(*) FROM Stock WHERE Name = '%1'").arg(way.name + end)), "1");
            });
            backToMenu(s);
        }
    }
    s.run(150000);
}

TEST_F(ProgramTest, EnterOnAFocusedButtonPressesThatButton)
{
    // Tab to "Cancel" and Enter: the entry is cancelled, not saved by the
    // default "&Ok".
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, true);
    s.type("Not Kept")
        .keyUntil("shift+Tab", "Cancel with the focus", [this] { return record().CmdNewCancel->hasFocus(); })
        .key({"Return"})
        .waitFor("the main menu", [this] {
            return !newEntry() && w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
        });
    if (!s.run())
        return;
    EXPECT_EQ(animals(), 4);
}

TEST_F(ProgramTest, DuplicateWarningAnsweredByTypedAheadYes)
{
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, false);
    // Ok and the warning's Yes typed in one go, with no delay between them.
    // A key typed at that speed may be lost while the window manager hands
    // the keyboard to the warning; then the warning must still take its Yes.
    auto warning = [] {
        QWidget* m = QApplication::activeModalWidget();
        return m && m->windowTitle() == "Duplicate Warning" && isActive(m) ? m : nullptr;
    };
    s.type("Meadow Clover").key({"alt+o", "alt+y"}, 0);
    const auto pedigreeQuestion = [] {
        auto* box = activeModal<QMessageBox>();
        return box && box->text().contains("Create Pedigree Now?");
    };
    // However slow the machine, the warning has come (and perhaps gone) before
    // its Yes is looked for; then a Yes already sent has a moment to land.
    s.waitFor("the warning with the keyboard, or answered",
              [warning, pedigreeQuestion] { return warning() != nullptr || pedigreeQuestion(); });
    s.waitUpTo(3000, "the warning answered", pedigreeQuestion);
    s.keyIf("Yes once more if the first was lost", [warning] { return warning() != nullptr; }, {"alt+y"})
        .waitUpTo(15000, "the warning closed", [warning] { return warning() == nullptr; })
        .act("the warning took its Yes", [warning] { EXPECT_EQ(warning(), nullptr) << "the warning takes no key"; });
    declinePedigree(s);
    backToMenu(s);
    // The window takes input afterwards.
    openNewAnimal(s, true);
    s.type("Afterwards").key({"alt+o"});
    declinePedigree(s);
    if (!s.run())
        return;
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Name = 'Meadow Clover'"), "2") << "added once";
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Name = 'Afterwards'"), "1");
    EXPECT_EQ(animals(), 6);
}

TEST_F(ProgramTest, MessageBoxAnsweredByEnterAccessKeyAndClick)
{
    // An animal saved without a name is given the automatic name, which a
    // message box with OK says; then the pedigree question (Yes, No) comes.
    // Each is answered each way it has, and the save goes on.
    auto button = [](QMessageBox::StandardButton which) {
        return [which]() -> QWidget* {
            auto* box = activeModal<QMessageBox>();
            return box ? box->button(which) : nullptr;
        };
    };
    struct Way {
        const char* what;
        std::function<void(Script&)> answerNote, answerQuestion;
    };
    const Way ways[] = {
        {"Enter, then the access key of No", [](Script& s) { s.key({"Return"}); }, [](Script& s) { s.key({"alt+n"}); }},
        {"a click on OK, then on No", [button](Script& s) { s.click(button(QMessageBox::Ok)); },
         [button](Script& s) { s.click(button(QMessageBox::No)); }},
        {"Enter, then Tab to No and Enter", [](Script& s) { s.key({"Return"}); },
         [button](Script& s) {
             s.keyUntil("Tab", "No with the focus", [button] {
                  return button(QMessageBox::No)() && button(QMessageBox::No)()->hasFocus();
              }).key({"Return"});
         }},
    };
    registerRabbits();
    Script s;
    start(s);
    int saved = 4;
    for (const Way& way : ways) {
        openNewAnimal(s, false);
        s.key({"alt+o"});
        waitForBox(s, "Automatic Name Assigned");
        way.answerNote(s);
        waitForBox(s, "Create Pedigree Now?");
        way.answerQuestion(s);
        s.waitFor("the saved animal shown",
                  [this] { return !newEntry() && isActive(w.get()) && !QApplication::activeModalWidget(); });
        s.act(way.what, [this, way, expected = ++saved] {
            SCOPED_TRACE(way.what);
            EXPECT_EQ(animals(), expected);
            EXPECT_EQ(stored("SELECT Name FROM Stock ORDER BY Number DESC LIMIT 1").substr(0, 1), "A");
        });
        backToMenu(s);
    }
    s.run(120000);
}

// The next young's name typed straight after a young is saved, with the
// keyboard in the Sex box (not Name) at the save, at 30, 100 and 200 ms a
// key: the next form is set up, the keyboard in its Name, before any of
// the keys arrive, so the whole name lands there and nothing in Sex.
TEST_F(ProgramTest, NextYoungOfALitterTypedAtOnceAfterTheSave)
{
    struct Young {
        const char* name;
        const char* save;  // the key that saves it
        int nextDelayMs;   // the next young's name typed at this pace
    };
    const Young young[] = {{"Kit A", "Return", 30}, {"Kit B", "Return", 100}, {"Kit C", "alt+o", 200}, {"Kit D", "", 0}};
    registerRabbits();
    Script s;
    start(s);
    s.key({"alt+l"}).waitFor("New Litter", [this] {
        return w->Current_Panel() == shell::FmStock::PanelNewLitter && isActive(w.get()) && litter().NLNo->isVisible();
    });
    s.click([this] { return litter().NLNo; }, QPoint(4, 8)).type("04");
    s.click([this] { return litter().NLDOB; }, QPoint(4, 8)).type("01052025");
    s.key({"alt+o"}).waitFor("the first young's entry",
                             [this] { return newEntry() && record().TxtName->hasFocus() && isActive(w.get()); });
    s.type(young[0].name);
    for (int i = 0; i < 3; ++i) {
        const Young& y = young[i];
        const QString next = young[i + 1].name;
        s.click([this] { return record().RSex; }, QPoint(6, 8))
            .waitFor("the Sex box with the keyboard", [this] { return record().RSex->hasFocus(); })
            .type("Doe")
            .command("xdotool", {"key", y.save, "type", "--delay", QString::number(y.nextDelayMs), next},
                     QString("%1 and the next name at %2 ms a key").arg(y.save).arg(y.nextDelayMs));
        s.waitFor("the young saved", [this, i] { return newEntry() && animals() == 5 + i; })
            .waitUpTo(15000, "the next young's name", [this, next] { return record().TxtName->text() == next; })
            .quiet(300, "any key left over")
            .act(QString("after %1 at %2 ms").arg(y.save).arg(y.nextDelayMs), [this, next] {
                EXPECT_EQ(record().TxtName->text(), next) << "the next form's Name";
                EXPECT_TRUE(record().TxtName->hasFocus());
                EXPECT_EQ(record().RSex->currentText(), "") << "the next form's Sex";
            });
    }
    s.key({"Return"}).waitFor("the main menu after the last young", [this] {
        return !newEntry() && w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
    });
    if (!s.run(120000))
        return;
    for (const Young& y : young)
        EXPECT_EQ(stored(QString("SELECT count(*) FROM Stock WHERE Name = '%1'").arg(y.name)), "1") << y.name;
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Sex = 'Doe' AND Name LIKE 'Kit _'"), "3");
    EXPECT_EQ(animals(), 8);
}

// A single animal saved with the keyboard in its Sex box, the pedigree
// question answered No, and straight on, in one run of keys once the main
// window has the keyboard again (the window manager's hand-over after the
// box, slow on a busy machine, is no part of it): back to the menu, New
// Animal, and the next name at 30 ms a key. New sets up its form, the
// keyboard in Name, before any of the name arrives.
TEST_F(ProgramTest, NewAnimalAfterASaveTypedAtOnce)
{
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, true);
    s.type("Solo")
        .click([this] { return record().RSex; }, QPoint(6, 8))
        .waitFor("the Sex box with the keyboard", [this] { return record().RSex->hasFocus(); })
        .type("Doe")
        .key({"alt+o"});
    declinePedigree(s);
    s.command("xdotool", {"key", "Escape", "alt+n", "type", "--delay", "30", "Next One"},
              "back, New Animal and the next name at once");
    s.waitUpTo(15000, "the next name", [this] { return newEntry() && record().TxtName->text() == "Next One"; })
        .quiet(300, "any key left over")
        .act("the new form holds the whole name", [this] {
            EXPECT_TRUE(newEntry());
            EXPECT_EQ(record().TxtName->text(), "Next One");
            EXPECT_TRUE(record().TxtName->hasFocus());
            EXPECT_EQ(record().RSex->currentText(), "");
        })
        .key({"alt+o"});
    declinePedigree(s);
    if (!s.run())
        return;
    EXPECT_EQ(stored("SELECT Sex FROM Stock WHERE Name = 'Solo'"), "Doe");
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Name = 'Next One'"), "1");
    EXPECT_EQ(animals(), 6);
}

}  // namespace vantor::test

namespace vantor::test {

TEST_F(ProgramTest, AwardSavedByEachWayOfPressingOk)
{
    // The club typed with Alt and letters no button has in the middle, the
    // award saved by a click on Ok, its access key and Enter, in Awards
    // opened by a click and by its access key.
    auto awards = [] { return qobject_cast<records::FmAwards*>(QApplication::activeModalWidget()); };
    struct Way {
        const char* what;
        QStringList keys;  // empty: a click on Ok
    };
    const Way ways[] = {{"a click on Ok", {}}, {"its access key", {"alt+o"}}, {"Enter", {"Return"}}};
    registerRabbits();
    Script s;
    start(s);
    int saved = 0;
    for (const bool byKey : {false, true}) {
        s.key({"alt+b"}).waitFor("an animal shown", [this] {
            return w->Current_Panel() == shell::FmStock::PanelRecord && w->Record()->CmdAward->isVisible() &&
                   isActive(w.get());
        });
        if (byKey)
            s.key({"alt+a"});
        else
            s.click([this] { return w->Record()->CmdAward; });
        s.waitFor("Awards with the keyboard", [awards] { return awards() && isActive(awards()); });
        for (const Way& way : ways) {
            s.key({"alt+n"})
                .waitFor("a new award", [awards] { return awards() && awards()->ADate->hasFocus(); })
                .click([awards] { return awards()->ADate; }, QPoint(4, 8))
                .type("01052025")
                .click([awards] { return awards()->AVenue; })
                .type("Cl")
                .key({"alt+z", "alt+q"})
                .type("ub");
            if (way.keys.isEmpty())
                s.click([awards] { return awards()->CmdUpdate; });
            else
                s.key(way.keys);
            s.waitUpTo(15000, "the award saved", [awards] {
                 return awards() && awards()->panel() == records::FmAwards::Panel::List;
             }).act(QString("%1, %2").arg(way.what, opened(byKey)), [this, awards, way, byKey, expected = ++saved] {
                SCOPED_TRACE(std::string(way.what) + ", Awards " + opened(byKey));
                ASSERT_NE(awards(), nullptr) << "Awards closed";
                EXPECT_EQ(awards()->panel(), records::FmAwards::Panel::List) << ProgramTest::modalShown();
                EXPECT_EQ(stored("SELECT count(*) FROM Awards WHERE Venue = 'Club'"), std::to_string(expected));
            });
        }
        s.key({"alt+b"}).waitFor("Awards closed",
                                 [this] { return !QApplication::activeModalWidget() && isActive(w.get()); });
        backToMenu(s);
    }
    s.run(150000);
}

}  // namespace vantor::test
