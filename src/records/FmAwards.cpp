/*
 * Runs one animal's show awards in a dialog with three panels that share one frame and one
 * button-bar spot: a sortable list, an edit panel for a new or amended award, and a best-award
 * picker. Rows are read for the current stock number into rows_ and drawn into Lv. Each item
 * carries its date and unique key in hidden data, so Amend and Delete find the record again after
 * any sort. Leave hooks on the club and award boxes fill in a secretary or copy show points into
 * CC stars, and CheckedText state keeps each rule to once per text. Ok on the edit panel first
 * runs any rule the current text has not yet seen, then checks the date, writes the row and
 * reloads the list.
 */
#include "records/FmAwards.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/db/DataControl.h"
#include "platform/db/Recordset.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListColumns.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "records/WindowKit.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

namespace vantor::records {

namespace {

using form::px;
using form::twips;

// Design size of the form in twips. Every geometry below is laid out in this space through twips()
// and px(), and the resizer is given the same pair.
constexpr int kDesignWidth = 9480;
constexpr int kDesignHeight = 6795;

// Makes a named strip across the full design width at the top of the form. All three button bars
// are made here at the same spot, and the panel methods show one and hide the others.
QWidget* bar(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips(0, 0, kDesignWidth, 615));
    return w;
}

// Labels share one height of 285 twips, so only position and width vary.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(twips(left, top, width, 285));
    return l;
}

// NoInsert stops Enter from adding typed text to the list; addToList adds saved texts instead,
// once Ok has trimmed them.
QComboBox* combo(QWidget* parent, const char* name, bool editable, int left, int top, int width)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(twips(left, top, width, 345));
    return c;
}

// Replaces the items and leaves both the selection and the edit text empty, so a freshly filled
// list does not preselect its first entry.
void setTexts(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

// The list shows short-year dates; drawRows shows full dates only after a date sort.
QString listDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

}  // namespace

FmAwards::FmAwards(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmAwards"));
    setWindowTitle(QStringLiteral("Awards"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    PbControl = bar(this, "PbControl");
    CmdNew = form::barButton(PbControl, "CmdNew", "&New", "Enter new award", 60);
    CmdAmend = form::barButton(PbControl, "CmdAmend", "&Amend", "Amend award", 1335);
    CmdDelete = form::barButton(PbControl, "CmdDelete", "&Delete", "Delete award", 2610);
    CmdBest = form::barButton(PbControl, "CmdBest", "B&est ", "Best Award ", 3885);
    CmdCancel = form::barButton(PbControl, "CmdCancel", "&Back", "Leave Awards", kDesignWidth - 1335);
    PbNewAmend = bar(this, "PbNewAmend");
    CmdUpdate = form::barButton(PbNewAmend, "CmdUpdate", "&Ok", "Update award details", 60);
    CmdNACancel = form::barButton(PbNewAmend, "CmdNACancel", "&Cancel", "Cancel award update", 1335);
    PbBestAward = bar(this, "PbBestAward");
    CCmdBestUpdate = form::barButton(PbBestAward, "CCmdBestUpdate", "&Ok", "Update award details", 60);
    CmdBestCancel = form::barButton(PbBestAward, "CmdBestCancel", "&Cancel", "Cancel award update", 1335);

    // The list, edit and best-award group boxes all take this one rectangle, so which panel is on
    // screen depends only on which box is shown.
    const QRect frame = twips(60, 660, kDesignWidth - 120, kDesignHeight - 1080);
    FrAwardList = new QGroupBox(QStringLiteral("Awards List:"), this);
    FrAwardList->setObjectName(QStringLiteral("FrAwardList"));
    FrAwardList->setGeometry(frame);
    Lv = new QTreeWidget(FrAwardList);
    Lv->setObjectName(QStringLiteral("Lv"));
    Lv->setRootIsDecorated(false);
    Lv->setAllColumnsShowFocus(true);
    // Header clicks are routed to Lv_ColumnClick, which sorts rows_ and redraws.
    Lv->header()->setSectionsClickable(true);
    // The club takes what the other columns leave (see fitColumns).
    Lv->header()->setStretchLastSection(false);
    Lv->setGeometry(twips(105, 300, kDesignWidth - 330, kDesignHeight - 1500));

    FrNewAmend = new QGroupBox(QStringLiteral("Award Details:"), this);
    FrNewAmend->setObjectName(QStringLiteral("FrNewAmend"));
    FrNewAmend->setGeometry(frame);
    auto* frame1 = new QGroupBox(QStringLiteral("Show:"), FrNewAmend);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(twips(105, 270, 4400, 2400));
    label(frame1, QStringLiteral("Date "), 120, 330, 1000);
    ADate = new ui::DateBox(frame1);
    ADate->setObjectName(QStringLiteral("ADate"));
    MStock::Set_Date_Mask(*ADate);
    ADate->move(px(1200), px(300));
    label(frame1, QStringLiteral("Club"), 120, 780, 1000);
    AVenue = combo(frame1, "AVenue", true, 1200, 750, 3050);
    label(frame1, QStringLiteral("Secretary"), 120, 1230, 1000);
    ASecretary = combo(frame1, "ASecretary", true, 1200, 1200, 3050);
    label(frame1, QStringLiteral("Judge"), 120, 1680, 1000);
    AJudge = combo(frame1, "AJudge", true, 1200, 1650, 3050);
    Label2 = label(frame1, QString(), 120, 2010, 1000);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Show stars are not editable, so only the blank entry or the numbers filled by
    // Fill_Stars_Combos can be picked.
    AStars = combo(frame1, "AStars", false, 1200, 1980, 900);

    auto* frame2 = new QGroupBox(QStringLiteral("Award"), FrNewAmend);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(twips(4600, 270, 4600, 4900));
    label(frame2, QStringLiteral("Award"), 120, 330, 900);
    AAward = combo(frame2, "AAward", true, 1100, 300, 3350);
    Label3_1 = label(frame2, QString(), 120, 780, 900);
    Label3_1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ACCStars = combo(frame2, "ACCStars", false, 1100, 750, 900);
    label(frame2, QStringLiteral("Entered"), 120, 1230, 900);
    AEntered = new ui::NumberBox(4, frame2);
    AEntered->setObjectName(QStringLiteral("AEntered"));
    AEntered->setGeometry(twips(1100, 1200, 900, 345));
    label(frame2, QStringLiteral("Shown"), 2200, 1230, 900);
    AShown = new ui::NumberBox(4, frame2);
    AShown->setObjectName(QStringLiteral("AShown"));
    AShown->setGeometry(twips(3000, 1200, 900, 345));
    label(frame2, QStringLiteral("Judge Critique/ Comments"), 120, 1680, 4000);
    AComments = new QPlainTextEdit(frame2);
    AComments->setObjectName(QStringLiteral("AComments"));
    AComments->setGeometry(twips(120, 1980, 4350, 2800));
    // Tab leaves the comments box instead of being typed into it, so keyboard users can still
    // reach the buttons.
    AComments->setTabChangesFocus(true);

    FrmBestAward = new QGroupBox(QStringLiteral("Best Award"), this);
    FrmBestAward->setObjectName(QStringLiteral("FrmBestAward"));
    FrmBestAward->setGeometry(frame);
    label(FrmBestAward, QStringLiteral("Best Award"), 240, 600, 1300);
    CmbBestAward = combo(FrmBestAward, "CmbBestAward", true, 1600, 570, 5500);
    auto* note = label(FrmBestAward, QStringLiteral("(Note: The Best Award will be shown on the pedigree sheet)"), 1600,
                       1100, 6000);
    note->setWordWrap(true);

    // makeStatusBar sets hint_, which the focus hints and the list methods write to.
    SBar = makeStatusBar(this, &hint_);
    closeBoxCloses(*this);
    SBar->setGeometry(twips(0, kDesignHeight - 330, kDesignWidth, 330));

    // These limits match the lengths CmdUpdate_Click cuts to: 45 for award, 20 for judge, 50 for
    // club. The secretary has no limit installed and is cut with left(20) when saved.
    MStock::Install_Combo_Limit(*AAward, 45);
    MStock::Install_Combo_Limit(*AJudge, 20);
    MStock::Install_Combo_Limit(*ASecretary, 20);
    MStock::Install_Combo_Limit(*AVenue, 50);
    MStock::Install_Combo_Limit(*CmbBestAward, 45);

    // Each of these boxes sends its events to eventFilter, which shows a hint on focus-in.
    for (QWidget* w : std::initializer_list<QWidget*>{ADate, AVenue, ASecretary, AJudge, AStars, AAward, ACCStars,
                                                       AEntered, AShown, AComments})
        w->installEventFilter(this);
    // The rules run once per visit of a box: not when its own list opens or
    // closes, nor around a message box or another window.
    // A rule Ok ran for the text (a press of a button leaves no box) is not
    // run again.
    // Not when the details are put away (Cancel, a save): the text is then
    // no longer the user's to mend.
    for (const TextRule& r : textRules())
        ui::On_Leave(*r.box, [this, r](const ui::FocusMove&) {
            // A hidden box means its panel has been put away, so the rule is skipped.
            if (!r.box->isVisible())
                return;
            (this->*r.checked).Run_At_Leave(r.box->currentText(), [this, r] {
                // The rule runs inside guarded, as the button handlers do, and the callback
                // reports true once it has run.
                guarded(this, [this, r] { (this->*r.rule)(); });
                return true;
            });
        });
    // The award text on entry is kept so that challengeRuleApplies can tell whether the user
    // changed it.
    ui::On_Enter(*AAward, [this] { AAward_GotFocus(); });
    // Ok stops being the default button while the comments box has focus and becomes the default
    // again on leaving it, so Enter there belongs to the text.
    ui::On_Enter(*AComments, [this] { CmdUpdate->setDefault(false); });
    ui::On_Leave(*AComments, [this](const ui::FocusMove&) { CmdUpdate->setDefault(true); });

    // The points widgets and their labels appear only when the points system is on, and the labels
    // take its name.
    const bool points = app().PointsOn;
    for (QWidget* w : std::initializer_list<QWidget*>{AStars, ACCStars, Label2, Label3_1})
        w->setVisible(points);
    Label2->setText(app().PointsName);
    Label3_1->setText(app().PointsName);
    // The columns are built once here from PointsOn as it stands now; later changes to that
    // setting do not rebuild them.
    Set_Award_Columns();

    connect(CmdNew, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdNew_Click(); }); });
    connect(CmdAmend, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdAmend_Click(); }); });
    connect(CmdDelete, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdDelete_Click(); }); });
    connect(CmdBest, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdBest_Click(); }); });
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdUpdate_Click(); }); });
    // The two Cancel buttons are not guarded because they only switch back to the list panel.
    connect(CmdNACancel, &QPushButton::clicked, this, [this] { CmdNACancel_Click(); });
    connect(CCmdBestUpdate, &QPushButton::clicked, this, [this] { guarded(this, [this] { CCmdBestUpdate_Click(); }); });
    connect(CmdBestCancel, &QPushButton::clicked, this, [this] { CmdBestCancel_Click(); });
    // Back goes through the reject() override, which closes only when the list panel is showing.
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Lv->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded(this, [this, c] { Lv_ColumnClick(c); }); });

    // The form starts on the list panel but empty; Form_Activate reads the rows on the first show.
    Show_Award_List();
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

FmAwards::~FmAwards() = default;

void FmAwards::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmAwards"), QStringLiteral("Awards"),
                            [](QWidget* p) { return new FmAwards(p); });
}

void FmAwards::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The resizer has laid the list out in proportion; fit its columns again.
    if (Lv && Lv->topLevelItemCount() > 0)
        fitColumns();
}

// Form_Activate runs only on the first show; later shows keep the list as it is.
void FmAwards::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        guarded(this, [this] { Form_Activate(); });
    }
}

bool FmAwards::eventFilter(QObject* watched, QEvent* event)
{
    // The hints only: shown again when the focus comes back to a box.
    if (event->type() == QEvent::FocusIn) {
        // Each watched box maps to its hint. Focus-in on any other object leaves the current hint
        // unchanged.
        const QList<QPair<QWidget*, const char*>> hints{
            {ADate, "Enter show date"},
            {AVenue, "Select or enter name of club"},
            {ASecretary, "Select or enter Secretaries name"},
            {AJudge, "Select or enter name of judge"},
            {AStars, "Select show stars"},
            {AAward, "Select or enter award"},
            {ACCStars, "Select CC stars awarded"},
            {AEntered, "Enter number of animals entered"},
            {AShown, "Enter number of animals shown"},
            {AComments, "Enter judge critique or comments"}};
        for (const auto& [w, text] : hints)
            if (watched == w)
                hint_->setText(QString::fromUtf8(text));
    }
    // The event is always passed on, so the filter never consumes anything.
    return QDialog::eventFilter(watched, event);
}

// Column widths come from the dialog font's metrics. With points off the columns are Date, Award,
// Judge, Club, Shown, and widths[3] is Club, 15 '#' wide. Award, Judge and Club are then all set
// to that width plus px(800). With points on the columns are Date, Award, points, Awarded, Judge,
// Club, Shown, which puts Club at 5, as clubColumn expects.
void FmAwards::Set_Award_Columns()
{
    const QFontMetrics fm(font());
    const auto w = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    QStringList heads{QStringLiteral("Date v"), QStringLiteral("Award")};
    // The date column holds an eight-character date whatever the font.
    QList<int> widths{std::max(w(QString(6, '#')), w(QStringLiteral("88/88/88 v")) + 12), w(QString(12, '#'))};
    if (app().PointsOn) {
        heads << app().PointsName << QStringLiteral("Awarded");
        widths << w(app().PointsName + " v") << w(QStringLiteral("Awarded v"));
    }
    heads << QStringLiteral("Judge") << QStringLiteral("Club") << QStringLiteral("Shown");
    widths << w(QString(11, '#')) << w(QString(15, '#')) << w(QStringLiteral("Shown v"));
    if (!app().PointsOn) {
        const int even = widths[3] + px(800);
        widths[1] = widths[2] = widths[3] = even;
    }
    Lv->setColumnCount(int(heads.size()));
    Lv->setHeaderLabels(heads);
    for (int i = 0; i < widths.size(); ++i)
        Lv->setColumnWidth(i, widths[i]);
    if (app().PointsOn) {
        Lv->headerItem()->setTextAlignment(2, Qt::AlignRight);
        Lv->headerItem()->setTextAlignment(3, Qt::AlignRight);
    }
    // The last column, Shown, is right-aligned in both layouts, as its cells are in drawRows.
    Lv->headerItem()->setTextAlignment(int(heads.size()) - 1, Qt::AlignRight);
}

void FmAwards::Form_Activate()
{
    // Clearing the flag makes the next edit panel reload its judge, club and award lists from the
    // database.
    listsFilled_ = false;
    Fill_Award_List();
    MStock::Set_Form_Enabled(this, true);
}

void FmAwards::Fill_Award_List()
{
    setWindowTitle(QStringLiteral("Awards For ") + app().CurrentStockName);
    // No award is being amended once the list is reloaded.
    amending_.reset();
    // The list stays hidden while it is refilled. If there are no rows it stays hidden, Amend and
    // Delete stay disabled, and the caption has no total.
    Lv->hide();
    Lv->clear();
    hint_->clear();
    CmdAmend->setEnabled(false);
    CmdDelete->setEnabled(false);
    // rows_ is the model that drawRows draws and Lv_ColumnClick reorders; the drawn rows always
    // follow its order.
    rows_ = awardRows(openDb(), app().CurrentStockNo);
    if (rows_.empty())
        return;
    hint_->setText(QStringLiteral("If required, click on award to amend/delete or Column heading to sort"));
    drawRows(false);
    if (app().PointsOn) {
        const int total = totalCcStars(rows_);
        // A total of zero leaves the caption without a stars total.
        if (total != 0)
            setWindowTitle(windowTitle() + QStringLiteral(" (Total CC Stars: ") + QString::number(total) + ")");
    }
    CmdAmend->setEnabled(true);
    CmdDelete->setEnabled(true);
    Lv->show();
    Lv->setFocus();
}

// Rebuilds every item from rows_ in order. The column sequence here must match Set_Award_Columns.
void FmAwards::drawRows(bool fullDates)
{
    Lv->clear();
    const bool points = app().PointsOn;
    for (const AwardRow& a : rows_) {
        auto* item = new QTreeWidgetItem(Lv);
        int c = 0;
        item->setText(c++, fullDates ? MStock::Format_Date(a.date) : listDate(a.date));
        item->setText(c++, a.award);
        if (points) {
            item->setText(c, a.stars.value_or(QString()));
            item->setTextAlignment(c++, Qt::AlignRight);
            item->setText(c, a.ccStars.value_or(QString()));
            item->setTextAlignment(c++, Qt::AlignRight);
        }
        item->setText(c++, a.judge);
        item->setText(c++, a.venue);
        item->setText(c, a.noShown);
        item->setTextAlignment(c, Qt::AlignRight);
        // The real date and the unique key sit in hidden data on column 0, which selectedKey reads
        // back regardless of how the rows are sorted or formatted.
        item->setData(0, Qt::UserRole, a.date);
        item->setData(0, Qt::UserRole + 1, qlonglong(a.unique));
    }
    fitColumns();
    // The first row is selected so that Amend and Delete have a target straight away.
    if (Lv->topLevelItemCount() > 0)
        selectRow(0);
}

void FmAwards::fitColumns()
{
    // No text is cut: a list too narrow for them all scrolls sideways.
    ui::Fit_List_Columns(*Lv, *Lv->header(), clubColumn(), ui::TooNarrow::Scroll);
}

// Club's index in each layout built by Set_Award_Columns: 5 with the two points columns, 3
// without.
int FmAwards::clubColumn() const
{
    return app().PointsOn ? 5 : 3;
}

void FmAwards::selectRow(int row)
{
    QTreeWidgetItem* item = Lv->topLevelItem(row);
    // An out-of-range row gives no item and leaves the selection unchanged.
    if (!item)
        return;
    Lv->setCurrentItem(item);
    item->setSelected(true);
    Lv->scrollToItem(item);
}

// Reads back the headings as shown, including any change sort_ has made to them.
QStringList FmAwards::headings() const
{
    QStringList out;
    for (int i = 0; i < Lv->columnCount(); ++i)
        out << Lv->headerItem()->text(i);
    return out;
}

QStringList FmAwards::rowTexts(int column) const
{
    QStringList out;
    for (int i = 0; i < Lv->topLevelItemCount(); ++i)
        out << Lv->topLevelItem(i)->text(column);
    return out;
}

QString FmAwards::hint() const
{
    return hint_->text();
}

void FmAwards::Lv_ColumnClick(int column)
{
    // sort_.click updates its direction and may change the heading texts, which are written back
    // to the header.
    QStringList heads = headings();
    sort_.click(column, heads);
    for (int i = 0; i < heads.size(); ++i)
        Lv->headerItem()->setText(i, heads[i]);
    const bool asc = sort_.ascending();
    // The date column sorts on the real dates rather than their text, then redraws with full
    // dates.
    if (column == 0) {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [asc](const AwardRow& a, const AwardRow& b) { return asc ? a.date < b.date : b.date < a.date; });
        drawRows(true);
        return;
    }
    // Any other column sorts on its texts as shown.
    std::vector<std::pair<QString, AwardRow>> keyed;
    for (int i = 0; i < Lv->topLevelItemCount(); ++i)
        keyed.emplace_back(Lv->topLevelItem(i)->text(column).toLower(), rows_[std::size_t(i)]);
    // A stable sort keeps the previous order among equal texts, so sorting by one column after
    // another nests the orders.
    std::stable_sort(keyed.begin(), keyed.end(), [asc](const auto& a, const auto& b) {
        const int c = QString::localeAwareCompare(a.first, b.first);
        return asc ? c < 0 : c > 0;
    });
    const QStringList dates = rowTexts(0);
    rows_.clear();
    for (auto& k : keyed)
        rows_.push_back(k.second);
    // The current date format is kept: a shown date longer than 8 characters means full dates were
    // on screen, for example after a date sort.
    const bool fullDates = !dates.isEmpty() && dates.first().size() > 8;
    drawRows(fullDates);
}

// A key exists only when the current item is also selected. It comes from the item's hidden data,
// not from rows_.
std::optional<AwardKey> FmAwards::selectedKey() const
{
    QTreeWidgetItem* item = Lv->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    return AwardKey{item->data(0, Qt::UserRole).toDate(), long(item->data(0, Qt::UserRole + 1).toLongLong())};
}

void FmAwards::Show_Award_List()
{
    panel_ = Panel::List;
    // Help context 80 is the list panel's and 90 the edit panel's.
    ui::Set_Help_Context(*this, 80);
    // The details go first, then the keyboard moves to New (from a button
    // of theirs), then their buttons: no box of the details is entered or
    // left on the way, and the keyboard lands on a shown control.
    PbControl->show();
    FrAwardList->show();
    FrNewAmend->hide();
    FrmBestAward->hide();
    // The focus moves to New only if it is nowhere, hidden, or on a bar that is about to be
    // hidden; otherwise it stays where it is.
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible() || PbNewAmend->isAncestorOf(focus) || PbBestAward->isAncestorOf(focus))
        CmdNew->setFocus(Qt::OtherFocusReason);
    PbNewAmend->hide();
    PbBestAward->hide();
    // In the list panel no Ok button acts as the default.
    CmdUpdate->setDefault(false);
    CCmdBestUpdate->setDefault(false);
}

// Each stars box gets a blank entry at index 0, then 1 to MaxPoints. With MaxPoints 3 the items
// are "", "1", "2", "3"; with MaxPoints 0 or less only the blank entry is there.
void FmAwards::Fill_Stars_Combos()
{
    for (QComboBox* box : {AStars, ACCStars}) {
        box->clear();
        box->addItem(QString());
        for (int i = 1; i <= app().MaxPoints; ++i)
            box->addItem(QString::number(i));
    }
}

void FmAwards::Show_Award_Edit()
{
    // The dropdown lists load once per activation and are reused by later New and Amend panels.
    if (!listsFilled_) {
        Fill_Stars_Combos();
        setTexts(AJudge, MStock::Distinct_Judges());
        setTexts(AVenue, MStock::Distinct_Values(QStringLiteral("Awards"), QStringLiteral("Venue"), QStringLiteral("\"Unique\"")));
        setTexts(AAward, MStock::Distinct_Awards());
        listsFilled_ = true;
    }
    ui::Set_Help_Context(*this, 90);
    FrNewAmend->setTitle(newAward_ ? QStringLiteral("Create Award Details:") : QStringLiteral("Amend Award Details:"));
    // Every field is cleared for both New and Amend; CmdAmend_Click fills them afterwards.
    AStars->setCurrentIndex(-1);
    ACCStars->setCurrentIndex(-1);
    for (QComboBox* box : {AAward, AJudge, AVenue, ASecretary}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    ADate->setText(app().EmptyDateMask);
    AEntered->setNumber(QString());
    AShown->setNumber(QString());
    AComments->clear();
    panel_ = Panel::Edit;
    PbControl->hide();
    FrAwardList->hide();
    PbNewAmend->show();
    FrNewAmend->show();
    CmdUpdate->setDefault(true);
    // The cleared texts are marked as seen, so an empty club or award does not trigger its rule.
    markRulesSeen();
    ADate->setFocus();
}

// The boxes whose leave rule mends what Ok saves: the club recalls its
// secretary, a "CC" award copies the show points into the stars.
std::array<FmAwards::TextRule, 2> FmAwards::textRules() const
{
    // runUnseenRules works through this array in order, so the club's rule runs before the
    // award's.
    return {{{AVenue, &FmAwards::venueChecked_, &FmAwards::AVenue_LostFocus},
             {AAward, &FmAwards::awardChecked_, &FmAwards::AAward_LostFocus}}};
}

// The texts the panel was filled with need no rule.
void FmAwards::markRulesSeen()
{
    for (const TextRule& r : textRules())
        (this->*r.checked).Mark(r.box->currentText());
}

// A press of Ok leaves no box: the club's and the award's rules run here for
// a text they have not seen, once, as leaving the box would have run them.
void FmAwards::runUnseenRules()
{
    for (const TextRule& r : textRules())
        (this->*r.checked).Run_At_Save(r.box->currentText(), [this, r] {
            (this->*r.rule)();
            return true;
        });
}

void FmAwards::CmdNew_Click()
{
    // AVenue_LostFocus only fills in a secretary while newAward_ is true.
    newAward_ = true;
    amending_.reset();
    Show_Award_Edit();
}

// Stored values map to the box in three ways. No value leaves nothing selected (index -1). A blank
// or all-space value selects the blank entry at index 0. Anything else is reduced to its leading
// number and selected. For example, "7" with MaxPoints 5 is appended to the list and selected.
void FmAwards::setPoints(QComboBox* box, const std::optional<QString>& stored)
{
    if (!stored) {
        box->setCurrentIndex(-1);
        return;
    }
    if (stored->trimmed().isEmpty()) {
        box->setCurrentIndex(0);
        return;
    }
    const QString value = QString::number(MStock::Leading_Number(*stored));
    int at = box->findText(value, Qt::MatchExactly);
    if (at < 0) {
        // A value the list no longer offers stays as stored.
        box->addItem(value);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void FmAwards::CmdAmend_Click()
{
    const std::optional<AwardKey> key = selectedKey();
    if (!key) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // The edit panel opens and clears itself before the lookup. If the award is missing the panel
    // stays open with amending_ unset, which CmdUpdate_Click then refuses.
    newAward_ = false;
    amending_.reset();
    Show_Award_Edit();
    const std::optional<AwardRow> row = findAward(openDb(), app().CurrentStockNo, *key);
    if (!row) {
        ui::MsgBox(QStringLiteral("System Error - Could not find Award"));
        return;
    }
    amending_ = key;
    ADate->setText(MStock::Format_Date(row->date));
    originalDate_ = row->date;
    if (app().PointsOn) {
        setPoints(AStars, row->stars);
        setPoints(ACCStars, row->ccStars);
    }
    AVenue->setEditText(row->venue);
    ASecretary->setEditText(row->secretary);
    AJudge->setEditText(row->judge);
    AAward->setEditText(row->award);
    AEntered->setNumber(QString::number(MStock::Leading_Number(row->noEntered)));
    AShown->setNumber(QString::number(MStock::Leading_Number(row->noShown)));
    AComments->setPlainText(row->comments);
    // The loaded club and award are marked as seen, so leaving them unchanged does not recopy CC
    // stars or reload secretaries.
    markRulesSeen();
}

// Empty text and exact case-sensitive matches are skipped. The text goes in before the first item
// that does not compare less in a case-insensitive compare. Items "Alpha" and "Charlie" with
// "bravo" give index 1.
void FmAwards::addToList(QComboBox* box, const QString& text)
{
    if (text.isEmpty() || box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    int at = 0;
    while (at < box->count() && QString::compare(box->itemText(at), text, Qt::CaseInsensitive) < 0)
        ++at;
    box->insertItem(at, text);
}

void FmAwards::CmdUpdate_Click()
{
    // The unseen rules run before anything is read, so a secretary or CC stars they set is part of
    // the saved row.
    runUnseenRules();
    // An empty date gets its own message. A non-empty date that fails Valid_Date only returns
    // focus to the date box.
    if (MStock::Is_Empty_Date(ADate->text())) {
        ui::MsgBox(QStringLiteral("A valid date must be entered"), ui::vbExclamation);
        ADate->setFocus();
        return;
    }
    if (!MStock::Valid_Date(ADate->text())) {
        ADate->setFocus();
        return;
    }
    if (!newAward_ && !amending_) {
        // The amend panel of an award that could not be found: nothing to change.
        ui::MsgBox(QStringLiteral("System Error - Could not find Award"));
        return;
    }
    AwardRow row;
    // Award, judge and club are trimmed where the limit cut them; the
    // secretary is kept as it stands.
    row.award = cutToLimit(MStock::Limited_Combo_Text(*AAward), 45);
    row.judge = cutToLimit(MStock::Limited_Combo_Text(*AJudge), 20);
    row.venue = cutToLimit(MStock::Limited_Combo_Text(*AVenue), 50);
    row.secretary = ASecretary->currentText().left(20);
    // The trimmed texts go back into the boxes and into their dropdowns, so the next New or Amend
    // offers them.
    for (auto [box, text] : {std::pair{AAward, row.award}, std::pair{AJudge, row.judge}, std::pair{AVenue, row.venue}}) {
        box->setEditText(text);
        addToList(box, text);
    }
    row.date = MStock::Parse_Date(ADate->text());
    // The counts as typed: the box's empty places are not part of them.
    row.noEntered = AEntered->number();
    row.noShown = AShown->number();
    row.comments = AComments->toPlainText();
    if (app().PointsOn) {
        // With no selection an empty string is stored rather than any typed text; the blank entry
        // also gives an empty string.
        row.stars = AStars->currentIndex() < 0 ? QString() : AStars->currentText();
        row.ccStars = ACCStars->currentIndex() < 0 ? QString() : ACCStars->currentText();
    }
    // A new award passes no key. NotFound leaves the edit panel open with its texts as the user
    // left them.
    if (saveAward(openDb(), app().CurrentStockNo, newAward_ ? std::nullopt : amending_, row) == WriteStatus::NotFound) {
        ui::MsgBox(QStringLiteral("System Error - Could not find Award"));
        return;
    }
    // The list panel is shown first, then the awards data is reread and the list refilled from the
    // database.
    Show_Award_List();
    rereadControl(vantor::data().Awards);
    Fill_Award_List();
}

void FmAwards::CmdNACancel_Click()
{
    Show_Award_List();
}

// Escape or the close box on the edit or best panel returns to the list; only the list panel lets
// the dialog close.
void FmAwards::reject()
{
    if (panel_ == Panel::Edit)
        CmdNACancel_Click();
    else if (panel_ == Panel::Best)
        CmdBestCancel_Click();
    else
        QDialog::reject();
}

void FmAwards::CmdDelete_Click()
{
    const std::optional<AwardKey> key = selectedKey();
    if (!key) {
        ui::MsgBox(QStringLiteral("Nothing Selected"), ui::vbInformation);
        return;
    }
    // The record is checked before the question, so a stale row is reported without asking.
    if (!findAward(openDb(), app().CurrentStockNo, *key)) {
        ui::MsgBox(QStringLiteral("Whoops - could not find it!"));
        return;
    }
    if (ui::MsgBox(QStringLiteral("Remove This Award"), ui::vbYesNoCancel | ui::vbQuestion) == ui::vbYes) {
        deleteAward(openDb(), app().CurrentStockNo, *key);
        rereadControl(vantor::data().Awards);
    }
    // The list reloads whatever the answer. That replaces any sorted order with the order
    // awardRows returns and restores short dates.
    Fill_Award_List();
}

void FmAwards::AVenue_LostFocus()
{
    // Only a new award with an empty secretary and a non-empty club looks up secretaries.
    if (!newAward_ || !ASecretary->currentText().isEmpty() || AVenue->currentText().isEmpty())
        return;
    const QString club = cutToLimit(MStock::Limited_Combo_Text(*AVenue), 50);
    AVenue->setEditText(club);
    // The club must already be in the list exactly, case included; a new club name leaves the
    // secretary as it is.
    if (AVenue->findText(club, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return;
    ui::BusyGuard busy(this);
    const QStringList secretaries = clubSecretaries(openDb(), club);
    ASecretary->clear();
    ASecretary->addItems(secretaries);
    ASecretary->setCurrentIndex(-1);
    // All the club's secretaries fill the list, and the first goes into the edit text; with none
    // the text stays empty.
    ASecretary->setEditText(secretaries.isEmpty() ? QString() : secretaries.first());
}

void FmAwards::AAward_GotFocus()
{
    awardOnEntry_ = AAward->currentText();
}

void FmAwards::AAward_LostFocus()
{
    // challengeRuleApplies decides from the points setting, the show stars, and the award now and
    // on entry.
    if (!challengeRuleApplies(app().PointsOn, AStars->currentText(), AAward->currentText(), awardOnEntry_))
        return;
    // CC stars take the entry whose text equals the show stars. If none matches, findText gives -1
    // and the selection is cleared.
    ACCStars->setCurrentIndex(ACCStars->findText(AStars->currentText(), Qt::MatchExactly));
}

void FmAwards::CmdBest_Click()
{
    CmbBestAward->clear();
    // The stored best award and all the current rows give the choices; the first choice is
    // selected only when a best award is stored.
    const std::optional<QString> current = bestAwardOf(openDb(), app().CurrentStockNo);
    CmbBestAward->addItems(bestAwardChoices(current, awardRows(openDb(), app().CurrentStockNo)));
    CmbBestAward->setCurrentIndex(current ? 0 : -1);
    if (!current)
        CmbBestAward->setEditText(QString());
    panel_ = Panel::Best;
    FrmBestAward->show();
    FrNewAmend->hide();
    FrAwardList->hide();
    PbControl->hide();
    PbBestAward->show();
    CCmdBestUpdate->setDefault(true);
    hint_->setText(QStringLiteral("Enter/Select Best Award"));
    CmbBestAward->setFocus();
}

void FmAwards::CCmdBestUpdate_Click()
{
    // The combo text is saved as it stands, empty text included.
    saveBestAward(openDb(), app().CurrentStockNo, CmbBestAward->currentText());
    // The main window's record is read again where it stands, so that its
    // next save carries the new best award rather than the one it held.
    db::DataControl& stock = vantor::data().Stock;
    if (stock.isOpen()) {
        db::Recordset& rs = stock.recordset();
        // The main window's record is reread only when it has a current row that is not being
        // edited, so unsaved edits there are not overwritten.
        if (rs.hasCurrent() && rs.editMode() == db::Recordset::EditMode::None)
            rs.refreshCurrent();
    }
    Show_Award_List();
}

void FmAwards::CmdBestCancel_Click()
{
    // Nothing is saved; the list panel returns unchanged.
    Show_Award_List();
}

}  // namespace vantor::records
