/*
 * Qt implementation of the dialog service, plus the program-wide slot that tests swap. Each Qt
 * call builds its dialog on the stack, owned by the request's parent or by the window owner()
 * picks. It runs the dialog modally with exec() and turns an accepted dialog into a result struct,
 * or nullopt. The open and save dialogs share prepare() for set-up and run() for reading back the
 * files and filter chosen. instance() returns the installed service when one is set, else a
 * function-local QtDialogService.
 */
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <utility>

namespace vantor::ui {

namespace {
// Null means the Qt service is in use; install() swaps it and returns the previous one so a caller
// can restore it.
DialogService* installed = nullptr;

// The window a dialog belongs to: the one the caller names, else the modal
// window or the active window in use now, so the dialog opens over it and
// not at the screen's corner. A disabled window (busy with a job) is no
// owner: its dialog would be disabled with it.
QWidget* owner(QWidget* given)
{
    if (given)
        return given;
    // The modal widget is tried before the active window. A hidden or disabled candidate is
    // skipped, and nullptr leaves the dialog without an owner.
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->isVisible() && w->isEnabled())
            return w;
    return nullptr;
}

// Common set-up of the open and save dialogs.
void prepare(QFileDialog& dlg, const FileDialogRequest& r)
{
    if (!r.title.isEmpty())
        dlg.setWindowTitle(r.title);
    QString dir = r.initialDir;
    const QFileInfo given(r.fileName);
    // An absolute file name supplies the starting folder only when no folder was given; for
    // example, "/data/stock.csv" opens in "/data".
    if (dir.isEmpty() && !r.fileName.isEmpty() && given.isAbsolute())
        dir = given.absolutePath();
    if (!dir.isEmpty())
        dlg.setDirectory(dir);
    if (!r.filters.isEmpty()) {
        dlg.setNameFilters(r.filters);
        // value() falls back to the first filter when filterIndex is out of range; index 5 with
        // three filters shows the first.
        dlg.selectNameFilter(r.filters.value(r.filterIndex, r.filters.first()));
    }
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    // A relative name is cut to its file part, so only the folder set above decides where the
    // dialog opens.
    if (!r.fileName.isEmpty())
        dlg.selectFile(given.isAbsolute() ? r.fileName : given.fileName());
}

std::optional<FileDialogResult> run(QFileDialog& dlg, const FileDialogRequest& r)
{
    // An accepted dialog with nothing selected counts as a cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogResult result;
    result.files = dlg.selectedFiles();
    // indexOf gives -1 when the chosen filter is not in the request's list (no filters given, for
    // instance), and the clamp reports 0 then.
    result.filterIndex = std::max<qsizetype>(0, r.filters.indexOf(dlg.selectedNameFilter()));
    return result;
}
}  // namespace

DialogService& DialogService::instance()
{
    static QtDialogService qt;
    return installed ? *installed : qt;
}

DialogService* DialogService::install(DialogService* service)
{
    return std::exchange(installed, service);
}

std::optional<FileDialogResult> QtDialogService::openFile(const FileDialogRequest& r)
{
    QFileDialog dlg(owner(r.parent));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // multiSelect takes precedence over fileMustExist, and ExistingFiles already requires the
    // files to exist.
    dlg.setFileMode(r.multiSelect      ? QFileDialog::ExistingFiles
                    : r.fileMustExist ? QFileDialog::ExistingFile
                                      : QFileDialog::AnyFile);
    prepare(dlg, r);
    return run(dlg, r);
}

std::optional<FileDialogResult> QtDialogService::saveFile(const FileDialogRequest& r)
{
    QFileDialog dlg(owner(r.parent));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The option is the negation of overwritePrompt, so true keeps Qt's overwrite question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    prepare(dlg, r);
    return run(dlg, r);
}

std::optional<QString> QtDialogService::chooseFolder(const FolderDialogRequest& r)
{
    const QString folder = QFileDialog::getExistingDirectory(owner(r.parent), r.title, r.initialDir,
                                                             QFileDialog::ShowDirsOnly);
    // An empty path from the static call is taken as a cancel.
    if (folder.isEmpty())
        return std::nullopt;
    return QFileInfo(folder).absoluteFilePath();
}

std::optional<QColor> QtDialogService::chooseColor(const ColorDialogRequest& r)
{
    // Only as many colours as both the list and Qt's custom slots hold are copied in.
    if (r.customColors)
        for (int i = 0; i < std::min<int>(r.customColors->size(), QColorDialog::customCount()); ++i)
            QColorDialog::setCustomColor(i, r.customColors->at(i));
    // An invalid initial colour starts the dialog at black.
    QColorDialog dlg(r.initial.isValid() ? r.initial : QColor(Qt::black), owner(r.parent));
    if (!r.title.isEmpty())
        dlg.setWindowTitle(r.title);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The custom colours are copied back even when the dialog was cancelled, so edits to them are
    // kept either way.
    if (r.customColors)
        for (int i = 0; i < std::min<int>(r.customColors->size(), QColorDialog::customCount()); ++i)
            (*r.customColors)[i] = QColorDialog::customColor(i);
    if (!ok)
        return std::nullopt;
    return dlg.selectedColor();
}

std::optional<FontDialogResult> QtDialogService::chooseFont(const FontDialogRequest& r)
{
    QFontDialog dlg(r.initial, owner(r.parent));
    if (!r.title.isEmpty())
        dlg.setWindowTitle(r.title);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The colour is the request's own, passed back unchanged.
    return FontDialogResult{dlg.selectedFont(), r.color};
}

std::optional<PrinterChoice> QtDialogService::choosePrinter(const PrinterDialogRequest& r)
{
    QPrinter printer;
    const PrinterChoice& in = r.initial;
    if (!in.printerName.isEmpty())
        printer.setPrinterName(in.printerName);
    if (in.copies > 0)
        printer.setCopyCount(in.copies);
    printer.setCollateCopies(in.collate);
    printer.setPageOrientation(in.orientation);
    printer.setPageSize(QPageSize(in.paperSize));
    if (in.printToFile && !in.outputPort.isEmpty())
        printer.setOutputFileName(in.outputPort);

    QPrintDialog dlg(&printer, owner(r.parent));
    QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintShowPageSize;
    if (r.pageNumbersEnabled)
        opts |= QAbstractPrintDialog::PrintPageRange;
    if (r.selectionEnabled)
        opts |= QAbstractPrintDialog::PrintSelection;
    if (r.printToFileShown && r.printToFileEnabled)
        opts |= QAbstractPrintDialog::PrintToFile;
    opts |= QAbstractPrintDialog::PrintCollateCopies;
    dlg.setOptions(opts);
    if (r.pageNumbersEnabled) {
        dlg.setMinMax(r.minPage, r.maxPage);
        // The initial page range is applied only when it is valid; a range of 3 to 2, or a
        // fromPage of 0, leaves the dialog's default.
        if (in.fromPage > 0 && in.toPage >= in.fromPage)
            dlg.setFromTo(in.fromPage, in.toPage);
    }
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;

    PrinterChoice out;
    out.printerName = printer.printerName();
    out.driverName = QPrinterInfo::printerInfo(out.printerName).makeAndModel();
    out.outputPort = printer.outputFileName();
    // printToFile is worked out after the dialog from whether an output file name is set, not
    // copied from the request.
    out.printToFile = !out.outputPort.isEmpty();
    out.copies = printer.copyCount();
    out.collate = printer.collateCopies();
    out.orientation = printer.pageLayout().orientation();
    out.paperSize = printer.pageLayout().pageSize().id();
    // printQuality reports the printer's resolution in dpi.
    out.printQuality = printer.resolution();
    switch (printer.printRange()) {
    case QPrinter::PageRange: out.range = PrinterChoice::Range::Pages; break;
    case QPrinter::Selection: out.range = PrinterChoice::Range::Selection; break;
    default: out.range = PrinterChoice::Range::All; break;
    }
    out.fromPage = printer.fromPage();
    out.toPage = printer.toPage();
    return out;
}

}  // namespace vantor::ui
