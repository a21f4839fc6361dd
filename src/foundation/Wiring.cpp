#include "foundation/Wiring.h"

#include "foundation/FmDuplicate.h"
#include "foundation/FmWordMerge.h"

namespace vantor::foundation {

void registerWindows()
{
    FmDuplicate::registerWindow();
    FmWordMerge::registerWindow();
}

}  // namespace vantor::foundation
