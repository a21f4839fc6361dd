#pragma once
// A one-sheet .xlsx workbook written with libxlsxwriter. Every cell is
// written as text (a value starting with "=" stays text, never a formula).
// Nothing reaches the target path until save() has a complete file.

#include <QColor>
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
    // Width in characters of the default font.
    void setColumnWidth(int column, double width);

    // Writes the workbook next to the target and renames it over the target.
    // False, with a reason, on any failure (the target is then untouched).
    bool save(QString* error = nullptr);

private:
    lxw_format* formatFor(const XlsxCellFormat& format);
    QString path_, tempPath_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    QMap<QString, lxw_format*> formats_;
    QString firstError_;
    bool closed_ = false;
};

}  // namespace vantor::office
