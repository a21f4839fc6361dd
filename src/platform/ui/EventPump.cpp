#include "platform/ui/EventPump.h"

#include <QCoreApplication>

namespace vantor::ui {

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vantor::ui
