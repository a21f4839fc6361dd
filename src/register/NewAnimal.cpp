/*
 * Runs the entry of a new Stock row from the record panel. CmdNew_Click opens an AddNew row and
 * sets up the boxes. CmdNewUpdate_Click confirms duplicates, validates, writes and updates the
 * row, then seeks it again by Number for the genetics hook. It also either moves on to the next
 * young of a litter or refills the parent lists and shows the saved animal. CmdNewCancel_Click
 * drops the AddNew row and any litter under way. FormReady keeps the window disabled while work
 * runs and re-enables it on every exit path. saving_ blocks a re-entrant Ok, and the static
 * PedigreeCreateMode flag is held true only for the pedigree call.
 */
#include "register/NewAnimal.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/ProgramHooks.h"
#include "platform/db/DataControl.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"
#include "register/RecordPanel.h"
#include "register/ValueLists.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <utility>

namespace vantor {

namespace NewAnimal {

// The function-local static is a single flag shared by every caller. Its reference is returned so
// callers can set it.
bool& PedigreeCreateMode()
{
    static bool mode = false;
    return mode;
}

void Set_Check_Stock_Genetics(RecordEdit::CheckGeneticsFn fn)
{
    RecordEdit::Set_Check_Stock_Genetics(std::move(fn));
}

void Check_Stock_Genetics(const QString& colour, const QString& breed, long number, const QString& sex)
{
    // When no hook is installed, the call does nothing.
    if (hooks().checkStockGenetics)
        hooks().checkStockGenetics(colour, breed, number, sex);
}

QString Pedigree_Question()
{
    // The three lines are joined with CRLF, with an empty line before the question itself.
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("If you know the details of the parents/ancestors of") + crlf +
           QStringLiteral("this animal you can create the pedigree information now.") + crlf + crlf +
           QStringLiteral("Create Pedigree Now?");
}

}  // namespace NewAnimal

namespace {

QString comboText(const QComboBox* box) { return box ? box->currentText() : QString(); }

void show(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

// The window is usable again however the scope is left, or once released.
struct FormReady {
    RecordHost& host;
    bool busy = true;
    ~FormReady() { release(); }
    void release()
    {
        // std::exchange makes release enable the window at most once. A later destructor call
        // after an early release() therefore does nothing.
        if (std::exchange(busy, false))
            host.Set_Form_Enabled(true);
    }
};

// A parent list that holds only its blank entry cannot be chosen from.
void lockEmptyParentList(QComboBox* box, QLabel* icon)
{
    // A null box is skipped. A count above 1 means there is at least one real parent beyond the
    // blank entry.
    if (!box || box->count() > 1)
        return;
    RecordEdit::Lock_Control(box, true, RecordEdit::Button_Face());
    box->update();
    show(icon, false);
}

}  // namespace

NewAnimalEntry::NewAnimalEntry(RecordHost& host, RecordPanel& panel) : host_(host), panel_(panel)
{
    // The commands capture this, so the entry must outlive the panel's use of these commands.
    panel_.Set_Command(QStringLiteral("CmdNewUpdate"), [this] { CmdNewUpdate_Click(); });
    panel_.Set_Command(QStringLiteral("CmdNewCancel"), [this] { CmdNewCancel_Click(); });
}

bool NewAnimalEntry::Entry_Open() const
{
    db::DataControl& stock = data().Stock;
    // Both conditions must hold: the panel flag and a recordset that is actually in AddNew mode.
    return panel_.State().NewRecordMode && stock.isOpen() &&
           stock.recordset().editMode() == db::Recordset::EditMode::AddNew;
}

void NewAnimalEntry::CmdNew_Click()
{
    RecordPanelControls& c = panel_.Controls();
    RecordState& st = panel_.State();
    RecordEditor& editor = panel_.Editor();
    db::DataControl& stock = data().Stock;
    // The button is ignored without an open Stock table, or while an entry or edit is already
    // open.
    if (!stock.isOpen() || st.NewRecordMode || st.EditOpen)
        return;

    host_.Leave_Main_Menu();
    // FormReady is made before the window is disabled, so the early return after a failed addNew
    // still re-enables it.
    FormReady ready{host_};
    host_.Set_Form_Enabled(false);
    host_.Set_Help_Context(20);

    host_.Show_Panel(1);
    show(c.PbBrowse, false);
    show(c.PbModify, false);
    show(c.pbNew, true);
    editor.Set_Default_Button(c.CmdNewUpdate);
    host_.Set_Cancel_Button(c.CmdNewCancel);
    show(c.pbDataSearch, false);

    if (c.tbsstock)
        c.tbsstock->setCurrentIndex(0);
    show(c.frmStock, true);
    editor.Lock_Stock_Details(false);
    show(c.Navigator, false);
    editor.Set_Data_Menus_Enabled(false);

    try {
        db::Recordset& rs = stock.recordset();
        // If addNew fails, the catch undoes the visible setup and returns to the main menu,
        // leaving NewRecordMode false.
        RecordDisplay::Guarded_Move([&] { rs.addNew(); });
    } catch (const db::DbError& e) {
        ui::MsgBox(e.message(), ui::vbExclamation);
        editor.Lock_Stock_Details(true);
        editor.Set_Data_Menus_Enabled(true);
        editor.Set_Default_Button(nullptr);
        show(c.pbNew, false);
        show(c.frmStock, false);
        host_.Show_Main_Menu();
        return;
    }

    if (c.RArchive) {
        // Only an exact, case-sensitive "No" matches. If it is missing, the index is -1 and the
        // list shows no choice.
        const int i = c.RArchive->findText(QStringLiteral("No"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        c.RArchive->setCurrentIndex(i);
        if (c.RArchive->isEditable())
            c.RArchive->setEditText(QStringLiteral("No"));
    }
    if (c.TxtAge)
        c.TxtAge->clear();
    if (c.RWeight)
        c.RWeight->clear();
    if (c.RDOD)
        c.RDOD->setText(QString());

    // Breed or colour lists that hold a single entry get it preselected.
    for (QComboBox* box : {c.Rtype, c.RColour}) {
        if (box && box->count() == 1)
            box->setCurrentIndex(0);
    }

    panel_.Display().Remove_Temporary_Parents();
    lockEmptyParentList(c.RDam, c.pbdam);
    lockEmptyParentList(c.RSire, c.pbSire);

    // The mode flag is set only once addNew has succeeded.
    st.NewRecordMode = true;
    editor.Forget_Duplicate_Checks();
    host_.Set_Form_Enabled(true);
    if (c.frmStock)
        c.frmStock->update();
    if (c.FrmParents)
        c.FrmParents->update();

    // A litter's young gets its date of birth and parents from the litter.
    if (st.LitterCount != 0)
        return;
    if (c.RDOB)
        c.RDOB->setText(QString());
    if (c.RSire)
        c.RSire->setCurrentIndex(c.RSire->count() > 0 ? 0 : -1);
    if (c.RDam)
        c.RDam->setCurrentIndex(c.RDam->count() > 0 ? 0 : -1);
    if (c.TxtName)
        c.TxtName->setFocus();
}

bool NewAnimalEntry::CmdNewUpdate_Click()
{
    // saving_ stops an Ok that arrives while a save is still running, for example from a nested
    // event loop during a message box.
    if (saving_ || !Entry_Open())
        return false;
    saving_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{saving_};

    RecordPanelControls& c = panel_.Controls();
    RecordState& st = panel_.State();
    RecordEditor& editor = panel_.Editor();
    db::Recordset& rs = data().Stock.recordset();
    const AppState& a = app();

    if (c.tbsstock)
        c.tbsstock->setCurrentIndex(0);
    // Enter leaves no box: a name or identifier not yet checked is checked
    // now, as leaving its box would have done. No keeps the entry open.
    if (!editor.Confirm_Duplicates())
        return false;
    // The Number is read before validation and saving, so the same row can be found again
    // afterwards.
    const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
    if (!RecordEdit::Validate_Stock(StockEntry{c, true, number}))
        return false;

    // NewRecordMode is cleared before writing. If the update fails, it is restored from the
    // recordset's actual edit mode.
    st.NewRecordMode = false;
    FormReady ready{host_};
    host_.Set_Form_Enabled(false);
    // The parent and text choices are captured before saving, because showSaved and the pedigree
    // window later repaint these boxes.
    const bool sireBlank = !c.RSire || c.RSire->currentIndex() <= 0;
    const bool damBlank = !c.RDam || c.RDam->currentIndex() <= 0;
    const QString sex = comboText(c.RSex);
    const QString archive = comboText(c.RArchive);
    const QString colour = comboText(c.RColour);
    const QString breed = comboText(c.Rtype);

    try {
        RecordEdit::Write_Record(rs, c);
        RecordDisplay::Guarded_Move([&] { rs.update(); });
    } catch (const db::DbError& e) {
        // Nothing was written: the entry stays open as it was.
        ui::MsgBox(QStringLiteral("The new animal could not be saved:") + QStringLiteral("\r\n") + e.message(),
                   ui::vbExclamation);
        st.NewRecordMode = rs.editMode() == db::Recordset::EditMode::AddNew;
        return false;
    }
    // seekNew switches to the NumberKey index only when another index is active. It returns false
    // on a database error as well as on no match.
    auto seekNew = [&]() -> bool {
        try {
            if (rs.index().compare(QLatin1String("NumberKey"), Qt::CaseInsensitive) != 0)
                RecordDisplay::Guarded_Move([&] { rs.setIndex(QStringLiteral("NumberKey")); });
            RecordDisplay::Guarded_Move([&] { rs.seek(QStringLiteral("="), qlonglong(number)); });
            return !rs.noMatch() && rs.hasCurrent();
        } catch (const db::DbError&) {
            return false;
        }
    };
    // The result is not checked. The call only puts the saved row under the cursor for the
    // genetics hook.
    seekNew();

    if (a.GeneticsOn && !colour.isEmpty())
        NewAnimal::Check_Stock_Genetics(colour, breed, number, sex);

    bool litterEnded = false;
    // Worked example: a litter of 3 enters with LitterCount 3. The first save leaves 2 and moves
    // to the next young, the second leaves 1, and the third reaches 0 and ends the litter.
    if (st.LitterCount != 0) {
        --st.LitterCount;
        // While young remain, this returns at once: the boxes stay unlocked and the parent lists
        // are not refilled.
        if (st.LitterCount > 0 && litter_) {
            litter_->Enter_Next_Offspring();
            return true;
        }
        if (litter_)
            litter_->End_Litter_Entry();
        st.LitterCount = 0;
        litterEnded = true;
    }

    ValueLists::ValueListBoxes& boxes = editor.Value_List_Boxes();
    // After a litter, both parent lists are refilled. For a single animal, only the list matching
    // its sex is refilled, and only if it is not archived.
    if (litterEnded) {
        ValueLists::Fill_Sire_Lists(boxes, st);
        ValueLists::Fill_Dam_Lists(boxes, st);
    } else if (archive == QLatin1String("No")) {
        if (sex == a.MaleTerm)
            ValueLists::Fill_Sire_Lists(boxes, st);
        else if (sex == a.FemaleTerm)
            ValueLists::Fill_Dam_Lists(boxes, st);
    }

    editor.Lock_Stock_Details(true);
    editor.Set_Data_Menus_Enabled(true);

    if (litterEnded) {
        show(c.pbNew, false);
        editor.Set_Default_Button(nullptr);
        host_.Show_Main_Menu();
        show(c.Navigator, false);
        show(c.pbDataSearch, false);
        show(c.frmStock, false);
        return true;
    }
    showSaved(number);
    // The pedigree question is asked only when the sire, the dam or both were left blank.
    if (!sireBlank && !damBlank)
        return true;

    // The question comes with the window already in its next state, the
    // saved animal on the browse bar and the form usable: the keys typed
    // after the one answering it are handled as soon as it closes, before
    // this returns, and meet the window as it stays.
    ready.release();
    // The pedigree opens only on Yes and only if the saved row can still be found.
    if (ui::MsgBox(NewAnimal::Pedigree_Question(), ui::vbYesNo | ui::vbQuestion,
                   QString::fromLatin1(NewAnimal::PedigreeQuestionTitle)) == ui::vbYes &&
        seekNew()) {
        {
            // The RAII guard holds PedigreeCreateMode true for exactly the pedigree call, and
            // resets it even if that call throws.
            struct Mode {
                Mode() { NewAnimal::PedigreeCreateMode() = true; }
                ~Mode() { NewAnimal::PedigreeCreateMode() = false; }
            } mode;
            // The pedigree window is busy-wrapped by the button's handler.
            st.LastBookmark = rs.bookmark();
            editor.CmdPedigree_Click();
        }
        FormReady busy{host_};
        host_.Set_Form_Enabled(false);
        // seekNew runs only when colour is non-empty; the genetics hook then also needs the row
        // found and genetics on.
        if (!colour.isEmpty() && seekNew() && a.GeneticsOn)
            NewAnimal::Check_Stock_Genetics(colour, breed, number, sex);
        showSaved(number);
    }
    return true;
}

// The saved animal on the browse bar, shown from its stored row: its own
// dates, weight and parents, whatever moves the pedigree window made.
void NewAnimalEntry::showSaved(long number)
{
    RecordPanelControls& c = panel_.Controls();
    RecordState& st = panel_.State();
    RecordEditor& editor = panel_.Editor();
    db::Recordset& rs = data().Stock.recordset();
    bool found = false;
    try {
        // The row is found by its Number, so the display does not depend on where the pedigree
        // window left the cursor.
        if (rs.index().compare(QLatin1String("NumberKey"), Qt::CaseInsensitive) != 0)
            RecordDisplay::Guarded_Move([&] { rs.setIndex(QStringLiteral("NumberKey")); });
        RecordDisplay::Guarded_Move([&] { rs.seek(QStringLiteral("="), qlonglong(number)); });
        found = !rs.noMatch() && rs.hasCurrent();
    } catch (const db::DbError&) {
        found = false;
    }
    show(c.pbNew, false);
    // If the row cannot be found, the entry bar goes away and the window returns to the main menu.
    if (!found) {
        editor.Set_Default_Button(nullptr);
        host_.Show_Main_Menu();
        show(c.frmStock, false);
        return;
    }
    // The bookmark is stored before the display reads the current row.
    st.LastBookmark = rs.bookmark();
    panel_.Display().Show_Current_Record();
    show(c.PbBrowse, true);
    host_.Set_Cancel_Button(c.CmdBrowseCancel);
    editor.Set_Default_Button(c.CmdBrowseModify);
    show(c.frmStock, true);
    show(c.Navigator, false);
    show(c.pbDataSearch, false);
}

void NewAnimalEntry::CmdNewCancel_Click()
{
    RecordPanelControls& c = panel_.Controls();
    RecordState& st = panel_.State();
    RecordEditor& editor = panel_.Editor();
    db::DataControl& stock = data().Stock;
    // An AddNew row may be open even when NewRecordMode is false, for example after a failed save.
    // Cancel handles that case too.
    const bool adding = stock.isOpen() && stock.recordset().editMode() == db::Recordset::EditMode::AddNew;
    // A cancel during a running save is ignored.
    if (saving_ || (!st.NewRecordMode && !adding))
        return;

    if (st.LitterCount != 0) {
        if (litter_)
            litter_->End_Litter_Entry();
        st.LitterCount = 0;
    }
    if (adding) {
        try {
            db::Recordset& rs = stock.recordset();
            // A failed cancelUpdate is ignored, and the panel still closes the entry.
            RecordDisplay::Guarded_Move([&] { rs.cancelUpdate(); });
        } catch (const db::DbError&) {
        }
    }
    st.NewRecordMode = false;
    // The entry is put away before the keyboard moves on: the boxes left
    // hidden check nothing of what was dropped.
    show(c.frmStock, false);
    show(c.pbNew, false);
    editor.Lock_Stock_Details(true);
    editor.Set_Data_Menus_Enabled(true);
    editor.Set_Default_Button(nullptr);
    host_.Show_Main_Menu();
    // The window is enabled explicitly, because this handler never disabled it through FormReady.
    host_.Set_Form_Enabled(true);
}

}  // namespace vantor
