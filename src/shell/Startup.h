#pragma once
// Start-up and shutdown of the main window as plain functions: the data
// folder and the move of an older installation's files into it, the
// development command line, the refusal of a second running copy, the Word
// probe and the window's saved state, size and position (in twips, section
// "Options").
//
// FmStock runs them in its load and unload; tests run them on temporary
// folders with scripted messages.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantor::os {
class SingleInstanceLock;
}

namespace vantor::shell {

// ---- data folder ------------------------------------------------------------

// A special-folder look-up (clsfolder::GetPath): the path ending in a
// separator, or nullopt when it cannot be had.
using SpecialFolderLookup = std::function<std::optional<QString>(long csidl)>;
SpecialFolderLookup System_Special_Folders();

// The data folder for a system of the given major version: from version 6
// on, the shared application-data folder (special folder 35) followed by
// "Vantor"; before it, the program's own folder. The result carries no
// trailing separator. nullopt when the special folder cannot be had; the
// caller reports it (see Data_Folder_Unavailable_Text) and must not go on.
std::optional<QString> Choose_Data_Folder(long windowsMajor, const QString& programFolder,
                                          const SpecialFolderLookup& specialFolder);

// The message shown when the data folder cannot be found or made.
QString Data_Folder_Unavailable_Text(const QString& reason);

// Where a system of this minor version kept what an older installation wrote
// into the program's folder: <localAppData>/VirtualStore/Program Files/Vantor
// for minor 0, <localAppData>/VirtualStore/Program Files (x86)/Vantor
// otherwise.
QString Virtual_Store_Folder(const QString& localAppData, long minorVersion);

// What Migrate_Data_Folder did, for the caller and the tests.
struct MigrationResult {
    bool folderCreated = false;
    bool catalogueCopied = false;
    QStringList filesCopied;  // names copied from the virtualised folder
    QStringList failures;     // "<name>: <reason>" for a copy or rename that failed
};

// Moves an older installation's files into the data folder:
// 1. creates the data folder when missing;
// 2. when it holds no "stocktypes.txt" (any letter case), copies the
//    catalogue of the current folder into it under the same name. The
//    current folder is the installation's shared resource folder, so the
//    source keeps its name there;
// 3. stops when the data folder already holds a "*.mdb" file;
// 4. otherwise copies every file of the virtualised program folder (when
//    localAppData is given and the folder exists) into the data folder,
//    replacing a file of the same name, and then renames the source by
//    appending "_OLD". Names already ending in "_OLD" (any letter case) are
//    skipped, so a source is never taken twice.
// Failed copies and renames are collected, not reported; a missing
// catalogue is reported later by the registration window.
MigrationResult Migrate_Data_Folder(long minorVersion, const QString& dataFolder,
                                    const QString& currentFolder,
                                    const std::optional<QString>& localAppData);

// ---- command line -----------------------------------------------------------

// True when the command line (the arguments after the program name) is
// exactly "/DEV": same letter case, nothing before or after it.
bool Is_Dev_Command_Line(const QStringList& arguments);

// "Vantor Development" for the development command line, else "Vantor".
QString App_Reg_Name_For(const QStringList& arguments);

// ---- second running copy ----------------------------------------------------

// Takes the single-instance lock. When another copy holds it, shows
// "Program already running" (critical icon, OK, the application's title)
// and returns false; when the lock file cannot be made, shows why and
// returns false. The caller then ends the program.
bool Check_Single_Instance(os::SingleInstanceLock& lock);

// ---- start-up sequence ------------------------------------------------------

// What the start-up sequence needs of the main window and the program.
class StartupHost {
public:
    virtual ~StartupHost() = default;
    // Shows the splash without blocking.
    virtual void Show_Splash() = 0;
    // Gives the splash the focus when it is still shown.
    virtual void Focus_Splash() = 0;
    // Leaves the main menu (closes the splash).
    virtual void Leave_Main_Menu() = 0;
    // The regional date format and the date boxes (ends the program on an
    // unusable short-date setting).
    virtual void Set_Date_Format() = 0;
    // True when Excel (the list exporter's program) can be used.
    virtual bool Probe_Excel() = 0;
};

// The inputs of the sequence; the defaults are this system's.
struct StartupInputs {
    QStringList arguments;  // after the program name
    QString programFolder;  // the folder of the executable
    QString currentFolder;  // the installation's resources (the old "current folder")
    // Major and minor version; default: clswinver's.
    std::optional<std::pair<long, long>> version;
    // Default: clsfolder's.
    SpecialFolderLookup specialFolder;
};

// Runs the load up to the database open: StartupDone false, splash,
// version and data folder (with the move of an older installation's files),
// the single-instance lock, the Excel probe, AppRegName (and the current
// folder for "/DEV") and the date format. Returns early, with nothing more
// done, once the program's end has begun (a signal while a box was up). Writes DataFolder, ResourceFolder,
// AppRegName, SplashShown, StartupDone and ExcelAvailable of the shared
// state; `lock` receives the single-instance lock, held in the data folder
// for the rest of the run. Ends the program through AppExit (after its
// message) when the data folder cannot be had or another copy is running.
void Prepare_Startup(StartupHost& host, const StartupInputs& in,
                     std::unique_ptr<os::SingleInstanceLock>& lock);

// ---- Word -------------------------------------------------------------------

// "WordDetected" of section "Options": probed (and saved as "1" or "0")
// only while it is empty; WordAvailable is its numeric value equal to 1.
bool Detect_Word(const QString& appRegName, const std::function<bool()>& probe);

// ---- window state, size and position ---------------------------------------

inline constexpr int TwipsPerPixel = 15;
inline int Twips(int pixels) { return pixels * TwipsPerPixel; }
inline int Pixels(int twips) { return twips / TwipsPerPixel; }

enum FormWindowState { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

// Geometry in twips as the settings keep it.
struct FormGeometry {
    int state = vbNormal;
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const FormGeometry&) const = default;
};

// Keys of section "Options".
inline constexpr const char* KeyFormState = "FormState";
inline constexpr const char* KeyFormWidth = "FormWidth";
inline constexpr const char* KeyFormHeight = "FormHeight";
inline constexpr const char* KeyFormLeft = "FormLeft";
inline constexpr const char* KeyFormTop = "FormTop";

// The saved state (a minimised "1" reads as normal; default currentState)
// and the saved normal geometry, each read as a whole number, with the
// defaults: the current width and height, and the window centred on the
// screen. All in twips.
FormGeometry Read_Form_Geometry(const QString& appRegName, const QSize& currentSize,
                                int currentState, const QSize& screenSize);

// Saves "FormState" (a minimised window as "0") and, for a window in
// normal state only (not minimised, not maximised), "FormWidth", "FormHeight", "FormLeft" and "FormTop" in this order.
void Save_Form_Geometry(const QString& appRegName, int state, const QRect& normalGeometry);

// A stored whole number: leading blanks skipped, an optional sign, the
// leading digits; no digits give 0.
int Whole_Number(const QString& text);

}  // namespace vantor::shell
