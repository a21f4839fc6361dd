#pragma once
// Look-ups of the shared module on the open livestock database: an animal's
// name by its number, an animal's fields as display texts, award points,
// the distinct awards and judges, the current stock for a pick list, an
// animal's default image, and three per-type options (pedigree style,
// generations, image folder).
//
// Every database look-up reads the open file (vantor::data().StockDatabase)
// with one bound query; none writes to the database or the settings. Errors
// of the database pass to the caller as db::DbError, except where a function
// says otherwise.

#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QListWidget;

#include <optional>

namespace vantor::MStock {

// ---- Animals ---------------------------------------------------------------

// The Name of the animal with this Number. An empty text before start-up has
// finished (app().StartupDone false; the database is not touched then), while
// no database is open, for a number of 0 or less (no parent) and for a Null
// name; "Not Found" when no row has the number.
QString Get_Stock_Name(long number);

// The offspring of an animal (stock::offspringOf: those naming it as sire,
// then as dam) into app().OffspringNos; true when it has any.
bool Find_Offspring(long number);

// One animal as display texts.
struct StockRecordText {
    QString name, ringNo, sex, dob, dod, breed, colour, breeder, genotype, weightText, id2, id3;
    long sire = -1;  // -1 when Null
    long dam = -1;
    QString bestAward, pointsText;
};

// Fills `rec` with the animal's fields: texts empty for Null, dates in
// app().DateFormat, weight as "12.50 lbs" (only above 0), sire and dam -1
// when Null, the points text "<total> <PointsName>" when the points system
// is on and the total is not 0. False, with `rec` reset (texts empty, sire
// and dam -1), when no row has the number.
bool Read_Stock_Record(long number, StockRecordText& rec);

// A weight as the record texts show it: two decimals in the regional form
// without group separators, then the unit; empty when none or not positive.
QString weightText(const std::optional<double>& weight, const QString& unit);

// Sum of the leading numbers of the CCStars texts of the animal's awards
// (Null and texts without leading digits add 0); 0 without awards.
int Total_Award_Points(long number);

// Each distinct value of `column` of `table`, in the order of its index
// (`column`, then the row's Number or Unique), one seek per value: the first
// row whose value is greater than the last one found, letter case not
// counting; the row that comes first in the index gives the spelling. Null
// and empty values are left out. Only the value-list columns of Stock
// (Type, Colour, Breeder, Status, Sex, Archive) and Awards (Award, Judge,
// Venue, Secretary) are known (stock::distinctValues); `tieBreak` is no
// longer needed and kept for the callers.
QStringList Distinct_Values(const QString& table, const QString& column, const QString& tieBreak);

// Every distinct non-empty Award / Judge of the Awards table, ascending, each
// once without regard to letter case (spelled as in its first row).
QStringList Distinct_Awards();
QStringList Distinct_Judges();
// Clear the box and fill it with those values; nothing selected.
void Fill_Award_Combo(QComboBox& box);
void Fill_Judge_Combo(QComboBox& box);

// Path of the animal's default image; empty when it has none, the path is
// Null or the database has no image table.
QString Get_Default_Image_Path(long number);

// An animal of a pick list: its name, and its Number as item data.
struct StockItem {
    QString name;
    long number = 0;
};

// The current stock (Archive exactly "No"; a row whose Archive differs only
// in letter case is passed over) with a name, grouped by Sex, then by name.
std::vector<StockItem> Current_Stock_Items();

// Clears the list and fills it with Current_Stock_Items() (text the name,
// Qt::UserRole the Number); selects the first item when there is one. Any
// error while filling shows "Too Many Livestock Items" CR "Archive Some
// Stock!" (exclamation, OK, title "Error"); the items added so far stay.
void Fill_Stock_ListBox(QListWidget& list);

// ---- Per-type options ----------------------------------------------------------

// The "Default Image Folder" option when set (usedDefault false); otherwise
// "<data folder>/<CurrentDatabase> Images" (usedDefault true). The folder is
// neither made nor tested here.
QString Get_Image_Folder(bool& usedDefault);
// The same folder when the caller does not ask which it was.
QString Get_Image_Folder();

// The "Default Generations" option (default 5): a stored 0, 1 or 2 counts
// as 3, 4 or 5; a number above 255 gives 5; others come back unchanged.
int Get_Default_Generations();

// The five pedigree style texts in list order (style 1 to 5), with the
// colour word of app().ColourTerm.
QStringList Pedigree_Style_Names();

// The "Default Pedigree Type" option (default 1); anything outside 1 to 5
// gives 1.
int Get_Default_Pedigree_Style();

// Clears the box, adds the five styles (item data = style number), selects
// Get_Default_Pedigree_Style() and returns that style.
int Fill_Pedigree_Style_Combo(QComboBox& box);

}  // namespace vantor::MStock
