#pragma once
// The stock-type catalogue "StockTypes.Txt": the kinds of livestock the
// program knows, each with its default words (female, male, mother, father)
// and up to three identifier labels. One line per type, eight fields, each in
// double quotes, separated by commas, ended by CR LF:
//   "Rabbits","Doe","Buck","Dam","Sire","Ear Tattoo","Ring No","Registration No"
// (name, female, male, mother, father, main identifier, 2nd and 3rd identifier).
//
// The registration window lists the catalogue, copies the chosen entry's words
// into the settings and appends new entries through its "Add New" panel; the
// panel's logic lives here so that it runs without a window.

#include <QString>
#include <vector>

namespace vantor::admin {

// One catalogue entry. Member order as the program keeps it in memory
// (male before female, unlike the file).
struct StockTypeRec {
    QString name, male, female, mother, father, Id, Id2, Id3;
    bool operator==(const StockTypeRec&) const = default;
};

// A livestock type name becomes a file name ("<name>.mdb"), a file pattern
// ("<name>_*.mdb") and a settings section ("<name>\Options"). True only for a
// non-empty name without path separators ("/", "\"), without "..", without a
// leading dot, without control characters and without wildcard characters
// ("*", "?", "[", "]"), and short enough for a file name.
bool isValidLivestockTypeName(const QString& name);

// The message shown when a typed name fails isValidLivestockTypeName.
QString invalidLivestockTypeNameMessage();

// True when a new type of this name would meet what the program derives from
// another type's name or keeps itself: a name starting with "C_" (another
// type's compaction copy "C_<type>.mdb"), ending with "_" and digits (a
// rotating copy "<type>_<n>.mdb") or with "_Compact" (the device work copy
// "<type>_Compact.Mdb"), or equal to a settings section of the program
// ("Databases", "General", "Options"); letter case is ignored throughout.
// Checked only where a new name comes in (registration, the catalogue's
// "Add New"): types registered before keep working.
bool livestockTypeNameClashes(const QString& name);

// The message shown when a typed name clashes.
QString livestockTypeNameClashMessage();

namespace StockTypes {

// The file name as the program spells it.
QString fileName();  // "StockTypes.Txt"

// The catalogue in a folder: an existing file whose name matches "StockTypes.Txt"
// without regard to letter case, else <folder>/StockTypes.Txt.
QString filePath(const QString& folder);

// One line of the file read leniently: split at every comma, every double
// quote removed, blanks at both ends dropped; fields 1 to 8 are name, female,
// male, mother, father, Id, Id2, Id3; missing fields stay empty, extra ones
// are ignored.
StockTypeRec parseLine(const QString& line);

// The line written for an entry (without the line end):
// "name","female","male","mother","father","Id","Id2","Id3"
QString formatLine(const StockTypeRec& rec);

// Why a read failed, as the message reports it: "Error : <number> <description>".
struct ReadError {
    int number = 0;
    QString description;
};

// Reads the whole catalogue, one entry per line in file order. Lines whose
// name is not empty and not a valid livestock type name are skipped; an empty
// line gives an entry with an empty name (it counts as no choice). Each line
// is read as UTF-8, or as Latin-1 when it is not valid UTF-8.
// Returns false (and fills err) when the file is missing or cannot be read.
bool read(const QString& path, std::vector<StockTypeRec>& out, ReadError* err = nullptr);

// Reading for the registration window (Load_Stock_Types): the catalogue of the
// data folder. A missing or unreadable file shows "Error : <n> <description>"
// (critical icon, title "Error Reading StockTypes.Txt") and ends the program
// through AppExit.
std::vector<StockTypeRec> load(const QString& dataFolder);

// Appends one line to the catalogue (created when missing). The file is
// rewritten through a complete temporary copy, so a failure leaves the old
// catalogue as it was; a last line without its line end gets one first.
bool append(const QString& path, const StockTypeRec& rec, QString* error = nullptr);

// The boxes of the "Add New Stock Type" panel, in the panel's order.
struct NewTypeBoxes {
    QString stockType, male, female, father, mother;
    QString id[3];
};

// Which box the window should focus after addNew.
enum class AddField { None, StockType, Male, Female, Father, Mother, Id1, Id2, Id3 };

struct AddOutcome {
    bool added = false;   // a line was appended: reload the list and select boxes.stockType
    AddField focus = AddField::None;
};

// Presets of the panel when it opens: all boxes empty, father "Sire", mother "Dam".
NewTypeBoxes newTypeDefaults();

// The panel's "&Ok": trims every box (the trimmed texts are written back),
// checks the required boxes ("All Details Must Be Entered"), the name
// (isValidLivestockTypeName) and that no box holds a comma or a double quote
// (the file cannot carry them), sets an empty main identifier to
// "Identification" and appends the entry to the catalogue of the data folder.
// Every refusal is shown through the message service and writes nothing.
AddOutcome addNew(const QString& dataFolder, NewTypeBoxes& boxes);

// Index of the first entry whose name equals name exactly (letter case
// included), or -1.
int indexOf(const std::vector<StockTypeRec>& recs, const QString& name);

// Start-up: when the data folder holds no catalogue, copy the one of the
// resource folder into it. Returns true when a catalogue is in the data folder
// afterwards.
bool installToDataFolder(const QString& resourceFolder, const QString& dataFolder);

}  // namespace StockTypes
}  // namespace vantor::admin
