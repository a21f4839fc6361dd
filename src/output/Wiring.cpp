#include "output/Wiring.h"

namespace vantor::output {

void registerWindows()
{
    // Nothing yet. Here go the output windows (FmPrint, FmLabels, FmReports, FmStats, ...) and the hooks
    // hooks().probeWord and hooks().probeExcel (foundation/ProgramHooks.h).
    // Take each window's name off windowsStillToBuild() in src/app/Wiring.cpp
    // as it is registered.
}

}  // namespace vantor::output
