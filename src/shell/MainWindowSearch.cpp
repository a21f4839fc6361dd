/*
 * Builds the search and search-results panels, puts them into the main window, and lets
 * search::MainSearch run them through the SearchHost calls below, each of which passes on to the
 * FmStock window or its record panel. When the window has a record panel, the search value-list
 * boxes, the previous and next result commands and a relatives panel are plugged into it. Without
 * one, the record-state getters read false, their setters do nothing and the record combos come
 * back null. Terminology requests from the window reset the date masks and labels.
 */
#include "shell/MainWindowSearch.h"

#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "register/ValueLists.h"
#include "search/RelativesPanel.h"
#include "search/SearchPanels.h"
#include "shell/FmStock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>

namespace vantor::shell {

// The record display loads the relatives through register's interface.
class MainWindowSearch::RelativesAdapter : public RelativesTab {
public:
    // Passes each RelativesTab call straight on to the panel, which it holds by reference.
    explicit RelativesAdapter(search::RelativesPanel& panel) : panel_(panel) {}
    void Setup_Relatives_Columns() override { panel_.Setup_Relatives_Columns(); }
    void Load_Relatives(long number) override { panel_.Load_Relatives(number); }
    std::optional<QString> Loaded_Parent_Name(long number) const override { return panel_.Parent_Name(number); }

private:
    search::RelativesPanel& panel_;
};

MainWindowSearch::MainWindowSearch(FmStock& window) : w_(window)
{
    panel_ = new search::SearchPanel;
    results_ = new search::SearchResultsPanel;
    w_.Set_Panel_Widget(FmStock::PanelSearch, panel_);
    w_.Set_Panel_Widget(FmStock::PanelSearchResults, results_);
    // Created only after both panels are placed in the window, because it takes references to this
    // host and to both panels; Connect wires it to them.
    search_ = std::make_unique<search::MainSearch>(*this, *panel_, *results_);
    search_->Connect();

    // A search field's hint shows in the status bar when the user enters it.
    for (QWidget* field : panel_->Hint_Fields())
        ui::On_Enter(*field, [this, field] { search_->Field_GotFocus(field); });

    w_.Set_Command(QStringLiteral("CmdSearch"), [this] { search_->CmdSearch_Click(); });

    // Everything in this block needs the record panel; without one relatives_ stays null and the
    // Apply_Terminology call in terms skips it.
    if (RecordPanel* record = w_.Record()) {
        // Only the search-side boxes are set; the other members of ValueListBoxes keep their
        // defaults.
        ValueLists::ValueListBoxes boxes;
        boxes.SBreeder = panel_->SBreeder;
        boxes.SColour = panel_->SColour;
        boxes.SStatus = panel_->SStatus;
        boxes.Stype = panel_->Stype;
        boxes.SSire = panel_->SSire;
        boxes.SDam = panel_->SDam;
        boxes.SSex = panel_->SSex;
        boxes.SArchive = panel_->SArchive;
        record->Set_Search_Boxes(boxes);
        // The argument picks the direction: 0 steps to the previous result and 1 to the next.
        record->Set_Command(QStringLiteral("CmdPrevResult"), [this] { search_->CmdDataSearch_Click(0); });
        record->Set_Command(QStringLiteral("CmdNextResult"), [this] { search_->CmdDataSearch_Click(1); });

        relatives_ = new search::RelativesPanel;
        adapter_ = std::make_unique<RelativesAdapter>(*relatives_);
        record->Set_Relatives_Tab(adapter_.get(), relatives_);
    }

    // Re-masks every search date box from the current date settings, then relabels the search and,
    // if present, the relatives panel.
    auto terms = [this] {
        for (ui::DateBox* box : panel_->Date_Boxes())
            MStock::Set_Date_Mask(*box);
        search_->Apply_Terminology();
        if (relatives_)
            relatives_->Apply_Terminology();
    };
    // Using panel_ as the context object ties the connection to the panel's lifetime.
    QObject::connect(&w_, &FmStock::terminologyRequested, panel_, terms);
    // Display options only relabel the search; the date masks are left as they are.
    QObject::connect(&w_, &FmStock::displayOptionsRequested, panel_, [this] { search_->Apply_Terminology(); });
    // Run once now, so the panels start with the current masks and labels.
    terms();
}

// Detaches the adapter from the record panel here, because adapter_ is destroyed after this body
// runs and the record panel must not keep its pointer.
MainWindowSearch::~MainWindowSearch()
{
    if (RecordPanel* record = w_.Record())
        record->Set_Relatives_Tab(nullptr, nullptr);
}

QWidget* MainWindowSearch::Form() { return &w_; }
void MainWindowSearch::Show_Panel(int panel) { w_.Show_Panel(panel); }
void MainWindowSearch::Show_Main_Menu() { w_.Show_Main_Menu(); }
void MainWindowSearch::Leave_Main_Menu() { w_.Leave_Main_Menu(); }
void MainWindowSearch::Set_Status_Hint(const QString& hint) { w_.Set_Status_Hint(hint); }
void MainWindowSearch::Clear_Status_Hint() { w_.Clear_Status_Hint(); }
void MainWindowSearch::Set_Cancel_Button(QAbstractButton* button) { w_.Set_Cancel_Button(button); }
void MainWindowSearch::Set_Help_Context(int context) { w_.Set_Help_Context(context); }
void MainWindowSearch::Set_Form_Enabled(bool enabled) { w_.Set_Form_Enabled(enabled); }

// Null when the window has no record panel; the same holds for the dam list.
const QComboBox* MainWindowSearch::Record_Sire_List()
{
    return w_.Record() ? w_.Record()->Controls().RSire : nullptr;
}

const QComboBox* MainWindowSearch::Record_Dam_List()
{
    return w_.Record() ? w_.Record()->Controls().RDam : nullptr;
}

void MainWindowSearch::Fill_Sire_Lists() { w_.Fill_Sire_Lists(); }
void MainWindowSearch::Fill_Dam_Lists() { w_.Fill_Dam_Lists(); }

// Fills only the search sire box, with the window as the form; the other boxes stay unset.
void MainWindowSearch::Fill_Search_Sires_All()
{
    ValueLists::ValueListBoxes boxes;
    boxes.SSire = panel_->SSire;
    boxes.Form = &w_;
    ValueLists::Fill_Search_Sires_All(boxes);
}

void MainWindowSearch::Fill_Search_Dams_All()
{
    ValueLists::ValueListBoxes boxes;
    boxes.SDam = panel_->SDam;
    boxes.Form = &w_;
    ValueLists::Fill_Search_Dams_All(boxes);
}

// Reads false without a record panel, and the matching setter then does nothing; the two flags
// below work the same way.
bool MainWindowSearch::In_Search() const { return w_.Record() && w_.Record()->State().SearchMode; }
void MainWindowSearch::Set_In_Search(bool on)
{
    if (w_.Record())
        w_.Record()->State().SearchMode = on;
}
bool MainWindowSearch::Results_Changed() const { return w_.Record() && w_.Record()->State().ResultsChanged; }
void MainWindowSearch::Set_Results_Changed(bool on)
{
    if (w_.Record())
        w_.Record()->State().ResultsChanged = on;
}
bool MainWindowSearch::Return_To_Results() const { return w_.Record() && w_.Record()->State().ReturnToResults; }
void MainWindowSearch::Set_Return_To_Results(bool on)
{
    if (w_.Record())
        w_.Record()->State().ReturnToResults = on;
}

// False without a record panel; otherwise the editor's own answer is returned.
bool MainWindowSearch::Show_Search_Result_Record(long number)
{
    return w_.Record() && w_.Record()->Editor().Show_Search_Result_Record(number);
}

// The result bar is the record panel's pbDataSearch control; nothing happens when either is
// missing.
void MainWindowSearch::Show_Result_Bar(bool visible)
{
    if (w_.Record() && w_.Record()->Controls().pbDataSearch)
        w_.Record()->Controls().pbDataSearch->setVisible(visible);
}

}  // namespace vantor::shell
