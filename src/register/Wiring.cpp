#include "register/Wiring.h"

#include "register/RecordEdit.h"
#include "register/Validation.h"
#include "register/fmStockenq.h"

namespace vantor::registerlib {

void registerWindows()
{
    fmStockenq::registerWindow();
    // The checks of an animal's fields before it is saved.
    RecordEdit::Set_Validate_Stock(&Validation::Validate_Entry);
}

}  // namespace vantor::registerlib
