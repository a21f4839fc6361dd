/*
 * Prints hutch labels. A fixed table of five sizes feeds Label_Grid, which works out how many
 * labels fit across and down a printable area in centimetres. Label_Cell turns a label's running
 * number into its column, row, offsets and whether it starts a sheet, and printLabel draws one
 * framed label from those. Print_Selected_Labels must set the surface's orientation and centimetre
 * scale before building the real grid, because the grid's page size comes from scaleWidth and
 * scaleHeight. Field positions 1 to 9 mean the same in Label_Field_Name, LabelRun::include and
 * printLabel's switch.
 */
#include "output/Labels.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/MessageService.h"

#include <cmath>

namespace vantor::output {

// Entries follow the order of Label_Size_Texts as width cm, height cm and font points; index 4 (10
// x 3.5) is the only size Label_Grid treats as compact.
const std::array<LabelSizeRec, LabelSizeCount>& LabelSizes()
{
    static const std::array<LabelSizeRec, LabelSizeCount> sizes{
        {{6, 9, 16}, {8, 9, 16}, {12, 9, 16}, {6, 4, 11}, {10, 3.5, 10}}};
    return sizes;
}

QStringList Label_Size_Texts()
{
    return {QStringLiteral("6cm X 9cm"), QStringLiteral("8cm X 9cm"), QStringLiteral("12cm X 9cm"),
            QStringLiteral("6cm X 4cm"), QStringLiteral("10cm X 3.5cm")};
}

QString Label_Field_Name(int position)
{
    const AppState& s = app();
    switch (position) {
    case 1: return QStringLiteral("Name");
    case 2: return s.IdLabel1;
    case 3: return QStringLiteral("Sex");
    case 4: return QStringLiteral("Breed");
    case 5: return s.ColourTerm;
    case 6: return QStringLiteral("Date Of Birth");
    case 7: return s.DamTerm;
    case 8: return s.SireTerm;
    case 9: return QStringLiteral("Comments Box");
    default: return QString();
    }
}

QStringList Label_Field_Names()
{
    QStringList out;
    for (int i = 1; i <= 9; ++i)
        out << Label_Field_Name(i);
    return out;
}

LabelGrid Label_Grid(int sizeIndex, double printableWidthCm, double printableHeightCm)
{
    LabelGrid g;
    // An out-of-range index takes the nearest table entry, so -1 reads the first size.
    const LabelSizeRec& s = LabelSizes().at(std::size_t(std::clamp(sizeIndex, 0, LabelSizeCount - 1)));
    g.width = s.Width;
    g.height = s.Height;
    g.fontSize = s.FontSize;
    // The compact size gets a smaller gap, a right-hand column 6 cm in, and portrait paper; every
    // other size prints landscape.
    g.compact = sizeIndex == 4;
    g.gap = g.compact ? 0.35 : 0.5;
    g.columnOffset = g.compact ? 6 : 0;
    g.landscape = !g.compact;
    // Example: size 0 on a 27.7 x 19 cm area gives floor(27.7 / 6.5) = 4 across and floor(19 /
    // 9.5) = 2 down, so 8 per page.
    g.across = int(std::floor(printableWidthCm / (g.gap + g.width)));
    if (g.compact)
        g.across = 2;
    g.down = int(std::floor(printableHeightCm / (g.gap + g.height)));
    // The width fit is measured again because the compact layout has already forced across to 2;
    // if not even one label fits either way, perPage becomes 0.
    if (g.down < 1 || int(std::floor(printableWidthCm / (g.gap + g.width))) < 1)
        g.across = g.down = 0;
    g.perPage = g.across * g.down;
    return g;
}

// With 8 per page, n = 9 wraps to k = 1 with newPage true at column 1, row 1, and n = 11 gives
// column 3, row 1. The very first label never sets newPage, because the job already has a page.
// With perPage 0 the cell stays at column 1, row 1.
LabelCell Label_Cell(int n, const LabelGrid& g)
{
    LabelCell c;
    int k = n;
    if (g.perPage > 0) {
        while (k > g.perPage)
            k -= g.perPage;
        c.newPage = n > g.perPage && k == 1;
        c.column = (k - 1) % g.across + 1;
        c.row = (k - 1) / g.across + 1;
    }
    // Each label sits 0.0625 cm in from the edge; column 3 of a 6 cm size with a 0.5 gap starts at
    // 2 * 6.5 + 0.0625 = 13.0625.
    c.left = (c.column - 1) * (g.width + g.gap) + 0.0625;
    c.top = (c.row - 1) * (g.height + g.gap) + 0.0625;
    return c;
}

QString labelDoesNotFitText()
{
    return QStringLiteral("No whole label of this size fits on the printer's page.\nChoose a smaller label size.");
}

namespace {

// Removes trailing characters one at a time until the trimmed text fits the limit, so a very
// narrow limit can leave an empty string.
QString fitted(const print::PrintSurface& p, QString text, double limit)
{
    text = text.trimmed();
    while (!text.isEmpty() && p.textWidth(text) > limit)
        text.chop(1);
    return text;
}

void printLabel(print::PrintSurface& p, int n, const LabelGrid& g, const LabelRun& run, const AnimalRecord& a)
{
    const LabelCell cell = Label_Cell(n, g);
    if (cell.newPage)
        p.newPage();
    const double left = cell.left, top = cell.top;
    const double right = left + g.width, bottom = top + g.height;
    p.setDrawWidth(10);
    p.box(left, top, right, bottom, QColor(Qt::black));
    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(g.fontSize);
    p.setFontItalic(false);
    p.setFontUnderline(false);
    p.setFontStrikethru(false);
    p.setCurrentY(top + 0.125);
    // The right-hand column of the compact layout goes to this label's own lines.
    double pairLineY = top + 0.125;

    const AppState& s = app();
    QColor colour = Qt::black;
    if (a.sex && *a.sex == s.MaleTerm)
        colour = run.maleColour;
    else if (a.sex && *a.sex == s.FemaleTerm)
        colour = run.femaleColour;

    for (int pos = 1; pos <= 9; ++pos) {
        if (!run.include[std::size_t(pos - 1)])
            continue;
        p.setCurrentX(left + 0.2);
        if (pos == 1) {
            p.setFontBold(true);
            p.setFontSize(g.fontSize + 4);
        } else {
            p.setFontBold(false);
        }
        // The check measures with the current font, so the name is measured at its larger size.
        // The first field that would cross the bottom edge ends the label, along with all the
        // fields after it.
        if (p.currentY() + p.textHeight(QStringLiteral("A")) > bottom)
            break;
        double limit = g.width - 0.4;
        p.setForeColor(colour);
        bool endLine = true;
        QString t;
        switch (pos) {
        case 1:
            t = a.name;
            break;
        // Positions 2 and 4 record their line so that, in the compact layout, position 3 or 5
        // prints on the same line in the right-hand column; their width limit loses columnOffset
        // (6 cm compact, 0 otherwise).
        case 2:
        case 4:
            pairLineY = p.currentY();
            limit -= g.columnOffset;
            // The identifier reads as the parent lines do: "Ring No: R001".
            t = pos == 2 ? s.IdLabel1 + QStringLiteral(": ") + a.ringNo.value_or(QString())
                         : a.type.value_or(QString());
            break;
        case 3:
        case 5:
            // Without the compact layout, sex and colour take lines of their own at the left edge.
            if (g.compact) {
                p.setCurrentY(pairLineY);
                p.setCurrentX(p.currentX() + 6);
                limit -= 6;
            }
            t = pos == 3 ? a.sex.value_or(QString()) : a.colour.value_or(QString());
            break;
        case 6:
            if (a.dob.isValid())
                t = QStringLiteral("DOB: ") + MStock::Format_Date(a.dob);
            // In the compact layout the date goes 6 cm right with its line left open, so the next
            // included field starts on that same line at the left edge.
            if (g.compact) {
                p.setCurrentX(p.currentX() + 6);
                limit -= 6;
                endLine = false;
            }
            break;
        case 7:
            if (a.dam)
                t = s.DamTerm + QStringLiteral(": ") + MStock::Get_Stock_Name(*a.dam);
            break;
        case 8:
            if (a.sire)
                t = s.SireTerm + QStringLiteral(": ") + MStock::Get_Stock_Name(*a.sire);
            break;
        // The comments box fills the space below the current line, inset 0.2 cm, and prints no
        // text; the thin pen lasts only until the next label sets width 10.
        case 9:
            p.setDrawWidth(4);
            p.box(left + 0.2, p.currentY() + 0.2, right - 0.2, bottom - 0.2, QColor(Qt::black));
            continue;
        }
        const QString shown = fitted(p, t, limit);
        if (endLine)
            p.printLine(shown);
        else
            p.print(shown);
        // Recording the line after the name lets a compact right-hand field whose partner is left
        // out still land on the first line below the name.
        if (pos == 1) {
            pairLineY = p.currentY();
            p.setFontSize(g.fontSize);
        }
    }
    // Sex colours would otherwise carry over to whatever the surface prints next.
    p.setForeColor(Qt::black);
}

}  // namespace

bool Print_Selected_Labels(print::PrintSurface& p, const std::vector<long>& numbers, const LabelRun& run)
{
    // This grid is built on a 1 x 1 area only to learn the size's orientation, which must be set
    // before the page is measured.
    const LabelGrid probe = Label_Grid(run.sizeIndex, 1, 1);
    p.setOrientation(probe.landscape ? print::Orientation::Landscape : print::Orientation::Portrait);
    p.setScaleMode(print::ScaleMode::Centimeters);
    MStock::Reset_Printer_Font(p);
    const LabelGrid grid = Label_Grid(run.sizeIndex, p.scaleWidth(), p.scaleHeight());
    if (grid.perPage < 1) {
        ui::MsgBox(labelDoesNotFitText(), ui::vbExclamation, QStringLiteral("Print Labels"));
        return false;
    }
    db::Database& db = data().openDatabase();
    int printed = 0;
    for (long number : numbers) {
        const std::optional<AnimalRecord> a = animalRecord(db, number);
        if (!a) {
            ui::MsgBox(QStringLiteral("Stock not found"));
            continue;
        }
        // The place counter rises only for animals found, so missing numbers leave no empty cell.
        printLabel(p, ++printed, grid, run, *a);
    }
    // A run with no label found never calls End_Print_Job.
    if (printed == 0)
        return false;
    return MStock::End_Print_Job(p);
}

}  // namespace vantor::output
