#pragma once
// A one-sheet .xlsx workbook written with libxlsxwriter. A cell is a text,
// a number or a date; a text is never a formula (a value starting with "="
// stays text). Nothing reaches the target path until save() has a complete
// file.

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vantor::office {

struct XlsxCellFormat {
    bool bold = false;
    double fontSize = 0;  // points; 0: the workbook's default (11)
    QColor fill;          // solid fill; invalid: none
    QString numberFormat; // the spreadsheet's number format ("0.00", "0.00%", "dd/mm/yyyy"); empty: General
};

class XlsxWriter {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellText = 32767;  // characters a cell can hold

    // Starts a workbook for `path` (written by save()).
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Row and column from 0, rows in order (a row is written out when a
    // later one begins: a cell of an earlier row is an error reported by
    // save()). Text beyond MaxCellText characters is cut; a cell outside
    // the sheet is an error reported by save().
    void setText(int row, int column, const QString& text, const XlsxCellFormat& format = {});
    // A number cell (shown in format.numberFormat). False, with nothing
    // written, for a value that is not finite.
    bool setNumber(int row, int column, double value, const XlsxCellFormat& format = {});
    // A date cell (shown in format.numberFormat, an ISO date without one).
    // False, with nothing written, for a date a spreadsheet cannot hold
    // (before 1900 or invalid).
    bool setDate(int row, int column, const QDate& date, const XlsxCellFormat& format = {});
    // Width in characters of the default font.
    void setColumnWidth(int column, double width);

    // Writes the workbook next to the target and renames it over the target.
    // False, with a reason, on any failure (the target is then untouched).
    bool save(QString* error = nullptr);

private:
    lxw_format* formatFor(const XlsxCellFormat& format);
    bool cellFits(int row, int column);
    void noteError(int rc);
    QString path_, tempPath_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    QMap<QString, lxw_format*> formats_;
    QString firstError_;
    bool closed_ = false;
};

}  // namespace vantor::office
