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

inline bool listOpen(const QComboBox* box) { return box->view() && box->view()->isVisible(); }

}  // namespace vantor::test
