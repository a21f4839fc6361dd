/*
 * Registers the output library's four windows, labels, print, reports and statistics, with the
 * window launcher.
 */
#include "output/Wiring.h"

#include "output/FmLabels.h"
#include "output/FmPrint.h"
#include "output/FmReports.h"
#include "output/FmStats.h"

namespace vantor::output {

void registerWindows()
{
    FmLabels::registerWindow();
    FmPrint::registerWindow();
    FmReports::registerWindow();
    FmStats::registerWindow();
}

}  // namespace vantor::output
