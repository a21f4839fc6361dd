#include "platform/ui/BusyState.h"

#include "platform/ui/EventPump.h"

#include <QApplication>
#include <QWidget>

namespace vantor::MStock {

void Set_Form_Enabled(QWidget* form, bool enabled)
{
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
    ui::DoEvents();
}

}  // namespace vantor::MStock

namespace vantor::ui {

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
