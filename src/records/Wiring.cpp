#include "records/Wiring.h"

namespace vantor::records {

void registerWindows()
{
    // Nothing yet. Here go the record-book windows (FmBrNote, FmMatings, FmAwards, FmImages, FmBulkDiary, ...).
    // Take each window's name off windowsStillToBuild() in src/app/Wiring.cpp
    // as it is registered.
}

}  // namespace vantor::records
