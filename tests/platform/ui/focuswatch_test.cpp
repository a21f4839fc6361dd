// Entering and leaving a box through the events the user causes: Tab,
// Shift+Tab, a click, the box's own list, a message box, another window.

#include "platform/ui/BusyState.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListKeys.h"
#include "support/KeyDriver.h"

#include <QApplication>
#include <QComboBox>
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
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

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
        for (int i = 0; i < 100 && QApplication::activeWindow() != m; ++i)
            QTest::qWait(10);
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

// A dialog with a box whose leaving runs a rule, and "&Ok" (the default
// button) and "&Cancel" (Escape) beside it.
struct FormWindow {
    QDialog window;
    QLineEdit* box = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    QPushButton* ok = new QPushButton("&Ok", &window);
    QPushButton* cancel = new QPushButton("&Cancel", &window);
    QStringList seen;           // "left", "ok"
    bool refuse = false;        // the rule sends the user back to the box
    bool sendBackLater = false; // ... once the events are through
    std::function<void()> alsoOnLeave;

    explicit FormWindow(QWidget* owner = nullptr) : window(owner)
    {
        // Over the window whose button opened it, when one did.
        layOutModal(window, {box, other, ok, cancel});
        box->setObjectName("box");
        other->setObjectName("other");
        for (QPushButton* b : {ok, cancel})
            b->setAutoDefault(false);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { seen << "ok"; });
        QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
        vantor::ui::On_Leave(*box, [this](const vantor::ui::FocusMove&) {
            seen << "left";
            if (alsoOnLeave)
                alsoOnLeave();
            if (refuse)
                box->setFocus(Qt::OtherFocusReason);
            if (sendBackLater)
                QTimer::singleShot(0, box, [this] { box->setFocus(Qt::OtherFocusReason); });
        });
        window.show();
        activate(window);
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

enum class Press { Click, AccessKey, Enter };

void pressOk(FormWindow& f, Press how)
{
    switch (how) {
    case Press::Click: clickOn(f.ok); break;
    case Press::AccessKey: pressAccessKey(Qt::Key_O); break;
    case Press::Enter: press(Qt::Key_Return); break;
    }
}

// How the window a case runs in was opened: shown by the test, or from the
// click handler of another window's button pressed by a click (which left a
// box with a rule), by its access key or by Enter, or from a window that was
// itself opened by a click. The case runs inside that handler, as the
// program's modal windows do, with the opener's press under way.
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
    EXPECT_EQ(left, how == Opened::ByEnter ? 0 : 1);
    EXPECT_FALSE(award->isDown());
}

class PressSet : public ::testing::TestWithParam<Opened> {};

// A click and the access key leave the box first, and press the button only
// when the rule lets the focus stay there; Enter on the default button
// leaves nothing.
TEST_P(PressSet, TheBoxIsLeftFirstAndARefusalStopsThePress)
{
    runOpened(GetParam(), [] {
        struct Case {
            const char* what;
            Press how;
            int refusal;  // 0 none, 1 at once, 2 once the events are through
            QStringList seen;
        };
        const Case cases[] = {
            {"click", Press::Click, 0, {"left", "ok"}},
            {"click, refused", Press::Click, 1, {"left"}},
            {"click, sent back afterwards", Press::Click, 2, {"left"}},
            {"access key", Press::AccessKey, 0, {"left", "ok"}},
            {"access key, refused", Press::AccessKey, 1, {"left"}},
            {"access key, sent back afterwards", Press::AccessKey, 2, {"left"}},
            {"Enter", Press::Enter, 0, {"ok"}},
            {"Enter with a refusing rule", Press::Enter, 1, {"ok"}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            FormWindow f;
            f.refuse = k.refusal == 1;
            f.sendBackLater = k.refusal == 2;
            pressOk(f, k.how);
            QCoreApplication::processEvents();
            EXPECT_EQ(f.seen, k.seen);
            EXPECT_FALSE(f.ok->isDown());
            EXPECT_EQ(QApplication::focusWidget(), k.how == Press::Enter || k.refusal ? static_cast<QWidget*>(f.box) : f.ok);
        }
    });
}

TEST(ButtonPresses, EscapeOnTheCancelButtonLeavesNoBox)
{
    FormWindow f;
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_EQ(f.seen, QStringList{});
}

// Alt with a letter two shown buttons share only moves the focus to one of
// them: the box is left, nothing is pressed.
TEST(ButtonPresses, ASharedLetterPressesNothing)
{
    FormWindow f;
    f.cancel->setText("&Off");
    press(Qt::Key_O, Qt::AltModifier);
    QTest::qWait(150);
    EXPECT_EQ(f.seen, QStringList{"left"});
    EXPECT_TRUE(f.window.isVisible());
}

// A rule that makes the window busy runs the events waiting, and with them
// the mouse button's release when it came a moment after the press: the
// click is still made once.
TEST(ButtonPresses, AClickWhoseReleaseTheRuleTookIsMadeOnce)
{
    FormWindow f;
    QWindow* handle = f.window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at = f.ok->mapTo(&f.window, f.ok->rect().center());
    f.alsoOnLeave = [&f] { vantor::ui::BusyGuard busy(&f.window); };
    QTimer::singleShot(0, [handle, at] { QTest::mouseRelease(handle, Qt::LeftButton, {}, at); });
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::qWait(20);
    EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
    EXPECT_FALSE(f.ok->isDown());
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

// A rule that only says something (a real message box, which takes the
// keyboard and the mouse button's release while it shows) leaves the focus
// where it went: the press goes on after the answer, once.
TEST_P(PressSet, ANoticeDoesNotStopThePress)
{
    runOpened(GetParam(), [] {
        enum class How { Click, SplitClick, AccessKey };
        for (How how : {How::Click, How::SplitClick, How::AccessKey}) {
            SCOPED_TRACE(how == How::Click ? "click" : how == How::SplitClick ? "release while the box shows" : "access key");
            FormWindow f;
            QWindow* handle = f.window.windowHandle();
            const QPoint at = f.ok->mapTo(&f.window, f.ok->rect().center());
            f.alsoOnLeave = [&f, handle, at, how] {
                // Answered a moment after it shows, as a user does.
                QTimer::singleShot(30, [handle, at, how] {
                    QWidget* box = QApplication::activeModalWidget();
                    ASSERT_NE(box, nullptr);
                    if (how == How::SplitClick)
                        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
                    QTest::keyClick(box, Qt::Key_Escape);
                });
                QMessageBox::information(&f.window, "Note", "The file is not there");
            };
            switch (how) {
            case How::Click: clickOn(f.ok); break;
            case How::SplitClick: QTest::mousePress(handle, Qt::LeftButton, {}, at); break;
            case How::AccessKey: pressAccessKey(Qt::Key_O); break;
            }
            QTest::qWait(20);
            EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
            EXPECT_FALSE(f.ok->isDown());
        }
    });
}

// A click whose release never reaches its button (the platform gave it to
// another control) keeps no input waiting: once the mouse button is up the
// click is made, and the keys go on.
TEST(ButtonPresses, AClickWhoseReleaseGoesElsewhereIsMadeOnceTheMouseButtonIsUp)
{
    FormWindow f;
    QTest::mousePress(f.ok, Qt::LeftButton, {}, f.ok->rect().center());
    QTest::mouseRelease(f.other, Qt::LeftButton, {}, f.other->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.seen.size() == 2; }, 1000));
    EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
    EXPECT_FALSE(f.ok->isDown());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.cancel) << "the keyboard is not held";
}

// Keys typed ahead of a press wait until it is through, then act in turn:
// Alt+O and at once Alt+C press Ok, then Cancel; the same key twice presses
// twice.
TEST_P(PressSet, KeysTypedAheadOfAPressActInTurn)
{
    runOpened(GetParam(), [] {
        {
            FormWindow f;
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}});
            EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.window.isVisible(); }, 2000)) << "Cancel was not pressed";
            EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
        }
        {
            FormWindow f;
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_O, Qt::AltModifier}});
            EXPECT_TRUE(QTest::qWaitFor([&f] { return f.seen.size() == 3; }, 2000));
            QTest::qWait(150);
            EXPECT_EQ(f.seen, (QStringList{"left", "ok", "ok"}));
        }
        {
            // A refused press: what was typed after it goes to the box it sent
            // the user back to.
            FormWindow f;
            f.refuse = true;
            typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_X, Qt::NoModifier}});
            QTest::qWait(200);
            EXPECT_EQ(f.seen, QStringList{"left"});
            EXPECT_EQ(f.box->text(), "x");
        }
    });
}

// A click whose box's rule keeps the window busy, with a key or a click
// coming meanwhile: Ok is clicked first, then the other input acts.
TEST_P(PressSet, AClickIsMadeBeforeTheInputThatCameDuringItsRule)
{
    runOpened(GetParam(), [] {
        for (bool byKey : {true, false}) {
            SCOPED_TRACE(byKey ? "Tab" : "a click in the other box");
            FormWindow f;
            QWindow* handle = f.window.windowHandle();
            const QPoint at = f.ok->mapTo(&f.window, f.ok->rect().center());
            const QPoint elsewhere = f.other->mapTo(&f.window, f.other->rect().center());
            f.alsoOnLeave = [&f, handle, at, elsewhere, byKey] {
                // The release comes while the rule runs the events.
                QTimer::singleShot(0, [handle, at] { QTest::mouseRelease(handle, Qt::LeftButton, {}, at); });
                vantor::ui::BusyGuard busy(&f.window);
                busy.release();
                // The next input comes once the rule is through.
                QTimer::singleShot(0, [&f, handle, elsewhere, byKey] {
                    if (byKey)
                        QCoreApplication::postEvent(&f.window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, {}, "\t"));
                    else
                        QTest::mouseClick(handle, Qt::LeftButton, {}, elsewhere);
                });
            };
            QTest::mousePress(handle, Qt::LeftButton, {}, at);
            QTest::qWait(50);
            EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
            EXPECT_FALSE(f.ok->isDown());
            EXPECT_EQ(QApplication::focusWidget(), byKey ? static_cast<QWidget*>(f.cancel) : f.other);
        }
    });
}

// Alt with a letter that no shown, enabled button has types nothing and
// picks nothing; the letters of buttons, shortcuts and a box's own Alt keys
// still act.
TEST_P(PressSet, AltWithALetterNoButtonHasTypesNothing)
{
    runOpened(GetParam(), [] {
        FormWindow f;
        auto* pick = new QComboBox(&f.window);
        pick->addItems({"Cattle", "Deer", "Rabbits"});
        f.window.layout()->addWidget(pick);
        pick->show();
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

        // A closed pick-only list searches nothing.
        pick->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        press(Qt::Key_D, Qt::AltModifier);
        EXPECT_EQ(pick->currentText(), "Cattle");
        press(Qt::Key_D);
        EXPECT_EQ(pick->currentText(), "Deer") << "the letter alone still searches";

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
        EXPECT_EQ(f.seen, QStringList{"left"});
    });
}

// An access key with the box's list open closes the list keeping the typed
// text, leaves the box (its rule sees the text) and presses the button.
TEST_P(PressSet, AnAccessKeyClosesAnOpenListAndPresses)
{
    runOpened(GetParam(), [] {
        for (bool editable : {true, false}) {
            SCOPED_TRACE(editable ? "with text" : "pick-only");
            QDialog window;
            auto* box = new QComboBox(&window);
            auto* ok = new QPushButton("&Ok", &window);
            layOutModal(window, {box, ok});
            box->setEditable(editable);
            box->addItems({"Northern", "Southern"});
            box->setCurrentIndex(editable ? -1 : 0);
            vantor::ui::Install_List_Keys();
            QStringList seen;
            vantor::ui::On_Leave(*box, [&](const vantor::ui::FocusMove&) { seen << "left:" + box->currentText(); });
            QObject::connect(ok, &QPushButton::clicked, [&] { seen << "ok"; });
            window.show();
            activate(window);
            box->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            if (editable)
                type("North");
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(box));
            press(Qt::Key_Z, Qt::AltModifier);
            EXPECT_TRUE(listOpen(box)) << "a letter nothing has leaves the list as it is";
            pressAccessKey(Qt::Key_O);
            EXPECT_FALSE(listOpen(box));
            const QString kept = editable ? "North" : "Northern";
            EXPECT_EQ(seen, (QStringList{"left:" + kept, "ok"}));
            EXPECT_EQ(box->currentText(), kept);
        }
    });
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

// Keys typed ahead of a press whose click shows a message box (a save
// refused for an empty date): Return answers the box, once, and the digits
// then go to the box the click sent the user to, in order.
TEST_P(PressSet, KeysTypedAheadGoToTheMessageBoxThePressOpenedAndThenToTheWindow)
{
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "access key");
        runOpened(GetParam(), [byClick] {
            FormWindow f;
            int warnings = 0;
            QObject::connect(f.ok, &QPushButton::clicked, [&f, &warnings] {
                if (!f.other->text().isEmpty())
                    return;
                ++warnings;
                QMessageBox::warning(&f.window, "Date", "A valid date must be entered");
                f.other->setFocus(Qt::OtherFocusReason);
            });
            // Nothing left waiting for ever, should the keys go astray.
            QTimer safety;
            QObject::connect(&safety, &QTimer::timeout, [] {
                if (QWidget* m = QApplication::activeModalWidget(); m && qobject_cast<QMessageBox*>(m))
                    m->close();
            });
            safety.start(3000);
            type("Club");
            if (byClick) {
                typeAhead({{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_0, Qt::NoModifier}, {Qt::Key_2, Qt::NoModifier}});
                clickOn(f.ok);
            } else {
                typeAhead({{Qt::Key_O, Qt::AltModifier},
                           {Qt::Key_Return, Qt::NoModifier},
                           {Qt::Key_0, Qt::NoModifier},
                           {Qt::Key_2, Qt::NoModifier}});
            }
            EXPECT_TRUE(QTest::qWaitFor([&f] { return f.other->text() == "02"; }, 2000)) << f.other->text().toStdString();
            QTest::qWait(50);
            EXPECT_EQ(warnings, 1);
            EXPECT_EQ(f.seen, (QStringList{"left", "ok"}));
            EXPECT_EQ(f.box->text(), "Club");
            EXPECT_EQ(f.other->text(), "02");
            EXPECT_EQ(QApplication::activeModalWidget(), &f.window) << "the message box was not answered";
        });
    }
}

// Keys the platform would drop while a message box covers its window but has
// not yet got the keyboard (under X, until the window manager moves it) are
// held for the window; a key the box gets itself meanwhile goes behind them.
// Return answers the box, and all the digits then go to the window, in order.
TEST(ButtonPresses, KeysCoveredByAMessageBoxActInTurn)
{
    FormWindow f;
    int warnings = 0;
    QObject::connect(f.ok, &QPushButton::clicked, [&f, &warnings] {
        if (!f.other->text().isEmpty())
            return;
        ++warnings;
        QTimer::singleShot(0, [&f] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_TRUE(box && box != &f.window);
            const auto key = [](Qt::Key k, const QString& text) { return QKeyEvent(QEvent::KeyPress, k, {}, text); };
            vantor::ui::Hold_Covered_Key(f.window, key(Qt::Key_Return, "\r"));
            vantor::ui::Hold_Covered_Key(f.window, key(Qt::Key_0, "0"));
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_2, {}, "2"));
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_2, {}, "2"));
        });
        QMessageBox::warning(&f.window, "Date", "A valid date must be entered");
        f.other->setFocus(Qt::OtherFocusReason);
    });
    QTimer safety;  // nothing left waiting for ever, should the keys go astray
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget(); m && qobject_cast<QMessageBox*>(m))
            m->close();
    });
    safety.start(3000);
    typeAhead({{Qt::Key_O, Qt::AltModifier}});
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.other->text() == "02"; }, 2000)) << f.other->text().toStdString();
    QTest::qWait(50);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(f.other->text(), "02");
    EXPECT_EQ(QApplication::activeModalWidget(), &f.window) << "the message box was not answered";
}

// A key held while the mouse is down on a window's button is dropped when
// that window closes before the mouse is let go: it never reaches the
// window under it.
TEST(ButtonPresses, AKeyHeldForAWindowThatClosedIsDropped)
{
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "window destroyed" : "window closed");
        QWidget main;
        auto* mainBox = new QLineEdit(&main);
        (new QVBoxLayout(&main))->addWidget(mainBox);
        main.show();
        activate(main);
        mainBox->setFocus(Qt::TabFocusReason);
        auto* f = new FormWindow(&main);
        QWindow* handle = f->window.windowHandle();
        const QPoint at = f->ok->mapTo(&f->window, f->ok->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        ASSERT_EQ(f->seen, QStringList{"left"});
        typeAhead({{Qt::Key_X, Qt::NoModifier}});
        QCoreApplication::processEvents();
        QStringList seen = f->seen;
        if (destroyed) {
            delete f;
        } else {
            f->window.close();
        }
        activate(main);
        QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(400);
        EXPECT_EQ(mainBox->text(), "");
        if (!destroyed) {
            EXPECT_EQ(f->seen, seen) << "the closed window's Ok was clicked";
            EXPECT_FALSE(f->ok->isDown());
            delete f;
        }
    }
}

// Clicks that come while a click's rule runs a loop that lets input through
// (a second click on Ok, or a click in another box and then on Ok) act once
// each, after the first click, and leave no button drawn pressed.
TEST_P(PressSet, ClicksDuringAClicksRuleActOnceInTurn)
{
    for (bool viaOther : {false, true}) {
        SCOPED_TRACE(viaOther ? "the other box, then Ok" : "Ok again");
        runOpened(GetParam(), [viaOther] {
            FormWindow f;
            QWindow* handle = f.window.windowHandle();
            const QPoint ok = f.ok->mapTo(&f.window, f.ok->rect().center());
            const QPoint other = f.other->mapTo(&f.window, f.other->rect().center());
            bool once = false;
            f.alsoOnLeave = [&] {
                if (once)
                    return;
                once = true;
                QTimer::singleShot(0, [&] {
                    QTest::mouseRelease(handle, Qt::LeftButton, {}, ok);
                    if (viaOther)
                        QTest::mouseClick(handle, Qt::LeftButton, {}, other);
                    QTest::mouseClick(handle, Qt::LeftButton, {}, ok);
                });
                QElapsedTimer busy;
                busy.start();
                while (busy.elapsed() < 50)
                    vantor::ui::DoEvents();
            };
            QTest::mousePress(handle, Qt::LeftButton, {}, ok);
            EXPECT_TRUE(QTest::qWaitFor([&f] { return f.seen.size() == 3; }, 2000));
            QTest::qWait(50);
            EXPECT_EQ(f.seen, (QStringList{"left", "ok", "ok"}));
            EXPECT_FALSE(f.ok->isDown());
            EXPECT_EQ(QApplication::focusWidget(), f.ok);
        });
    }
}

// With a box's list open, the window's own access keys act as with the list
// closed (Qt's shortcut rules decide which key is whose): a tab turns its
// page, a label gives its box the keyboard, a group box's title ticks it, a
// shortcut acts; the list closes keeping the typed text.
TEST_P(PressSet, AccessKeysActWithAListOpen)
{
    runOpened(GetParam(), [] {
        struct Case {
            const char* what;
            Qt::Key key;
        };
        for (const Case& k : {Case{"tab", Qt::Key_B}, Case{"label", Qt::Key_N}, Case{"group box", Qt::Key_G},
                              Case{"shortcut", Qt::Key_K}}) {
            SCOPED_TRACE(k.what);
            QDialog window;
            window.setModal(true);
            auto* tabs = new QTabWidget(&window);
            auto* details = new QWidget;
            auto* box = new QComboBox(details);
            box->setEditable(true);
            box->addItems({"Northern", "Southern"});
            box->setCurrentIndex(-1);
            auto* label = new QLabel("&Notes", details);
            auto* notes = new QLineEdit(details);
            label->setBuddy(notes);
            auto* group = new QGroupBox("&Grading", details);
            group->setCheckable(true);
            group->setChecked(false);
            auto* detailsLayout = new QVBoxLayout(details);
            for (QWidget* w : std::initializer_list<QWidget*>{box, label, notes, group})
                detailsLayout->addWidget(w);
            tabs->addTab(details, "&Details");
            tabs->addTab(new QWidget, "&Breeding");
            (new QVBoxLayout(&window))->addWidget(tabs);
            int shortcuts = 0;
            auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_K), &window);
            QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
            vantor::ui::Install_List_Keys();
            vantor::ui::Install_Button_Presses();  // as the program does at start
            window.show();
            activate(window);
            box->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            type("North");
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(box));
            press(k.key, Qt::AltModifier);
            EXPECT_FALSE(listOpen(box));
            EXPECT_EQ(box->currentText(), "North");
            switch (k.key) {
            case Qt::Key_B: EXPECT_EQ(tabs->currentIndex(), 1); break;
            case Qt::Key_N: EXPECT_EQ(QApplication::focusWidget(), notes); break;
            case Qt::Key_G: EXPECT_TRUE(group->isChecked()); break;
            default: EXPECT_EQ(shortcuts, 1); break;
            }
        }
    });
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
