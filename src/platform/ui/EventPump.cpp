/*
 * Runs pending events only when an application object exists, otherwise nothing.
 */
#include "platform/ui/EventPump.h"

#include <QCoreApplication>

namespace vantor::ui {

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace vantor::ui
