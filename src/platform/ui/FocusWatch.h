#pragma once
// Entering and leaving a box; Alt keys no shortcut takes; Enter on a button.
//
// Input reaches each window as the toolkit delivers it: nothing here holds,
// re-sends or makes an event.
//
// A box is left when the focus moves on to another control of its window:
// Tab or Shift+Tab, a click, an access key, or the program moving the focus
// (a control hidden or disabled, a focus set on purpose). A push button
// taking the focus by a click, or from the program, ends no visit: a press
// of a button never runs a box's rule by itself. The action the button runs
// checks the box's text instead (`CheckedText::Run_At_Save`), so a click, an
// access key and Enter end the same way. Tab to a push button is going on
// from the box, and leaves it. A visit ends with no rule when the box has
// been hidden or disabled by then: an action that puts a box away has used
// its text (checking it first) or dropped it, as a Cancel does, which puts
// its form away before the keyboard moves on. Nor is a box left while its own list or another pop-up is open,
// nor while another window has the keyboard (a message box, another
// program); coming back from those is not entering it either. So a rule runs
// once per visit. When the program moves the focus on while a message box or
// another program has the keyboard, the box has been left: its rule runs
// when the focus arrives at the other control.
//
// One dispatcher runs the rules of all boxes: the rule of the box left, then
// that of the box entered. A rule that moves the focus (a refusal sending the
// user back) ends the round; the next starts from where the focus is then.
//
// Watch the box the user types in: for a combo box with a text part, the
// combo box itself.
//
// Alt with a character that no shortcut of the window takes (Qt's shortcut
// rules decide: such a key is the one that reaches a control) types nothing
// and searches no list; it beeps. A button's access key clicks it at once
// (no moment shown pressed first), so keys typed after it reach what the
// click opened. Enter presses the push button that has the
// focus, in every window; elsewhere it goes on to the window's default
// button as the toolkit (or the panel) has it. An open list or other pop-up
// keeps its own keys.

#include <QFocusEvent>
#include <QList>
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

// Installs the filter for Alt keys and Enter above on the application, once;
// later calls do nothing. The first watch installs it, and the program at
// start.
void Install_Key_Rules();

// `box` handles Alt with these keys itself (Alt+P in a name box inserting
// the stud prefix): they are not swallowed.
void Let_Alt_Keys(QWidget& box, const QList<int>& keys);

}  // namespace vantor::ui
