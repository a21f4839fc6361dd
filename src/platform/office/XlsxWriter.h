#pragma once
// A one-sheet .xlsx workbook written with libxlsxwriter. A cell is a text,
// a number or a date; a text is never a formula (a value starting with "="
// stays text). Nothing reaches the target path until save() has a complete
// file. Every number in the file (values, widths, margins, sizes) is spelled
// as the file format spells it, whatever the process's locale.

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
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

// While one lives, the thread it lives on formats numbers with the C
// library as the C locale does (a point before the decimals), the rest of
// its locale the process's. libxlsxwriter writes every number with printf,
// which follows the calling thread's numeric locale (which Qt sets from the
// environment: under de_DE a width would come out as "54,28515625"). Every
// call of XlsxWriter into the library holds one, and so does the thread that
// packs the workbook; a writer that makes many calls holds one around them
// all, so each call finds it in place. Scopes nest; make and destroy one on
// the same thread.
class XlsxNumberScope {
public:
    XlsxNumberScope();
    ~XlsxNumberScope();
    XlsxNumberScope(const XlsxNumberScope&) = delete;
    XlsxNumberScope& operator=(const XlsxNumberScope&) = delete;
};

// What save() is given to follow the packing of the workbook and to stop it
// (from another thread).
struct XlsxSaveControl {
    // Set: save() ends the packing at once (it runs in a process of its own,
    // as the library's packing cannot be broken off), waits for that, removes
    // the file it wrote and returns false with stopped(): the target is left
    // as it was, and nothing of the packing outlives the call.
    const std::atomic<bool>* stop = nullptr;
    // How far the packing is, 0 to 100; called on the thread that calls save().
    std::function<void(int percent)> progress;
};

// For tests: called on the thread of save() each time a packing has begun,
// before save() looks whether it is to stop. Empty by default.
void setPackingHook(std::function<void()> hook);
// How many packings are under way (in a save() that has not returned).
int packingsUnderWay();
// For the program's end: every packing under way is stopped as a stop of its
// save() would, and this returns once every such save() has ended its
// packing and removed its file. Any thread.
void stopPackings();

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

    // Writes the workbook under a temporary name beside the target (what
    // earlier, broken-off workbooks of the target left there is removed
    // first) and renames it over the target once complete. False, with a
    // reason, on any failure or a stop (the target is then untouched).
    bool save(QString* error = nullptr, const XlsxSaveControl& control = {});
    // Whether save() returned because it was asked to stop.
    bool stopped() const { return stopped_; }

private:
    lxw_format* formatFor(const XlsxCellFormat& format);
    // Lets the workbook go unwritten, when it is still held here.
    void discardBook();
    bool cellFits(int row, int column);
    void noteError(int rc);
    QString path_, tempPath_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    QMap<QString, lxw_format*> formats_;
    QString firstError_;
    bool closed_ = false;
    bool stopped_ = false;
    bool saved_ = false;
};

}  // namespace vantor::office
