#include "pedigree/Wiring.h"

namespace vantor::pedigree {

void registerWindows()
{
    // Nothing yet. Here go the pedigree windows (fmPedigree, ...).
    // Take each window's name off windowsStillToBuild() in src/app/Wiring.cpp
    // as it is registered.
}

}  // namespace vantor::pedigree
