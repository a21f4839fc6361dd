// What a list's text becomes in a workbook: the strict reading of numbers,
// percentages and dates in the program's own forms, and the cells written.

#include "platform/office/XlsxCells.h"
#include "support/XlsxReadBack.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::office;

namespace {

// Days from the spreadsheet's day 0 (30 December 1899, counting the
// 29 February 1900 it believes in).
QString serial(const QDate& d) { return QString::number(QDate(1899, 12, 30).daysTo(d)); }

}  // namespace

// Each case is a text, the value shownNumber should give (empty when the text must stay text) and
// the decimals it should report; decimals are checked only for cases read as numbers.
TEST(XlsxCells, NumbersReadOnlyAsTheProgramShowsThem)
{
    struct Case {
        const char* text;
        std::optional<double> value;
        // Digits after the point as written, trailing zeros included: "2.750" gives 3, which the
        // writer later shows as the format "0.000" in C1.
        int decimals;
    };
    const Case cases[] = {
        {"12", 12, 0},        {"-5", -5, 0},          {"0", 0, 0},          {"0.5", 0.5, 1},
        {"2.750", 2.75, 3},   {"55.40", 55.4, 2},     {"-0.25", -0.25, 2},  {"123456789012345", 123456789012345.0, 0},
        // Identifiers and anything not plainly a number stay text.
        {"007", {}, 0},       {"00", {}, 0},          {"-007", {}, 0},      {"+5", {}, 0},
        {"-0", {}, 0},        {"-0.00", {}, 0},       {".5", {}, 0},        {"5.", {}, 0},
        {"1,5", {}, 0},       {"1,234", {}, 0},       {"1e3", {}, 0},       {" 12", {}, 0},
        {"12 ", {}, 0},       {"12 kg", {}, 0},       {"-", {}, 0},         {"", {}, 0},
        {"1234567890123456", {}, 0},  // more digits than a double keeps
        {"٣", {}, 0},        {"0x1A", {}, 0},        {"inf", {}, 0},       {"NaN", {}, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 means a read that never sets decimals fails even the cases that expect 0,
        // such as "12".
        int decimals = -1;
        const auto got = shownNumber(QString::fromUtf8(c.text), &decimals);
        EXPECT_EQ(got, c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(decimals, c.decimals) << c.text;
        }
    }
}

// xlsxDateFormat turns the program's patterns into spreadsheet number formats: month letters go
// lowercase, an unquoted point is escaped with a backslash, and quoted literal text loses its
// quotes and has each character escaped, so "dd.MM.yy" and "dd'.'MM'.'yyyy" give the same
// separator.
TEST(XlsxCells, DateFormatsShowAsTheProgramShowsDates)
{
    EXPECT_EQ(xlsxDateFormat("dd/MM/yyyy"), "dd/mm/yyyy");
    EXPECT_EQ(xlsxDateFormat("MM/dd/yyyy"), "mm/dd/yyyy");
    EXPECT_EQ(xlsxDateFormat("yyyy-MM-dd"), "yyyy-mm-dd");
    EXPECT_EQ(xlsxDateFormat("dd.MM.yy"), "dd\\.mm\\.yy");
    EXPECT_EQ(xlsxDateFormat("d/M/yyyy"), "d/m/yyyy");
    EXPECT_EQ(xlsxDateFormat("dd MMM yyyy"), "dd mmm yyyy");
    EXPECT_EQ(xlsxDateFormat("yyyy'年'M'月'd'日'"), "yyyy\\年m\\月d\\日");
    EXPECT_EQ(xlsxDateFormat("dd'.'MM'.'yyyy"), "dd\\.mm\\.yyyy");

    // A pattern of two-letter day and month and four-letter year takes only exactly that many
    // digits, no spaces and only real calendar days: "9/10/2024" fails on its one-digit day,
    // "31/02/2024" as no such day, "10/13/2024" as no thirteenth month.
    const XlsxCellWriter dayFirst("dd/MM/yyyy");
    EXPECT_EQ(dayFirst.shownDate("09/10/2024"), QDate(2024, 10, 9));
    EXPECT_EQ(dayFirst.shownDate("29/02/2024"), QDate(2024, 2, 29));
    for (const char* text : {"9/10/2024", "09/10/24", "2024-10-09", "31/02/2024", "09/10/2024 ", "10/13/2024",
                             "09-10-2024", "00/10/2024", "09/10/02024", "Unknown"})
        EXPECT_FALSE(dayFirst.shownDate(text).isValid()) << text;
    // Single letters in the pattern accept single digits, as "9.10.2024" under "d.M.yyyy".
    EXPECT_EQ(XlsxCellWriter("yyyy-MM-dd").shownDate("2024-10-09"), QDate(2024, 10, 9));
    EXPECT_EQ(XlsxCellWriter("d.M.yyyy").shownDate("9.10.2024"), QDate(2024, 10, 9));
    // A two-digit year does not say its century: never read as a date.
    EXPECT_FALSE(XlsxCellWriter("dd.MM.yy").shownDate("09.10.24").isValid());
}

// Writes rows that mix the column kinds, saves, reads the file back and checks each cell's type,
// stored value and number format.
TEST(XlsxCells, EachKindOfColumnWritesItsCellsAndLeavesTheRestText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.xlsx");
    {
        XlsxWriter book(path);
        // The pattern given here decides both which texts are read as dates and the format that
        // date cells get ("dd/mm/yyyy" in B1 and E2).
        const XlsxCellWriter cells("dd/MM/yyyy");
        using K = XlsxColumnKind;
        int row = 0;
        // put writes one row from column 0 rightward and then moves on, so row 0 becomes sheet row
        // 1 (A1 to E1).
        auto put = [&](std::initializer_list<std::pair<const char*, K>> line) {
            int c = 0;
            for (const auto& [text, kind] : line)
                cells.write(book, row, c++, QString::fromUtf8(text), kind);
            ++row;
        };
        //    A: Text              B: Date              C: Number          D: Percent          E: Auto
        put({{"007", K::Text}, {"09/10/2024", K::Date}, {"2.750", K::Number}, {"55.40%", K::Percent}, {"-5", K::Auto}});
        // A Number column keeps "007" as text, a Percent column needs the sign so "55.40" stays
        // text, and Auto finds the date in "31/12/1999".
        put({{"12345", K::Text}, {"Unknown", K::Date}, {"007", K::Number}, {"55.40", K::Percent}, {"31/12/1999", K::Auto}});
        // A day before 1900 stays text; "100%" is stored as 1 with "0%", and "12.5%" as 0.125 with
        // "0.0%".
        put({{"=SUM(A1:A9)", K::Text}, {"01/01/1899", K::Date}, {"n/a", K::Number}, {"100%", K::Percent}, {"12.5%", K::Auto}});
        // Auto leaves all of these as text; the loop below also checks that no cell, "=1+1"
        // included, is written as a formula.
        put({{"+44", K::Auto}, {"-", K::Auto}, {"@home", K::Auto}, {"=1+1", K::Auto}, {"0012", K::Auto}});
        // A model's own date wins over its text (a two-digit year's century),
        // and shows its four-digit year where two would name another century.
        const XlsxCellWriter shortYear("dd.MM.yy");
        // The model's 1924 date is written, with "dd\.mm\.yyyy" (A5) because "24" would name
        // another century.
        shortYear.write(book, row, 0, "09.10.1924", K::Date, QDate(1924, 10, 9));
        // A 2024 date keeps the pattern's two-digit year, "dd\.mm\.yy" (D5).
        shortYear.write(book, row, 3, "09.10.24", K::Date, QDate(2024, 10, 9));
        // Without a model date, "09.10.24" stays text (B5).
        shortYear.write(book, row, 1, "09.10.24", K::Date);
        // An empty text writes no cell at all: C5 is absent.
        shortYear.write(book, row, 2, "", K::Auto);  // nothing at all
        QString error;
        ASSERT_TRUE(book.save(&error)) << error.toStdString();
    }
    const auto sheet = test::readXlsx(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    struct Want {
        const char* address;
        const char* type;   // "s": text; "": number (or date)
        const char* value;  // text, or the stored number
        const char* format;
    };
    const Want wants[] = {
        {"A1", "s", "007", "General"},          {"B1", "", "", "dd/mm/yyyy"},
        {"C1", "", "2.75", "0.000"},            {"D1", "", "0.554", "0.00%"},
        {"E1", "", "-5", "0"},                  {"A2", "s", "12345", "General"},
        {"B2", "s", "Unknown", "General"},      {"C2", "s", "007", "General"},
        {"D2", "s", "55.40", "General"},        {"E2", "", "", "dd/mm/yyyy"},
        {"A3", "s", "=SUM(A1:A9)", "General"},  {"B3", "s", "01/01/1899", "General"},
        {"C3", "s", "n/a", "General"},          {"D3", "", "1", "0%"},
        {"E3", "", "0.125", "0.0%"},            {"A4", "s", "+44", "General"},
        {"B4", "s", "-", "General"},            {"C4", "s", "@home", "General"},
        {"D4", "s", "=1+1", "General"},         {"E4", "s", "0012", "General"},
        {"A5", "", "", "dd\\.mm\\.yyyy"},       {"B5", "s", "09.10.24", "General"},
        {"D5", "", "", "dd\\.mm\\.yy"},
    };
    for (const Want& w : wants) {
        ASSERT_TRUE(sheet.cells.contains(w.address)) << w.address;
        const test::XlsxCell cell = sheet.cells.value(w.address);
        EXPECT_EQ(cell.isString, *w.type == 's') << w.address;
        if (!cell.isString) {
            EXPECT_EQ(cell.type, "") << w.address;
        }
        EXPECT_FALSE(cell.isFormula) << w.address;
        // An empty value skips the comparison; date cells are compared with serial() after the
        // loop.
        if (*w.value) {
            EXPECT_EQ(cell.text, w.value) << w.address;
        }
        EXPECT_EQ(cell.numberFormat, w.format) << w.address;
    }
    // 9 October 2024 is stored as 45573, its days after 30 December 1899.
    EXPECT_EQ(sheet.text("B1"), serial(QDate(2024, 10, 9)));
    EXPECT_EQ(sheet.text("E2"), serial(QDate(1999, 12, 31)));
    EXPECT_EQ(sheet.text("A5"), serial(QDate(1924, 10, 9)));
    EXPECT_EQ(sheet.text("D5"), serial(QDate(2024, 10, 9)));
    // The empty Auto text left nothing behind.
    EXPECT_FALSE(sheet.cells.contains("C5"));
}

// With a regional decimal comma, a column of numbers or percentages reads
// "2,5" and "6,25%" as it reads "2.5" and "6.25%"; a column that says
// nothing keeps "1,5" a text. A day before 1 March 1900 is a text in the
// date format with four digits of year; from that day on a date.
TEST(XlsxCells, RegionalDecimalsInColumnsOfNumbersAndEarlyDaysAsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("regional.xlsx");
    {
        XlsxWriter book(path);
        // The second argument is the decimal separator that Number and Percent columns accept
        // besides the point.
        const XlsxCellWriter comma("dd.MM.yy", ",");
        using K = XlsxColumnKind;
        // Expected: "6,25%" is 0.0625, "2,5" is 2.5, "1,5" under Auto stays text, "0.97%" is still
        // read with a point as 0.0097, and "1,2,5" stays text.
        const std::pair<const char*, K> cells[] = {
            {"6,25%", K::Percent}, {"2,5", K::Number}, {"1,5", K::Auto}, {"0.97%", K::Percent}, {"1,2,5", K::Number},
        };
        for (int c = 0; c < int(std::size(cells)); ++c)
            comma.write(book, 0, c, QString::fromUtf8(cells[c].first), cells[c].second);
        // The first two and the last are before 1 March 1900 and are written as text in
        // "dd.MM.yyyy"; only 1 March 1900 becomes a number.
        const QDate days[] = {{1900, 1, 1}, {1900, 2, 28}, {1900, 3, 1}, {1899, 12, 31}};
        for (int c = 0; c < int(std::size(days)); ++c)
            comma.write(book, 1, c, days[c].toString("dd.MM.yy"), K::Date, days[c]);
        // Without the comma writer, "6,25%" stays text even in a Percent column, and "28/02/1900"
        // stays text from its own text alone.
        const XlsxCellWriter point("dd/MM/yyyy");
        point.write(book, 2, 0, "6,25%", K::Percent);
        point.write(book, 2, 1, "28/02/1900", K::Date);
        point.write(book, 2, 2, "01/03/1900", K::Auto);
        QString error;
        ASSERT_TRUE(book.save(&error)) << error.toStdString();
    }
    const auto sheet = test::readXlsx(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    // Each want gives whether the cell is text and the text stored, so numbers are compared in
    // their written form.
    const struct {
        const char* address;
        bool text;
        QString value;
    } wants[] = {
        {"A1", false, "0.0625"},     {"B1", false, "2.5"},        {"C1", true, "1,5"},
        {"D1", false, "0.0097"},     {"E1", true, "1,2,5"},       {"A2", true, "01.01.1900"},
        {"B2", true, "28.02.1900"},  {"C2", false, serial(QDate(1900, 3, 1))},
        {"D2", true, "31.12.1899"},  {"A3", true, "6,25%"},       {"B3", true, "28/02/1900"},
        {"C3", false, serial(QDate(1900, 3, 1))},
    };
    for (const auto& w : wants) {
        // Names the address in any failure inside the loop.
        SCOPED_TRACE(w.address);
        const test::XlsxCell cell = sheet.cells.value(w.address);
        EXPECT_EQ(cell.isString, w.text);
        EXPECT_EQ(cell.text, w.value);
    }
    // C2 shows four year digits though the writer's pattern is "dd.MM.yy", since "00" would name
    // another century.
    EXPECT_EQ(sheet.cells.value("C2").numberFormat, "dd\\.mm\\.yyyy");
}
