#pragma once
// Deleting the animal shown on the record panel ("D&elete" on the browse
// bar) with everything recorded about it: its diary entries, show awards,
// gene rows, images and matings, then its own row. Other animals that name
// it as sire or dam keep that number (they show the parent as "Not Found");
// no picture file is touched.
//
// The whole removal is one transaction: either every row goes or, after a
// database error, none does.
//
// Binding (done by AnimalWindows::Bind_Animal_Commands):
//   panel.Set_Command("CmdBrowseRemove", [&] {
//       DeleteStock::CmdBrowseRemove_Click(host, panel.State(), panel.Controls(), vantor::data().Stock);
//   });

#include "register/RecordEdit.h"

#include <QVariant>

namespace vantor::db {
class Database;
class DataControl;
class Recordset;
}  // namespace vantor::db

namespace vantor::DeleteStock {

// Rows removed from each table.
struct Removed {
    int diary = 0;    // BreedNote
    int awards = 0;   // Awards
    int genes = 0;    // Genes
    int images = 0;   // Images
    int matings = 0;  // Matings
    int stock = 0;    // Stock
};

// Removes animal `number` and its rows, in this order: BreedNote and Awards
// by Number, Genes by StockNo, Images by Number, Matings whose Sire is the
// number when `sex` is exactly app().MaleTerm or whose Dam is the number
// when it is exactly app().FemaleTerm (none for a Null or other sex), then
// the Stock row. When `shown` is the recordset whose current row is the
// animal, the row goes through it (so its next move goes on from there);
// otherwise by number. One transaction; throws db::DbError with nothing
// removed.
Removed Delete_Stock_Records(db::Database& db, long number, const QVariant& sex, db::Recordset* shown = nullptr);

// True when some animal has `number` as Sire or Dam.
bool Has_Offspring(db::Database& db, long number);

// The "D&elete" button: asks "Remove this Stock Record?" (title "Delete",
// question icon, Yes/No/Cancel) and, for an animal with offspring, "This
// Stock Record forms part of a pedigree" CR "Are You Sure you want to
// Delete?"; anything but Yes changes nothing. Then, with the window busy:
// CurrentStockNo becomes the animal's number, its rows are removed, the
// value lists refilled (host.Refresh_Lookup_Lists), and the display goes
// to the search results run again (SearchMode; the main menu when nothing
// is found, which ends search mode), or else to the next animal in the
// browse order (browse filter applied by the display), the previous one
// past the end, or the main menu when none is left. The display never
// returns to the deleted row. A database error is reported and leaves
// everything as it was. True when the animal was deleted.
bool CmdBrowseRemove_Click(RecordHost& host, RecordState& state, RecordPanelControls& controls,
                           db::DataControl& stock);

}  // namespace vantor::DeleteStock
