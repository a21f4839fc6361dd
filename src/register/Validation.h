#pragma once
// The one check every entry of an animal passes before it is saved: the
// update of the shown animal, a new animal, the automatic litter and the
// creation of missing ancestors.
//
// Validate_Stock tidies the entry's texts (the trimmed or cut text replaces
// the control's text), gives an empty name the automatic name where that is
// allowed (StockEntry::AutoNameAllowed, AutoPrefix followed by
// StockEntry::EditStockNo), asks before a breed, colour, breeder or status
// the entry's own list does not hold yet and adds a confirmed one to the
// main window's record and search lists, checks the archive word, the sex,
// the two dates, the parents and the weight, and writes the dates, parents
// and weight into the record being entered. It saves nothing.
//
// The controls are read from StockEntry::controls (RecordControls) in the
// order name, breed, colour, breeder, status, archive, sex, date of birth,
// date of death, sire, dam, health, notes, weight:
//   TxtName, Rtype, RColour, RBreeder, RStatus, RArchive,
//   RSex, RDOB, RDOD, RSire, RDam, RHealth, RNotes, RWeight.
// The first six must be there. From RSex on, the first null control ends
// the check with success: what was checked and written before it stands and
// nothing after it is looked at. The litter and ancestor creation pass
// their own name, breed, colour, breeder, status and archive boxes and
// leave RSex null:
//
//   RecordControls c;
//   c.TxtName = NlDummyName; c.Rtype = NlType; c.RColour = NlColour;
//   c.RBreeder = NLBreeder; c.RStatus = NlStatus; c.RArchive = NlArchive;
//   if (!RecordEdit::Validate_Stock(StockEntry{c, false, 0})) return;
//
// Every refusal shows one message (exclamation icon, title "Invalid "
// followed by the field), puts the focus on the control concerned and gives
// false. A weight is a run of digits with at most one decimal point ("2.5",
// "12", ".5"); anything else ("-1", "1,5", "1e3", "abc") is refused with
// "Must be a valid weight", title "Invalid Weight".

#include "register/RecordEdit.h"
#include "register/ValueLists.h"

#include <QString>

#include <optional>

class QWidget;

namespace vantor::db {
class Recordset;
}

namespace vantor::Validation {

// Where the validation puts what it accepts.
struct Targets {
    // The main window's lists: a confirmed new breed goes to Rtype and
    // Stype, a colour to RColour and SColour, a breeder to RBreeder and
    // SBreeder, a status to RStatus and SStatus (null boxes are passed over).
    const ValueLists::ValueListBoxes* lists = nullptr;
    // The record in edit or add mode that takes DOB, DOD, Sire, Dam and
    // Weight (null, or a record in neither mode: nothing is written). Its
    // Number, when it has a current row, is the animal the parents are
    // checked against; otherwise StockEntry::EditStockNo is.
    db::Recordset* record = nullptr;
};

// What one validation came to.
struct Outcome {
    bool ok = false;
    // The control the focus went to after a refusal (nullptr on success).
    QWidget* focus = nullptr;
    // The automatic name given (empty when none).
    QString autoName;
};

// The whole check; shows its messages, moves the focus on a refusal.
Outcome Check_Stock(const StockEntry& entry, const Targets& targets);

// Check_Stock(...).ok.
bool Validate_Stock(const StockEntry& entry, const Targets& targets);

// The weight a (trimmed) text holds: digits with at most one decimal
// separator (the point, or the regional one) and at least one digit; nullopt
// for anything else, thousands separators included.
std::optional<double> Read_Weight(const QString& text);
// The weight written out as the box shows it after a check (2.50 -> "2.5",
// with the regional decimal separator).
QString Weight_Text(double weight);

// The lists that confirmed values go to: the record panel's
// (RecordEditor::Value_List_Boxes()), set by the panel while it lives;
// null passes every list over.
void Set_Value_Lists(const ValueLists::ValueListBoxes* lists);
const ValueLists::ValueListBoxes* Value_Lists();

// Validate_Stock with the lists above, and dates, parents and weight written
// to the record of vantor::data().Stock while it is in edit or add mode.
// RecordEdit's validation (the record panel's "&Ok", and every caller of
// RecordEdit::Validate_Stock): the register's wiring installs it.
bool Validate_Entry(const StockEntry& entry);

// Set_Value_Lists(&lists) and Validate_Entry installed at once (`lists`
// must outlive the installation).
void Install(const ValueLists::ValueListBoxes& lists);

}  // namespace vantor::Validation
