#include "app/Wiring.h"

#include "admin/Wiring.h"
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
}

QStringList windowsStillToBuild()
{
    return {
        // genetics
        QStringLiteral("FmTestMate"),
        // pedigree
        QStringLiteral("fmPedigree"),
    };
}

}  // namespace vantor::app
