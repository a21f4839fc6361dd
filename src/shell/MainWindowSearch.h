#pragma once
// The search as the main window holds it: the search and results panels
// (panels 2 and 3), the relatives on the record's "&Breeding" tab, and the
// main window and record panel as the search sees them (SearchHost).

#include "search/MainSearch.h"

#include <memory>

namespace vantor::search {
class RelativesPanel;
class SearchPanel;
class SearchResultsPanel;
}  // namespace vantor::search

namespace vantor::shell {

class FmStock;

class MainWindowSearch : public search::SearchHost {
public:
    // Plugs the panels into the window and its record panel.
    explicit MainWindowSearch(FmStock& window);
    ~MainWindowSearch() override;

    search::MainSearch& Search() { return *search_; }
    search::SearchPanel& Panel() { return *panel_; }
    search::SearchResultsPanel& Results() { return *results_; }
    search::RelativesPanel& Relatives() { return *relatives_; }

    // ---- SearchHost ---------------------------------------------------------------
    QWidget* Form() override;
    void Show_Panel(int panel) override;
    void Show_Main_Menu() override;
    void Leave_Main_Menu() override;
    void Set_Status_Hint(const QString& hint) override;
    void Clear_Status_Hint() override;
    void Set_Cancel_Button(QAbstractButton* button) override;
    void Set_Help_Context(int context) override;
    void Set_Form_Enabled(bool enabled) override;
    const QComboBox* Record_Sire_List() override;
    const QComboBox* Record_Dam_List() override;
    void Fill_Sire_Lists() override;
    void Fill_Dam_Lists() override;
    void Fill_Search_Sires_All() override;
    void Fill_Search_Dams_All() override;
    bool In_Search() const override;
    void Set_In_Search(bool on) override;
    bool Results_Changed() const override;
    void Set_Results_Changed(bool on) override;
    bool Return_To_Results() const override;
    void Set_Return_To_Results(bool on) override;
    bool Show_Search_Result_Record(long number) override;
    void Show_Result_Bar(bool visible) override;

private:
    class RelativesAdapter;

    FmStock& w_;
    search::SearchPanel* panel_ = nullptr;
    search::SearchResultsPanel* results_ = nullptr;
    search::RelativesPanel* relatives_ = nullptr;
    std::unique_ptr<search::MainSearch> search_;
    std::unique_ptr<RelativesAdapter> adapter_;
};

}  // namespace vantor::shell
