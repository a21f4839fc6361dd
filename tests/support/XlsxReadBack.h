#pragma once
// Reads a written .xlsx back for tests: the first sheet's cells by address
// ("A1"), with their text and the formatting the program sets.

#include <QMap>
#include <QString>

namespace vantor::test {

struct XlsxCell {
    QString text;
    bool isString = false;  // stored as text (shared or inline string)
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

}  // namespace vantor::test
