#include "platform/os/Folders.h"
#include "shell/FmStock.h"
#include "shell/fmAbout.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    // The windows the menus open by name.
    vantor::shell::fmAbout::registerWindow();

    vantor::shell::FmStock window;
    vantor::shell::StartupInputs inputs;
    inputs.arguments = QApplication::arguments().mid(1);
    inputs.programFolder = QApplication::applicationDirPath();
    inputs.currentFolder = vantor::os::resourceFolder();
    window.Form_Load(inputs);
    window.show();
    return app.exec();
}
