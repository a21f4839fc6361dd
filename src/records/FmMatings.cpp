/*
 * The Matings window for the animal in CurrentStockNo: a list of its matings, each with a partner
 * of the other sex, and a details panel to create or amend one. On the first show, Form_Activate
 * reads the animal's sex into male_, fills the partner combo and column heads, then fills the list
 * from the database into rows_; an unknown sex closes the window. New and Amend swap the list's
 * bar and frame for the details' bar and frame through showEdit, and Ok saves through saveMating,
 * then showList and Fill_Mating_List bring the refreshed list back. male_ decides whether the
 * partner is the sire or the dam throughout, and sort_ with keepSorted_ holds the list's order.
 */
#include "records/FmMatings.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/settings/Settings.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "records/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace vantor::records {

namespace {

using form::px;
using form::twips;

// The design size in twips; every geometry below is placed against it and scaled by px and twips,
// so Back sits 1335 twips in from the right edge.
constexpr int kDesignWidth = 8760;
constexpr int kDesignHeight = 5500;

// The short-year form used in the date columns; drawRows switches to the full date only in the
// date column last sorted on.
QString listDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

}  // namespace

FmMatings::FmMatings(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmMatings"));
    setWindowTitle(QStringLiteral("Matings"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    // The list's bar and the details' bar share one geometry, as do the two frames below; only one
    // of each pair is shown at a time.
    PbControl = new QWidget(this);
    PbControl->setObjectName(QStringLiteral("PbControl"));
    PbControl->setGeometry(twips(0, 0, kDesignWidth, 615));
    CmdNew = form::barButton(PbControl, "CmdNew", "&New", "Enter new mating", 60);
    CmdAmend = form::barButton(PbControl, "CmdAmend", "&Amend", "Amend mating", 1335);
    CmdDelete = form::barButton(PbControl, "CmdDelete", "&Delete", "Delete mating", 2610);
    CmdCancel = form::barButton(PbControl, "CmdCancel", "&Back", "Leave matings", kDesignWidth - 1335);

    FrMatingList = new QGroupBox(QStringLiteral("Matings List:"), this);
    FrMatingList->setObjectName(QStringLiteral("FrMatingList"));
    FrMatingList->setGeometry(twips(60, 660, kDesignWidth - 120, kDesignHeight - 1080));
    lv = new QTreeWidget(FrMatingList);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setAllColumnsShowFocus(true);
    lv->setGeometry(twips(105, 300, kDesignWidth - 330, kDesignHeight - 1500));
    lv->header()->setSectionsClickable(true);
    // Stays hidden until Fill_Mating_List or showList shows it.
    FrMatingList->hide();

    PbNewAmend = new QWidget(this);
    PbNewAmend->setObjectName(QStringLiteral("PbNewAmend"));
    PbNewAmend->setGeometry(twips(0, 0, kDesignWidth, 615));
    CmdUpdate = form::barButton(PbNewAmend, "CmdUpdate", "&Ok", "Update Mating details", 60);
    CmdNACancel = form::barButton(PbNewAmend, "CmdNACancel", "&Cancel", "Cancel Mating Details", 1335);
    PbNewAmend->hide();

    FrNewAmend = new QGroupBox(QStringLiteral("Mating Details:"), this);
    FrNewAmend->setObjectName(QStringLiteral("FrNewAmend"));
    FrNewAmend->setGeometry(twips(60, 660, kDesignWidth - 120, kDesignHeight - 1080));
    LblSireDam = new QLabel(FrNewAmend);
    LblSireDam->setObjectName(QStringLiteral("LblSireDam"));
    LblSireDam->setGeometry(twips(240, 420, 1500, 315));
    MSireDam = new QComboBox(FrNewAmend);
    MSireDam->setObjectName(QStringLiteral("MSireDam"));
    MSireDam->setGeometry(twips(1800, 390, 4500, 360));
    auto* l1 = new QLabel(QStringLiteral("Mating Date "), FrNewAmend);
    l1->setGeometry(twips(240, 1020, 1500, 315));
    MMatingDate = new ui::DateBox(FrNewAmend);
    MMatingDate->setObjectName(QStringLiteral("MMatingDate"));
    MStock::Set_Date_Mask(*MMatingDate);
    MMatingDate->move(px(1800), px(990));
    auto* l2 = new QLabel(QStringLiteral("Birth Date "), FrNewAmend);
    l2->setGeometry(twips(240, 1620, 1500, 315));
    MBirthDate = new ui::DateBox(FrNewAmend);
    MBirthDate->setObjectName(QStringLiteral("MBirthDate"));
    MStock::Set_Date_Mask(*MBirthDate);
    MBirthDate->move(px(1800), px(1590));
    ChkUpdateDiary = new QCheckBox(QStringLiteral("Update Diary"), FrNewAmend);
    ChkUpdateDiary->setObjectName(QStringLiteral("ChkUpdateDiary"));
    ChkUpdateDiary->setGeometry(twips(1800, 2220, 2500, 315));
    FrNewAmend->hide();

    SBar = makeStatusBar(this, &hint_);
    closeBoxCloses(*this);
    SBar->setGeometry(twips(0, kDesignHeight - 330, kDesignWidth, 330));

    // The filter only sets the status hint when one of these boxes takes the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{MSireDam, MMatingDate, MBirthDate, ChkUpdateDiary})
        w->installEventFilter(this);
    // Not when the edit panel is put away (Ok, Cancel): nothing is proposed
    // or refused in a panel that is gone.
    ui::On_Leave(*MMatingDate, [this](const ui::FocusMove&) {
        if (MMatingDate->isVisible())
            guarded(this, [this] { MMatingDate_LostFocus(); });
    });

    connect(CmdNew, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdNew_Click(); }); });
    connect(CmdAmend, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdAmend_Click(); }); });
    connect(CmdDelete, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdDelete_Click(); }); });
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdUpdate_Click(); }); });
    connect(CmdNACancel, &QPushButton::clicked, this, [this] { CmdNACancel_Click(); });
    // Back closes through reject, which turns the close into Cancel while the details are shown.
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lv->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded(this, [this, c] { Lv_ColumnClick(c); }); });

    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

FmMatings::~FmMatings() = default;

void FmMatings::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmMatings"), QStringLiteral("Matings"),
                            [](QWidget* p) { return new FmMatings(p); });
}

void FmMatings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Form_Activate runs once per window; on failure the reject is posted through a zero timer, so
    // it runs from the event loop after the show event has finished.
    if (!activated_) {
        activated_ = true;
        guarded(this, [this] {
            if (!Form_Activate())
                QTimer::singleShot(0, this, &QDialog::reject);
        });
    }
}

bool FmMatings::eventFilter(QObject* watched, QEvent* event)
{
    // The hints only: shown again when the focus comes back to a box.
    if (event->type() == QEvent::FocusIn) {
        if (watched == MSireDam)
            hint_->setText(QStringLiteral("Select Partner"));
        else if (watched == MMatingDate)
            hint_->setText(QStringLiteral("Enter Mating Date or Tab for Today"));
        else if (watched == MBirthDate)
            hint_->setText(QStringLiteral("Enter Expected Birth Date"));
        else if (watched == ChkUpdateDiary)
            hint_->setText(QStringLiteral("Update Diary Entry for Sire and Dam"));
    }
    return QDialog::eventFilter(watched, event);
}

bool FmMatings::Form_Activate()
{
    // Help context 93 belongs to the list; showEdit switches to 97 and showList back to 93.
    ui::Set_Help_Context(*this, 93);
    if (!Fill_Partner_Combo())
        return false;
    // The third column names the partner's term: the dam term for a male, the sire term otherwise.
    QStringList heads{QStringLiteral("Mating Date v"), QStringLiteral("Birth Date"), male_ ? app().DamTerm : app().SireTerm};
    lv->clear();
    lv->setColumnCount(3);
    lv->setHeaderLabels(heads);
    const QFontMetrics fm(font());
    // Widths come from counts of '#' in the window's font: 12 characters for each date and 53 for
    // the partner's name.
    lv->setColumnWidth(0, fm.horizontalAdvance(QString(12, '#')));
    lv->setColumnWidth(1, fm.horizontalAdvance(QString(12, '#')));
    lv->setColumnWidth(2, fm.horizontalAdvance(QString(53, '#')));
    Fill_Mating_List();
    MStock::Set_Form_Enabled(this, true);
    return true;
}

bool FmMatings::Fill_Partner_Combo()
{
    const std::optional<AnimalBrief> animal = animalBrief(openDb(), app().CurrentStockNo);
    // Both a missing animal record and a blank sex are refused, and the caller then closes the
    // window.
    if (!animal || !animal->sex) {
        ui::MsgBox(QStringLiteral("Matings Cannot be Recorded"), ui::vbExclamation, QStringLiteral("Unknown Sex"));
        return false;
    }
    // Only a sex equal to MaleTerm counts as male; any other known sex is treated as the female
    // side.
    male_ = *animal->sex == app().MaleTerm;
    LblSireDam->setText(male_ ? app().DamTerm : app().SireTerm);
    MSireDam->clear();
    const QString partnerSex = male_ ? app().FemaleTerm : app().MaleTerm;
    // Each partner is stored with its stock number as the item data, which CmdAmend searches and
    // CmdUpdate_Click saves.
    for (const AnimalBrief& a : currentStockOfSex(openDb(), partnerSex))
        MSireDam->addItem(a.name, qlonglong(a.number));
    // No partner chosen, so Ok refuses until one is picked.
    MSireDam->setCurrentIndex(-1);
    return true;
}

QString FmMatings::partnerName(const MatingRow& m) const
{
    // The partner is the dam for a male and the sire otherwise; a mating without one gives an
    // empty name.
    const std::optional<long> partner = male_ ? m.dam : m.sire;
    return partner ? MStock::Get_Stock_Name(*partner) : QString();
}

void FmMatings::Fill_Mating_List()
{
    setWindowTitle(QStringLiteral("Matings For ") + app().CurrentStockName);
    // Leaving the list drops any mating being amended, and Amend and Delete stay disabled while
    // there are no rows.
    amending_.reset();
    lv->hide();
    lv->clear();
    CmdAmend->setEnabled(false);
    CmdDelete->setEnabled(false);
    hint_->clear();
    rows_ = matingRows(openDb(), app().CurrentStockNo, male_);
    if (rows_.empty())
        return;
    hint_->setText(QStringLiteral("If required, click on mating to amend/delete or Column heading to sort"));
    // A partner-name sort, once chosen, is applied again after each refill; a date sort is not.
    if (keepSorted_) {
        std::stable_sort(rows_.begin(), rows_.end(), [this](const MatingRow& a, const MatingRow& b) {
            const int c = QString::localeAwareCompare(partnerName(a).toLower(), partnerName(b).toLower());
            return sort_.ascending() ? c < 0 : c > 0;
        });
    }
    drawRows(false);
    CmdAmend->setEnabled(true);
    CmdDelete->setEnabled(true);
    FrMatingList->show();
    lv->show();
    lv->setFocus();
}

void FmMatings::drawRows(bool fullDates)
{
    lv->clear();
    for (const MatingRow& m : rows_) {
        auto* item = new QTreeWidgetItem(lv);
        // Only the column sorted on shows full dates, and only when the caller asks for them.
        const bool fullMating = fullDates && sort_.column() == 0;
        const bool fullBirth = fullDates && sort_.column() == 1;
        item->setText(0, fullMating ? MStock::Format_Date(m.matingDate) : listDate(m.matingDate));
        item->setText(1, fullBirth ? MStock::Format_Date(m.birthDate) : listDate(m.birthDate));
        item->setText(2, partnerName(m));
        // The mating's unique number rides in column 0 for selectedUnique.
        item->setData(0, Qt::UserRole, qlonglong(m.unique));
    }
    if (lv->topLevelItemCount() > 0) {
        // The first row is made current, so Amend and Delete act on it without a click.
        lv->setCurrentItem(lv->topLevelItem(0));
        lv->scrollToItem(lv->topLevelItem(0));
    }
}

QStringList FmMatings::headings() const
{
    QStringList out;
    for (int i = 0; i < lv->columnCount(); ++i)
        out << lv->headerItem()->text(i);
    return out;
}

QStringList FmMatings::rowTexts(int column) const
{
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        out << lv->topLevelItem(i)->text(column);
    return out;
}

void FmMatings::Lv_ColumnClick(int column)
{
    QStringList heads = headings();
    // sort_.click updates the heading texts and the direction, which are written back to the
    // header below.
    sort_.click(column, heads);
    for (int i = 0; i < heads.size(); ++i)
        lv->headerItem()->setText(i, heads[i]);
    const bool asc = sort_.ascending();
    // Partner names compare case-blind and locale-aware; the stable sort keeps the earlier order
    // among equal names.
    if (column == 2) {
        keepSorted_ = true;
        std::stable_sort(rows_.begin(), rows_.end(), [this, asc](const MatingRow& a, const MatingRow& b) {
            const int c = QString::localeAwareCompare(partnerName(a).toLower(), partnerName(b).toLower());
            return asc ? c < 0 : c > 0;
        });
        drawRows(false);
        return;
    }
    keepSorted_ = false;
    // Dates compare directly; descending swaps the operands.
    std::stable_sort(rows_.begin(), rows_.end(), [column, asc](const MatingRow& a, const MatingRow& b) {
        const QDate da = column == 0 ? a.matingDate : a.birthDate;
        const QDate db = column == 0 ? b.matingDate : b.birthDate;
        return asc ? da < db : db < da;
    });
    drawRows(true);
}

std::optional<long> FmMatings::selectedUnique() const
{
    QTreeWidgetItem* item = lv->currentItem();
    // A current row that is not also selected counts as no choice, and both Amend and Delete then
    // say "Nothing Selected".
    if (!item || !item->isSelected())
        return std::nullopt;
    return long(item->data(0, Qt::UserRole).toLongLong());
}

bool FmMatings::editing() const
{
    // Seen relative to this window, so the answer holds whether or not the window itself is
    // visible.
    return PbNewAmend->isVisibleTo(const_cast<FmMatings*>(this));
}

QString FmMatings::hint() const
{
    return hint_->text();
}

std::optional<int> FmMatings::Read_Gestation_Days()
{
    // Loops until the stored setting gives a positive day count: for example a stored "280"
    // returns 280 and "40000" returns 32767, while the default "-1" asks the user.
    for (;;) {
        const QString stored =
            settings::GetSetting(app().AppRegName, app().OptionsSection, QStringLiteral("Gestation In Days"), "-1");
        const long days = roundHalfEven(leadingValue(stored.trimmed()));
        if (days > 0)
            return int(std::min(days, 32767L));
        const std::optional<QString> answer = ui::InputBoxOpt(
            QStringLiteral("Enter Gestation Period in Days\r\n\r\n(This can be amended on the Options Screen)"),
            QStringLiteral("Gestation"));
        // Cancelling the input box gives no gestation period.
        if (!answer)
            return std::nullopt;
        const long typed = roundHalfEven(leadingValue(*answer));
        // The typed value is saved and then read again by the next pass, so a zero or negative
        // answer asks once more.
        settings::SaveSetting(app().AppRegName, app().OptionsSection, QStringLiteral("Gestation In Days"),
                              QString::number(typed));
    }
}

bool FmMatings::showEdit(bool isNew)
{
    newMating_ = isNew;
    ui::Set_Help_Context(*this, 97);
    FrNewAmend->setTitle(isNew ? QStringLiteral("Create Mating Details:") : QStringLiteral("Amend Mating Details:"));
    MSireDam->setCurrentIndex(-1);
    MMatingDate->setText(app().EmptyDateMask);
    MBirthDate->setText(app().EmptyDateMask);
    // The diary box is ticked and usable only for a new mating; CmdUpdate_Click ignores it on
    // amend.
    ChkUpdateDiary->setChecked(isNew);
    ChkUpdateDiary->setEnabled(isNew);
    PbControl->hide();
    FrMatingList->hide();
    PbNewAmend->show();
    FrNewAmend->show();
    CmdUpdate->setDefault(true);
    // The gestation period is read once per window and kept in gestation_; the panel is already
    // shown when it is asked for.
    if (gestation_ <= 0) {
        const std::optional<int> days = Read_Gestation_Days();
        if (!days) {
            // No gestation period: the mating is not begun.
            CmdNACancel_Click();
            return false;
        }
        gestation_ = *days;
    }
    MSireDam->setFocus();
    return true;
}

void FmMatings::showList()
{
    ui::Set_Help_Context(*this, 93);
    // The details go first, then the keyboard moves to New (from a button
    // of theirs), then their buttons: no box of the details is entered or
    // left on the way, and the keyboard lands on a shown control.
    PbControl->show();
    FrMatingList->show();
    FrNewAmend->hide();
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible() || PbNewAmend->isAncestorOf(focus))
        CmdNew->setFocus(Qt::OtherFocusReason);
    PbNewAmend->hide();
    // Ok stops being the default button once the details are put away.
    CmdUpdate->setDefault(false);
}

void FmMatings::CmdNew_Click()
{
    // A new mating has no unique number, so CmdUpdate_Click inserts.
    amending_.reset();
    showEdit(true);
}

void FmMatings::CmdAmend_Click()
{
    const std::optional<long> unique = selectedUnique();
    if (!unique) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // showEdit clears the fields, so they are filled only after it succeeds.
    if (!showEdit(false))
        return;
    const std::optional<MatingRow> m = findMating(openDb(), *unique);
    if (!m) {
        amending_.reset();
        ui::MsgBox(QStringLiteral("System Error - Could not find Mating"));
        return;
    }
    amending_ = *unique;
    MMatingDate->setText(MStock::Format_Date(m->matingDate));
    MBirthDate->setText(MStock::Format_Date(m->birthDate));
    const std::optional<long> partner = male_ ? m->dam : m->sire;
    // A mating without a partner shows a "<Not Found>" item carrying -1.
    if (!partner) {
        MSireDam->addItem(QStringLiteral("<Not Found>"), qlonglong(-1));
        MSireDam->setCurrentIndex(MSireDam->count() - 1);
        return;
    }
    int at = MSireDam->findData(qlonglong(*partner));
    // A partner not in the combo's current stock is added under its own name, so the recorded
    // partner can still be shown and kept.
    if (at < 0) {
        MSireDam->addItem(MStock::Get_Stock_Name(*partner), qlonglong(*partner));
        at = MSireDam->count() - 1;
    }
    MSireDam->setCurrentIndex(at);
}

void FmMatings::MMatingDate_LostFocus()
{
    // A blank mating date becomes today's date.
    if (MStock::Is_Empty_Date(MMatingDate->text()))
        MMatingDate->setText(MStock::Format_Date(ui::Today()));
    if (!MStock::Valid_Date(MMatingDate->text())) {
        // Refused: the keyboard back in the box to mend it.
        MMatingDate->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The birth date is filled only while blank: with gestation_ at 150 it becomes the mating date
    // plus 150 days, and a typed birth date is never overwritten here.
    if (MStock::Is_Empty_Date(MBirthDate->text())) {
        const QDate mated = MStock::Parse_Date(MMatingDate->text());
        MBirthDate->setText(MStock::Format_Date(mated.addDays(gestation_)));
    }
}

void FmMatings::CmdUpdate_Click()
{
    // The mating date's rule first, as leaving its box runs it: a blank date
    // is today's and the birth date follows; a date that is not valid is
    // refused below, once.
    if (MStock::Is_Empty_Date(MMatingDate->text()) || MStock::Parse_Date(MMatingDate->text()).isValid())
        MMatingDate_LostFocus();
    if (MSireDam->currentIndex() < 0) {
        ui::MsgBox(QStringLiteral("A partner must be selected"), ui::vbExclamation);
        return;
    }
    // A blank date gets a message and the keyboard; a date that is not valid only gets the
    // keyboard back.
    for (ui::DateBox* box : {MMatingDate, MBirthDate}) {
        if (MStock::Is_Empty_Date(box->text())) {
            ui::MsgBox(QStringLiteral("A valid date must be entered"), ui::vbExclamation);
            box->setFocus();
            return;
        }
        if (!MStock::Valid_Date(box->text())) {
            box->setFocus();
            return;
        }
    }
    // The partner's stock number comes from the chosen item's data.
    const long partner = long(MSireDam->currentData().toLongLong());
    const long self = app().CurrentStockNo;
    const QDate mated = MStock::Parse_Date(MMatingDate->text());
    const QDate due = MStock::Parse_Date(MBirthDate->text());
    std::optional<MatingDiary> diary;
    // The diary gets two entries: this animal's, naming the partner, and the partner's, naming
    // this animal, each with the birth date.
    if (newMating_ && ChkUpdateDiary->isChecked()) {
        const std::optional<AnimalBrief> animal = animalBrief(openDb(), self);
        diary = MatingDiary{self, matingDiaryText(MSireDam->currentText(), MBirthDate->text()), partner,
                            matingDiaryText(animal ? animal->name : app().CurrentStockName, MBirthDate->text())};
    }
    // No unique number means an insert; an amend without amending_ is refused before anything is
    // written.
    const std::optional<long> unique = newMating_ ? std::nullopt : amending_;
    if (!newMating_ && !amending_) {
        ui::MsgBox(QStringLiteral("System Error - Could not find Mating"));
        return;
    }
    // The sire and dam slots follow male_: this animal is the sire when male.
    if (saveMating(openDb(), unique, male_ ? self : partner, male_ ? partner : self, mated, due, diary) ==
        WriteStatus::NotFound) {
        ui::MsgBox(QStringLiteral("System Error - Could not find Mating"));
        return;
    }
    showList();
    // The list goes back first, then the held data is reread, the diary's only when diary entries
    // were written, and the list is filled from the saved state.
    rereadControl(vantor::data().Matings);
    if (diary)
        rereadControl(vantor::data().BRNot);
    Fill_Mating_List();
}

void FmMatings::CmdNACancel_Click()
{
    showList();
}

void FmMatings::reject()
{
    // Escape or the close box while the details are shown cancels the details instead of closing
    // the window.
    if (editing())
        CmdNACancel_Click();
    else
        QDialog::reject();
}

void FmMatings::CmdDelete_Click()
{
    const std::optional<long> unique = selectedUnique();
    if (!unique) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // A mating missing from the database is reported and nothing is asked.
    if (!findMating(openDb(), *unique)) {
        ui::MsgBox(QStringLiteral("Woops - could not find it!"));
        return;
    }
    // Only Yes deletes; No and Cancel leave the mating, and the list is refilled either way,
    // making its first row current again.
    if (ui::MsgBox(QStringLiteral("Remove This Mating"), ui::vbYesNoCancel | ui::vbQuestion) == ui::vbYes) {
        deleteMating(openDb(), *unique);
        rereadControl(vantor::data().Matings);
    }
    Fill_Mating_List();
}

}  // namespace vantor::records
