/*
 * Builds a dialog that searches the stock table on eight fields and returns the number and name of
 * one chosen animal through the shared application state. The constructor lays out two pairs of
 * panels in the same rectangles: a criteria panel with its Search/Cancel bar, and a results panel
 * with its Select/Cancel bar. Only one pair shows at a time. Form_Load saves the shared
 * SearchCriteria and SearchCount, and Form_Unload puts them back once, whether the dialog ends
 * through done or is destroyed. A search builds Criteria from Fields, runs it against the open
 * database, loads the rows into the list model and then swaps to the results panel.
 */
#include "search/FmQuickSrch.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "search/StockQuery.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>

namespace vantor::search {

using form::px;
using form::twips;

namespace {

// The design size in twips. It goes through px for the first size, and is given as is to
// Init_Form_Resizer.
constexpr int DesignWidth = 7050, DesignHeight = 4260;

// Labels not kept in a member are still owned by parent, so Qt frees them with the dialog.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

QLineEdit* textBox(QWidget* parent, const char* name, int maxLength, QRect r)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setMaxLength(maxLength);
    t->setGeometry(r);
    return t;
}

// Editable, so a value not in the list can be typed. NoInsert keeps typed text out of the items,
// so the list stays as fill loaded it.
QComboBox* comboBox(QWidget* parent, const char* name, QRect r)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(r);
    return c;
}

// Every button has the same size, and only its left edge in twips differs: 0 for the first button
// of a bar, 5760 for the last.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twips(left, 0, 1095, 375));
    return b;
}

// Leaves the box with no item chosen and a blank edit text, so an untouched box reads as empty
// rather than as its first item.
void fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

// A value list read from the open database; an empty list while none is.
QStringList distinctStock(const char* column)
{
    if (!vantor::data().StockDatabase)
        return {};
    try {
        return MStock::Distinct_Values(QStringLiteral("Stock"), QString::fromLatin1(column),
                                       QStringLiteral("\"Number\""));
    } catch (const db::DbError& e) {
        // An unreadable list leaves the box to typing; the search itself reports errors.
        qWarning("quick search: value list %s not read: %s", column, qPrintable(e.message()));
        return {};
    }
}

}  // namespace

// Name and Notes go through Wildcard_Text before a Like match, and the other texts are passed as
// typed. Sex alone uses Equal, so it must match exactly rather than as a pattern. CmdSearch_Click
// and Run_Search both call this with Fields(), so the emptiness test and the query always agree.
Criteria Quick_Search_Criteria(const QuickSearchFields& f)
{
    Criteria c;
    c.addText(QStringLiteral("Name"), MStock::Wildcard_Text(f.name), Op::Like);
    c.addText(QStringLiteral("Archive"), f.archive, Op::Like);
    c.addText(QStringLiteral("RingNo"), f.ringNo, Op::Like);
    c.addText(QStringLiteral("Sex"), f.sex, Op::Equal);
    c.addText(QStringLiteral("Type"), f.type, Op::Like);
    c.addText(QStringLiteral("Colour"), f.colour, Op::Like);
    c.addText(QStringLiteral("Status"), f.status, Op::Like);
    c.addText(QStringLiteral("Notes"), MStock::Wildcard_Text(f.notes), Op::Like);
    return c;
}

// Both panel pairs are built here, and the results pair starts hidden. Form_Load runs last, once
// every control it fills exists.
FmQuickSrch::FmQuickSrch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FmQuickSrch"));
    setWindowTitle(QStringLiteral("Quick Search"));
    setFont(form::sansSerif(9.75));
    resize(px(DesignWidth), px(DesignHeight));
    ui::Install_List_Keys();
    ui::Install_Help_Key();

    Sbar = new QLabel(this);
    Sbar->setObjectName(QStringLiteral("Sbar"));
    Sbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Sbar->setGeometry(twips(0, 3885, 7050, 375));

    const QFont barFont = form::sansSerif(12);
    // The criteria bar and the results bar take the same rectangle, as do the two group boxes
    // below. Showing one pair and hiding the other swaps the panel in place.
    PbSearch = new QWidget(this);
    PbSearch->setObjectName(QStringLiteral("PbSearch"));
    PbSearch->setGeometry(twips(60, 0, 6915, 435));
    PbSearch->setFont(barFont);
    CmdSearch = button(PbSearch, "CmdSearch", QStringLiteral("&Search"), 0);
    CmdCancel = button(PbSearch, "CmdCancel", QStringLiteral("&Cancel"), 5760);

    FrmSearch = new QGroupBox(QStringLiteral("Search Details"), this);
    FrmSearch->setObjectName(QStringLiteral("FrmSearch"));
    FrmSearch->setGeometry(twips(60, 480, 6945, 3345));
    QWidget* f = FrmSearch;
    label(f, "LblName", QStringLiteral("Name"), twips(120, 390, 1300, 300));
    TxtFName = textBox(f, "TxtFName", 50, twips(1500, 360, 5295, 360));
    // Left blank: Form_Load gives it the identifier label from the shared state, as LblColour gets
    // the colour term.
    LblId = label(f, "LblId", QString(), twips(120, 810, 1300, 300));
    TxtFRingNo = textBox(f, "TxtFRingNo", 50, twips(1500, 780, 2475, 360));
    label(f, "LblSex", QStringLiteral("Sex"), twips(120, 1230, 1300, 300));
    CmbfSex = comboBox(f, "CmbfSex", twips(1500, 1200, 2100, 360));
    label(f, "LblBreed", QStringLiteral("Breed"), twips(120, 1650, 1300, 300));
    CmbFType = comboBox(f, "CmbFType", twips(1500, 1620, 3555, 360));
    LblColour = label(f, "LblColour", QString(), twips(120, 2070, 1300, 300));
    cmbFColour = comboBox(f, "cmbFColour", twips(1500, 2040, 3555, 360));
    label(f, "LblStatus", QStringLiteral("Status"), twips(120, 2490, 1300, 300));
    CmbFStatus = comboBox(f, "CmbFStatus", twips(1500, 2460, 3555, 360));
    label(f, "LblArchive", QStringLiteral("Archive"), twips(5160, 2490, 800, 300));
    CmbFArchive = comboBox(f, "CmbFArchive", twips(6000, 2460, 795, 360));
    label(f, "LblNotes", QStringLiteral("Notes"), twips(120, 2910, 1300, 300));
    TxtfNotes = textBox(f, "TxtfNotes", 50, twips(1500, 2880, 5295, 360));

    pbSrchRes = new QWidget(this);
    pbSrchRes->setObjectName(QStringLiteral("pbSrchRes"));
    pbSrchRes->setGeometry(twips(60, 0, 6915, 435));
    pbSrchRes->setFont(barFont);
    CmdSelect = button(pbSrchRes, "CmdSelect", QStringLiteral("&Select"), 0);
    CmdSRCancel = button(pbSrchRes, "CmdSRCancel", QStringLiteral("&Cancel"), 5760);
    pbSrchRes->hide();

    FrmSearchRes = new QGroupBox(QStringLiteral("Search Results:"), this);
    FrmSearchRes->setObjectName(QStringLiteral("FrmSearchRes"));
    FrmSearchRes->setGeometry(twips(60, 480, 6945, 3345));
    SList = new QTreeView(FrmSearchRes);
    SList->setObjectName(QStringLiteral("SList"));
    SList->setGeometry(twips(105, 240, 6735, 3045));
    SList->setRootIsDecorated(false);
    SList->setUniformRowHeights(true);
    SList->setAllColumnsShowFocus(true);
    SList->setSelectionMode(QAbstractItemView::SingleSelection);
    SList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The four model columns line up with the four headers and widths that Setup_Result_Columns
    // sets.
    model_ = new ResultListModel({ResultField::Name, ResultField::RingNo, ResultField::Type, ResultField::Colour},
                                 {}, this);
    SList->setModel(model_);
    // Results_Shown reads this hidden flag to tell which panel is up.
    FrmSearchRes->hide();

    connect(CmdSearch, &QPushButton::clicked, this, &FmQuickSrch::CmdSearch_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmQuickSrch::CmdCancel_Click);
    connect(CmdSelect, &QPushButton::clicked, this, &FmQuickSrch::CmdSelect_Click);
    connect(CmdSRCancel, &QPushButton::clicked, this, &FmQuickSrch::CmdSRCancel_Click);
    connect(SList, &QTreeView::doubleClicked, this, &FmQuickSrch::SList_DblClick);

    Form_Load();
}

// Covers a dialog destroyed without going through done; the unloaded_ flag stops a second restore.
FmQuickSrch::~FmQuickSrch() { Form_Unload(); }

void FmQuickSrch::Form_Load()
{
    AppState& a = app();
    // Saved before any search here overwrites the shared values, and given back by Form_Unload.
    keptCriteria_ = a.SearchCriteria;
    keptCount_ = a.SearchCount;
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());
    // The help context is 160 on the criteria panel and 165 on the results panel; showCriteria
    // sets it back.
    setProperty("HelpContextID", 160);

    fill(CmbFType, distinctStock("\"Type\""));
    // The empty first entry lets the user pick "any sex".
    fill(CmbfSex, {QString(), a.MaleTerm, a.FemaleTerm});
    fill(cmbFColour, distinctStock("Colour"));
    fill(CmbFStatus, distinctStock("Status"));
    fill(CmbFArchive, {QStringLiteral("Yes"), QStringLiteral("No")});

    Setup_Result_Columns();
    LblId->setText(a.IdLabel1);
    LblColour->setText(a.ColourTerm);
    firstActivation_ = true;
    // A caller that reads this after Cancel or Escape sees -1. Only CmdSelect_Click sets a real
    // number.
    a.QuickSearchNo = -1;
    // A caller that fixes the sex gets it filled in with the box disabled, so every search here is
    // for that sex.
    if (!a.QuickSearchSex.isEmpty()) {
        CmbfSex->setEditText(a.QuickSearchSex);
        CmbfSex->setEnabled(false);
    }
    CmdSearch->setDefault(true);
    // Runs after every control has its design geometry, since the resizer works from those.
    MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

void FmQuickSrch::Form_Unload()
{
    // Both done and the destructor call this, so the flag keeps the saved values from being
    // written twice.
    if (unloaded_)
        return;
    unloaded_ = true;
    app().SearchCriteria = keptCriteria_;
    app().SearchCount = keptCount_;
}

// Cancel, Select and Escape on the criteria panel all end here, so the shared state is restored
// before the dialog returns its result.
void FmQuickSrch::done(int r)
{
    Form_Unload();
    QDialog::done(r);
}

void FmQuickSrch::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus goes to the name box only on the first show, not each time the dialog is shown again.
    if (firstActivation_) {
        firstActivation_ = false;
        TxtFName->setFocus();
    }
}

void FmQuickSrch::resizeEvent(QResizeEvent* e) { QDialog::resizeEvent(e); }

// Escape on the results panel goes back to the criteria. A second Escape then rejects the dialog.
void FmQuickSrch::reject()
{
    // Escape presses the cancel button of the panel on show; there is no close box.
    if (Results_Shown())
        CmdSRCancel_Click();
    else
        CmdCancel_Click();
}

// Each width is the advance of a run of '#' in the dialog font: 18 for name, 9 for the identifier,
// 10 for breed and 13 for colour. The widths therefore scale with the font.
void FmQuickSrch::Setup_Result_Columns()
{
    const AppState& a = app();
    model_->setHeaders({QStringLiteral("Name"), a.IdLabel1, QStringLiteral("Breed"), a.ColourTerm});
    const QFontMetrics fm(font());
    const int hashes[4] = {18, 9, 10, 13};
    for (int i = 0; i < 4; ++i)
        SList->header()->resizeSection(i, fm.horizontalAdvance(QString(hashes[i], QLatin1Char('#'))));
}

// The values follow the member order of QuickSearchFields, which is not the on-screen order.
// Aggregate initialisation pairs them by position only. Editable combos give their typed text
// through currentText.
QuickSearchFields FmQuickSrch::Fields() const
{
    return {TxtFName->text(),          CmbFArchive->currentText(), TxtFRingNo->text(),
            CmbfSex->currentText(),    CmbFType->currentText(),    cmbFColour->currentText(),
            CmbFStatus->currentText(), TxtfNotes->text()};
}

// The busy guard is released before any focus change or message box.
void FmQuickSrch::CmdSearch_Click()
{
    ui::BusyGuard busy(this);
    const Criteria criteria = Quick_Search_Criteria(Fields());
    // Written even when empty; Form_Unload puts the caller's value back anyway.
    app().SearchCriteria = criteria.text();
    // When nothing was entered, no query runs and the name box gets the focus again, with no
    // message.
    if (criteria.isEmpty()) {
        busy.release();
        TxtFName->setFocus();
        return;
    }
    Run_Search();
    busy.release();
    // SearchCount is set by Run_Search from the rows it read, so a failed query also counts as
    // zero here.
    if (app().SearchCount != 0) {
        setProperty("HelpContextID", 165);
        Show_Search_Results();
    } else {
        ui::MsgBox(QStringLiteral("No Matching Stock Found"), ui::vbInformation);
        TxtFName->setFocus();
    }
}

// Clears the list and the count first, so a failed query leaves an empty list. With no database
// open, the result is marked failed without querying. The rows are sorted ascending on column 0,
// the name, and the return is false on failure.
bool FmQuickSrch::Run_Search()
{
    // The list stays hidden while the model changes; Show_Search_Results shows it again.
    SList->hide();
    model_->clear();
    app().SearchCount = 0;
    QueryResult result;
    if (auto db = vantor::data().StockDatabase) {
        StockQuery q;
        q.stock = Quick_Search_Criteria(Fields());
        result = runStockQuery(*db, q);
    } else {
        result.failed = true;
    }
    // Taken from the rows actually returned, whether or not the query failed.
    app().SearchCount = long(result.rows.size());
    model_->setRows(std::move(result.rows));
    if (model_->rowCount() > 0)
        model_->sortRows(0, Qt::AscendingOrder, false);
    if (result.failed)
        ui::MsgBox(QStringLiteral("Error In Search"), ui::vbOKOnly);
    return !result.failed;
}

// Called only when SearchCount is non-zero, so row 0 exists to select.
void FmQuickSrch::Show_Search_Results()
{
    Sbar->setText(QStringLiteral("Double Click on name to show details or Select"));
    CmdSearch->setDefault(false);
    pbSrchRes->show();
    FrmSearchRes->show();
    PbSearch->hide();
    FrmSearch->hide();
    // Enter now picks the highlighted row; showCriteria moves the default back to Search.
    CmdSelect->setDefault(true);
    Select_Result(0);
    SList->show();
    SList->setFocus();
}

// The model is left as it is; the next Run_Search clears it.
void FmQuickSrch::showCriteria()
{
    pbSrchRes->hide();
    FrmSearchRes->hide();
    PbSearch->show();
    FrmSearch->show();
    CmdSelect->setDefault(false);
    CmdSearch->setDefault(true);
    setProperty("HelpContextID", 160);
}

void FmQuickSrch::CmdSRCancel_Click() { showCriteria(); }

void FmQuickSrch::CmdCancel_Click() { done(QDialog::Rejected); }

// Out-of-range rows, -1 included, clear the selection. A valid row is selected whole and scrolled
// into view.
void FmQuickSrch::Select_Result(int row)
{
    if (row < 0 || row >= model_->rowCount()) {
        SList->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = model_->index(row, 0);
    SList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SList->scrollTo(i);
}

// The list allows single selection only, so this is the one selected row, or -1.
int FmQuickSrch::Selected_Result() const
{
    const QModelIndexList rows = SList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// isHidden reads the widget's own flag, so the answer holds even before the dialog itself is
// shown.
bool FmQuickSrch::Results_Shown() const { return !FrmSearchRes->isHidden(); }

// Writes the chosen number and name to the shared state before done, so the caller reads them once
// the dialog returns.
void FmQuickSrch::CmdSelect_Click()
{
    const int row = Selected_Result();
    if (row < 0) {
        ui::MsgBox(QStringLiteral("No Details Selected"), ui::vbInformation, QStringLiteral("Quick Search"));
        return;
    }
    app().QuickSearchNo = model_->row(row).Number;
    app().QuickSearchName = model_->row(row).Name;
    done(QDialog::Accepted);
}

// Lends CurrentStockNo to the fmStockenq window for the selected animal and puts the earlier value
// back once ShowModal returns.
void FmQuickSrch::SList_DblClick()
{
    const int row = Selected_Result();
    if (row < 0)
        return;
    ui::BusyGuard busy(this);
    AppState& a = app();
    const long kept = a.CurrentStockNo;
    a.CurrentStockNo = model_->row(row).Number;
    ui::ShowModal(QStringLiteral("fmStockenq"), this);
    a.CurrentStockNo = kept;
}

// Each launch makes a new dialog under the given parent.
void Register_Quick_Search()
{
    ui::WindowRegistry::add(QStringLiteral("FmQuickSrch"), QStringLiteral("Quick Search"),
                            [](QWidget* parent) { return new FmQuickSrch(parent); });
}

}  // namespace vantor::search
