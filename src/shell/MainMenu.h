#pragma once
// The main-menu panel of the main window (`FrmControl`: five groups of
// picture buttons and the Exit button) and the commands of the main menu
// and of the File and Help menus.
//
// Every command that opens a window follows one pattern: leave the main
// menu, make the main window busy, show the window modally through the
// window launcher, return to the main menu, make the window usable again.
// The commands run against MainMenuHost, which FmStock implements and tests
// replace.

#include <QString>
#include <QWidget>
#include <functional>

class QGroupBox;
class QPushButton;
class QToolButton;

namespace vantor::shell {

// What the menu commands need of the main window.
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    virtual void Leave_Main_Menu() = 0;
    virtual void Show_Main_Menu() = 0;
    // Busy state of the main window (false: disabled with the wait cursor).
    virtual void Set_Form_Enabled(bool enabled) = 0;
    // The parent of the windows shown.
    virtual QWidget* Launch_Parent() = 0;
    // Loads the genetics definitions when needed; true when they are loaded.
    virtual bool Ensure_Genetics_Loaded() = 0;
    // Refill the record's sire and dam lists.
    virtual void Fill_Sire_Lists() = 0;
    virtual void Fill_Dam_Lists() = 0;
    // The open livestock database.
    virtual void Close_Databases() = 0;
    virtual void Open_Livestock_Database() = 0;
    // After the options window: statuses without age, terms, points system,
    // display options and genetics switches, in this order.
    virtual void Apply_Options() = 0;
    // File > Select Type of Livestock.
    virtual void Select_Livestock_Type() = 0;
    // The help context of what the main window shows now.
    virtual int Help_Context() const = 0;
    // Unloads the main window (closes the database, saves its geometry) and
    // ends the program.
    virtual void Unload_Form() = 0;
};

// Names under which the commands find their windows in the launcher.
namespace Windows {
inline constexpr const char* FmArchive = "FmArchive";
inline constexpr const char* FmGenCheck = "FmGenCheck";
inline constexpr const char* FmGenetics = "FmGenetics";
inline constexpr const char* FmLabels = "FmLabels";
inline constexpr const char* FmBulkDiary = "FmBulkDiary";
inline constexpr const char* FmReports = "FmReports";
inline constexpr const char* FmTestMate = "FmTestMate";
inline constexpr const char* FmRegister = "FmRegister";
inline constexpr const char* FmDatabaseUtil = "FmDatabaseUtil";
inline constexpr const char* FmImpExp = "FmImpExp";
inline constexpr const char* FmOptions = "FmOptions";
inline constexpr const char* fmAbout = "fmAbout";
}  // namespace Windows

namespace MainMenu {

// Gives every window the menus open a caption for the launcher's "not
// available" message, unless a window is already registered under its name.
void Declare_Windows();

// The help file the Help menu opens.
inline constexpr const char* HelpFile = "Helpfile.hlp";

// Main-menu panel buttons.
void CmdArchive_Click(MainMenuHost& host);
void CmdAutoGenetics_Click(MainMenuHost& host);
void CmdGenetic_Click(MainMenuHost& host);
void CmdLabels_Click(MainMenuHost& host);
void CmdMassDiary_Click(MainMenuHost& host);
void CmdReports_Click(MainMenuHost& host);
void CmdTestMate_Click(MainMenuHost& host);
void CmdCancel_Click(MainMenuHost& host);  // "E&xit"

// File menu.
void Sel_Database_Click(MainMenuHost& host);
void Options_Click(MainMenuHost& host);
void mnuRegister_Click(MainMenuHost& host);
void Register_Database(MainMenuHost& host);  // MStock.Register_Database
void Utilities_Click(MainMenuHost& host);
void MnuPrinter_Click(MainMenuHost& host);  // the print dialog (MStock::Printer_Setup)
void mnuImpExp_Click(MainMenuHost& host);
void Exit_Click(MainMenuHost& host);

// Help menu.
void MnuVantor_Help_Click(MainMenuHost& host);
void mnuContents_Click(MainMenuHost& host);
void AboutVantor_Click(MainMenuHost& host);

}  // namespace MainMenu

// The main-menu panel.
class FrmControl : public QWidget {
    Q_OBJECT
public:
    explicit FrmControl(QWidget* parent = nullptr);

    QGroupBox* FraCreate = nullptr;
    QGroupBox* FraView = nullptr;
    QGroupBox* FraMatings = nullptr;
    QGroupBox* FraReports = nullptr;
    QGroupBox* FraUtility = nullptr;

    QToolButton* CmdNew = nullptr;
    QToolButton* CMdNewLit = nullptr;
    QToolButton* CmdMassDiary = nullptr;
    QToolButton* CmdBrowse = nullptr;
    QToolButton* CmdSearch = nullptr;
    QToolButton* CmdGenetic = nullptr;
    QToolButton* CmdTestMate = nullptr;
    QToolButton* CmdLabels = nullptr;
    QToolButton* CmdReports = nullptr;
    QToolButton* CmdArchive = nullptr;
    QToolButton* CmdAutoGenetics = nullptr;
    QPushButton* CmdCancel = nullptr;

    // Genetics buttons follow the genetics switch of the open type.
    void Enable_Genetics_Buttons(bool enabled);
};

}  // namespace vantor::shell
