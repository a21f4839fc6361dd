#pragma once
// Opening and closing the database of the current livestock type.
//
// One livestock database is open at a time. Open_Livestock_Database chooses
// the type (the only registered one, the one picked in FmSelDatabase, or the
// registration window when none is registered), reads its terms and options,
// runs the backup check, probes the file and binds the data controls of
// vantor::data() (foundation/DataHolding.h). Close_Databases releases them.
//
// What the open needs of the main window goes through MainWindowHost, which
// FmStock implements; the logic itself never touches a widget.

#include <QString>

class QWidget;

namespace vantor::shell {

// The main window as seen by the database open and close.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window, parent of the modal windows the open shows
    // (type selection, registration, utilities, device backup).
    virtual QWidget* Form() { return nullptr; }

    // Busy state: false disables the window with the wait cursor, true makes
    // it usable again.
    virtual void Set_Form_Enabled(bool enabled) = 0;

    // The highest index of the registered types (-1 when none is
    // registered). The window keeps it as LastTypeIndex and enables
    // "&Select Type of Livestock" only while it is not 0.
    virtual void Set_Last_Type_Index(int lastTypeIndex) = 0;

    // Shows the main-menu panel.
    virtual void Show_Main_Menu() = 0;

    // The window caption while a database is open:
    // "Vantor-" & type & "  " & stud name.
    virtual void Set_Caption(const QString& caption) = 0;

    // CmdGenetic, CmdGenes and CmdAutoGenetics are enabled exactly while
    // genetics is on for the open type.
    virtual void Enable_Genetics_Buttons(bool enabled) = 0;

    // False while the data controls are being bound, so that the record
    // display ignores the moves of Stock; true afterwards (DisplayEnabled).
    virtual void Set_Display_Enabled(bool enabled) = 0;

    // Called once every data control is bound (connect the record panel to
    // data().Stock and friends) and before they are released on close.
    virtual void Bind_Record_Panel() = 0;
    virtual void Unbind_Record_Panel() = 0;

    // After binding, in this order: statuses without age, the type's terms,
    // the display options, the value lists (refresh StockUtil and refill
    // every list), and leaving any browse state for the main menu.
    virtual void Load_Hide_Age_Statuses() = 0;
    virtual void Apply_Terminology() = 0;
    virtual void Load_Display_Options() = 0;
    virtual void Refresh_Lookup_Lists() = 0;
    virtual void CmdBrowseCancel_Click() = 0;

    // Unticks the four Browse Filter menu entries and clears FilterOn.
    virtual void Clear_Browse_Filters() = 0;

    // The splash window: give it the focus again when it is still shown
    // (after the type selection), and close it at the end of an open.
    virtual void Focus_Splash() = 0;
    virtual void Unload_Splash() = 0;
};

// Chooses, checks and opens the database of the current type and sets the
// main window up for it. May show the type selection, the registration
// window or the database utilities, or end the program (through AppExit).
void Open_Livestock_Database(MainWindowHost& host);

// Releases every data control and StockDatabase; does nothing when no
// database is open.
void Close_Databases(MainWindowHost& host);

// File > Select Type of Livestock: close, ask for the type, remember it as
// SelectedDatabase for the rest of the run, open it.
void Sel_Database_Click(MainWindowHost& host);

// The points system of the open type (PointsOn, PointsName, MaxPoints).
void Load_Points_System();

// The genetics switches of the open type (GeneticsOn, GeneticsFile,
// GeneticsAdvanced, MatchColour); switches genetics on at the first open of
// a type whose definition file is installed. Sets the genetics buttons.
void Load_Genetics_Options(MainWindowHost& host);

// Renames the field "Comment" of table "Images" to "Comments" in the closed
// database file of the current type, when an older file still has it.
void Upgrade_Images_Table();

}  // namespace vantor::shell
