#include "app/Wiring.h"

#include "admin/Wiring.h"
#include "foundation/FmWordMerge.h"
#include "foundation/clslvtoExcel.h"
#include "shell/FmStock.h"
#include "foundation/Wiring.h"
#include "genetics/Wiring.h"
#include "output/Wiring.h"
#include "pedigree/Wiring.h"
#include "records/Wiring.h"
#include "register/Wiring.h"
#include "search/Wiring.h"
#include "shell/Wiring.h"

namespace vantor::app {

void wireProgram()
{
    foundation::registerWindows();
    registerlib::registerWindows();
    genetics::registerWindows();
    search::registerWindows();
    pedigree::registerWindows();
    records::registerWindows();
    output::registerWindows();
    admin::registerWindows();
    shell::registerWindows();

    // Start-up asks the office layers what they offer: the Word command
    // layer is built in ("Exists"), and so is the list export.
    shell::FmStock::Set_Word_Probe([] {
        FmWordMerge probe;
        return FmWordMerge::Word_Function(QStringLiteral("Exists"));
    });
    shell::FmStock::Set_Excel_Probe([] { return ExcelExport().ExcelExists(); });
}

QStringList windowsStillToBuild()
{
    return {};
}

}  // namespace vantor::app
