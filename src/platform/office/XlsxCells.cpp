#include "platform/office/XlsxCells.h"

#include <QDate>
#include <QLocale>

namespace vantor::office {

namespace {

// Characters a spreadsheet number format shows as themselves.
bool plainInFormat(QChar c)
{
    return c == u' ' || QStringView(u"$-+/():!^&'~{}<>=").contains(c);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

XlsxCellFormat numberCell(int decimals, bool percent)
{
    XlsxCellFormat f;
    f.numberFormat = QStringLiteral("0");
    if (decimals > 0)
        f.numberFormat += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    if (percent)
        f.numberFormat += QLatin1Char('%');
    return f;
}

// The length of every date `qtFormat` shows, when it is fixed: numeric
// fields of two digits, or a four-digit year, and literal text. 0 otherwise.
int fixedDateLength(const QString& qtFormat)
{
    int length = 0;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        if (c == u'\'')
            return 0;  // quoted text: not worth working out
        qsizetype run = 1;
        while (i + run < qtFormat.size() && qtFormat.at(i + run) == c)
            ++run;
        if (c == u'd' || c == u'M') {
            if (run != 2)
                return 0;
            length += 2;
        } else if (c == u'y') {
            if (run != 2 && run != 4)
                return 0;
            length += int(run);
        } else if (c.isLetter()) {
            return 0;
        } else {
            length += int(run);
        }
        i += run;
    }
    return length;
}

// The Qt date format with its year, outside quoted text, in four digits.
QString fourDigitYear(const QString& qtFormat)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        quoted = c == u'\'' ? !quoted : quoted;
        qsizetype run = 1;
        while (!quoted && c == u'y' && i + run < qtFormat.size() && qtFormat.at(i + run) == u'y')
            ++run;
        out += !quoted && c == u'y' ? QStringLiteral("yyyy") : QString(c);
        i += run;
    }
    return out;
}

}  // namespace

QString xlsxDateFormat(const QString& qtFormat)
{
    QString out;
    auto literal = [&out](QChar c) {
        if (plainInFormat(c))
            out += c;
        else
            out += QLatin1Char('\\') + c;
    };
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        if (c == u'\'') {
            // Quoted text; two quotes in a row are one quote.
            if (i + 1 < qtFormat.size() && qtFormat.at(i + 1) == u'\'') {
                literal(c);
                i += 2;
                continue;
            }
            ++i;
            while (i < qtFormat.size()) {
                if (qtFormat.at(i) == u'\'') {
                    if (i + 1 < qtFormat.size() && qtFormat.at(i + 1) == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(qtFormat.at(i));
                ++i;
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < qtFormat.size() && qtFormat.at(i + run) == c)
            ++run;
        if (c == u'd' || c == u'M') {
            out += QString(std::min<qsizetype>(run, 4), c == u'd' ? QLatin1Char('d') : QLatin1Char('m'));
        } else if (c == u'y') {
            out += run >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else {
            for (qsizetype k = 0; k < run; ++k)
                literal(c);
        }
        i += run;
    }
    return out;
}

std::optional<double> shownNumber(QStringView text, int* decimals)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text.at(0) == u'-';
    if (negative)
        ++i;
    const qsizetype whole = i;
    while (i < n && isDigit(text.at(i)))
        ++i;
    const qsizetype wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && text.at(whole) == u'0'))
        return std::nullopt;  // no digits, or a leading zero: "007" is an identifier
    qsizetype fraction = 0;
    if (i < n && text.at(i) == u'.') {
        const qsizetype start = ++i;
        while (i < n && isDigit(text.at(i)))
            ++i;
        fraction = i - start;
        if (fraction == 0)
            return std::nullopt;
    }
    // Anything after the digits, and more digits than a double holds
    // exactly, leave the text as it is.
    if (i != n || wholeDigits + fraction > 15)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || (negative && value == 0))
        return std::nullopt;  // "-0" is not shown for a number
    if (decimals)
        *decimals = int(fraction);
    return value;
}

XlsxCellWriter::XlsxCellWriter(const QString& dateFormat, const QString& decimalPoint)
    : dateFormat_(dateFormat), decimalPoint_(decimalPoint), dateLength_(fixedDateLength(dateFormat))
{
    // Only a four-digit year says which century a date is in.
    fullYear_ = !dateFormat.isEmpty() && dateFormat.contains(QStringLiteral("yyyy"));
    digitFirst_ = dateLength_ > 0 && QStringView(u"dMy").contains(dateFormat.at(0));
    dateCell_.numberFormat = dateFormat.isEmpty() ? QString() : xlsxDateFormat(dateFormat);
    // A two-digit year names 1941..2039 only: a date of another year shows
    // its four digits.
    fullYearCell_.numberFormat = dateFormat.isEmpty() ? QString() : xlsxDateFormat(fourDigitYear(dateFormat));
    earlyDateText_ = dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : fourDigitYear(dateFormat);
    for (int d = 0; d <= kMaxDecimals; ++d) {
        numberCells_[std::size_t(d)] = numberCell(d, false);
        percentCells_[std::size_t(d)] = numberCell(d, true);
    }
}

QDate XlsxCellWriter::shownDate(const QString& text) const
{
    if (!fullYear_ || text.isEmpty() || (dateLength_ > 0 && text.size() != dateLength_) ||
        (digitFirst_ && !isDigit(text.at(0))))
        return {};
    const QDate date = QDate::fromString(text, dateFormat_);
    // Read back strictly: the date must show as exactly this text.
    if (!date.isValid() || date.toString(dateFormat_) != text)
        return {};
    return date;
}

bool XlsxCellWriter::writeNumber(XlsxWriter& book, int row, int column, QStringView text, bool percent,
                                 bool regional) const
{
    if (percent) {
        if (!text.endsWith(u'%'))
            return false;
        text.chop(1);
    }
    // In a column of numbers, one shown with the regional decimal point
    // ("55,40") reads as the same number written with a point.
    QString plain = text.toString();
    if (regional && decimalPoint_ != QLatin1String(".") && !decimalPoint_.isEmpty() && !plain.contains(u'.'))
        plain.replace(decimalPoint_, QStringLiteral("."));
    int decimals = 0;
    const std::optional<double> value = shownNumber(plain, &decimals);
    if (!value)
        return false;
    const XlsxCellFormat& format = (percent ? percentCells_ : numberCells_)[std::size_t(decimals)];
    // The share read as the decimal it shows ("55.40e-2"): the double nearest
    // 0.554, where dividing by 100 would store 0.55399999999999999.
    const double stored = percent ? QLocale::c().toDouble(plain + QStringLiteral("e-2")) : *value;
    return book.setNumber(row, column, stored, format);
}

void XlsxCellWriter::write(XlsxWriter& book, int row, int column, const QString& text, XlsxColumnKind kind,
                           const QVariant& value) const
{
    if (text.isEmpty())
        return;
    switch (kind) {
    case XlsxColumnKind::Text:
        break;
    case XlsxColumnKind::Number:
        if (writeNumber(book, row, column, text, false, true))
            return;
        break;
    case XlsxColumnKind::Percent:
        if (writeNumber(book, row, column, text, true, true))
            return;
        break;
    case XlsxColumnKind::Date:
    case XlsxColumnKind::Auto: {
        const QDate date = value.metaType().id() == QMetaType::QDate ? value.toDate() : shownDate(text);
        // Before 1 March 1900 the spreadsheet programs count the days
        // differently (one takes 1900 for a leap year, another does not):
        // such a date is a text, in the program's date format with its four
        // digits of year, and reads the same everywhere.
        if (date.isValid() && date < QDate(1900, 3, 1)) {
            book.setText(row, column, date.toString(earlyDateText_));
            return;
        }
        const bool otherCentury = date.isValid() && (date.year() < 1941 || date.year() > 2039);
        if (date.isValid() && book.setDate(row, column, date, otherCentury ? fullYearCell_ : dateCell_))
            return;
        if (kind == XlsxColumnKind::Auto &&
            (writeNumber(book, row, column, text, true, false) || writeNumber(book, row, column, text, false, false)))
            return;
        break;
    }
    }
    book.setText(row, column, text);
}

}  // namespace vantor::office
