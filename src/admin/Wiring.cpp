/*
 * Registers each admin window with the window launcher by calling every window class's
 * registerWindow in turn; nothing here opens a window.
 */
#include "admin/Wiring.h"

#include "admin/FmArchive.h"
#include "admin/FmBackup.h"
#include "admin/FmDatabaseUtil.h"
#include "admin/FmImpExp.h"
#include "admin/FmOptions.h"
#include "admin/FmRegister.h"
#include "admin/fmAbout.h"

namespace vantor::admin {

void registerWindows()
{
    fmAbout::registerWindow();
    FmArchive::registerWindow();
    FmBackup::registerWindow();
    FmDatabaseUtil::registerWindow();
    FmImpExp::registerWindow();
    FmOptions::registerWindow();
    FmRegister::registerWindow();
}

}  // namespace vantor::admin
