#pragma once
// Keys of the drop-down lists, the same in every window.
//
// While a combo box's list is open, the keys belong to the list:
// - Escape closes only the list; the text typed in the box stays, and the
//   window's own Escape (its Cancel or Back button) is not pressed.
// - Tab and Shift+Tab close the list and move on. A selection-only list
//   keeps the entry the typing reached (it is chosen as by Enter); a list
//   with a text part keeps the typed text unless an entry was picked out in
//   the list: with a key that moves the highlight (arrows, Page Up/Down,
//   Home, End) or by typing in the list to search it. A modifier or lock
//   key on its own (Shift before Tab, Control, Alt, AltGr, Meta, Caps Lock,
//   Num Lock) picks nothing.
// - Escape with any other pop-up open (a menu, a completer) belongs to the
//   pop-up as well, never to a window's shortcut.
// An editable box keeps exactly what is typed into it: nothing is completed
// from the list as the user types, and Enter or leaving the box neither puts
// the text into the list nor swaps it for an entry that differs only in
// letter case. An entry is taken only when it is picked: with the arrow keys,
// from the open list (Enter, a click, Tab after a search), or when the typed
// text is that entry exactly.
// The first search typed into a list just opened, or into a closed
// selection-only list just entered, looks from the top of the list, also
// when the list stands on an entry already chosen: "Black" picks Black, not
// the Black Otter after it. Later searches go on as the toolkit has them.
// A blank typed into a closed selection-only list while its typed search
// is still running (within the platform's keyboard input interval) goes on
// with the search, so a name with a blank ("Hillside Bracken") can be typed
// without the blank opening the list; a blank typed on its own opens the
// list as before.

class QComboBox;

namespace vantor::ui {

// Installs the handling on the application, once; later calls do nothing.
// The windows that have lists call it when they are built.
void Install_List_Keys();

// The combo box whose list is the open pop-up, or nullptr.
QComboBox* Open_List_Box();

}  // namespace vantor::ui
