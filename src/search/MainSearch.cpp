/*
 * Drives the main window's full stock search over two panels. p_ holds the criteria on stock,
 * diary, pedigree and award tabs. r_ holds a result list that a ResultLoader fills from a worker
 * thread. CmdSearch_Click shows a fresh criteria panel. CmdSearchOk_Click checks dates, builds the
 * diary and award criteria and may walk a pedigree on a background job; searchWithCriteria then
 * builds the stock criteria and Run_Stock_Search starts the loader. Once the first rows are in,
 * Show_Stock_Search_Results switches panels, putting back the last opened row when returning from
 * a record. Printing and previous/next wait through afterListWork, and the Excel copy through a
 * readiness check, until reading and sorting end.
 */
#include "search/MainSearch.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "foundation/NumberedList.h"
#include "foundation/clslvtoExcel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListColumns.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantor::search {

namespace {

const QString NoMatch = QStringLiteral("No Matching Stock Found");
const QString SearchError = QStringLiteral("Error In Search");
// Shown as SearchCriteria when only diary, pedigree or award criteria were given and the stock
// criteria were padded to match every name.
const QString EveryNamed = QStringLiteral("Name LIKE '**'");
const QString Wildcards = QStringLiteral("(* and ? wildcards can be used)");
const QString ResultsHint = QStringLiteral("Click on name to show details or on Column heading to sort");
// %1 takes the percentage the Excel copy reports.
const QString ExcelHint = QStringLiteral("Copying search results to Excel: %1% (Esc stops)");

// Trims only the space character, unlike QString::trimmed, so tabs and line breaks stay: "  Best
// " gives "Best".
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// The edit text is cleared too, so an editable box is left blank whatever its line edit held.
void emptyCombo(QComboBox* box)
{
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(QString());
}

// Gives the first checked option, or 0 when none is checked, so an unset group counts as its first
// option.
int checkedIndex(const QRadioButton* const* options, int count)
{
    for (int i = 0; i < count; ++i)
        if (options[i]->isChecked())
            return i;
    return 0;
}

bool holdsDate(const ui::DateBox* box) { return !MStock::Is_Empty_Date(box->text()); }

}  // namespace

// Holds references only, so the host and both panels must outlive this object. Nothing is wired
// until Connect runs, and a second Connect would connect every handler twice.
MainSearch::MainSearch(SearchHost& host, SearchPanel& panel, SearchResultsPanel& results)
    : host_(host), p_(panel), r_(results)
{
}

void MainSearch::Connect()
{
    // The button itself is the context object, so each connection ends when its button is
    // destroyed.
    auto click = [](QAbstractButton* b, auto fn) { QObject::connect(b, &QAbstractButton::clicked, b, fn); };
    click(p_.CmdSearchOk, [this] { CmdSearchOk_Click(); });
    click(p_.CmdSearchClear, [this] { CmdSearchClear_Click(); });
    click(p_.CmdSearchCancel, [this] { CmdSearchCancel_Click(); });
    QObject::connect(p_.TbSearch, &QTabWidget::currentChanged, p_.TbSearch, [this](int tab) { TbSearch_Click(tab); });
    QObject::connect(p_.CmbSid, &QComboBox::activated, p_.CmbSid, [this] { CmbSid_Click(); });
    // The identifier typed is kept for its type when the user leaves the box.
    ui::On_Leave(*p_.SRingNo, [this](const ui::FocusMove&) { SRingNo_LostFocus(); });
    click(p_.ChkAllSire, [this] { ChkAllSire_Click(); });
    click(p_.ChkAllDam, [this] { ChkAllDam_Click(); });
    for (int i = 0; i < 4; ++i) {
        click(p_.SDOBOpt[i], [this, i] { SDOBOpt_Click(i); });
        click(p_.OptSShowDate[i], [this, i] { OptSShowDate_Click(i); });
    }
    // Uses pressed rather than clicked, so the hint clears as soon as the mouse goes down.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(p_.CmdSearchOk), static_cast<QAbstractButton*>(p_.CmdSearchClear),
                               static_cast<QAbstractButton*>(p_.CmdSearchCancel)})
        QObject::connect(b, &QAbstractButton::pressed, b, [this] { host_.Clear_Status_Hint(); });

    click(r_.CmdSchResCancel, [this] { CmdSchResCancel_Click(); });
    click(r_.CmdSearchResPrint, [this] { CmdSearchResPrint_Click(); });
    click(r_.cmdsearchexcel, [this] { cmdsearchexcel_Click(); });
    click(r_.CmdSearchResExit, [this] { CmdSearchResExit_Click(); });
    QObject::connect(r_.lvSList->horizontalHeader(), &QHeaderView::sectionClicked, r_.lvSList,
                     [this](int c) { lvslist_ColumnClick(c); });
    // Both mouse clicks and activation (Enter) open the selected animal.
    QObject::connect(r_.lvSList, &QAbstractItemView::clicked, r_.lvSList, [this] { lvslist_Click(); });
    QObject::connect(r_.lvSList, &QAbstractItemView::activated, r_.lvSList, [this] { lvslist_Click(); });

    // The list grows while the rest of the rows are read, and a long sort
    // ends later: the count, the status bar and the selection follow.
    ResultLoader& loader = r_.Loader();
    QObject::connect(&loader, &ResultLoader::rowsAdded, r_.lvSList, [this] { Show_Search_Count(); });
    // On the results panel, an empty progress text brings back the usual results hint. While
    // waiting for the first rows, the text shows as it is; at other times it is dropped.
    QObject::connect(&loader, &ResultLoader::progress, r_.lvSList, [this](const QString& text) {
        if (resultsShown_)
            host_.Set_Status_Hint(text.isEmpty() ? ResultsHint : text);
        else if (waitingForRows_)
            host_.Set_Status_Hint(text);
    });
    // While Run_Stock_Search still waits for the first rows, its own callback reports any error,
    // so the message shows here only after that.
    QObject::connect(&loader, &ResultLoader::readingEnded, r_.lvSList, [this] {
        Show_Search_Count();
        if (!waitingForRows_ && !r_.Loader().error().isEmpty())
            ui::MsgBox(SearchError, ui::vbOKOnly);
    });
    // Once a sort ends, the first row is selected, but only while the results panel is up.
    QObject::connect(&loader, &ResultLoader::sorted, r_.lvSList, [this] {
        if (resultsShown_)
            Select_Row(0);
    });
    // A sort that did not end leaves the list in the order it had: the
    // mark and the order kept for the way back say that order.
    QObject::connect(&loader, &ResultLoader::sortStopped, r_.lvSList, [this] {
        ResultListModel& model = r_.Model();
        model.setMark(model.orderColumn(), model.orderOrder());
        ResultSortKey = model.orderColumn();
        ResultSortOrder = model.orderOrder() == Qt::DescendingOrder ? 1 : 0;
    });
}

// SearchCount follows the model even while the results are hidden; the title changes only on the
// results panel. For example, 120 rows read gives "Search Results (120 Found) :".
void MainSearch::Show_Search_Count()
{
    app().SearchCount = r_.Model().rowCount();
    if (!resultsShown_)
        return;
    // A reading stopped before its end found more than it listed.
    if (r_.Loader().stopped())
        r_.FrmSearchRes->setTitle(QStringLiteral("Search Results (%1 listed, the reading was stopped) :")
                                      .arg(app().SearchCount));
    else
        r_.FrmSearchRes->setTitle(QStringLiteral("Search Results (") + QString::number(app().SearchCount) +
                                  QStringLiteral(" Found) :"));
}

// With a second identifier label, the plain label gives way to a combo of two or three identifier
// names, and SRingNo's text is then kept per identifier in SearchIdTexts. With no second label,
// only RingNo is searched.
void MainSearch::Apply_Terminology()
{
    const AppState& a = app();
    p_.LabSSire->setText(a.SireTerm);
    p_.LabSDam->setText(a.DamTerm);
    p_.LabSid->setText(a.IdLabel1);
    p_.LblSColour->setText(a.ColourTerm);
    if (!a.IdLabel2.isEmpty()) {
        p_.CmbSid->clear();
        p_.CmbSid->addItem(a.IdLabel1);
        p_.CmbSid->addItem(a.IdLabel2);
        if (!a.IdLabel3.isEmpty())
            p_.CmbSid->addItem(a.IdLabel3);
        p_.CmbSid->setCurrentIndex(0);
        p_.CmbSid->show();
        p_.LabSid->hide();
    } else {
        p_.CmbSid->hide();
        p_.LabSid->show();
    }
}

// ---- search panel -------------------------------------------------------------

void MainSearch::CmdSearch_Click()
{
    // Opens the search panel afresh. The award lists are marked for filling on the next visit to
    // tab 2, the pedigree choices are rebuilt from the record's sire and dam lists, and every
    // criterion is cleared.
    host_.Leave_Main_Menu();
    host_.Set_Help_Context(110);
    host_.Set_In_Search(true);
    AwardListsFilled = false;

    // The record's sires and dams, sorted together behind the blank entry.
    // Lists kept compactly are merged (each is in order already) and shared;
    // otherwise the texts are shared with the record's lists, not copied.
    const QComboBox* sireBox = host_.Record_Sire_List();
    const QComboBox* damBox = host_.Record_Dam_List();
    // Find may give null, and then the choices are built by copying instead.
    const NumberedListModel* sires = sireBox ? NumberedListModel::Find(*sireBox) : nullptr;
    const NumberedListModel* dams = damBox ? NumberedListModel::Find(*damBox) : nullptr;
    if (sires && dams && sires->inOrder() && dams->inOrder()) {
        QSignalBlocker block(p_.SPedigree);
        // The signals of SPedigree are blocked, so replacing its entries fires no change handler.
        p_.SPedigreeEntries->setMerged(*sires, 0, *dams, 1);
        p_.SPedigree->setCurrentIndex(0);
    } else {
        fillPedigreeChoices();
    }
    {
        // The tab change happens with signals blocked, and the handler is then called once
        // directly.
        QSignalBlocker block(p_.TbSearch);
        p_.TbSearch->setCurrentIndex(0);
    }
    TbSearch_Click(0);
    Clear_Search_Criteria();
    host_.Show_Panel(2);
    p_.Default_Button = p_.CmdSearchOk;
    host_.Set_Cancel_Button(p_.CmdSearchCancel);
    if (!p_.CmbSid->isHidden()) {
        p_.CmbSid->setCurrentIndex(0);
        SearchIdTexts = {};
        p_.SRingNo->clear();
    }
    p_.SName->setFocus();
}

// Copies the sire list from its first entry and the dam list from its second, then sorts them
// case-insensitively. The sort is stable, so equal names keep sire-before-dam order. A blank entry
// numbered -1 goes in front unless the first sorted text is already blank, so index 0 always means
// "no pedigree".
void MainSearch::fillPedigreeChoices()
{
    std::vector<ChoiceListModel::Entry> entries;
    auto take = [&](const QComboBox* box, int from) {
        if (!box)
            return;
        for (int i = from; i < box->count(); ++i)
            entries.push_back({box->itemText(i), box->itemData(i).toLongLong()});
    };
    take(host_.Record_Sire_List(), 0);
    take(host_.Record_Dam_List(), 1);
    std::stable_sort(entries.begin(), entries.end(), [](const ChoiceListModel::Entry& a, const ChoiceListModel::Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    {
        QSignalBlocker block(p_.SPedigree);
        if (entries.empty() || !entries.front().text.trimmed().isEmpty())
            entries.insert(entries.begin(), {QString(), -1});
        p_.SPedigreeEntries->setEntries(std::move(entries));
        p_.SPedigree->setCurrentIndex(0);
    }
}

void MainSearch::Clear_Search_Criteria()
{
    // setChecked does not emit clicked, so the handler is called directly, once, to refill the
    // sire list and clear its choice.
    if (p_.ChkAllSire->isChecked()) {
        {
            QSignalBlocker block(p_.ChkAllSire);
            p_.ChkAllSire->setChecked(false);
        }
        ChkAllSire_Click();
    }
    if (p_.ChkAllDam->isChecked()) {
        {
            QSignalBlocker block(p_.ChkAllDam);
            p_.ChkAllDam->setChecked(false);
        }
        ChkAllDam_Click();
    }
    emptyCombo(p_.SBreeder);
    p_.SGenotype->clear();
    p_.SName->clear();
    p_.SRingNo->clear();
    emptyCombo(p_.SSex);
    emptyCombo(p_.SColour);
    p_.SDOB->setText(QString());
    p_.SToDOB->setText(QString());
    // Again clicked is not emitted, so SDOBOpt_Click(0) is called to hide the to-date box and its
    // label.
    p_.SDOBOpt[0]->setChecked(true);
    SDOBOpt_Click(0);

    emptyCombo(p_.Stype);
    emptyCombo(p_.SStatus);
    p_.SArchive->setCurrentIndex(p_.SArchive->count() > 0 ? 0 : -1);
    p_.SHealth->clear();
    p_.SNotes->clear();

    // SSire and SDam go to no item, while SPedigree goes to index 0, its blank entry.
    p_.SSire->setCurrentIndex(-1);
    p_.SDam->setCurrentIndex(-1);
    p_.SPedigree->setCurrentIndex(p_.SPedigree->count() > 0 ? 0 : -1);

    p_.SDiaryText->clear();
    p_.SDiaryToDate->setText(QString());
    p_.SDiaryFromDate->setText(QString());
    // The second direction option is the default for a pedigree walk.
    p_.OptPedDir[1]->setChecked(true);

    emptyCombo(p_.CmbSShowJudge);
    emptyCombo(p_.CmbSShowAward);
    p_.MskSShowDate->setText(QString());
    p_.MskSToShowDate->setText(QString());
    p_.OptSShowDate[0]->setChecked(true);
    OptSShowDate_Click(0);

    SearchIdTexts = {};
}

void MainSearch::CmdSearchClear_Click()
{
    Clear_Search_Criteria();
    p_.SName->setFocus();
}

void MainSearch::CmdSearchCancel_Click()
{
    host_.Show_Main_Menu();
    host_.Set_In_Search(false);
}

// Only tab 2 needs its lists, filled once per search session. With no database open, the lists
// stay as they are but are still marked filled. On a database error the flag stays false, so the
// next visit to the tab tries again.
void MainSearch::TbSearch_Click(int tab)
{
    if (tab != 2 || AwardListsFilled)
        return;
    if (vantor::data().StockDatabase) {
        try {
            MStock::Fill_Award_Combo(*p_.CmbSShowAward);
            MStock::Fill_Judge_Combo(*p_.CmbSShowJudge);
        } catch (const db::DbError& e) {
            // The lists stay as they are; judge and award can still be typed.
            ui::MsgBox(e.message(), ui::vbExclamation);
            return;
        }
    }
    AwardListsFilled = true;
}

// Shows the text kept for the chosen identifier. Typing A12 under identifier 0 and then choosing 1
// shows SearchIdTexts[1] instead, while A12 stays kept for 0.
void MainSearch::CmbSid_Click()
{
    const int i = p_.CmbSid->currentIndex();
    if (i >= 0 && i < 3)
        p_.SRingNo->setText(SearchIdTexts[std::size_t(i)]);
}

// Stores the box text under the identifier on show. CmbSid_Click reads these slots back, and
// Build_Stock_Criteria searches them.
void MainSearch::SRingNo_LostFocus()
{
    if (p_.CmbSid->isHidden())
        return;
    const int i = p_.CmbSid->currentIndex();
    if (i >= 0 && i < 3)
        SearchIdTexts[std::size_t(i)] = p_.SRingNo->text();
}

// The sire list is refilled either way, so any earlier choice is cleared.
void MainSearch::ChkAllSire_Click()
{
    if (p_.ChkAllSire->isChecked())
        host_.Fill_Search_Sires_All();
    else
        host_.Fill_Sire_Lists();
    p_.SSire->setCurrentIndex(-1);
}

void MainSearch::ChkAllDam_Click()
{
    if (p_.ChkAllDam->isChecked())
        host_.Fill_Search_Dams_All();
    else
        host_.Fill_Dam_Lists();
    p_.SDam->setCurrentIndex(-1);
}

// Option 3 is the date range, the only option that needs the to-date box.
void MainSearch::SDOBOpt_Click(int index)
{
    p_.SToDOB->setVisible(index == 3);
    p_.SLToDOB->setVisible(index == 3);
}

void MainSearch::OptSShowDate_Click(int index)
{
    p_.MskSToShowDate->setVisible(index == 3);
    p_.LblToShowDate->setVisible(index == 3);
}

// Finds the control by object name; fields that take wildcards get the note appended. SName gives
// "Enter Name  (* and ? wildcards can be used)". An unknown name gives an empty string, which
// Field_GotFocus ignores, leaving the previous hint on show.
QString MainSearch::Field_Hint(const QString& controlName)
{
    struct Hint {
        const char* control;
        const char* text;
        bool wildcards;
    };
    static const Hint hints[] = {
        {"SName", "Enter Name  ", true},
        {"SRingNo", "Enter Ring Number  ", true},
        {"SSex", "Select Sex ", false},
        {"Stype", "Select or Enter Type  ", true},
        {"SColour", "Select or Enter Colour  ", true},
        {"SDOB", "Enter Date of birth", false},
        {"SDOBOpt", "Select the search criteria for the Date of Birth", false},
        {"SToDOB", "Enter To Date for Range", false},
        {"SBreeder", "Select or Enter Breeder  ", true},
        {"SGenotype", "Select or Enter Genotype ", true},
        {"SStatus", "Select or Enter Status  ", true},
        {"SArchive", "Select Archive ", false},
        {"SSire", "Select Sire ", false},
        {"SDam", "Select Dam ", false},
        {"ChkAllSire", "Include Archived Sires for Selection", false},
        {"ChkAllDam", "Include Archived Dams for Selection", false},
        {"SHealth", "Enter Health subject ", true},
        {"SNotes", "Enter Notes  ", true},
        {"SDiaryText", "Enter Diary Text ", true},
        {"SDiaryFromDate", "Enter Date to search Diary from", false},
        {"SDiaryToDate", "Enter Date to search Diary to", false},
        {"SPedigree", "Select Animal whose pedigree is to be searched", false},
        {"MskSShowDate", "Enter Show Date", false},
        {"MskSToShowDate", "Enter To Show Date for Range", false},
        {"OptSShowDate", "Select the search criteria for the Show Date", false},
        {"CmbSShowJudge", "Select or Enter Judge ", true},
        {"CmbSShowAward", "Select or Enter Award ", true},
    };
    for (const Hint& h : hints)
        if (controlName == QLatin1String(h.control))
            return QString::fromLatin1(h.text) + (h.wildcards ? Wildcards : QString());
    return QString();
}

void MainSearch::Field_GotFocus(QWidget* field)
{
    if (!field)
        return;
    const QString hint = Field_Hint(field->objectName());
    if (!hint.isEmpty())
        host_.Set_Status_Hint(hint);
}

// ---- criteria ---------------------------------------------------------------------

void MainSearch::addDateClause(Criteria& c, const QString& column, const QString& text, Op op) const
{
    c.addDate(column, MStock::Parse_Date(text), op);
}

// Not const, because it stores the identifier text on show and records the chosen sire and dam.
// Name, identifiers, notes and health go through Wildcard_Text; the other texts go as typed.
Criteria MainSearch::Build_Stock_Criteria()
{
    Criteria c;
    c.addText(QStringLiteral("Type"), p_.Stype->currentText());
    c.addText(QStringLiteral("Colour"), p_.SColour->currentText());
    c.addText(QStringLiteral("Status"), p_.SStatus->currentText());
    c.addText(QStringLiteral("Breeder"), p_.SBreeder->currentText());
    c.addText(QStringLiteral("Sex"), p_.SSex->currentText());
    c.addText(QStringLiteral("Archive"), p_.SArchive->currentText());
    c.addText(QStringLiteral("Name"), MStock::Wildcard_Text(p_.SName->text()));
    if (p_.CmbSid->isHidden()) {
        c.addText(QStringLiteral("RingNo"), MStock::Wildcard_Text(p_.SRingNo->text()));
    } else {
        SRingNo_LostFocus();  // the text on show counts for its type
        const char* columns[3] = {"RingNo", "Id2", "Id3"};
        for (int i = 0; i < 3; ++i)
            if (!SearchIdTexts[std::size_t(i)].isEmpty())
                c.addText(QString::fromLatin1(columns[i]), MStock::Wildcard_Text(SearchIdTexts[std::size_t(i)]));
    }
    // The last value is reset to 0 first, so restoreParent leaves the box alone when no parent was
    // chosen. Index 0 counts as no choice.
    auto parent = [&](QComboBox* box, const char* column, long& last) {
        last = 0;
        if (box->currentIndex() > 0) {
            last = long(box->currentData().toLongLong());
            c.addNumber(QString::fromLatin1(column), last);
        }
    };
    parent(p_.SSire, "Sire", LastSearchSire);
    parent(p_.SDam, "Dam", LastSearchDam);
    // Options 0, 1 and 2 give Equal, Less and Greater on the date. Option 3 gives a range whose
    // ends are each optional, so one filled end gives a one-sided bound.
    const int dobOption = checkedIndex(p_.SDOBOpt.data(), 4);
    if (dobOption == 3) {
        if (holdsDate(p_.SDOB))
            addDateClause(c, QStringLiteral("DOB"), p_.SDOB->text(), Op::GreaterEqual);
        if (holdsDate(p_.SToDOB))
            addDateClause(c, QStringLiteral("DOB"), p_.SToDOB->text(), Op::LessEqual);
    } else if (holdsDate(p_.SDOB)) {
        const Op ops[3] = {Op::Equal, Op::Less, Op::Greater};
        addDateClause(c, QStringLiteral("DOB"), p_.SDOB->text(), ops[dobOption]);
    }
    c.addText(QStringLiteral("Notes"), MStock::Wildcard_Text(p_.SNotes->text()));
    c.addText(QStringLiteral("Health"), MStock::Wildcard_Text(p_.SHealth->text()));
    c.addText(QStringLiteral("Genotype"), p_.SGenotype->text());
    return c;
}

Criteria MainSearch::Build_Diary_Criteria() const
{
    Criteria c;
    c.addText(QStringLiteral("Notes"), MStock::Wildcard_Text(p_.SDiaryText->text()));
    if (holdsDate(p_.SDiaryFromDate))
        addDateClause(c, QStringLiteral("Date"), p_.SDiaryFromDate->text(), Op::GreaterEqual);
    if (holdsDate(p_.SDiaryToDate))
        addDateClause(c, QStringLiteral("Date"), p_.SDiaryToDate->text(), Op::LessEqual);
    return c;
}

Criteria MainSearch::Build_Award_Criteria() const
{
    Criteria c;
    c.addText(QStringLiteral("Judge"), p_.CmbSShowJudge->currentText());
    c.addText(QStringLiteral("Award"), p_.CmbSShowAward->currentText());
    const int option = checkedIndex(p_.OptSShowDate.data(), 4);
    if (option == 3) {
        if (holdsDate(p_.MskSShowDate))
            addDateClause(c, QStringLiteral("Date"), p_.MskSShowDate->text(), Op::GreaterEqual);
        if (holdsDate(p_.MskSToShowDate))
            addDateClause(c, QStringLiteral("Date"), p_.MskSToShowDate->text(), Op::LessEqual);
    } else if (holdsDate(p_.MskSShowDate)) {
        const Op ops[3] = {Op::Equal, Op::Less, Op::Greater};
        addDateClause(c, QStringLiteral("Date"), p_.MskSShowDate->text(), ops[option]);
    }
    return c;
}

// ---- running ------------------------------------------------------------------------

bool MainSearch::checkDates()
{
    // Stops at the first box whose text is not a valid date, brings it into view (range option or
    // tab) and focuses it. The result is true only when every box passes.
    for (ui::DateBox* box : p_.Date_Boxes()) {
        if (MStock::Valid_Date(box->text()))
            continue;
        // A box out of sight is brought into view before it takes the focus.
        if (box == p_.SToDOB && !p_.SDOBOpt[3]->isChecked()) {
            p_.SDOBOpt[3]->setChecked(true);
            SDOBOpt_Click(3);
        } else if (box == p_.MskSToShowDate && !p_.OptSShowDate[3]->isChecked()) {
            p_.OptSShowDate[3]->setChecked(true);
            OptSShowDate_Click(3);
        }
        if (box == p_.SDiaryFromDate || box == p_.SDiaryToDate)
            p_.TbSearch->setCurrentIndex(0);
        else if (box == p_.MskSShowDate || box == p_.MskSToShowDate)
            p_.TbSearch->setCurrentIndex(2);
        box->setFocus();
        return false;
    }
    return true;
}

void MainSearch::CmdSearchOk_Click()
{
    resultsShown_ = false;
    // Cleared before Setup_Search_Result_Columns, which skips its work while returning to results,
    // so a new search always resets headers, widths and sort mark.
    host_.Set_Return_To_Results(false);
    ResultSortKey = 0;
    ResultSortOrder = 0;
    Setup_Search_Result_Columns();

    // Checked before any criteria or state change, so a bad date leaves everything as it was.
    if (!checkDates())
        return;

    // Trimmed in the box itself, so the user sees the text that is searched.
    p_.SDiaryText->setText(trimBlanks(p_.SDiaryText->text()));
    if (!p_.SDiaryText->text().isEmpty())
        DiaryCriteria = Build_Diary_Criteria();
    else
        DiaryCriteria.clear();

    p_.CmbSShowJudge->setEditText(trimBlanks(p_.CmbSShowJudge->currentText()));
    p_.CmbSShowAward->setEditText(trimBlanks(p_.CmbSShowAward->currentText()));
    // Award criteria are built when any of show date, judge or award was given.
    if (holdsDate(p_.MskSShowDate) || !p_.CmbSShowJudge->currentText().isEmpty() ||
        !p_.CmbSShowAward->currentText().isEmpty())
        AwardCriteria = Build_Award_Criteria();
    else
        AwardCriteria.clear();

    // Busy from here until the results show or the search ends otherwise.
    host_.Set_Form_Enabled(false);
    PedigreeSearchSet.clear();
    pedigreeMembers_.clear();
    // Index 0 is the blank entry, so any other index starts a pedigree walk.
    PedigreeSearchOn = p_.SPedigree->currentIndex() > 0;
    if (!PedigreeSearchOn) {
        searchWithCriteria();
        return;
    }
    const auto db = vantor::data().StockDatabase;
    if (!db) {
        host_.Set_Form_Enabled(true);
        ui::MsgBox(SearchError, ui::vbOKOnly);
        return;
    }
    // The pedigree is walked beside the window, on a connection of its own
    // (the window's own changes are in the file: it commits every change);
    // the search goes on when the walk ends. Esc, the window's close and the
    // program's end stop it, and the search with it.
    const long chosen = long(p_.SPedigree->currentData().toLongLong());
    // The direction is the index of the checked option, or 0 when none is checked.
    const auto direction = PedigreeDirection(checkedIndex(p_.OptPedDir.data(), 3));
    struct Walk {
        std::vector<long> set;
        bool failed = false;
    };
    // Shared between the job and its completion callback, so it lives until whichever finishes
    // last. The job itself captures no pointer to this object.
    auto walk = std::make_shared<Walk>();
    // The worker opens its own connection from this path rather than sharing the window's database
    // object.
    const QString path = db->path();
    const bool started = ui::StartJob(
        {host_.Form(), QStringLiteral("Finding the pedigree"),
         [this](const QString& line) { host_.Set_Status_Hint(line); }},
        [walk, path, chosen, direction](ui::JobControl& job) {
            try {
                const auto own = db::Database::open(path, true);
                PedigreeLookups lookups = databaseLookups(*own);
                // Lets Esc or closing stop the walk part way.
                lookups.stop = &job.stopFlag();
                walk->set = Build_Pedigree_Search_Set(chosen, direction, lookups);
            } catch (const db::DbError&) {
                // The walk could not read the register: reported as the search's failure.
                walk->failed = true;
            }
        },
        [this, walk](ui::JobOutcome outcome, const QString&) {
            host_.Clear_Status_Hint();
            // A stopped walk ends quietly; any other failure shows the search error. Either way
            // the form is re-enabled.
            if (outcome != ui::JobOutcome::Finished || walk->failed) {
                host_.Set_Form_Enabled(true);
                if (outcome != ui::JobOutcome::Stopped)
                    ui::MsgBox(SearchError, ui::vbOKOnly);
                return;
            }
            PedigreeSearchSet = std::move(walk->set);
            // The first element of the walked set is left out of pedigreeMembers_, which the query
            // then searches.
            pedigreeMembers_.insert(PedigreeSearchSet.begin() + 1, PedigreeSearchSet.end());
            searchWithCriteria();
        });
    // When the job never started, no callback will re-enable the form, so this does.
    if (!started)
        host_.Set_Form_Enabled(true);
}

void MainSearch::searchWithCriteria()
{
    StockCriteria = Build_Stock_Criteria();
    GenotypePattern = p_.SGenotype->text();
    app().SearchCriteria = StockCriteria.text();
    // With no stock criteria but some diary, pedigree or award criteria, Name is matched against
    // "**" so every named animal is a candidate. With no criteria at all, nothing runs.
    if (StockCriteria.isEmpty()) {
        if (DiaryCriteria.isEmpty() && !PedigreeSearchOn && AwardCriteria.isEmpty()) {
            host_.Set_Form_Enabled(true);
            p_.SName->setFocus();
            return;
        }
        StockCriteria.addText(QStringLiteral("Name"), QStringLiteral("**"));
        app().SearchCriteria = EveryNamed;
    }

    host_.Set_Return_To_Results(false);
    Run_Stock_Search([this] {
        if (app().SearchCount != 0) {
            Show_Stock_Search_Results();
        } else {
            ui::MsgBox(NoMatch, ui::vbInformation);
            host_.Set_Form_Enabled(true);
            p_.SName->setFocus();
        }
    });
}

// then runs once the first rows are in, or at once when no database is open. SearchCount is zeroed
// first, so then sees 0 in that case.
void MainSearch::Run_Stock_Search(std::function<void()> then)
{
    r_.lvSList->hide();
    app().SearchCount = 0;
    host_.Set_Form_Enabled(false);
    ResultLoader& loader = r_.Loader();
    loader.clear();

    const auto db = vantor::data().StockDatabase;
    if (!db) {
        host_.Set_Form_Enabled(true);
        ui::MsgBox(SearchError, ui::vbOKOnly);
        if (then)
            then();
        return;
    }
    StockQuery q;
    q.stock = StockCriteria;
    q.genotype = GenotypePattern;
    // Points at the member set, which stays valid as long as this object does.
    q.pedigree = PedigreeSearchOn ? &pedigreeMembers_ : nullptr;
    q.diary = DiaryCriteria;
    q.award = AwardCriteria;
    // The rows are read on a worker thread of their own; the search goes on
    // once the first of them are in (the rest follow into the shown list).
    // What the window's own connection wrote is in the file: it commits
    // every change.
    loader.startReading(db->path(), q);
    // A query that sorts many rows before its first one keeps the window
    // waiting a while: the status bar says so meanwhile.
    waitingForRows_ = true;
    host_.Set_Status_Hint(loader.progressText());
    // The context is the list view, so the callback is dropped if the list goes first.
    loader.afterFirstRows(r_.lvSList, [this, then = std::move(then)] {
        ResultLoader& loader = r_.Loader();
        waitingForRows_ = false;
        app().SearchCount = r_.Model().rowCount();
        // No rows means no list will take over the status bar, so the waiting text is cleared.
        if (app().SearchCount == 0)
            host_.Clear_Status_Hint();
        host_.Set_Form_Enabled(true);
        // If reading is still running, the error is left for readingEnded, which reports it now
        // that waitingForRows_ is false.
        if (!loader.reading() && !loader.error().isEmpty())
            ui::MsgBox(SearchError, ui::vbOKOnly);
        if (then)
            then();
    });
}

void MainSearch::Show_Stock_Search_Results(std::function<void()> then)
{
    resultsShown_ = true;
    ResultLoader& loader = r_.Loader();
    host_.Set_Help_Context(120);
    host_.Set_Status_Hint(loader.busy() ? loader.progressText() : ResultsHint);
    Show_Search_Count();
    // No default button on the results panel, so Enter in the list does not trigger a search.
    p_.Default_Button = nullptr;
    host_.Show_Panel(3);
    r_.cmdsearchexcel->setEnabled(app().ExcelAvailable);
    host_.Set_Cancel_Button(r_.CmdSchResCancel);

    // The list is hidden while it is fitted and its row chosen, and shown
    // once, as it ends up.
    r_.lvSList->hide();
    auto showRow = [this, then = std::move(then)](int row) {
        Select_Row(row);
        r_.lvSList->show();
        r_.lvSList->setFocus();
        if (then)
            then();
    };
    // A new search only fits the columns and selects row 0.
    if (!host_.Return_To_Results()) {
        Fit_Search_Result_Columns();
        showRow(0);
        return;
    }
    // The row last opened is found in the whole list, in the order the
    // user chose: the rows still being read and the sort are waited for.
    afterListWork([this, showRow] {
        ResultListModel& model = r_.Model();
        // ResultIndex is 1-based: with 25 rows a stored 40 becomes 25, so row 24 is selected. With
        // no rows it becomes 1.
        ResultIndex = std::clamp(ResultIndex, 1, std::max(1, model.rowCount()));
        const Qt::SortOrder order = ResultSortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        // A sort starts only when the list's order differs from the one the user chose; the second
        // wait below covers that sort.
        if (model.orderColumn() != ResultSortKey || model.orderOrder() != order)
            r_.Loader().startSort(ResultSortKey, order);
        afterListWork([this, showRow] { showRow(ResultIndex - 1); });
    });
}

// Runs then at once when the loader is idle. Otherwise the form is disabled until the loader's
// work ends, then re-enabled before then runs.
void MainSearch::afterListWork(std::function<void()> then)
{
    ResultLoader& loader = r_.Loader();
    if (!loader.busy() && !loader.sorting()) {
        then();
        return;
    }
    host_.Set_Form_Enabled(false);
    loader.afterWork(r_.lvSList, [this, then = std::move(then)] {
        host_.Set_Form_Enabled(true);
        then();
    });
}

// ---- result list ----------------------------------------------------------------------

void MainSearch::Setup_Search_Result_Columns()
{
    // Returning to results keeps the user's headers, widths and sort mark.
    if (host_.Return_To_Results())
        return;
    const AppState& a = app();
    ResultListModel& model = r_.Model();
    model.setHeaders({QStringLiteral("Name"), a.IdLabel1, QStringLiteral("Sex"), QStringLiteral("DOB"),
                      QStringLiteral("Breed"), a.ColourTerm});
    model.setMark(0, Qt::AscendingOrder);

    QHeaderView* h = r_.lvSList->horizontalHeader();
    const QFontMetrics fm(r_.lvSList->font());
    // A fixed width stands in while the viewport has no width yet.
    const int width = r_.lvSList->viewport()->width() > 0 ? r_.lvSList->width() : 606;
    const int pad = fm.horizontalAdvance(QLatin1Char('M'));
    // The sex column is sized to the wider of the two sex terms, plus one 'M' of padding.
    const QString sex = fm.horizontalAdvance(a.MaleTerm) > fm.horizontalAdvance(a.FemaleTerm) ? a.MaleTerm : a.FemaleTerm;
    const int widths[6] = {0,
                           width / 8,
                           fm.horizontalAdvance(sex) + pad,
                           fm.horizontalAdvance(MStock::Format_Date(QDate::currentDate())) + pad,
                           width / 8,
                           width / 8};
    int used = 0;
    for (int i = 1; i < 6; ++i) {
        h->resizeSection(i, widths[i]);
        used += widths[i];
    }
    // The name column takes the rest, but never less than six 'M' widths. With width 800 and pad
    // 10, three columns of 100 plus sex 60 and date 80 use 440, so name gets max(60, 316) = 316.
    h->resizeSection(0, std::max(pad * 6, width - 44 - used));
}

void MainSearch::Fit_Search_Result_Columns()
{
    // The name column takes what the others leave.
    ui::Fit_List_Columns(*r_.lvSList, *r_.lvSList->horizontalHeader(), 0);
}

int MainSearch::Selected_Row() const
{
    const QModelIndexList rows = r_.lvSList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void MainSearch::Select_Row(int row)
{
    ResultListModel& model = r_.Model();
    if (row < 0 || row >= model.rowCount()) {
        r_.lvSList->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = model.index(row, 0);
    r_.lvSList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    r_.lvSList->scrollTo(i);
}

// Clicking the column already sorted ascending gives descending. Any other click, the descending
// column included, gives ascending.
void MainSearch::lvslist_ColumnClick(int column)
{
    ResultListModel& model = r_.Model();
    if (column < 0 || column >= model.columnCount())
        return;
    const bool descending = column == ResultSortKey && ResultSortOrder == 0;
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The mark shows the sort at once; a long sort puts its rows in place
    // when it ends (the status bar shows how far it is), then the first
    // row is selected.
    model.setMark(column, order);
    ResultSortKey = column;
    ResultSortOrder = descending ? 1 : 0;
    r_.Loader().startSort(column, order);
}

void MainSearch::lvslist_Click()
{
    const int row = Selected_Row();
    if (row < 0)
        return;
    // The number is read before any sort moves the rows, so the same animal is found again by
    // Row_Of.
    const long number = r_.Model().number(row);
    if (!r_.Loader().sorting()) {
        openResult(row, number);
        return;
    }
    // The animal clicked is opened, at its place in the order the sort in
    // hand gives.
    afterListWork([this, number] {
        const int at = Row_Of(number);
        if (at < 0)
            return;
        Select_Row(at);
        openResult(at, number);
    });
}

// ResultIndex is stored 1-based for Show_Stock_Search_Results on the way back. resultsShown_ goes
// false, so loader signals stop changing the title and hint while the record shows.
void MainSearch::openResult(int row, long number)
{
    resultsShown_ = false;
    ResultIndex = row + 1;
    host_.Set_Results_Changed(false);
    host_.Show_Result_Bar(true);
    host_.Clear_Status_Hint();
    if (host_.Show_Search_Result_Record(number))
        host_.Set_Help_Context(30);  // the animal shows as when browsing
}

// A linear scan of the rows in their current order; -1 when the number is absent.
int MainSearch::Row_Of(long number) const
{
    const ResultRows& rows = r_.Model().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows.number(i) == number)
            return int(i);
    return -1;
}

// Index 1 steps to the next row and 0 to the previous, staying put at either end. With nothing
// selected, current is 0, so next opens row 0 and previous does nothing.
void MainSearch::CmdDataSearch_Click(int index)
{
    // Previous and next follow the order the user chose.
    afterListWork([this, index] {
        const int rows = r_.Model().rowCount();
        const int current = Selected_Row() + 1;
        int p = current;
        if (index == 1 && p < rows)
            ++p;
        else if (index == 0 && p > 1)
            --p;
        if (p != current && p >= 1) {
            Select_Row(p - 1);
            lvslist_Click();
        }
    });
}

// 0 means no parent was chosen, and the box stays as it is. A number not in the list leaves the
// first entry chosen.
void MainSearch::restoreParent(QComboBox* box, long number)
{
    if (number == 0)
        return;
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toLongLong() == number) {
            box->setCurrentIndex(i);
            break;
        }
}

void MainSearch::CmdSchResCancel_Click()
{
    host_.Set_Help_Context(110);
    host_.Show_Panel(2);
    resultsShown_ = false;
    // Drops the loaded rows; the next search reads afresh.
    r_.Loader().clear();
    p_.Default_Button = p_.CmdSearchOk;
    host_.Set_Cancel_Button(p_.CmdSearchCancel);
    // The sire and dam of the last search are found again by number, not by list position.
    restoreParent(p_.SSire, LastSearchSire);
    restoreParent(p_.SDam, LastSearchDam);
}

// ---- output ----------------------------------------------------------------------------

namespace {

// x is a position on the 400-wide scale set in Print_Search_Results; the two limits go to
// Print_Text_To_Width for heading and row cells.
struct PrintColumn {
    double x;
    int headingLimit;
    int rowLimit;
};
const PrintColumn PrintColumns[6] = {{4, 140, 150}, {158, 50, 52}, {212, 25, 25},
                                     {240, 23, 31}, {273, 62, 58}, {334, 62, 62}};

// Draws the frame, the title and two rules, with the column headings between them, and leaves the
// current Y at 40, where rows begin.
void printHeader(print::PrintSurface& p)
{
    p.setDrawWidth(4);
    p.box(2, 2, 398, 498, QColor(Qt::black));
    p.setDrawWidth(3);
    p.line(1, 24, 399, 24, QColor(Qt::black));
    p.line(1, 38, 399, 38, QColor(Qt::black));
    p.setFontSize(20);
    p.setFontBold(true);
    p.setCurrentX(4);
    p.setCurrentY(3);
    p.printLine(QStringLiteral("Search Results List"));
    p.setFontSize(11);
    p.setCurrentY(25);
    const QString headings[6] = {QStringLiteral("Name"), app().IdLabel1, QStringLiteral("Sex"),
                                 QStringLiteral("DOB"),  QStringLiteral("Breed"), QStringLiteral("Colour")};
    for (int i = 0; i < 6; ++i) {
        p.setCurrentX(PrintColumns[i].x);
        MStock::Print_Text_To_Width(p, headings[i], PrintColumns[i].headingLimit);
    }
    p.setFontBold(false);
    p.setCurrentY(40);
}

}  // namespace

// Starting Y at 500 forces a header before the first row. Rows are fetched in batches of up to
// PrintBatchRows, and a failed or empty fetch ends the printout with false. Before each page after
// the first, page is given the rows done so far, and a false from it stops the printout.
bool MainSearch::Print_Search_Results(print::PrintSurface& p, int rowCount, const PrintRows& rows,
                                      const std::function<bool(int rowsDone)>& page)
{
    p.setOrientation(print::Orientation::Landscape);
    MStock::Reset_Printer_Font(p);
    p.setFontSize(11);
    p.setScale(0, 0, 400, 500);
    p.setCurrentY(500);
    std::vector<PrintRow> batch;
    int batchFirst = 0;
    bool first = true;
    for (int row = 0; row < rowCount; ++row) {
        if (row - batchFirst >= int(batch.size())) {
            batch.clear();
            batchFirst = row;
            if (!rows(row, std::min(PrintBatchRows, rowCount - row), batch) || batch.empty())
                return false;
        }
        if (p.currentY() > 490) {
            if (!first && page && !page(row))
                return false;
            if (!first)
                p.newPage();
            first = false;
            printHeader(p);
        }
        // Each cell is printed at the same y; printLine then moves down one line for the next row.
        const PrintRow& cells = batch[std::size_t(row - batchFirst)];
        const double y = p.currentY();
        for (int c = 0; c < 6; ++c) {
            p.setCurrentX(PrintColumns[c].x);
            p.setCurrentY(y);
            MStock::Print_Text_To_Width(p, cells[std::size_t(c)], PrintColumns[c].rowLimit);
        }
        p.printLine();
    }
    return true;
}

namespace {

// Clamps to the rows the model has: first 90 and count 20 with 100 rows copies 10.
void copyRows(const ResultListModel& model, int first, int count, std::vector<MainSearch::PrintRow>& out)
{
    const int end = std::min(model.rowCount(), first + count);
    out.reserve(std::size_t(std::max(0, end - first)));
    for (int row = first; row < end; ++row) {
        MainSearch::PrintRow& cells = out.emplace_back();
        for (int c = 0; c < 6; ++c)
            cells[std::size_t(c)] = model.cellText(row, c);
    }
}

// A batch of rows copied from the list on the windows' thread for the
// worker that draws them.
struct RowBatch {
    std::mutex lock;
    std::condition_variable copied;
    bool done = false;
    std::vector<MainSearch::PrintRow> rows;
};

// Asks the windows' thread for the rows and waits for them, looking every
// few milliseconds whether the job is to stop (the end may be waiting for
// this thread without running the event loop). False when stopped.
bool rowsFromList(const ResultListModel& model, int first, int count, std::vector<MainSearch::PrintRow>& out,
                  const ui::JobControl& job)
{
    // Shared, so the queued copy can still write its result after this thread has returned on a
    // stop.
    auto batch = std::make_shared<RowBatch>();
    const ResultListModel* list = &model;
    // Queued to the list: dropped with it.
    QMetaObject::invokeMethod(
        const_cast<ResultListModel*>(list),
        [batch, list, first, count] {
            std::vector<MainSearch::PrintRow> rows;
            copyRows(*list, first, count, rows);
            const std::lock_guard<std::mutex> hold(batch->lock);
            batch->rows = std::move(rows);
            batch->done = true;
            batch->copied.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> hold(batch->lock);
    while (!batch->done) {
        if (job.stopRequested())
            return false;
        // The wait wakes every 10 ms to look at the stop request even if no copy ever comes.
        batch->copied.wait_for(hold, std::chrono::milliseconds(10));
    }
    out = std::move(batch->rows);
    return true;
}

}  // namespace

// Copies rows on the calling thread, straight from the model, for the whole list in its current
// order.
bool MainSearch::Print_Search_Results(print::PrintSurface& p, const std::function<bool(int rowsDone)>& page)
{
    const ResultListModel& model = r_.Model();
    return Print_Search_Results(
        p, model.rowCount(),
        [&model](int first, int count, std::vector<PrintRow>& out) {
            copyRows(model, first, count, out);
            return true;
        },
        page);
}

void MainSearch::CmdSearchResPrint_Click()
{
    // The whole list, in the order the user chose.
    afterListWork([this] { printList(); });
}

// Runs on a job. Printout_Step returning true ends the printout, and the final step with rows of
// rows is reported only when every row printed.
void MainSearch::printList()
{
    const ResultListModel& model = r_.Model();
    const int rows = model.rowCount();
    print::PrintSurface& p = print::printer();
    MStock::Run_Printout(p,
                         {host_.Form(), QStringLiteral("Printing search results"),
                          [this](const QString& line) { host_.Set_Status_Hint(line); }},
                         [this, &p, &model, rows](ui::JobControl& job) {
                             if (MStock::Printout_Step(job, 0, rows))
                                 return;
                             const bool whole = Print_Search_Results(
                                 p, rows,
                                 [&](int first, int count, std::vector<PrintRow>& out) {
                                     return rowsFromList(model, first, count, out, job);
                                 },
                                 [&](int done) { return !MStock::Printout_Step(job, done, rows); });
                             if (whole)
                                 MStock::Printout_Step(job, rows, rows);
                         },
                         [this](MStock::PrintoutEnd) { host_.Set_Status_Hint(ResultsHint); });
}

void MainSearch::cmdsearchexcel_Click()
{
    clslvtoExcel& x = ExcelExport();
    x.Heading(QStringLiteral("Search Results"));
    // The export reads the list model as it stands; the readiness check below holds the writing
    // until reading and sorting end.
    x.listviewA(r_.Model().exportModel());
    // The copy is a job from the click on (Esc stops it even while the list
    // is still being read or sorted); its rows are written off the window's
    // thread once the list is complete, and the status bar shows how far.
    const ResultLoader& loader = r_.Loader();
    x.CreateExcel(
        host_.Form(), [this](int percent) { host_.Set_Status_Hint(ExcelHint.arg(percent)); },
        [this](const ExcelResult& result) {
            host_.Set_Status_Hint(ResultsHint);
            showExcelFailure(result);
        },
        [&loader] { return !loader.busy() && !loader.sorting(); });
}

void MainSearch::CmdSearchResExit_Click()
{
    // Leaving the search: the rows not read yet are not wanted.
    resultsShown_ = false;
    // Stopping the loader before leaving keeps it from updating a results panel that is no longer
    // shown.
    r_.Loader().stop();
    host_.Show_Main_Menu();
    host_.Set_In_Search(false);
}

}  // namespace vantor::search
