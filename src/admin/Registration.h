#pragma once
// Registering a type of livestock: what the registration window (FmRegister)
// does, as plain functions that run without the window.
//
// A registration records the type in the settings ("Databases" \ type), its
// stud name, telephone and terms (section <type>), switches genetics on when
// the type's definition file is installed (<type>\Options), and creates the
// type's database <data folder>/<type>.mdb as a complete copy of the template
// "EmptyStock.mdb" of the resource folder. Every question and message goes
// through the message service; the options window is shown by name
// ("FmOptions") through the window launcher.

#include "admin/StockTypes.h"

#include <QString>
#include <functional>

class QWidget;

namespace vantor::admin::Registration {

// The folders the registration works in: the data folder of the run
// (AppState::DataFolder, else the default one) and the resource folder
// (AppState::ResourceFolder, else the installed one).
QString Data_Folder();
QString Current_Folder();

// The database file of a type: <data folder>/<type trimmed>.mdb.
QString Database_Path(const QString& type);

// The type counts as registered when "Databases" \ type, read with the
// default "N", is not "N".
bool Is_Registered(const QString& type);

// The name under which `type` is registered when it is registered in another
// letter case (settings names ignore letter case, file names do not);
// otherwise `type` itself.
QString Registered_Spelling(const QString& type);

// A type picked in the list (TStockType_Click).
struct Picked {
    enum Kind {
        None,        // an empty entry: nothing to do
        Registered,  // studName and telephone hold the stored values, trimmed
        Accepted,    // not registered yet, accepted: empty the boxes
        Declined     // "No" to "Register New Database?": set the window up again
    };
    Kind kind = None;
    QString studName;
    QString telephone;
};
// A registered type gives its stud name and telephone. A type not registered
// yet is accepted without a question while a registration is required;
// otherwise the user is asked "Register New Database?" (Yes/No, no icon,
// title "New Database <type>").
Picked Pick_Type(const QString& type, bool registrationRequired);

// Which control gets the focus after a refusal.
enum class Focus { None, StockType, StudName };

// The stud name is trimmed in place. Refused with its message (exclamation,
// the application's title): a stud name under 3 characters ("At Least 3
// character Breeder/Stud Name must be entered", focus StudName), no type
// ("Type of Stock must be selected", focus StockType), or a type whose name
// cannot be a file name (invalidLivestockTypeNameMessage(), focus StockType).
bool Validate_Registration(QString& studName, const QString& type, Focus* focus = nullptr);

// What the "&Ok" button registers.
struct Request {
    QString type;              // the chosen list text
    StockTypeRec rec;          // its catalogue entry
    QString studName;          // validated, trimmed
    QString telephone;         // as typed
    QString openType;          // FmRegister.OpenType: the open type when a registered one was picked
    QWidget* parent = nullptr; // parent of the options window
};

struct Result {
    bool registered = false;       // the settings were written
    bool newRegistration = false;  // the type differed from the open type
    bool databaseCreated = false;  // the template was copied
    bool optionsShown = false;     // the options window was shown
};

// Registers a validated choice (CmdOkay_Click after validation):
// - CurrentDatabase, OptionsSection and the terms (FemaleTerm, MaleTerm,
//   DamTerm, SireTerm, IdLabel1..3) from the catalogue entry; an empty main
//   identifier becomes "Identification".
// - A new registration asks "Sex Terminology" (Yes: "Male"/"Female"); the open
//   type registered again keeps its stored male and female words.
// - Writes "Databases" \ type, then in section <type>: StudName, Telephone,
//   Mother, Father, Male, Female, Id, Id2, Id3; with "<type> Genetics.Gen" in
//   the resource folder also <type>\Options: Genetics = "1", GeneticsFile = type.
// - A new registration then creates the database (Create_Database) and offers
//   the options window.
// A settings write that fails shows a message and ends the program; a type
// name that cannot be a file name writes nothing (registered stays false).
// A new registration of a type whose database is a link to a file that
// cannot be found (a drive or share not mounted) names that file ("Database
// Not Found") and changes nothing: no setting, no term, not the link
// (registered stays false, the window stays open).
Result Register_Type(const Request& request);

// Asks before replacing an existing database of the type ("Database Already
// Exists", then "Overwrite Existing Database"; both Yes and No, no icon), then
// copies the template (Copy_Empty_Database). True when the file was created.
bool Create_Database(const QString& type, const QString& telephone);

// Copies the template to <data folder>/<fileName>: the new file replaces an
// old one only once it is complete. A missing template is reported ("Empty
// Database Does not Exists - Reinstall Software") and nothing is copied; a
// failed copy is reported ("Cannot Copy Empty Database - Reinstall Software")
// and ends the program. After a copy, <type>\Options \ "Header_0" becomes
// "Tel: " followed by the telephone. True when the file was created.
bool Copy_Empty_Database(const QString& fileName, const QString& type, const QString& telephone);

// The main window's breed and status lists are emptied before the options
// window of another type is shown; the record panel installs the function
// that does it (none: nothing to empty).
void Set_Main_List_Clearer(std::function<void()> clearer);

}  // namespace vantor::admin::Registration
