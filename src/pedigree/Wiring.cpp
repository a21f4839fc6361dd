/*
 * Registers the four pedigree windows with the window launcher, calling each window's own
 * registerWindow in turn.
 */
#include "pedigree/Wiring.h"

#include "pedigree/FmTestMate.h"
#include "pedigree/fmPedCreate.h"
#include "pedigree/fmPedOptions.h"
#include "pedigree/fmPedigree.h"

namespace vantor::pedigree {

void registerWindows()
{
    fmPedigree::registerWindow();
    fmPedOptions::registerWindow();
    fmPedCreate::registerWindow();
    FmTestMate::registerWindow();
}

}  // namespace vantor::pedigree
