/*
 * Shows the diary of the animal in CurrentStockNo as pages of fixed slots, and edits one entry at
 * a time in a panel that takes the page's place. Show_Diary reads every row through diaryRows into
 * pager_, which lays out a page from the frame height and the heights measureNotes gives. drawPage
 * then places and fills the slot widgets from pager_.pageSlots(). A click or focus in a slot sets
 * selected_, which Amend and Delete turn into a DiaryKey; amending_ carries that key into
 * saveDiaryEntry and is empty for a new entry. After each write the rows are read again and the
 * first page drawn.
 */
#include "records/FmBrNote.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "records/WindowKit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace vantor::records {

namespace {

using form::px;
using form::twips;

// Design sizes in twips, turned into pixels by px and twips; kFrameHeight is both the frame's
// design height and the pager's first frame height.
constexpr int kDesignWidth = 9705;
constexpr int kDesignHeight = 7260;
constexpr int kFrameHeight = 5985;
constexpr int kPicWidth = 9255;

// The width of every date box, in twips: the application's DateBoxWidth when it is set above zero,
// else 1335.
int dateBoxWidth()
{
    return app().DateBoxWidth > 0 ? app().DateBoxWidth : 1335;
}

}  // namespace

// The pager gets the measuring function now, but it only calls it later; measureNotes falls back
// to a fixed width while the notes boxes do not exist yet.
FmBrNote::FmBrNote(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      pager_(kFrameHeight, [this](const QString& t) { return measureNotes(t); })
{
    setObjectName(QStringLiteral("FmBrNote"));
    setWindowTitle(QStringLiteral("Diary Details"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    PbControl = new QWidget(this);
    PbControl->setObjectName(QStringLiteral("PbControl"));
    PbControl->setGeometry(twips(0, 0, kDesignWidth, 615));
    CmdFwd = form::barButton(PbControl, "CmdFwd", "&Forward", "Next diary page ", 60);
    CmdBwd = form::barButton(PbControl, "CmdBwd", "Back&ward", "Previous diary page ", 1335);
    CmdNew = form::barButton(PbControl, "CmdNew", "&New", "Create new diary entry", 2610);
    CmdAmend = form::barButton(PbControl, "CmdAmend", "&Amend", "Amend diary entry", 3885);
    CmdDelete = form::barButton(PbControl, "CmdDelete", "&Delete", "Delete diary entry", 5160);
    CmdToggle = form::barButton(PbControl, "CmdToggle", "&Toggle", "Reverse diary order", 6435);
    CmdSchResCancel = form::barButton(PbControl, "CmdSchResCancel", "&Back", "Leave diary", 8370);

    FrmBrNote = new QGroupBox(QStringLiteral("Diary:"), this);
    FrmBrNote->setObjectName(QStringLiteral("FrmBrNote"));
    FrmBrNote->setGeometry(twips(60, 660, 9465, kFrameHeight));

    // With the default date width of 1335 the notes start at 45 + 1335 + 90 = 1470 twips and are
    // 9255 - 1470 - 90 = 7695 wide, leaving a 90-twip gap on each side.
    const int notesLeft = 45 + dateBoxWidth() + 90;
    const int notesWidth = kPicWidth - notesLeft - 90;
    for (int i = 0; i < DiaryPager::Slots; ++i) {
        BrPic[i] = new QWidget(FrmBrNote);
        BrPic[i]->setObjectName(QStringLiteral("BrPic(%1)").arg(i));
        // Every slot starts at the same place; drawPage moves each one to its top and height on
        // the page.
        BrPic[i]->setGeometry(twips(105, 315, kPicWidth, 500));
        BrDate[i] = new QLineEdit(BrPic[i]);
        BrDate[i]->setObjectName(QStringLiteral("BrDate(%1)").arg(i));
        BrDate[i]->setReadOnly(true);
        BrDate[i]->setFrame(false);
        BrDate[i]->setStyleSheet(QStringLiteral("background: #c0c0c0;"));
        BrDate[i]->setGeometry(twips(45, 35, dateBoxWidth(), 240));
        BrNotes[i] = new QPlainTextEdit(BrPic[i]);
        BrNotes[i]->setObjectName(QStringLiteral("BrNotes(%1)").arg(i));
        BrNotes[i]->setReadOnly(true);
        BrNotes[i]->setFrameShape(QFrame::NoFrame);
        BrNotes[i]->document()->setDocumentMargin(1);
        BrNotes[i]->setContentsMargins(0, 0, 0, 0);
        BrNotes[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        BrNotes[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        BrNotes[i]->setGeometry(twips(notesLeft, 35, notesWidth, 240));
        BrNotes[i]->setAutoFillBackground(true);
        BrDate[i]->installEventFilter(this);
        BrNotes[i]->installEventFilter(this);
        // Mouse presses on a QPlainTextEdit arrive at its viewport, so the filter is installed
        // there too for a click in the notes to select the slot.
        BrNotes[i]->viewport()->installEventFilter(this);
        // Entering a slot selects it; the focus coming back to a slot from a
        // message box or another window does not (the page may have moved on).
        for (QWidget* box : std::initializer_list<QWidget*>{BrDate[i], BrNotes[i]})
            ui::On_Enter(*box, [this, i] { Select_Slot(i); });
        // Slots stay hidden until drawPage gives them an entry, and start in the unselected
        // colours.
        BrPic[i]->hide();
        setSlotColours(i, false);
    }

    // The edit strip has the same geometry as PbControl; showEdit and showPage show one and hide
    // the other.
    PbNewAmend = new QWidget(this);
    PbNewAmend->setObjectName(QStringLiteral("PbNewAmend"));
    PbNewAmend->setGeometry(twips(0, 0, kDesignWidth, 615));
    CmdUpdate = form::barButton(PbNewAmend, "CmdUpdate", "&Ok", "Update diary entry", 60);
    CmdNACancel = form::barButton(PbNewAmend, "CmdNACancel", "&Cancel", "Cancel diary update", 1335);
    PbNewAmend->hide();

    // The edit frame covers the same area as the diary frame, and the two are swapped in the same
    // way.
    FrmNewAmend = new QGroupBox(QStringLiteral("Diary Details"), this);
    FrmNewAmend->setObjectName(QStringLiteral("FrmNewAmend"));
    FrmNewAmend->setGeometry(twips(60, 660, 9465, kFrameHeight));
    auto* brnPic = new QWidget(FrmNewAmend);
    brnPic->setObjectName(QStringLiteral("BrNPic"));
    brnPic->setGeometry(twips(105, 315, kPicWidth, 5400));
    BRNDate = new ui::DateBox(brnPic);
    BRNDate->setObjectName(QStringLiteral("BRNDate"));
    MStock::Set_Date_Mask(*BRNDate);
    BRNDate->setGeometry(twips(45, 35, dateBoxWidth(), 315));
    BrNNotes = new QPlainTextEdit(brnPic);
    BrNNotes->setObjectName(QStringLiteral("BrNNotes"));
    BrNNotes->setGeometry(twips(notesLeft, 35, notesWidth, 5250));
    BrNNotes->setStyleSheet(QStringLiteral("background: palette(tooltip-base); color: palette(tooltip-text);"));
    BrNNotes->setTabChangesFocus(true);
    BRNDate->installEventFilter(this);
    BrNNotes->installEventFilter(this);
    // Not when the details are put away (Cancel, a save): the date is then
    // no longer the user's to mend.
    ui::On_Leave(*BRNDate, [this](const ui::FocusMove&) {
        if (BRNDate->isVisible())
            BRNDate_LostFocus();
    });
    // Enter starts a new line in the notes, and presses Ok elsewhere.
    ui::On_Enter(*BrNNotes, [this] { CmdUpdate->setDefault(false); });
    ui::On_Leave(*BrNNotes, [this](const ui::FocusMove&) { CmdUpdate->setDefault(true); });
    FrmNewAmend->hide();

    // makeStatusBar sets hint_, which Show_Diary, drawPage and the event filter use, so it must be
    // created before the window is first shown.
    SBar = makeStatusBar(this, &hint_);
    closeBoxCloses(*this);
    SBar->setGeometry(twips(0, kDesignHeight - 330, kDesignWidth, 330));

    connect(CmdFwd, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdFwd_Click(); }); });
    connect(CmdBwd, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdBwd_Click(); }); });
    connect(CmdToggle, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdToggle_Click(); }); });
    connect(CmdNew, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdNew_Click(); }); });
    connect(CmdAmend, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdAmend_Click(); }); });
    connect(CmdDelete, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdDelete_Click(); }); });
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdUpdate_Click(); }); });
    connect(CmdNACancel, &QPushButton::clicked, this, [this] { CmdNACancel_Click(); });
    // Back goes through the overridden reject, which closes the window only while the page panel
    // shows.
    connect(CmdSchResCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Run last, once every child exists at its design geometry.
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

FmBrNote::~FmBrNote() = default;

void FmBrNote::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmBrNote"), QStringLiteral("Diary Details"),
                            [](QWidget* p) { return new FmBrNote(p); });
}

int FmBrNote::measureNotes(const QString& text) const
{
    const QFontMetrics fm(font());
    // One font line in twips: the pixel height times the factor of 15 that Show_Diary also uses
    // for the frame.
    const int lineHeight = fm.height() * 15;
    // Measured at the width the notes box gives its text (less a scroll bar).
    const int wrapWidth = BrNotes[0] ? BrNotes[0]->width() - 20 : px(8115);
    // Word-wrapped in a tall box so the whole text is measured; a bounding height of 40 pixels
    // becomes 600 twips for notesBoxHeight.
    const QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, text);
    // 60 twips more than the lines, for the box's own margin.
    return notesBoxHeight(double(r.height()) * 15, lineHeight) + 60;
}

void FmBrNote::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Form_Activate runs on the first show only, so showing the window again does not read the
    // diary again or reset its order.
    if (!activated_) {
        activated_ = true;
        guarded(this, [this] { Form_Activate(); });
    }
}

bool FmBrNote::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // A press in any part of a slot selects it, even when the focus was already there and no enter
    // was reported.
    if (t == QEvent::MouseButtonPress) {
        for (int i = 0; i < DiaryPager::Slots; ++i)
            if (watched == BrDate[i] || watched == BrNotes[i] || watched == BrNotes[i]->viewport())
                Select_Slot(i);
    } else if (t == QEvent::FocusIn) {
        // The hints only: shown again when the focus comes back to a box.
        if (watched == BRNDate)
            hint_->setText(QStringLiteral("Enter date or leave blank for today's date"));
        else if (watched == BrNNotes)
            hint_->setText(QStringLiteral("Enter diary details"));
    } else if (t == QEvent::KeyPress && watched == BRNDate) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter in the date box saves; returning true consumes the key, so neither the
        // box nor the dialog handles it as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded(this, [this] { CmdUpdate_Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FmBrNote::Form_Activate()
{
    ui::Set_Help_Context(*this, 60);  // the page panel, with entries or none
    setWindowTitle(QStringLiteral("Diary For ") + app().CurrentStockName);
    // The diary always opens with the latest entry first.
    pager_.setLatestFirst(true);
    Show_Diary();
    MStock::Set_Form_Enabled(this, true);
}

void FmBrNote::Show_Diary()
{
    // The frame may have been resized, so its current pixel height is taken back into twips before
    // paging.
    pager_.setFrameHeight(FrmBrNote->height() * 15);
    pager_.setEntries(diaryRows(openDb(), app().CurrentStockNo));
    // With no entries only New (and Back) are left usable, every slot is hidden and nothing can
    // stay selected.
    if (pager_.count() == 0) {
        hint_->clear();
        for (QPushButton* b : {CmdFwd, CmdBwd, CmdAmend, CmdDelete, CmdToggle})
            b->setEnabled(false);
        for (QWidget* pic : BrPic)
            pic->hide();
        selected_.reset();
        return;
    }
    hint_->setText(QStringLiteral("If required, click on entry to amend/delete"));
    // Forward and Backward are left to drawPage, which enables each from what the pager can still
    // reach.
    for (QPushButton* b : {CmdAmend, CmdDelete, CmdToggle})
        b->setEnabled(true);
    // Every read starts again from the first page, in the current order.
    pager_.showFirst();
    drawPage();
}

void FmBrNote::drawPage()
{
    ui::Set_Help_Context(*this, 60);
    // A new page puts other entries in the slots, so a selection from the old page is dropped.
    selected_.reset();
    const auto& pageSlots = pager_.pageSlots();
    for (int i = 0; i < DiaryPager::Slots; ++i) {
        // Slots past the page's count are hidden, so a short last page shows only its own entries.
        if (i >= int(pageSlots.size())) {
            BrPic[i]->hide();
            continue;
        }
        const DiaryRow& e = pager_.at(pageSlots[i].ordinal);
        BrDate[i]->setText(MStock::Format_Date(e.date));
        BrNotes[i]->setPlainText(e.notes);
        // The slot height holds the date box and margins as well; the notes box takes what is left
        // after SlotExtra.
        const int notesHeight = pageSlots[i].height - DiaryPager::SlotExtra;
        BrNotes[i]->resize(BrNotes[i]->width(), px(notesHeight));
        // Only the top and height come from the page; the left edge and width stay as the
        // constructor set them.
        BrPic[i]->setGeometry(BrPic[i]->x(), px(pageSlots[i].top), BrPic[i]->width(), px(pageSlots[i].height));
        setSlotColours(i, false);
        BrPic[i]->show();
    }
    CmdBwd->setEnabled(pager_.canBackward());
    CmdFwd->setEnabled(pager_.canForward());
}

void FmBrNote::setSlotColours(int slot, bool selected)
{
    QPalette pal = BrNotes[slot]->palette();
    // Selected slots take the highlight colours from the dialog's palette; the others take the
    // tooltip colours, matching the edit panel's notes box.
    pal.setColor(QPalette::Base, palette().color(selected ? QPalette::Highlight : QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, palette().color(selected ? QPalette::HighlightedText : QPalette::ToolTipText));
    BrNotes[slot]->setPalette(pal);
}

void FmBrNote::Select_Slot(int slot)
{
    // A slot outside the current page, such as a hidden one, is ignored and leaves the selection
    // as it was.
    if (slot < 0 || slot >= int(pager_.pageSlots().size()))
        return;
    // Only one slot is highlighted at a time: the previous one is put back first.
    if (selected_)
        setSlotColours(*selected_, false);
    setSlotColours(slot, true);
    selected_ = slot;
}

std::optional<DiaryKey> FmBrNote::selectedKey() const
{
    if (!selected_)
        return std::nullopt;
    // The slot index leads to the page slot, its ordinal to the entry, and the entry's date and
    // unique number form the key used for reads and writes.
    const DiaryRow& e = pager_.at(pager_.pageSlots().at(std::size_t(*selected_)).ordinal);
    return DiaryKey{e.date, e.unique};
}

void FmBrNote::CmdFwd_Click()
{
    pager_.forward();
    drawPage();
}

void FmBrNote::CmdBwd_Click()
{
    pager_.backward();
    drawPage();
}

void FmBrNote::CmdToggle_Click()
{
    // Flipping the order reads the rows again and returns to the first page.
    pager_.setLatestFirst(!pager_.latestFirst());
    Show_Diary();
}

bool FmBrNote::editing() const
{
    // Tested against the dialog itself, so the answer holds even while the dialog is not shown.
    return PbNewAmend->isVisibleTo(const_cast<FmBrNote*>(this));
}

QString FmBrNote::hint() const
{
    return hint_->text();
}

void FmBrNote::showEdit(const QString& caption)
{
    FrmNewAmend->setTitle(caption);
    ui::Set_Help_Context(*this, 70);
    FrmBrNote->hide();
    PbControl->hide();
    FrmNewAmend->show();
    PbNewAmend->show();
    // While editing, Enter presses Ok, apart from inside the notes, where the focus handlers turn
    // this off.
    CmdUpdate->setDefault(true);
}

void FmBrNote::showPage()
{
    // The details go first, then the keyboard moves to New (from a button
    // of theirs), then their buttons: the date box, hidden, is not left for
    // another box of the details, and the keyboard lands on a shown control.
    FrmBrNote->show();
    PbControl->show();
    FrmNewAmend->hide();
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible() || PbNewAmend->isAncestorOf(focus))
        CmdNew->setFocus(Qt::OtherFocusReason);
    PbNewAmend->hide();
    // The page panel has no default button, so Enter there does not reach the hidden Ok.
    CmdUpdate->setDefault(false);
    ui::Set_Help_Context(*this, 60);
}

void FmBrNote::CmdNew_Click()
{
    // No key to amend, so the save writes a new entry.
    amending_.reset();
    showEdit(QStringLiteral("Create New Diary Details:"));
    BRNDate->setText(app().EmptyDateMask);
    BrNNotes->clear();
    BRNDate->setFocus();
}

void FmBrNote::CmdAmend_Click()
{
    const std::optional<DiaryKey> key = selectedKey();
    if (!key) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // The entry is read again by its key; if it has gone since the page was drawn, nothing
    // happens.
    const std::optional<DiaryRow> row = findDiaryEntry(openDb(), app().CurrentStockNo, *key);
    if (!row)
        return;
    // Kept so that the save replaces this entry rather than adding one.
    amending_ = key;
    showEdit(QStringLiteral("Amend Diary Details:"));
    BRNDate->setText(MStock::Format_Date(row->date));
    BrNNotes->setPlainText(row->notes);
    BRNDate->setFocus();
}

void FmBrNote::BRNDate_LostFocus()
{
    // A blank date becomes today's date, formatted the same way as every shown date.
    if (MStock::Is_Empty_Date(BRNDate->text()))
        BRNDate->setText(MStock::Format_Date(ui::Today()));
}

void FmBrNote::CmdUpdate_Click()
{
    BRNDate_LostFocus();  // a blank date is today's, however the button was pressed
    const QString dateText = BRNDate->text();
    // Still blank after that fill means the date could not be set, so the save stops with the
    // focus back in the date box.
    if (MStock::Is_Empty_Date(dateText)) {
        ui::MsgBox(QStringLiteral("A valid date must be entered"), ui::vbExclamation);
        BRNDate->setFocus();
        return;
    }
    // An invalid date stops the save with no message from this method.
    if (!MStock::Valid_Date(dateText)) {
        BRNDate->setFocus();
        return;
    }
    const QString notes = BrNNotes->toPlainText().trimmed();
    // The trimmed text is written back, so the box shows exactly what is saved.
    BrNNotes->setPlainText(notes);
    if (notes.isEmpty()) {
        ui::MsgBox(QStringLiteral("No Text Entered"), ui::vbExclamation);
        BrNNotes->setFocus();
        return;
    }
    // An amended entry that has gone meanwhile is left alone: nothing to change.
    saveDiaryEntry(openDb(), app().CurrentStockNo, amending_, MStock::Parse_Date(dateText), notes);
    // The edit panel is put away before the rows are read again and the first page redrawn.
    amending_.reset();
    showPage();
    rereadControl(vantor::data().BRNot);
    Show_Diary();
}

void FmBrNote::reject()
{
    // Escape on the edit panel cancels the edit rather than closing the window.
    if (editing())
        CmdNACancel_Click();
    else
        QDialog::reject();
}

void FmBrNote::CmdNACancel_Click()
{
    // Cancel drops the key and returns to the page as it was, without reading again.
    amending_.reset();
    showPage();
}

void FmBrNote::CmdDelete_Click()
{
    const std::optional<DiaryKey> key = selectedKey();
    if (!key) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // An entry that has gone since the page was drawn is left alone, with no message.
    if (!findDiaryEntry(openDb(), app().CurrentStockNo, *key))
        return;
    const int slot = *selected_;
    // The entry's notes turn red while the question is asked.
    QPalette pal = BrNotes[slot]->palette();
    pal.setColor(QPalette::Base, Qt::red);
    BrNotes[slot]->setPalette(pal);
    if (ui::MsgBox(QStringLiteral("Delete this entry?"), ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Delete")) ==
        ui::vbYes) {
        // Only Yes deletes; the diary is then read again and redrawn from the first page.
        deleteDiaryEntry(openDb(), app().CurrentStockNo, *key);
        rereadControl(vantor::data().BRNot);
        Show_Diary();
        return;
    }
    // No or Cancel restores the slot's selected colours, and the selection stays.
    setSlotColours(slot, true);
}

}  // namespace vantor::records
