#pragma once
// Keys as the platform delivers them to a shown window: to the open pop-up
// (a drop-down list) while one is open, else to the focused control.

#include "support/HangGuard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace vantor::test {

inline QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no control has the keyboard";
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

// Typed at speed, one character after the other, each to where the
// keyboard is at that moment. A letter beyond ASCII ("ü") comes with its own
// key code where it has one, as a keyboard of its language sends it.
inline void type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = keyTarget();
        ASSERT_NE(target, nullptr) << "no control has the keyboard";
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
        } else {
            const char16_t upper = c.toUpper().unicode();
            const Qt::Key key = upper <= 0xff ? Qt::Key(upper) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
        }
        QCoreApplication::processEvents();
    }
}

// Keys typed ahead: each key's press and release posted at once to the
// control that has the keyboard now, to be handled in turn (through the
// shortcuts, as a keyboard's keys are) when the event loop comes to them.
inline void typeAhead(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no control has the keyboard";
    for (const auto& [key, modifiers] : keys) {
        const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)).toLower()
                             : key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key))
                             : key == Qt::Key_Tab                   ? QStringLiteral("\t")
                             : key == Qt::Key_Return                ? QStringLiteral("\r")
                                                                    : QString();
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    }
}

// A key as the platform delivers it to a shown window: its Alt keys and
// other shortcuts act, the rest goes to the focused control.
inline void pressOn(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* handle = window.window()->windowHandle();
    ASSERT_NE(handle, nullptr) << "the window is not shown";
    QTest::keyClick(handle, key, modifiers);
    QCoreApplication::processEvents();
}

// A button's access key (Alt and its letter) sent to the focused control,
// so the shortcut map handles it. The button is clicked at once; this also
// makes sure no button of the window is left drawn down.
inline void pressAccessKey(Qt::Key letter)
{
    const QPointer<QWidget> window = QApplication::activeWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    press(letter, Qt::AltModifier);
    const auto anyDown = [&window] {
        if (!window)
            return false;
        for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isDown())
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anyDown(); }, kHangMs)) << "the button stayed pressed";
    QCoreApplication::processEvents();
}

// Makes `window` the active window, as the user's click on it or the window
// manager does; the focus goes back to the control that had it.
inline void activate(QWidget& window)
{
    window.window()->activateWindow();
    QApplication::setActiveWindow(window.window());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.window())) << "the window did not become active";
    QCoreApplication::processEvents();
}

// Another program's window, shown and given the keyboard: the user switching
// away (to a browser, say) while a box has the focus.
struct OtherWindow {
    QWidget window;
    OtherWindow()
    {
        window.setWindowTitle(QStringLiteral("Another program"));
        window.resize(200, 100);
        window.show();
        activate(window);
    }
};

// A real message box over `window`, answered with Escape as the user would,
// after which the window manager gives the keyboard back to the window.
inline void answerMessageBox(QWidget& window)
{
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QMessageBox::information(&window, QStringLiteral("Note"), QStringLiteral("A message"));
    QCoreApplication::processEvents();
    activate(window);
}

inline bool listOpen(const QComboBox* box) { return box->view() && box->view()->isVisible(); }

// A left click as the mouse gives it: pressed and released at `pos` of
// `widget`, its middle when no place is given.
inline void clickOn(QWidget* widget, QPoint pos = QPoint(-1, -1))
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << "nothing to click: the control is not shown";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos == QPoint(-1, -1) ? widget->rect().center() : pos);
    QCoreApplication::processEvents();
}

// A click on the entry `text` of `box`'s open list.
inline void clickEntry(QComboBox* box, const QString& text)
{
    ASSERT_TRUE(listOpen(box)) << "the list is not open";
    const int row = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(row, 0) << "no entry " << text.toStdString();
    QAbstractItemView* list = box->view();
    const QModelIndex index = list->model()->index(row, box->modelColumn(), list->rootIndex());
    list->scrollTo(index);
    clickOn(list->viewport(), list->visualRect(index).center());
}

}  // namespace vantor::test
