#include "foundation/clslvtoExcel.h"

#include "foundation/AppState.h"
#include "platform/office/XlsxCells.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace vantor {

namespace {

constexpr int kFittedColumns = 26;  // A to Z
// The share of the progress the rows take; the packing of the workbook takes
// the rest (about as long, at every size).
constexpr int kRowsShare = 50;
constexpr double kMaxWidth = 255;
const QColor kHeaderFill(200, 200, 200);

QString cellText(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// A file name part from the heading: letters, digits, blanks and dashes.
QString namePart(const QString& heading)
{
    QString out;
    for (const QChar c : heading)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-'))
            out += c;
    out = out.simplified().left(40);
    return out.isEmpty() ? QStringLiteral("List") : out;
}

// Removes workbooks left by earlier exports more than two days ago.
void removeOldExports(const QString& folder)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-2);
    const auto old = QDir(folder).entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files);
    for (const QFileInfo& f : old)
        if (f.lastModified() < limit)
            os::removeOwnFile(f.absoluteFilePath());
}

}  // namespace

void clslvtoExcel::listviewA(const QAbstractItemModel* New_LV) { model_ = New_LV; }

void clslvtoExcel::listviewA(const QAbstractItemView* New_LV) { model_ = New_LV ? New_LV->model() : nullptr; }

clslvtoExcel& ExcelExport()
{
    static clslvtoExcel exporter;
    return exporter;
}

bool writeListWorkbook(const QString& path, const QString& heading, const QAbstractItemModel& model, QString* error,
                       const ListWorkbookJob& job)
{
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    const int headerRow = heading.isEmpty() ? 0 : 2;
    if (qint64(headerRow) + 1 + rows > office::XlsxWriter::MaxRows) {
        if (error)
            *error = QStringLiteral("The list has %1 rows, more than one worksheet can hold (%2 rows), "
                                    "so it was not exported.")
                         .arg(QLocale::system().toString(rows), QLocale::system().toString(office::XlsxWriter::MaxRows));
        return false;
    }
    if (columns > office::XlsxWriter::MaxColumns) {
        if (error)
            *error = QStringLiteral("The list has %1 columns, more than one worksheet can hold (%2 columns), "
                                    "so it was not exported.")
                         .arg(columns)
                         .arg(office::XlsxWriter::MaxColumns);
        return false;
    }

    // Numbers as the file format spells them, for the whole write.
    const office::XlsxNumberScope numbers;
    office::XlsxWriter book(path);
    // Widths in characters of the default 11 point font, as fitting would give.
    std::vector<double> widths(std::size_t(std::min(columns, kFittedColumns)), 0.0);
    auto fit = [&widths](int column, const QString& text, double scale) {
        if (column < int(widths.size()))
            widths[std::size_t(column)] = std::max(widths[std::size_t(column)], text.size() * scale);
    };
    if (!heading.isEmpty()) {
        book.setText(0, 0, heading, office::XlsxCellFormat{true, 14, QColor(), QString()});
        // The title sits in column A, so fitting the column takes it in too.
        if (!widths.empty())
            fit(0, heading, 14.0 / 11.0 * 1.1);
    }
    const office::XlsxCellFormat header{true, 0, kHeaderFill, QString()};
    for (int c = 0; c < columns; ++c) {
        const QString text = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        book.setText(headerRow, c, text, header);
        fit(c, text, 1.1);
    }
    // Dates, numbers and percentages become cells of their kind, as the
    // model says for each column (or as each cell reads, strictly).
    const office::XlsxCellWriter cells(app().DateFormat, QLocale().decimalPoint());
    std::vector<office::XlsxColumnKind> kinds(std::size_t(columns), office::XlsxColumnKind::Auto);
    for (int c = 0; c < columns; ++c) {
        const QVariant kind = model.headerData(c, Qt::Horizontal, office::XlsxColumnKindRole);
        if (kind.isValid())
            kinds[std::size_t(c)] = office::XlsxColumnKind(kind.toInt());
    }
    for (int r = 0; r < rows; ++r) {
        if (r % 1024 == 0) {
            if (job.stop && *job.stop) {
                if (error)
                    *error = QStringLiteral("The copy was stopped.");
                return false;  // the writer removes what it wrote
            }
            if (job.percent)
                *job.percent = int(qint64(r) * kRowsShare / rows);
        }
        for (int c = 0; c < columns; ++c) {
            const QString text = cellText(model, r, c);
            if (text.isEmpty())
                continue;
            const office::XlsxColumnKind kind = kinds[std::size_t(c)];
            const QVariant value = kind == office::XlsxColumnKind::Text
                                       ? QVariant()
                                       : model.data(model.index(r, c), office::XlsxValueRole);
            cells.write(book, headerRow + 1 + r, c, text, kind, value);
            fit(c, text, 1.0);
        }
    }
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            book.setColumnWidth(int(c), std::min(kMaxWidth, widths[c] + 1.5));
    if (job.percent)
        *job.percent = kRowsShare;
    office::XlsxSaveControl packing;
    packing.stop = job.stop;
    if (job.percent)
        packing.progress = [&job](int percent) { *job.percent = kRowsShare + percent * (100 - kRowsShare) / 100; };
    const bool saved = book.save(error, packing);
    if (book.stopped() && error)
        *error = QStringLiteral("The copy was stopped.");
    return saved;
}

namespace {

// The workbook of one copy, from its start to its hand-over: written on the
// job's worker, read on the windows' thread once the job has returned. What
// the copy made goes with it unless it was handed over (a copy whose window
// went before its end, one stopped or failed).
struct Copy {
    QString path;
    std::atomic<int> percent{0};
    bool written = false;
    bool canOpen = false;   // the desktop has a program for workbooks
    bool answered = false;  // the desktop's answer came before any stop
    QString why;
    std::atomic<bool> listReady{true};
    ~Copy()
    {
        if (!path.isEmpty())
            os::removeOwnFile(path);
    }
    // Hands the workbook over: it stays.
    QString keep() { return std::exchange(path, QString()); }
};

// Waits on the worker, looking at the stop every few milliseconds, until
// the windows' thread says the list is complete. False when stopped first.
bool waitForList(const Copy& copy, const ui::JobControl& job)
{
    while (!copy.listReady.load()) {
        if (job.stopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ExcelResult endedAs(ExcelResult::Status status, const QString& path = {}, const QString& error = {})
{
    ExcelResult r;
    r.status = status;
    r.path = path;
    r.error = error;
    return r;
}

// No program for workbooks: the user says where to keep it, and it is
// copied there beside the windows' thread (a large workbook takes a while).
void saveWhereAsked(QWidget* parent, const QString& heading, std::shared_ptr<Copy> copy, clslvtoExcel::Done done)
{
    ui::FileDialogRequest ask;
    ask.title = QStringLiteral("Save the Exported List");
    ask.fileName = namePart(heading) + QStringLiteral(".xlsx");
    ask.filters = {QStringLiteral("Excel Workbook (*.xlsx)")};
    ask.defaultSuffix = QStringLiteral("xlsx");
    ask.overwritePrompt = true;
    ask.parent = parent;
    const auto chosen = ui::DialogService::instance().saveFile(ask);
    if (!chosen || chosen->files.isEmpty() || chosen->files.first().isEmpty()) {
        done(endedAs(ExcelResult::Cancelled));
        return;
    }
    const QString target = chosen->files.first();
    auto saved = std::make_shared<bool>(false);
    auto why = std::make_shared<QString>();
    ui::JobSpec spec;
    spec.window = parent;
    spec.caption = QStringLiteral("Saving the workbook");
    // The copy goes in pieces that look at the stop, as every copy does: Esc,
    // the window's close and the program's end stop it, and the chosen file
    // is then as it was.
    spec.stoppable = true;
    const bool started = ui::StartJob(
        spec,
        [copy, target, saved, why](ui::JobControl& job) {
            // What earlier, broken-off copies to that name left beside it
            // goes first.
            os::removeLeftoversOf(target);
            *saved = os::copyFileAtomically(
                copy->path, target, why.get(), [&job](qint64 done, qint64 total) { job.setProgress(done, total); },
                &job.stopFlag());
        },
        [copy, target, saved, why, done](ui::JobOutcome end, const QString& error) {
            if (end == ui::JobOutcome::Finished && *saved)
                done(endedAs(ExcelResult::Saved, target));
            else if (end == ui::JobOutcome::Stopped)
                done(endedAs(ExcelResult::Cancelled, {},
                             QStringLiteral("The workbook was not saved as \"%1\": the save was stopped, and "
                                            "that file is as it was.")
                                 .arg(target)));
            else
                done(endedAs(ExcelResult::Failed, {},
                             QStringLiteral("The workbook could not be saved as \"%1\": %2")
                                 .arg(target, end == ui::JobOutcome::Failed ? error : *why)));
        });
    if (!started)
        done(endedAs(ExcelResult::Failed, {}, QStringLiteral("The window is still busy with other work.")));
}

}  // namespace

void clslvtoExcel::CreateExcel(QWidget* parent, std::function<void(int percent)> progress, Done done,
                               std::function<bool()> listReady)
{
    if (!done)
        done = [](const ExcelResult&) {};
    if (!model_) {
        done(endedAs(ExcelResult::Failed, {}, QStringLiteral("There is no list to export.")));
        return;
    }
    const QString folder = os::privateTempFolder(QStringLiteral("Exports"));
    if (folder.isEmpty()) {
        done(endedAs(ExcelResult::Failed, {}, QStringLiteral("No private folder for the workbook could be made.")));
        return;
    }
    const QString name = QStringLiteral("%1 %2-%3.xlsx")
                             .arg(namePart(heading_),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                             .arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
    auto copy = std::make_shared<Copy>();
    copy->path = QDir(folder).filePath(name);
    // The rows are written, and the workbook packed, beside the windows'
    // thread: the window stays painted and shows how far the copy is; Esc,
    // its close and the program's end stop it. The list does not change
    // meanwhile (the window is busy).
    const QAbstractItemModel* model = model_;
    const QString heading = heading_;
    std::shared_ptr<QTimer> ready;
    if (listReady && !listReady()) {
        // The job starts now, so that Esc and the close stop it from the
        // first moment; its rows wait for the list.
        copy->listReady = false;
        ready = std::make_shared<QTimer>();
        ready->setInterval(5);
        // Asked no more once the window (and the list with it) is gone.
        QObject* context = parent ? static_cast<QObject*>(parent) : ready.get();
        QObject::connect(ready.get(), &QTimer::timeout, context, [copy, listReady, timer = ready.get()] {
            if (listReady()) {
                copy->listReady = true;
                timer->stop();
            }
        });
        ready->start();
    }
    ui::JobSpec spec;
    spec.window = parent;
    spec.caption = QStringLiteral("Copying the list to Excel");
    spec.show = [copy, progress](const QString&) {
        if (progress)
            progress(copy->percent);
    };
    const bool started = ui::StartJob(
        spec,
        [copy, model, heading, folder](ui::JobControl& job) {
            removeOldExports(folder);
            if (!waitForList(*copy, job))
                return;
            ListWorkbookJob watched{&job.stopFlag(), &copy->percent};
            copy->written = writeListWorkbook(copy->path, heading, *model, &copy->why, watched);
            job.setProgress(copy->percent);
            if (!copy->written)
                return;  // stopped or failed: back at once; the next copy gives the memory back
            // The workbook is whole: from here on a stop throws nothing
            // away. It only cuts the desktop's answer short.
            if (!job.stopRequested())
                // What the writing took goes back to the system, here rather
                // than on the windows' thread (it takes a while after a large
                // list).
                malloc_trim(0);
            // Asking the desktop starts a program of its own: here too.
            copy->canOpen =
                ui::DocumentOpener::instance().canOpen(QString::fromLatin1(ui::xlsxMimeType), &job.stopFlag());
            copy->answered = !job.stopRequested();
        },
        [copy, ready, done, parent = QPointer<QWidget>(parent), heading](ui::JobOutcome end, const QString& error) {
            if (ready)
                ready->stop();
            if (end == ui::JobOutcome::Failed) {
                done(endedAs(ExcelResult::Failed, {}, error));
                return;
            }
            if (!copy->written) {
                // Stopped before the workbook was whole: nothing is kept,
                // nothing handed over. The writing removed its own files,
                // its packing's included, before it returned.
                done(end == ui::JobOutcome::Stopped ? endedAs(ExcelResult::Cancelled)
                                                    : endedAs(ExcelResult::Failed, {}, copy->why));
                return;
            }
            // A workbook written whole is offered as written, a stop after
            // its last step notwithstanding; one that cut the desktop's
            // answer short leaves the opening to the desktop.
            if ((copy->canOpen || !copy->answered) &&
                ui::DocumentOpener::instance().open(copy->path, QString::fromLatin1(ui::xlsxMimeType))) {
                done(endedAs(ExcelResult::Opened, copy->keep()));
                return;
            }
            saveWhereAsked(parent, heading, copy, done);
        });
    if (!started)
        done(endedAs(ExcelResult::Failed, {}, QStringLiteral("The window is still busy with other work.")));
}

void showExcelFailure(const ExcelResult& result)
{
    if (result.status == ExcelResult::Failed)
        ui::MsgBox(result.error, ui::vbOKOnly | ui::vbCritical);
    else if (result.status == ExcelResult::Cancelled && !result.error.isEmpty())
        ui::MsgBox(result.error, ui::vbOKOnly | ui::vbInformation);
}

}  // namespace vantor
