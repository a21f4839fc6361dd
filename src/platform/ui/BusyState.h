#pragma once
// The busy state of a window: while busy the window takes no input and the
// wait cursor shows.

#include <QPointer>
#include <QWidget>

namespace vantor::MStock {

// false: wait cursor and the form disabled (shown when the event loop next
// runs; no event is handled here); true: the normal cursor and the form
// enabled, the control that had the keyboard given it back unless the work
// put it elsewhere. Input typed while busy waits in the queue and reaches the
// form only when the event loop runs again (the work has returned, or a
// modal window opens), so the work sets the form's next state, the focus
// included, before any of it arrives. A null form only changes the cursor.
void Set_Form_Enabled(QWidget* form, bool enabled);

}  // namespace vantor::MStock

namespace vantor::ui {

// A panel shown in place of another takes the keyboard, so that a control
// has it whenever a panel is put away: the panel's control that had it last
// (the one the breeder left the panel from), else its first control in the
// tab order. Nothing changes while a control of the window that takes keys
// has it (the toolkit's stacked pages hand it on themselves when the page
// put away had it). While a form holding the panel is busy, the control
// takes the keyboard when the form is usable again, in place of the one
// that had it when the form went busy (hidden with its panel by then).
void panelTakesKeyboard(QWidget* panel);

// Makes a form busy for the life of the guard; the form is enabled again when
// the guard goes, however the scope is left.
class BusyGuard {
public:
    explicit BusyGuard(QWidget* form);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // End the busy state now (the destructor then does nothing).
    void release();

private:
    // The form may go while busy (a window closed by the end): the guard
    // then only puts the cursor back.
    QPointer<QWidget> form_;
    bool active_ = true;
};

}  // namespace vantor::ui
