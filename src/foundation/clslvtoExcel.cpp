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

#include <malloc.h>

#include <algorithm>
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
    const office::XlsxCellWriter cells(app().DateFormat);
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

ExcelResult clslvtoExcel::CreateExcel(QWidget* parent, const std::function<void(int percent)>& progress)
{
    ExcelResult result;
    if (!model_) {
        result.error = QStringLiteral("There is no list to export.");
        return result;
    }
    const QString folder = os::privateTempFolder(QStringLiteral("Exports"));
    if (folder.isEmpty()) {
        result.error = QStringLiteral("No private folder for the workbook could be made.");
        return result;
    }
    removeOldExports(folder);
    const QString name = QStringLiteral("%1 %2-%3.xlsx")
                             .arg(namePart(heading_),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                             .arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
    const QString path = QDir(folder).filePath(name);
    // The rows are written, and the workbook packed, beside the windows'
    // thread: the window stays painted and shows how far the copy is; Esc,
    // its close and the program's end stop it. The list does not change
    // meanwhile (the window is busy).
    std::atomic<int> percent{0};
    const QAbstractItemModel* model = model_;
    const QString heading = heading_;
    bool written = false;
    QString why;
    ui::JobSpec spec;
    spec.window = parent;
    spec.caption = QStringLiteral("Copying the list to Excel");
    spec.show = [&](const QString&) {
        if (progress)
            progress(percent);
    };
    const ui::JobOutcome end = ui::RunJob(
        spec,
        [&](ui::JobControl& job) {
            ListWorkbookJob watched{&job.stopFlag(), &percent};
            written = writeListWorkbook(path, heading, *model, &why, watched);
            job.setProgress(percent);
        },
        &why);
    // What the writing took goes back to the system.
    malloc_trim(0);
    if (end == ui::JobOutcome::Stopped) {
        // Stopped, however far it got: nothing is kept, nothing handed over.
        // The writing removed its own files (a packing still under way
        // removes its own when it ends).
        os::removeOwnFile(path);
        result.status = ExcelResult::Cancelled;
        return result;
    }
    if (end == ui::JobOutcome::Failed || !written) {
        result.error = why;
        return result;
    }

    ui::DocumentOpener& opener = ui::DocumentOpener::instance();
    const QString mime = QString::fromLatin1(ui::xlsxMimeType);
    if (opener.canOpen(mime) && opener.open(path, mime)) {
        result.status = ExcelResult::Opened;
        result.path = path;
        return result;
    }

    // No program for workbooks: keep it where the user says.
    ui::FileDialogRequest ask;
    ask.title = QStringLiteral("Save the Exported List");
    ask.fileName = namePart(heading_) + QStringLiteral(".xlsx");
    ask.filters = {QStringLiteral("Excel Workbook (*.xlsx)")};
    ask.defaultSuffix = QStringLiteral("xlsx");
    ask.overwritePrompt = true;
    ask.parent = parent;
    const auto chosen = ui::DialogService::instance().saveFile(ask);
    if (!chosen || chosen->files.isEmpty() || chosen->files.first().isEmpty()) {
        os::removeOwnFile(path);
        result.status = ExcelResult::Cancelled;
        return result;
    }
    const QString target = chosen->files.first();
    // What earlier, broken-off copies to that name left beside it goes first.
    os::removeLeftoversOf(target);
    if (!os::copyFileAtomically(path, target, &why)) {
        os::removeOwnFile(path);
        result.error = QStringLiteral("The workbook could not be saved as \"%1\": %2").arg(target, why);
        return result;
    }
    os::removeOwnFile(path);
    result.status = ExcelResult::Saved;
    result.path = target;
    return result;
}

void showExcelFailure(const ExcelResult& result)
{
    if (result.status == ExcelResult::Failed)
        ui::MsgBox(result.error, ui::vbOKOnly | ui::vbCritical);
}

}  // namespace vantor
