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
//
// Buttons are pressed as the form model has them, in every window, however
// it was opened (by a key or a click) and however deep it sits:
// - A button's access key (Alt and its underlined letter, when no other
//   shown button of the window has the letter) gives the button the focus,
//   so the box the user was in is left and its rule runs; the button then
//   shows itself pressed for a moment and is clicked, if the focus is still
//   on it.
// - A click on a button works the same way: the press leaves the box, and
//   the button is clicked on the release if the focus is still on it. A
//   click whose release the rule took (a message box, the busy state) is
//   carried out when the rule is done, as the release would have done it.
// - A rule refuses by sending the focus elsewhere (back to its box), at once
//   or once the events waiting are through: that stops the press. A rule
//   that only says something (a message box) and leaves the focus where it
//   went does not: the press goes on once the message is answered.
// - Enter on the default button and Escape on the cancel button move no
//   focus: the box is not left and its rule does not run.
// - Alt with a character that none of the window's shortcuts takes (the
//   access keys of buttons, labels, tabs, group boxes, menus, the shortcuts
//   themselves: Qt's own rules decide, as a key no shortcut takes is the one
//   that reaches a control) beeps and does nothing: it types no letter and
//   searches no list. With a box's list open, the list is closed keeping the
//   typed text and the key acts as it does with the list closed (presses a
//   button, turns a tab's page); a key nothing takes opens the list again.
//
// A press, one at a time in a window:
//
//   state     what is going on                    input for the window
//   Leaving   the focus went to the button and    held; the click's own
//             the box's rule runs                  release is kept
//   Showing   (access key) the button is drawn    held
//             down for a moment
//   Awaiting  (click) the mouse press reached     held, but the click's
//             the button; its release is to come   release
//   Settling  one turn of the event loop for      held
//             what the rule left to do
//   Clicking  the button's click runs (its own    held; keys go to a window
//             windows, message boxes, loops)       the click opened over it
//
//   from      on                                          to
//   -         access key of a shown, enabled button       Leaving (focus given)
//   -         click that gives a button the focus and     Leaving
//             leaves a box with a rule
//   Leaving   (key) focus still on the button             Showing (drawn down)
//   Leaving   (click) mouse press at the button, focus    Awaiting
//             still there, mouse button still down
//   Leaving   (click) mouse press at the button, focus    Settling (pressed by
//             still there, its release already came       the handling itself)
//   Leaving   focus elsewhere (a refusal)                 ended, nothing clicked
//   Leaving   (click) the rules are through and no        ended
//             mouse press reached the button
//   Showing   the moment is over, focus still there       Clicking
//   Showing   focus elsewhere or button not down          ended, nothing clicked
//   Awaiting  the mouse release at the button, or the     Settling
//             mouse button found up (a release that
//             went to another window)
//   Settling  next turn of the event loop                 Clicking (released on
//                                                         the button), or ended
//                                                         (released off it when
//                                                         the focus went away)
//   Clicking  the click has returned                      ended
//   any       the button or the window went away          ended
//
// The events the handling sends itself (its own press and release of a
// button, the input it gives out again) are known by identity, so a window
// the click opens has its presses handled as any other.
//
// Input held while a press is under way keeps the window it was meant for;
// input that comes for that window (or one over it) while some is still
// held goes behind it. When the press has ended it is given out in order:
// at once while nothing changes under it, and one key or click each turn of
// the event loop once a window opened, closed or took the keyboard, so a
// key can answer a message box and the next go to the window under it:
// - input for a window that has closed since is dropped;
// - a key goes to the focused control of its window, or of the window the
//   press opened over it (the message box a save shows), through the
//   shortcuts; it waits a moment for the window manager to give that window
//   the keyboard;
// - a click on a window a modal window now covers is dropped, as the click
//   itself would be;
// - a key the platform still sends to a window just closed goes to the
//   window under it, in turn.
// - a key that comes for a message box while input for the window under
//   it still waits was typed ahead with that input: it goes behind it, to
//   the box while the box is open, to the window under it once it closed.
// Before a button's click runs, the input already waiting in the event
// queue is taken in, so keys typed ahead of it are held rather than sent to
// a window its message box covers. Under X the window manager moves the
// keyboard a moment after a window opens or closes, and the toolkit drops
// the keys that come meanwhile (to a window a modal window covers, or to a
// window just closed); those are taken before the toolkit sees them and
// held for the window they were typed into. A modal window that closes
// gives the window under it the X keyboard at once.
// So Alt+O followed at once by Alt+C presses Ok and then Cancel, and
// Return and digits typed ahead of a refused save answer the message box
// and then go to the box the save sent the user to.
// A rule runs once for each time its box is left.
//
// One dispatcher runs the rules of all boxes, in this order whichever watch
// was made first: the rule of the box left, then that of the box entered. A
// box the focus only passes through (a clicked box whose click the leaving
// box's rule refused) is not entered.

#include <QKeyEvent>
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

// Installs the button handling above on the application, once; later calls
// do nothing. The first watch installs it, and the program at start.
void Install_Button_Presses();

// A key the platform drops because a modal window has just covered
// `window` (under X, the moment before the window manager gives the modal
// window the keyboard) is held for `window` instead, behind the input held
// already: it goes to the modal window once that has the keyboard, or to
// `window` once it is uncovered. The handling above does this itself.
void Hold_Covered_Key(QWidget& window, const QKeyEvent& key);

// `box` handles Alt with these keys itself (Alt+P in a name box inserting
// the stud prefix): they are not refused as keys no button takes.
void Let_Alt_Keys(QWidget& box, const QList<int>& keys);

// Whether a focus event ends (or starts) a visit of its box: false for focus
// that goes to or comes back from a pop-up or another window. A box's own
// focus events cannot tell that the focus was moved on while the window was
// away; the watch above can.
bool Is_Visit_Change(const QFocusEvent& event);

}  // namespace vantor::ui
