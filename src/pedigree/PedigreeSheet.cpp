/*
 * Prints a pedigree sheet on a PrintSurface in a fixed order: Print_Pedigree_Outline draws
 * watermark, logo, heading, certificate and grid, Print_Animal_Details the subject block, and
 * Print_Boxes each ancestor box from the sheet's own tree copy. printBox stores generation_,
 * boxTop_ and boxTextLeft_, which printBoxDetails, limit, fitText and wrapName then read. Layout
 * switches between a 500-wide sheet scale and a grid scale of 100 per generation, both 4500 high.
 * Free helpers match champion names and awards by wildcard and size the picture rectangles.
 */
#include "pedigree/PedigreeSheet.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "pedigree/PedigreeBoxes.h"
#include "platform/print/PictureFile.h"
#include "platform/print/PrintSurface.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace vantor::pedigree {

namespace {

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);

const QString SignatureText =
    QStringLiteral("Signed ..............................................  Date ...../...../.....");

// '*' matches any run of characters (also none); every other character
// matches itself.
bool globMatch(const QString& pattern, const QString& text)
{
    // Two-pointer match that backtracks to the last '*': star is its pattern position, mark the
    // text position it has swallowed up to.
    qsizetype p = 0, t = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star >= 0) {
            // Mismatch after a star: the star takes one more character and the pattern resumes
            // just after it.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Text used up: only trailing stars may remain, so "CH *" matches "CH " but not "CH".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool anyMatch(const QString& text, std::initializer_list<const char*> patterns)
{
    for (const char* pattern : patterns)
        if (globMatch(QString::fromLatin1(pattern), text))
            return true;
    return false;
}

// Natural size of a picture in twips: its file's pixels at the nominal
// resolution.
bool naturalTwips(const print::Picture& picture, double& w, double& h)
{
    if (!picture.ok() || picture.pixels.width() <= 0 || picture.pixels.height() <= 0)
        return false;
    // 1440 twips to the inch at 96 pixels per inch: a 960-pixel-wide file gives 14400 twips.
    w = picture.pixels.width() * 1440.0 / NominalPixelsPerInch;
    h = picture.pixels.height() * 1440.0 / NominalPixelsPerInch;
    return true;
}

// A watermark or logo file decoded at most at the page's size on the
// printer (at most 300 dots to the inch), however large the file.
print::Picture sheetPicture(print::PrintSurface& p, const QString& path)
{
    // Printable size in millimetres; std::max keeps a zero resolution from dividing by zero.
    const double mmX = p.deviceWidth() / std::max(1.0, p.dpiX()) * 25.4;
    const double mmY = p.deviceHeight() / std::max(1.0, p.dpiY()) * 25.4;
    return print::readPicture(path, print::printPixels(QSizeF(mmX, mmY), std::max(p.dpiX(), p.dpiY())));
}

QString optionSetting(const QString& key, const QString& defaultValue = {})
{
    const AppState& a = app();
    return settings::GetSetting(a.AppRegName, a.OptionsSection, key, defaultValue);
}

}  // namespace

// std::nearbyint follows the current rounding mode, whose default sends halves to the even
// neighbour: 2.5 gives 2, 3.5 gives 4.
int Round_Even(double v) { return int(std::nearbyint(v)); }

bool Is_Champion_Name(const QString& name)
{
    // Tests an upper-cased copy, so "Grand Ch. Rover" matches "* CH.*"; a bare "CH" or "Champion"
    // with no following blank matches no pattern.
    return anyMatch(name.toUpper(), {"* CH.*", "CH *", "* CHAMPION *", "CH.*", "* CH *", "CHAMPION *"});
}

bool Is_Best_Award(QString& award)
{
    // Upper-cased in place, so an award printed afterwards comes out in capitals; "Best in Show"
    // matches "*BEST *".
    award = award.toUpper();
    return anyMatch(award, {"*BEST *", "*CHAMPION *", "CHAMPION *", "BEST *"});
}

PixelRect Watermark_Rect(double naturalW, double naturalH, double pageW, double pageH, double stretch)
{
    double width = 0, height = 0;
    // A stretch other than 1 keeps the natural size when it fits; stretch 1, or a picture larger
    // than the page, is scaled to the page with its aspect kept.
    if (stretch != 1 && naturalH <= pageH && naturalW <= pageW) {
        width = Round_Even(naturalW);
        height = Round_Even(naturalH);
    } else {
        // Fit to the page height less 10, then, if too wide, to the width less 10. Example: 14400
        // x 9600 on a 3000 x 2000 page with stretch 1 gives 2985 x 1990 at left 8 (7.5 rounded to
        // even), top 5.
        const double aspect = naturalW / naturalH;
        height = Round_Even(pageH - 10);
        width = Round_Even(height * aspect);
        if (pageW < width) {
            width = Round_Even(pageW - 10);
            height = Round_Even(width / aspect);
        }
    }
    return {Round_Even((pageW - width) / 2), Round_Even((pageH - height) / 2), int(width), int(height)};
}

PixelRect Logo_Rect(double naturalW, double naturalH, double pageW)
{
    const double aspect = naturalW / naturalH;
    // Height 450 with the width from the aspect, unless that width passes 1500: aspect 4 gives
    // 1800, so the logo becomes 1500 x 375, set against the right edge at the top.
    int width = Round_Even(aspect * 450);
    int height = 450;
    if (width > 1500) {
        width = 1500;
        height = Round_Even(1500 / aspect);
    }
    return {Round_Even(pageW - width), 0, width, height};
}

SheetSetup Sheet_Setup_From_Settings(const QString& breed)
{
    const AppState& a = app();
    SheetSetup s;
    s.pedigreeFont = optionSetting(QStringLiteral("Pedigree Font"), QStringLiteral("Arial"));
    // A breed's own watermark is stretched as the options window shows for
    // that breed; the general one by the general setting.
    s.watermarkPath = optionSetting(breed + QStringLiteral(" Watermark"));
    // The breed's watermark counts only when the breed is named and the setting is non-empty; its
    // stretch defaults to "0" (natural size when it fits), the general one's to "1" (scaled to the
    // page).
    if (!breed.isEmpty() && !s.watermarkPath.isEmpty()) {
        s.watermarkStretch = optionSetting(breed + QStringLiteral(" Stretch"), QStringLiteral("0"));
    } else {
        s.watermarkPath = optionSetting(QStringLiteral("Watermark"));
        s.watermarkStretch = optionSetting(QStringLiteral("Watermark Stretch"), QStringLiteral("1"));
    }
    s.logoPath = optionSetting(QStringLiteral("Logo"));
    s.studName = a.StudName;
    s.pedigreeTerm = a.PedigreeTerm;
    s.idLabel1 = a.IdLabel1;
    s.colourTerm = a.ColourTerm;
    s.sirePrefix = Sire_Prefix();
    s.damPrefix = Dam_Prefix();
    return s;
}

void Print_Blank_Pedigree_Form(print::PrintSurface& printer, int generations)
{
    AppState& a = app();
    a.PrintCertificate = 0;
    a.PrintSubjectName = true;
    a.PedigreeGenerations = std::clamp(generations, 3, 5);
    SheetSetup s = Sheet_Setup_From_Settings(QString());
    s.generations = a.PedigreeGenerations;
    s.style = MStock::Get_Default_Pedigree_Style();
    s.subjectNo = a.CurrentStockNo;
    s.certifyText = Pedigree_Titles(false, a.CurrentStockNo, a.CurrentStockName).CertifyText;
    for (int i = 0; i < 4; ++i)
        s.headerLines[size_t(i)] = optionSetting(QStringLiteral("Header_%1").arg(i));
    s.footerLine = optionSetting(QStringLiteral("Footer"));
    // An empty tree, and Print_Boxes is not called: only the outline and the subject labels print.
    PedigreeSheet sheet(printer, s, PedigreeTree());
    sheet.Print_Pedigree_Outline();
    a.BlankPedigree = true;
    // Must come before Print_Animal_Details, which reads setup_.blank.
    sheet.Set_Blank(true);
    sheet.Print_Animal_Details();
}

PedigreeSheet::PedigreeSheet(print::PrintSurface& printer, SheetSetup setup, const PedigreeTree& ped)
    : p_(printer), setup_(std::move(setup)), ped_(ped)
{
    setup_.generations = std::clamp(setup_.generations, 3, 5);
}

void PedigreeSheet::step()
{
    if (progress_)
        progress_();
}

void PedigreeSheet::sheetScale()
{
    // Sheet units: 500 across by 4500 down; transparent text does not paint over the watermark.
    p_.setScale(0, 0, 500, 4500);
    p_.setFontTransparent(true);
}

void PedigreeSheet::gridScale()
{
    // One generation per 100 across and the same 4500 down as the sheet scale, so GridTop and
    // GridBottom mean the same height in either scale.
    p_.setScale(0, 0, Grid_Width(), 4500);
    p_.setFontTransparent(true);
}

void PedigreeSheet::Print_Pedigree_Outline()
{
    p_.setOrientation(print::Orientation::Landscape);
    MStock::Reset_Printer_Font(p_);
    p_.setFontName(setup_.pedigreeFont);
    p_.setFontSize(14);

    // One progress step per part; the watermark is printed first, so everything later lies over
    // it.
    step();
    printWatermark();
    step();
    printLogo();
    step();
    printHeading();
    step();
    printGrid();
}

void PedigreeSheet::printWatermark()
{
    if (setup_.watermarkPath.isEmpty())
        return;
    bool ok = false;
    const double stretch = setup_.watermarkStretch.trimmed().toDouble(&ok);
    const print::Picture picture = sheetPicture(p_, setup_.watermarkPath);
    double w = 0, h = 0;
    // A picture that cannot be read, or a stretch that is no number, leaves
    // the watermark off; the sheet goes on.
    if (!ok || !naturalTwips(picture, w, h))
        return;
    // Pixel scale for the picture; printHeading switches back to sheet units.
    p_.setScaleMode(print::ScaleMode::Pixels);
    const PixelRect r = Watermark_Rect(w, h, p_.scaleWidth(), p_.scaleHeight(), stretch);
    p_.paintPicture(picture.image, r.left, r.top, r.width, r.height);
}

void PedigreeSheet::printLogo()
{
    if (setup_.logoPath.isEmpty())
        return;
    const print::Picture picture = sheetPicture(p_, setup_.logoPath);
    double w = 0, h = 0;
    if (!naturalTwips(picture, w, h))
        return;
    p_.setScaleMode(print::ScaleMode::Pixels);
    const PixelRect r = Logo_Rect(w, h, p_.scaleWidth());
    p_.paintPicture(picture.image, r.left, r.top, r.width, r.height);
}

void PedigreeSheet::printHeading()
{
    sheetScale();
    p_.setCurrentX(0);
    p_.setCurrentY(0);
    p_.setFontBold(true);
    p_.setFontItalic(true);
    p_.setFontSize(32);
    p_.printLine(setup_.studName);
    p_.setFontSize(12);
    for (const QString& line : setup_.headerLines)
        p_.printLine(line);

    p_.setCurrentX(0);
    p_.setCurrentY(GridBottom + 50);
    p_.printLine(setup_.footerLine);

    p_.setFontBold(false);
    p_.setFontItalic(false);
    p_.setFontSize(12);
    // Right-aligns the certificate block: both lines start at x = 500 - w - 5, where w is the
    // wider of the two lines.
    const int w = std::max(Round_Even(p_.textWidth(setup_.certifyText)), Round_Even(p_.textWidth(SignatureText)));
    const int x = 500 - w - 5;
    p_.setCurrentX(x);
    p_.setCurrentY(GridBottom + 10);
    p_.printLine(setup_.certifyText);
    p_.setCurrentY(p_.currentY() + 30);
    p_.setCurrentX(x);
    p_.printLine(SignatureText);
}

void PedigreeSheet::printGrid()
{
    gridScale();
    const int W = Grid_Width();
    p_.line(1, GridTop, 1, GridBottom);
    p_.line(W - 1, GridTop, W - 1, GridBottom);
    p_.line(1, GridTop, W - 1, GridTop);
    p_.line(1, GridBottom, W - 1, GridBottom);
    p_.line(1, GridTop - TitleBand, 1, GridTop);
    p_.line(W - 1, GridTop - TitleBand, W - 1, GridTop);
    p_.line(1, GridTop - TitleBand, W - 1, GridTop - TitleBand);
    p_.line(1, GridTop - 437, 498, GridTop - 437);
    // Midline splitting the grid into two halves of 1500.
    p_.line(1, (GridTop + GridBottom) / 2, W - 1, (GridTop + GridBottom) / 2);
    p_.line(100, GridTop - TitleBand, 100, GridBottom);

    static const char* const titles[] = {"Parents", "Grandparents", "Great GrandParents", "G. G. GrandParents",
                                         "G.G.G. GrandParents"};
    p_.setFontSize(12);
    p_.setFontBold(false);
    p_.setFontItalic(false);
    for (int g = 1; g <= setup_.generations; ++g) {
        if (g >= 2) {
            // Each generation halves the previous boxes: band is 3000/2^g and its odd multiples
            // are the new rules. Example: g 2 gives band 750 and rules at 1950 and 3450, drawn
            // from x 100 rightwards.
            const double band = double(GridBottom - GridTop) / (1 << g);
            for (int j = 1; j < (1 << g); j += 2) {
                const int y = Round_Even(GridTop + band * j);
                p_.line((g - 1) * 100, y, W - 1, y);
            }
            // Right edge of column g; for g 5 the frame at W-1 closes it.
            if (g <= 4)
                p_.line(g * 100, GridTop - TitleBand, g * 100, GridBottom);
        }
        p_.setCurrentX((g - 1) * 100 + 2);
        p_.setCurrentY(GridTop - TitleBand + 10);
        p_.printLine(QString::fromLatin1(titles[g - 1]));
    }
}

void PedigreeSheet::printLabelValue(const QString& label, const QString& value, int x)
{
    p_.setCurrentX(x);
    p_.setFontBold(true);
    // print keeps the position after the label, so the value follows on the same line.
    p_.print(label);
    p_.setFontBold(false);
    p_.setFontItalic(true);
    p_.print(value);
    p_.setFontItalic(false);
}

bool PedigreeSheet::Print_Animal_Details()
{
    step();
    sheetScale();
    // Position (0,1) is the subject; its six printed fields are cleared in the sheet's copy before
    // being refilled.
    PedigreeEntry& s = ped_.at(0, 1);
    s.Name.clear();
    s.RingNo.clear();
    s.Sex.clear();
    s.DOB.clear();
    s.Breed.clear();
    s.Colour.clear();
    // The empty form names no subject, whatever animal is current (none
    // after a test mating or at start-up).
    if (setup_.blank) {
        // The labels print with empty values.
    } else if (setup_.subjectNo == 0) {
        s.Name = QStringLiteral("Result of Test Mating");
    } else {
        s.Number = setup_.subjectNo;
        // The database given to Set_Database, else the one opened through data().
        db::Database& database = db_ ? *db_ : data().openDatabase();
        if (!GetStockDetails(database, setup_.subjectNo, s)) {
            ui::MsgBox(QStringLiteral("Requested Stock Not Found"), ui::vbCritical);
            p_.killDoc();
            return false;
        }
    }
    if (!setup_.printSubjectName)
        s.Name = QString(40, QLatin1Char('_'));

    p_.setFontSize(12);
    // Two rows of label-value pairs start 400 above the grid, in columns at x 2, 246 and 357.
    p_.setCurrentY(GridTop - 400);
    printLabelValue(setup_.pedigreeTerm + QStringLiteral(" of: "), s.Name, 2);
    printLabelValue(QStringLiteral("Date of Birth: "), s.DOB, 246);
    printLabelValue(QStringLiteral("Breed: "), s.Breed, 357);
    p_.printLine();
    if (setup_.style != NameWithoutId && setup_.style != ColourWithoutId)
        printLabelValue(setup_.idLabel1 + QStringLiteral(": "), s.RingNo, 2);
    printLabelValue(QStringLiteral("Sex: "), s.Sex, 246);
    printLabelValue(setup_.colourTerm + QStringLiteral(": "), s.Colour, 357);
    return true;
}

void PedigreeSheet::Print_Boxes()
{
    gridScale();
    for (int box = 1; box <= BoxCount; ++box) {
        step();
        printBox(box);
    }
}

// Width limit inside the 100-wide column: 93 for generations 1 and 2, 80 further out.
double PedigreeSheet::limit() const { return generation_ <= 2 ? 93 : 80; }

// Where the last printLine left the current Y, rounded: the start of the line below.
int PedigreeSheet::nextLineY() const { return Round_Even(p_.currentY()); }

void PedigreeSheet::printBox(int box)
{
    static const int sizes[] = {14, 12, 10, 10, 8};
    const BoxPlace place = Get_Box_Generation(box);
    generation_ = place.generation;
    const int boxes = 1 << place.generation;
    const int boxLeft = place.generation * 100 - 97;
    // Top of the box's band plus 5. Example: generation 3, position 3 gives 1200 + 2 x 375 + 5 =
    // 1955.
    boxTop_ = Round_Even(GridTop + double(place.position - 1) * (GridBottom - GridTop) / boxes + 5);
    boxTextLeft_ = boxLeft + 2;

    p_.setCurrentX(boxLeft);
    p_.setCurrentY(boxTop_);
    p_.setFontBold(true);
    p_.setFontItalic(false);
    p_.setFontSize(sizes[place.generation - 1]);
    p_.setForeColor(Black);
    // Odd boxes take the sire prefix, even ones the dam prefix; an empty entry gets only the
    // prefix.
    p_.print(box % 2 == 1 ? setup_.sirePrefix : setup_.damPrefix);

    PedigreeEntry& e = ped_.at(place.generation, place.position);
    if (e.empty())
        return;
    printBoxDetails(place.generation, e);
}

void PedigreeSheet::printBoxDetails(int g, PedigreeEntry& e)
{
    const int style = setup_.style;
    const bool colourStyle = style == ColourBased || style == ColourWithoutId;
    const bool nameStyle = style == NameBased || style == NameWithoutId;
    const int left = boxTextLeft_;
    const int top = boxTop_;
    // Only switches red on; black() resets it after the name.
    auto red = [this](bool on) {
        if (on)
            p_.setForeColor(Red);
    };
    auto black = [this] { p_.setForeColor(Black); };
    auto afterLabelX = [this] { return Round_Even(p_.currentX()); };
    auto afterLabelY = [this] { return Round_Even(p_.currentY()); };
    // Both tests always run, so BestAward is upper-cased even for a champion name.
    auto championOrBest = [&e] {
        const bool champion = Is_Champion_Name(e.Name);
        const bool best = Is_Best_Award(e.BestAward);
        return champion || best;
    };

    // Generations 1 and 2: the name starts its own line at a fixed offset below the box top (550,
    // or 600 in name styles, for generation 1; 110 for generation 2).
    if (g <= 2) {
        if (colourStyle) {
            red(Is_Best_Award(e.BestAward));
            wrapName(e.Name, left, top + (g == 1 ? 550 : 110));
            p_.setFontBold(false);
            black();
            fitText(e.BestAward, left, nextLineY());
            p_.setFontItalic(true);
            fitText(e.Breed, left, top + (g == 1 ? 1100 : 400));
            fitText(e.Colour, left, nextLineY());
            const int y = nextLineY();
            p_.setCurrentX(left);
            p_.setCurrentY(y);
            p_.printLine(e.Points);
        } else if (nameStyle) {
            red(Is_Champion_Name(e.Name));
            wrapName(e.Name, left, top + (g == 1 ? 600 : 110));
            black();
            p_.setFontBold(false);
            if (style == NameBased)
                fitText(e.RingNo, left, nextLineY());
            fitText(e.Colour, left, top + (g == 1 ? 1250 : 520));
        } else {
            red(championOrBest());
            wrapName(e.Name, left, top + (g == 1 ? 550 : 110));
            black();
            p_.setFontSize(10);
            fitText(e.GenoType, left, nextLineY());
        }
        return;
    }

    // Generation 3 in every style and generation 4 outside colour styles: the name continues after
    // the prefix on the same line.
    if (g == 3 || (g == 4 && !colourStyle)) {
        if (colourStyle) {  // generation 3 only
            red(Is_Best_Award(e.BestAward));
            wrapName(e.Name, afterLabelX(), afterLabelY());
            black();
            p_.setFontBold(false);
            p_.setFontItalic(true);
            fitText(e.Breed, left, nextLineY());
            fitText(e.Colour, left, nextLineY());
            const int y = nextLineY();
            // Points print only when their line starts above top + 300.
            if (y < top + 300) {
                p_.setCurrentX(left);
                p_.setCurrentY(y);
                p_.printLine(e.Points);
            }
        } else if (nameStyle) {
            red(Is_Champion_Name(e.Name));
            wrapName(e.Name, afterLabelX(), afterLabelY());
            black();
            p_.setFontBold(false);
            if (g == 3) {
                if (style == NameBased)
                    fitText(e.RingNo, left, nextLineY());
                fitText(e.Colour, left, top + 260);
            } else {
                // Generation 4 boxes are 187.5 high; id and colour print only while the next line
                // starts above top + 95.
                if (style == NameBased && nextLineY() < top + 95)
                    fitText(e.RingNo, left, nextLineY());
                if (nextLineY() < top + 95)
                    fitText(e.Colour, left, nextLineY());
            }
        } else {
            red(championOrBest());
            wrapName(e.Name, afterLabelX(), afterLabelY());
            black();
            p_.setFontSize(10);
            fitText(e.GenoType, left, nextLineY());
        }
        return;
    }

    if (g == 4) {  // colour styles
        p_.setFontBold(true);
        p_.setFontItalic(true);
        red(Is_Best_Award(e.BestAward));
        fitText(e.Name, afterLabelX(), afterLabelY());
        black();
        p_.setFontBold(false);
        fitText(e.Colour, left, nextLineY());
        return;
    }

    // Generation 5.
    if (colourStyle) {
        p_.setFontBold(true);
        p_.setFontItalic(true);
        fitText(e.Colour, afterLabelX(), afterLabelY());
    } else if (nameStyle) {
        red(Is_Champion_Name(e.Name));
        fitText(e.Name, afterLabelX(), afterLabelY());
        black();
        p_.setFontBold(false);
    } else {
        p_.setFontSize(10);
        fitText(e.GenoType, afterLabelX(), afterLabelY());
    }
}

void PedigreeSheet::fitText(QString& text, int x, int y)
{
    p_.setCurrentX(x);
    p_.setCurrentY(y);
    const double lim = limit();
    // Drops trailing characters until the width is under limit(), changing the string in the
    // sheet's tree copy; an empty string prints an empty line.
    while (!text.isEmpty() && p_.textWidth(text) >= lim)
        text.chop(1);
    p_.printLine(text);
}

void PedigreeSheet::wrapName(QString& text, int x, int y)
{
    p_.setCurrentX(x);
    p_.setCurrentY(y);
    const double lim = limit();
    if (p_.textWidth(text) < lim) {
        p_.printLine(text);
        return;
    }
    if (text.contains(QLatin1Char(' '))) {
        // The last blank (or the end) before which the name still fits.
        qsizetype brk = -1;
        // Prefix widths grow with i, so the last blank (or the end) whose prefix fits wins; a
        // leading blank gives brk 0.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != QLatin1Char(' '))
                continue;
            if (p_.textWidth(text.left(i)) < lim)
                brk = i;
        }
        // first keeps its trailing blank, and rest prints on the next line untrimmed; when no
        // prefix fits, first is empty and the whole name goes on the second line.
        const QString first = brk < 0 ? QString() : text.left(brk + 1);
        const QString rest = brk < 0 ? text : text.mid(brk + 1);
        p_.printLine(first);
        p_.setCurrentX(x);
        p_.printLine(rest);
        return;
    }
    // A single word too long is trimmed as in fitText.
    while (!text.isEmpty() && p_.textWidth(text) >= lim)
        text.chop(1);
    p_.printLine(text);
}

}  // namespace vantor::pedigree
