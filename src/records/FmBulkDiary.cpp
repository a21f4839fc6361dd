/*
 * Writes one date and one text into the diary of every animal ticked in a list of the current
 * stock's named animals. Form_Load fills the list from the constructor, each item holding the
 * animal's number in Qt::UserRole. CmdUpdate_Click fills a blank date with today's, checks the
 * date, the text and the ticks, then hands all the ticked numbers to addDiaryEntries in one call.
 * The window is accepted only when that method returns true; on any failed check it stays open
 * with the input as it was.
 */
#include "records/FmBulkDiary.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "records/RecordBooks.h"
#include "records/WindowKit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vantor::records {

namespace {

using form::px;
using form::twips;

// Design size in twips, used both for the first size and for the resizer.
constexpr int kDesignWidth = 8400;
constexpr int kDesignHeight = 5600;

}  // namespace

FmBulkDiary::FmBulkDiary(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmBulkDiary"));
    setWindowTitle(QStringLiteral("Diary Entry"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PbUtils"));
    bar->setGeometry(twips(0, 0, kDesignWidth, 615));
    CmdUpdate = new QPushButton(QStringLiteral("&Update"), bar);
    CmdUpdate->setObjectName(QStringLiteral("CmdUpdate"));
    CmdUpdate->setGeometry(twips(60, 60, 1215, 495));
    // Enter presses Update; Cancel never becomes the default when it takes the focus.
    CmdUpdate->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), bar);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setAutoDefault(false);
    CmdCancel->setGeometry(twips(1335, 60, 1215, 495));

    auto* frame1 = new QGroupBox(QStringLiteral("Diary Entry"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(twips(60, 660, 4600, 4800));
    auto* l = new QLabel(QStringLiteral("Date"), frame1);
    l->setGeometry(twips(120, 360, 800, 285));
    BRNDate = new ui::DateBox(frame1);
    BRNDate->setObjectName(QStringLiteral("BRNDate"));
    MStock::Set_Date_Mask(*BRNDate);
    // Only moved: the date box keeps its own size.
    BRNDate->move(px(1000), px(330));
    // Leaving the date box fills a blank date with today's.
    ui::On_Leave(*BRNDate, [this](const ui::FocusMove&) { BRNDate_LostFocus(); });
    BrNNotes = new QPlainTextEdit(frame1);
    BrNNotes->setObjectName(QStringLiteral("BrNNotes"));
    BrNNotes->setGeometry(twips(120, 840, 4360, 3840));
    BrNNotes->setStyleSheet(QStringLiteral("background: palette(tooltip-base); color: palette(tooltip-text);"));
    BrNNotes->setTabChangesFocus(true);

    auto* frame4 = new QGroupBox(QStringLiteral("Update Diary for:"), this);
    frame4->setObjectName(QStringLiteral("Frame4"));
    frame4->setGeometry(twips(4740, 660, 3600, 4800));
    LstStock = new QListWidget(frame4);
    LstStock->setObjectName(QStringLiteral("LstStock"));
    // The list is sorted by name; the saved numbers come from each item's data, so the order does
    // not matter.
    LstStock->setSortingEnabled(true);
    LstStock->setGeometry(twips(120, 300, 3360, 4000));
    ChkAllStock = new QCheckBox(QStringLiteral("Include All"), frame4);
    ChkAllStock->setObjectName(QStringLiteral("ChkAllStock"));
    ChkAllStock->setGeometry(twips(120, 4380, 2500, 285));

    connect(CmdUpdate, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            // The window closes only when the entries were written.
            if (CmdUpdate_Click())
                accept();
        });
    });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChkAllStock, &QCheckBox::clicked, this, [this] { ChkAllStock_Click(); });

    // Run from the constructor, so the list is full before the window first shows.
    guarded(this, [this] { Form_Load(); });
}

void FmBulkDiary::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmBulkDiary"), QStringLiteral("Diary Entry"),
                            [](QWidget* p) { return new FmBulkDiary(p); });
}

void FmBulkDiary::Form_Load()
{
    BRNDate->setText(app().EmptyDateMask);
    LstStock->clear();
    for (const MStock::StockItem& item : MStock::Current_Stock_Items()) {
        // An animal without a name would be a blank row: only named ones are offered.
        if (item.name.trimmed().isEmpty())
            continue;
        auto* it = new QListWidgetItem(item.name, LstStock);
        // The animal's number goes with its name, read back in CmdUpdate_Click.
        it->setData(Qt::UserRole, qlonglong(item.number));
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
    MStock::Set_Form_Enabled(this, true);
}

void FmBulkDiary::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, not only the first.
    Form_Activate();
}

void FmBulkDiary::Form_Activate()
{
    // The focus goes to the date box only when the window can take it.
    if (isVisible() && isEnabled())
        BRNDate->setFocus(Qt::ActiveWindowFocusReason);
}

void FmBulkDiary::BRNDate_LostFocus()
{
    if (MStock::Is_Empty_Date(BRNDate->text()))
        BRNDate->setText(MStock::Format_Date(ui::Today()));
}

void FmBulkDiary::ChkAllStock_Click()
{
    LstStock->hide();
    // Every item takes the box's state: ticking Include All ticks each animal, and clearing it
    // clears each.
    const Qt::CheckState state = ChkAllStock->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < LstStock->count(); ++i)
        LstStock->item(i)->setCheckState(state);
    // No row stays current after the change.
    LstStock->setCurrentRow(-1);
    LstStock->show();
}

bool FmBulkDiary::CmdUpdate_Click()
{
    BRNDate_LostFocus();  // a blank date is today's, however the button was pressed
    // Still blank after that fill means no date could be set.
    if (MStock::Is_Empty_Date(BRNDate->text())) {
        ui::MsgBox(QStringLiteral("A valid date must be entered"), ui::vbExclamation);
        BRNDate->setFocus();
        return false;
    }
    // An invalid date stops with no message from this method.
    if (!MStock::Valid_Date(BRNDate->text())) {
        BRNDate->setFocus();
        return false;
    }
    const QString notes = BrNNotes->toPlainText().trimmed();
    // The trimmed text is written back, so the box shows what is saved.
    BrNNotes->setPlainText(notes);
    if (notes.isEmpty()) {
        ui::MsgBox(QStringLiteral("No Diary Entry made"), ui::vbExclamation);
        BrNNotes->setFocus();
        return false;
    }
    std::vector<long> numbers;
    for (int i = 0; i < LstStock->count(); ++i)
        if (LstStock->item(i)->checkState() == Qt::Checked)
            numbers.push_back(long(LstStock->item(i)->data(Qt::UserRole).toLongLong()));
    // With nothing ticked nothing is written and the window stays open.
    if (numbers.empty()) {
        ui::MsgBox(QStringLiteral("No animals selected to update"), ui::vbExclamation);
        return false;
    }
    addDiaryEntries(openDb(), numbers, MStock::Parse_Date(BRNDate->text()), notes);
    // The diary's data control is read again so it shows the new rows.
    rereadControl(vantor::data().BRNot);
    return true;
}

}  // namespace vantor::records
