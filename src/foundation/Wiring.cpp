#include "foundation/Wiring.h"

#include "foundation/FmDuplicate.h"
#include "foundation/FmWordMerge.h"
#include "foundation/MStockPrint.h"

namespace vantor::foundation {

void registerWindows()
{
    FmDuplicate::registerWindow();
    FmWordMerge::registerWindow();
    // With no printer installed, a printout is offered as a PDF file.
    print::setNoPrinterChoice(MStock::Choose_Printout_Pdf);
    // Printing into a file, each printout asks for its file.
    print::setPrintFileChoice(MStock::Choose_Print_File);
}

}  // namespace vantor::foundation
