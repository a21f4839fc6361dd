// Entering and leaving a box through the events the user causes: Tab,
// Shift+Tab, a click, the box's own list, a message box, another window.

#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListKeys.h"
#include "support/KeyDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(TextAndPickOnly, FocusWatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithText" : "PickOnly"; });

}  // namespace
