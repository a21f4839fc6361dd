#include "app/Wiring.h"
#include "platform/os/Folders.h"
#include "platform/ui/AppExit.h"
#include "shell/FmStock.h"

#include <QApplication>

int main(int argc, char** argv)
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
    window.Form_Load(inputs);
    window.show();
    return app.exec();
}
