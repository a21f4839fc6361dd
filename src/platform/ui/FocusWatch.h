#pragma once
// Entering and leaving a box, as the user does it.
//
// A box is left when the focus moves on to another control of its window:
// Tab or Shift+Tab, a click, an access key, or the program moving the focus
// (a control hidden or disabled, a focus set on purpose). It is not left
// while its own list or another pop-up (a context menu) is open, nor while
// another window has the keyboard: a message box, another program the user
// switched to. Coming back from those is not entering it either, so a rule
// that runs on entry or on leaving runs once per visit of the box. When the
// program moves the focus on while a message box or another program has the
// keyboard (a refused Ok sends the user to the box at fault), the box has
// been left: its rule runs when the focus arrives at the other control.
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

// Whether a focus event ends (or starts) a visit of its box: false for focus
// that goes to or comes back from a pop-up or another window. A box's own
// focus events cannot tell that the focus was moved on while the window was
// away; the watch above can.
bool Is_Visit_Change(const QFocusEvent& event);

}  // namespace vantor::ui
