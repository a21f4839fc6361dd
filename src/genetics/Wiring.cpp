#include "genetics/Wiring.h"

namespace vantor::genetics {

void registerWindows()
{
    // Nothing yet. Here go the genetics windows (FmGenetics, FmGenCheck, FmTestMate, FmStockGenetics) and the hooks
    // hooks().loadGenetics and hooks().checkStockGenetics (foundation/ProgramHooks.h).
    // Take each window's name off windowsStillToBuild() in src/app/Wiring.cpp
    // as it is registered.
}

}  // namespace vantor::genetics
