// Dates under the regional setting of the run: ctest runs these under C and
// again under de_DE.UTF-8 (a comma-decimal locale whose short date is
// "dd.MM.yy"). The settings derived from the regional sample show a date in
// a date box as it is stored and read it back as the same day.

#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "shell/RegionalDate.h"
#include "support/fixtures.h"

#include <QDate>
#include <QFont>
#include <QLocale>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace vantor;

TEST(LocaleRoundTrip, DatesShowAndReadBackUnderTheRegionalSetting)
{
    if (const QString why = test::missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    resetAppState();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    const QString sample = RegionalDate::Regional_Sample(QLocale::system());
    ASSERT_TRUE(RegionalDate::Derive_Date_Settings(sample, font).has_value()) << sample.toStdString();
    ui::DateBox rdob;
    RegionalDate::Set_Date_Format(sample, font, &rdob);
    const AppState& a = app();
    if (QLocale::system().decimalPoint() == QLatin1String(",")) {
        // The German short date: day, month and a two-digit year with points;
        // its date boxes take the year with its century.
        EXPECT_EQ(a.DateFormat, QString("dd.MM.yy"));
        EXPECT_EQ(a.DateMask, QString("##\\.##\\.####"));
        EXPECT_EQ(a.EmptyDateMask, QString("__.__.____"));
    }

    for (const char* iso : {"2024-03-02", "1999-12-25", "2000-01-01", "2029-12-31"}) {
        SCOPED_TRACE(iso);
        const QString shown = MStock::Iso_To_Display(QString::fromLatin1(iso));
        const QString boxed = MStock::Date_Box_Text(MStock::Iso_To_Date(QString::fromLatin1(iso)));
        EXPECT_TRUE(RegionalDate::Fits_Date_Mask(boxed, a.DateMask)) << boxed.toStdString();
        EXPECT_TRUE(boxed.contains(QString::fromLatin1(iso).left(4))) << "a box shows the full year";
        ui::DateBox box;
        MStock::Set_Date_Mask(box);
        box.setText(shown);
        EXPECT_EQ(box.text(), boxed);
        EXPECT_TRUE(MStock::Valid_Date(box.text()));
        EXPECT_EQ(MStock::Display_To_Iso(box.text()), QString::fromLatin1(iso));
    }
    // An empty box is no date.
    ui::DateBox empty;
    MStock::Set_Date_Mask(empty);
    EXPECT_TRUE(MStock::Display_To_Iso(empty.text()).isNull());
    resetAppState();
}

// A date typed into a box already showing one replaces it whole, whether
// the box was entered by a click, Tab or Shift+Tab; a second click in the
// box places the cursor, to mend one digit.
TEST(LocaleRoundTrip, ADateTypedIntoAFilledBoxReplacesItWhole)
{
    if (const QString why = test::missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    resetAppState();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    const QString sample = RegionalDate::Regional_Sample(QLocale::system());
    ui::DateBox rdob;
    RegionalDate::Set_Date_Format(sample, font, &rdob);

    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* box = new ui::DateBox(&window);
    auto* after = new QLineEdit(&window);
    MStock::Set_Date_Mask(*box);
    before->setGeometry(0, 0, 100, 24);
    box->setGeometry(0, 30, 120, 24);
    after->setGeometry(0, 60, 100, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QString today = MStock::Date_Box_Text(QDate(2026, 12, 16));
    const QString typed = MStock::Date_Box_Text(QDate(2026, 12, 11));
    struct Entry {
        const char* what;
        std::function<void()> enter;
    };
    const Entry entries[] = {
        {"a click in the middle", [&] { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); }},
        {"a click at the end", [&] { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, 12)); }},
        {"Tab", [&] {
             before->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(before, Qt::Key_Tab);
         }},
        {"Shift+Tab", [&] {
             after->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
         }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        before->setFocus(Qt::OtherFocusReason);
        box->setText(today);
        e.enter();
        ASSERT_TRUE(box->hasFocus());
        // The digits of 11 December 2026 in the order the regional date has them.
        QString digits = typed;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        QTest::keyClicks(box, digits);
        EXPECT_EQ(box->text(), typed);
        EXPECT_EQ(MStock::Display_To_Iso(box->text()), QStringLiteral("2026-12-11"));
    }

    // A second click places the cursor: a digit typed there mends that
    // place alone.
    before->setFocus(Qt::OtherFocusReason);
    box->setText(today);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_EQ(box->selectedText(), today);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
    EXPECT_FALSE(box->hasSelectedText());
    QTest::keyClicks(box, QStringLiteral("2"));
    EXPECT_EQ(box->text(), QStringLiteral("2") + today.mid(1));
    resetAppState();
}
