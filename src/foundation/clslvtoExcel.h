#pragma once
// Copies a list (its column headers and every row) into a new .xlsx
// workbook and opens it with the desktop's program for workbooks:
//
//   clslvtoExcel& x = ExcelExport();
//   x.Heading("Colour List");
//   x.listviewA(ui->LvColours);              // any view over an item model, or the model
//   x.CreateExcel(this, {}, [](const ExcelResult& r) {
//       if (r.status == ExcelResult::Failed)
//           showExcelFailure(r);             // or a message of the caller's own
//   });
//
// The sheet: with a heading, the heading in A1 (14 point, bold), row 2
// empty and the headers in row 3; without, the headers in row 1. Headers
// bold on a solid grey (200, 200, 200) fill; then one row per list row in
// list order, column A onward in the model's column order. A cell is a
// date, a number or a percentage where the model says its column holds
// them, or where the text reads strictly as one (platform/office/XlsxCells.h);
// every other cell is text as the list shows it (a value starting with "="
// stays text, "007" keeps its zeros).
// Columns A to Z are sized to their contents.
//
// The workbook is written into a private temporary folder and handed to the
// desktop's program for .xlsx; where none is registered the user is asked
// where to save it. A list longer than a worksheet holds is refused. Every
// number in the file is written as the file format spells it, in every
// locale.

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QWidget;

namespace vantor {

struct ExcelResult {
    enum Status { Opened, Saved, Cancelled, Failed };
    Status status = Failed;
    QString path;   // the workbook written (the saved copy when Saved)
    QString error;  // a message fit to show when Failed; when Cancelled, a save stopped says so here
};

class clslvtoExcel {
public:
    void Heading(const QString& New_Heading) { heading_ = New_Heading; }
    void listviewA(const QAbstractItemModel* New_LV);
    void listviewA(const QAbstractItemView* New_LV);

    // Starts the copy and returns at once: the workbook is written and
    // packed beside the windows' thread while `parent` is busy and painted
    // (a long job, ui::StartJob); `progress` (on this thread) is given how
    // far the copy is, in percent, every tenth of a second. Once the
    // workbook is handed over (or saved where the user chose, which is
    // copied there beside the windows' thread too), or the copy failed or
    // was stopped, `done` runs on this thread from the event loop with how
    // it ended; a copy that cannot start (no list) calls it before
    // returning. Esc, the close of `parent`'s window and the program's end
    // stop the copy at once (Cancelled: nothing kept, nothing opened) until
    // the workbook is written whole; a stop after that throws nothing away
    // (but for the program's end): the workbook is offered as written.
    // `done` is not run when `parent` is gone by the end; the workbook then
    // goes too. The list must not change until `done` runs: the window is
    // busy meanwhile.
    //
    // `listReady`, when given, says on this thread whether the list is
    // complete (a list still being read or sorted beside the window): the
    // job starts at once all the same, so Esc and the window's close stop it
    // from the start, and its rows are read once `listReady` holds (it is
    // asked every few milliseconds until then).
    using Done = std::function<void(const ExcelResult& result)>;
    void CreateExcel(QWidget* parent, std::function<void(int percent)> progress, Done done,
                     std::function<bool()> listReady = {});
    // The program writes workbooks itself: always true.
    bool ExcelExists() const { return true; }

private:
    QString heading_;
    QPointer<const QAbstractItemModel> model_;
};

// The program's one shared exporter.
clslvtoExcel& ExcelExport();

// What a caller gives writeListWorkbook to follow and stop it (from
// another thread).
struct ListWorkbookJob {
    const std::atomic<bool>* stop = nullptr;  // set: the copy ends, nothing is kept
    std::atomic<int>* percent = nullptr;      // how far the copy is: the rows, then the packing
};

// Writes the list's workbook to `path` (the layout above), row after row,
// holding only a row at a time: the memory it takes does not grow with the
// list. False, with a message fit to show, when the list does not fit a
// worksheet or the file cannot be written (or the job was stopped; then
// `path` is untouched).
bool writeListWorkbook(const QString& path, const QString& heading, const QAbstractItemModel& model,
                       QString* error = nullptr, const ListWorkbookJob& job = {});

// Shows a failed export's message (critical icon, the program's title), or
// that of a save stopped (information icon).
void showExcelFailure(const ExcelResult& result);

}  // namespace vantor
