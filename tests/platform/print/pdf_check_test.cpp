#include "platform/print/PdfCheck.h"

#include <QBuffer>
#include <gtest/gtest.h>

using vantor::print::pdfIsWhole;

namespace {

// A PDF whose trailer points at `section` (a table or a stream object).
QByteArray pdfWith(const QByteArray& section)
{
    QByteArray pdf = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const qsizetype at = pdf.size();
    pdf += section + "\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

TEST(PdfCheck, AWholePdfEndsInATrailerThatPointsAtItsCrossReference)
{
    const QByteArray table = pdfWith("xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>");
    const QByteArray stream = pdfWith("2 0 obj\n<< /Type /XRef /Size 3 >>\nstream\n...\nendstream\nendobj");
    QByteArray pointsAtText = table;
    pointsAtText.replace("startxref\n4", "startxref\n2");  // into the header
    const struct {
        const char* what;
        QByteArray bytes;
        const char* why;  // nullptr: whole
    } cases[] = {
        {"cross-reference table", table, nullptr},
        {"cross-reference stream", stream, nullptr},
        {"trailing blank lines", table + "\r\n\r\n", nullptr},
        {"empty", "", "it was cut short"},
        {"header alone", "%PDF-", "it was cut short"},
        {"no end marker", table.left(table.size() - 6), "it was cut short"},
        {"no startxref", QByteArray(table).replace("startxref", "startxrex"), "it was cut short"},
        {"offset past the end", QByteArray(table).replace("startxref\n4", "startxref\n9999"), "it was cut short"},
        {"offset at no section", pointsAtText, "it was cut short"},
        {"some other file", "<html>" + table.mid(5), "it is not a PDF file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QString why;
        EXPECT_EQ(pdfIsWhole(buffer, &why), c.why == nullptr);
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
    }
}
