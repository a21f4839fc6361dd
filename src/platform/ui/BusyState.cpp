#include "platform/ui/BusyState.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vantor::MStock {

namespace {

// The control that had the keyboard when each form went busy.
QHash<QWidget*, QPointer<QWidget>>& focusBeforeBusy()
{
    static QHash<QWidget*, QPointer<QWidget>> kept;
    return kept;
}

}  // namespace

void Set_Form_Enabled(QWidget* form, bool enabled)
{
    // Disabling a form takes the keyboard from it: the control that had it
    // gets it back when the form is usable again, unless the work put the
    // focus somewhere else meanwhile.
    if (form && !enabled && form->isEnabled()) {
        QWidget* focus = form->window()->focusWidget();
        focusBeforeBusy().insert(form, focus && form->isAncestorOf(focus) ? focus : nullptr);
    }
    if (form && enabled) {
        const QPointer<QWidget> back = focusBeforeBusy().take(form);
        form->setEnabled(true);
        if (back && !form->window()->focusWidget() && back->isVisible() && back->isEnabled() &&
            back->focusPolicy() != Qt::NoFocus)
            back->setFocus(Qt::OtherFocusReason);
    }
    if (enabled) {
        // Back to the normal pointer, however often the wait cursor was set.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (form)
        form->setEnabled(enabled);
    // No event is handled here: the change shows, and input typed meanwhile
    // reaches the form, only once the work has returned to the event loop.
    // By then the work has set the form in its next state, the focus
    // included, so no key reaches a control the work was about to leave.
}

}  // namespace vantor::MStock

namespace vantor::ui {

namespace {

// A control that takes the keyboard by Tab, shown and enabled as far as
// `top` (the window, or the busy form holding it) goes.
bool takesKeys(const QWidget* w, const QWidget* top)
{
    return w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(top) &&
           (w == top || w->isEnabledTo(top));
}

}  // namespace

void panelTakesKeyboard(QWidget* panel)
{
    if (!panel || panel->isHidden())
        return;
    QWidget* window = panel->window();
    QWidget* busy = panel;  // the busy form holding the panel, if any
    while (busy && !(MStock::focusBeforeBusy().contains(busy) && !busy->isEnabled()))
        busy = busy->isWindow() ? nullptr : busy->parentWidget();
    QWidget* top = busy ? busy : window;
    const QWidget* holder = busy ? MStock::focusBeforeBusy().value(busy).data() : window->focusWidget();
    if (holder && takesKeys(holder, top))
        return;
    QWidget* control = panel->focusWidget();
    if (!control || !panel->isAncestorOf(control) || !takesKeys(control, top)) {
        control = nullptr;
        for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain())
            if (panel->isAncestorOf(w) && takesKeys(w, top)) {
                control = w;
                break;
            }
    }
    if (!control)
        return;
    if (busy)
        MStock::focusBeforeBusy()[busy] = control;
    else if (control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

BusyGuard::BusyGuard(QWidget* form) : form_(form)
{
    MStock::Set_Form_Enabled(form_, false);
}

BusyGuard::~BusyGuard()
{
    release();
}

void BusyGuard::release()
{
    if (!active_)
        return;
    active_ = false;
    MStock::Set_Form_Enabled(form_, true);
}

}  // namespace vantor::ui
