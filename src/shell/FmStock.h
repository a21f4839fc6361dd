#pragma once
// The main window: menus File, Browse Filter and Help, the status bar SBar,
// and a stacked central area with the five panels (0 main menu FrmControl,
// 1 animal record, 2 search, 3 search results, 4 new litter), one shown at a
// time. The record, search, results and litter panels are widgets of their
// own subsystems; until one is plugged in (Set_Panel_Widget) its page is an
// empty placeholder.
//
// The window wires controls to plain functions: start-up and shutdown
// (Startup.h), the main-menu and menu commands (MainMenu.h), opening and
// closing the livestock database (LivestockDatabase.h, through the
// MainWindowHost interface implemented here).

#include "admin/OptionsApply.h"
#include "foundation/ClsResizer.h"
#include "platform/settings/Settings.h"
#include "register/LitterPanel.h"
#include "register/NewAnimal.h"
#include "register/NewLitter.h"
#include "register/RecordPanel.h"
#include "shell/LivestockDatabase.h"
#include "shell/MainMenu.h"
#include "shell/Startup.h"
#include "shell/fmSplash.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include <QAbstractButton>
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;

namespace vantor::os {
class SingleInstanceLock;
}

namespace vantor::shell {

class MainWindowSearch;


class FmStock : public QMainWindow,
                public MainWindowHost,
                public MainMenuHost,
                public StartupHost,
                public RecordHost {
    Q_OBJECT
public:
    enum Panel { PanelMainMenu = 0, PanelRecord = 1, PanelSearch = 2, PanelSearchResults = 3, PanelNewLitter = 4 };

    explicit FmStock(QWidget* parent = nullptr);
    ~FmStock() override;

    // ---- start-up and shutdown ---------------------------------------------
    // The load: splash, data folder, single instance, settings name, dates,
    // database open, Word, saved geometry. May end the program (AppExit);
    // returns early, with nothing more done, once the program's end has
    // begun (the caller then unloads the window).
    void Form_Load(const StartupInputs& inputs);
    // The first activation ends start-up (and lays the window out for the
    // size it was shown at); later ones change nothing.
    void Form_Activate();
    // Lays the window out for its size (nothing while resizing is off) and
    // fits the identifier captions again.
    void Form_Resize();
    // Shutdown: stops every job, closes the database, saves the state and
    // geometry. Runs once, from the close event or from an explicit call
    // (main() once the event loop has returned). The single-instance lock
    // stays held.
    void Form_Unload();
    // The single-instance lock the load took (nullptr when none), for the
    // caller to let go of last, once everything is destroyed.
    std::unique_ptr<os::SingleInstanceLock> Take_Instance_Lock();

    // How Word and Excel are probed at start-up (the output library's
    // wiring installs them in vantor::hooks()); both default to true: the
    // program writes .docx and .xlsx itself.
    static void Set_Word_Probe(std::function<bool()> probe);
    static void Set_Excel_Probe(std::function<bool()> probe);

    // ---- panels --------------------------------------------------------------
    // Puts a subsystem's panel widget in place of the placeholder of panel
    // 1 to 4 (the window takes ownership; the placeholder is deleted).
    void Set_Panel_Widget(int panel, QWidget* widget);
    QWidget* Panel_Widget(int panel) const;
    int Current_Panel() const;

    // Shows one panel and hides the others; panel 1 does nothing while the
    // record panel already shows. Any other number hides every panel.
    void Show_Panel(int panel) override;
    void Show_Main_Menu() override;
    void Leave_Main_Menu() override;
    void Clear_Status_Hint() override;
    void Set_Status_Hint(const QString& hint) override;
    QString Status_Hint() const;

    // The button that Escape presses (the main menu's Exit; a panel names
    // its own "&Back"); nullptr for none.
    void Set_Cancel_Button(QAbstractButton* button) override;
    QAbstractButton* Cancel_Button() const { return cancelButton_; }

    // The help context the help key opens.
    void Set_Help_Context(int context) override { helpContext_ = context; }
    int Help_Context() const override { return helpContext_; }

    // The commands of the main-menu buttons that start work in a panel of
    // another subsystem ("CmdNew", "CMdNewLit", "CmdBrowse", "CmdSearch").
    // Until a subsystem sets one, the button reports through the window
    // launcher that the function is not available.
    void Set_Command(const QString& button, std::function<void()> command);

    // ---- form-level state -------------------------------------------------------
    // The record state (browsing, the Browse Filter, the display guard, the
    // temporary parent entries, the statuses without age) lives on the
    // record panel: Record()->State().
    int LastTypeIndex = -1;
    bool Activated = false;
    std::array<QString, 3> DateOperators;

    // ---- controls ---------------------------------------------------------------
    FrmControl* frmControl() const { return FrmControl_; }
    QStatusBar* SBar() const;
    QMenu* File = nullptr;
    QAction* Sel_Database = nullptr;
    QAction* Options = nullptr;
    QAction* mnuRegister = nullptr;
    QAction* Utilities = nullptr;
    QAction* MnuPrinter = nullptr;
    QAction* mnuImpExp = nullptr;
    QAction* Exit = nullptr;
    QMenu* BrowseFilterMenu = nullptr;
    std::array<QAction*, 4> BrowseFilter{};
    QMenu* mnuHelp = nullptr;
    QAction* MnuVantor_Help = nullptr;
    QAction* mnuContents = nullptr;
    QAction* AboutVantor = nullptr;

    fmSplash* Splash() const { return splash_; }
    // The window's resizer, made by the load; nullptr before it.
    ClsResizer* fResize() const { return fResize_; }
    // Hidden single-line box whose height date boxes take (ClsResizer).
    QLineEdit* TxtSizeDummy = nullptr;

    // Controls of other panels that show the open type's words (the search
    // panel's LabSSire, LabSDam, LabSid, CmbSid; the relatives tab's
    // labbrsire, labbrdam, optbrsex, cmbbrshow). Set ones replace earlier
    // ones; the record panel's own are always included.
    void Set_Terminology_Controls(const admin::options::TerminologyControls& controls);
    // Every control Apply_Terminology sets, at the window's current scale.
    admin::options::TerminologyControls Terminology_Controls() const;
    // The animal record panel (panel 1).
    RecordPanel* Record() const { return Record_; }
    // The search panels (2 and 3) and the relatives tab.
    MainWindowSearch* Search() const { return Search_.get(); }

    // ---- RecordHost: the search, run again from the record panel -------------
    void Run_Stock_Search(std::function<void()> then) override;
    void Show_Stock_Search_Results(std::function<void()> then) override;

    // ---- MainWindowHost ---------------------------------------------------------
    QWidget* Form() override { return this; }
    void Set_Form_Enabled(bool enabled) override;
    void Set_Last_Type_Index(int lastTypeIndex) override;
    void Set_Caption(const QString& caption) override;
    void Enable_Genetics_Buttons(bool enabled) override;
    void Set_Display_Enabled(bool enabled) override;
    void Bind_Record_Panel() override;
    void Unbind_Record_Panel() override;
    void Load_Hide_Age_Statuses() override;
    void Apply_Terminology() override;
    void Load_Display_Options() override;
    void Refresh_Lookup_Lists() override;
    void CmdBrowseCancel_Click() override;
    void Clear_Browse_Filters() override;
    void Focus_Splash() override;
    void Unload_Splash() override;

    // ---- MainMenuHost -----------------------------------------------------------
    QWidget* Launch_Parent() override { return this; }
    bool Ensure_Genetics_Loaded() override;
    void Fill_Sire_Lists() override;
    void Fill_Dam_Lists() override;
    void Close_Databases() override;
    void Open_Livestock_Database() override;
    void Apply_Options() override;
    void Select_Livestock_Type() override;
    void Unload_Form() override;

    // ---- StartupHost --------------------------------------------------------------
    void Show_Splash() override;
    void Set_Date_Format() override;
    bool Probe_Excel() override;

    // The genetics definitions loader (vantor::hooks().loadGenetics, which
    // the genetics library's wiring installs); without one the genetics
    // window is asked for directly.
    static void Set_Genetics_Loader(std::function<void()> loader);

signals:
    // For the panels of other subsystems: what the database open and the
    // options ask of them. The shared variables are set before the signal
    // (the record panel's AgeHiddenList, the display words in AppState); terminology
    // goes wholly to the panels (shell/OptionsApply.h Apply_Terminology
    // with their own controls).
    void panelShown(int panel);
    void recordPanelBound();
    void recordPanelUnbound();
    void hideAgeStatusesRequested();
    void terminologyRequested();
    void displayOptionsRequested();
    void lookupListsRequested();
    void sireListsRequested();
    void damListsRequested();
    void browseCancelRequested();
    void browseFilterChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    void buildStatusBar();
    void runCommand(const QString& button);
    void restoreGeometryFromSettings();
    void saveGeometryToSettings();
    void escapePressed();

    FrmControl* FrmControl_ = nullptr;
    QPointer<RecordPanel> Record_;
    // Declared in this order: the litter entry unregisters itself from the
    // new-animal entry when it goes.
    std::unique_ptr<NewAnimalEntry> NewAnimal_;
    QPointer<LitterPanel> Litter_;
    std::unique_ptr<NewLitterEntry> NewLitter_;
    std::unique_ptr<MainWindowSearch> Search_;
    QStackedWidget* panels_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* backup_ = nullptr;
    QPointer<fmSplash> splash_;
    QPointer<ClsResizer> fResize_;
    admin::options::TerminologyControls otherTerminology_;
    QPointer<QAbstractButton> cancelButton_;
    QMap<QString, std::function<void()>> commands_;
    std::unique_ptr<os::SingleInstanceLock> lock_;
    int helpContext_ = 10;
    bool loaded_ = false;
    bool unloaded_ = false;
};

}  // namespace vantor::shell
