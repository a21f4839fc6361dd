#pragma once
// Recording a litter: the new-litter panel's opening, its "&Ok" and
// "Cancel", and the two ways of creating the young.
//
// - Automatically ("Create Automatically" ticked): the shared values are
//   checked by the shared validation (RecordEdit::Validate_Stock with the
//   panel's hidden name box and no control from the sex on), then one Stock
//   row per young is written in one transaction, named AutoPrefix followed
//   by its Number, and the range of names is reported.
// - One by one: the record panel's new-animal entry (NewAnimalEntry) opens
//   for each young with the litter's date of birth and parents fixed and
//   its breed, colour, breeder, status and archive filled in; each "&Ok"
//   goes on to the next young until RecordState::LitterCount reaches 0.
//
// The litter under way is counted in the record panel's
// RecordState::LitterCount (young still to be entered, the one on screen
// included). NewLitterEntry registers itself with the new-animal entry
// (NewAnimalEntry::Set_Litter) so that its "&Ok" and "Cancel" reach
// Enter_Next_Offspring and End_Litter_Entry.

#include "register/NewAnimal.h"

#include <QString>

class QWidget;

namespace vantor {

struct LitterControls;
class RecordPanel;

namespace NewLitter {

// The status-bar hint of a litter panel control by its name ("NLNo",
// "NLDOB", ...); empty for one without a hint of its own (NLBreeder).
QString Field_Hint(const QString& controlName);

// The number of young in NLNo's text: its leading digits ("5_" is 5,
// "_5" and "__" are 0).
int Litter_Size(const QString& text);

// "Names <first> To <last> Automatically Created".
QString Created_Message(const QString& firstName, const QString& lastName);

}  // namespace NewLitter

class NewLitterEntry : public LitterEntry {
public:
    NewLitterEntry(RecordHost& host, LitterControls& litter, RecordPanel& record, NewAnimalEntry& entry);
    ~NewLitterEntry() override;

    // "New &Litter" of the main menu: the panel with its defaults.
    void CmdNewLit_Click();
    // "&Ok": checks the count and date, then creates the young.
    void CmdNLOK_Click();
    // "Cancel": no litter under way, the main menu again.
    void CmdNLCan_Click();

    // Writes RecordState::LitterCount young at once (one transaction);
    // false when the database refused (nothing is written then).
    bool Create_Litter_Automatically();

    // LitterEntry
    void Enter_Next_Offspring() override;
    void End_Litter_Entry() override;

    // A control of the panel got the focus: its hint in the status bar.
    void Field_GotFocus(QWidget* field);

private:
    RecordHost& host_;
    LitterControls& c_;
    RecordPanel& record_;
    NewAnimalEntry& entry_;
};

}  // namespace vantor
