#include "search/Wiring.h"

#include "search/FmQuickSrch.h"

namespace vantor::search {

void registerWindows()
{
    Register_Quick_Search();
    // Take each window's name off windowsStillToBuild() in src/app/Wiring.cpp
    // as it is registered.
}

}  // namespace vantor::search
