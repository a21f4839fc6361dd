#pragma once
// The printed pedigree sheet and stud certificate: one landscape page with
// the stud name and header lines, the logo, a watermark behind everything,
// the subject block, the framed grid of ancestor boxes under generation
// titles, the footer, the certificate sentence and the signature line.
//
// Two scales lie over the printable area: sheet units (500 x 4500) for the
// heading, footer, certificate and subject block, and grid units
// (generations x 100 wide, 4500 high) for the frame, rules, titles and
// boxes; the pictures are placed in device pixels. Measures kept as whole
// numbers are rounded to the nearest, halves to the even neighbour.
//
// The sheet prints from its own copy of the tree: fitting a name to its box
// and upper-casing a best award never change what the window shows.
//
//   SheetSetup s = Sheet_Setup_From_Settings(...);
//   PedigreeSheet sheet(printer, s, ped);
//   sheet.Print_Pedigree_Outline();
//   if (!sheet.Print_Animal_Details()) ...subject not found, job abandoned...
//   sheet.Print_Boxes();
//   MStock::End_Print_Job(printer);

#include "pedigree/PedigreeTree.h"

#include <QString>

#include <array>
#include <functional>

namespace vantor::print {
class PrintSurface;
}
namespace vantor::db {
class Database;
}

namespace vantor::pedigree {

// What one sheet prints besides the tree.
struct SheetSetup {
    int generations = 5;         // 3 to 5
    int style = 1;               // 1 to 5
    long subjectNo = 0;          // 0: a test mating
    bool blank = false;          // the empty form: the subject's values stay empty
    bool printSubjectName = true;
    QString certifyText;         // "I certify this ... to be correct ..."
    std::array<QString, 4> headerLines;
    QString footerLine;
    // From the type's options.
    QString pedigreeFont = QStringLiteral("Arial");
    QString watermarkPath;       // the breed's watermark, else the general one
    QString watermarkStretch = QStringLiteral("1");
    QString logoPath;
    // From the open type.
    QString studName, pedigreeTerm, idLabel1, colourTerm, sirePrefix, damPrefix;
};

// Fills the settings and terms of the open type (app() and the options
// section) into a setup: pedigree font, watermark for `breed` (else the
// general one), stretch, logo, stud name and terms.
SheetSetup Sheet_Setup_From_Settings(const QString& breed);

// Grid values of the outline, in grid units.
inline constexpr int GridTop = 1200;
inline constexpr int GridBottom = 4200;
inline constexpr int TitleBand = 150;

// Halves to the even neighbour, as every whole-number measure of the sheet.
int Round_Even(double v);

// Natural size of a picture in twips, measured at a fixed 96 pixels per
// inch so the sheet comes out the same on every printer.
inline constexpr double NominalPixelsPerInch = 96.0;

// The champion tests of the box printing.
bool Is_Champion_Name(const QString& name);
// Upper-cases `award` in place, then tests it.
bool Is_Best_Award(QString& award);

// The watermark and logo rectangles (device pixels) for a picture of the
// given natural size in twips on a page of W x H pixels; stretch is the
// "Watermark Stretch" number.
struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};
PixelRect Watermark_Rect(double naturalWidthTwips, double naturalHeightTwips, double pageW, double pageH, double stretch);
PixelRect Logo_Rect(double naturalWidthTwips, double naturalHeightTwips, double pageW);

// The empty pedigree form of the reports window: the outline of the chosen
// generations and the subject block with empty values, no boxes, on the
// settings of the open type (default style, header and footer lines, the
// pedigree term's certificate sentence); no subject is named, whatever
// app().CurrentStockNo holds. Sets app().PedigreeGenerations
// and app().BlankPedigree as the form leaves them. The caller ends the job.
void Print_Blank_Pedigree_Form(print::PrintSurface& printer, int generations);

class PedigreeSheet {
public:
    // `ped` is copied: the sheet fits and upper-cases its own texts.
    PedigreeSheet(print::PrintSurface& printer, SheetSetup setup, const PedigreeTree& ped);

    // Runs once per progress step (4 in the outline, 1 in the subject
    // block, 1 per box).
    void Set_Progress(std::function<void()> step) { progress_ = std::move(step); }
    // The database the subject is read from (the open one when not set).
    void Set_Database(db::Database* database) { db_ = database; }
    // The empty form: the subject block prints its labels with empty values.
    void Set_Blank(bool on) { setup_.blank = on; }

    // Orientation, fonts, watermark, logo, heading and grid. Leaves the
    // printer in grid units, 12 point, bold and italic off.
    void Print_Pedigree_Outline();
    // The subject block. False when the subject is not found: "Requested
    // Stock Not Found" has been shown and the job abandoned.
    bool Print_Animal_Details();
    // The 62 ancestor boxes, in grid units.
    void Print_Boxes();

    const PedigreeTree& Tree() const { return ped_; }
    int Grid_Width() const { return setup_.generations * 100; }

private:
    void step();
    void gridScale();
    void sheetScale();
    void printWatermark();
    void printLogo();
    void printHeading();
    void printGrid();
    void printLabelValue(const QString& label, const QString& value, int x);
    void printBox(int box);
    void printBoxDetails(int generation, PedigreeEntry& e);
    void wrapName(QString& text, int x, int y);
    void fitText(QString& text, int x, int y);
    double limit() const;
    int nextLineY() const;

    print::PrintSurface& p_;
    SheetSetup setup_;
    PedigreeTree ped_;
    std::function<void()> progress_;
    db::Database* db_ = nullptr;
    int generation_ = 1;   // CurrentGeneration
    int boxTop_ = 0;       // BoxTop
    int boxTextLeft_ = 0;  // BoxTextLeft
};

}  // namespace vantor::pedigree
