#pragma once
// Entering and leaving a box, as the user does it.
//
// A box is left when the focus moves on to another control of its window:
// Tab or Shift+Tab, a click, an access key, or the program moving the focus
// (a control hidden or disabled, a focus set on purpose). It is not left
// when the focus goes nowhere (the box or its window taken down), nor
// while its own list or another pop-up (a context menu) is open, nor while
// another window has the keyboard: a message box, another program the user
// switched to. Coming back from those is not entering it either, so a rule
// that runs on entry or on leaving runs once per visit of the box.
//
// Watch the box the user types in: for a combo box with a text part, the
// combo box itself (its text part hands the focus to the combo box, and the
// combo box gets the focus events).

#include <QWidget>

#include <functional>

namespace vantor::ui {

struct FocusMove {
    QWidget* next = nullptr;  // the control the focus went to, when known
    Qt::FocusReason reason = Qt::OtherFocusReason;
    bool byMouse() const { return reason == Qt::MouseFocusReason; }
};

// Runs `entered` each time the user enters `box`. The watch lives as long as
// the box; a second call replaces the first.
void On_Enter(QWidget& box, std::function<void()> entered);

// Runs `left` each time the user leaves `box`, after the focus has moved
// (QApplication::focusWidget() is the next control).
void On_Leave(QWidget& box, std::function<void(const FocusMove&)> left);

// Whether a focus event's reason can end (or start) a visit of its box:
// false for focus that goes to or comes back from a pop-up or another window
// by the platform's doing. A list that opens also moves the focus into its
// pop-up by the program's doing; On_Leave passes over that as well.
bool Is_Visit_Change(const QFocusEvent& event);

}  // namespace vantor::ui
