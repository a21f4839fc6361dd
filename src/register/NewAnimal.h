#pragma once
// Entering a new animal on the record panel: "&New Animal" of the main menu
// begins a new row of vantor::data().Stock (its Number known at once), the
// new-animal bar pbNew ("&Ok" CmdNewUpdate, "Cancel" CmdNewCancel) accepts
// or drops it. The same entry serves a litter entered one young at a time:
// while RecordState::LitterCount is not 0 each "&Ok" goes on to the next
// young through the LitterEntry handed in with Set_Litter.
//
// NewAnimalEntry works on the record panel's controls, state, display and
// editor and reaches the main window through RecordHost. It installs the
// panel's "CmdNewUpdate" and "CmdNewCancel" commands when it is made; the
// main window's "CmdNew" button calls CmdNew_Click.
//
//   NewAnimalEntry entry(host, recordPanel);
//   fmStock.Set_Command("CmdNew", [&] { entry.CmdNew_Click(); });
//
// Saving runs the shared validation (RecordEdit::Validate_Stock), writes
// every field of the boxes into the new row and saves it in one update; the
// genetics treatment and the pedigree window follow through one hook each
// (NewAnimal::Check_Stock_Genetics, and the record panel's "P&edigree"
// handler with NewAnimal::PedigreeCreateMode() set).

#include "register/RecordEdit.h"

#include <QString>

namespace vantor {

class RecordPanel;

// The litter under way, as the new-animal entry needs it.
class LitterEntry {
public:
    virtual ~LitterEntry() = default;
    // Begins the entry of the next young with the litter's values.
    virtual void Enter_Next_Offspring() = 0;
    // Ends the litter (LitterCount 0, the fixed boxes free again).
    virtual void End_Litter_Entry() = 0;
};

namespace NewAnimal {

// True only while the pedigree window is opened for a new animal: the
// window then starts creating ancestors at once.
bool& PedigreeCreateMode();

// The genetics treatment of a saved animal (colour, breed, number, sex).
// One installation serves the new animal, the litter and the update of the
// record panel (vantor::hooks().checkStockGenetics, which the genetics
// library's wiring installs).
void Set_Check_Stock_Genetics(RecordEdit::CheckGeneticsFn fn);
// Runs the installed treatment; nothing when none is installed.
void Check_Stock_Genetics(const QString& colour, const QString& breed, long number, const QString& sex);

// The question asked after a single animal without one or both parents.
QString Pedigree_Question();
inline const char* const PedigreeQuestionTitle = "New Stock Entered";

}  // namespace NewAnimal

class NewAnimalEntry {
public:
    NewAnimalEntry(RecordHost& host, RecordPanel& panel);

    void Set_Litter(LitterEntry* litter) { litter_ = litter; }

    // "&New Animal": the record panel on a new, empty row.
    void CmdNew_Click();
    // "&Ok": true when the animal was saved. Does nothing (false) when no
    // entry is open, so a second press of one "&Ok" never saves twice.
    bool CmdNewUpdate_Click();
    // "Cancel": nothing of the entry is saved; a litter under way ends.
    void CmdNewCancel_Click();

    bool Entry_Open() const;

private:
    void showSaved(long number);

    RecordHost& host_;
    RecordPanel& panel_;
    LitterEntry* litter_ = nullptr;
    bool saving_ = false;
};

}  // namespace vantor
