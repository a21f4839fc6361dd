#include "platform/print/QtPrintSurface.h"

#include "platform/print/PdfCheck.h"
#include "platform/os/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantor::print {

namespace {

constexpr int kResolution = 600;  // dots per inch of every job, so line widths mean the same everywhere

QFont qfontOf(const QString& name, double size, bool bold, bool italic, bool underline, bool strikethru,
              QPaintDevice* device)
{
    QFont f(name);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethru);
    return QFont(f, device);
}

Qt::PenStyle penStyleOf(DrawStyle s)
{
    switch (s) {
    case DrawStyle::Dash: return Qt::DashLine;
    case DrawStyle::Dot: return Qt::DotLine;
    case DrawStyle::DashDot: return Qt::DashDotLine;
    case DrawStyle::DashDotDot: return Qt::DashDotDotLine;
    case DrawStyle::Transparent: return Qt::NoPen;
    case DrawStyle::Solid:
    case DrawStyle::InsideSolid: break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle brushStyleOf(FillStyle s)
{
    switch (s) {
    case FillStyle::Solid: return Qt::SolidPattern;
    case FillStyle::Transparent: return Qt::NoBrush;
    case FillStyle::Horizontal: return Qt::HorPattern;
    case FillStyle::Vertical: return Qt::VerPattern;
    case FillStyle::UpwardDiagonal: return Qt::BDiagPattern;
    case FillStyle::DownwardDiagonal: return Qt::FDiagPattern;
    case FillStyle::Cross: return Qt::CrossPattern;
    case FillStyle::DiagonalCross: return Qt::DiagCrossPattern;
    }
    return Qt::NoBrush;
}

// Whether the PDF the job wrote is whole: on disk (flushed, with no error
// from the file system) and ending in its trailer. The PDF writer does not
// report failed writes, so a file cut short by a full disk is found here.
// `why` gets a short reason.
bool pdfIsComplete(const QString& path, QString& why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        why = f.errorString();
        return false;
    }
    if (::fsync(f.handle()) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return pdfIsWhole(f, &why);
}

// Why the printout into `target` failed, written beside it as `temp`, as
// the system's errno `code` says.
QString pdfFailure(const QString& target, const QString& temp, int code)
{
    return QStringLiteral("The file \"%1\" could not be written. %2.")
        .arg(target, os::writeFailureText(code, QFileInfo(temp).absolutePath(), QStringLiteral("the printout"), temp));
}

}  // namespace

// The PDF file in the making, written with the system's own calls so that a
// write, flush or close that fails keeps the reason the system gave (the
// PDF writer itself reports none).
class QtPrintSurface::PdfFile : public QIODevice {
public:
    PdfFile() = default;
    ~PdfFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Makes the new file `path`: never over an existing name, never through
    // a link. False, the reason kept, when it cannot.
    bool create(const QString& path)
    {
        // Held from its making until it is put in place or removed, so no
        // sweep of leftovers (another copy of the program starting) takes it.
        const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        fd_ = os::createHeldFile(path, everyone, error_);
        if (fd_ < 0)
            return false;
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Flushed to disk and closed; false, the reason kept, when a write
    // failed before or either fails now.
    bool finish()
    {
        if (fd_ >= 0) {
            if (error_ == 0 && ::fsync(fd_) != 0)
                error_ = errno;
            if (::close(fd_) != 0 && error_ == 0)
                error_ = errno;
            fd_ = -1;
        }
        QIODevice::close();
        return error_ == 0;
    }
    // The errno of the first call that failed; 0 while none did.
    int error() const { return error_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (error_ != 0 || fd_ < 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, std::size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int fd_ = -1;
    int error_ = 0;
};

QtPrintSurface::QtPrintSurface() : QtPrintSurface(QPrinterInfo::defaultPrinterName(), QString()) {}

QtPrintSurface::QtPrintSurface(QString printerName, QString pdfPath)
    : printerName_(std::move(printerName)), pdfPath_(std::move(pdfPath))
{
    if (pdfPath_.isEmpty() && !printerName_.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName_);
        if (!info.isNull() && info.defaultPageSize().isValid()) PrintSurface::setPaperSize(info.defaultPageSize());
    }
    resetScale();
}

bool QtPrintSurface::selectDevice(const QString& printerName, const QString& outputFile)
{
    if (jobActive()) return false;
    if (outputFile.isEmpty()) {
        const QString name = printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName;
        if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull()) return false;
        printerName_ = name;
        pdfPath_.clear();
    } else {
        printerName_.clear();
        pdfPath_ = outputFile;
    }
    measure_.reset();
    sizeCache_[0].reset();
    sizeCache_[1].reset();
    if (scaleMode() != ScaleMode::User) setScaleMode(scaleMode());
    return true;
}

bool QtPrintSurface::hasDevice() const
{
    return !pdfPath_.isEmpty() || !printerName_.isEmpty() || !QPrinterInfo::defaultPrinterName().isEmpty();
}

bool QtPrintSurface::printNextJobTo(const QString& pdfFile)
{
    if (printer_ || pdfWriter_)
        return false;  // a job already draws on its device
    nextJobPdf_ = pdfFile;
    return true;
}

void QtPrintSurface::keepOutputFile(const QString& file)
{
    // Still a PDF file, with the same page metrics: only the name changes.
    if (!pdfPath_.isEmpty())
        pdfPath_ = file;
}

QtPrintSurface::~QtPrintSurface()
{
    if (jobActive()) killDoc();
}

std::unique_ptr<QtPrintSurface> QtPrintSurface::forPrinter(const QString& printerName)
{
    return std::unique_ptr<QtPrintSurface>(
        new QtPrintSurface(printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName, QString()));
}

std::unique_ptr<QtPrintSurface> QtPrintSurface::forPdf(const QString& path)
{
    return std::unique_ptr<QtPrintSurface>(new QtPrintSurface(QString(), path));
}

void QtPrintSurface::setPaperSize(const QPageSize& size)
{
    PrintSurface::setPaperSize(size);
    measure_.reset();
    sizeCache_[0].reset();
    sizeCache_[1].reset();
    if (!jobActive() && scaleMode() != ScaleMode::User) setScaleMode(scaleMode());
}

QString QtPrintSurface::deviceName() const
{
    return pdfPath_.isEmpty() ? printerName_ : pdfPath_;
}

std::unique_ptr<QPrinter> QtPrintSurface::makePrinter(Orientation o, const QString& outputFile) const
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // With no printer at all the only output is a PDF: measure as one.
    if (!outputFile.isEmpty() || !pdfPath_.isEmpty() || !hasDevice()) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(outputFile);
    } else if (!printerName_.isEmpty()) {
        p->setPrinterName(printerName_);
    }
    p->setResolution(kResolution);
    p->setFullPage(false);
    p->setPageSize(paperSize());
    p->setPageOrientation(o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p->setCopyCount(copies());
    p->setDocName(QStringLiteral("Vantor"));
    return p;
}

QPrinter& QtPrintSurface::measuringPrinter() const
{
    if (printer_) return *printer_;
    if (!measure_ || measureOrientation_ != orientation()) {
        measure_ = makePrinter(orientation(), QString());
        if (measure_->outputFormat() == QPrinter::PdfFormat) measure_->setOutputFileName(QString());
        measureOrientation_ = orientation();
    }
    return *measure_;
}

QSizeF QtPrintSurface::printableSize(Orientation o) const
{
    if (printer_ || pdfWriter_) return jobSize_;
    auto& cached = sizeCache_[o == Orientation::Landscape ? 1 : 0];
    if (!cached) cached = makePrinter(o, QString())->pageRect(QPrinter::DevicePixel).size();
    return *cached;
}

double QtPrintSurface::dpiX() const { return kResolution; }
double QtPrintSurface::dpiY() const { return kResolution; }

double QtPrintSurface::measureWidth(const Font& f, const QString& text) const
{
    QPrinter& dev = measuringPrinter();
    QFontMetricsF fm(qfontOf(f.name, f.size, f.bold, f.italic, f.underline, f.strikethru, &dev), &dev);
    return fm.horizontalAdvance(text);
}

double QtPrintSurface::measureHeight(const Font& f) const
{
    QPrinter& dev = measuringPrinter();
    QFontMetricsF fm(qfontOf(f.name, f.size, f.bold, f.italic, f.underline, f.strikethru, &dev), &dev);
    return fm.lineSpacing();
}

bool QtPrintSurface::beginJob(QString& error)
{
    QString output;
    jobPdf_ = nextJobPdf_.isEmpty() ? pdfPath_ : nextJobPdf_;
    nextJobPdf_.clear();
    if (jobPdf_.isEmpty() && printerName_.isEmpty())
        printerName_ = QPrinterInfo::defaultPrinterName();  // installed since
    if (!jobPdf_.isEmpty()) {
        // A link at the chosen name stays a link: the file it names is
        // replaced, and only while the name still leads to it.
        auto target = std::make_unique<os::Replacement>(jobPdf_);
        if (!target->isValid()) {
            error = QStringLiteral("The file \"%1\" could not be written: %2.").arg(jobPdf_, target->error());
            return false;
        }
        // What an earlier printout to this file left when it was killed.
        os::removeLeftoversOf(jobPdf_);
        // Written beside the target and put in its place once complete;
        // made here, so that a folder that is gone or may not be written in
        // says so before anything is drawn.
        const QString temp = target->temporaryName();
        auto file = std::make_unique<PdfFile>();
        if (!file->create(temp)) {
            error = pdfFailure(jobPdf_, temp, file->error());
            return false;
        }
        tempPdf_ = temp;
        replacement_ = std::move(target);
        pdfFile_ = std::move(file);
        output = tempPdf_;
    } else if (printerName_.isEmpty()) {
        error = QStringLiteral("No printer is installed. Install a printer and try again.");
        return false;
    } else if (QPrinterInfo::printerInfo(printerName_).isNull()) {
        error = QStringLiteral("The printer \"%1\" is not available.").arg(printerName_);
        return false;
    }
    if (pdfFile_) {
        // The page as a PDF printer lays it out, drawn into the file made
        // above.
        const std::unique_ptr<QPrinter> layout = makePrinter(orientation(), output);
        pdfWriter_ = std::make_unique<QPdfWriter>(pdfFile_.get());
        pdfWriter_->setResolution(kResolution);
        pdfWriter_->setPageLayout(layout->pageLayout());
        pdfWriter_->setTitle(QStringLiteral("Vantor"));
        jobSize_ = layout->pageRect(QPrinter::DevicePixel).size();
    } else {
        printer_ = makePrinter(orientation(), output);
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device())) {
        painter_.reset();
        printer_.reset();
        const QString why = pdfWriteFailure();
        dropTempPdf();
        error = jobPdf_.isEmpty()
                    ? QStringLiteral("The printer \"%1\" could not start the print job.").arg(printerName_)
                : why.isEmpty() ? QStringLiteral("The file \"%1\" could not be written.").arg(jobPdf_)
                                : why;
        return false;
    }
    if (printer_)
        jobSize_ = printer_->pageRect(QPrinter::DevicePixel).size();
    painter_->setRenderHint(QPainter::Antialiasing, true);
    return true;
}

void QtPrintSurface::drawText(double x, double y, const QString& text, const Font& f, const QColor& color,
                              bool transparent)
{
    if (!painter_) return;
    const QFont font = qfontOf(f.name, f.size, f.bold, f.italic, f.underline, f.strikethru, device());
    painter_->setFont(font);
    QFontMetricsF fm(font, device());
    if (!transparent)
        painter_->fillRect(QRectF(x, y, fm.horizontalAdvance(text), fm.lineSpacing()), Qt::white);
    painter_->setPen(color);
    painter_->drawText(QPointF(x, y + fm.ascent()), text);
}

void QtPrintSurface::drawLine(double x1, double y1, double x2, double y2, const Pen& pen)
{
    if (!painter_) return;
    QPen p(pen.color, pen.width, penStyleOf(pen.style), Qt::SquareCap, Qt::MiterJoin);
    painter_->setPen(p);
    painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtPrintSurface::drawBox(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle)
{
    if (!painter_) return;
    painter_->setPen(QPen(pen.color, pen.width, penStyleOf(pen.style), Qt::SquareCap, Qt::MiterJoin));
    painter_->setBrush(fill ? QBrush(*fill, brushStyleOf(fillStyle)) : QBrush(Qt::NoBrush));
    painter_->drawRect(r);
    painter_->setBrush(Qt::NoBrush);
}

void QtPrintSurface::drawEllipse(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle)
{
    if (!painter_) return;
    painter_->setPen(QPen(pen.color, pen.width, penStyleOf(pen.style)));
    painter_->setBrush(fill ? QBrush(*fill, brushStyleOf(fillStyle)) : QBrush(Qt::NoBrush));
    painter_->drawEllipse(r);
    painter_->setBrush(Qt::NoBrush);
}

void QtPrintSurface::drawPicture(const QImage& picture, const QRectF& r)
{
    if (!painter_) return;
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_->drawImage(r, picture);
}

bool QtPrintSurface::nextPage(QString& error)
{
    const bool started = pdfWriter_ ? pdfWriter_->newPage() : printer_ && printer_->newPage();
    // A page that could not be written into the file says why.
    if (const QString why = pdfWriteFailure(); !why.isEmpty()) {
        error = why;
        return false;
    }
    if (!started) {
        error = QStringLiteral("The printer could not start a new page.");
        return false;
    }
    return true;
}

QPagedPaintDevice* QtPrintSurface::device() const
{
    if (pdfWriter_)
        return pdfWriter_.get();
    return printer_.get();
}

QString QtPrintSurface::pdfWriteFailure() const
{
    if (!pdfFile_ || pdfFile_->error() == 0)
        return {};
    return pdfFailure(jobPdf_, tempPdf_, pdfFile_->error());
}

bool QtPrintSurface::finishJob(QString& error)
{
    bool ok = painter_ && painter_->end();
    painter_.reset();
    const bool printerError = printer_ && printer_->printerState() == QPrinter::Error;
    printer_.reset();
    pdfWriter_.reset();
    // The file flushed to disk and closed: a write that failed, or the
    // flush or the close, says why.
    if (pdfFile_ && !pdfFile_->finish()) {
        error = pdfWriteFailure();
        dropTempPdf();
        return false;
    }
    if (!ok || printerError) {
        dropTempPdf();
        error = jobPdf_.isEmpty() ? QStringLiteral("The printer \"%1\" could not print the job.").arg(printerName_)
                                  : QStringLiteral("The file \"%1\" could not be written.").arg(jobPdf_);
        return false;
    }
    if (!tempPdf_.isEmpty()) {
        QString why;
        if (!pdfIsComplete(tempPdf_, why)) {
            // The folder removed while the printout was written takes the
            // file with it.
            const bool folderGone = !QFileInfo(QFileInfo(tempPdf_).absolutePath()).isDir();
            error = folderGone ? pdfFailure(jobPdf_, tempPdf_, ENOENT)
                               : QStringLiteral("The file \"%1\" could not be written: %2.").arg(jobPdf_, why);
            dropTempPdf();
            return false;
        }
        why.clear();
        if (!replacement_ || !replacement_->putInPlace(tempPdf_, &why)) {
            dropTempPdf();
            error = why.isEmpty() ? QStringLiteral("The file \"%1\" could not be written.").arg(jobPdf_)
                                  : QStringLiteral("The file \"%1\" could not be written: %2.").arg(jobPdf_, why);
            return false;
        }
        tempPdf_.clear();
        replacement_.reset();
        pdfFile_.reset();
    }
    return true;
}

void QtPrintSurface::abortJob()
{
    if (painter_ && painter_->isActive()) {
        if (printer_)
            printer_->abort();
        painter_->end();
    }
    painter_.reset();
    printer_.reset();
    dropTempPdf();
    nextJobPdf_.clear();  // a file asked for a job stopped before its device began
}

void QtPrintSurface::dropTempPdf()
{
    pdfWriter_.reset();
    pdfFile_.reset();
    if (!tempPdf_.isEmpty()) os::removeOwnFile(tempPdf_);
    tempPdf_.clear();
    replacement_.reset();
}

}  // namespace vantor::print
