#pragma once
// The value lists of the main window: breeds, colours, breeders and
// statuses (the distinct values found in table Stock), the sire and dam
// lists (animals with their Number as item data, behind a blank entry with
// -1), the sex words and the archive flags. Each list is kept twice, on the
// record panel (R...) and on the search panel (S...).
//
// The fillers take the boxes they fill in a ValueListBoxes; a box left null
// is passed over, so each panel can be wired when it exists. The sire and
// dam fillers also reset the record display's temporary parent entries in
// a ParentListState.
//
//   ValueLists::ValueListBoxes boxes;
//   boxes.RSire = ui->RSire; boxes.SSire = ui->SSire; ...
//   ValueLists::Refresh_Lookup_Lists(boxes, tempParents);
//
// The boxes that show sorted ("sorted" in the window layout: the four value
// lists and the four parent lists) get their entries in alphabetical order
// without regard to letter case; Add_Sorted_Item keeps that order when a
// single value is added later. Nothing here writes to the database.
//
// The sire and dam lists can hold every current animal of a large register:
// each is read once into a compact NumberedList (foundation/NumberedList.h)
// that the record box and its search copy share, each box through a light
// model of its own. An entry added to one box later (a temporary parent) is
// that box's own row and leaves the others alone.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QComboBox;
class QWidget;

namespace vantor::ValueLists {

// The four lists of distinct values and their Stock fields.
enum class ValueList {
    Breeder,  // Breeder, index BreederKey
    Colour,   // Colour, index ColourKey
    Status,   // Status, index StatusKey
    Breed,    // Type, index TypeKey
};

// Each distinct non-empty value of the list's field, ascending in the
// index's order, once without regard to letter case in any alphabet (the
// program's rule, ucase: "Élevage" and "élevage" are one entry, spelled as
// the first of them in the index). One index seek per value the index
// tells apart.
QStringList Distinct_Values(ValueList list);

// An animal of a sire or dam list.
struct ParentEntry {
    QString name;
    long number = 0;
    bool operator==(const ParentEntry&) const = default;
};

// The current-stock animals of one sex: Archive exactly "No" and Sex
// exactly `sexTerm` (letter case counts; a row that differs only in case is
// passed over, and the rows after it still count), with a name; in the
// order of ParentKey (by name).
std::vector<ParentEntry> Unarchived_Parents(const QString& sexTerm);

// Every animal whose Sex is exactly `sexTerm`, archived or not, with a name;
// by name.
std::vector<ParentEntry> All_Parents(const QString& sexTerm);

// Ordering of the sorted boxes: without regard to letter case.
bool Sorted_Before(const QString& a, const QString& b);

// Inserts an entry into a sorted box at its place (after entries that
// compare equal) and returns its index. The blank entry always comes first.
// The place is found by halving while the box is known to be in order (see
// Find_Parent_Index), by a walk from the top otherwise.
int Add_Sorted_Item(QComboBox& box, const QString& text, const QVariant& data = QVariant());

// The index of the first entry of `box`, at or after `from`, whose item data
// read as a number (QVariant::toLongLong, so 0 for an entry without data) is
// `number`; -1 when there is none. The same answer as a walk over the
// entries. A box showing a shared parent list answers from the list's own
// look-up by number; any other box from a look-up kept with it: built once
// after the box is filled and follows single entries inserted and removed (a
// temporary parent, a sorted insert) without reading the list again; any
// other change to the box's model (new texts or data, a reset, a new model)
// has it built afresh at the next call.
int Find_Parent_Index(QComboBox& box, qlonglong number, int from = 0);

// The index of the first entry of `box` whose text is exactly `text` (letter
// case counting), -1 when there is none: QComboBox::findText with
// Qt::MatchExactly | Qt::MatchCaseSensitive. Answered from a look-up by text
// kept with the box, built at the first call after any change to its model.
int Find_Text_Index(QComboBox& box, const QString& text);

// The boxes of the main window the fillers work on; null ones are skipped.
struct ValueListBoxes {
    QComboBox* RBreeder = nullptr;
    QComboBox* SBreeder = nullptr;
    QComboBox* RColour = nullptr;
    QComboBox* SColour = nullptr;
    QComboBox* RStatus = nullptr;
    QComboBox* SStatus = nullptr;
    QComboBox* Rtype = nullptr;
    QComboBox* Stype = nullptr;
    QComboBox* RSire = nullptr;
    QComboBox* SSire = nullptr;
    QComboBox* RDam = nullptr;
    QComboBox* SDam = nullptr;
    QComboBox* RSex = nullptr;
    QComboBox* SSex = nullptr;
    QComboBox* RArchive = nullptr;
    QComboBox* SArchive = nullptr;
    // The window made busy while the search lists of all parents are read.
    QWidget* Form = nullptr;
};

// The main window's indexes of the temporary entries that the record
// display adds to RSire / RDam for a parent not in the list; -1 for none.
struct ParentListState {
    int TempSireIndex = -1;
    int TempDamIndex = -1;
};

// Distinct values into the record box, then the search box (both cleared
// first, nothing selected afterwards).
void Fill_Breeder_Lists(const ValueListBoxes& boxes);
void Fill_Colour_Lists(const ValueListBoxes& boxes);
void Fill_Status_Lists(const ValueListBoxes& boxes);
void Fill_Breed_Lists(const ValueListBoxes& boxes);

// RSire (RDam): the blank entry (item data -1), then Unarchived_Parents of
// app().MaleTerm (FemaleTerm) with the Number as item data; SSire (SDam)
// becomes a copy with nothing selected. TempSireIndex (TempDamIndex) is -1
// afterwards.
void Fill_Sire_Lists(const ValueListBoxes& boxes, ParentListState& state);
void Fill_Dam_Lists(const ValueListBoxes& boxes, ParentListState& state);

// SSire (SDam) only: the blank entry, then All_Parents of the sex word, with
// the window busy meanwhile. The record lists are not touched.
void Fill_Search_Sires_All(const ValueListBoxes& boxes);
void Fill_Search_Dams_All(const ValueListBoxes& boxes);

// RSex and SSex: "", MaleTerm, FemaleTerm.
void Fill_Sex_Lists(const ValueListBoxes& boxes);
// RArchive: "Yes", "No"; SArchive: " " (one blank), "Yes", "No".
void Fill_Archive_Lists(const ValueListBoxes& boxes);

// Refreshes the StockUtil data control when it is bound, then fills every
// list: colours, breeders, statuses, breeds, sexes, sires, dams, archive.
void Refresh_Lookup_Lists(const ValueListBoxes& boxes, ParentListState& state);

}  // namespace vantor::ValueLists
