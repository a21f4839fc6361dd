#include "platform/os/Folders.h"
#include "foundation/FmDuplicate.h"
#include "register/fmStockenq.h"
#include "shell/FmArchive.h"
#include "shell/FmBackup.h"
#include "shell/FmDatabaseUtil.h"
#include "shell/FmImpExp.h"
#include "shell/FmOptions.h"
#include "shell/FmRegister.h"
#include "shell/FmStock.h"
#include "shell/fmAbout.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    // The windows the menus open by name.
    vantor::FmDuplicate::registerWindow();
    vantor::fmStockenq::registerWindow();
    vantor::shell::fmAbout::registerWindow();
    vantor::shell::FmArchive::registerWindow();
    vantor::shell::FmBackup::registerWindow();
    vantor::shell::FmDatabaseUtil::registerWindow();
    vantor::shell::FmImpExp::registerWindow();
    vantor::shell::FmOptions::registerWindow();
    vantor::shell::FmRegister::registerWindow();

    vantor::shell::FmStock window;
    vantor::shell::StartupInputs inputs;
    inputs.arguments = QApplication::arguments().mid(1);
    inputs.programFolder = QApplication::applicationDirPath();
    inputs.currentFolder = vantor::os::resourceFolder();
    window.Form_Load(inputs);
    window.show();
    return app.exec();
}
