#pragma once
// The print surface on a real device: an installed printer (through CUPS)
// or a PDF file, drawn with QPainter on a QPrinter.
//
// The job begins at the first drawing. With no printer installed, an
// unknown printer name or a PDF file that cannot be written, the job fails
// to start: the surface reports it through failed()/errorMessage() and
// endDoc() returns false; nothing pretends to have printed. A PDF is written
// beside its target and checked whole (flushed to disk, its trailer and
// cross-reference table in place) before it replaces the target. A write
// that failed fails the job with the file's name and the reason the system
// gave for that write (its close or its rename): no room on the disk, no
// permission to write in the folder, a folder that is gone; the partial
// file is removed. A job killed or stopped removes its file in
// the making; a next job to the same file first removes what one killed
// with the program left there.
//
// A job may be drawn on a worker thread (a long printout beside its
// window) once it has begun on the windows' thread (beginDoc()); nothing
// else uses the surface meanwhile.

#include "platform/print/PrintSurface.h"

#include <QPageSize>

class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace vantor::os {
class Replacement;
}

namespace vantor::print {

class QtPrintSurface : public PrintSurface {
public:
    // The system's default printer (none may be installed).
    QtPrintSurface();
    ~QtPrintSurface() override;

    // A named printer; an empty name means the system's default printer.
    static std::unique_ptr<QtPrintSurface> forPrinter(const QString& printerName);
    // A PDF file written at endDoc (replaced only when the job succeeds).
    static std::unique_ptr<QtPrintSurface> forPdf(const QString& path);

    QString printerName() const { return printerName_; }  // "" for a PDF file or no printer
    QString pdfPath() const { return pdfPath_; }
    // Applies from the next job.
    void setPaperSize(const QPageSize& size) override;

    QString deviceName() const override;
    QString outputFile() const override { return pdfPath_; }
    bool selectDevice(const QString& printerName, const QString& outputFile = {}) override;
    // A PDF file is chosen, or a printer is installed (one installed since
    // the surface was made is taken up as the default).
    bool hasDevice() const override;
    bool printNextJobTo(const QString& pdfFile) override;
    double dpiX() const override;
    double dpiY() const override;

protected:
    QSizeF printableSize(Orientation o) const override;
    double measureWidth(const Font& f, const QString& text) const override;
    double measureHeight(const Font& f) const override;
    bool beginJob(QString& error) override;
    void drawText(double x, double y, const QString& text, const Font& f, const QColor& color,
                  bool transparent) override;
    void drawLine(double x1, double y1, double x2, double y2, const Pen& pen) override;
    void drawBox(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle) override;
    void drawEllipse(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle) override;
    void drawPicture(const QImage& picture, const QRectF& r) override;
    bool nextPage(QString& error) override;
    bool finishJob(QString& error) override;
    void abortJob() override;
    void keepOutputFile(const QString& file) override;

private:
    class PdfFile;

    QtPrintSurface(QString printerName, QString pdfPath);
    // The running job's paint device: its PDF writer or its printer.
    QPagedPaintDevice* device() const;
    // Why the PDF file in the making could not be written, from the errno
    // of its failed write or close; empty while none failed.
    QString pdfWriteFailure() const;
    std::unique_ptr<QPrinter> makePrinter(Orientation o, const QString& outputFile) const;
    QPrinter& measuringPrinter() const;
    // Removes the running job's PDF in the making, if any.
    void dropTempPdf();

    QString printerName_;
    QString pdfPath_;
    QString tempPdf_;                                  // the job's PDF in the making
    std::unique_ptr<os::Replacement> replacement_;     // the file it replaces once complete
    QString nextJobPdf_;                               // printNextJobTo(): the next job's file
    QString jobPdf_;                                   // the running job's PDF file, "" for a printer
    std::unique_ptr<QPrinter> printer_;                // the running job's printer (none for a PDF)
    std::unique_ptr<PdfFile> pdfFile_;                 // the running job's PDF file in the making
    std::unique_ptr<QPdfWriter> pdfWriter_;            // drawing into it
    std::unique_ptr<QPainter> painter_;
    mutable std::unique_ptr<QPrinter> measure_;        // for metrics before a job starts
    mutable Orientation measureOrientation_ = Orientation::Portrait;
    // Printable sizes by orientation (portrait, landscape), cleared when the
    // device or paper changes; the running job's own size.
    mutable std::optional<QSizeF> sizeCache_[2];
    QSizeF jobSize_;
};

}  // namespace vantor::print
