#pragma once
// What the pedigree window shows in its boxes: the text of each box by
// style and generation, the box fonts, the right-button summary, and which
// boxes create mode marks for a new ancestor.
//
// Styles (the item data of the style list):
//   1 <ColourTerm> Based        2 Name Based        3 Name Based Without ID
//   4 <ColourTerm> Based Without ID                 5 Genotype and Name

#include "pedigree/PedigreeTree.h"

#include <QString>
#include <QStringList>

namespace vantor::pedigree {

enum PedigreeStyle { ColourBased = 1, NameBased = 2, NameWithoutId = 3, ColourWithoutId = 4, GenotypeAndName = 5 };

// "Sire: " / "Dam: " from the open type's terms.
QString Sire_Prefix();
QString Dam_Prefix();

// The lines of box (g, k) in `style`: the prefix (sire for odd k, dam for
// even) followed by the name on the first line, then the style's fields.
// An empty position shows only its prefix.
QStringList Pedigree_Box_Lines(const PedigreeEntry& e, int style, int generation, int position);

// The font of a box of generation g, from the base size of the template box.
struct BoxFont {
    QString family;
    double size = 0;
};
inline const char* const SansSerifFont = "MS Sans Serif";
inline const char* const SmallFonts = "Small Fonts";
// The smallest size a pedigree box is drawn at on screen.
inline constexpr double MinBoxFontSize = 6.0;
BoxFont Pedigree_Box_Font(int generation, double baseSize);

// The right-button summary of box `box` (1 to 62): prefix and name, then
// ring number and best award when not empty, breed, colour, then points
// when not empty, one per line.
QStringList Box_Summary_Lines(const PedigreeEntry& e, int box);

// Create mode marks a box when its position is empty and its child holds
// an animal (the subject's parents are always marked).
bool Create_Box_Marked(const PedigreeTree& ped, int generation, int position);
inline const char* const CreateBoxText = "Click Here To Create";
inline const char* const CreateBoxTip = "Click on Yellow box to create details in this pedigree position";
inline const char* const AnimalBoxTip = "Left Click to view full details or Right Click for summary details";

// Window title, certificate sentence and caption.
struct PedigreeTitles {
    QString PedigreeTitle;
    QString CertifyText;
    QString Caption;
};
PedigreeTitles Pedigree_Titles(bool certificate, long subjectNo, const QString& subjectName);

}  // namespace vantor::pedigree
