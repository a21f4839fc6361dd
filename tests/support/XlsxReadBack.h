#pragma once
// Reads a written .xlsx back for tests: the first sheet's cells by address
// ("A1"), with their text or stored value, their type and the formatting
// the program sets.

#include <QMap>
#include <QString>

namespace vantor::test {

struct XlsxCell {
    QString text;           // a text's characters, or a number's stored value ("45544", "0.554")
    bool isString = false;  // stored as text (shared or inline string)
    QString type;           // the cell's t attribute: "s", "inlineStr", "str" (a formula's text), "" for a number
    bool isFormula = false; // has a formula
    QString numberFormat;   // the format code of its style ("General", "0.00%", "dd/mm/yyyy")
    bool bold = false;
    double fontSize = 11;
    QString fillPattern;    // "solid", or empty
    QString fillRgb;        // "FFC8C8C8", or empty
};

struct XlsxSheet {
    QMap<QString, XlsxCell> cells;
    QMap<int, double> columnWidths;  // 1-based column -> width
    QString error;                   // empty when read
    QString text(const QString& address) const { return cells.value(address).text; }
    int rowCount() const;            // the highest row number with a cell
};

XlsxSheet readXlsx(const QString& path);

// The first sheet as LibreOffice reads the workbook (converted without a
// window into its flat XML form, with a profile of its own): each cell's
// value type ("string", "float", "percentage", "date"), its value (a date
// as "2024-10-09") and the text it shows.
struct OfficeCell {
    QString type, value, shown;
};
struct OfficeSheet {
    QMap<QString, OfficeCell> cells;
    QString error;  // empty when read
};
// Empty `error` and no cells when LibreOffice (with its spreadsheet part)
// is not installed: check libreOfficeReads() first.
bool libreOfficeReads();
OfficeSheet readXlsxWithLibreOffice(const QString& path);

// The first sheet as openpyxl (python3-openpyxl) reads the workbook: each
// cell's data type ("s" text, "n" number, "d" date), its value as Python
// gives it (repr of a number, "2024-10-09" for a date, the text) and its
// number format; every column width it reads and the page margins (left,
// right, top, bottom, header, footer). `error` says what refused the file
// (openpyxl rejects a number it cannot read anywhere in it).
struct PyCell {
    QString type, value, numberFormat;
};
struct PySheet {
    QMap<QString, PyCell> cells;
    QMap<QString, double> columnWidths;  // "A" -> width
    QList<double> margins;
    QString error;  // empty when read
};
bool openpyxlReads();
PySheet readXlsxWithOpenpyxl(const QString& path);

}  // namespace vantor::test
