#pragma once
// The record's "&Breeding" tab: the short pedigree (frame "Short Pedigree")
// and the three lists of relatives (frame "Relatives") with the Show
// choice, the sex filter and "Include Archive". Clicking a name or a box
// shows that animal's summary ("fmStockenq", CurrentStockNo set to it).

#include "search/Relatives.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTreeWidget;

namespace vantor::search {

class RelativesPanel : public QWidget {
    Q_OBJECT
public:
    explicit RelativesPanel(QWidget* parent = nullptr);

    // Sex and parent words, and the Show list (rebuilt: the fixed choices
    // and the open type's identifier labels, each once).
    void Apply_Terminology();

    void Setup_Relatives_Columns();
    // Loads and shows the whole tab for animal `number` of the open database.
    void Load_Relatives(long number);
    // The same from relatives already read (tests, and the load above).
    void Show_Loaded(RelativesData data);

    void Show_Short_Pedigree();
    void Show_Relatives();

    // ---- handlers ----------------------------------------------------------------
    void chkbrarchive_Click();
    void optbrsex_Click(int index);
    void cmbbrshow_Click();
    void lvrels_Click(int list);
    void lvrels_ColumnClick(int list, int column);
    void lblbrrel_Click(int box);

    bool Loaded() const { return loaded_; }
    // The name in the sire's or dam's box of what was loaded, when that box
    // holds animal `number`.
    std::optional<QString> Parent_Name(long number) const;
    const RelativesData& Data() const { return data_; }

    // ---- controls ----------------------------------------------------------------
    QGroupBox* FRPedigree = nullptr;
    QLabel* labbrsire = nullptr;
    QLabel* labbrdam = nullptr;
    std::array<QLabel*, 6> lblbrrel{};
    QGroupBox* FrRels = nullptr;
    std::array<QLabel*, 3> lblrel{};
    std::array<QTreeWidget*, 3> lvrels{};
    QComboBox* cmbbrshow = nullptr;
    std::array<QRadioButton*, 3> optbrsex{};
    QCheckBox* chkbrarchive = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw(bool pedigree);
    // Fills the boxes and lists from what was loaded.
    void showLoadedNow();
    int sexOption() const;
    // Widens list k's two columns to its longest name and detail (and the
    // headings), once after each fill.
    void fitColumns(int k);
    void showSummary(long number);

    RelativesData data_;
    bool loaded_ = false;
    bool showPending_ = false;  // loaded out of view, not yet shown
    struct SortState {
        int key = 0;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool on = false;
    };
    std::array<SortState, 3> sort_{};
    std::array<bool, 3> widthsPending_{};
    // The list width whose default column widths list k shows, or -1 once
    // anything (a fill, the user) has resized its columns: asking the
    // header for a section's size lays the header out first.
    std::array<int, 3> defaultWidthsFor_{-1, -1, -1};
    std::array<QString, 6> tags_{};  // the "tag" of each box, as last set
    // What each list shows, row by row: its key, name and detail.
    struct ShownRow {
        QString key, name, detail;
        bool operator==(const ShownRow&) const = default;
    };
    std::array<std::vector<ShownRow>, 3> shown_{};
};

}  // namespace vantor::search
