/*
 * Checks how a regional short-date sample of 25 December 1999 becomes a display format, an entry
 * mask, that mask's empty text and a date-box width, and how the program's date handling then
 * follows them. Derive_Date_Settings only computes these and returns an empty optional for a
 * sample it cannot read. Set_Date_Format writes them into the shared application state and a date
 * box, after which the MStock conversions and the box use them. An unreadable setting instead
 * shows a critical message and ends the program, which the scripted exit service turns into an
 * exception.
 */
#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "shell/RegionalDate.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantor;
namespace RD = vantor::RegionalDate;

namespace {

// The application state is reset before and after each test, so settings written by
// Set_Date_Format in one test are not seen by the next.
class RegionalDateTest : public ::testing::Test {
protected:
    void SetUp() override { resetAppState(); }
    void TearDown() override { resetAppState(); }
    // The application font is passed to every derivation, which computes the date box width from
    // it.
    QFont font = QApplication::font();
};

}  // namespace

TEST_F(RegionalDateTest, RegionalSamplesGiveTheFormatMaskAndEmptyText)
{
    // Each row holds the regional text, the sample with any month name turned into its number, the
    // field order, the display format, the entry mask and the empty text. For "25-Dec-99", the
    // sample becomes "25-12-99" and the format stays dd-MM-yy, but the mask ##-##-#### takes four
    // year digits. A dot in a mask carries a backslash; slashes, hyphens, spaces and commas stand
    // bare.
    const struct {
        const char* regional;  // 25 December 1999 as the short-date setting writes it
        const char* sample;
        const char* order;
        const char* format;
        const char* mask;
        const char* empty;
    } cases[] = {
        {"25/12/1999", "25/12/1999", "dd/mm/yyyy", "dd/MM/yyyy", "##/##/####", "__/__/____"},  // dd/MM/yyyy
        {"12/25/1999", "12/25/1999", "mm/dd/yyyy", "MM/dd/yyyy", "##/##/####", "__/__/____"},  // M/d/yyyy
        {"1999-12-25", "1999-12-25", "yyyy/mm/dd", "yyyy-MM-dd", "####-##-##", "____-__-__"},  // yyyy-MM-dd
        // A two-digit regional year keeps its display format; the box takes four digits.
        {"25.12.99", "25.12.99", "dd/mm/yy", "dd.MM.yy", "##\\.##\\.####", "__.__.____"},    // dd.MM.yy
        {"25-Dec-99", "25-12-99", "dd/mm/yy", "dd-MM-yy", "##-##-####", "__-__-____"},       // dd-MMM-yy
        {"99/12/25", "99/12/25", "yy/mm/dd", "yy/MM/dd", "####/##/##", "____/__/__"},
        {"25 Dec 1999", "25 12 1999", "dd/mm/yyyy", "dd MM yyyy", "## ## ####", "__ __ ____"},
        {"Dec 25, 1999", "12 25, 1999", "mm/dd/ yyyy", "MM dd, yyyy", "## ##, ####", "__ __, ____"},
        {"1999. 12. 25.", "1999. 12. 25.", "yyyy/ mm/ dd",
         "yyyy. MM. dd.", "####\\. ##\\. ##\\.", "____. __. __."},
    };
    for (const auto& c : cases) {
        const auto s = RD::Derive_Date_Settings(QString::fromUtf8(c.regional), font);
        ASSERT_TRUE(s.has_value()) << c.regional;
        EXPECT_EQ(s->sample, c.sample) << c.regional;
        EXPECT_EQ(s->orderPattern, c.order) << c.regional;
        EXPECT_EQ(s->DateFormat, c.format) << c.regional;
        EXPECT_EQ(s->DateMask, c.mask) << c.regional;
        EXPECT_EQ(s->EmptyDateMask, c.empty) << c.regional;
        // Every date reads back from its display form, and fits the mask in the
        // box's form (full year), with two-digit days and months.
        for (const QDate& d : {QDate(2000, 1, 1), QDate(2026, 3, 7), QDate(1941, 11, 30), QDate(1850, 6, 5)}) {
            // The boxed form uses Box_Date_Format of the display format. For the two-digit-year
            // formats in this table it carries the full year, which is why it fits the four-digit
            // masks.
            const QString shown = MStock::Format_Date(d, s->DateFormat);
            const QString boxed = MStock::Format_Date(d, MStock::Box_Date_Format(s->DateFormat));
            EXPECT_TRUE(RD::Fits_Date_Mask(boxed, s->DateMask)) << boxed.toStdString();
            EXPECT_EQ(MStock::Parse_Date(boxed, s->DateFormat), d) << boxed.toStdString();
            // Reading a date back from its display form is checked only for years from 1941 on.
            // The boxed form, with its full year, is checked for all four dates, 1850 included.
            if (d.year() >= 1941) {
                EXPECT_EQ(MStock::Parse_Date(shown, s->DateFormat), d) << shown.toStdString();
            }
        }
    }
}

TEST_F(RegionalDateTest, SamplesFromTheSystemsLocales)
{
    // Regional_Sample gives a locale's short-date text for the sample date. German comes back as
    // dd.MM.yy with a four-digit-year mask; the C locale only has to be readable.
    const auto gb = RD::Derive_Date_Settings(RD::Regional_Sample(QLocale(QLocale::English, QLocale::UnitedKingdom)), font);
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->DateFormat, "dd/MM/yyyy");
    const auto de = RD::Derive_Date_Settings(RD::Regional_Sample(QLocale(QLocale::German, QLocale::Germany)), font);
    ASSERT_TRUE(de);
    EXPECT_EQ(de->DateFormat, "dd.MM.yy");
    EXPECT_EQ(de->DateMask, "##\\.##\\.####");
    const auto c = RD::Derive_Date_Settings(RD::Regional_Sample(QLocale::c()), font);
    EXPECT_TRUE(c.has_value());
}

TEST_F(RegionalDateTest, SamplesItCannotReadAreRefused)
{
    // Each of these yields an empty optional rather than a partial format.
    for (const char* regional : {
             "25 décembre 1999",  // month name in another language
             "25/12",             // no year
             "1999/12",           // no day
             "H11/12/25",         // an era year: no 99
             "25/12/1999 0",      // a digit that is no field
             "",
         })
        EXPECT_FALSE(RD::Derive_Date_Settings(QString::fromUtf8(regional), font).has_value()) << regional;
    // A four-digit year also holds "99"; the four-digit reading wins.
    EXPECT_EQ(RD::Derive_Date_Settings("25/12/1999", font)->DateFormat, "dd/MM/yyyy");
}

TEST_F(RegionalDateTest, DateBoxWidthIsTheSampleWidthPlusAMargin)
{
    const auto four = RD::Derive_Date_Settings("25/12/1999", font);
    const auto two = RD::Derive_Date_Settings("25/12/99", font);
    ASSERT_TRUE(four && two);
    // The width is above 105, is the same for two- and four-digit years, and exceeds 105 by a
    // multiple of 15.
    EXPECT_GT(two->DateBoxWidth, 105);
    EXPECT_EQ(four->DateBoxWidth, two->DateBoxWidth) << "a two-digit year gets a box for four";
    EXPECT_EQ((four->DateBoxWidth - 105) % 15, 0);  // whole pixels in twips
}

// A value fits only with the mask's length, a digit at each #, and the same separator at each
// other place; an escaped dot matches only a dot.
TEST_F(RegionalDateTest, FitsDateMask)
{
    EXPECT_TRUE(RD::Fits_Date_Mask("25/12/1999", "##/##/####"));
    EXPECT_FALSE(RD::Fits_Date_Mask("25/12/99", "##/##/####"));
    EXPECT_FALSE(RD::Fits_Date_Mask("25.12.1999", "##/##/####"));
    EXPECT_TRUE(RD::Fits_Date_Mask("25.12.99", "##\\.##\\.##"));
    EXPECT_FALSE(RD::Fits_Date_Mask("25/12/99", "##\\.##\\.##"));
    EXPECT_FALSE(RD::Fits_Date_Mask("25.12.991", "##\\.##\\.##"));
    EXPECT_FALSE(RD::Fits_Date_Mask("2a.12.99", "##\\.##\\.##"));
}

TEST_F(RegionalDateTest, SetDateFormatFillsTheSharedSettingsAndTheBox)
{
    // Besides the shared settings, Set_Date_Format gives the box its mask, its empty text and a
    // pixel width equal to the stored width divided by 15.
    ui::DateBox rdob;
    RD::Set_Date_Format("25.12.99", font, &rdob);
    EXPECT_EQ(app().DateFormat, "dd.MM.yy");
    EXPECT_EQ(app().DateMask, "##\\.##\\.####");
    EXPECT_EQ(app().EmptyDateMask, "__.__.____");
    EXPECT_GT(app().DateBoxWidth, 105);
    EXPECT_EQ(rdob.dateMask(), "##\\.##\\.####");
    EXPECT_EQ(rdob.text(), "__.__.____");  // left empty after the checks
    EXPECT_EQ(rdob.width(), app().DateBoxWidth / 15);

    // Dates are shown in the regional form, and in a box with their full year.
    EXPECT_EQ(MStock::Iso_To_Display("2001-02-03"), "03.02.01");
    EXPECT_EQ(MStock::Display_To_Iso("03.02.01"), "2001-02-03");
    EXPECT_EQ(MStock::Date_Box_Text(QDate(1890, 2, 3)), "03.02.1890");
    rdob.setText(MStock::Iso_To_Display("2001-02-03"));
    EXPECT_EQ(rdob.text(), "03.02.2001");
    EXPECT_EQ(MStock::Display_To_Iso(rdob.text()), "2001-02-03");

    // Typed with its century, a date is read as typed; a year left short is
    // refused, never read as another date.
    rdob.setText(app().EmptyDateMask);
    rdob.show();
    rdob.setFocus();
    rdob.setCursorPosition(0);
    // Typed digits fill the mask places and pass over the dots, so "05062024" becomes 05.06.2024.
    QTest::keyClicks(&rdob, "05062024");
    EXPECT_EQ(rdob.text(), "05.06.2024");
    EXPECT_EQ(MStock::Display_To_Iso(rdob.text()), "2024-06-05");
    rdob.setText(app().EmptyDateMask);
    rdob.setCursorPosition(0);
    // Six digits leave two year places empty. Valid_Date then shows the scripted exclamation
    // message and refuses, and Display_To_Iso returns a null string.
    QTest::keyClicks(&rdob, "050620");
    EXPECT_EQ(rdob.text(), "05.06.20__");
    test::ScriptedMessageService msgs;
    msgs.expect("Date: 05.06.20__ is not valid", ui::vbExclamation, "");
    EXPECT_FALSE(MStock::Valid_Date(rdob.text()));
    EXPECT_TRUE(MStock::Display_To_Iso(rdob.text()).isNull());
}

TEST_F(RegionalDateTest, UnusableSettingEndsTheProgramAfterItsMessage)
{
    test::ScriptedMessageService msgs;
    // ScriptedAppExit counts exit calls and turns each one into an AppExitCalled exception, so the
    // test regains control where the program would end.
    test::ScriptedAppExit exit;
    msgs.expect("Sorry - Vantor cannot format your selected Short Date Setting\n\n"
                "Please change the setting in your Regional Settings accessible from Control Panel\n"
                "or Contact the Vantor developers with your setting details - Sorry!",
                ui::vbOKOnly | ui::vbCritical, "Date Formatting Error");
    ui::DateBox rdob;
    EXPECT_THROW(RD::Set_Date_Format(QString::fromUtf8("25 décembre 1999"), font, &rdob), test::AppExitCalled);
    EXPECT_EQ(exit.calls(), 1);
    EXPECT_EQ(msgs.shown().size(), 1u);
    // Nothing reaches the shared settings before the refusal, so all four keep their reset values.
    EXPECT_TRUE(app().DateFormat.isEmpty());
    EXPECT_TRUE(app().DateMask.isEmpty());
    EXPECT_TRUE(app().EmptyDateMask.isEmpty());
    EXPECT_EQ(app().DateBoxWidth, 0);
}
