#include "foundation/Wiring.h"

#include "foundation/FmDuplicate.h"

namespace vantor::foundation {

void registerWindows()
{
    FmDuplicate::registerWindow();
}

}  // namespace vantor::foundation
