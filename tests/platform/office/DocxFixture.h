/*
 * Builds WordprocessingML fragments as strings and packs them into a minimal .docx for the tests.
 * run and paragraph wrap text, and textBox wraps a shape run whose DrawingML choice and VML
 * fallback carry the same text. writeDocx puts the assembled body into word/document.xml, beside
 * the package parts a reader needs to find it. writePicture makes a plain PNG whose pixel count
 * equals its size in points.
 */
#pragma once
// Small .docx documents made by the tests: a body with a placeholder split
// over runs, a table, and text boxes drawn both ways (DrawingML with its VML
// fallback) or as an AutoShape.

#include "platform/office/ZipPackage.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace vantor::test {

inline QString textBox(const QString& text, double widthPt, double heightPt, bool isTextBox = true)
{
    // DrawingML extents are in EMU, 12700 to the point, so a 200-point box gives cx 2540000; the
    // qint64 cast drops any fraction.
    const QString cx = QString::number(qint64(widthPt * 12700)), cy = QString::number(qint64(heightPt * 12700));
    // A text box and an AutoShape differ only in the VML fallback's shape type and in the txBox
    // attribute of the DrawingML copy.
    const QString type = isTextBox ? "#_x0000_t202" : "#_x0000_t1";
    // The first arg call fills %1 to %5, and the next two fill %6 and %7, the VML size in points;
    // %1 appears twice, so the text lands in both copies of the box.
    return QString(
               "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
               "<wp:extent cx=\"%2\" cy=\"%3\"/><wp:docPr id=\"1\" name=\"Box\"/><a:graphic><a:graphicData "
               "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
               "<wps:cNvSpPr %4/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%2\" cy=\"%3\"/></a:xfrm>"
               "</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:txbxContent>"
               "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
               "<mc:Fallback><w:pict><v:shape type=\"%5\" style=\"position:absolute;width:%6pt;height:%7pt\">"
               "<v:textbox><w:txbxContent><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:txbxContent></v:textbox>"
               "</v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>")
        .arg(text, cx, cy, isTextBox ? "txBox=\"1\"" : "", type)
        .arg(widthPt)
        .arg(heightPt);
}

inline QString paragraph(const QString& runs) { return "<w:p>" + runs + "</w:p>"; }
inline QString run(const QString& text, bool bold = false)
{
    // xml:space preserve keeps leading and trailing blanks, such as the one in "Stud: ", which the
    // placeholder tests compare against.
    return QString("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(bold ? "<w:rPr><w:b/></w:rPr>" : "", text);
}

// Writes a .docx whose body is `body` (paragraphs and tables).
inline bool writeDocx(const QString& path, const QString& body)
{
    office::ZipPackage zip;
    zip.setEntry("[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/word/document.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>");
    zip.setEntry("_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>");
    zip.setEntry("word/_rels/document.xml.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    // mc:Ignorable names wps, so a reader without that namespace may take the VML Fallback instead
    // of the Choice; the empty sectPr closes the body.
    zip.setEntry("word/document.xml",
                 ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                  "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                  "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
                  "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                  "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                  "mc:Ignorable=\"wps\"><w:body>" +
                  body + "<w:sectPr/></w:body></w:document>")
                     .toUtf8());
    // True only when ZipPackage::save wrote the package.
    return zip.save(path);
}

// A picture of width x height points (stored at 72 dpi).
inline bool writePicture(const QString& path, int widthPt, int heightPt)
{
    QImage img(widthPt, heightPt, QImage::Format_RGB32);
    img.fill(QColor(120, 80, 40));
    // 2835 dots per metre is about 72 per inch (2835 × 0.0254 ≈ 72), so a 400 × 200 image reads as
    // 400 × 200 points.
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    return img.save(path, "PNG");
}

}  // namespace vantor::test
