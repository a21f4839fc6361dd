#pragma once
// Keys as the X server sends them, for the few the toolkit would drop: a key
// whose window a modal window has just covered, before the window manager
// has given that modal window the keyboard.

#include <QKeyEvent>
#include <QWidget>

#include <memory>

namespace vantor::ui {

// The X window a key press or release (an "xcb_generic_event_t" native
// event) was sent to; 0 for any other event.
quint32 X_Key_Window(const void* xcbEvent);

// The key event the toolkit would have made of `xcbEvent` (a key press or
// release on the X display the application runs on), with the keyboard's
// current layout and the modifiers of the moment it was typed; null for a
// key that makes no key event of its own (a dead key), or away from X.
std::unique_ptr<QKeyEvent> X_Key_Event(const void* xcbEvent);

// Gives `window` (a shown top-level window) the X keyboard at once, ahead of
// the window manager; nothing away from X. A modal window closing hands the
// keyboard back this way, so the keys typed next reach the program rather
// than nowhere while the window manager has not yet moved the keyboard.
void X_Give_Keyboard(const QWidget& window);

// The key code and modifiers a key symbol stands for, as the toolkit gives
// them (`utf32`, the character it types, or 0): the keypad's keys carry the
// keypad modifier; 0 for a symbol no key event is made of.
struct XKeyCode {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};
XKeyCode Key_Of_Symbol(quint32 keysym, char32_t utf32);

}  // namespace vantor::ui
