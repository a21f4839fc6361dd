#pragma once
// A one-sheet .xlsx workbook written with libxlsxwriter. A cell is a text,
// a number or a date; a text is never a formula (a value starting with "="
// stays text). Nothing reaches the target path until save() has a complete
// file. Every number in the file (values, widths, margins, sizes) is spelled
// as the file format spells it, whatever the process's locale.
//
// The library never runs in the program: the cells go, as they are given,
// into a file of the writer's own (no name on the disk), and save() has the
// helper program vantor-xlsx pack the workbook from it, in a process of its
// own that a stop ends at once.

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
// which follows the numeric locale (under de_DE a width would come out as
// "54,28515625"); it runs only in vantor-xlsx, which keeps the C locale
// throughout, and the writer hands it numbers as their bits, so a writer
// needs none. A caller that formats numbers for the file format itself may
// hold one. Scopes nest; make and destroy one on the same thread.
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
    // vantor-xlsx, as the library's packing cannot be broken off), waits for
    // that, removes the file it wrote and returns false with stopped(): the
    // target is left as it was, and nothing of the packing outlives the call.
    const std::atomic<bool>* stop = nullptr;
    // How far the packing is, 0 to 100; called on the thread that calls save().
    std::function<void(int percent)> progress;
};

// For tests: called on the thread of save() each time a packing has begun,
// before save() looks whether it is to stop. Empty by default.
void setPackingHook(std::function<void()> hook);
// For tests: called on the thread of save() with the descriptor of the
// writer's file of cells, complete, just before the packing is started on
// it (a test damages it there). Empty by default.
void setCellsHook(std::function<void(int fd)> hook);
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
    // the sheet is an error reported by save(), and so is a failure to keep
    // the cells (a full disk).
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
    // The number of the format in the records (0: none), defining it first.
    std::uint32_t formatFor(const XlsxCellFormat& format);
    bool cellFits(int row, int column);
    // Counts a cell of `row` just recorded, which takes about `sheetBytes`
    // in the sheet's part.
    void noteCell(int row, qint64 sheetBytes);
    // Writes the records gathered so far to the file of cells.
    bool flushCells();
    // Whether the writer still takes records (none after save() or an error
    // that keeps it from writing them).
    bool open() const { return cells_ >= 0 && !closed_; }
    QString path_, tempPath_;
    // The file of cells (unnamed: a kill leaves nothing of it), the records
    // not written to it yet, and how many there are in all.
    int cells_ = -1;
    std::string pending_;
    std::uint64_t records_ = 0;
    qint64 cellsBytes_ = 0;
    // About what the library will read back of the sheet's part while packing.
    qint64 sheetBytes_ = 0;
    int row_ = 0;  // the row under way
    QMap<QString, std::uint32_t> formats_;
    QString firstError_;
    bool closed_ = false;
    bool stopped_ = false;
    bool saved_ = false;
};

}  // namespace vantor::office
