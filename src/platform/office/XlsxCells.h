#pragma once
// What a list's cell becomes in a workbook: a date, a number, a percentage
// or a text, so that a spreadsheet sorts dates as dates and sums numbers.
//
// A list model says what a column holds through
//   headerData(column, Qt::Horizontal, XlsxColumnKindRole)  -> int (XlsxColumnKind)
// and may give a date beside its text (needed where the date format shows a
// two-digit year) through
//   data(index, XlsxValueRole)                               -> QDate
// Otherwise the text the list shows is read, strictly, in the forms the
// program itself shows:
//   - a date: exactly the program's date format, the year with four digits
//     ("09/10/2024" for dd/MM/yyyy);
//   - a number: an optional "-", digits with no leading zero (a lone 0
//     before the point), an optional "." and digits, at most 15 digits in
//     all ("12", "-5", "0.5", "2.750");
//   - a percentage: such a number and "%" ("55.40%" is 0.554).
// In a column the model says holds numbers or percentages, where the lists
// show decimals with a regional decimal point other than "." (a comma:
// "55,40%"), a number shown with it reads as well.
// Anything else stays a text cell, exactly as shown: "007", "+5", "-0",
// "1,5" (with the point "."), "1e3", " 12", "=A1", "12 kg". A number or
// percentage keeps the decimals it was shown with (its number format has as
// many); a date is shown in a number format made from the program's date
// format. A date before 1 March 1900, where spreadsheet programs disagree
// on the day a serial number names, is a text cell in the program's date
// format with a four-digit year.

#include "platform/office/XlsxWriter.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>

namespace vantor::office {

enum class XlsxColumnKind {
    Auto = 0,  // not said: each cell by the rules above
    Text,      // every cell a text (names, identifiers, codes)
    Number,    // a number where the cell reads as one, else text
    Percent,   // a percentage where the cell reads as one, else text
    Date,      // a date where the cell reads as one, else text
};

// Roles a list model answers for the workbook (beside Qt::UserRole uses of
// its own).
inline constexpr int XlsxColumnKindRole = Qt::UserRole + 0x5801;
inline constexpr int XlsxValueRole = Qt::UserRole + 0x5802;

// The spreadsheet number format that shows a date as the Qt date format
// `qtFormat` does ("dd/MM/yyyy" -> "dd/mm/yyyy", "dd.MM.yy" -> "dd\.mm\.yy").
QString xlsxDateFormat(const QString& qtFormat);

// A number as the program shows one (the rules above); `decimals` gets the
// count of digits after the point.
std::optional<double> shownNumber(QStringView text, int* decimals = nullptr);

class XlsxCellWriter {
public:
    // `dateFormat`: the Qt format the program shows dates in;
    // `decimalPoint`: the one it shows decimals with.
    explicit XlsxCellWriter(const QString& dateFormat, const QString& decimalPoint = QStringLiteral("."));

    // Writes `text`, as the list shows it, into the cell as `kind` and
    // `value` (the model's XlsxValueRole) say. An empty text writes nothing.
    void write(XlsxWriter& book, int row, int column, const QString& text, XlsxColumnKind kind,
               const QVariant& value = {}) const;

    // The date `text` shows in the program's date format, or an invalid date.
    QDate shownDate(const QString& text) const;

private:
    // `regional`: the regional decimal point reads as a point.
    bool writeNumber(XlsxWriter& book, int row, int column, QStringView text, bool percent, bool regional) const;

    static constexpr int kMaxDecimals = 15;
    QString dateFormat_;
    QString decimalPoint_;
    QString earlyDateText_;  // the Qt format of a date written as text
    bool fullYear_ = false;
    int dateLength_ = 0;  // characters of every date shown, 0 when it varies
    bool digitFirst_ = false;  // every date shown begins with a digit
    XlsxCellFormat dateCell_;
    XlsxCellFormat fullYearCell_;  // a date outside 1941..2039, its year in four digits
    std::array<XlsxCellFormat, kMaxDecimals + 1> numberCells_, percentCells_;
};

}  // namespace vantor::office
