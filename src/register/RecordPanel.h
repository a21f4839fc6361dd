#pragma once
// The record panel of the main window: the browse bar PbBrowse (with the
// update bar PbModify and the new-animal bar pbNew in the same place) over
// the record frame frmStock, whose tab strip tbsstock holds the pages
// "&Details", "&Notes", "&Health" and "&Breeding", and the move buttons of
// the displayed record's data control ("Browse").
//
// The panel connects to vantor::data().Stock once, when it is made, and
// shows each animal the control arrives at (StockRecordDisplay). Browsing
// and editing run in RecordEditor; the panel only wires controls to them.
// It reaches the main window through RecordHost.
//
// What the main window forwards to it:
//   Set_Display_Enabled      (false while binding, true after; first activation)
//   Main_Menu_Shown          (each time the main menu is shown: browsing ends)
//   Load_Hide_Age_Statuses, Apply_Terminology, Refresh_Lookup_Lists,
//   Fill_Sire_Lists, Fill_Dam_Lists, CmdBrowseCancel_Click, CmdBrowse_Click
//   Attach_Menus             (the Browse Filter entries and Import/Export)
//   Set_Search_Boxes         (the search panel's value lists, refilled together)
//   Enable_Genetics_Button   (while genetics is on)

#include "register/RecordDisplay.h"
#include "register/RecordEdit.h"

#include <QMap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QPushButton;

namespace vantor {

class RecordPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordPanel(RecordHost& host, QWidget* parent = nullptr);
    ~RecordPanel() override;

    RecordState& State() { return state_; }
    RecordPanelControls& Controls() { return c_; }
    StockRecordDisplay& Display() { return *display_; }
    RecordEditor& Editor() { return *editor_; }

    // ---- forwarded by the main window -------------------------------------
    void Set_Display_Enabled(bool enabled) { state_.DisplayEnabled = enabled; }
    void Main_Menu_Shown();
    void Load_Hide_Age_Statuses();
    // Identifier, sire, dam and colour captions and the weight unit of the
    // open type; an empty identifier label hides its box.
    void Apply_Terminology();
    void Refresh_Lookup_Lists();
    void Fill_Sire_Lists();
    void Fill_Dam_Lists();
    void Set_Search_Boxes(const ValueLists::ValueListBoxes& search);
    void Attach_Menus(const std::array<QAction*, 4>& browseFilter, QAction* importExport);
    void Enable_Genetics_Button(bool enabled);
    void CmdBrowse_Click() { editor_->CmdBrowse_Click(); }
    void CmdBrowseCancel_Click() { editor_->CmdBrowseCancel_Click(); }

    // The "&Breeding" page: the relatives tab's widget (placed on the page,
    // which takes it) and the interface the display loads it through.
    void Set_Relatives_Tab(RelativesTab* tab, QWidget* page);

    // Browse-bar buttons whose work belongs elsewhere ("CmdBrowseRemove",
    // "CmdDiary", "CmdAward", "CmdMatings", "CmdLitter", "CmdImages",
    // "CmdGenes"), and the new-animal bar ("CmdNewUpdate", "CmdNewCancel")
    // and search-result buttons ("CmdPrevResult", "CmdNextResult").
    // A per-animal button without a command sets CurrentStockNo and
    // CurrentStockName and shows its window through the launcher.
    void Set_Command(const QString& button, std::function<void()> command);

    // The data control's move buttons: action 1 first, 2 previous, 3 next,
    // 4 last. Past either end the record stays on the first or last one.
    void Navigate(int action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter presses the panel's default button (the main window has none).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void buildDetails(QWidget* page);
    void runCommand(const QString& button);
    void wireField(QWidget* field);
    bool leaveShownPage(Qt::FocusReason reason);

    RecordHost& host_;
    RecordState state_;
    RecordPanelControls c_;
    std::unique_ptr<StockRecordDisplay> display_;
    std::unique_ptr<RecordEditor> editor_;
    QMap<QString, std::function<void()>> commands_;
    QList<QWidget*> fields_;
    QList<QWidget*> buttons_;

public:
    // Controls not handed to the logic.
    QWidget* frmtbsstock[4] = {};
    QLabel* LblName = nullptr;
    QLabel* LblId[3] = {};
    QLabel* LblSex = nullptr;
    QLabel* LblBreed = nullptr;
    QLabel* LblColour = nullptr;
    QLabel* LblGenotype = nullptr;
    QLabel* LblDOB = nullptr;
    QLabel* LblDOD = nullptr;
    QLabel* LblAge = nullptr;
    QLabel* LblWeight = nullptr;
    QLabel* LblWeightUnit = nullptr;
    QLabel* LblBreeder = nullptr;
    QLabel* LblStatus = nullptr;
    QLabel* LblArchiveCaption = nullptr;
    QLabel* LblSire = nullptr;
    QLabel* LblDam = nullptr;
    QPushButton* CmdBrowseRemove = nullptr;
    QPushButton* CmdPedigree = nullptr;
    QPushButton* CmdDiary = nullptr;
    QPushButton* CmdAward = nullptr;
    QPushButton* CmdImages = nullptr;
    QPushButton* CmdGenes = nullptr;
    QPushButton* CmdPrint = nullptr;
    QPushButton* CmdPrevResult = nullptr;
    QPushButton* CmdNextResult = nullptr;
    std::array<QPushButton*, 4> NavButton{};
};

}  // namespace vantor
