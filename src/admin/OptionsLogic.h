#pragma once
// The options of the open livestock type and of the installation as the
// options window edits them, kept as plain values: loaded from the settings,
// checked and saved when the user presses OK. FmOptions only shows these
// values in its controls and copies the user's edits back.
//
//   OptionsInputs in = Options_Inputs_From_Database();   // breeds, statuses, genetics sets
//   OptionsValues v = Load_Options(in);
//   ... user edits v ...
//   if (auto failure = Check_Options(v)) { show failure->message; focus failure->field; }
//   else Save_Options(v);
//
// Sections: "Options" (installation), OptionsSection ("<type>\Options"),
// CurrentDatabase ("<type>") and "<type>\Genetics Map". Check boxes are
// stored as "0"/"1", list positions and numbers as decimal text.

#include "platform/settings/Settings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::admin::options {

// Gestation, watermark and stretch flag of one breed.
struct BreedOptionsRec {
    QString Watermark;
    int Gestation = 0;  // days, 0 = none
    int Stretch = 0;    // 0 or 1
    friend bool operator==(const BreedOptionsRec&, const BreedOptionsRec&) = default;
};

// One entry of the colour-match list: the stored pair and whether the entry
// is still ticked (an unticked match is deleted at OK).
struct ColourMatchEntry {
    QString key;     // colour key of the genetics map
    QString colour;  // matched combined colour
    int index = 0;   // position of the pair in the section as read
    bool ticked = true;
    QString text() const { return key + QStringLiteral(" (") + colour + QStringLiteral(")"); }
};

// One status of the "Show Age" list.
struct AgeStatusEntry {
    QString status;
    bool hideAge = false;  // ticked: no age is shown for this status
};

// Fixed lists of the window.
QStringList Backup_Every_Items();          // "Time", "2nd Time" ... "5th Time"
QStringList Copies_Items();                // "1" .. "8"
QStringList Floppy_Items();                // "Time" ... "50th Time"
const std::array<int, 11>& Floppy_Item_Data();  // 1, 2, 3, 4, 5, 10, 15, 20, 30, 40, 50
QStringList Generations_Items();           // "3 Generations" .. "5 Generations"
// The pedigree styles, the default generations and the image folder are
// read with MStock::Pedigree_Style_Names, Get_Default_Pedigree_Style,
// Get_Default_Generations and Get_Image_Folder (foundation/MStockLookup.h).

// What the window reads of the open database and the program folder.
struct OptionsInputs {
    QStringList breeds;            // distinct breeds of the open database, sorted
    QStringList statuses;          // distinct statuses, sorted
    QStringList geneticsDatabases; // names of the genetics definition sets, sorted
};

// Distinct non-empty values of one column of Stock ("Type" or "Status"),
// sorted without regard to letter case, spelt as their first row.
QStringList Distinct_Stock_Values(db::Database& database, const QString& column);
// The genetics definition sets found in `folder`: for every "<name> Colours.Gen"
// the name (files without a name before " Colours" are skipped), sorted.
QStringList Genetics_Database_Names(const QString& folder);
// Breeds and statuses of vantor::data().StockDatabase (empty when no
// database is open) and the genetics sets of the resource folder.
OptionsInputs Options_Inputs_From_Database();

struct OptionsValues {
    // Change flags: a group is written at OK only when its flag is set.
    bool AgeChanged = false, BackupChanged = false, PointsChanged = false, PedigreeChanged = false,
         TermsChanged = false, HeaderChanged = false, BreedChanged = false;

    // Backup (section "Options").
    bool AutoBackup = true;
    int BackupEveryIndex = 0;   // position in Backup_Every_Items()
    int CopiesIndex = 4;        // position in Copies_Items()
    bool BackupPrompt = false;
    bool Remind = true;
    int FloppyIndex = 5;        // position in Floppy_Items(); -1 none selected
    bool AutoFloppyBackup = true;
    QString BackupDrive;  // empty: no device chosen

    // Awards.
    bool Points = false;
    QString PointsName;
    QString MaxPoints;          // text of the two-digit box, e.g. "5_"

    // Pedigree sheet.
    int PedigreeStyle = 1;      // 1..5
    int GenerationsIndex = 2;   // position in Generations_Items()
    QString SavedFont = QStringLiteral("Arial");
    QString PedigreeFont = QStringLiteral("Arial");
    QString Logo, Watermark;
    bool WatermarkStretch = true;

    // Header/footer.
    std::array<QString, 4> Header;
    QString Footer;

    // Terms.
    int PedigreeTerm = 0;       // OptPed index, -1 none
    int ColourSpelling = 0;     // OptColour index, -1 none
    QString Gestation;          // text of the gestation box
    QString WeightUnit = QStringLiteral("lbs");

    // Breed specifics: one element per breed, same order.
    QStringList Breeds;
    std::vector<BreedOptionsRec> BreedOptions;

    // Genetics.
    bool Genetics = false;
    QStringList GeneticsDatabases;
    QString GeneticsFile;       // text of the chosen set (empty: none)
    bool GeneticsAdvanced = true;
    int MatchColour = 0;        // 0 "Colour Only", 1 "Colour and Breed "
    std::vector<ColourMatchEntry> ColourMatches;  // in stored order

    // Affix.
    QString Prefix, Suffix;

    // Word.
    QString WordDetected;       // the stored "WordDetected"
    bool WordRedetect = false;  // ChkWord

    // Show age.
    std::vector<AgeStatusEntry> AgeStatuses;

    // Identification.
    std::array<QString, 3> Ids;
    QString AutoPrefix;

    // Images.
    QString ImageFolder;

    // Deduping.
    std::array<bool, 3> Dedupe{true, true, false};
};

// Reads every value the window shows (sets GeneticsAdvanced from
// "GeneticsAdv"). The Backup, Awards, Pedigree Sheet and Terms groups come
// back marked as changed, so every OK writes them.
OptionsValues Load_Options(const OptionsInputs& inputs);

// "Word" frame caption: "Detected" for a stored "1", else "Not Detected".
QString Word_Detected_Text(const QString& wordDetected);

// Identifier labels tidied: trimmed, moved up over empty ones, and a main
// label of "Identification" when all are empty.
void Tidy_Id_Labels(std::array<QString, 3>& ids);

// A failed check of OK: the frame to show, the message (exclamation, OK,
// title "Error") and the control to take the focus.
struct CheckFailure {
    int frame = 0;
    QString message;
    QString control;  // "TxtPoints", "MskMaxPoints" or "TxtDefImgFolder"
};

// The checks of OK, in order: points, identifier labels (tidied in place),
// image folder (trimmed in place when changed). nullopt when all pass.
std::optional<CheckFailure> Check_Options(OptionsValues& values);

// Writes every group (changed groups only where flagged) and the shared
// variables StudPrefix, StudSuffix, IdLabel1..3 and AutoPrefix. An empty
// genetics set switches genetics off first.
void Save_Options(OptionsValues& values);

// Writes the statuses without age: ticked saved as "Don't Show Age",
// unticked deleted; a failing write is passed over.
void Save_Age_Statuses(const std::vector<AgeStatusEntry>& statuses);

}  // namespace vantor::admin::options
