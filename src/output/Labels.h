#pragma once
// Hutch labels: five label sizes, the grid of labels on a page in a
// centimetre scale, and the printing of one framed label per animal with
// the chosen fields in the colour of the animal's sex.

#include "output/OutputData.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::output {

struct LabelSizeRec {
    double Width = 0;   // cm
    double Height = 0;  // cm
    int FontSize = 0;   // points
};

inline constexpr int LabelSizeCount = 5;
const std::array<LabelSizeRec, LabelSizeCount>& LabelSizes();
// "6cm X 9cm", "8cm X 9cm", "12cm X 9cm", "6cm X 4cm", "10cm X 3.5cm".
QStringList Label_Size_Texts();

// The label fields in list order (positions 1 to 9), with the open type's
// terms: "Name", IdLabel1, "Sex", "Breed", ColourTerm, "Date Of Birth",
// DamTerm, SireTerm, "Comments Box".
QString Label_Field_Name(int position);
QStringList Label_Field_Names();

// One print run's page grid.
struct LabelGrid {
    double width = 0, height = 0, gap = 0, columnOffset = 0;
    int fontSize = 0;
    bool compact = false;
    bool landscape = true;
    int across = 0, down = 0, perPage = 0;
};
// The grid of a size on a printable area (cm) in the size's orientation;
// perPage 0 when no whole label fits.
LabelGrid Label_Grid(int sizeIndex, double printableWidthCm, double printableHeightCm);

// Where label n (1-based, within the run) goes.
struct LabelCell {
    int column = 1, row = 1;
    bool newPage = false;  // a new sheet starts with this label
    double left = 0, top = 0;
};
LabelCell Label_Cell(int n, const LabelGrid& grid);

struct LabelRun {
    int sizeIndex = 0;
    std::array<bool, 9> include{};  // positions 1 to 9 at indices 0 to 8
    QColor maleColour = Qt::black, femaleColour = Qt::black;
};

// Prints one label per animal number (in the order given) on the surface.
// A number without an animal says "Stock not found" and uses no place. A
// size of which no whole label fits the page is refused with a message and
// nothing is printed. False when nothing was printed or the job failed.
bool Print_Selected_Labels(print::PrintSurface& p, const std::vector<long>& numbers, const LabelRun& run);

// The message of a size that does not fit the page.
QString labelDoesNotFitText();

}  // namespace vantor::output
