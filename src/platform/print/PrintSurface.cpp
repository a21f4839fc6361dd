/*
 * Gives drawing calls a coordinate system in units the caller picks, either a scale mode or a user
 * scale, mapped onto the printable area in device dots. It keeps the current position in dots and
 * tracks one print job. Each drawing call converts its coordinates and then goes through
 * ensureJob, which asks for an output file at most once per job and then starts the device. Once a
 * job fails, later calls skip drawing but still move the position. One process-wide surface is
 * created on first use, alongside two shared file-choice callbacks.
 */
#include "platform/print/PrintSurface.h"

#include "platform/print/QtPrintSurface.h"

#include <QPrinterInfo>
#include <cmath>

namespace vantor::print {

// Red is the low byte, green the next and blue the third; 0x0000FF gives pure red and 0xFF0000
// gives blue. Bits above the third byte are ignored.
QColor colorFromRgbNumber(long rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The inverse of colorFromRgbNumber: QColor(255, 0, 0) gives 255.
long rgbNumberOf(const QColor& c)
{
    return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
}

PrintSurface::~PrintSurface() = default;

// --- Scale -------------------------------------------------------------------

void PrintSurface::unitsPerDot(ScaleMode m, double& ux, double& uy) const
{
    // Units per device dot: at 600 dpi, Twips gives 1440 / 600 = 2.4 twips a dot. Characters
    // counts 120 twips a column and 240 twips a line.
    const double dx = dpiX(), dy = dpiY();
    switch (m) {
    case ScaleMode::Twips: ux = 1440.0 / dx; uy = 1440.0 / dy; break;
    case ScaleMode::Points: ux = 72.0 / dx; uy = 72.0 / dy; break;
    case ScaleMode::Pixels: ux = 1; uy = 1; break;
    case ScaleMode::Characters: ux = 1440.0 / dx / 120.0; uy = 1440.0 / dy / 240.0; break;
    case ScaleMode::Inches: ux = 1.0 / dx; uy = 1.0 / dy; break;
    case ScaleMode::Millimeters: ux = 25.4 / dx; uy = 25.4 / dy; break;
    case ScaleMode::Centimeters: ux = 2.54 / dx; uy = 2.54 / dy; break;
    case ScaleMode::User: ux = uy = 1; break;
    }
}

// A running job keeps the orientation its device began with.
double PrintSurface::deviceWidth() const
{
    // deviceStarted_ and jobOrientation_ are set together in ensureJob, so turning the page during
    // a job leaves its scale as it was.
    return printableSize(deviceStarted_ ? jobOrientation_ : orientation_).width();
}
double PrintSurface::deviceHeight() const
{
    return printableSize(deviceStarted_ ? jobOrientation_ : orientation_).height();
}

void PrintSurface::resetScale()
{
    // A user scale falls back to twips; any other mode is recomputed for the current printable
    // size.
    setScaleMode(mode_ == ScaleMode::User ? ScaleMode::Twips : mode_);
}

void PrintSurface::setScaleMode(ScaleMode m)
{
    // A mode always spans the whole printable area from 0,0: 4800 dots wide at 600 dpi in Inches
    // gives width_ 8.
    mode_ = m;
    if (m == ScaleMode::User) return;
    double ux, uy;
    unitsPerDot(m, ux, uy);
    left_ = 0;
    top_ = 0;
    width_ = deviceWidth() * ux;
    height_ = deviceHeight() * uy;
}

void PrintSurface::setScale(double x1, double y1, double x2, double y2)
{
    // A zero span becomes 1 so that devPerUnitX and devPerUnitY never divide by zero. x2 below x1
    // gives a negative width, which flips the axis.
    mode_ = ScaleMode::User;
    left_ = x1;
    top_ = y1;
    width_ = (x2 - x1) == 0 ? 1 : x2 - x1;
    height_ = (y2 - y1) == 0 ? 1 : y2 - y1;
}

void PrintSurface::setScaleLeft(double v) { mode_ = ScaleMode::User; left_ = v; }
void PrintSurface::setScaleTop(double v) { mode_ = ScaleMode::User; top_ = v; }
// A zero width or height is ignored, but the mode still turns User.
void PrintSurface::setScaleWidth(double v) { mode_ = ScaleMode::User; if (v != 0) width_ = v; }
void PrintSurface::setScaleHeight(double v) { mode_ = ScaleMode::User; if (v != 0) height_ = v; }

// With a device width of 4800 dots and width_ 8, this gives 600 dots a unit, so toDevX(2) with
// left_ 0 gives 1200.
double PrintSurface::devPerUnitX() const { return deviceWidth() / width_; }
double PrintSurface::devPerUnitY() const { return deviceHeight() / height_; }
double PrintSurface::toDevX(double x) const { return (x - left_) * devPerUnitX(); }
double PrintSurface::toDevY(double y) const { return (y - top_) * devPerUnitY(); }
double PrintSurface::fromDevX(double dx) const { return dx / devPerUnitX() + left_; }
double PrintSurface::fromDevY(double dy) const { return dy / devPerUnitY() + top_; }

// The position is held in dots, so a change of scale keeps its place on the paper and only its
// value in units changes.
double PrintSurface::currentX() const { return fromDevX(devX_); }
double PrintSurface::currentY() const { return fromDevY(devY_); }
void PrintSurface::setCurrentX(double x) { devX_ = toDevX(x); }
void PrintSurface::setCurrentY(double y) { devY_ = toDevY(y); }

// Sizes under 1 point are raised to 1.
void PrintSurface::setFontSize(double points) { font_.size = points < 1 ? 1 : points; }

// --- Jobs --------------------------------------------------------------------

namespace {
// Shared by every surface and empty until set; an empty callback means no question is asked.
PdfFileChoice& noPrinterChoice()
{
    static PdfFileChoice choose;
    return choose;
}
PrintFileChoice& printFileChoice()
{
    static PrintFileChoice choose;
    return choose;
}
}  // namespace

void setNoPrinterChoice(PdfFileChoice choose) { noPrinterChoice() = std::move(choose); }

void setPrintFileChoice(PrintFileChoice choose) { printFileChoice() = std::move(choose); }

// With no callback the last file is kept as it is; a callback that answers with an empty name
// counts as a cancel.
std::optional<QString> choosePrintFile(const QString& lastFile)
{
    if (!printFileChoice())
        return lastFile;
    std::optional<QString> file = printFileChoice()(lastFile);
    if (file && file->isEmpty())
        file.reset();
    return file;
}

void PrintSurface::keepOutputFile(const QString&) {}

// On this base class a file cannot be chosen, so a job that asks for one fails in chooseJobFile
// unless a subclass overrides this.
bool PrintSurface::printNextJobTo(const QString&) { return false; }

bool PrintSurface::ensureJob()
{
    // chooseJobFile runs once per job through jobActive_, and the device starts once through
    // deviceStarted_. After any failure this returns false, so callers skip drawing.
    if (!chooseJobFile() || deviceStarted_) return !failed_;
    deviceStarted_ = true;
    jobOrientation_ = orientation_;
    QString why;
    if (!beginJob(why)) fail(why.isEmpty() ? QStringLiteral("The print job could not be started.") : why);
    return !failed_;
}

bool PrintSurface::chooseJobFile()
{
    if (jobActive_) return !failed_;
    jobActive_ = true;
    deviceStarted_ = false;
    failed_ = false;
    cancelled_ = false;
    error_.clear();
    // Pages count from 1 within a job; endDoc and killDoc set page_ back to 0.
    page_ = 1;
    // The file a printout goes to, where it is asked for: once per job; the
    // job counts as begun meanwhile, so nothing drawn while the question is
    // open asks again.
    bool asking = false;
    bool keep = false;
    std::optional<QString> file;
    // A question is asked only when there is no device and a PDF choice is set, or when printing
    // to a file with a file choice set.
    if (!hasDevice() && noPrinterChoice()) {
        asking = true;
        file = noPrinterChoice()();
    } else if (!outputFile().isEmpty() && printFileChoice()) {
        // Printing into a file: each printout asks for its own, so that
        // none replaces the last one unasked.
        asking = keep = true;
        file = choosePrintFile(outputFile());
    }
    if (asking) {
        // A cancel marks the job cancelled and failed; the job stays active until endDoc or
        // killDoc.
        if (!file || file->isEmpty()) {
            cancelled_ = true;
            fail(QStringLiteral("The printout was not saved."));
            return false;
        }
        if (!printNextJobTo(*file)) {
            fail(QStringLiteral("The printout cannot be saved as a file here."));
            return false;
        }
        if (keep)
            keepOutputFile(*file);
    }
    return !failed_;
}

void PrintSurface::fail(const QString& reason)
{
    // Only the first reason is kept; later failures do not overwrite it.
    if (!failed_) error_ = reason;
    failed_ = true;
}

bool PrintSurface::beginDoc() { return ensureJob(); }

void PrintSurface::newPage()
{
    // A failed job still counts pages and goes back to the top left, so page numbers stay in step
    // with the caller.
    if (!ensureJob()) { ++page_; devX_ = 0; devY_ = 0; return; }
    QString why;
    if (!nextPage(why)) fail(why);
    ++page_;
    devX_ = 0;
    devY_ = 0;
}

bool PrintSurface::endDoc()
{
    bool ok = true;
    if (jobActive_) {
        // A failed job is aborted rather than finished, and endDoc reports false.
        if (failed_) {
            abortJob();
            ok = false;
        } else {
            QString why;
            if (!finishJob(why)) {
                fail(why.isEmpty() ? QStringLiteral("The print job could not be completed.") : why);
                ok = false;
            }
        }
    }
    // The orientation may have changed while the job ran, so the scale is recomputed for it now.
    jobActive_ = false;
    deviceStarted_ = false;
    page_ = 0;
    devX_ = 0;
    devY_ = 0;
    if (mode_ != ScaleMode::User) setScaleMode(mode_);
    return ok;
}

void PrintSurface::killDoc()
{
    // Aborts without finishing and reports nothing; the failure state stays for the next job to
    // clear.
    if (jobActive_) abortJob();
    jobActive_ = false;
    deviceStarted_ = false;
    page_ = 0;
    devX_ = 0;
    devY_ = 0;
    if (mode_ != ScaleMode::User) setScaleMode(mode_);
}

void PrintSurface::setOrientation(Orientation o)
{
    if (o == orientation_) return;
    orientation_ = o;
    // While the device runs, the scale stays on the job's orientation; endDoc applies the new one.
    if (!deviceStarted_ && mode_ != ScaleMode::User) setScaleMode(mode_);
}

// --- Text --------------------------------------------------------------------

double PrintSurface::textWidth(const QString& text) const
{
    // Measured in dots and divided by the absolute scale, so a flipped axis still gives a positive
    // width.
    return measureWidth(font_, text) / std::abs(devPerUnitX());
}

double PrintSurface::textHeight(const QString&) const
{
    return measureHeight(font_) / std::abs(devPerUnitY());
}

void PrintSurface::print(const QString& text)
{
    // Measured before the job starts; the position advances even when nothing is drawn, for empty
    // text or a failed job.
    const double w = measureWidth(font_, text);
    if (!text.isEmpty() && ensureJob())
        drawText(devX_, devY_, text, font_, foreColor_, fontTransparent_);
    devX_ += w;
}

void PrintSurface::printLine(const QString& text)
{
    const double h = measureHeight(font_);
    if (!text.isEmpty() && ensureJob()) drawText(devX_, devY_, text, font_, foreColor_, fontTransparent_);
    // toDevX(left_) is always 0 dots, the left edge of the scale; y moves down one line of the
    // current font.
    devX_ = toDevX(left_);
    devY_ += h;
}

// --- Drawing -----------------------------------------------------------------

PrintSurface::Pen PrintSurface::penFor(std::optional<QColor> color) const
{
    // The Blackness and Whiteness draw modes override any colour given.
    Pen p;
    p.color = color.value_or(foreColor_);
    if (drawMode_ == DrawMode::Blackness) p.color = Qt::black;
    else if (drawMode_ == DrawMode::Whiteness) p.color = Qt::white;
    p.width = drawWidth_;
    p.style = drawStyle_;
    return p;
}

void PrintSurface::line(double x1, double y1, double x2, double y2, std::optional<QColor> color)
{
    const double dx1 = toDevX(x1), dy1 = toDevY(y1), dx2 = toDevX(x2), dy2 = toDevY(y2);
    if (ensureJob()) drawLine(dx1, dy1, dx2, dy2, penFor(color));
    // The position ends at the second point, whether or not anything was drawn.
    devX_ = dx2;
    devY_ = dy2;
}

void PrintSurface::box(double x1, double y1, double x2, double y2, std::optional<QColor> color, BoxFill fill)
{
    const double dx1 = toDevX(x1), dy1 = toDevY(y1), dx2 = toDevX(x2), dy2 = toDevY(y2);
    if (ensureJob()) {
        const Pen pen = penFor(color);
        const QRectF r = QRectF(QPointF(dx1, dy1), QPointF(dx2, dy2)).normalized();
        // A filled box is solid in the pen colour; otherwise the fill style applies, with no brush
        // colour when it is Transparent.
        if (fill == BoxFill::Filled) drawBox(r, pen, pen.color, FillStyle::Solid);
        else if (fillStyle_ == FillStyle::Transparent) drawBox(r, pen, std::nullopt, fillStyle_);
        else drawBox(r, pen, fillColor_, fillStyle_);
    }
    devX_ = dx2;
    devY_ = dy2;
}

void PrintSurface::circle(double x, double y, double radius, std::optional<QColor> color)
{
    const double cx = toDevX(x), cy = toDevY(y);
    // The radius is scaled by x alone, so the circle stays round under unequal scales: 1 inch at
    // 600 dpi gives 600 dots.
    const double rx = std::abs(radius * devPerUnitX());
    if (ensureJob()) {
        const Pen pen = penFor(color);
        const QRectF r(cx - rx, cy - rx, 2 * rx, 2 * rx);
        if (fillStyle_ == FillStyle::Transparent) drawEllipse(r, pen, std::nullopt, fillStyle_);
        else drawEllipse(r, pen, fillColor_, fillStyle_);
    }
    devX_ = cx;
    devY_ = cy;
}

void PrintSurface::paintPicture(const QImage& picture, double x, double y, double width, double height)
{
    if (picture.isNull()) return;
    // Normalized so that a negative size or a flipped axis still gives a positive rectangle; the
    // current position does not move.
    const QRectF r = QRectF(QPointF(toDevX(x), toDevY(y)), QPointF(toDevX(x + width), toDevY(y + height))).normalized();
    if (ensureJob()) drawPicture(picture, r);
}

// --- The current printer ----------------------------------------------------

namespace {
std::unique_ptr<PrintSurface>& current()
{
    static std::unique_ptr<PrintSurface> p;
    return p;
}
}  // namespace

PrintSurface& printer()
{
    auto& p = current();
    // Created as a QtPrintSurface on first use.
    if (!p) p = std::make_unique<QtPrintSurface>();
    return *p;
}

std::unique_ptr<PrintSurface> setPrinter(std::unique_ptr<PrintSurface> surface)
{
    // Hands back the previous surface; passing null lets the next printer() call create a fresh
    // default.
    auto old = std::move(current());
    current() = std::move(surface);
    return old;
}

QStringList installedPrinters()
{
    QStringList names;
    // The default printer comes first, then the others, without repeating it.
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty()) names << def;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n != def) names << n;
    return names;
}

}  // namespace vantor::print
