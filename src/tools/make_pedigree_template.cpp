// Writes the pedigree template shipped with the program: a .docx whose
// placeholders the pedigree merge fills ("Header.StudName", "Header.Line1"
// to 4, "Footer.Line", "Gen<g>.<Field>", a picture box "Gen0.Image").
//
//   make_pedigree_template <output.docx>

#include "platform/office/ZipPackage.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Builds one paragraph holding one run. halfPoints is the run's size in half-points, so 20 gives
// 10 pt and 0 leaves the size to the style. xml:space="preserve" keeps the runs of three spaces
// between the placeholders on the subject's lines.
QString para(const QString& text, bool bold = false, int halfPoints = 0, bool centred = false)
{
    QString pPr;
    if (centred)
        pPr = QStringLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    QString rPr;
    if (bold || halfPoints)
        rPr = QStringLiteral("<w:rPr>%1%2</w:rPr>")
                  .arg(bold ? QStringLiteral("<w:b/>") : QString(),
                       halfPoints ? QStringLiteral("<w:sz w:val=\"%1\"/>").arg(halfPoints) : QString());
    // The three-value arg fills %1 to %3 in one pass, so a percent sign inside pPr, rPr or the
    // text is not taken for a later placeholder.
    return QStringLiteral("<w:p>%1<w:r>%2<w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>").arg(pPr, rPr, text);
}

// Builds one table cell widthTwips twentieths of a point wide. A rowSpan above 0 starts a vertical
// merge, below 0 continues the merge above, and 0 leaves the cell unmerged. An empty cell still
// gets an empty paragraph, which every WordprocessingML cell must hold.
QString cell(const QString& inner, int widthTwips, int rowSpan = 0)
{
    QString merge;
    if (rowSpan > 0)
        merge = QStringLiteral("<w:vMerge w:val=\"restart\"/>");
    else if (rowSpan < 0)
        merge = QStringLiteral("<w:vMerge/>");
    // The width fills %1 first; merge and content then fill %2 and %3 together, so the content is
    // not scanned again for placeholders.
    return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>%2<w:vAlign w:val=\"center\"/></w:tcPr>%3</w:tc>")
        .arg(widthTwips)
        .arg(merge, inner.isEmpty() ? para(QString()) : inner);
}

// The details of one position: name in bold, then the fields of its generation.
QString details(int g)
{
    // Names are 10 pt in generations 1 and 2 and 8 pt beyond; fields are 9 pt or 7 pt. The field
    // list shrinks with depth: details(1) gives Id, Colour, Points, BestAward, DOB and Breeder,
    // details(3) only Id and Colour, and generations 4 and 5 the name alone. Every position of a
    // generation carries the same placeholder text.
    QString s = para(QStringLiteral("Gen%1.Name").arg(g), true, g <= 2 ? 20 : 16);
    QStringList fields;
    if (g <= 3)
        fields << QStringLiteral("Id") << QStringLiteral("Colour");
    if (g <= 2)
        fields << QStringLiteral("Points") << QStringLiteral("BestAward");
    if (g <= 1)
        fields << QStringLiteral("DOB") << QStringLiteral("Breeder");
    for (const QString& f : fields)
        s += para(QStringLiteral("Gen%1.%2").arg(g).arg(f), false, g <= 2 ? 18 : 14);
    return s;
}

// Generations 1 to 5 as a table: position k of generation g spans
// 2^(5-g) rows, so each animal stands beside its two parents.
QString ancestorTable()
{
    // Indexed by generation, so index 0 is unused. The five widths add up to 10000 twips, the
    // table width set below.
    const int widths[] = {0, 2300, 2200, 2000, 1800, 1700};
    QString grid;
    for (int g = 1; g <= 5; ++g)
        grid += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(widths[g]);
    QString rows;
    // 32 rows, one for each of the 2^5 positions of generation 5.
    for (int row = 0; row < 32; ++row) {
        QString cells;
        for (int g = 1; g <= 5; ++g) {
            // Generation 1 spans 16 rows and generation 5 one. At row 16, generation 1 starts a
            // new merged cell for its second position, while at row 8 it continues the first; at
            // span 1 no merge is written.
            const int span = 1 << (5 - g);
            const bool first = row % span == 0;
            // Continuation rows get no text of their own; the merge shows the first row's details
            // across the whole span.
            cells += cell(first ? details(g) : QString(), widths[g], span == 1 ? 0 : (first ? 1 : -1));
        }
        rows += QStringLiteral("<w:tr>%1</w:tr>").arg(cells);
    }
    // Border sizes are in eighths of a point, so 4 draws half-point lines around and between all
    // cells.
    return QStringLiteral(
               "<w:tbl><w:tblPr><w:tblW w:w=\"10000\" w:type=\"dxa\"/><w:tblBorders>"
               "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
               "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
               "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
               "</w:tblBorders></w:tblPr><w:tblGrid>%1</w:tblGrid>%2</w:tbl>")
        .arg(grid, rows);
}

// A text box for the subject's picture, drawn both ways.
QString pictureBox()
{
    // 144 by 108 pt, converted at 12700 EMU per point: cx is 1828800 and cy 1371600.
    const int widthPt = 144, heightPt = 108;
    const QString cx = QString::number(widthPt * 12700), cy = QString::number(heightPt * 12700);
    const QString content = QStringLiteral("<w:txbxContent><w:p><w:r><w:t>Gen0.Image</w:t></w:r></w:p></w:txbxContent>");
    // The Choice draws a Word 2010 text box for readers that know wps shapes, and the Fallback
    // draws the same box in VML; %5 appears in both, so both hold the placeholder. The chained
    // args fill %1 and %2 with the EMU sizes, then %3 and %4 with the point sizes, then %5.
    return QStringLiteral(
               "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
               "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"%1\" cy=\"%2\"/>"
               "<wp:docPr id=\"1\" name=\"Picture Box\"/><a:graphic><a:graphicData "
               "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
               "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:ln><a:noFill/></a:ln></wps:spPr>"
               "<wps:txbx>%5</wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>"
               "</mc:Choice><mc:Fallback><w:pict><v:shape type=\"#_x0000_t202\" style=\"width:%3pt;height:%4pt\" "
               "stroked=\"f\"><v:textbox>%5</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>")
        .arg(cx, cy)
        .arg(widthPt)
        .arg(heightPt)
        .arg(content);
}

// Lays the page out from top to bottom: stud header, picture, subject lines, ancestor table,
// footer. The section properties come last in the body, as WordprocessingML requires. 11906 by
// 16838 twips is an A4 page, with 720-twip (half-inch) margins. Every prefix the picture box uses
// is declared on the root element.
QByteArray documentXml()
{
    QString body;
    body += para(QStringLiteral("Header.StudName"), true, 36, true);
    for (int n = 1; n <= 4; ++n)
        body += para(QStringLiteral("Header.Line%1").arg(n), false, 20, true);
    body += pictureBox();
    body += para(QStringLiteral("Gen0.Name"), true, 28, true);
    body += para(QStringLiteral("Gen0.Id   Gen0.Sex   Gen0.Breed   Gen0.Colour"), false, 20, true);
    body += para(QStringLiteral("Born Gen0.DOB   Weight Gen0.Weight   Gen0.GenoType"), false, 20, true);
    body += para(QStringLiteral("Bred by Gen0.Breeder   Gen0.Points   Gen0.BestAward"), false, 20, true);
    body += ancestorTable();
    body += para(QStringLiteral("Footer.Line"), false, 18, true);
    body += QStringLiteral(
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/>"
        "</w:sectPr>");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
               "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
               "<w:body>%1</w:body></w:document>")
        .arg(body)
        .toUtf8();
}

}  // namespace

// Exits with 2 on a wrong argument count, with 1 when saving fails (after printing the package's
// message), and with 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pedigree_template <output.docx>\n");
        return 2;
    }
    vantor::office::ZipPackage docx;
    // A package needs three parts besides the document: a content-types part naming the main
    // document's type, a root relationship pointing at word/document.xml, and a relationships part
    // for the document. That last part is empty because the body refers to no other part.
    docx.setEntry(QStringLiteral("[Content_Types].xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                  "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                  "<Override PartName=\"/word/document.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                  "</Types>");
    docx.setEntry(QStringLiteral("_rels/.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"word/document.xml\"/></Relationships>");
    docx.setEntry(QStringLiteral("word/_rels/document.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    docx.setEntry(QStringLiteral("word/document.xml"), documentXml());
    QString error;
    // The path is decoded from the local 8-bit encoding, which is the encoding the command line
    // arrives in.
    if (!docx.save(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
