#pragma once
// The main window's search: entering the search panel, its fields and
// their hints, building the criteria, running the search with its
// genotype, pedigree, diary and award tests, the result list (sorting,
// opening a result, previous and next), printing and exporting the list,
// and the ways back.
//
// MainSearch works on the two search panels (SearchPanels.h) and reaches
// the main window and its record panel through SearchHost, which the main
// window implements; the search does not depend on the record panel's code.
//
// The search state stays between the panels: the criteria of the last
// search run again when the user comes back from an opened result after a
// save, or after a delete, with the sort and the selection restored as far
// as the rows allow.

#include "foundation/PanelHost.h"
#include "search/Criteria.h"
#include "search/PedigreeSet.h"

#include <QString>

#include <array>
#include <functional>
#include <unordered_set>
#include <vector>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace vantor::print {
class PrintSurface;
}

namespace vantor::search {

class SearchPanel;
class SearchResultsPanel;

class SearchHost : public PanelHost {
public:

    // The record panel's sire and dam lists (unarchived animals).
    virtual const QComboBox* Record_Sire_List() = 0;
    virtual const QComboBox* Record_Dam_List() = 0;
    // Refill the record's sire (dam) list and copy it into SSire (SDam);
    // the _All forms fill SSire (SDam) alone with every named male (female).
    virtual void Fill_Sire_Lists() = 0;
    virtual void Fill_Dam_Lists() = 0;
    virtual void Fill_Search_Sires_All() = 0;
    virtual void Fill_Search_Dams_All() = 0;

    // The flags the record panel shares with the search.
    virtual bool In_Search() const = 0;
    virtual void Set_In_Search(bool on) = 0;
    virtual bool Results_Changed() const = 0;
    virtual void Set_Results_Changed(bool on) = 0;
    virtual bool Return_To_Results() const = 0;
    virtual void Set_Return_To_Results(bool on) = 0;

    // Shows the animal on the record panel in view mode, with its "&Back"
    // as the default and cancel button; false (nothing changed) when no
    // animal has the number.
    virtual bool Show_Search_Result_Record(long number) = 0;
    // The previous/next bar over the record panel.
    virtual void Show_Result_Bar(bool visible) = 0;
};

class MainSearch {
public:
    MainSearch(SearchHost& host, SearchPanel& panel, SearchResultsPanel& results);

    // Wires the panels' controls to the handlers below.
    void Connect();

    // Terms and labels of the open type on the panels' captions.
    void Apply_Terminology();

    // ---- search panel -------------------------------------------------------
    void CmdSearch_Click();
    void Clear_Search_Criteria();
    void CmdSearchClear_Click();
    void CmdSearchCancel_Click();
    void TbSearch_Click(int tab);  // 0 Diary, 1 Pedigree, 2 Awards
    void CmbSid_Click();
    void SRingNo_LostFocus();
    void ChkAllSire_Click();
    void ChkAllDam_Click();
    void SDOBOpt_Click(int index);
    void OptSShowDate_Click(int index);
    // The hint of a field of the search panel; empty for none.
    static QString Field_Hint(const QString& controlName);
    void Field_GotFocus(QWidget* field);

    // ---- running ----------------------------------------------------------------
    void CmdSearchOk_Click();
    Criteria Build_Stock_Criteria();
    Criteria Build_Diary_Criteria() const;
    Criteria Build_Award_Criteria() const;
    // Starts reading the rows found into the result list and returns at
    // once, the window busy. Once the first rows are in (or all, for a short
    // list) SearchCount holds their count, the window is usable again and
    // `then` runs; the rest follow into the list as it shows.
    void Run_Stock_Search(std::function<void()> then = {});
    // Shows the result list. Back from an opened result (Return_To_Results)
    // the row last opened is found in the whole list, in the order chosen:
    // the rows still being read and the sort are waited for first, the
    // window busy. `then` runs once the list is on show.
    void Show_Stock_Search_Results(std::function<void()> then = {});
    // The count of the rows in the list, in SearchCount and the caption.
    void Show_Search_Count();

    // ---- result list ------------------------------------------------------------
    void Setup_Search_Result_Columns();
    // Sizes the columns of a new result to their texts where the list has
    // room for them; the name column takes what is left.
    void Fit_Search_Result_Columns();
    void lvslist_ColumnClick(int column);
    void lvslist_Click();
    void CmdDataSearch_Click(int index);  // 0 previous, 1 next
    void CmdSchResCancel_Click();

    // ---- output -----------------------------------------------------------------
    // Prints the list in the order shown, its rows read from the list here.
    // `page`, when given, is called before each page but the first with the
    // rows printed so far; false from it stops the printout there (false
    // returned).
    bool Print_Search_Results(print::PrintSurface& p, const std::function<bool(int rowsDone)>& page = {});
    // The printed columns of one row.
    using PrintRow = std::array<QString, 6>;
    // Fills `out` with the rows from `first`, at most `count` of them; false
    // when the printout is to stop.
    using PrintRows = std::function<bool(int first, int count, std::vector<PrintRow>& out)>;
    // The same printout of `rowCount` rows whose texts come from `rows`, a
    // batch at a time: for a printout drawn on a worker thread, which never
    // reads the list itself.
    static bool Print_Search_Results(print::PrintSurface& p, int rowCount, const PrintRows& rows,
                                     const std::function<bool(int rowsDone)>& page = {});
    // Rows the printout takes at a time from the list.
    static constexpr int PrintBatchRows = 200;
    // The list printed beside the window (busy meanwhile): its status line
    // shows how far, and Esc, the window's close and the program's end stop
    // it; a stopped printout prints nothing. The rows' texts are copied from
    // the list on the windows' thread a batch at a time.
    void CmdSearchResPrint_Click();
    void cmdsearchexcel_Click();
    void CmdSearchResExit_Click();

    // ---- state --------------------------------------------------------------
    long LastSearchSire = 0;
    long LastSearchDam = 0;
    Criteria StockCriteria;   // the text form is app().SearchCriteria
    Criteria DiaryCriteria;
    Criteria AwardCriteria;
    QString GenotypePattern;  // the genotype box as typed at the last search
    bool PedigreeSearchOn = false;
    std::vector<long> PedigreeSearchSet;
    bool AwardListsFilled = false;
    std::array<QString, 3> SearchIdTexts;
    int ResultIndex = 1;      // position counted from 1 of the result last opened
    int ResultSortKey = 0;
    int ResultSortOrder = 0;  // 0 ascending, 1 descending

    // The selected row of the result list (from 0; -1 for none).
    int Selected_Row() const;
    void Select_Row(int row);
    // The row of the animal in the list (-1 when it is not there).
    int Row_Of(long number) const;
    // Runs `then` once the rows are all read and a sort in hand is in
    // place, the window busy meanwhile (the status bar shows how far they
    // are); at once when no such work is in hand.
    void afterListWork(std::function<void()> then);

private:
    void addDateClause(Criteria& c, const QString& column, const QString& text, Op op) const;
    bool checkDates();
    void restoreParent(QComboBox* box, long number);
    // The search from the criteria on the panel, once the pedigree set is
    // known; the window is busy and made usable again at its end.
    void searchWithCriteria();
    // Opens the animal `number` standing at `row` of the list.
    void openResult(int row, long number);
    void printList();
    // SPedigree from the record's sire and dam boxes, entry by entry.
    void fillPedigreeChoices();

    SearchHost& host_;
    SearchPanel& p_;
    SearchResultsPanel& r_;
    std::unordered_set<long> pedigreeMembers_;
    bool resultsShown_ = false;   // the results panel is on show
    bool waitingForRows_ = false; // Run_Stock_Search waits for the first rows
};

}  // namespace vantor::search
