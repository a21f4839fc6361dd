#include "register/Wiring.h"

#include "register/fmStockenq.h"

namespace vantor::registerlib {

void registerWindows()
{
    fmStockenq::registerWindow();
}

}  // namespace vantor::registerlib
