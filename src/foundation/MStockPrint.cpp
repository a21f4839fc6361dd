#include "foundation/MStockPrint.h"

#include "foundation/AppState.h"
#include "foundation/cCommonDialog.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vantor::MStock {

using print::PrintSurface;

namespace {

std::function<QString()>& nameSource()
{
    static std::function<QString()> source;
    return source;
}

// The heading's name while a printout runs as a job: taken on the windows'
// thread as the job begins and set on the job's own thread for as long as
// it draws, so that the worker reads no window.
std::optional<QString>& jobHeadingName()
{
    static thread_local std::optional<QString> name;
    return name;
}

// Takes one line off the front of `rest`: up to a line break (CR LF, LF or
// a lone CR, which are dropped), or as much as fits in `wrap` units, broken
// at the last blank when there is one (the blank is dropped) and otherwise
// before the character that did not fit. Always takes at least one
// character, so a width narrower than a character cannot stall the loop.
QString takeLine(const PrintSurface& p, QString& rest, double wrap)
{
    QString line;
    int lastBlank = -1;  // in `line`
    for (int i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == u'\r' || c == u'\n') {
            const int skip = (c == u'\r' && i + 1 < rest.size() && rest.at(i + 1) == u'\n') ? 2 : 1;
            rest.remove(0, i + skip);
            return line;
        }
        line += c;
        if (c == u' ') lastBlank = int(line.size()) - 1;
        if (p.textWidth(line) <= wrap) continue;
        if (lastBlank >= 0) {
            const int blankInRest = i - (int(line.size()) - 1 - lastBlank);
            rest.remove(0, blankInRest + 1);
            return line.left(lastBlank);
        }
        if (line.size() == 1) {
            rest.remove(0, i + 1);
            return line;
        }
        rest.remove(0, i);
        line.chop(1);
        return line;
    }
    rest.clear();
    return line;
}

}  // namespace

// --- Scale and font ----------------------------------------------------------

void Set_Printer_Scale(PrintSurface& p)
{
    p.setScaleMode(print::ScaleMode::User);
    p.setScale(0, 0, 200, 280);
}

void Set_Printer_Scale() { Set_Printer_Scale(print::printer()); }

void Reset_Printer_Font(PrintSurface& p)
{
    p.setFontName(QStringLiteral("Arial"));
    p.setFontBold(false);
    p.setFontItalic(false);
    p.setFontUnderline(false);
    p.setForeColor(Qt::black);
    p.setFontTransparent(true);
    p.setFontStrikethru(false);
    p.setFillStyle(print::FillStyle::Transparent);
    p.setDrawStyle(print::DrawStyle::Solid);
    p.setDrawMode(print::DrawMode::Blackness);
}

void Reset_Printer_Font() { Reset_Printer_Font(print::printer()); }

// --- Page heading ----------------------------------------------------------

void Set_Heading_Name_Source(std::function<QString()> source) { nameSource() = std::move(source); }

QString Heading_Name()
{
    if (jobHeadingName()) return *jobHeadingName();
    if (nameSource()) return nameSource()();
    return app().CurrentStockName;
}

void Print_Page_Heading(PrintSurface& p, bool newPage)
{
    if (newPage) p.newPage();

    p.setFontSize(30);
    p.setCurrentX(0);
    p.setCurrentY(2);
    p.setFontBold(true);
    p.setFontItalic(true);
    p.printLine(app().StudName);

    p.setDrawWidth(3);
    p.box(0, 16, 199, 279, QColor(Qt::black));

    p.setDrawWidth(2);
    p.setFontSize(14);
    p.setCurrentX(2);
    p.setCurrentY(18);
    p.setFontBold(false);
    p.setFontItalic(true);
    p.setFontUnderline(false);
    p.print(QStringLiteral("Name"));

    p.setCurrentX(21);
    p.setFontBold(true);
    p.print(Heading_Name());

    if (newPage) {
        p.setCurrentX(145);
        p.setFontBold(false);
        p.printLine(QStringLiteral("Continued"));
    } else {
        p.printLine(QString());
    }

    const double y = p.currentY();
    p.line(0, y + 2, 199, y + 2);
    if (newPage) p.setCurrentY(p.currentY() + 1);
    p.setCurrentX(0);
}

void Print_Page_Heading(bool newPage) { Print_Page_Heading(print::printer(), newPage); }

// --- Word-wrapped field ----------------------------------------------------

void Print_Wrapped_Field(PrintSurface& p, const QString& caption, const QString& text)
{
    const double size = std::clamp(std::round(p.fontSize()), 0.0, 255.0);
    const double wrap = std::round(p.scaleWidth() - 21 - 3);
    p.setFontBold(true);
    bool captionDue = true;

    // Measuring pass: the height of the whole block.
    QString rest = text;
    long total = 0;
    while (!rest.isEmpty()) {
        const QString line = takeLine(p, rest, wrap);
        if (!line.isEmpty()) total = std::lround(double(total) + p.textHeight(line));
    }
    // A block that will not fit and would start low on the page moves whole.
    if (p.currentY() + double(total) > PageBottom && p.currentY() > LowPageThreshold) {
        Print_Page_Heading(p, true);
        p.setCurrentY(p.currentY() + 1);
    }

    // Printing pass.
    rest = text;
    while (!rest.isEmpty()) {
        const QString line = takeLine(p, rest, wrap);
        if (line.isEmpty()) continue;
        if (p.currentY() + p.textHeight(line) > PageBottom) {
            Print_Page_Heading(p, true);
            captionDue = true;
        }
        p.setFontSize(size);
        if (captionDue) {
            p.setCurrentX(2);
            p.setFontBold(false);
            p.setFontItalic(true);
            p.print(caption);
            captionDue = false;
        }
        p.setCurrentX(21);
        p.setFontBold(true);
        p.setFontItalic(true);
        p.printLine(line);
    }
}

void Print_Wrapped_Field(const QString& caption, const QString& text)
{
    Print_Wrapped_Field(print::printer(), caption, text);
}

// --- Picture -----------------------------------------------------------------

bool Picture_Size_Mm(const QString& path, double& widthMm, double& heightMm)
{
    const print::Picture pic = print::readPictureSize(path);
    if (!pic.ok())
        return false;
    widthMm = pic.sizeMm().width();
    heightMm = pic.sizeMm().height();
    return true;
}

void Print_Picture(PrintSurface& p, const QString& path, long maxHeight, long maxWidth, long left,
                   const std::atomic<bool>* stop, const print::ReadProgress& progress)
{
    p.setScaleMode(print::ScaleMode::Millimeters);
    [&] {
        if (maxWidth == -1) maxWidth = std::lround(p.scaleWidth() - 25);
        if (maxWidth <= 0 || maxHeight <= 0) return;

        // Decoded at what the box needs on this printer, never at a camera's
        // full size.
        const print::Picture pic = print::readPicture(
            path, print::printPixels(QSizeF(double(maxWidth), double(maxHeight)), std::max(p.dpiX(), p.dpiY())),
            stop, progress);
        if (!pic.ok()) return;
        const double pw = pic.sizeMm().width(), ph = pic.sizeMm().height();
        if (pw <= 0 || ph <= 0) return;

        double w = pw, h = ph;
        if (!(maxWidth >= pw && maxHeight >= ph)) {
            const double factor = std::max(pw / double(maxWidth), ph / double(maxHeight));
            w = pw / factor;
            h = ph / factor;
        }
        const double x = left == -1 ? (p.scaleWidth() - w) / 2 : double(left) + (double(maxWidth) - w) / 2;
        const double y = p.currentY() + 2.5;
        p.paintPicture(pic.image, x, y, w, h);
        p.setCurrentY(y + h + 2.5);
        Set_Printer_Scale(p);
        if (left == -1) {
            const double y2 = p.currentY();
            p.line(0, y2 + 2, 199, y2 + 2);
        }
    }();
    Set_Printer_Scale(p);
}

void Print_Picture(const QString& path, long maxHeight, long maxWidth, long left)
{
    Print_Picture(print::printer(), path, maxHeight, maxWidth, left);
}

// --- Text cut to width ---------------------------------------------------

void Print_Text_To_Width(PrintSurface& p, const QString& text, int maxWidth)
{
    QString t = text.trimmed();
    while (!t.isEmpty() && p.textWidth(t) > maxWidth) t.chop(1);
    p.print(t);
}

void Print_Text_To_Width(const QString& text, int maxWidth)
{
    Print_Text_To_Width(print::printer(), text, maxWidth);
}

// --- Printer set-up and the end of a job -------------------------------------

void Printer_Setup()
{
    PrintSurface& p = print::printer();
    ui::PrinterDialogRequest req;
    req.title = QStringLiteral("Print ") + app().PedigreeTerm + QStringLiteral(" Sheet Options");
    req.pageNumbersEnabled = false;
    req.selectionEnabled = false;
    req.initial.printerName = p.outputFile().isEmpty() ? p.deviceName() : QString();
    req.initial.printToFile = !p.outputFile().isEmpty();
    req.initial.outputPort = p.outputFile();
    req.initial.copies = p.copies();
    req.initial.orientation =
        p.orientation() == print::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    req.initial.paperSize = p.paperSize().id();

    const std::optional<ui::PrinterChoice> choice = ui::DialogService::instance().choosePrinter(req);
    if (!choice) return;

    const QString file = choice->printToFile ? choice->outputPort : QString();
    if (choice->printToFile && file.isEmpty()) {
        ui::MsgBox(QStringLiteral("No file was given to print into. The printer settings have not been changed."),
                   ui::vbExclamation);
        return;
    }
    // The default printer (an empty name) is always selected afresh.
    const bool sameDevice = file.isEmpty() ? p.outputFile().isEmpty() && !choice->printerName.isEmpty() &&
                                                 choice->printerName == p.deviceName()
                                           : file == p.outputFile();
    if (!sameDevice && !p.selectDevice(choice->printerName, file)) {
        const QString name = choice->printerName.isEmpty() ? QStringLiteral("default") : choice->printerName;
        ui::MsgBox(p.jobActive()
                       ? QStringLiteral("The printer cannot be changed while a printout is running.")
                       : QStringLiteral("The printer \"%1\" is not available. The printer settings have not been "
                                        "changed.")
                             .arg(name),
                   ui::vbExclamation);
        return;
    }
    p.setCopies(choice->copies);
    p.setOrientation(choice->orientation == QPageLayout::Landscape ? print::Orientation::Landscape
                                                                   : print::Orientation::Portrait);
    if (choice->paperSize != QPageSize::Custom) p.setPaperSize(QPageSize(choice->paperSize));
}

namespace {

// The save dialog for a printout's PDF file; a name that gains the .pdf
// extension is asked about before an existing file is replaced.
std::optional<QString> askPdfFile(const ui::FileDialogRequest& request)
{
    // The printing window is busy (disabled, wait cursor): the dialog stands
    // on its own and shows the normal pointer while it is open.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const std::optional<ui::FileDialogResult> chosen = ui::DialogService::instance().saveFile(request);
    QApplication::restoreOverrideCursor();
    if (!chosen || chosen->files.isEmpty() || chosen->files.first().isEmpty())
        return std::nullopt;
    QString path = chosen->files.first();
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        path += QStringLiteral(".pdf");
        if (QFileInfo::exists(path) &&
            ui::MsgBox(QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                       ui::vbYesNo | ui::vbExclamation, QStringLiteral("Save Printout")) != ui::vbYes)
            return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<QString> Choose_Printout_Pdf()
{
    ui::FileDialogRequest r;
    r.title = QStringLiteral("No printer is installed - Save the printout as a PDF file");
    r.initialDir = Documents_Folder();
    r.fileName = QStringLiteral("Printout.pdf");
    r.filters = {QStringLiteral("PDF Files (*.pdf)")};
    r.defaultSuffix = QStringLiteral("pdf");
    r.overwritePrompt = true;
    return askPdfFile(r);
}

std::optional<QString> Choose_Print_File(const QString& lastFile)
{
    ui::FileDialogRequest r;
    r.title = QStringLiteral("Print to File");
    const QFileInfo last(lastFile);
    r.initialDir = last.absolutePath();
    r.fileName = last.absoluteFilePath();
    r.filters = {QStringLiteral("PDF Files (*.pdf)")};
    r.defaultSuffix = QStringLiteral("pdf");
    r.overwritePrompt = true;
    return askPdfFile(r);
}

bool End_Print_Job(PrintSurface& p)
{
    if (p.endDoc()) return true;
    if (p.cancelled()) return false;  // not saved, as the user chose
    ui::MsgBox(QStringLiteral("The printout could not be printed.\n\n") + p.errorMessage(), ui::vbExclamation);
    return false;
}

bool End_Print_Job() { return End_Print_Job(print::printer()); }

// --- A printout drawn beside the window -------------------------------------

namespace {

std::function<void(qint64, qint64)>& stepHook()
{
    static std::function<void(qint64, qint64)> hook;
    return hook;
}

}  // namespace

void Set_Printout_Step_Hook(std::function<void(qint64 done, qint64 total)> hook) { stepHook() = std::move(hook); }

bool Printout_Step(ui::JobControl& job, qint64 done, qint64 total)
{
    job.setProgress(done, total);
    if (stepHook())
        stepHook()(done, total);
    return job.stopRequested();
}

TitleLine::TitleLine(QWidget* window) : window_(window), title_(window ? window->windowTitle() : QString()) {}

TitleLine::~TitleLine()
{
    if (window_)
        window_->setWindowTitle(title_);
}

std::function<void(const QString&)> TitleLine::show() const
{
    if (!window_)
        return {};
    return [window = window_, title = title_](const QString& line) {
        if (window)
            window->setWindowTitle(title + QStringLiteral(" - ") + line);
    };
}

print::ReadProgress Printout_Part(ui::JobControl& job, qint64 from, qint64 span, qint64 total)
{
    if (total <= 0)
        return {};
    return [&job, from, span, total](double share) {
        const double done = double(from) + std::clamp(share, 0.0, 1.0) * double(span);
        job.setProgress(int(std::min(double(total), done) * 100 / double(total)));
    };
}

namespace {

// How a printout's job ended, a failure said once.
PrintoutEnd printoutEnd(PrintSurface& p, bool printed, ui::JobOutcome outcome, const QString& error)
{
    // A stop that came while the job was being sent is too late to undo it.
    if (printed)
        return PrintoutEnd::Printed;
    switch (outcome) {
    case ui::JobOutcome::Stopped:
        return PrintoutEnd::Stopped;
    case ui::JobOutcome::Failed:
        ui::MsgBox(QStringLiteral("The printout could not be printed.\n\n") + error, ui::vbExclamation);
        return PrintoutEnd::Failed;
    case ui::JobOutcome::Finished:
        break;
    }
    if (!p.cancelled())
        ui::MsgBox(QStringLiteral("The printout could not be printed.\n\n") + p.errorMessage(), ui::vbExclamation);
    return PrintoutEnd::Failed;
}

}  // namespace

void Run_Printout(PrintSurface& p, const PrintoutJob& job, std::function<void(ui::JobControl&)> draw,
                  PrintoutEnded ended)
{
    const auto finish = [ended](PrintoutEnd end) {
        if (ended)
            ended(end);
    };
    // The window the printout was asked from, when the caller names none.
    QWidget* const window = job.window ? job.window : QApplication::activeWindow();
    if (window && ui::jobRunningFor(window)) {
        finish(PrintoutEnd::Failed);  // one job per window; its own line is showing
        return;
    }
    // The file a printout goes to is asked for here, where one is asked;
    // the device (a printer's driver, the file) starts on the worker.
    if (!p.chooseJobFile()) {
        End_Print_Job(p);  // says why, unless the user declined to save it
        finish(PrintoutEnd::Failed);
        return;
    }
    // What the job keeps until its end has been handed over.
    struct Kept {
        std::optional<TitleLine> titled;
        std::atomic<bool> printed{false};
    };
    const auto kept = std::make_shared<Kept>();
    // A window without a status line shows the job's line in its title.
    if (!job.show && window)
        kept->titled.emplace(window->window());
    const std::function<void(const QString&)> show = job.show ? job.show : kept->titled ? kept->titled->show() : nullptr;
    const bool started = ui::StartJob(
        {window, job.caption, show},
        [&p, draw = std::move(draw), name = Heading_Name(), kept](ui::JobControl& control) {
            struct HeadingName {
                explicit HeadingName(QString n) { jobHeadingName() = std::move(n); }
                ~HeadingName() { jobHeadingName().reset(); }
            } heading(name);
            try {
                draw(control);
            } catch (...) {
                p.killDoc();
                throw;
            }
            if (control.stopRequested()) {
                p.killDoc();
                return;
            }
            // A printout that drew nothing still starts its device: an
            // empty page is printed, or the reason it could not be is given.
            p.beginDoc();
            kept->printed = p.endDoc();
        },
        [&p, kept, finish](ui::JobOutcome outcome, const QString& error) {
            // Run from the event loop: nothing it raises may leave it.
            try {
                kept->titled.reset();  // the title as it was, before any message
                finish(printoutEnd(p, kept->printed, outcome, error));
            } catch (const std::exception& e) {
                ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
            }
        });
    if (!started) {
        p.killDoc();
        kept->titled.reset();
        finish(PrintoutEnd::Failed);
    }
}

}  // namespace vantor::MStock
