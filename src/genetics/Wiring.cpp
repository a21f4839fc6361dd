#include "genetics/Wiring.h"

#include "foundation/ProgramHooks.h"
#include "genetics/FmColourMatch.h"
#include "genetics/FmGenCheck.h"
#include "genetics/FmGenetics.h"
#include "genetics/FmListColours.h"
#include "genetics/FmStockGenetics.h"
#include "genetics/MGenes.h"

namespace vantor::genetics {

void registerWindows()
{
    FmColourMatch::registerWindow();
    FmGenCheck::registerWindow();
    FmGenetics::registerWindow();
    FmListColours::registerWindow();
    FmStockGenetics::registerWindow();

    // The engine behind the main window's genetics buttons and the saving of
    // an animal with a colour (record, new animal, automatic litter).
    hooks().loadGenetics = [] { MGenes::Ensure_Genetics_Loaded(); };
    hooks().checkStockGenetics = [](const QString& colour, const QString& breed, long number, const QString& sex) {
        MGenes::Check_Stock_Genetics(colour, breed, number, sex);
    };
}

}  // namespace vantor::genetics
