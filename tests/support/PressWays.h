#pragma once
// The ways a breeder presses a window's button, for tables of cases: a
// click, a click whose release a message or window shown meanwhile takes,
// the button's access key, and Enter on the default button.

#include "support/KeyDriver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

namespace vantor::test {

enum class PressWay { Click, ClickReleaseTaken, AccessKey, Enter };

inline constexpr PressWay kPressWays[] = {PressWay::Click, PressWay::ClickReleaseTaken, PressWay::AccessKey,
                                          PressWay::Enter};

inline const char* name(PressWay way)
{
    switch (way) {
    case PressWay::Click: return "click";
    case PressWay::ClickReleaseTaken: return "click whose release the warning took";
    case PressWay::AccessKey: return "access key";
    case PressWay::Enter: return "Enter";
    }
    return "";
}

// Presses `button` (access key Alt+`letter`; Enter goes to the focused control).
inline void pressButton(PressWay way, QAbstractButton* button, Qt::Key letter)
{
    switch (way) {
    case PressWay::Click: clickOn(button); break;
    case PressWay::ClickReleaseTaken:
        QTest::mousePress(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        break;
    case PressWay::AccessKey: pressAccessKey(letter); break;
    case PressWay::Enter: press(Qt::Key_Return); break;
    }
    QCoreApplication::processEvents();
}

}  // namespace vantor::test
