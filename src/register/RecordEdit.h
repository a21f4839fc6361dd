#pragma once
// Browsing and editing the animal record of the main window: starting and
// leaving a browse, the Browse Filter menu, the update of the shown animal
// (begin, accept, cancel), view and edit mode of the record controls, the
// parent icons and boxes, the "P&edigree" and "&Print" buttons, and the
// behaviour of the record fields (hints, date checks, affixes, duplicate
// warning, the default button around the multi-line boxes).
//
// RecordEdit works on the record panel's controls (RecordPanelControls)
// and reaches the main window through RecordHost; it shows windows only
// through the window launcher and messages through the message service.
//
// Saving an update: the validation (installed with Set_Validate_Stock; it
// accepts everything until one is installed) checks and tidies the boxes,
// then every field of the record is written from the boxes in one update
// (one transaction).

#include "foundation/PanelHost.h"
#include "platform/ui/CheckedText.h"
#include "register/RecordDisplay.h"
#include "register/ValueLists.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QFocusEvent;
class QWidget;

namespace vantor {

// The main window as the record panel needs it. FmStock has every function
// but the two search ones under these names.
class RecordHost : public PanelHost {
public:
    // Refills every value list of the record and search panels.
    virtual void Refresh_Lookup_Lists() = 0;
    // The search (run the last criteria again; show the result list). Each
    // may wait for rows still being read, the window busy: `then` runs once
    // it is done (SearchCount set; the list on show).
    virtual void Run_Stock_Search(std::function<void()> then) { then(); }
    virtual void Show_Stock_Search_Results(std::function<void()> then) { then(); }
};

// Every control of the record panel that the browse and edit logic touches.
struct RecordPanelControls : RecordControls {
    QWidget* frmStock = nullptr;      // the record frame
    QWidget* PbBrowse = nullptr;      // browse bar
    QWidget* PbModify = nullptr;      // update bar
    QWidget* pbNew = nullptr;         // new-animal bar
    QWidget* pbDataSearch = nullptr;  // previous/next over search results
    QWidget* Navigator = nullptr;     // the data control's move buttons ("Browse")
    QAbstractButton* CmdBrowseModify = nullptr;
    QAbstractButton* CmdBrowseCancel = nullptr;
    QAbstractButton* CmdModifyOK = nullptr;
    QAbstractButton* cmdModifyCancel = nullptr;
    QAbstractButton* CmdNewUpdate = nullptr;
    QAbstractButton* CmdNewCancel = nullptr;
    QLabel* LblArchive = nullptr;
};

// What the validation of an entry gets: the entry's controls, and the
// shared values the caller sets first.
struct StockEntry {
    const RecordControls& controls;
    bool AutoNameAllowed = false;
    long EditStockNo = 0;
};

namespace RecordEdit {

// The shared validation of an animal's fields (installed by the validation
// code); true when the entry may be saved. Without one, every entry passes.
using ValidateStockFn = std::function<bool(const StockEntry&)>;
void Set_Validate_Stock(ValidateStockFn fn);
bool Validate_Stock(const StockEntry& entry);

// The genetics treatment after an animal got its first colour
// (colour, breed, number, sex); nothing until the genetics engine installs it.
// Sets vantor::hooks().checkStockGenetics (foundation/ProgramHooks.h).
using CheckGeneticsFn = std::function<void(const QString&, const QString&, long, const QString&)>;
void Set_Check_Stock_Genetics(CheckGeneticsFn fn);

// The sex the quick search looks for (set before "FmQuickSrch" is shown).
QString& QuickSearchSex();

// The status-bar hint of a record field by its control name ("TxtName",
// "RSex", ...), with the terms and labels of the open type; empty for a
// control without a hint.
QString Field_Hint(const QString& controlName);

// Writes every field of the record from the boxes into the recordset's
// edit buffer (bound texts, dates, parents by item data, weight); the
// caller updates. A weight that does not read as a number leaves the
// stored weight alone.
void Write_Record(db::Recordset& rs, const RecordControls& c);

// Sets a record control's locked state (property "locked"; read-only for
// text boxes, no choosing for combo boxes), its tab stop (the opposite) and
// its background; an editable combo loses its text selection.
void Lock_Control(QWidget* control, bool lock, const QColor& background);

// Background colours of view mode (button face) and edit mode (window).
QColor Button_Face();
QColor Window_Background();

}  // namespace RecordEdit

class RecordEditor {
public:
    RecordEditor(RecordHost& host, RecordState& state, RecordPanelControls& controls, StockRecordDisplay& display,
                 db::DataControl& stock);

    // The value-list boxes (record boxes always; the search boxes when the
    // search panel hands them in) refilled after a save.
    ValueLists::ValueListBoxes& Value_List_Boxes() { return boxes_; }

    // The Browse Filter menu entries and "Import/Export Database(s)": the
    // entries' ticks mirror RecordState::BrowseFilter; while an update or
    // a new entry is open, all five are disabled.
    void Attach_Menus(const std::array<QAction*, 4>& browseFilter, QAction* importExport);
    void Set_Data_Menus_Enabled(bool enabled);

    // ---- browsing --------------------------------------------------------
    void CmdBrowse_Click();
    void CmdBrowseCancel_Click();
    void BrowseFilter_Click(int index);

    // Shows animal `number` from the search results in view mode, with the
    // previous/next bar over it and "&Back" answering Enter and Escape;
    // false, with the record where it was and nothing shown, when no animal
    // has the number.
    bool Show_Search_Result_Record(long number);

    // ---- update of the shown animal -------------------------------------
    void CmdBrowseModify_Click();
    // False when the validation refused or the save failed (the update stays open).
    bool CmdModifyOK_Click();
    void cmdModifyCancel_Click();

    // ---- view and edit mode, tabs ---------------------------------------
    void Lock_Stock_Details(bool lock);
    void Focus_Current_Tab();
    void tbsstock_Click();

    // ---- parents, pedigree, print -----------------------------------------
    void pbSire_Click();
    void pbdam_Click();
    void RSire_Click();
    void RDam_Click();
    void CmdPedigree_Click();
    void CmdPrint_Click();

    // ---- fields -----------------------------------------------------------
    // `receiving` is the control that gets the focus (nullptr for none).
    void Field_GotFocus(QWidget* field);
    void Field_LostFocus(QWidget* field, QWidget* receiving);
    void RDOB_LostFocus(QWidget* receiving);
    void RDOD_LostFocus();
    // True when the key was an affix key (Alt+P, Alt+S).
    bool TxtName_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool Is_Modify_Cancel_Active(QWidget* receiving) const;

    // The duplicate checks of a new entry at its save: the name box's and
    // the first identifier box's check run for texts that leaving the box
    // has not checked (Enter on "&Ok" leaves no box), each once. False when
    // the user answered No: the entry stays open as typed.
    bool Confirm_Duplicates();
    // A new entry begins: none of its texts has been checked.
    void Forget_Duplicate_Checks();

    // The button Enter presses (none while a multi-line box has the focus).
    QAbstractButton* Default_Button() const { return defaultButton_; }
    void Set_Default_Button(QAbstractButton* button) { defaultButton_ = button; }

private:
    void parentIcon_Click(QComboBox* box, const QString& sexTerm, int& tempIndex);
    void parentBox_Click(QComboBox* box, QLabel* icon);
    void duplicateCheck(QWidget* field, QWidget* receiving);
    bool duplicateTexts(QWidget* field, QString& name, QString& ringNo) const;
    bool passesDuplicateCheck(QWidget* field, bool atSave = false);
    ui::CheckedText& duplicateChecked(QWidget* field);
    void showBrowseBar();
    void syncFilterActions();
    void endEdit();
    // An update or a new animal is being entered. The date rules check a
    // date typed into one; once it is put away there is none to check.
    bool entryOpen() const { return state_.EditOpen || state_.NewRecordMode; }

    RecordHost& host_;
    RecordState& state_;
    RecordPanelControls& c_;
    StockRecordDisplay& display_;
    db::DataControl& stock_;
    ValueLists::ValueListBoxes boxes_;
    std::array<QAction*, 4> filterActions_{};
    QAction* impExp_ = nullptr;
    QAbstractButton* defaultButton_ = nullptr;
    bool inDateCheck_ = false;
    // The texts the duplicate checks of the name and first identifier
    // boxes passed in this entry.
    ui::CheckedText nameChecked_, id1Checked_;

    // The texts when the update began: name, archive, sex, colour,
    // breeder, breed, status.
    struct StartValues {
        QString name, archive, sex, colour, breeder, breed, status;
    } start_;
};

}  // namespace vantor
