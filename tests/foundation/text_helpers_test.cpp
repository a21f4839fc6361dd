/*
 * Checks the MStock text and date helpers and the length limits on line edits and editable combo
 * boxes. Before each test the fixture resets the shared application state and sets a dd/MM/yyyy
 * format, its masks and a date box width, and it resets again afterwards, so settings changed by
 * one test do not reach the next. The date tests follow a round trip: Format_Date writes a date,
 * Short_Year_Date cuts the year to two digits only inside 1941 to 2039, and Parse_Date must read
 * it back unchanged. The control tests send real key, paste, context menu and input method events
 * to shown windows, checking that a limit counts the text as the edit would leave it and never
 * keeps half a character.
 */
#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/ListKeys.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QInputMethodEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace vantor;
namespace M = vantor::MStock;

namespace {

class TextHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppState();
        app().DateFormat = QStringLiteral("dd/MM/yyyy");
        app().DateMask = QStringLiteral("##/##/####");
        app().EmptyDateMask = QStringLiteral("__/__/____");
        // 1500 twips is 100 pixels, the width SetDateMaskConfiguresTheBox checks.
        app().DateBoxWidth = 1500;
    }
    void TearDown() override { resetAppState(); }
};

}  // namespace

// ---- dates ---------------------------------------------------------------

TEST_F(TextHelpers, ShortYearDateTable)
{
    // A ten-character date with a four-digit year at its start or end in 1941 to 2039 loses the
    // year's first two digits, while one outside that window stays whole. Any other text longer
    // than eight characters keeps its first eight, and eight or fewer is left alone.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"25/12/03", "25/12/03"},       // 8 characters: unchanged
        {"", ""},
        {"2003/12/25", "03/12/25"},     // year first
        {"2003-12-25", "03-12-25"},
        {"25/12/2003", "25/12/03"},     // year last
        {"12/25/2003", "12/25/03"},
        {"25/12/1930", "25/12/1930"},   // outside 1941..2039: the year kept whole
        {"1930/12/25", "1930/12/25"},
        {"01.01.1900", "01.01.1900"},
        {"25/12/1941", "25/12/41"},     // edges of the window
        {"25/12/2039", "25/12/39"},
        {"25/12/2040", "25/12/2040"},
        {"1940-12-31", "1940-12-31"},
        {"25.12.2003X", "25.12.20"},    // 11 characters: first 8
        {"1/1/2000", "1/1/2000"},
        {"01/1/2000", "01/1/200"},      // 9 characters, year not at the 7th
        {" 2003/12/5", " 2003/12"},     // " 200" is no year
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::Short_Year_Date(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The short date of each region, as its regional setting gives the format:
// a two-digit year only where it reads back as the same century.
TEST_F(TextHelpers, ShortDatesNameTheirCenturyInEveryRegion)
{
    // Format_Date follows app().DateFormat but writes the whole year when two digits would read
    // back in another century: under dd.MM.yy, 1 January 1900 comes out as 01.01.1900.
    // Eight-character German dates pass Short_Year_Date unchanged, and 2150 stays whole because it
    // lies outside the window.
    const struct {
        const char* region;
        const char* format;
        QDate date;
        const char* formatted;  // Format_Date
        const char* shortened;  // Short_Year_Date of it
    } cases[] = {
        {"en_GB", "dd/MM/yyyy", QDate(2024, 2, 1), "01/02/2024", "01/02/24"},
        {"en_GB", "dd/MM/yyyy", QDate(1941, 1, 1), "01/01/1941", "01/01/41"},
        {"en_GB", "dd/MM/yyyy", QDate(2039, 12, 31), "31/12/2039", "31/12/39"},
        {"en_GB", "dd/MM/yyyy", QDate(1900, 1, 1), "01/01/1900", "01/01/1900"},
        {"en_GB", "dd/MM/yyyy", QDate(1940, 12, 31), "31/12/1940", "31/12/1940"},
        {"en_GB", "dd/MM/yyyy", QDate(2040, 1, 1), "01/01/2040", "01/01/2040"},
        {"de_DE", "dd.MM.yy", QDate(2024, 2, 1), "01.02.24", "01.02.24"},
        {"de_DE", "dd.MM.yy", QDate(1941, 1, 1), "01.01.41", "01.01.41"},
        {"de_DE", "dd.MM.yy", QDate(1900, 1, 1), "01.01.1900", "01.01.1900"},
        {"de_DE", "dd.MM.yy", QDate(1940, 12, 31), "31.12.1940", "31.12.1940"},
        {"de_DE", "dd.MM.yy", QDate(2040, 1, 1), "01.01.2040", "01.01.2040"},
        {"de_DE", "dd.MM.yy", QDate(2150, 6, 30), "30.06.2150", "30.06.2150"},
    };
    // The default locale is shared by the whole process, so it is saved here and restored after
    // the loop for later tests.
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.date.toString(Qt::ISODate).toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(c.region)));
        app().DateFormat = QString::fromLatin1(c.format);
        const QString formatted = M::Format_Date(c.date);
        EXPECT_EQ(formatted, QString::fromLatin1(c.formatted));
        const QString shortened = M::Short_Year_Date(formatted);
        EXPECT_EQ(shortened, QString::fromLatin1(c.shortened));
        EXPECT_EQ(M::Parse_Date(shortened), c.date) << "reads back as itself";
    }
    QLocale::setDefault(before);
}

// Percentages and decimals on screen take the default locale's decimal
// point, never a group separator.
TEST_F(TextHelpers, PercentagesAndDecimalsShowTheRegionalDecimalPoint)
{
    // 0.004 shows as 0.00 at two places, and 1234.5 gets no thousands separator in any locale,
    // only the locale's decimal point.
    const struct {
        QLocale locale;
        const char* percent;
        const char* hundred;
        const char* tiny;
        const char* average;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "6.25%", "100.00%", "0.00%", "1234.50"},
        {QLocale(QLocale::German, QLocale::Germany), "6,25%", "100,00%", "0,00%", "1234,50"},
        {QLocale::c(), "6.25%", "100.00%", "0.00%", "1234.50"},
    };
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        EXPECT_EQ(M::percentText(6.25), c.percent);
        EXPECT_EQ(M::percentText(100), c.hundred);
        EXPECT_EQ(M::percentText(0.004), c.tiny);
        EXPECT_EQ(M::decimalText(1234.5, 2), c.average);
    }
    QLocale::setDefault(before);
}

TEST_F(TextHelpers, TwoDigitYearsFollowTheShortenedWindow)
{
    // 41 to 99 map to the 1900s and 0 to 40 to the 2000s, so 40 becomes 2040, though
    // Short_Year_Date never writes 40 because 1940 and 2040 both stay whole. Four-digit years pass
    // through.
    EXPECT_EQ(M::Expand_Two_Digit_Year(41), 1941);
    EXPECT_EQ(M::Expand_Two_Digit_Year(99), 1999);
    EXPECT_EQ(M::Expand_Two_Digit_Year(0), 2000);
    EXPECT_EQ(M::Expand_Two_Digit_Year(39), 2039);
    EXPECT_EQ(M::Expand_Two_Digit_Year(40), 2040);
    EXPECT_EQ(M::Expand_Two_Digit_Year(1999), 1999);

    // Every date shortened to a two-digit year reads back as itself.
    for (int year : {1941, 1975, 1999, 2000, 2026, 2039}) {
        const QDate date(year, 3, 7);
        const QString shortened = M::Short_Year_Date(M::Format_Date(date, "dd/MM/yyyy"));
        EXPECT_EQ(M::Parse_Date(shortened, "dd/MM/yy"), date) << shortened.toStdString();
    }
}

TEST_F(TextHelpers, ParseDateTable)
{
    // Day, month and year are taken in the order the format names them; any non-digit separates
    // them, and a one-digit day or month is allowed. A two-digit year goes through the same
    // window, so 29.02.00 is valid in 2000. A three- or five-digit year, an extra part, a leftover
    // mask underscore or an empty format gives a null date.
    const struct {
        const char* text;
        const char* format;
        QDate expected;  // null: not a date
    } cases[] = {
        {"25/12/1999", "dd/MM/yyyy", QDate(1999, 12, 25)},
        {"12/25/1999", "MM/dd/yyyy", QDate(1999, 12, 25)},
        {"1999-12-25", "yyyy-MM-dd", QDate(1999, 12, 25)},
        {"25.12.99", "dd.MM.yy", QDate(1999, 12, 25)},
        {"29.02.00", "dd.MM.yy", QDate(2000, 2, 29)},   // 2000, not 1900 (no 29 February)
        {"01/01/30", "dd/MM/yy", QDate(2030, 1, 1)},
        {"01/01/41", "dd/MM/yy", QDate(1941, 1, 1)},
        {"1/2/2003", "dd/MM/yyyy", QDate(2003, 2, 1)},  // one-digit day and month
        {" 25/12/1999 ", "dd/MM/yyyy", QDate(1999, 12, 25)},
        {"25-12-1999", "dd/MM/yyyy", QDate(1999, 12, 25)},  // other separators
        {"25 12 1999", "dd MM yyyy", QDate(1999, 12, 25)},
        {"31/04/2003", "dd/MM/yyyy", QDate()},  // no 31 April
        {"29/02/2003", "dd/MM/yyyy", QDate()},
        {"13/13/2003", "dd/MM/yyyy", QDate()},
        {"00/12/2003", "dd/MM/yyyy", QDate()},
        {"25/12/", "dd/MM/yyyy", QDate()},
        {"2_/12/1999", "dd/MM/yyyy", QDate()},  // half-typed box
        {"__/__/____", "dd/MM/yyyy", QDate()},
        {"", "dd/MM/yyyy", QDate()},
        {"25/12/199", "dd/MM/yyyy", QDate()},   // three-digit year
        {"25/12/19999", "dd/MM/yyyy", QDate()},
        {"125/12/1999", "dd/MM/yyyy", QDate()},
        {"25/12/1999/1", "dd/MM/yyyy", QDate()},
        {"25/12/1999", "", QDate()},             // no format yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::Parse_Date(QString::fromUtf8(c.text), QString::fromUtf8(c.format)), c.expected)
            << c.text << " in " << c.format;
}

TEST_F(TextHelpers, DisplayAndStoredFormsConvertBothWays)
{
    // The display form follows app().DateFormat; the stored form is strictly yyyy-MM-dd, so an ISO
    // string in display form, or one naming 30 February, is not a date. An empty or invalid date
    // maps to an empty text, the empty mask or a null string, as each case shows.
    EXPECT_EQ(M::Format_Date(QDate(2003, 2, 1)), "01/02/2003");
    EXPECT_EQ(M::Format_Date(QDate()), "");
    EXPECT_EQ(M::Date_Box_Text(QDate()), "__/__/____");
    EXPECT_EQ(M::Date_Box_Text(QDate(2003, 2, 1)), "01/02/2003");

    EXPECT_EQ(M::Iso_To_Date("2003-02-01"), QDate(2003, 2, 1));
    EXPECT_FALSE(M::Iso_To_Date("").isValid());
    EXPECT_FALSE(M::Iso_To_Date("2003-02-30").isValid());
    EXPECT_FALSE(M::Iso_To_Date("01/02/2003").isValid());
    EXPECT_EQ(M::Date_To_Iso(QDate(2003, 2, 1)), "2003-02-01");
    EXPECT_TRUE(M::Date_To_Iso(QDate()).isNull());

    EXPECT_EQ(M::Iso_To_Display("1999-12-25"), "25/12/1999");
    EXPECT_EQ(M::Iso_To_Display(""), "");
    EXPECT_EQ(M::Display_To_Iso("25/12/1999"), "1999-12-25");
    EXPECT_TRUE(M::Display_To_Iso("__/__/____").isNull());
    EXPECT_TRUE(M::Display_To_Iso("31/02/1999").isNull());

    EXPECT_TRUE(M::Is_Empty_Date("__/__/____"));
    EXPECT_TRUE(M::Is_Empty_Date(""));
    EXPECT_FALSE(M::Is_Empty_Date("25/12/1999"));

    // With a two-digit format, 2000 is written as 00 and read back as 2000, and 1941 is written as
    // 41.
    app().DateFormat = QStringLiteral("dd.MM.yy");
    EXPECT_EQ(M::Format_Date(QDate(2000, 1, 1)), "01.01.00");
    EXPECT_EQ(M::Display_To_Iso("01.01.00"), "2000-01-01");
    EXPECT_EQ(M::Iso_To_Display("1941-05-06"), "06.05.41");
}

TEST_F(TextHelpers, ValidDateAcceptsDatesAndTheEmptyBoxSilently)
{
    // Any message shown would be recorded, so an empty record proves that valid dates and the
    // blank mask pass silently.
    test::ScriptedMessageService msgs;
    EXPECT_TRUE(M::Valid_Date("__/__/____"));
    EXPECT_TRUE(M::Valid_Date("25/12/1999"));
    EXPECT_TRUE(M::Valid_Date("29/02/2000"));
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(TextHelpers, ValidDateReportsWhatIsNotADate)
{
    test::ScriptedMessageService msgs;
    // Each message quotes the text as given, even when empty, and uses OK-only and exclamation
    // style with an empty title.
    msgs.expect("Date:  is not valid", ui::vbOKOnly | ui::vbExclamation, "");
    msgs.expect("Date: 31/02/1999 is not valid", ui::vbOKOnly | ui::vbExclamation, "");
    msgs.expect("Date: 2_/12/1999 is not valid", ui::vbOKOnly | ui::vbExclamation, "");
    EXPECT_FALSE(M::Valid_Date(""));
    EXPECT_FALSE(M::Valid_Date("31/02/1999"));
    EXPECT_FALSE(M::Valid_Date("2_/12/1999"));
    // Reporting a bad date leaves the date format setting as it was.
    EXPECT_EQ(app().DateFormat, "dd/MM/yyyy");
}

TEST_F(TextHelpers, SetDateMaskConfiguresTheBox)
{
    ui::DateBox box;
    // Set_Date_Mask takes the mask and the empty text from the settings, and the width from
    // DateBoxWidth.
    M::Set_Date_Mask(box);
    EXPECT_EQ(box.dateMask(), "##/##/####");
    EXPECT_EQ(box.text(), "__/__/____");
    EXPECT_EQ(box.width(), 100);  // 1500 twips
    box.setText(M::Format_Date(QDate(1999, 12, 25)));
    EXPECT_EQ(box.text(), "25/12/1999");

    // The dots are escaped in the mask so that they count as literal separators, and the empty
    // text shows them in place.
    app().DateMask = QStringLiteral("##\\.##\\.##");
    app().EmptyDateMask = QStringLiteral("__.__.__");
    ui::DateBox dotted;
    M::Set_Date_Mask(dotted);
    EXPECT_EQ(dotted.text(), "__.__.__");
    dotted.setText("25.12.99");
    EXPECT_EQ(dotted.text(), "25.12.99");
}

// ---- text ------------------------------------------------------------------

TEST_F(TextHelpers, LeadingNumber)
{
    // Leading blanks are skipped and no sign is read, so -5 gives 0. A number too large for long
    // is held at long's maximum.
    EXPECT_EQ(M::Leading_Number("1999/12"), 1999);
    EXPECT_EQ(M::Leading_Number("   42abc"), 42);
    EXPECT_EQ(M::Leading_Number("abc"), 0);
    EXPECT_EQ(M::Leading_Number(""), 0);
    EXPECT_EQ(M::Leading_Number("-5"), 0);
    EXPECT_EQ(M::Leading_Number("99999999999999999999999"), std::numeric_limits<long>::max());
}

TEST_F(TextHelpers, SignedLeadingNumberOfAStoredSetting)
{
    // Blanks and tabs may lead, and the sign must touch the digits, so '- 3' gives 0.
    EXPECT_EQ(M::Signed_Leading_Number(" \t-12x"), -12);
    EXPECT_EQ(M::Signed_Leading_Number("+7"), 7);
    EXPECT_EQ(M::Signed_Leading_Number("- 3"), 0);
    EXPECT_EQ(M::Signed_Leading_Number("True"), 0);
    EXPECT_EQ(M::Signed_Leading_Number(""), 0);
    // A long run of digits stops growing past 100000 instead of overflowing.
    EXPECT_EQ(M::Signed_Leading_Number("99999999999999999999"), 999999);
}

TEST_F(TextHelpers, SearchCriteriaAreBuiltClauseByClause)
{
    // A value of only blanks adds no clause and no joining ' And '.
    M::Add_Search_Criterion("Colour", "  ", "Like");
    EXPECT_EQ(app().SearchCriteria, "");  // not even " And "
    // Each value is trimmed, uppercased and quoted; clauses after the first are joined with ' And
    // '.
    M::Add_Search_Criterion("Colour", "sable*", "Like");
    EXPECT_EQ(app().SearchCriteria, "Colour Like 'SABLE*'");
    M::Add_Search_Criterion("Sex", "doe", "Like");
    EXPECT_EQ(app().SearchCriteria, "Colour Like 'SABLE*' And Sex Like 'DOE'");
    M::Add_Search_Criterion("Breeder", "   ", "Like");
    EXPECT_EQ(app().SearchCriteria, "Colour Like 'SABLE*' And Sex Like 'DOE'");

    app().SearchCriteria.clear();
    M::Add_Search_Criterion("Name", " * ", "Like");
    EXPECT_EQ(app().SearchCriteria, "Name Like '**'");

    app().SearchCriteria.clear();
    // Quotes inside the value are doubled after trimming and uppercasing.
    M::Add_Search_Criterion("Breeder", " O'Brien ", "Like");
    EXPECT_EQ(app().SearchCriteria, "Breeder Like 'O''BRIEN'");

    // A value cannot leave its literal.
    app().SearchCriteria.clear();
    M::Add_Search_Criterion("Name", "x' Or 'a'='a", "Like");
    // Every quote is doubled, so the whole input stays one literal, and its 'Or' is uppercased
    // with the rest.
    EXPECT_EQ(app().SearchCriteria, "Name Like 'X'' OR ''A''=''A'");
}

TEST_F(TextHelpers, QuotingAndWildcards)
{
    // Sql_Quote uppercases, letters outside ASCII included, and doubles only single quotes; other
    // SQL punctuation passes as it is.
    EXPECT_EQ(M::Sql_Quote("o'hara"), "O''HARA");
    EXPECT_EQ(M::Sql_Quote("a||b"), "A||B");
    EXPECT_EQ(M::Sql_Quote("''"), "''''");
    EXPECT_EQ(M::Sql_Quote(QString::fromUtf8("müller")), QString::fromUtf8("MÜLLER"));
    EXPECT_EQ(M::Wildcard_Text(""), "");
    // Wildcard_Text puts a star at each end without trimming, and an empty text gets no stars.
    EXPECT_EQ(M::Wildcard_Text(" ab "), "* ab *");
}

TEST_F(TextHelpers, TrimToLength)
{
    // Blanks are trimmed before the cut, so a blank left at the end by the cut stays, as in 'Rosie
    // '. A length of 0 or less gives an empty text.
    EXPECT_EQ(M::Trim_To_Length("  Netherland Dwarf  ", 30), "Netherland Dwarf");
    EXPECT_EQ(M::Trim_To_Length("  abcdef  ", 3), "abc");
    EXPECT_EQ(M::Trim_To_Length("abc", 0), "");
    EXPECT_EQ(M::Trim_To_Length("abc", -1), "");
    EXPECT_EQ(M::Trim_To_Length("\tabc", 10), "\tabc");  // only blanks are trimmed
    // A character outside the basic plane (two units) is never cut in half:
    // at the limit it is left out whole.
    const QString rabbit = QString::fromUtf8("\xF0\x9F\x90\x87");  // U+1F407
    // 'Rosie ' is 6 units and the rabbit 2: a limit of 7 would split the rabbit, 8 keeps it, and 3
    // keeps one rabbit of two.
    EXPECT_EQ(M::Trim_To_Length("Rosie " + rabbit, 7), "Rosie ");
    EXPECT_EQ(M::Trim_To_Length("Rosie " + rabbit, 8), "Rosie " + rabbit);
    EXPECT_EQ(M::Trim_To_Length(rabbit + rabbit, 3), rabbit);
}

TEST_F(TextHelpers, SplitTextTable)
{
    // The result starts with an empty element, followed by each piece that ends in the delimiter;
    // text after the last delimiter is dropped, so 'a,b,c' gives '', 'a', 'b'. If no delimiter is
    // found, or it is empty, the text comes back alone. An empty text, a limit of 0 or one below
    // -1 gives an empty list.
    const struct {
        const char* text;
        const char* delimiter;
        long limit;
        QStringList expected;
    } cases[] = {
        {"a,b,c,", ",", -1, {"", "a", "b", "c"}},
        {"a,b,c", ",", -1, {"", "a", "b"}},
        {"a,,b,", ",", -1, {"", "a", "", "b"}},
        {"abc", ",", -1, {"abc"}},
        {"abc", "", -1, {"abc"}},
        {"", ",", -1, {}},
        {"a,b,", ",", 0, {}},
        {"a,b,", ",", -2, {}},
        {"a,b,c,", ",", 1, {"", "a", "b", "c"}},  // the limit never caps
        {"a::b::", "::", -1, {"", "a", "b"}},
        {",", ",", -1, {"", ""}},
        {"A,a,", "a", -1, {"", "A,"}},             // exact case
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::Split_Text(c.text, c.delimiter, c.limit), c.expected) << c.text << " on " << c.delimiter;
}

TEST_F(TextHelpers, ReplaceTextTable)
{
    // A count of -1, 0 or any other negative number replaces every match; a positive count
    // replaces at most that many, from the left. Replacement text is never searched again, so
    // 'aaa' doubles to six letters instead of looping, and an empty search text changes nothing.
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        long count;
        const char* expected;
    } cases[] = {
        {"\"\"", "\"", "", -1, ""},
        {"O'Brien", "'", "''", -1, "O''Brien"},  // inserted text is not searched again
        {"a-b-c", "-", "+", 1, "a+b-c"},
        {"a-b-c", "-", "+", 0, "a+b+c"},
        {"a-b-c", "-", "+", -5, "a+b+c"},
        {"a-b-c", "-", "+", 2, "a+b+c"},
        {"aaa", "a", "aa", -1, "aaaaaa"},
        {"abc", "", "x", -1, "abc"},
        {"Abc abc", "abc", "x", -1, "Abc x"},  // exact case
        {"", "a", "b", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::Replace_Text(c.text, c.find, c.replacement, 1, c.count), QString::fromUtf8(c.expected))
            << c.text;
    // The start is accepted and has no effect.
    EXPECT_EQ(M::Replace_Text("a-b-c", "-", "+", 4, -1), "a+b+c");
}

// ---- controls ----------------------------------------------------------------

TEST_F(TextHelpers, CopyComboCopiesItemsWithTheirData)
{
    // The source has a blank first item with data -1 and a current item; the target has one item
    // of its own, which must be dropped.
    QComboBox source, target;
    source.addItem("", -1);
    source.addItem("Zed", 7);
    source.addItem("Abe", 3);
    source.setCurrentIndex(2);
    target.addItem("old", 99);
    target.setCurrentIndex(0);

    M::Copy_Combo(source, target);
    ASSERT_EQ(target.count(), 3);
    EXPECT_EQ(target.itemText(1), "Zed");
    EXPECT_EQ(target.itemData(1).toInt(), 7);
    EXPECT_EQ(target.itemText(2), "Abe");
    EXPECT_EQ(target.itemData(2).toInt(), 3);
    // The copy replaces the target's items and leaves it with no current item, while the source
    // keeps its items and selection.
    EXPECT_EQ(target.currentIndex(), -1);
    EXPECT_EQ(source.count(), 3);
    EXPECT_EQ(source.currentIndex(), 2);

    // A target that sorts its items keeps each item's data with it.
    target.model()->sort(0);
    EXPECT_EQ(target.itemText(1), "Abe");
    EXPECT_EQ(target.itemData(1).toInt(), 3);

    // Copying from an empty combo empties the target.
    QComboBox empty;
    M::Copy_Combo(empty, target);
    EXPECT_EQ(target.count(), 0);
    EXPECT_EQ(target.currentIndex(), -1);
}

TEST_F(TextHelpers, InsertAffixKeepsTheCaretInTheName)
{
    app().StudPrefix = QStringLiteral("Oak");
    app().StudSuffix = QStringLiteral("of Elm");
    QLineEdit box;
    box.setText("Bramble");
    box.setCursorPosition(3);
    // With 80, the prefix and a blank go in front and the caret moves by their length, from 3 to
    // 7; with 83, the suffix goes on the end after a blank and the caret stays at 2; 81 leaves the
    // text alone.
    M::Insert_Affix(box, 80);
    EXPECT_EQ(box.text(), "Oak Bramble");
    EXPECT_EQ(box.cursorPosition(), 7);

    box.setCursorPosition(2);
    M::Insert_Affix(box, 83);
    EXPECT_EQ(box.text(), "Oak Bramble of Elm");
    EXPECT_EQ(box.cursorPosition(), 2);

    M::Insert_Affix(box, 81);
    EXPECT_EQ(box.text(), "Oak Bramble of Elm");

    // No affix set (empty, or only blanks): the name stays as it is.
    for (const QString& none : {QString(), QStringLiteral("  ")}) {
        app().StudPrefix = none;
        app().StudSuffix = none;
        box.setText("Bramble");
        box.setCursorPosition(3);
        M::Insert_Affix(box, 80);
        M::Insert_Affix(box, 83);
        EXPECT_EQ(box.text(), "Bramble");
        EXPECT_EQ(box.cursorPosition(), 3);
    }
    app().StudPrefix.clear();
    app().StudSuffix.clear();
}

TEST_F(TextHelpers, LimitComboKeyPressCountsTheTextAfterTheKey)
{
    QComboBox box;
    box.setEditable(true);
    // Each case fills the box with x's and selects a run at its end. The key is zeroed when length
    // minus selection plus one would pass 30: full with nothing selected makes 31, refused; 32
    // with one selected makes 32, refused; 32 with three selected makes 30, which passes. Key 8,
    // Backspace, always passes, even over the limit.
    const struct {
        const char* what;
        int length;
        int selected;  // from the end
        int key;
        bool passes;
    } cases[] = {
        {"full, nothing selected", 30, 0, 'a', false},
        {"full, all selected", 30, 30, 'a', true},
        {"full, one selected", 30, 1, 'a', true},
        {"one place left", 29, 0, 'a', true},
        {"longer than the limit, one selected", 32, 1, 'a', false},
        {"longer than the limit, three selected", 32, 3, 'a', true},
        {"full, Backspace", 30, 0, 8, true},
        {"longer than the limit, Backspace", 32, 0, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.setEditText(QString(c.length, 'x'));
        box.lineEdit()->setSelection(c.length, -c.selected);
        ASSERT_EQ(box.lineEdit()->selectionLength(), c.selected);
        int key = c.key;
        M::Limit_Combo_KeyPress(box, 30, key);
        EXPECT_EQ(key, c.passes ? c.key : 0);
    }
}

TEST_F(TextHelpers, InstalledComboLimitStopsTyping)
{
    QComboBox box;
    box.setEditable(true);
    // The limit applies to real typing: 'e' fills the five places, 'f' is refused, Backspace frees
    // one, and a key with no character still moves the caret.
    M::Install_Combo_Limit(box, 5);
    box.setEditText("abcd");
    box.lineEdit()->setCursorPosition(4);
    QTest::keyClick(box.lineEdit(), Qt::Key_E);
    EXPECT_EQ(box.currentText(), "abcde");
    QTest::keyClick(box.lineEdit(), Qt::Key_F);
    EXPECT_EQ(box.currentText(), "abcde");
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), "abcd");
    QTest::keyClick(box.lineEdit(), Qt::Key_Left);  // keys without a character pass
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 3);
}

namespace {
// A key press that types `text` (one character, maybe of two units).
void typeText(QWidget* w, const QString& text)
{
    // The key code is 0, so only the text decides, which lets a character of two units arrive as a
    // single event.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
const QString Rabbit = QString::fromUtf8("\xF0\x9F\x90\x87");
}  // namespace

TEST_F(TextHelpers, FullComboLetsTabThroughAndRefusesHalfACharacter)
{
    QWidget form;
    auto* box = new QComboBox(&form);
    box->setEditable(true);
    auto* next = new QLineEdit(&form);
    next->move(0, 40);
    M::Install_Combo_Limit(*box, 5);
    form.show();
    // Activating the window and waiting for it lets focus changes, and so Tab, take effect.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // One place left: a character of two units would not fit and is refused
    // whole; one of one unit fills the box.
    box->setEditText("abcd");
    box->lineEdit()->setCursorPosition(4);
    typeText(box->lineEdit(), Rabbit);
    EXPECT_EQ(box->currentText(), "abcd");
    box->setEditText("abc");
    typeText(box->lineEdit(), Rabbit);
    EXPECT_EQ(box->currentText(), "abc" + Rabbit);

    // Full: Tab still moves on.
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    // A full box must not swallow Tab: the next box gets the focus and takes typing normally.
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    QTest::keyClick(next, Qt::Key_X);
    EXPECT_EQ(next->text(), "x");
}

namespace {

// A shown window with a status box limited to 30 characters, as the program
// makes it, between two text boxes.
struct StatusWindow {
    // Members are made in order, the window first, so the three boxes can take it as their parent.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QComboBox* box = new QComboBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    StatusWindow()
    {
        ui::Install_List_Keys();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        box->setEditable(true);
        // NoInsert stops the text from becoming a new item when the box is left; each case checks
        // that the count stays 3.
        box->setInsertPolicy(QComboBox::NoInsert);
        // LongStatus is exactly the 30-character limit, so choosing it fills the box.
        box->addItems({"Breeding", LongStatus, "Sold"});
        M::Install_Combo_Limit(*box, 30);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The focus comes to the box by Tab, which selects its whole text.
    void tabIn()
    {
        before->setFocus();
        // Lets the focus change settle before Tab is pressed.
        QCoreApplication::processEvents();
        test::press(Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus());
    }

    static const QString LongStatus;
};
const QString StatusWindow::LongStatus = QStringLiteral("Retired from the show bench 24");

// Paste from the text part's own menu, opened with the mouse's right button.
void pasteFromMenu(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    // The menu is opened at the line edit's centre, with its global position, as a right click
    // would open it.
    const QPoint at = edit->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu opened";
    QAction* paste = nullptr;
    // Menu texts may carry a shortcut after a tab, so only the part before it is compared with the
    // translated Paste text.
    for (QAction* a : menu->actions()) {
        if (a->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
            paste = a;
    }
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    test::clickOn(menu, menu->actionGeometry(paste).center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The desktop gives the window back its keyboard when the menu closes;
    // the offscreen platform leaves that to the caller.
    QApplication::setActiveWindow(box->window());
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
}

// Paste from the menu the keyboard opens (the Menu key, Shift+F10): the
// platform hands the window a keyboard context menu event, which goes to
// the control with the focus; the menu's Paste is chosen with its access key.
void pasteFromKeyboardMenu(QComboBox* box)
{
    QWindow* window = box->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The event is sent to the window rather than to the box, so it has to reach the focused
    // control as the platform's own event would.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(window, &menuEvent);
    ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr) << "no menu opened";
    // P is the access key of the menu's Paste.
    test::press(Qt::Key_P);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QApplication::setActiveWindow(box->window());
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
}

// What an input method sends the control with the focus: a composition
// shown while it is typed (a dead key's accent), then the text committed.
void compose(const QString& preedit, const QString& commit)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // An empty preedit skips the composing step and sends only the committed text.
    if (!preedit.isEmpty()) {
        QInputMethodEvent typing(preedit, {});
        QApplication::sendEvent(target, &typing);
    }
    QInputMethodEvent done;
    done.setCommitString(commit);
    QApplication::sendEvent(target, &done);
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(TextHelpers, StatusBoxLimitCountsTheTextAsTheKeyLeavesIt)
{
    // The cases rely on LongStatus filling the box exactly.
    ASSERT_EQ(StatusWindow::LongStatus.size(), 30);
    // The clip is 38 characters, so a paste keeps only what fits: all 30 over a fully selected
    // text, 22 after 'Breeding', 26 after 'Sold'.
    const QString clip = QStringLiteral("Resold to a breeder in the Dales, 2024");
    struct Case {
        const char* what;
        std::function<void(StatusWindow&)> steps;
        QString kept;
    };
    const Case cases[] = {
        {"typed into the empty box, a 30-character entry beginning alike",
         [](StatusWindow& w) {
             w.tabIn();
             test::type("Resold");
         },
         "Resold"},
        {"typed over the whole of a 30-character entry",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::type("Resold");
         },
         "Resold"},
        {"its last two places typed over",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             // Shift+Left twice selects '24', so '2' and '5' replace it and '!' finds the box
             // full.
             test::press(Qt::Key_Left, Qt::ShiftModifier);
             test::press(Qt::Key_Left, Qt::ShiftModifier);
             test::type("25!");  // the third character finds the box full
         },
         "Retired from the show bench 25"},
        {"full with nothing selected: refused",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             test::type("x");
             test::press(Qt::Key_Home);
             test::type("x");
         },
         StatusWindow::LongStatus},
        {"pasted with Control+V over the whole text: as much as fits",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_V, Qt::ControlModifier);
         },
         clip.left(30)},
        {"pasted with Shift+Insert after the text: as much as fits",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(0);
             w.tabIn();
             test::press(Qt::Key_End);
             test::press(Qt::Key_Insert, Qt::ShiftModifier);
         },
         "Breeding" + clip.left(22)},
        {"pasted from the menu into the full box: refused",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             pasteFromMenu(w.box);
         },
         StatusWindow::LongStatus},
        {"pasted from the menu after a short entry: as much as fits",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(2);
             w.tabIn();
             test::press(Qt::Key_End);
             pasteFromMenu(w.box);
         },
         "Sold" + clip.left(26)},
        {"pasted from the keyboard's menu into the full box: refused",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             pasteFromKeyboardMenu(w.box);
         },
         StatusWindow::LongStatus},
        {"pasted from the keyboard's menu after a short entry: as much as fits",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(2);
             w.tabIn();
             test::press(Qt::Key_End);
             pasteFromKeyboardMenu(w.box);
         },
         "Sold" + clip.left(26)},
        {"typed with the list open into the full box: refused",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             test::press(Qt::Key_F4);
             ASSERT_TRUE(test::listOpen(w.box));
             test::type("xy");
             if (test::listOpen(w.box))
                 test::press(Qt::Key_Escape);
         },
         StatusWindow::LongStatus},
        {"a letter composed with a dead key into the full box: refused",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             compose(QString(QChar(0x00B4)), QString(QChar(0x00E9)));
         },
         StatusWindow::LongStatus},
        {"a letter composed over the last place: replaces it",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(1);
             w.tabIn();
             test::press(Qt::Key_End);
             test::press(Qt::Key_Left, Qt::ShiftModifier);
             compose(QString(QChar(0x00B4)), QString(QChar(0x00E9)));
         },
         "Retired from the show bench 2" + QString(QChar(0x00E9))},
        {"an input method's words after a short entry: as much as fits, whole characters",
         [](StatusWindow& w) {
             w.box->setCurrentIndex(2);
             w.tabIn();
             test::press(Qt::Key_End);
             // 'Sold' and 25 x's make 29 units; the rabbit needs two and would make 31, so it and
             // everything after it, 'tail' included, are left out.
             compose(QString(), QString(25, 'x') + Rabbit + "tail");
         },
         "Sold" + QString(25, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before each case because the pastes read it.
        QGuiApplication::clipboard()->setText(clip);
        StatusWindow w;
        c.steps(w);
        EXPECT_EQ(w.box->currentText().toStdString(), c.kept.toStdString());
        // Leaving by Tab must not change the kept text or add an item.
        test::press(Qt::Key_Tab);
        EXPECT_TRUE(w.after->hasFocus());
        EXPECT_EQ(w.box->currentText().toStdString(), c.kept.toStdString()) << "leaving the box keeps the text";
        EXPECT_EQ(w.box->count(), 3);
    }
}

// A text the limit cut on its way in has lost its end, so it is kept
// trimmed as a longer text cut to the limit is; a text that came in whole, or
// was changed after the cut, is kept as it stands.
TEST_F(TextHelpers, ATextCutOnItsWayInIsKeptTrimmed)
{
    const QString cutAtBlank = QStringLiteral(" Northern Counties Fancy Club Show ");  // 35: cut at the blank after "Club"
    struct Case {
        const char* what;
        QString clip;
        std::function<void(StatusWindow&)> steps;
        QString shown, kept;
    };
    // The first 30 of the 35 characters end in a blank, so the cut text differs from its trimmed
    // form.
    const QString cut30 = cutAtBlank.left(30);
    ASSERT_TRUE(cut30.endsWith(' '));
    const std::vector<Case> cases{
        {"pasted with Control+V and cut", cutAtBlank,
         [](StatusWindow&) { test::press(Qt::Key_V, Qt::ControlModifier); }, cut30, cut30.trimmed()},
        {"pasted from the menu and cut", cutAtBlank, [](StatusWindow& w) { pasteFromMenu(w.box); }, cut30,
         cut30.trimmed()},
        {"an input method's words cut", QString(),
         [&](StatusWindow&) { compose(QString(), cutAtBlank); }, cut30, cut30.trimmed()},
        {"pasted whole: kept as it came", QStringLiteral(" Bury "),
         [](StatusWindow&) { test::press(Qt::Key_V, Qt::ControlModifier); }, " Bury ", " Bury "},
        {"typed: kept as typed", QString(), [](StatusWindow&) { test::type(" Bury "); }, " Bury ", " Bury "},
        {"cut, then its last place typed again", cutAtBlank,
         [](StatusWindow&) {
             test::press(Qt::Key_V, Qt::ControlModifier);
             test::press(Qt::Key_Backspace);
             test::type(" ");
         },
         cut30, cut30},
        {"cut, then an entry of the list chosen", cutAtBlank,
         [](StatusWindow& w) {
             test::press(Qt::Key_V, Qt::ControlModifier);
             w.box->setCurrentIndex(2);
         },
         "Sold", "Sold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::clipboard()->setText(c.clip);
        StatusWindow w;
        // Each case starts from an empty box, so the pasted or typed text is the whole of it.
        w.box->setCurrentIndex(-1);
        w.box->setEditText(QString());
        w.tabIn();
        c.steps(w);
        EXPECT_EQ(w.box->currentText().toStdString(), c.shown.toStdString());
        // Limited_Combo_Text trims only when the last change was a cut on the way in; typing a
        // blank back after Backspace makes the same text count as typed, so it is kept whole.
        EXPECT_EQ(M::Limited_Combo_Text(*w.box).toStdString(), c.kept.toStdString());
    }
}

TEST_F(TextHelpers, TextLimitNeverKeepsHalfACharacter)
{
    QLineEdit box;
    // Set_Text_Limit sets maxLength and also keeps edits to whole characters.
    M::Set_Text_Limit(box, 7);
    EXPECT_EQ(box.maxLength(), 7);
    // Typed with one place left.
    box.setText("Rosie ");
    box.setCursorPosition(6);
    typeText(&box, Rabbit);
    EXPECT_EQ(box.text(), "Rosie ");
    typeText(&box, "a");
    EXPECT_EQ(box.text(), "Rosie a");
    // Set, or pasted, longer than the limit.
    box.setText("Rosie " + Rabbit + "x");
    EXPECT_EQ(box.text(), "Rosie ");
    box.clear();
    box.insert("Ros " + Rabbit + Rabbit);
    EXPECT_EQ(box.text(), "Ros " + Rabbit);
    // A whole character at the limit stays.
    box.setText("Rosi " + Rabbit);
    EXPECT_EQ(box.text(), "Rosi " + Rabbit);
}
