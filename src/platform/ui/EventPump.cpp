#include "platform/ui/EventPump.h"

#include <QCoreApplication>

namespace vantor::ui {

namespace {

int& holds()
{
    static int count = 0;
    return count;
}

}  // namespace

InputHold::InputHold() { ++holds(); }

InputHold::~InputHold() { --holds(); }

bool InputHold::active() { return holds() > 0; }

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(InputHold::active() ? QEventLoop::ExcludeUserInputEvents
                                                            : QEventLoop::AllEvents);
}

}  // namespace vantor::ui
