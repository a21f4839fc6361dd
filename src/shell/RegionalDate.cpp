/*
 * Turns a short-date sample of 25 December 1999 into date settings. It finds the "25", the "12"
 * and the year digits, with an upper-cased "DEC" counting as the month. From their places it
 * builds an order pattern, a box mask with its empty text, a Qt format and a box width.
 * Derive_Date_Settings touches no shared state and proves its result by writing and reading dates
 * back. Set_Date_Format stores the result in app(), tries it on a real date box, and on any
 * failure puts the old values back and ends through Date_Format_Error.
 */
#include "shell/RegionalDate.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/MStockText.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>

#include <cmath>

namespace vantor::RegionalDate {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Writes `part` over `text` from index `at`, never making it longer.
void writeOver(QString& text, qsizetype at, const QString& part)
{
    // Stops at the end of either string, so writeOver on a two-space text at index 1 with "dd/"
    // yields " d".
    for (qsizetype i = 0; i < part.size() && at + i < text.size(); ++i)
        text[at + i] = part.at(i);
}

// One day, month or year field: where it starts in the sample, how many characters it spans, and
// the Qt pattern that replaces it.
struct Field {
    qsizetype at;   // 0-based
    qsizetype len;
    QString qt;     // Qt pattern
};

// The Qt format that writes a date the way the sample is written: the day,
// month and year fields at their places, every other character as written.
// Empty when the fields overlap or a digit is left unexplained.
QString qtFormatFor(const QString& sample, const QList<Field>& fields)
{
    // Walks the sample: at a field's start it emits the field's pattern and skips its length, and
    // any other character goes into the literal text. For example "25.12.99" gives "dd.MM.yy".
    QString format;
    QString literal;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        format += literal;
        literal.clear();
    };
    qsizetype i = 0;
    while (i < sample.size()) {
        const Field* field = nullptr;
        // When two fields start at the same index, the last one in the list wins.
        for (const Field& f : fields)
            if (f.at == i)
                field = &f;
        if (field) {
            flushLiteral();
            format += field->qt;
            i += field->len;
            continue;
        }
        for (const Field& f : fields)
            if (i > f.at && i < f.at + f.len)
                return {};  // inside another field: overlap
        const QChar c = sample.at(i);
        // A digit outside every field cannot be reproduced by the format, so no format is given.
        if (isAsciiDigit(c))
            return {};
        // A quote is doubled and a letter is quoted, so that Qt reads both as plain text and not
        // as pattern characters.
        if (c == QLatin1Char('\''))
            literal += QStringLiteral("''");
        else if (c.isLetter())
            literal += QLatin1Char('\'') + QString(c) + QLatin1Char('\'');
        else
            literal += c;
        ++i;
    }
    flushLiteral();
    return format;
}

QString messageTitle() { return QStringLiteral("Date Formatting Error"); }

}  // namespace

QString Regional_Sample(const QLocale& locale)
{
    // A fixed date whose day, month and year are all different, so each field can be found by its
    // digits.
    return locale.toString(QDate(1999, 12, 25), QLocale::ShortFormat);
}

bool Fits_Date_Mask(const QString& text, const QString& mask)
{
    qsizetype t = 0;
    // Mask and text advance together. An escape uses two mask characters for a single text
    // character, so "25.12.1999" fits "##\.##\.####".
    for (qsizetype i = 0; i < mask.size(); ++i, ++t) {
        if (t >= text.size())
            return false;
        QChar want = mask.at(i);
        if (want == QLatin1Char('\\') && i + 1 < mask.size()) {
            want = mask.at(++i);
        } else if (want == QLatin1Char('#')) {
            if (!isAsciiDigit(text.at(t)))
                return false;
            continue;
        }
        if (text.at(t) != want)
            return false;
    }
    // Text longer than the mask fails.
    return t == text.size();
}

std::optional<DateSettings> Derive_Date_Settings(const QString& regionalSample, const QFont& font)
{
    DateSettings s;
    s.sample = regionalSample.toUpper();
    // Only the first "DEC" is replaced: "25-DEC-99" becomes "25-12-99".
    if (const qsizetype dec = s.sample.indexOf(QStringLiteral("DEC")); dec >= 0)
        s.sample.replace(dec, 3, QStringLiteral("12"));

    const qsizetype d = s.sample.indexOf(QStringLiteral("25"));
    const qsizetype m = s.sample.indexOf(QStringLiteral("12"));
    const bool fourDigitYear = s.sample.contains(QStringLiteral("1999"));
    // The four-digit year is looked for first, because "99" also occurs inside "1999".
    const qsizetype y = s.sample.indexOf(fourDigitYear ? QStringLiteral("1999") : QStringLiteral("99"));
    if (d < 0 || m < 0 || y < 0)
        return std::nullopt;

    // The fields in their order, joined by "/".
    QString pattern(20, QLatin1Char(' '));
    writeOver(pattern, d, QStringLiteral("dd/"));
    writeOver(pattern, m, QStringLiteral("mm/"));
    writeOver(pattern, y, fourDigitYear ? QStringLiteral("yyyy/") : QStringLiteral("yy/"));
    pattern = pattern.trimmed();
    pattern.chop(1);
    s.orderPattern = pattern;

    // The mask and the empty text follow the sample, except that a date box
    // always takes a four-digit year: two year digits become four places, so
    // that a date typed with its century is read as typed.
    for (qsizetype i = 0; i < s.sample.size(); ++i) {
        const QChar c = s.sample.at(i);
        // The second year digit is skipped by this ++i together with the loop's own increment, so
        // "25.12.99" gives "##\.##\.####" and "__.__.____".
        if (!fourDigitYear && i == y) {
            s.DateMask += QStringLiteral("####");
            s.EmptyDateMask += QStringLiteral("____");
            ++i;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('/')) {
            s.DateMask += c;
            s.EmptyDateMask += c;
        } else if (c == QLatin1Char('.')) {
            // A dot is escaped in the mask but kept plain in the empty text.
            s.DateMask += QStringLiteral("\\.");
            s.EmptyDateMask += c;
        } else if (isAsciiDigit(c)) {
            s.DateMask += QLatin1Char('#');
            s.EmptyDateMask += QLatin1Char('_');
        } else if (isAsciiLetter(c)) {
            s.DateMask += c.toUpper();
            s.EmptyDateMask += QLatin1Char('_');
        } else {
            s.DateMask += c;
            s.EmptyDateMask += c;
        }
    }

    s.DateFormat = qtFormatFor(s.sample, {{d, 2, QStringLiteral("dd")},
                                          {m, 2, QStringLiteral("MM")},
                                          {y, fourDigitYear ? 4 : 2,
                                           fourDigitYear ? QStringLiteral("yyyy") : QStringLiteral("yy")}});
    // Empty when fields overlap or a digit is left unexplained.
    if (s.DateFormat.isEmpty())
        return std::nullopt;

    // Dates written with the format must read back, and fit the mask in the
    // form a date box shows them.
    for (const QDate& date : {QDate(1999, 12, 25), QDate(2000, 1, 1)}) {
        const QString shown = MStock::Format_Date(date, s.DateFormat);
        const QString boxed = MStock::Format_Date(date, MStock::Box_Date_Format(s.DateFormat));
        // All three must hold: the boxed form fits the mask, and both the shown and the boxed
        // forms read back as the same date.
        if (!Fits_Date_Mask(boxed, s.DateMask) || MStock::Parse_Date(shown, s.DateFormat) != date ||
            MStock::Parse_Date(boxed, s.DateFormat) != date)
            return std::nullopt;
    }

    // The box is as wide as the sample with its full year.
    QString boxSample = s.sample;
    // The width is measured with four year digits, the form the box takes.
    if (!fourDigitYear)
        boxSample.replace(y, 2, QStringLiteral("1999"));
    const int pixels = QFontMetrics(font).horizontalAdvance(boxSample);
    // Pixels times 15 gives twips at 96 dpi, plus a margin of 105: a 60-pixel sample gives 1005.
    s.DateBoxWidth = pixels * 15 + 105;
    return s;
}

void Set_Date_Format(const QString& regionalSample, const QFont& font, ui::DateBox* rdob)
{
    const std::optional<DateSettings> s = Derive_Date_Settings(regionalSample, font);
    // Date_Format_Error does not return, so s always holds a value below.
    if (!s)
        Date_Format_Error();

    AppState& state = app();
    // A copy of the old values, put back if the box check below fails.
    const AppState before = state;
    state.DateFormat = s->DateFormat;
    state.DateMask = s->DateMask;
    state.EmptyDateMask = s->EmptyDateMask;
    state.DateBoxWidth = s->DateBoxWidth;

    if (rdob) {
        MStock::Set_Date_Mask(*rdob);
        for (const QDate& date : {QDate(1999, 12, 25), QDate(2000, 1, 1)}) {
            rdob->setText(MStock::Format_Date(date));
            const QString shown = MStock::Date_Box_Text(date);
            // The box must show each date exactly as Date_Box_Text writes it, or the old settings
            // are restored before the program ends.
            if (rdob->text() != shown) {
                state.DateFormat = before.DateFormat;
                state.DateMask = before.DateMask;
                state.EmptyDateMask = before.EmptyDateMask;
                state.DateBoxWidth = before.DateBoxWidth;
                Date_Format_Error();
            }
        }
        // Leaves the box showing the empty mask text.
        rdob->setText(state.EmptyDateMask);
    }
}

void Set_Date_Format(ui::DateBox* rdob)
{
    QFont font = QApplication::font();
    // A box's window font comes first, then the main window's, then the application's.
    if (rdob)
        font = rdob->window()->font();
    else if (const QWidget* main = MStock::Main_Window())
        font = main->font();
    Set_Date_Format(Regional_Sample(QLocale::system()), font, rdob);
}

QString Date_Format_Error_Text()
{
    return QStringLiteral("Sorry - Vantor cannot format your selected Short Date Setting\n\n"
                          "Please change the setting in your Regional Settings accessible from Control Panel\n"
                          "or Contact the Vantor developers with your setting details - Sorry!");
}

void Date_Format_Error()
{
    ui::MsgBox(Date_Format_Error_Text(), ui::vbOKOnly | ui::vbCritical, messageTitle());
    // Runs after the message box so that the user sees the message before the program exits with
    // code 1.
    ui::EndProgram(1);
}

}  // namespace vantor::RegionalDate
