#include "platform/os/Folders.h"
#include "foundation/FmDuplicate.h"
#include "register/fmStockenq.h"
#include "admin/FmArchive.h"
#include "admin/FmBackup.h"
#include "admin/FmDatabaseUtil.h"
#include "admin/FmImpExp.h"
#include "admin/FmOptions.h"
#include "admin/FmRegister.h"
#include "search/FmQuickSrch.h"
#include "shell/FmStock.h"
#include "admin/fmAbout.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    // The windows the menus open by name.
    vantor::FmDuplicate::registerWindow();
    vantor::fmStockenq::registerWindow();
    vantor::admin::fmAbout::registerWindow();
    vantor::admin::FmArchive::registerWindow();
    vantor::admin::FmBackup::registerWindow();
    vantor::admin::FmDatabaseUtil::registerWindow();
    vantor::admin::FmImpExp::registerWindow();
    vantor::admin::FmOptions::registerWindow();
    vantor::admin::FmRegister::registerWindow();
    vantor::search::Register_Quick_Search();

    vantor::shell::FmStock window;
    vantor::shell::StartupInputs inputs;
    inputs.arguments = QApplication::arguments().mid(1);
    inputs.programFolder = QApplication::applicationDirPath();
    inputs.currentFolder = vantor::os::resourceFolder();
    window.Form_Load(inputs);
    window.show();
    return app.exec();
}
