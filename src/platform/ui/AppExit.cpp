#include "platform/ui/AppExit.h"

#include "platform/os/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vantor::ui {

namespace {
AppExit* installed = nullptr;
}

AppExit& AppExit::instance()
{
    static QtAppExit real;
    return installed ? *installed : real;
}

AppExit* AppExit::install(AppExit* exit)
{
    return std::exchange(installed, exit);
}

void QtAppExit::terminate(int code)
{
    // Nothing below unwinds to the lock's owner.
    os::releaseHeldInstanceLocks();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    if (QCoreApplication::instance())
        QCoreApplication::exit(code);
    std::fflush(nullptr);
    std::exit(code);
}

void EndProgram(int code)
{
    AppExit::instance().terminate(code);
    // An AppExit must not return; make sure the program ends anyway.
    std::exit(code);
}

}  // namespace vantor::ui
