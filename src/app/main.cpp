#include "app/Run.h"
#include "app/Wiring.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/AppExit.h"
#include "shell/FmStock.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    // Declared first, so that it goes last: the lock is let go once every
    // window, job and connection is gone, with the application itself.
    std::unique_ptr<vantor::os::SingleInstanceLock> lock;
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Vantor"));
        QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        // A signal to end, or the display going away, ends it as File > Exit does.
        vantor::ui::installSystemEnds();

        // Every library's windows and hooks, before the main window is made.
        vantor::app::wireProgram();

        vantor::shell::FmStock window;
        vantor::shell::StartupInputs inputs;
        inputs.arguments = QApplication::arguments().mid(1);
        inputs.programFolder = QApplication::applicationDirPath();
        inputs.currentFolder = vantor::os::resourceFolder();
        code = vantor::app::runProgram(window, inputs);
        lock = window.Take_Instance_Lock();
    }
    lock.reset();
    return code;
}
