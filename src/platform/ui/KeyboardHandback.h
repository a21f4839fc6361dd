#pragma once
// The keyboard stays with the program when one of its windows closes.
//
// A window manager that does not hand the keyboard back when a window goes
// (openbox, for one) leaves it with no window after a message box or a
// modal window closes: the access keys of the window under it do nothing
// until the breeder clicks it. So when a window of the program that had the
// keyboard is hidden (closed, or put away when its work ends), the window
// under it is activated: the modal window still open, else the closed
// window's own parent window, else the main window. Nothing is done when
// another window of the program has taken the keyboard by then, when the
// closed window did not have it (the breeder was in another program), when
// the X server says another program's window has the keyboard by then (the
// toolkit goes on naming its window active for a moment after the breeder
// clicked into another program), or once the program's end has begun.
// Without an X server (the offscreen platform) the toolkit's word is taken.

class QWidget;

namespace vantor::ui {

// Installs the watch on the application, once; later calls do nothing.
void installKeyboardHandback();

// The window that takes the keyboard when `closed` goes, or nullptr when
// there is none.
QWidget* windowUnder(const QWidget* closed);

// Activates the window under `closed` (once the event loop has taken up
// the close), unless a window of the program is active by then. The watch
// calls this for every window hidden; a launcher may call it after a modal
// window's exec() returns as well (a second call does no harm).
void handBackKeyboard(QWidget* closed);

// How many handbacks wait for their moment (tests wait for none).
int keyboardHandbacksPending();

}  // namespace vantor::ui
