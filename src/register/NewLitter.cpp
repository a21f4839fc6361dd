/*
 * Runs the new-litter panel: CmdNewLit_Click fills its lists from the record panel's and resets
 * its boxes, and CmdNLOK_Click checks the count and date before sending the young down one of two
 * paths. The automatic path builds a stock::LitterSpec and writes every young through
 * stock::addLitter. The one-by-one path opens the new-animal entry for each young, with the
 * litter's values filled in. RecordState::LitterCount is shared with that entry; it is set on
 * "&Ok" and set back to 0 by End_Litter_Entry and by Cancel. FormReady keeps the form from being
 * left disabled on any way out of a scope.
 */
#include "register/NewLitter.h"
#include "stock/Queries.h"

#include "register/ValueLists.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/DataControl.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"
#include "register/LitterPanel.h"
#include "register/RecordPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <vector>

namespace vantor {

namespace NewLitter {

QString Field_Hint(const QString& name)
{
    // Built once. A name missing from the map, such as NLBreeder, gives an empty string, which
    // Field_GotFocus treats as "no hint".
    static const QMap<QString, QString> hints = {
        {QStringLiteral("NLNo"), QStringLiteral("Enter the number of young in litter")},
        {QStringLiteral("CbNLAuto"), QStringLiteral("Automatically or Interactively Create Details")},
        {QStringLiteral("NLDOB"), QStringLiteral("Enter Offsprings date of birth")},
        {QStringLiteral("NLSire"), QStringLiteral("Select Sire")},
        {QStringLiteral("NLDam"), QStringLiteral("Select Dam")},
        {QStringLiteral("NlType"), QStringLiteral("Default Breed of Offspring")},
        {QStringLiteral("NlColour"), QStringLiteral("Default Colour of Offspring")},
        {QStringLiteral("NlStatus"), QStringLiteral("Default Status of Offspring")},
        {QStringLiteral("NlArchive"), QStringLiteral("Default Archive Status of Offspring")},
    };
    return hints.value(name);
}

int Litter_Size(const QString& text)
{
    const long n = MStock::Leading_Number(text);
    // Counts above 99 are cut to 99, so "150" gives 99.
    return n > 99 ? 99 : int(n);
}

QString Created_Message(const QString& firstName, const QString& lastName)
{
    return QStringLiteral("Names ") + firstName + QStringLiteral(" To ") + lastName +
           QStringLiteral(" Automatically Created");
}

}  // namespace NewLitter

namespace {

// The window is usable again however the scope is left.
struct FormReady {
    RecordHost& host;
    // Declared before Set_Form_Enabled(false) in each user, so an exception or early return still
    // re-enables the form.
    ~FormReady() { host.Set_Form_Enabled(true); }
};

void setComboText(QComboBox* box, const QString& text)
{
    if (!box)
        return;
    // An exact, case-sensitive match is required; with no match findText gives -1, which clears
    // the selection.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // An editable box still shows the wanted text even when no entry matched.
    if (box->isEditable())
        box->setEditText(text);
}

// The item data of the selected entry, Null when none is selected.
QVariant selectedData(const QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return QVariant();
    return box->itemData(box->currentIndex());
}

// Selects the first entry whose item data equals that of the entry chosen
// in `from` (nothing when nothing is chosen there).
void selectSameEntry(QComboBox* box, const QComboBox* from)
{
    if (!box)
        return;
    // Cleared first, so a parent with no match never leaves the earlier selection behind.
    box->setCurrentIndex(-1);
    const QVariant wanted = selectedData(from);
    if (!wanted.isValid())
        return;
    // Matches by item data (the parent's number), not by the shown name, which two animals may
    // share.
    const int at = ValueLists::Find_Parent_Index(*box, wanted.toLongLong());
    if (at >= 0)
        box->setCurrentIndex(at);
}

}  // namespace

NewLitterEntry::NewLitterEntry(RecordHost& host, LitterControls& litter, RecordPanel& record,
                               NewAnimalEntry& entry)
    : host_(host), c_(litter), record_(record), entry_(entry)
{
    // Lets NewAnimalEntry's "&Ok" and "Cancel" reach Enter_Next_Offspring and End_Litter_Entry;
    // the destructor unregisters so the entry keeps no dangling pointer.
    entry_.Set_Litter(this);
}

NewLitterEntry::~NewLitterEntry() { entry_.Set_Litter(nullptr); }

void NewLitterEntry::CmdNewLit_Click()
{
    RecordPanelControls& r = record_.Controls();
    FormReady ready{host_};
    host_.Set_Form_Enabled(false);
    host_.Leave_Main_Menu();
    if (c_.CbNLAuto)
        c_.CbNLAuto->setChecked(false);
    // Done before the copies below, so no temporary parent entry is copied into the litter lists.
    record_.Display().Remove_Temporary_Parents();

    const std::pair<QComboBox*, QComboBox*> copies[] = {
        {r.RSire, c_.NLSire}, {r.RDam, c_.NLDam},         {r.Rtype, c_.NlType},
        {r.RBreeder, c_.NLBreeder}, {r.RColour, c_.NlColour}, {r.RStatus, c_.NlStatus},
    };
    for (const auto& [from, to] : copies) {
        if (from && to)
            MStock::Copy_Combo(*from, *to);
    }
    // A breed or colour list with a single entry has it chosen; longer lists stay as the copy left
    // them.
    for (QComboBox* box : {c_.NlType, c_.NlColour}) {
        if (box && box->count() == 1)
            box->setCurrentIndex(0);
    }
    for (QComboBox* box : {c_.NLSire, c_.NLDam}) {
        if (box && box->count() > 0)
            box->setCurrentIndex(0);
    }
    host_.Set_Help_Context(130);
    host_.Show_Panel(4);
    if (c_.FrmNewLit)
        c_.FrmNewLit->show();
    if (c_.PBNewLitter)
        c_.PBNewLitter->show();
    host_.Set_Cancel_Button(c_.CmdNLCan);
    if (c_.NLDOB) {
        // The regional date format may have been set after the panel was made.
        if (!app().DateMask.isEmpty() && c_.NLDOB->dateMask() != app().DateMask)
            MStock::Set_Date_Mask(*c_.NLDOB);
        c_.NLDOB->setText(QString());
    }
    if (c_.NLNo)
        c_.NLNo->setText(QString());
    setComboText(c_.NlArchive, QStringLiteral("No"));
    // Enabled before the focus call, since a widget in a disabled form cannot take the focus.
    host_.Set_Form_Enabled(true);
    if (c_.NLNo)
        c_.NLNo->setFocus();
}

void NewLitterEntry::CmdNLOK_Click()
{
    RecordState& st = record_.State();
    // A missing NLNo counts as empty text, which gives 0 and the message below.
    const int young = NewLitter::Litter_Size(c_.NLNo ? c_.NLNo->text() : QString());
    if (young == 0) {
        ui::MsgBox(QStringLiteral("Number in Litter Must be Entered"), ui::vbExclamation);
        if (c_.NLNo)
            c_.NLNo->setFocus();
        return;
    }
    if (c_.NLDOB && !MStock::Valid_Date(c_.NLDOB->text())) {
        c_.NLDOB->setFocus();
        return;
    }
    // Set before either path: the one-by-one entry counts down from it and the automatic path
    // writes this many young.
    st.LitterCount = young;
    if (!c_.CbNLAuto || !c_.CbNLAuto->isChecked()) {
        Enter_Next_Offspring();
        return;
    }
    // The shared values only: no control from the sex on.
    RecordControls shared;
    shared.TxtName = c_.NlDummyName;
    shared.Rtype = c_.NlType;
    shared.RColour = c_.NlColour;
    shared.RBreeder = c_.NLBreeder;
    shared.RStatus = c_.NlStatus;
    shared.RArchive = c_.NlArchive;
    if (!RecordEdit::Validate_Stock(StockEntry{shared, false, 0}))
        return;
    Create_Litter_Automatically();
}

bool NewLitterEntry::Create_Litter_Automatically()
{
    RecordState& st = record_.State();
    const AppState& a = app();
    // A missing box reads as empty text, so a missing list gives an empty value in the spec.
    auto text = [](const QComboBox* box) { return box ? box->currentText() : QString(); };

    stock::LitterSpec spec;
    spec.young = st.LitterCount;
    spec.namePrefix = a.AutoPrefix;
    // Each text is cut to its column's length: 30 characters, or 35 for the breeder.
    spec.Type = MStock::Trim_To_Length(text(c_.NlType), 30);
    spec.Colour = MStock::Trim_To_Length(text(c_.NlColour), 30);
    spec.Breeder = MStock::Trim_To_Length(text(c_.NLBreeder), 35);
    spec.Status = MStock::Trim_To_Length(text(c_.NlStatus), 30);
    spec.Archive = MStock::Trim_To_Length(text(c_.NlArchive), 30);
    // An empty date box leaves spec.DOB as constructed; the display text goes through ISO form to
    // a date.
    if (c_.NLDOB && !MStock::Is_Empty_Date(c_.NLDOB->text()))
        spec.DOB = MStock::Iso_To_Date(MStock::Display_To_Iso(c_.NLDOB->text()));
    const QVariant sire = selectedData(c_.NLSire);
    const QVariant dam = selectedData(c_.NLDam);
    // An unselected parent list gives an invalid QVariant, leaving that parent unset in the spec.
    if (sire.isValid())
        spec.Sire = long(sire.toLongLong());
    if (dam.isValid())
        spec.Dam = long(dam.toLongLong());

    std::vector<long> numbers;
    {
        FormReady ready{host_};
        host_.Set_Form_Enabled(false);
        // On success numbers holds the Number of each young written; the message below uses its
        // first and last.
        const stock::WriteResult written = stock::addLitter(data().openDatabase(), spec, &numbers);
        if (!written.ok) {
            // Not one young of the litter is kept.
            host_.Set_Form_Enabled(true);
            ui::MsgBox(QStringLiteral("The litter could not be saved:") + QStringLiteral("\r\n") + written.error,
                       ui::vbExclamation);
            return false;
        }
        // The genetics check runs for each young only when genetics are on and a colour was
        // chosen.
        if (a.GeneticsOn && !text(c_.NlColour).isEmpty()) {
            // Once the program's end has begun (during a young's question)
            // the later young are not treated: nobody would answer for them.
            for (long number : numbers) {
                if (ui::programEnding())
                    break;
                NewAnimal::Check_Stock_Genetics(text(c_.NlColour), text(c_.NlType), number, QString());
            }
        }
    }

    // With prefix "A" and numbers 101 to 105, the message reads "Names A101 To A105 Automatically
    // Created".
    if (!numbers.empty())
        ui::MsgBox(NewLitter::Created_Message(a.AutoPrefix + QString::number(numbers.front()),
                                              a.AutoPrefix + QString::number(numbers.back())),
                   ui::vbInformation, QStringLiteral("New Litter"));
    // Sets LitterCount back to 0 and clears the litter lists before the main menu returns.
    End_Litter_Entry();
    host_.Show_Main_Menu();
    return true;
}

void NewLitterEntry::Enter_Next_Offspring()
{
    RecordPanelControls& r = record_.Controls();
    entry_.CmdNew_Click();
    // Entry_Open is false when CmdNew_Click could not begin a new record.
    if (!entry_.Entry_Open()) {
        // No entry could be begun: nothing of the litter is under way.
        End_Litter_Entry();
        return;
    }
    if (r.RDOB && c_.NLDOB)
        r.RDOB->setText(c_.NLDOB->text());
    if (r.TxtAge) {
        // An unreadable date gives an invalid QDate and an empty age box.
        const QDate dob = r.RDOB ? MStock::Parse_Date(r.RDOB->text()) : QDate();
        // The age runs to today; no status or date of death counts here.
        r.TxtAge->setText(dob.isValid() ? RecordDisplay::Calc_Age(RecordDisplay::Day_Number(dob), QString(), 0,
                                                                  QStringList())
                                        : QString());
    }
    // Parents are matched by number, as in the litter lists, not by name.
    selectSameEntry(r.RSire, c_.NLSire);
    selectSameEntry(r.RDam, c_.NLDam);
    setComboText(r.RColour, c_.NlColour ? c_.NlColour->currentText() : QString());
    setComboText(r.Rtype, c_.NlType ? c_.NlType->currentText() : QString());
    setComboText(r.RBreeder, c_.NLBreeder ? c_.NLBreeder->currentText() : QString());
    setComboText(r.RStatus, c_.NlStatus ? c_.NlStatus->currentText() : QString());
    setComboText(r.RArchive, c_.NlArchive ? c_.NlArchive->currentText() : QString());
    // Date of birth and parents stay fixed for every young; End_Litter_Entry enables them again.
    for (QWidget* w : std::initializer_list<QWidget*>{r.RDOB, r.RSire, r.RDam}) {
        if (w)
            w->setEnabled(false);
    }
    if (c_.FrmNewLit)
        c_.FrmNewLit->hide();
    if (c_.PBNewLitter)
        c_.PBNewLitter->hide();
    host_.Set_Form_Enabled(true);
    if (r.TxtName)
        r.TxtName->setFocus();
}

void NewLitterEntry::End_Litter_Entry()
{
    RecordPanelControls& r = record_.Controls();
    // Runs after an automatic litter, when no entry could be begun, and through LitterEntry from
    // the new-animal entry.
    for (QWidget* w : std::initializer_list<QWidget*>{r.RDOB, r.RSire, r.RDam}) {
        if (w)
            w->setEnabled(true);
    }
    record_.State().LitterCount = 0;
    // NLBreeder and NlArchive keep their entries; CmdNewLit_Click copies the other lists afresh on
    // the next opening.
    for (QComboBox* box : {c_.NLSire, c_.NLDam, c_.NlColour, c_.NlType, c_.NlStatus}) {
        if (box)
            box->clear();
    }
}

void NewLitterEntry::CmdNLCan_Click()
{
    // The litter lists are not cleared here; the next CmdNewLit_Click copies them anew.
    record_.State().LitterCount = 0;
    host_.Show_Main_Menu();
    if (c_.FrmNewLit)
        c_.FrmNewLit->hide();
}

void NewLitterEntry::Field_GotFocus(QWidget* field)
{
    if (!field)
        return;
    // The Ok and Cancel buttons clear the hint. A control with no hint of its own leaves the
    // current hint showing.
    if (field == c_.CmdNLOK || field == c_.CmdNLCan) {
        host_.Clear_Status_Hint();
        return;
    }
    const QString hint = NewLitter::Field_Hint(field->objectName());
    if (!hint.isEmpty())
        host_.Set_Status_Hint(hint);
}

}  // namespace vantor
