/*
 * Switches the record panel between a locked view and an editable update, writes the panel's
 * controls back to the Stock row, and runs the browse, update, parent-picking and entry checks
 * behind the panel's buttons and menus. A locked control carries the property "locked", which
 * Is_Locked and the ComboLock filter read. RecordEditor shares the RecordState and the Stock data
 * control with StockRecordDisplay, and wraps moves that should not be shown in Guarded_Move. An
 * update runs in order: CmdBrowseModify_Click notes the starting values and puts the row in edit
 * mode, then CmdModifyOK_Click saves it or cmdModifyCancel_Click drops it, and both end with
 * endEdit restoring the browse bar.
 */
#include "register/RecordEdit.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/DuplicateCheck.h"
#include "foundation/MStockText.h"
#include "foundation/ProgramHooks.h"
#include "platform/db/DataControl.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DateBox.h"
#include "register/Validation.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QScopedValueRollback>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabWidget>

namespace vantor {

namespace RecordEdit {

namespace {

// The installed stock check lives in a function-local static. It stays empty until
// Set_Validate_Stock is called, and while empty Validate_Stock passes every entry.
ValidateStockFn& validator()
{
    static ValidateStockFn fn;
    return fn;
}

// Swallows the input that would change a locked combo box.
class ComboLock : public QObject {
public:
    using QObject::QObject;

private:
    // Draws the frame as an editable combo so it looks like a text box, then fills the edit field
    // with the palette's Base colour (the background Lock_Control chose), then paints the current
    // text and icon over it.
    static void paintAsTextBox(QComboBox* b)
    {
        QStylePainter painter(b);
        QStyleOptionComboBox opt;
        opt.initFrom(b);
        opt.editable = true;
        opt.frame = b->hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.currentText = b->currentText();
        opt.currentIcon = b->itemIcon(b->currentIndex());
        opt.iconSize = b->iconSize();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.fillRect(b->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, b),
                         b->palette().color(QPalette::Base));
        opt.editable = false;  // the label is drawn as text, not left to a line edit
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Most events pass untouched: the locked state (a property looked up
        // by name) is read only for the events a locked box holds back.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Paint:
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        // The filter is installed on the box and on its line edit. For the line edit, the locked
        // state is read from its parent, the combo box.
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* box = w ? (qobject_cast<QComboBox*>(w) ? w : w->parentWidget()) : nullptr;
        // An unlocked box gets every event as usual.
        if (!RecordDisplay::Is_Locked(box))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // Swallowing clicks and the wheel means a locked box never opens its list and never
            // changes its selection by scrolling.
            return true;
        case QEvent::Paint:
            // The style shades a list box like a button; locked, it is drawn
            // as a text box with the flat read-only background instead.
            if (auto* b = qobject_cast<QComboBox*>(watched); b && !b->isEditable()) {
                paintAsTextBox(b);
                return true;
            }
            // An editable box paints as usual; Lock_Control has already made its line edit
            // read-only.
            return false;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Every key is swallowed except Tab, Backtab, Return, Enter and Escape, so typing and
            // arrow keys cannot change a locked selection while focus moves and those keys still
            // pass on.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter &&
                   key != Qt::Key_Escape;
        }
        default:
            return false;
        }
    }
};

}  // namespace

// Replaces any check installed before; an empty function turns the check off again.
void Set_Validate_Stock(ValidateStockFn fn) { validator() = std::move(fn); }

// Passes every entry when no check is installed.
bool Validate_Stock(const StockEntry& entry) { return validator() ? validator()(entry) : true; }

// Kept in hooks(). CmdModifyOK_Click calls it only when one is set.
void Set_Check_Stock_Genetics(CheckGeneticsFn fn) { hooks().checkStockGenetics = std::move(fn); }

// Returns a reference into the app state, so assigning through it changes app().QuickSearchSex
// itself.
QString& QuickSearchSex() { return app().QuickSearchSex; }

// Matched on the control's object name, exactly and with case. The identifier hints use the labels
// and the sex hint uses the terms held in the app state. Any other name gives a null string, which
// Field_GotFocus shows as the hint.
QString Field_Hint(const QString& name)
{
    const AppState& a = app();
    if (name == QLatin1String("TxtName"))
        return QStringLiteral("Enter Name (If not entered an Automatic Number will be generated)");
    if (name == QLatin1String("TxtId1"))
        return QStringLiteral("Enter ") + a.IdLabel1 + QStringLiteral(" (if applicable)");
    if (name == QLatin1String("TxtId2"))
        return QStringLiteral("Enter ") + a.IdLabel2 + QStringLiteral(" (if applicable)");
    if (name == QLatin1String("TxtId3"))
        return QStringLiteral("Enter ") + a.IdLabel3 + QStringLiteral(" (if applicable)");
    if (name == QLatin1String("RSex"))
        return QStringLiteral("Select Sex (") + a.MaleTerm + QStringLiteral(" or ") + a.FemaleTerm +
               QLatin1Char(')');
    if (name == QLatin1String("Rtype"))
        return QStringLiteral("Select Breed or enter if not present");
    if (name == QLatin1String("RColour"))
        return QStringLiteral("Select Colour or enter if not present");
    if (name == QLatin1String("RDOB"))
        return QStringLiteral("Enter Date Of Birth");
    if (name == QLatin1String("RDOD"))
        return QStringLiteral("Enter Date Of Death");
    if (name == QLatin1String("RBreeder"))
        return QStringLiteral("Select Breeder or enter if not present");
    if (name == QLatin1String("RStatus"))
        return QStringLiteral("Select Status or enter if not present");
    if (name == QLatin1String("RArchive"))
        return QStringLiteral("If this animal is part of your current stock select NO, otherwise YES");
    if (name == QLatin1String("RWeight"))
        return QStringLiteral("Enter the Weight or leave blank");
    if (name == QLatin1String("RSire"))
        return QStringLiteral("Select Sire");
    if (name == QLatin1String("RDam"))
        return QStringLiteral("Select Dam");
    if (name == QLatin1String("RHealth"))
        return QStringLiteral("Enter Health Notes");
    if (name == QLatin1String("RNotes"))
        return QStringLiteral("Enter General Notes");
    return QString();
}

// Copies each control that is set into the current row of `rs`; controls that are null leave their
// field as it was. The caller puts the row in edit mode first, as CmdModifyOK_Click does. Text
// boxes are stored as they read; dates, parents and weight are converted below.
void Write_Record(db::Recordset& rs, const RecordControls& c)
{
    auto text = [](const QString& t) { return QVariant(t); };
    auto put = [&](const char* field, const QVariant& v) { rs.setField(QString::fromLatin1(field), v); };
    if (c.TxtName)
        put("Name", text(c.TxtName->text()));
    if (c.TxtId1)
        put("RingNo", text(c.TxtId1->text()));
    if (c.TxtId2)
        put("Id2", text(c.TxtId2->text()));
    if (c.TxtId3)
        put("Id3", text(c.TxtId3->text()));
    if (c.RSex)
        put("Sex", text(c.RSex->currentText()));
    if (c.Rtype)
        put("Type", text(c.Rtype->currentText()));
    if (c.RColour)
        put("Colour", text(c.RColour->currentText()));
    if (c.RBreeder)
        put("Breeder", text(c.RBreeder->currentText()));
    if (c.RStatus)
        put("Status", text(c.RStatus->currentText()));
    if (c.RArchive)
        put("Archive", text(c.RArchive->currentText()));
    if (c.RGenotype)
        put("GenoType", text(c.RGenotype->text()));
    if (c.RHealth)
        put("Health", text(c.RHealth->toPlainText()));
    if (c.RNotes)
        put("Notes", text(c.RNotes->toPlainText()));
    auto date = [&](const char* field, ui::DateBox* box) {
        if (!box)
            return;
        // A null result from Display_To_Iso is stored as Null rather than as text.
        const QString iso = MStock::Display_To_Iso(box->text());
        put(field, iso.isNull() ? QVariant() : QVariant(iso));
    };
    date("DOB", c.RDOB);
    date("DOD", c.RDOD);
    auto parent = [&](const char* field, QComboBox* box) {
        if (!box)
            return;
        const int i = box->currentIndex();
        // Index 0 never gives a parent, and item data below 1 is stored as Null. For example,
        // index 0 gives n = 0 and so Null, while an entry whose data is 57 stores 57.
        const qlonglong n = i >= 1 ? box->itemData(i).toLongLong() : 0;
        put(field, n >= 1 ? QVariant(n) : QVariant());
    };
    parent("Sire", c.RSire);
    parent("Dam", c.RDam);
    if (c.RWeight) {
        // A blank weight stores Null. A text that Read_Weight cannot read writes nothing, so the
        // field keeps the value it held before.
        const QString w = c.RWeight->text().trimmed();
        if (w.isEmpty()) {
            put("Weight", QVariant());
        } else {
            // As the check read it: the point or the regional separator.
            if (const std::optional<double> value = Validation::Read_Weight(w))
                put("Weight", *value);
        }
    }
}

// Button_Face is the background of locked controls and Window_Background that of editable ones;
// Lock_Stock_Details chooses between them.
QColor Button_Face() { return QApplication::palette().color(QPalette::Button); }
QColor Window_Background() { return QApplication::palette().color(QPalette::Base); }

// Sets the "locked" property that Is_Locked and ComboLock read. Line and plain-text edits become
// read-only. Combo boxes are held back by the ComboLock filter instead, because a combo box has no
// read-only mode of its own.
void Lock_Control(QWidget* control, bool lock, const QColor& background)
{
    if (!control)
        return;
    control->setProperty("locked", lock);
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setReadOnly(lock);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        t->setReadOnly(lock);
    } else if (auto* b = qobject_cast<QComboBox*>(control)) {
        // The "lockFilter" property keeps repeated lock and unlock calls from installing a second
        // filter. The filter is a child of the box, so it goes when the box does.
        if (!b->property("lockFilter").toBool()) {
            auto* filter = new ComboLock(b);
            b->installEventFilter(filter);
            if (b->lineEdit())
                b->lineEdit()->installEventFilter(filter);
            b->setProperty("lockFilter", true);
        }
        if (b->lineEdit()) {
            b->lineEdit()->setReadOnly(lock);
            b->lineEdit()->deselect();
        }
    }
    // ClickFocus keeps a locked control out of the Tab order while a click can still focus it.
    control->setFocusPolicy(lock ? Qt::ClickFocus : Qt::StrongFocus);
    QPalette p = control->palette();
    p.setColor(QPalette::Base, background);
    // A box that is not editable paints its face with the Button colour, so that colour is set to
    // the background as well, and the box is repainted.
    if (auto* b = qobject_cast<QComboBox*>(control); b && !b->isEditable()) {
        p.setColor(QPalette::Button, background);
        b->update();
    }
    control->setPalette(p);
}

}  // namespace RecordEdit

using namespace RecordEdit;

namespace {

// A Null field gives a null string rather than whatever toString would make of it.
QString fieldText(db::Recordset& rs, const char* name)
{
    const QVariant v = rs.field(QString::fromLatin1(name));
    return v.isNull() ? QString() : v.toString();
}

// Gives the text of a line edit or the current text of a combo box; any other widget, or a null
// one, gives a null string.
QString controlText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* b = qobject_cast<QComboBox*>(w))
        return b->currentText();
    return QString();
}

// Changes only the Base colour. It is used for the date boxes, the age box and a parent box that
// is enabled again.
void setBackground(QWidget* w, const QColor& colour)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

// The icons beside the parent boxes.
QPixmap infoPicture() { return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(18, 18); }
// Lock_Stock_Details shows the information picture while locked, where the icon opens the parent's
// summary, and the search picture in edit mode, where it opens the quick search.
QPixmap searchPicture() { return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(18, 18); }

// Does nothing for a null widget, so optional controls need no check at the call.
void show(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

}  // namespace

// Holds references to the host, state, controls, display and data control, so all of them must
// outlive the editor. The list boxes are copied into boxes_ for the ValueLists fillers.
RecordEditor::RecordEditor(RecordHost& host, RecordState& state, RecordPanelControls& controls,
                           StockRecordDisplay& display, db::DataControl& stock)
    : host_(host), state_(state), c_(controls), display_(display), stock_(stock)
{
    boxes_.RBreeder = c_.RBreeder;
    boxes_.RColour = c_.RColour;
    boxes_.RStatus = c_.RStatus;
    boxes_.Rtype = c_.Rtype;
    boxes_.RSire = c_.RSire;
    boxes_.RDam = c_.RDam;
    boxes_.RSex = c_.RSex;
    boxes_.RArchive = c_.RArchive;
    boxes_.Form = host_.Form();
}

// ---- menus -----------------------------------------------------------------

void RecordEditor::Attach_Menus(const std::array<QAction*, 4>& browseFilter, QAction* importExport)
{
    // Reads the starting ticks from the actions, so state and menu agree before the first click.
    filterActions_ = browseFilter;
    impExp_ = importExport;
    for (int i = 0; i < 4; ++i) {
        QAction* a = filterActions_[i];
        if (!a)
            continue;
        a->setCheckable(true);
        state_.BrowseFilter[i] = a->isChecked();
        // Ticks changed from outside (a database open unticks all four).
        QObject::connect(a, &QAction::toggled, a, [this, i](bool on) {
            state_.BrowseFilter[i] = on;
            state_.FilterOn = RecordDisplay::Any_Ticked(state_.BrowseFilter);
        });
        // On a click, toggled has already stored the new tick. Setting the entry back to its
        // pre-click value lets Toggle_Browse_Filter reverse it just once. Example: entry 0 is
        // unticked, so the click stores true, this line stores false again, and the toggle ticks 0
        // and unticks 1.
        QObject::connect(a, &QAction::triggered, a, [this, i](bool on) {
            // The action has ticked itself already; the click logic decides.
            state_.BrowseFilter[i] = !on;
            BrowseFilter_Click(i);
        });
    }
    state_.FilterOn = RecordDisplay::Any_Ticked(state_.BrowseFilter);
}

// Pushes the ticks in state to the four actions with their signals blocked, both when a toggle
// unticked a partner and when a refused click must be undone.
void RecordEditor::syncFilterActions()
{
    for (int i = 0; i < 4; ++i) {
        if (QAction* a = filterActions_[i]) {
            const QSignalBlocker block(a);
            a->setChecked(state_.BrowseFilter[i]);
        }
    }
}

// Turned off by CmdBrowseModify_Click while an update is open, and on again by endEdit.
void RecordEditor::Set_Data_Menus_Enabled(bool enabled)
{
    for (QAction* a : filterActions_)
        if (a)
            a->setEnabled(enabled);
    if (impExp_)
        impExp_->setEnabled(enabled);
}

// ---- browsing ----------------------------------------------------------------

void RecordEditor::showBrowseBar()
{
    // Hides the update and new-entry bars and shows the browse bar with the stock frame.
    show(c_.PbModify, false);
    show(c_.pbNew, false);
    show(c_.PbBrowse, true);
    show(c_.frmStock, true);
}

// FilterMatch starts at true, so only a filter walk during the moves below can clear it.
// BrowseActive is set before any move.
void RecordEditor::CmdBrowse_Click()
{
    host_.Leave_Main_Menu();
    host_.Set_Help_Context(30);
    host_.Set_Form_Enabled(false);
    state_.BrowseActive = true;
    state_.FilterMatch = true;
    // Forgets the record last shown.
    state_.LastBookmark.reset();

    bool empty = true;
    try {
        if (stock_.database()) {
            // The refresh and the index change are guarded, so their repositioning is not shown;
            // only the moveFirst below is displayed.
            RecordDisplay::Guarded_Move([&] { stock_.refresh(); });
            db::Recordset& rs = stock_.recordset();
            RecordDisplay::Guarded_Move([&] { rs.setIndex(QStringLiteral("PrimaryKey")); });
            empty = !rs.hasCurrent();
            if (!empty)
                rs.moveFirst();
        }
    } catch (const db::DbError& e) {
        host_.Set_Form_Enabled(true);
        ui::MsgBox(e.message(), ui::vbExclamation);
        CmdBrowseCancel_Click();
        return;
    }
    // An empty register and a filter that left no record both end the browse. Only the empty
    // register gets a message here.
    if (empty || !state_.FilterMatch) {
        host_.Set_Form_Enabled(true);
        if (empty)
            ui::MsgBox(QStringLiteral("No Records to Browse"), ui::vbInformation);
        CmdBrowseCancel_Click();
        return;
    }
    // Browsing shows the record locked, with the navigator, without the search bar and without a
    // default button.
    Lock_Stock_Details(true);
    host_.Show_Panel(1);
    showBrowseBar();
    host_.Set_Cancel_Button(c_.CmdBrowseCancel);
    defaultButton_ = nullptr;
    show(c_.Navigator, true);
    show(c_.pbDataSearch, false);
    host_.Set_Form_Enabled(true);
}

// Seeks `number` on the NumberKey index. The seek itself is not guarded, so a found record is
// displayed by its move. A miss or a database error returns false. On success the record is shown
// locked, with the search bar instead of the navigator and the browse cancel as the default
// button.
bool RecordEditor::Show_Search_Result_Record(long number)
{
    host_.Clear_Status_Hint();
    host_.Set_Form_Enabled(false);
    bool found = false;
    try {
        if (stock_.database()) {
            db::Recordset& rs = stock_.recordset();
            // The position is taken before the index changes, so a failed seek can return to it.
            const std::optional<db::Bookmark> before =
                rs.hasCurrent() ? std::optional<db::Bookmark>(rs.bookmark()) : std::nullopt;
            // The index changes only when it differs, compared without case, and the change is
            // guarded.
            if (rs.index().compare(QLatin1String("NumberKey"), Qt::CaseInsensitive) != 0)
                RecordDisplay::Guarded_Move([&] { rs.setIndex(QStringLiteral("NumberKey")); });
            rs.seek(QStringLiteral("="), qlonglong(number));  // found, the move shows the animal
            found = !rs.noMatch() && rs.hasCurrent();
            // With no earlier position, the recordset stays where the seek left it.
            if (!found && before)
                RecordDisplay::Guarded_Move([&] { rs.setBookmark(*before); });
        }
    } catch (const db::DbError& e) {
        host_.Set_Form_Enabled(true);
        ui::MsgBox(e.message(), ui::vbExclamation);
        return false;
    }
    if (!found) {
        host_.Set_Form_Enabled(true);
        return false;
    }
    Lock_Stock_Details(true);
    host_.Show_Panel(1);
    showBrowseBar();
    host_.Set_Cancel_Button(c_.CmdBrowseCancel);
    defaultButton_ = c_.CmdBrowseCancel;
    show(c_.Navigator, false);
    show(c_.pbDataSearch, true);
    host_.Set_Form_Enabled(true);
    return true;
}

// Outside search mode, ends the browse and enables the form at the end. In search mode, it shows
// the results panel again and runs the search once more when a result was saved. The form is then
// enabled by the callback handed on, so that branch returns early. A search that now finds nothing
// goes back to the main menu and leaves search mode.
void RecordEditor::CmdBrowseCancel_Click()
{
    show(c_.Navigator, false);
    if (!state_.SearchMode) {
        host_.Show_Main_Menu();
        state_.BrowseActive = false;
    } else {
        host_.Show_Panel(3);
        state_.ReturnToResults = true;
        const auto shown = [this] { host_.Set_Form_Enabled(true); };
        if (state_.ResultsChanged) {
            host_.Run_Stock_Search([this, shown] {
                if (app().SearchCount == 0) {
                    host_.Show_Main_Menu();
                    state_.BrowseActive = false;
                    state_.SearchMode = false;
                    shown();
                } else {
                    host_.Show_Stock_Search_Results(shown);
                }
            });
        } else {
            host_.Show_Stock_Search_Results(shown);
        }
        return;
    }
    host_.Set_Form_Enabled(true);
}

// Indexes outside 0 to 3 are ignored. While an entry is open, the actions are synced back to
// state, which still holds the pre-click tick, so the click is undone on the menu. While browsing,
// a changed filter starts the browse again from the first record.
void RecordEditor::BrowseFilter_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    if (state_.EditOpen || state_.NewRecordMode) {
        // An open entry is never abandoned by the filter.
        syncFilterActions();
        return;
    }
    state_.BrowseFilter = RecordDisplay::Toggle_Browse_Filter(state_.BrowseFilter, index);
    syncFilterActions();
    state_.FilterOn = RecordDisplay::Any_Ticked(state_.BrowseFilter);
    if (state_.BrowseActive) {
        state_.LastBookmark.reset();
        CmdBrowse_Click();
    }
}

// ---- update ----------------------------------------------------------------------

void RecordEditor::CmdBrowseModify_Click()
{
    // Needs an open Stock with a current row. The starting texts in start_ let CmdModifyOK_Click
    // refill only the lists a change affects. The row is unlocked, the update bar shown, the data
    // menus turned off and the row put in edit mode.
    if (!stock_.isOpen() || !stock_.recordset().hasCurrent())
        return;
    db::Recordset& rs = stock_.recordset();
    host_.Set_Help_Context(40);
    start_.name = c_.TxtName ? c_.TxtName->text() : QString();
    start_.archive = controlText(c_.RArchive);
    start_.sex = controlText(c_.RSex);
    start_.colour = controlText(c_.RColour);
    start_.breeder = controlText(c_.RBreeder);
    start_.breed = controlText(c_.Rtype);
    start_.status = controlText(c_.RStatus);

    Lock_Stock_Details(false);
    show(c_.PbBrowse, false);
    show(c_.PbModify, true);
    defaultButton_ = c_.CmdModifyOK;
    host_.Set_Cancel_Button(c_.cmdModifyCancel);
    show(c_.pbDataSearch, false);
    show(c_.Navigator, false);
    state_.EditOpen = true;
    Set_Data_Menus_Enabled(false);

    rs.edit();
    // Stored parent numbers below 1, such as 0, become Null in the edit buffer, which is what
    // Write_Record stores for no parent.
    for (const char* f : {"Sire", "Dam"}) {
        const QVariant v = rs.field(QString::fromLatin1(f));
        if (!v.isNull() && v.toLongLong() < 1)
            rs.setField(QString::fromLatin1(f), QVariant());
    }
    Focus_Current_Tab();
}

// Undoes the update setup. It is called after both a save and a cancel, and shows the search bar
// or the navigator according to SearchMode.
void RecordEditor::endEdit()
{
    state_.EditOpen = false;
    Set_Data_Menus_Enabled(true);
    Lock_Stock_Details(true);
    show(c_.PbModify, false);
    show(c_.PbBrowse, true);
    defaultButton_ = nullptr;
    host_.Set_Cancel_Button(c_.CmdBrowseCancel);
    if (state_.SearchMode)
        show(c_.pbDataSearch, true);
    else
        show(c_.Navigator, true);
}

// Returns false, leaving the update open, when no update is open, there is no current row or the
// check refuses the entry. The first tab is shown before the check runs.
bool RecordEditor::CmdModifyOK_Click()
{
    if (!state_.EditOpen || !stock_.isOpen())
        return false;
    db::Recordset& rs = stock_.recordset();
    if (!rs.hasCurrent())
        return false;
    const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
    if (c_.tbsstock)
        c_.tbsstock->setCurrentIndex(0);
    StockEntry entry{c_, false, number};
    if (!Validate_Stock(entry))
        return false;

    ui::BusyGuard busy(host_.Form());
    db::Bookmark saved = db::NoBookmark;
    try {
        // Enters edit mode again if the row has left it, because Write_Record needs it.
        if (rs.editMode() == db::Recordset::EditMode::None)
            rs.edit();
        Write_Record(rs, c_);
        rs.update();
        saved = rs.bookmark();
    } catch (const db::DbError& e) {
        // The busy state ends before the message box. Edit mode is restored after a failed update,
        // so the update stays open with the user's entries kept for another try.
        busy.release();
        ui::MsgBox(QStringLiteral("The changes could not be saved:") + QStringLiteral("\r\n") + e.message(),
                   ui::vbExclamation);
        if (rs.hasCurrent() && rs.editMode() == db::Recordset::EditMode::None)
            rs.edit();
        return false;
    }

    // In search mode the saved change marks the results as stale, so going back searches again.
    endEdit();
    if (state_.SearchMode)
        state_.ResultsChanged = true;

    const AppState& a = app();
    const QString colour = controlText(c_.RColour);
    // The genetics check runs only with genetics on, when the colour was blank at the start and is
    // now filled, and when a hook is installed.
    if (a.GeneticsOn && start_.colour.isEmpty() && !colour.isEmpty() && hooks().checkStockGenetics)
        hooks().checkStockGenetics(colour, controlText(c_.Rtype), number, controlText(c_.RSex));

    // An error refreshing StockUtil is ignored; the save has already been made.
    try {
        if (data().StockUtil.database())
            data().StockUtil.refresh();
    } catch (const db::DbError&) {
    }
    const QString sex = controlText(c_.RSex);
    // The parent lists depend on name, archive and sex. A sex change refills both lists, since the
    // animal moves from one to the other. Otherwise only the list of its own sex is refilled; any
    // sex that is not the male term counts as the dam side. Example: a renamed female refills only
    // the dam lists.
    if ((c_.TxtName && c_.TxtName->text() != start_.name) || controlText(c_.RArchive) != start_.archive ||
        sex != start_.sex) {
        if (sex != start_.sex) {
            ValueLists::Fill_Sire_Lists(boxes_, state_);
            ValueLists::Fill_Dam_Lists(boxes_, state_);
        } else if (sex == a.MaleTerm) {
            ValueLists::Fill_Sire_Lists(boxes_, state_);
        } else {
            ValueLists::Fill_Dam_Lists(boxes_, state_);
        }
    }
    // Each other list is refilled only when its value changed since the update began.
    if (controlText(c_.Rtype) != start_.breed)
        ValueLists::Fill_Breed_Lists(boxes_);
    if (colour != start_.colour)
        ValueLists::Fill_Colour_Lists(boxes_);
    if (controlText(c_.RBreeder) != start_.breeder)
        ValueLists::Fill_Breeder_Lists(boxes_);
    if (controlText(c_.RStatus) != start_.status)
        ValueLists::Fill_Status_Lists(boxes_);

    try {
        // Returns to the saved row after the refills. On failure the error is ignored and the row
        // stays where it is.
        rs.setBookmark(saved);
    } catch (const db::DbError&) {
    }
    busy.release();
    if (c_.TxtName && c_.TxtName->isVisible())
        c_.TxtName->setFocus();
    return true;
}

void RecordEditor::cmdModifyCancel_Click()
{
    // Ignored when no update is open.
    if (!state_.EditOpen)
        return;
    if (stock_.isOpen())
        stock_.recordset().cancelUpdate();
    // The changes are put away before the keyboard moves on: the stored
    // record again, unbound fields too, then the browse bar.
    display_.Show_Current_Record();
    endEdit();
    if (c_.TxtName && c_.TxtName->isVisible())
        c_.TxtName->setFocus();
}

// ---- view and edit mode ----------------------------------------------------------

void RecordEditor::Lock_Stock_Details(bool lock)
{
    // Locked controls get Button_Face and editable ones Window_Background.
    const QColor colour = lock ? Button_Face() : Window_Background();
    for (QWidget* w : std::initializer_list<QWidget*>{c_.TxtName, c_.TxtId1, c_.TxtId2, c_.TxtId3, c_.RColour,
                                                     c_.Rtype, c_.RHealth, c_.RNotes, c_.RSex, c_.RStatus,
                                                     c_.RArchive, c_.RBreeder, c_.RWeight})
        Lock_Control(w, lock, colour);
    // With genetics on, the genotype box stays locked, on the locked background, in edit mode too.
    if (app().GeneticsOn)
        Lock_Control(c_.RGenotype, true, Button_Face());
    else
        Lock_Control(c_.RGenotype, lock, colour);
    Lock_Control(c_.RDam, lock, colour);
    Lock_Control(c_.RSire, lock, colour);
    // The date boxes are not locked through Lock_Control: only their background and focus policy
    // change, and Field_GotFocus sends focus away from them while the panel is locked.
    for (ui::DateBox* d : {c_.RDOB, c_.RDOD}) {
        if (!d)
            continue;
        setBackground(d, colour);
        d->setFocusPolicy(lock ? Qt::ClickFocus : Qt::StrongFocus);
    }
    const QPixmap picture = lock ? infoPicture() : searchPicture();
    if (c_.pbSire) {
        c_.pbSire->setPixmap(picture);
        c_.pbSire->setToolTip(lock ? QStringLiteral("Show Sire Information") : QStringLiteral("Search for Sire"));
    }
    if (c_.pbdam) {
        c_.pbdam->setPixmap(picture);
        c_.pbdam->setToolTip(lock ? QStringLiteral("Show Dam Information") : QStringLiteral("Search for Dam"));
    }
    // The archive label shows only in edit mode.
    show(c_.LblArchive, !lock);
    // When the panel is unlocked both parent icons are shown; when locked their visibility is not
    // set here. Refresh_Parent_Controls runs last, so the parent boxes match the new lock.
    if (c_.RSire && !RecordDisplay::Is_Locked(c_.RSire)) {
        show(c_.pbSire, true);
        show(c_.pbdam, true);
    }
    setBackground(c_.TxtAge, colour);
    display_.Refresh_Parent_Controls();
}

// Tab 0 focuses the name, tab 1 the notes and tab 2 the health notes; any other tab leaves focus
// where it is.
void RecordEditor::Focus_Current_Tab()
{
    if (!c_.tbsstock)
        return;
    switch (c_.tbsstock->currentIndex()) {
    case 0:
        if (c_.TxtName)
            c_.TxtName->setFocus();
        break;
    case 1:
        if (c_.RNotes)
            c_.RNotes->setFocus();
        break;
    case 2:
        if (c_.RHealth)
            c_.RHealth->setFocus();
        break;
    default:
        break;
    }
}

void RecordEditor::tbsstock_Click()
{
    // Acts only in edit mode, judged by the name box being enabled and unlocked.
    if (c_.TxtName && c_.TxtName->isEnabled() && !RecordDisplay::Is_Locked(c_.TxtName))
        Focus_Current_Tab();
}

// ---- parents ------------------------------------------------------------------------

void RecordEditor::parentIcon_Click(QComboBox* box, const QString& sexTerm, int& tempIndex)
{
    // When the box is locked, the icon opens the summary window for the selected parent; index 0
    // opens nothing. When unlocked, it runs the quick search for `sexTerm`. QuickSearchNo is
    // preset to -1, so a value still -1 afterwards means nothing was chosen. A chosen animal
    // already in the list is selected; otherwise it is added as the list's temporary entry,
    // tracked in `tempIndex`.
    if (!box)
        return;
    AppState& a = app();
    // The window stays busy around the summary and the quick search; the
    // window shown over it is made usable by the launcher.
    ui::BusyGuard busy(host_.Form());
    if (RecordDisplay::Is_Locked(box)) {
        if (box->currentIndex() > 0) {
            a.CurrentStockNo = long(box->itemData(box->currentIndex()).toLongLong());
            ui::ShowModal(QStringLiteral("fmStockenq"), host_.Form());
        }
        return;
    }
    QuickSearchSex() = sexTerm;
    a.QuickSearchNo = -1;
    ui::ShowModal(QStringLiteral("FmQuickSrch"), host_.Form());
    if (a.QuickSearchNo == -1)
        return;
    // A disabled box is enabled again, with the editable background, so the chosen parent can be
    // shown.
    if (!box->isEnabled()) {
        box->setEnabled(true);
        setBackground(box, Window_Background());
        box->repaint();
    }
    if (const int i = ValueLists::Find_Parent_Index(*box, a.QuickSearchNo); i >= 0) {
        box->setCurrentIndex(i);
        return;
    }
    // One temporary entry per list: the one tracked so far goes first.
    if (tempIndex != -1) {
        // A tracked index that no longer fits the list is only forgotten. The removal comes before
        // the add, so the index returned by Add_Sorted_Item is the entry's final position.
        if (tempIndex >= 0 && tempIndex < box->count())
            box->removeItem(tempIndex);
        tempIndex = -1;
    }
    const int index =
        ValueLists::Add_Sorted_Item(*box, a.QuickSearchName, QVariant::fromValue<qlonglong>(a.QuickSearchNo));
    tempIndex = index;
    box->setCurrentIndex(index);
}

void RecordEditor::pbSire_Click() { parentIcon_Click(c_.RSire, app().MaleTerm, state_.TempSireIndex); }
void RecordEditor::pbdam_Click() { parentIcon_Click(c_.RDam, app().FemaleTerm, state_.TempDamIndex); }

void RecordEditor::parentBox_Click(QComboBox* box, QLabel* icon)
{
    // While locked, the icon shows only for a real parent: not for an empty text, and not for "Not
    // Found", the text Show_Parent gives a missing number. In edit mode it always shows, for the
    // search.
    if (!box || !icon)
        return;
    if (RecordDisplay::Is_Locked(box)) {
        const QString t = box->currentText();
        icon->setVisible(!t.isEmpty() && t != QLatin1String("Not Found"));
    } else {
        icon->setVisible(true);
    }
}

void RecordEditor::RSire_Click() { parentBox_Click(c_.RSire, c_.pbSire); }
void RecordEditor::RDam_Click() { parentBox_Click(c_.RDam, c_.pbdam); }

void RecordEditor::CmdPedigree_Click()
{
    if (!stock_.isOpen() || !stock_.recordset().hasCurrent())
        return;
    db::Recordset& rs = stock_.recordset();
    AppState& a = app();
    // Hands the current animal to the pedigree window and clears StockChanged, so any change made
    // there can be seen afterwards.
    a.CurrentStockNo = long(rs.field(QStringLiteral("Number")).toLongLong());
    a.CurrentStockName = fieldText(rs, "Name");
    a.StockChanged = false;
    {
        // Busy around the pedigree window; ready again however it ends.
        struct Ready {
            RecordHost& host;
            // The destructor enables the form again however the block ends, even when ShowModal
            // throws.
            ~Ready() { host.Set_Form_Enabled(true); }
        } ready{host_};
        host_.Set_Form_Enabled(false);
        ui::ShowModal(QStringLiteral("fmPedigree"), host_.Form());
        if (a.StockChanged)
            host_.Refresh_Lookup_Lists();
    }
    // Returns to the record last shown; an error doing so is ignored.
    if (state_.LastBookmark) {
        try {
            rs.setBookmark(*state_.LastBookmark);
        } catch (const db::DbError&) {
        }
    }
}

void RecordEditor::CmdPrint_Click()
{
    if (!stock_.isOpen() || !stock_.recordset().hasCurrent())
        return;
    // Hands the current animal's number to the print window.
    app().CurrentStockNo = long(stock_.recordset().field(QStringLiteral("Number")).toLongLong());
    ui::ShowModal(QStringLiteral("FmPrint"), host_.Form());
}

// ---- fields ---------------------------------------------------------------------------

bool RecordEditor::Is_Modify_Cancel_Active(QWidget* receiving) const
{
    // True only when focus is moving to the update's cancel button; the date checks stand aside
    // then, so cancelling never stops on a bad date.
    return receiving && receiving == c_.cmdModifyCancel;
}

void RecordEditor::Field_GotFocus(QWidget* field)
{
    if (!field || field == c_.RGenotype || field == c_.TxtAge)
        return;  // no hint of their own
    // The name box's lock stands for the whole panel's mode.
    const bool locked = RecordDisplay::Is_Locked(c_.TxtName);
    // Locked date boxes do not keep focus: it goes on to the colour box.
    if (locked && (field == c_.RDOB || field == c_.RDOD)) {
        if (c_.RColour)
            c_.RColour->setFocus(Qt::OtherFocusReason);
        host_.Clear_Status_Hint();
        return;
    }
    if (locked)
        host_.Clear_Status_Hint();
    else
        host_.Set_Status_Hint(Field_Hint(field->objectName()));
    // While an editable multi-line box has focus there is no default button. Field_LostFocus sets
    // one again on the way out.
    if ((field == c_.RHealth || field == c_.RNotes) && !RecordDisplay::Is_Locked(field))
        defaultButton_ = nullptr;
}

void RecordEditor::Field_LostFocus(QWidget* field, QWidget* receiving)
{
    if (!field)
        return;
    if (field == c_.RDOB) {
        RDOB_LostFocus(receiving);
    } else if (field == c_.RDOD) {
        RDOD_LostFocus();
    } else if (field == c_.RHealth || field == c_.RNotes) {
        // On leaving the box, the default is the new-entry save when the new bar is showing, and
        // the update's OK otherwise.
        if (!RecordDisplay::Is_Locked(field))
            defaultButton_ = (c_.pbNew && !c_.pbNew->isHidden()) ? c_.CmdNewUpdate : c_.CmdModifyOK;
    } else if (field == c_.TxtName || field == c_.TxtId1) {
        duplicateCheck(field, receiving);
    }
}

void RecordEditor::RDOB_LostFocus(QWidget* receiving)
{
    // Skipped while a date check is running, and when no entry is open. inDateCheck_ stops the
    // focus moves below from starting a second check.
    if (inDateCheck_ || !c_.RDOB || !entryOpen())
        return;
    if (Is_Modify_Cancel_Active(receiving))
        return;
    if (!c_.RDOB->isEnabled() || c_.RDOB->text() == app().EmptyDateMask || c_.RDOB->isEmpty())
        return;
    // inDateCheck_ is held true until return, so the focus events that setFocus raises are ignored
    // by both date handlers.
    const QScopedValueRollback<bool> checking(inDateCheck_, true);
    if (!MStock::Valid_Date(c_.RDOB->text())) {
        c_.RDOB->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A death date counts only when it is filled and valid; otherwise 0 means none. Example: born
    // 3 March, no valid death date, so the age is counted to today.
    long dod = 0;
    if (c_.RDOD && !c_.RDOD->isEmpty() && MStock::Valid_Date(c_.RDOD->text()))
        dod = RecordDisplay::Day_Number(MStock::Parse_Date(c_.RDOD->text()));
    if (c_.TxtAge)
        c_.TxtAge->setText(RecordDisplay::Calc_Age(RecordDisplay::Day_Number(MStock::Parse_Date(c_.RDOB->text())),
                                                   controlText(c_.RStatus), dod, state_.AgeHiddenList));
}

void RecordEditor::RDOD_LostFocus()
{
    // Needs both date boxes, an open entry and a filled date of birth.
    if (inDateCheck_ || !c_.RDOD || !c_.RDOB || !entryOpen())
        return;
    if (c_.RDOB->isEmpty())
        return;
    if (!c_.RDOD->isEnabled() || c_.RDOD->isEmpty())
        return;
    const QScopedValueRollback<bool> checking(inDateCheck_, true);
    if (!MStock::Valid_Date(c_.RDOD->text())) {
        c_.RDOD->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QDate dob = MStock::Parse_Date(c_.RDOB->text());
    // The date of birth is not validated here. If it does not parse to a valid date, the age text
    // is left as it was.
    if (!dob.isValid())
        return;
    if (c_.TxtAge)
        c_.TxtAge->setText(RecordDisplay::Calc_Age(RecordDisplay::Day_Number(dob), controlText(c_.RStatus),
                                                   RecordDisplay::Day_Number(MStock::Parse_Date(c_.RDOD->text())),
                                                   state_.AgeHiddenList));
}

// Alt+P inserts the stud prefix and Alt+S the stud suffix. It returns true when the key was taken,
// so it is not typed.
bool RecordEditor::TxtName_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!c_.TxtName || (key != Qt::Key_P && key != Qt::Key_S))
        return false;
    // Only Alt on its own counts; Alt+Shift+P or Ctrl+Alt+S pass through as ordinary keys.
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::AltModifier)
        return false;
    const AppState& a = app();
    const QString affix = key == Qt::Key_P ? a.StudPrefix : a.StudSuffix;
    if (affix.trimmed().isEmpty())
        return true;  // no affix set: the key is taken and the name stays as it is
    // An affix that would not fit in the box is refused rather than
    // cutting off part of the name.
    if (c_.TxtName->text().size() + 1 + affix.size() > c_.TxtName->maxLength()) {
        QApplication::beep();
        return true;
    }
    MStock::Insert_Affix(*c_.TxtName, key == Qt::Key_P ? 80 : 83);
    return true;
}

// The texts the duplicate check of `field` looks at, as the options choose:
// the name after the name; after the first identifier, that identifier, or
// the name and it together. False when the box checks nothing.
bool RecordEditor::duplicateTexts(QWidget* field, QString& name, QString& ringNo) const
{
    const MStock::DedupeChoices choices = MStock::Dedupe_Choices();
    if (field == c_.TxtName) {
        if (!choices.byName)
            return false;
        name = controlText(field);
        return true;
    }
    if (field != c_.TxtId1)
        return false;
    // For the identifier box, the identifier-only check takes precedence over the
    // name-and-identifier check.
    if (choices.byRingNo) {
        ringNo = controlText(field);
        return true;
    }
    if (!choices.byBoth)
        return false;
    name = controlText(c_.TxtName);
    ringNo = controlText(field);
    // The combined check runs only when both texts are filled, ignoring spaces.
    return !name.trimmed().isEmpty() && !ringNo.trimmed().isEmpty();
}

namespace {

QString checkedKey(const QString& name, const QString& ringNo)
{
    // Joins the trimmed texts with a separator character, so name "ab" with identifier "c" and
    // name "a" with identifier "bc" make different keys. Changes in surrounding spaces alone do
    // not ask again.
    return name.trimmed() + QChar(0x1f) + ringNo.trimmed();
}

}  // namespace

ui::CheckedText& RecordEditor::duplicateChecked(QWidget* field)
{
    // The name box uses nameChecked_; any other field uses id1Checked_.
    return field == c_.TxtName ? nameChecked_ : id1Checked_;
}

// The check of `field`'s texts while a new animal is entered, at the leave
// of the box or at the save, once per text; false when the user answered
// No. A text answered No is not asked about again at a leave, only at the
// next save. Where the register cannot be read the text is let through; the
// save reports it.
bool RecordEditor::passesDuplicateCheck(QWidget* field, bool atSave)
{
    QString name, ringNo;
    // Checks only while a new animal is entered, and only texts the options choose; a null field
    // always passes.
    if (!field || !state_.NewRecordMode || !duplicateTexts(field, name, ringNo))
        return true;
    const auto check = [&] {
        try {
            // Check_Duplicate's answer is inverted, and a read error lets the text through.
            return !MStock::Check_Duplicate(name, ringNo, host_.Form());
        } catch (const db::DbError&) {
            return true;
        }
    };
    ui::CheckedText& checked = duplicateChecked(field);
    const QString key = checkedKey(name, ringNo);
    const bool passes = atSave ? checked.Run_At_Save(key, check) : checked.Run_At_Leave(key, check);
    // A No is noted against the key, so a leave does not ask about it again.
    if (!passes)
        checked.Declined(key);
    return passes;
}

void RecordEditor::duplicateCheck(QWidget* field, QWidget* receiving)
{
    // Leaving toward the new entry's cancel button asks nothing.
    if (receiving && receiving == c_.CmdNewCancel)
        return;
    // Carried on, a click or access key that left the box for "&Ok" goes on
    // to save (which asks again only for a name answered No). No keeps the
    // entry as typed, with the keyboard back in the box to mend the name;
    // Cancel abandons it.
    if (!passesDuplicateCheck(field) && field->isVisible() && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}

// Runs the name check first and then the identifier check, stopping at the first refusal.
bool RecordEditor::Confirm_Duplicates()
{
    // A refusal keeps the entry as typed, with the keyboard in the box.
    for (QWidget* field : {static_cast<QWidget*>(c_.TxtName), static_cast<QWidget*>(c_.TxtId1)})
        if (!passesDuplicateCheck(field, true)) {
            if (field && field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
            return false;
        }
    return true;
}

// Clears what both boxes remember, so the next entry asks about every text again.
void RecordEditor::Forget_Duplicate_Checks()
{
    nameChecked_.Forget();
    id1Checked_.Forget();
}

}  // namespace vantor
