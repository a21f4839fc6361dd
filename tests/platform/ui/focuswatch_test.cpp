// Entering and leaving a box through the events the user causes (Tab,
// Shift+Tab, a click, the box's own list, a message box, another window),
// and pressing a button every way: the box's rule runs once and the action
// once, or one refusal with the keyboard in the box.

#include "platform/ui/BusyState.h"
#include "platform/ui/CheckedText.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListKeys.h"
#include "support/HangGuard.h"
#include "support/KeyDriver.h"
#include "support/PressWays.h"

#include <QCoreApplication>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QTabWidget>
#include <QLabel>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace vantor::test;

namespace {

struct WatchedWindow {
    QStringList seen;  // "in", "out:<next control's name>"
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QComboBox* box = new QComboBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    explicit WatchedWindow(bool editable)
    {
        vantor::ui::Install_List_Keys();
        before->setObjectName("before");
        after->setObjectName("after");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        box->setEditable(editable);
        box->addItems({"Dutch", "Lop", "Rex"});
        vantor::ui::On_Enter(*box, [this] { seen << "in"; });
        vantor::ui::On_Leave(*box, [this](const vantor::ui::FocusMove& m) {
            seen << "out:" + (m.next ? m.next->objectName() : QString());
            // The move has happened when the rule runs.
            EXPECT_EQ(QApplication::focusWidget(), m.next);
        });
        window.show();
        activate(window);
        before->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

class FocusWatchTest : public ::testing::TestWithParam<bool> {};

TEST_P(FocusWatchTest, TabAndClickEnterAndLeaveOnce)
{
    WatchedWindow w(GetParam());
    press(Qt::Key_Tab);
    EXPECT_EQ(w.seen, QStringList{"in"});
    press(Qt::Key_Tab);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after"}));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after", "in", "out:before"}));
    clickOn(w.box);
    // A click opens a pick-only list; a click outside an open list only
    // closes it, so the list is closed first.
    if (listOpen(w.box))
        press(Qt::Key_Escape);
    clickOn(w.after);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after", "in", "out:before", "in", "out:after"}));
}

TEST_P(FocusWatchTest, OwnListMessageBoxAndOtherWindowAreNotLeaving)
{
    WatchedWindow w(GetParam());
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.box);

    // The box's own list opened with F4 and closed with Escape.
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen(w.box));
    press(Qt::Key_Escape);
    ASSERT_FALSE(listOpen(w.box));

    // A message box over the window, answered.
    answerMessageBox(w.window);

    // Another program's window, then back to this one.
    {
        OtherWindow other;
        EXPECT_FALSE(w.box->hasFocus());
    }
    activate(w.window);
    ASSERT_EQ(QApplication::focusWidget(), w.box);
    EXPECT_EQ(w.seen, QStringList{"in"});

    press(Qt::Key_Tab);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after"}));
}

TEST(FocusWatch, AWindowTakenDownWithTheFocusInABoxRunsNoRule)
{
    int left = 0;
    auto* window = new WatchedWindow(true);
    vantor::ui::On_Leave(*window->box, [&left](const vantor::ui::FocusMove&) { ++left; });
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->box);
    delete window;
    EXPECT_EQ(left, 0);
}

// The program moving the focus on while a message box has the keyboard (a
// refused Ok sends the user to the box at fault): the box was left, and
// coming to it again is entering it.
TEST_P(FocusWatchTest, FocusMovedOnWhileAwayIsLeaving)
{
    WatchedWindow w(GetParam());
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.box);

    QTimer::singleShot(0, [&w] {
        QWidget* m = QApplication::activeModalWidget();
        ASSERT_NE(m, nullptr);
        (void)QTest::qWaitFor([m] { return QApplication::activeWindow() == m; }, vantor::test::kHangMs);
        EXPECT_EQ(QApplication::activeWindow(), m);
        EXPECT_FALSE(w.box->hasFocus());
        w.after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    QMessageBox::information(&w.window, "Note", "A message");
    activate(w.window);
    ASSERT_EQ(QApplication::focusWidget(), w.after);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after"}));

    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.seen, (QStringList{"in", "out:after", "in"}));
}

// Makes `window` modal, as the program's windows are, with `widgets` side
// by side in it.
void layOutModal(QDialog& window, std::initializer_list<QWidget*> widgets)
{
    window.setModal(true);
    auto* layout = new QHBoxLayout(&window);
    for (QWidget* w : widgets)
        layout->addWidget(w);
}

// A dialog as the program builds one: a box whose rule runs when it is left
// and, for a text it has not seen, when "&Ok" (the default button) acts on
// it; "&Cancel" (Escape) beside it, and a pick-only list.
struct FormWindow {
    QDialog window;
    QLineEdit* box = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    QComboBox* pick = new QComboBox(&window);
    QPushButton* ok = new QPushButton("&Ok", &window);
    QPushButton* cancel = new QPushButton("&Cancel", &window);
    QStringList seen;      // "rule:<text>", "ok"
    bool refuse = false;   // the rule refuses, sending the user back to the box
    std::function<void()> alsoInRule;
    vantor::ui::CheckedText checked;

    explicit FormWindow(QWidget* owner = nullptr) : window(owner)
    {
        // Over the window whose button opened it, when one did.
        layOutModal(window, {box, other, pick, ok, cancel});
        box->setObjectName("box");
        other->setObjectName("other");
        pick->addItems({"Cattle", "Deer", "Rabbits"});
        for (QPushButton* b : {ok, cancel})
            b->setAutoDefault(false);
        ok->setDefault(true);
        vantor::ui::Install_List_Keys();
        QObject::connect(ok, &QPushButton::clicked, [this] {
            if (checked.Run_At_Save(box->text(), [this] { return rule(); }))
                seen << "ok";
        });
        QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
        vantor::ui::On_Leave(*box, [this](const vantor::ui::FocusMove&) {
            checked.Run_At_Leave(box->text(), [this] { return rule(); });
        });
        window.show();
        activate(window);
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    bool rule()
    {
        seen << "rule:" + box->text();
        if (alsoInRule)
            alsoInRule();
        if (refuse) {
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        return true;
    }
};

// One rule for a box's bookkeeping: a text the rule has passed, whether at
// a leave or at an action (Ok), is not checked again until it changes; a
// text the rule refused is checked again at the next leave and action.
TEST(CheckedText, ATextPassedIsCheckedAgainOnlyOnceChanged)
{
    enum Step { Leave, Save, Change };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QStringList seen;
        bool refuse = false;
    };
    const Case cases[] = {
        {"leave, leave again", {Leave, Leave}, {"rule:Club"}},
        {"leave, save", {Leave, Save}, {"rule:Club", "ok"}},
        {"save, leave", {Save, Leave}, {"rule:Club", "ok"}},
        {"leave, save, leave again", {Leave, Save, Leave}, {"rule:Club", "ok"}},
        {"save, save, leave, leave again", {Save, Save, Leave, Leave}, {"rule:Club", "ok", "ok"}},
        {"leave, changed, save, leave", {Leave, Change, Save, Leave}, {"rule:Club", "rule:Clubs", "ok"}},
        {"refused at leave, leave again, save", {Leave, Leave, Save}, {"rule:Club", "rule:Club", "rule:Club"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FormWindow f;
        f.refuse = k.refuse;
        type("Club");
        for (const Step step : k.steps) {
            switch (step) {
            case Leave: clickOn(f.other); break;
            case Save: clickOn(f.ok); break;
            case Change: type("s"); break;
            }
            // Back in the box, which a click after a button's press does
            // not enter again.
            if (QApplication::focusWidget() != f.box)
                clickOn(f.box);
        }
        EXPECT_EQ(f.seen, k.seen);
    }
}

// A No to a rule's question (Declined) is not asked again by a mere leave
// with that text; the action asks again, and a changed text is asked about.
TEST(CheckedText, ADeclinedTextIsAskedAgainOnlyByTheAction)
{
    vantor::ui::CheckedText checked;
    int asked = 0;
    bool answer = false;
    const auto ask = [&] {
        ++asked;
        return answer;
    };
    auto leave = [&](const QString& text) {
        const bool passes = checked.Run_At_Leave(text, ask);
        if (!passes)
            checked.Declined(text);
        return passes;
    };
    EXPECT_FALSE(leave("Oakley"));
    EXPECT_TRUE(leave("Oakley")) << "moving on with the same name";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(checked.Run_At_Save("Oakley", ask));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(leave("Oakley2"));
    EXPECT_EQ(asked, 3);
    answer = true;
    EXPECT_TRUE(checked.Run_At_Save("Oakley2", ask));
    EXPECT_TRUE(checked.Run_At_Save("Oakley2", ask));
    EXPECT_TRUE(leave("Oakley2"));
    EXPECT_EQ(asked, 4);
}

// How the window a case runs in was opened: shown by the test, or from the
// click handler of another window's button pressed by a click, by its access
// key or by Enter, or from a window that was itself opened by a click. The
// case runs inside that handler, as the program's modal windows do. The
// opener's box is left by none of these.
enum class Opened { Directly, ByClick, ByAccessKey, ByEnter, ByClickTwoDeep };

void runOpened(Opened how, const std::function<void()>& body)
{
    if (how == Opened::Directly)
        return body();
    QDialog opener;
    auto* name = new QLineEdit(&opener);
    auto* award = new QPushButton("&Award", &opener);
    layOutModal(opener, {name, award});
    award->setAutoDefault(false);
    award->setDefault(true);
    int left = 0;
    bool ran = false;
    vantor::ui::On_Leave(*name, [&left](const vantor::ui::FocusMove&) { ++left; });
    QObject::connect(award, &QPushButton::clicked, [&] {
        if (how == Opened::ByClickTwoDeep)
            runOpened(Opened::ByClick, body);
        else
            body();
        ran = true;
    });
    opener.show();
    activate(opener);
    name->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    switch (how) {
    case Opened::ByClick:
    case Opened::ByClickTwoDeep: clickOn(award); break;
    case Opened::ByAccessKey: press(Qt::Key_A, Qt::AltModifier); break;
    case Opened::ByEnter: press(Qt::Key_Return); break;
    case Opened::Directly: break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 20000)) << "the opener's button was not clicked";
    EXPECT_EQ(left, 0) << "pressing a button left the box";
    EXPECT_FALSE(award->isDown());
}

class PressSet : public ::testing::TestWithParam<Opened> {};

// Every way of pressing Ok ends alike: the rule once, then Ok once; or one
// refusal, with the keyboard in the box and Ok not acting. A click, the
// access key and Enter leave no box; Tab to Ok does, so a refusal comes at
// the Tab and Return, then in the box, asks again.
TEST_P(PressSet, TheRuleRunsOnceThenTheActionOrOneRefusal)
{
    runOpened(GetParam(), [] {
        for (const PressWay way : kPressWays) {
            for (const bool refuse : {false, true}) {
                SCOPED_TRACE(std::string(name(way)) + (refuse ? ", refused" : ""));
                FormWindow f;
                f.refuse = refuse;
                type("Club");
                pressButton(way, f.ok, Qt::Key_O);
                const int refusals = way == PressWay::EnterOnButton ? 2 : 1;
                EXPECT_EQ(f.seen, refuse ? QStringList(refusals, "rule:Club") : (QStringList{"rule:Club", "ok"}));
                EXPECT_FALSE(f.ok->isDown());
                const bool focusOnOk = !refuse && (way == PressWay::Click || way == PressWay::EnterOnButton);
                EXPECT_EQ(QApplication::focusWidget(), focusOnOk ? static_cast<QWidget*>(f.ok) : f.box);
                // The text the press checked is not checked again when the box
                // is left; a refused one is.
                f.other->setFocus(Qt::TabFocusReason);
                QCoreApplication::processEvents();
                EXPECT_EQ(f.seen.count("rule:Club"), refuse ? refusals + 1 : 1);
            }
        }
    });
}

// A rule that says something at the press (a real message box, which takes
// the keyboard and the mouse while it shows) and does not refuse: the press
// goes on once the message is answered, once.
TEST_P(PressSet, ANoticeDoesNotStopThePress)
{
    runOpened(GetParam(), [] {
        for (const PressWay way : kPressWays) {
            SCOPED_TRACE(name(way));
            FormWindow f;
            f.alsoInRule = [&f] {
                QTimer::singleShot(30, [] {
                    if (QWidget* m = QApplication::activeModalWidget(); qobject_cast<QMessageBox*>(m))
                        QTest::keyClick(m, Qt::Key_Escape);
                });
                QMessageBox::information(&f.window, "Note", "The file is not there");
            };
            type("Club");
            if (way == PressWay::EnterOnButton) {
                // The notice comes at the Tab; then the window has the
                // keyboard again, as the window manager gives it back.
                f.ok->setFocus(Qt::TabFocusReason);
                QTest::qWait(20);
                activate(f.window);
                ASSERT_EQ(QApplication::focusWidget(), f.ok);
                press(Qt::Key_Return);
            } else {
                pressButton(way, f.ok, Qt::Key_O);
            }
            QTest::qWait(20);
            EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok"}));
            EXPECT_FALSE(f.ok->isDown());
            EXPECT_TRUE(f.window.isVisible());
        }
    });
}

// With the list open, its keys are the list's: Enter picks the entry and
// presses nothing, Escape closes only the list, and an access key (the
// window's shortcuts are asleep while a pop-up is open) presses nothing and
// types nothing; the list stays open. No box is left by any of it.
TEST_P(PressSet, AnOpenListKeepsItsKeys)
{
    runOpened(GetParam(), [] {
        for (const bool editable : {false, true}) {
            SCOPED_TRACE(editable ? "with text" : "pick-only");
            FormWindow f;
            f.pick->setEditable(editable);
            f.pick->setCurrentIndex(0);
            f.pick->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            f.seen.clear();  // the box was left for the list
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(f.pick));
            press(Qt::Key_O, Qt::AltModifier);
            EXPECT_TRUE(listOpen(f.pick));
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            EXPECT_FALSE(listOpen(f.pick));
            EXPECT_EQ(f.pick->currentText(), "Deer");
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(f.pick));
            press(Qt::Key_Escape);
            EXPECT_FALSE(listOpen(f.pick));
            EXPECT_TRUE(f.window.isVisible()) << "Escape reached Cancel";
            EXPECT_EQ(f.seen, QStringList{}) << "Ok was pressed";
            EXPECT_EQ(QApplication::focusWidget(), f.pick);
            EXPECT_EQ(f.pick->currentText(), "Deer");
        }
    });
}

// A box stays in use while a push button it clicked has the focus: a click
// on a button that only shows something runs no rule; the rule runs when
// the focus goes on to another box, once, or when Tab takes it to a button.
// A button whose action puts the box away (Cancel of an entry) ends the
// visit with nothing checked.
TEST(FocusWatch, AClickedPushButtonLeavesNoBox)
{
    FormWindow f;
    auto* show = new QPushButton("&Show", &f.window);
    f.window.layout()->addWidget(show);
    show->show();
    type("Club");
    clickOn(show);
    ASSERT_EQ(QApplication::focusWidget(), show);
    EXPECT_EQ(f.seen, QStringList{});
    clickOn(f.box);
    EXPECT_EQ(f.seen, QStringList{});
    clickOn(show);
    clickOn(f.other);
    EXPECT_EQ(f.seen, QStringList{"rule:Club"});
    clickOn(f.box);
    type("s");
    f.ok->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.seen, (QStringList{"rule:Club", "rule:Clubs"}));

    FormWindow g;
    type("Club");
    auto* putAway = new QPushButton("&Put away", &g.window);
    g.window.layout()->addWidget(putAway);
    putAway->show();
    QObject::connect(putAway, &QPushButton::clicked, [&g] { g.box->hide(); });
    clickOn(putAway);
    clickOn(g.other);
    EXPECT_EQ(g.seen, QStringList{});
}

// A button's access key leaves the keyboard in the box: an action that puts
// the box away (a Cancel putting its entry away first) moves the focus on
// from a hidden or locked box, which checks nothing.
TEST(FocusWatch, ABoxPutAwayWithTheKeyboardInItChecksNothing)
{
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "locked");
        FormWindow f;
        auto* putAway = new QPushButton("&Put away", &f.window);
        f.window.layout()->addWidget(putAway);
        putAway->show();
        QObject::connect(putAway, &QPushButton::clicked, [&f, hide] {
            if (hide)
                f.box->hide();
            else
                f.box->setEnabled(false);
            f.other->setFocus(Qt::OtherFocusReason);
        });
        type("Club");
        vantor::test::pressAccessKey(Qt::Key_P);
        EXPECT_EQ(QApplication::focusWidget(), f.other);
        press(Qt::Key_Tab);
        EXPECT_EQ(f.seen, QStringList{});
        // Shown and usable again, the box is entered and left as ever.
        f.box->show();
        f.box->setEnabled(true);
        clickOn(f.box);
        clickOn(f.other);
        EXPECT_EQ(f.seen, QStringList{"rule:Club"});
    }
}

TEST(FocusWatch, EscapeOnTheCancelButtonLeavesNoBox)
{
    FormWindow f;
    type("Club");
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_EQ(f.seen, QStringList{});
}

// Enter presses the push button that has the focus, in a dialog whatever its
// default button, and in a window's panel with no default of its own; where
// no button has the focus it goes to the default.
TEST(FocusWatch, EnterPressesTheFocusedButton)
{
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "panel");
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* box = new QLineEdit(window.get());
        auto* ok = new QPushButton("&Ok", window.get());
        auto* print = new QPushButton("&Print", window.get());
        auto* layout = new QHBoxLayout(window.get());
        for (QWidget* w : std::initializer_list<QWidget*>{box, ok, print})
            layout->addWidget(w);
        for (QPushButton* b : {ok, print})
            b->setAutoDefault(false);
        ok->setDefault(true);
        QStringList pressed;
        QObject::connect(ok, &QPushButton::clicked, [&] { pressed << "ok"; });
        QObject::connect(print, &QPushButton::clicked, [&] { pressed << "print"; });
        vantor::ui::On_Enter(*box, {});  // the program's windows watch their boxes
        window->show();
        activate(*window);
        print->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, (QStringList{"print", "print"}));
        box->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        // A panel's own Enter is its business: a plain window has none.
        EXPECT_EQ(pressed, dialog ? (QStringList{"print", "print", "ok"}) : (QStringList{"print", "print"}));
    }
}

// Alt with a letter two shown buttons share only moves the focus to one of
// them, as the toolkit has it: nothing is pressed and no box is left.
TEST(FocusWatch, ASharedLetterPressesNothing)
{
    FormWindow f;
    f.cancel->setText("&Off");
    type("Club");
    press(Qt::Key_O, Qt::AltModifier);
    QTest::qWait(150);
    EXPECT_EQ(f.seen, QStringList{});
    EXPECT_TRUE(f.window.isVisible());
}

// A press on Ok whose release goes elsewhere is no click, and holds nothing:
// the keys typed while the mouse button is down act at once (Tab going on
// from the button leaves the box the button kept).
TEST(FocusWatch, AClickReleasedElsewhereIsNoClickAndHoldsNothing)
{
    FormWindow f;
    type("Club");
    QTest::mousePress(f.ok, Qt::LeftButton, {}, f.ok->rect().center());
    QCoreApplication::processEvents();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.cancel) << "the keyboard is held";
    QTest::mouseRelease(f.other, Qt::LeftButton, {}, f.other->rect().center());
    QTest::qWait(100);
    EXPECT_EQ(f.seen, QStringList{"rule:Club"});
    EXPECT_FALSE(f.ok->isDown());
}

// Keys typed ahead of a press act in turn as the toolkit delivers them: the
// access key clicks at once, so Alt+O and at once Alt+C press Ok, then
// Cancel; the same key twice presses twice (the rule once); after a refused
// press the next key goes to the box it sent the user back to.
TEST_P(PressSet, KeysTypedAheadOfAPressActInTurn)
{
    runOpened(GetParam(), [] {
        {
            FormWindow f;
            type("Club");
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}});
            EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.window.isVisible(); }, vantor::test::kHangMs))
                << "Cancel was not pressed";
            EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok"}));
        }
        {
            FormWindow f;
            type("Club");
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_O, Qt::AltModifier}});
            EXPECT_TRUE(QTest::qWaitFor([&f] { return f.seen.size() == 3; }, vantor::test::kHangMs));
            QTest::qWait(50);
            EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok", "ok"}));
        }
        {
            FormWindow f;
            f.refuse = true;
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_X, Qt::NoModifier}});
            (void)QTest::qWaitFor([&f] { return !f.box->text().isEmpty(); }, vantor::test::kHangMs);
            QTest::qWait(50);
            EXPECT_EQ(f.seen, QStringList{"rule:"});
            EXPECT_EQ(f.box->text(), "x");
        }
    });
}

// A click on Ok that comes while the first click's rule keeps the window
// busy is dropped with the rest of the input the busy window gets: the first
// press ends once, no button is left drawn down, and the window takes clicks
// again afterwards.
TEST_P(PressSet, AClickDuringABusyRuleIsDroppedAndTheWindowLivesOn)
{
    runOpened(GetParam(), [] {
        FormWindow f;
        QWindow* handle = f.window.windowHandle();
        const QPoint ok = f.ok->mapTo(&f.window, f.ok->rect().center());
        bool once = false;
        f.alsoInRule = [&] {
            if (std::exchange(once, true))
                return;
            QTimer::singleShot(0, [&] { QTest::mouseClick(handle, Qt::LeftButton, {}, ok); });
            vantor::ui::BusyGuard busy(&f.window);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 50)
                QCoreApplication::processEvents();
        };
        type("Club");
        QTest::mouseClick(handle, Qt::LeftButton, {}, ok);
        QTest::qWait(50);
        EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok"}));
        EXPECT_FALSE(f.ok->isDown());
        clickOn(f.ok);
        EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok", "ok"}));
    });
}

// A key typed for a window a message box covers never lands in it (the
// toolkit drops it); the box takes what is typed to it, and the window takes
// input again once the box is answered.
TEST(FocusWatch, AKeyForACoveredWindowNeverLandsInIt)
{
    FormWindow f;
    type("Club");
    QObject::connect(f.ok, &QPushButton::clicked, [&f] {
        QTimer::singleShot(0, [&f] {
            QWidget* m = QApplication::activeModalWidget();
            ASSERT_TRUE(m && m != &f.window);
            QTest::keyClick(f.window.windowHandle(), Qt::Key_X);
            QTest::keyClick(m, Qt::Key_Return);
        });
        QMessageBox::warning(&f.window, "Date", "A valid date must be entered");
    });
    f.ok->click();
    EXPECT_EQ(QApplication::activeModalWidget(), &f.window) << "the message box was not answered";
    activate(f.window);
    type("s");
    EXPECT_EQ(f.box->text(), "Clubs");
    EXPECT_EQ(f.seen, (QStringList{"rule:Club", "ok"}));
}

// Alt with a letter that no shown, enabled button has types nothing and
// picks nothing; the letters of buttons, shortcuts and a box's own Alt keys
// still act.
TEST_P(PressSet, AltWithALetterNoButtonHasTypesNothing)
{
    runOpened(GetParam(), [] {
        FormWindow f;
        type("North");
        press(Qt::Key_Z, Qt::AltModifier);
        EXPECT_EQ(f.box->text(), "North");
        f.cancel->hide();
        press(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(f.box->text(), "North") << "the hidden Cancel's letter";
        f.cancel->show();
        f.cancel->setEnabled(false);
        press(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(f.box->text(), "North") << "the disabled Cancel's letter";
        press(Qt::Key_7, Qt::AltModifier);
        EXPECT_EQ(f.box->text(), "North");
        EXPECT_EQ(f.seen, QStringList{});

        // A closed pick-only list searches nothing.
        f.pick->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        press(Qt::Key_D, Qt::AltModifier);
        EXPECT_EQ(f.pick->currentText(), "Cattle");
        press(Qt::Key_D);
        EXPECT_EQ(f.pick->currentText(), "Deer") << "the letter alone still searches";

        // A shortcut of the window and a box's own Alt key act.
        int shortcuts = 0;
        auto* k = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_K), &f.window);
        QObject::connect(k, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
        press(Qt::Key_K, Qt::AltModifier);
        EXPECT_EQ(shortcuts, 1);
        f.other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        vantor::ui::Let_Alt_Keys(*f.other, {Qt::Key_P});
        press(Qt::Key_P, Qt::AltModifier);
        press(Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(f.other->text(), "p") << "the box's own Alt+P reaches it, Alt+Q does not";
        EXPECT_EQ(f.seen, QStringList{"rule:North"});

        // Nor in a completion list, which hands the keys it does not use on
        // to its box.
        auto* completer = new QCompleter(QStringList{"Northern", "Norwich"}, f.other);
        f.other->setCompleter(completer);
        f.other->setText("No");
        completer->setCompletionPrefix("No");
        completer->complete();
        ASSERT_TRUE(completer->popup()->isVisible());
        press(Qt::Key_Z, Qt::AltModifier);
        EXPECT_EQ(f.other->text(), "No");
    });
}

// A rule that sends the focus on while the application's focus change is
// being handled: a box whose watch hears of the change after that reads
// where the focus is now, so a box the focus came back to is not left.
TEST(FocusWatch, ARuleMovingTheFocusOnIsFollowedByTheWatchesAfterIt)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* third = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{first, second, third})
        layout->addWidget(w);
    int firstLeft = 0, secondLeft = 0, secondEntered = 0;
    // The first box's watch is made first, so it hears of each change first.
    vantor::ui::On_Leave(*first, [&](const vantor::ui::FocusMove&) {
        ++firstLeft;
        second->setFocus(Qt::OtherFocusReason);  // refused: sent to the second box
    });
    vantor::ui::On_Enter(*second, [&] { ++secondEntered; });
    vantor::ui::On_Leave(*second, [&](const vantor::ui::FocusMove&) { ++secondLeft; });
    window.show();
    activate(window);
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    clickOn(third);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(firstLeft, 1);
    EXPECT_EQ(secondEntered, 1);
    EXPECT_EQ(secondLeft, 0) << "left on a change it no longer describes";
    press(Qt::Key_Tab);
    EXPECT_EQ(secondLeft, 1);
}

// The rule of the box left runs first, whichever watch was made first; a
// clicked box whose click that rule refused is never entered or left.
TEST(FocusWatch, ARefusalKeepsTheClickedBoxUnvisitedWhicheverWatchCameFirst)
{
    for (bool clickedFirst : {true, false}) {
        SCOPED_TRACE(clickedFirst ? "clicked box watched first" : "refusing box watched first");
        QWidget window;
        auto* refusing = new QLineEdit(&window);
        auto* clicked = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(refusing);
        layout->addWidget(clicked);
        QStringList seen;
        const auto watchClicked = [&] {
            vantor::ui::On_Enter(*clicked, [&] { seen << "clicked in"; });
            vantor::ui::On_Leave(*clicked, [&](const vantor::ui::FocusMove&) { seen << "clicked out"; });
        };
        const auto watchRefusing = [&] {
            vantor::ui::On_Enter(*refusing, [&] { seen << "in"; });
            vantor::ui::On_Leave(*refusing, [&](const vantor::ui::FocusMove&) {
                seen << "out";
                refusing->setFocus(Qt::OtherFocusReason);
            });
        };
        if (clickedFirst) {
            watchClicked();
            watchRefusing();
        } else {
            watchRefusing();
            watchClicked();
        }
        window.show();
        activate(window);
        refusing->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(seen, QStringList{"in"});
        clickOn(clicked);
        EXPECT_EQ(seen, (QStringList{"in", "out", "in"}));
        EXPECT_EQ(QApplication::focusWidget(), refusing);
    }
}

// A leave rule that fills the box Tab goes to keeps that box's text
// selected, as Tab left it, so what is typed next replaces it; a masked box,
// which Tab does not select, is left as the rule set it.
TEST(FocusWatch, ABoxARuleFillsOnTabKeepsItsTextSelected)
{
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "plain");
        QWidget window;
        auto* club = new QLineEdit(&window);
        auto* secretary = new QComboBox(&window);
        secretary->setEditable(true);
        if (masked)
            secretary->lineEdit()->setInputMask("99/99");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(club);
        layout->addWidget(secretary);
        vantor::ui::On_Leave(*club, [&](const vantor::ui::FocusMove&) { secretary->setEditText("1234"); });
        window.show();
        activate(window);
        club->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), secretary);
        type("56");
        EXPECT_EQ(secretary->currentText(), masked ? "12/34" : "56");
    }
}

INSTANTIATE_TEST_SUITE_P(Opened, PressSet,
                         ::testing::Values(Opened::Directly, Opened::ByClick, Opened::ByAccessKey, Opened::ByEnter,
                                           Opened::ByClickTwoDeep),
                         [](const auto& info) {
                             switch (info.param) {
                             case Opened::Directly: return "Directly";
                             case Opened::ByClick: return "ByClick";
                             case Opened::ByAccessKey: return "ByAccessKey";
                             case Opened::ByEnter: return "ByEnter";
                             case Opened::ByClickTwoDeep: return "ByClickTwoDeep";
                             }
                             return "";
                         });

INSTANTIATE_TEST_SUITE_P(TextAndPickOnly, FocusWatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithText" : "PickOnly"; });

}  // namespace
