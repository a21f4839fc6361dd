/*
 * Registers the five record-book windows (awards, diary, bulk diary, images, matings) at start-up
 * through each one's registerWindow.
 */
#include "records/Wiring.h"

#include "records/FmAwards.h"
#include "records/FmBrNote.h"
#include "records/FmBulkDiary.h"
#include "records/FmImages.h"
#include "records/FmMatings.h"

namespace vantor::records {

void registerWindows()
{
    FmAwards::registerWindow();
    FmBrNote::registerWindow();
    FmBulkDiary::registerWindow();
    FmImages::registerWindow();
    FmMatings::registerWindow();
}

}  // namespace vantor::records
