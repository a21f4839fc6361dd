#pragma once
// Keys as the platform delivers them to a shown window: to the open pop-up
// (a drop-down list) while one is open, else to the focused control.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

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
// keyboard is at that moment.
inline void type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = keyTarget();
        ASSERT_NE(target, nullptr) << "no control has the keyboard";
        QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents();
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

// A click on a control, as the mouse gives it: the focus moves to it when it
// takes focus by click.
inline void clickOn(QWidget* widget, QPoint at = QPoint())
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    QCoreApplication::processEvents();
}

inline bool listOpen(const QComboBox* box) { return box->view() && box->view()->isVisible(); }

}  // namespace vantor::test
