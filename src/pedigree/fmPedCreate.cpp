#include "pedigree/fmPedCreate.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/DuplicateCheck.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "pedigree/AncestorCreation.h"
#include "platform/db/Recordset.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "register/NewAnimal.h"
#include "register/RecordEdit.h"
#include "register/ValueLists.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace vantor::pedigree {

namespace {

constexpr int DesignWidth = 5520;
constexpr int DesignHeight = 5040;
constexpr int DetailsTop = 1080;  // below the strip and the position line
using form::twips;

QComboBox* combo(QWidget* parent, const char* name, int top, bool editable = true)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(twips(1380, top, 3720, 345));
    return c;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text, int top)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(twips(120, top + 30, 1200, 285));
    return l;
}

void fill(QComboBox& box, const QStringList& values)
{
    box.clear();
    box.addItems(values);
    box.setCurrentIndex(-1);
    box.setEditText(QString());
}

}  // namespace

fmPedCreate::fmPedCreate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmPedCreate"));
    setWindowTitle(QStringLiteral("Fasttrack Pedigree Creation"));
    setFont(form::sansSerif(9.75));
    buildControls();
    Form_Load();
}

void fmPedCreate::buildControls()
{
    auto button = [](QWidget* parent, const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(left, 60, 1200, 420));
        return b;
    };
    PbSelect = new QWidget(this);
    PbSelect->setObjectName(QStringLiteral("PbSelect"));
    PbSelect->setGeometry(twips(0, 0, DesignWidth, 540));
    cmdNew = button(PbSelect, "cmdNew", QStringLiteral("&New"), 120);
    CmdSearch = button(PbSelect, "CmdSearch", QStringLiteral("&Search"), 1380);
    CmdGetOut = button(PbSelect, "CmdGetOut", QStringLiteral("&Cancel"), 2640);

    pbNew = new QWidget(this);
    pbNew->setObjectName(QStringLiteral("pbNew"));
    pbNew->setGeometry(twips(0, 0, DesignWidth, 540));
    CmdAdd = button(pbNew, "CmdAdd", QStringLiteral("&Add"), 120);
    CmdCancel = button(pbNew, "CmdCancel", QStringLiteral("&Cancel"), 1380);
    pbNew->hide();

    FrmNew = new QGroupBox(QStringLiteral("Details"), this);
    FrmNew->setObjectName(QStringLiteral("FrmNew"));
    // Which ancestor is being created, so the user knows what to enter.
    LblPosition = new QLabel(this);
    LblPosition->setObjectName(QStringLiteral("LblPosition"));
    LblPosition->setWordWrap(true);
    LblPosition->setTextFormat(Qt::RichText);
    LblPosition->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LblPosition->setGeometry(twips(120, 570, DesignWidth - 240, 480));

    FrmNew->setGeometry(twips(120, DetailsTop, DesignWidth - 240, 3480));
    caption(FrmNew, "LblName", QStringLiteral("Name"), 300);
    TxtFName = new QLineEdit(FrmNew);
    TxtFName->setObjectName(QStringLiteral("TxtFName"));
    TxtFName->setMaxLength(50);
    TxtFName->setGeometry(twips(1380, 300, 3720, 345));
    LblId = caption(FrmNew, "LblId", QString(), 750);
    TxtFRingNo = new QLineEdit(FrmNew);
    TxtFRingNo->setObjectName(QStringLiteral("TxtFRingNo"));
    TxtFRingNo->setMaxLength(50);
    TxtFRingNo->setGeometry(twips(1380, 750, 3720, 345));
    caption(FrmNew, "LblBreed", QStringLiteral("Breed"), 1200);
    CmbFType = combo(FrmNew, "CmbFType", 1200);
    LblCOlour = caption(FrmNew, "LblCOlour", QString(), 1650);
    cmbFColour = combo(FrmNew, "cmbFColour", 1650);
    caption(FrmNew, "LblBreeder", QStringLiteral("Breeder"), 2100);
    CmbfBreeder = combo(FrmNew, "CmbfBreeder", 2100);
    caption(FrmNew, "LblStatus", QStringLiteral("Status"), 2550);
    CmbFStatus = combo(FrmNew, "CmbFStatus", 2550);
    caption(FrmNew, "LblArchive", QStringLiteral("Archive"), 3000);
    CmbFArchive = combo(FrmNew, "CmbFArchive", 3000, false);
    FrmNew->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(twips(0, DesignHeight - 360, DesignWidth, 360));
    StatusBar1->setSizeGripEnabled(false);

    MStock::Install_Combo_Limit(*CmbFType, 30);
    MStock::Install_Combo_Limit(*cmbFColour, 30);
    MStock::Install_Combo_Limit(*CmbfBreeder, 35);
    MStock::Install_Combo_Limit(*CmbFStatus, 30);
    TxtFName->installEventFilter(this);
    ui::Let_Alt_Keys(*TxtFName, {Qt::Key_P, Qt::Key_S});  // the stud affixes
    // Leaving the name or identifier box for another control of the window
    // looks for a duplicate; its own pop-ups, a message box or another
    // window are not leaving it.
    // A press of "&Add" leaves no box: the add checks a text not checked
    // yet itself.
    ui::On_Leave(*TxtFName, [this](const ui::FocusMove&) { TxtFName_LostFocus(); });
    ui::On_Leave(*TxtFRingNo, [this](const ui::FocusMove&) { TxtFRingNo_LostFocus(); });

    // The default button is the one a strip sets, not the button last
    // focused: Enter in the details adds, Enter on the selection is "&New";
    // Enter on a button that has the focus presses that button.
    for (QPushButton* b : {cmdNew, CmdSearch, CmdGetOut, CmdAdd, CmdCancel})
        b->setAutoDefault(false);
    connect(cmdNew, &QPushButton::clicked, this, &fmPedCreate::CmdNew_Click);
    connect(CmdSearch, &QPushButton::clicked, this, &fmPedCreate::CmdSearch_Click);
    connect(CmdGetOut, &QPushButton::clicked, this, &fmPedCreate::CmdGetOut_Click);
    connect(CmdAdd, &QPushButton::clicked, this, &fmPedCreate::CmdAdd_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &fmPedCreate::CmdCancel_Click);
}

void fmPedCreate::Form_Load()
{
    const AppState& a = app();
    ui::Set_Help_Context(*this, 52);
    fill(*CmbFType, ValueLists::Distinct_Values(ValueLists::ValueList::Breed));
    fill(*cmbFColour, ValueLists::Distinct_Values(ValueLists::ValueList::Colour));
    fill(*CmbfBreeder, ValueLists::Distinct_Values(ValueLists::ValueList::Breeder));
    fill(*CmbFStatus, ValueLists::Distinct_Values(ValueLists::ValueList::Status));
    CmbFArchive->clear();
    CmbFArchive->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    CmbFArchive->setCurrentIndex(0);
    app().QuickSearchNo = -1;
    fastTrack().FastTrackParentNo = -1;
    LblPosition->setText(fastTrack().FastTrackPosition.isEmpty()
                             ? QString()
                             : QStringLiteral("Creating: <b>%1</b>").arg(fastTrack().FastTrackPosition.toHtmlEscaped()));
    LblId->setText(a.IdLabel1);
    LblCOlour->setText(a.ColourTerm);
    setDefaultButton(cmdNew);
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

void fmPedCreate::CmdNew_Click()
{
    fastTrack().NewRecordMode = true;
    nameChecked_.Forget();
    ringNoChecked_.Forget();
    TxtFName->clear();
    TxtFRingNo->clear();
    // The new parent starts with the child's breed; the rest is blank.
    CmbFType->setCurrentIndex(-1);
    CmbFType->setEditText(fastTrack().FastTrackBreed);
    for (QComboBox* c : {cmbFColour, CmbfBreeder, CmbFStatus}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    CmbFArchive->setCurrentIndex(1);
    FrmNew->show();
    pbNew->show();
    setDefaultButton(CmdAdd);
    ui::Set_Help_Context(*this, 54);
    TxtFName->setFocus();
    PbSelect->hide();
}

void fmPedCreate::CmdCancel_Click()
{
    fastTrack().NewRecordMode = false;
    // The details are put away first, so that the boxes left check nothing
    // of what was dropped; then the keyboard goes to the strip shown again.
    FrmNew->hide();
    pbNew->hide();
    PbSelect->show();
    setDefaultButton(cmdNew);
    if (isVisible())
        cmdNew->setFocus();
    ui::Set_Help_Context(*this, 52);
}

void fmPedCreate::CmdGetOut_Click()
{
    fastTrack().NewRecordMode = false;
    QDialog::reject();
}

void fmPedCreate::setDefaultButton(QPushButton* button)
{
    for (QPushButton* b : {cmdNew, CmdSearch, CmdGetOut, CmdAdd, CmdCancel})
        if (b != button)
            b->setDefault(false);
    button->setDefault(true);
}

void fmPedCreate::keyPressEvent(QKeyEvent* event)
{
    // Escape in the details is their "&Cancel": back to the selection. The
    // close box still closes the window.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && !FrmNew->isHidden()) {
        event->accept();
        CmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool fmPedCreate::CmdSearch_Click()
{
    AppState& a = app();
    ui::ShowModal(QStringLiteral("FmQuickSrch"), this);
    if (a.QuickSearchNo == -1)
        return false;
    const long parent = a.QuickSearchNo;
    FastTrackState& ft = fastTrack();
    try {
        db::Database& database = vantor::data().openDatabase();
        if (!Report_Link_Check(Check_Link(database, ft.FastTrackChildNo, parent), database, ft.FastTrackChildNo,
                               parent))
            return false;
        if (!Confirm_Replace_Parent(database, ft.FastTrackChildNo, ft.FastTrackSire, parent))
            return false;
        const WriteOutcome out = Link_To_Offspring(database, ft.FastTrackChildNo, ft.FastTrackSire, parent);
        if (!out.ok) {
            ui::MsgBox(out.error, ui::vbCritical, QStringLiteral("Error"));
            reject();
            return false;
        }
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Error"));
        return false;
    }
    ft.FastTrackParentNo = parent;
    if (ft.Linked)
        ft.Linked();
    accept();
    return true;
}

bool fmPedCreate::CmdAdd_Click()
{
    // Only the details add an animal (a click that reaches the button after
    // a refused duplicate has put them away adds nothing).
    if (FrmNew->isHidden())
        return false;
    // A press leaves no box: a name or identifier not yet checked is checked
    // now, as leaving its box would have done. No keeps the details as typed,
    // with the keyboard in the box.
    for (QLineEdit* box : {TxtFName, TxtFRingNo})
        if (!passesDuplicateCheck(box, true)) {
            if (box->isVisible())
                box->setFocus(Qt::OtherFocusReason);
            return false;
        }
    FastTrackState& ft = fastTrack();
    ft.NewRecordMode = false;
    AppState& a = app();
    try {
        db::Database& database = vantor::data().openDatabase();
        // The child first: without it nothing is written.
        if (!Report_Link_Check(Check_Link(database, ft.FastTrackChildNo, 0), database, ft.FastTrackChildNo, 0)) {
            reject();
            return false;
        }
        const QString newName =
            TxtFName->text().trimmed().isEmpty() ? QStringLiteral("the new animal") : TxtFName->text().trimmed();
        if (!Confirm_Replace_Parent(database, ft.FastTrackChildNo, ft.FastTrackSire, 0, newName))
            return false;

        db::Recordset& rs = vantor::data().StockUtil.recordset();
        rs.addNew();
        const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
        RecordControls c;
        c.TxtName = TxtFName;
        c.Rtype = CmbFType;
        c.RColour = cmbFColour;
        c.RBreeder = CmbfBreeder;
        c.RStatus = CmbFStatus;
        c.RArchive = CmbFArchive;
        if (!RecordEdit::Validate_Stock(StockEntry{c, true, number})) {
            rs.cancelUpdate();
            return false;
        }
        NewAncestor fields;
        fields.name = TxtFName->text();
        fields.ringNo = TxtFRingNo->text();
        fields.breed = CmbFType->currentText();
        fields.colour = cmbFColour->currentText();
        fields.breeder = CmbfBreeder->currentText();
        fields.status = CmbFStatus->currentText();
        fields.archive = CmbFArchive->currentText();
        const WriteOutcome out = Add_And_Link(database, rs, fields, ft.FastTrackChildNo, ft.FastTrackSire);
        if (!out.ok) {
            ui::MsgBox(QStringLiteral("The new animal could not be saved:\r\n") + out.error, ui::vbCritical,
                       QStringLiteral("Error"));
            reject();
            return false;
        }
        ft.FastTrackParentNo = number;
        if (a.GeneticsOn && !fields.colour.isEmpty())
            NewAnimal::Check_Stock_Genetics(fields.colour, fields.breed, number,
                                            ft.FastTrackSire ? a.MaleTerm : a.FemaleTerm);
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Error"));
        return false;
    }
    a.StockChanged = true;
    if (ft.Linked)
        ft.Linked();
    accept();
    return true;
}

ui::CheckedText& fmPedCreate::duplicateChecked(const QLineEdit* box)
{
    return box == TxtFName ? nameChecked_ : ringNoChecked_;
}

// The check of the name or identifier box while a new animal is entered, at
// the leave of the box or at the save, once per text; false when the user
// answered No.
bool fmPedCreate::passesDuplicateCheck(QLineEdit* box, bool atSave, bool* warned)
{
    if (!fastTrack().NewRecordMode)
        return true;
    const QString text = box->text();
    const auto check = [&] {
        try {
            return !MStock::Check_Duplicate(box == TxtFName ? text : QString(), box == TxtFRingNo ? text : QString(),
                                            this, warned);
        } catch (const db::DbError&) {
            return true;  // no check without the register; saving reports it
        }
    };
    ui::CheckedText& checked = duplicateChecked(box);
    const bool passes =
        atSave ? checked.Run_At_Save(text.trimmed(), check) : checked.Run_At_Leave(text.trimmed(), check);
    if (!passes)
        checked.Declined(text.trimmed());
    return passes;
}

bool fmPedCreate::duplicateCheck(QLineEdit* box)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->objectName().compare(QStringLiteral("CmdCancel"), Qt::CaseInsensitive) == 0)
        return false;
    bool warned = false;
    if (!passesDuplicateCheck(box, false, &warned)) {
        // The details stay as typed, the keyboard back in the box; Cancel
        // abandons them.
        if (box->isVisible())
            box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return warned;
}

bool fmPedCreate::TxtFName_LostFocus() { return duplicateCheck(TxtFName); }

bool fmPedCreate::TxtFRingNo_LostFocus() { return duplicateCheck(TxtFRingNo); }

bool fmPedCreate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == TxtFName) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier && (key->key() == Qt::Key_P || key->key() == Qt::Key_S)) {
            MStock::Insert_Affix(*TxtFName, key->key());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void fmPedCreate::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("fmPedCreate"), QStringLiteral("Fasttrack Pedigree Creation"),
                            [](QWidget* parent) { return new fmPedCreate(parent); });
}

}  // namespace vantor::pedigree
