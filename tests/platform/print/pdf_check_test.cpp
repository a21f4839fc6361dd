/*
 * Tests two checks on PDF bytes: whether a file is complete, and whether it has at least one page.
 * Both work on minimal documents built as text. For completeness, each case pairs a document with
 * the expected refusal text, or nullptr when the file is whole. The page check is also run on
 * documents written by Qt's own PDF writer.
 */
#include "platform/print/PdfCheck.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using vantor::print::pdfIsWhole;

namespace {

// A PDF whose trailer points at `section` (a table or a stream object).
QByteArray pdfWith(const QByteArray& section)
{
    // The header and catalog together are 45 bytes, so `at` is 45 and startxref points at the
    // first byte of the section.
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
    // Turns 45 into 25, an offset inside the catalog object rather than the start of a section.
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
        // The check passes only for cases with no reason, and the reason text is compared only on
        // a refusal.
        EXPECT_EQ(pdfIsWhole(buffer, &why), c.why == nullptr);
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
    }
}

namespace {

// The body of a PDF around `objects`, with its trailer (the page check reads
// objects, not the cross-reference).
QByteArray pdfOf(const QByteArray& objects)
{
    return "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + objects +
           "trailer\n<< /Root 1 0 R >>\nstartxref\n0\n%%EOF\n";
}

// An object stream holding `objects`, deflated as writers make it.
QByteArray objectStream(const QByteArray& objects, const QByteArray& extra = "")
{
    // qCompress puts a 4-byte length in front of the zlib data; dropping it leaves the stream a
    // PDF reader expects.
    const QByteArray deflated = qCompress(objects).mid(4);  // a zlib stream, without Qt's size prefix
    return "9 0 obj\n<< /Type /ObjStm /N 2 /First 8 /Filter /FlateDecode " + extra + "/Length " +
           QByteArray::number(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream\nendobj\n";
}

const QByteArray onePage = "2 0 obj\n<</Type/Pages/Kids[ 3 0 R ]/Count 1>>\nendobj\n"
                           "3 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>\nendobj\n";
const QByteArray noPage = "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n";

}  // namespace

TEST(PdfCheck, APdfHasPagesWhenItsPageTreeCountsOne)
{
    using vantor::print::pdfHasPages;
    // Text in a content stream that reads as a page tree is passed over
    // with the stream, up to the length it gives, even past an end marker
    // in its data.
    const QByteArray content = "(/Type /Pages /Count 7) Tj /Type /Page endstream << /Type /Pages /Count 7 >>";
    // /Length is the exact content size, so the reader skips the fake "endstream" inside the data.
    const QByteArray contentStream = "4 0 obj\n<< /Length " + QByteArray::number(content.size()) +
                                     " >>\nstream\n" + content + "\nendstream\nendobj\n";
    const struct {
        const char* what;
        QByteArray pdf;
        bool pages;
    } cases[] = {
        {"one page", pdfOf(onePage), true},
        {"a tree of no page", pdfOf(noPage), false},
        {"no page tree at all", pdfOf(""), false},
        {"page tree text in a content stream", pdfOf(noPage + contentStream), false},
        {"page tree inside an object stream", pdfOf(objectStream("2 0 3 48 " + onePage)), true},
        {"empty tree inside an object stream", pdfOf(objectStream("2 0 " + noPage)), false},
        {"object stream with a predictor, not read", pdfOf(objectStream(onePage, "/DecodeParms << /Predictor 12 >> ")),
         false},
        {"a later revision empties the tree", pdfOf(onePage + noPage), false},
        {"a later revision adds a page", pdfOf(noPage + onePage), true},
        {"an inner node counts, the root does not", pdfOf(noPage + "5 0 obj\n<< /Type /Pages /Parent 2 0 R /Count 3 >>\nendobj\n"),
         false},
        {"count by reference, with a page", pdfOf(QByteArray(onePage).replace("/Count 1", "/Count 6 0 R")), true},
        {"count by reference, no page", pdfOf(QByteArray(noPage).replace("/Count 0", "/Count 6 0 R")), false},
        {"names written with escapes", pdfOf("2 0 obj\n<< /Typ#65 /Pag#65s /Count 2 >>\nendobj\n"), true},
        {"strings and comments around the tree",
         pdfOf("% /Type /Pages /Count 9\n2 0 obj\n<< /Title (a (nested) \\) string) /Type /Pages /Count 0 /Note <2F> >>\nendobj\n"),
         false},
        {"not a PDF", "<html>no page</html>", false},
        {"nested beyond reason", pdfOf(QByteArray(100000, '[')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_EQ(pdfHasPages(c.pdf, &why), c.pages);
        // The reason is empty when pages are found and "it has no page" otherwise.
        EXPECT_EQ(why, c.pages ? QString() : QStringLiteral("it has no page"));
    }
}

// Qt's own PDF writer: one page, or many.
TEST(PdfCheck, PagesOfAPdfThatQtWrote)
{
    // The drawn text imitates an empty page tree, so text inside Qt's content streams must not be
    // counted as one.
    for (const int pages : {1, 3}) {
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        {
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            for (int p = 0; p < pages; ++p) {
                if (p > 0)
                    writer.newPage();
                painter.drawText(100, 100, QStringLiteral("/Type /Pages /Count 0"));
            }
        }
        EXPECT_TRUE(vantor::print::pdfHasPages(buffer.data())) << pages;
    }
}
