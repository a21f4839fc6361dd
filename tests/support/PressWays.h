#pragma once
// The ways a breeder presses a window's button, for tables of cases: a
// click, the button's access key, Enter on the default button (the keyboard
// still in the box typed into), and Enter on the button after Tab took the
// keyboard to it. Each must end the same way.

#include "support/KeyDriver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

namespace vantor::test {

enum class PressWay { Click, AccessKey, Enter, EnterOnButton };

inline constexpr PressWay kPressWays[] = {PressWay::Click, PressWay::AccessKey, PressWay::Enter,
                                          PressWay::EnterOnButton};

inline const char* name(PressWay way)
{
    switch (way) {
    case PressWay::Click: return "click";
    case PressWay::AccessKey: return "access key";
    case PressWay::Enter: return "Enter on the default button";
    case PressWay::EnterOnButton: return "Enter on the button Tab reached";
    }
    return "";
}

// Presses `button` (access key Alt+`letter`; Enter goes to the focused control).
inline void pressButton(PressWay way, QAbstractButton* button, Qt::Key letter)
{
    switch (way) {
    case PressWay::Click: clickOn(button); break;
    case PressWay::AccessKey: pressAccessKey(letter); break;
    case PressWay::Enter: press(Qt::Key_Return); break;
    case PressWay::EnterOnButton:
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        press(Qt::Key_Return);
        break;
    }
    QCoreApplication::processEvents();
}

}  // namespace vantor::test
