#include "platform/ui/AppExit.h"

#include "platform/os/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace vantor::ui {

namespace {
AppExit* installed = nullptr;

struct ProgramEnd {
    const void* owner = nullptr;
    std::function<void()> run;
};

ProgramEnd& programEnd()
{
    static ProgramEnd end;
    return end;
}
}  // namespace

void setProgramEnd(const void* owner, std::function<void()> end)
{
    programEnd() = {owner, std::move(end)};
}

void clearProgramEnd(const void* owner)
{
    if (programEnd().owner == owner)
        programEnd() = {};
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
    // The windows close as the user would close them; the main window's end
    // (the register closed, the settings written) runs whether or not that
    // reached it. Only then is the lock let go: nothing below unwinds to its
    // owner, and a copy started meanwhile is refused until here.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    if (std::function<void()> end = std::exchange(programEnd(), {}).run) {
        try {
            end();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Vantor: the end of the program failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Vantor: the end of the program failed\n");
        }
    }
    os::releaseHeldInstanceLocks();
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
