#pragma once
// The printer drawing surface: the model every printout draws on.
//
// A surface keeps a scale over the printable area (a user scale, or one of the
// fixed scale modes), a current position in that scale, a font whose size is
// in points whatever the scale, colours and line settings. Printing a text
// with a line end moves the position to the scale's left edge and one line of
// the current font down; without a line end the position moves right by the
// text's width. Lines, boxes and circles leave the position at their end
// point (a circle at its centre); pictures leave it where it was.
//
// The first drawing of a job begins the document; newPage() starts the next
// sheet, endDoc() sends the job, killDoc() abandons it. A job that cannot
// start (no printer, a PDF file that cannot be written) puts the surface in a
// failed state: it draws nothing more, keeps the position model going so that
// callers can carry on, and endDoc() returns false with errorMessage() set.
// The state clears when the next job begins.
//
//   auto& p = print::printer();
//   p.setScale(0, 0, 200, 280);
//   p.setFontSize(12);
//   p.setCurrentX(2); p.print("Name");        // stays on the line
//   p.setCurrentX(21); p.printLine(name);      // ends the line
//   p.line(0, p.currentY() + 2, 199, p.currentY() + 2);
//   if (!p.endDoc()) ...report p.errorMessage()...
//
// QtPrintSurface draws on a QPrinter (a named printer or a PDF file);
// RecordingSurface records every operation with fixed font metrics for tests.

#include <QColor>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vantor::print {

// Scale modes under their old numbers.
enum class ScaleMode { User = 0, Twips = 1, Points = 2, Pixels = 3, Characters = 4, Inches = 5, Millimeters = 6, Centimeters = 7 };

enum class Orientation { Portrait = 1, Landscape = 2 };

// Fill styles: 0 solid, 1 transparent, 2..7 hatches.
enum class FillStyle { Solid = 0, Transparent = 1, Horizontal = 2, Vertical = 3, UpwardDiagonal = 4, DownwardDiagonal = 5, Cross = 6, DiagonalCross = 7 };

// Draw styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 invisible, 6 inside solid.
enum class DrawStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Transparent = 5, InsideSolid = 6 };

// Draw modes that change what lines look like: 1 every line black, 16 every
// line white, 13 (the usual) the pen's colour. Other values draw as 13.
enum class DrawMode { Blackness = 1, CopyPen = 13, Whiteness = 16 };

// A colour given as the old RGB number (red in the low byte: 255 is red).
QColor colorFromRgbNumber(long rgb);
long rgbNumberOf(const QColor& c);

// Box drawing: outline only (the interior follows fillStyle/fillColor), or
// filled with the line's own colour.
enum class BoxFill { Outline, Filled };

class PrintSurface {
public:
    virtual ~PrintSurface();

    // --- Scale -----------------------------------------------------------
    ScaleMode scaleMode() const { return mode_; }
    // A fixed mode sets left/top to 0 and width/height to the printable area
    // in that unit; User keeps the current values as a user scale. The
    // current position keeps its place on the page.
    void setScaleMode(ScaleMode m);
    // User scale with (x1, y1) at the top left and (x2, y2) at the bottom
    // right of the printable area.
    void setScale(double x1, double y1, double x2, double y2);
    double scaleLeft() const { return left_; }
    double scaleTop() const { return top_; }
    double scaleWidth() const { return width_; }
    double scaleHeight() const { return height_; }
    // Each switches to the user scale.
    void setScaleLeft(double v);
    void setScaleTop(double v);
    void setScaleWidth(double v);
    void setScaleHeight(double v);

    // --- Position (scale units) -----------------------------------------
    double currentX() const;
    double currentY() const;
    void setCurrentX(double x);
    void setCurrentY(double y);

    // --- Font and colours ------------------------------------------------
    QString fontName() const { return font_.name; }
    double fontSize() const { return font_.size; }  // points
    bool fontBold() const { return font_.bold; }
    bool fontItalic() const { return font_.italic; }
    bool fontUnderline() const { return font_.underline; }
    bool fontStrikethru() const { return font_.strikethru; }
    bool fontTransparent() const { return fontTransparent_; }
    void setFontName(const QString& name) { font_.name = name; }
    void setFontSize(double points);  // sizes below 1 point become 1
    void setFontBold(bool on) { font_.bold = on; }
    void setFontItalic(bool on) { font_.italic = on; }
    void setFontUnderline(bool on) { font_.underline = on; }
    void setFontStrikethru(bool on) { font_.strikethru = on; }
    void setFontTransparent(bool on) { fontTransparent_ = on; }

    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor& c) { foreColor_ = c; }
    QColor fillColor() const { return fillColor_; }
    void setFillColor(const QColor& c) { fillColor_ = c; }
    FillStyle fillStyle() const { return fillStyle_; }
    void setFillStyle(FillStyle s) { fillStyle_ = s; }
    int drawWidth() const { return drawWidth_; }  // printer dots
    void setDrawWidth(int dots) { drawWidth_ = dots < 1 ? 1 : dots; }
    DrawStyle drawStyle() const { return drawStyle_; }
    void setDrawStyle(DrawStyle s) { drawStyle_ = s; }
    DrawMode drawMode() const { return drawMode_; }
    void setDrawMode(DrawMode m) { drawMode_ = m; }

    // --- Text --------------------------------------------------------------
    // Print at the current position, staying on the line.
    void print(const QString& text);
    // Print at the current position and end the line.
    void printLine(const QString& text = {});
    // Size of one line of text in the current font, in scale units.
    double textWidth(const QString& text) const;
    double textHeight(const QString& text = {}) const;

    // --- Drawing (scale units) ------------------------------------------
    void line(double x1, double y1, double x2, double y2, std::optional<QColor> color = {});
    void box(double x1, double y1, double x2, double y2, std::optional<QColor> color = {},
             BoxFill fill = BoxFill::Outline);
    // Radius in units of the x scale; the position ends at the centre.
    void circle(double x, double y, double radius, std::optional<QColor> color = {});
    // Paint a picture into the rectangle; the position does not move.
    void paintPicture(const QImage& picture, double x, double y, double width, double height);

    // --- Pages and jobs -------------------------------------------------
    // Begins the job now rather than at its first drawing: where no printer
    // is installed the PDF file is asked for here (unless chooseJobFile
    // asked already), then the device is started. False when the job could
    // not start (failed()).
    bool beginDoc();
    // Begins the job without starting its device: only the question of the
    // PDF file it goes to, where one is asked (no printer installed, or the
    // printer set-up chose a file), so that a printout drawn on a worker
    // thread asks it on the windows' thread and starts its device (a
    // printer's driver, the file) and sets its page up on the worker. Until
    // the device starts, the orientation and scale may still change and
    // apply to this job. False when no file was given or it cannot be
    // written to (failed(); endDoc ends the job).
    bool chooseJobFile();
    void newPage();
    // Ends the document and sends it. False when the job failed (nothing, or
    // not all of it, was printed); errorMessage() says why.
    bool endDoc();
    // Abandons the job; nothing more of it is printed.
    void killDoc();
    bool jobActive() const { return jobActive_; }
    bool failed() const { return failed_; }
    // The job did not run because the user declined to save it as a PDF
    // when no printer was there (failed() is true as well; nothing to report).
    bool cancelled() const { return cancelled_; }
    QString errorMessage() const { return error_; }
    int page() const { return page_; }  // 1-based page of the running job, 0 when none

    // --- Printer settings ------------------------------------------------
    // Orientation and copies stay set for later jobs until changed; an
    // orientation set while a job's device runs applies from the next job.
    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation o);
    int copies() const { return copies_; }
    void setCopies(int n) { copies_ = n < 1 ? 1 : n; }
    virtual QString deviceName() const = 0;
    // The PDF file the surface writes, "" when it prints to a printer.
    virtual QString outputFile() const { return {}; }
    // Print from the next job on to another printer (empty: the system's
    // default), or into a PDF file when outputFile is not empty. False, with
    // nothing changed, when that printer is not available or a job runs.
    virtual bool selectDevice(const QString& printerName, const QString& outputFile = {}) = 0;
    // Whether there is something to print on: an installed printer, or a
    // PDF file chosen as the output.
    virtual bool hasDevice() const { return true; }
    // The next job only is written into this PDF file; later jobs go to the
    // device again. False when the surface cannot write files.
    virtual bool printNextJobTo(const QString& pdfFile);
    // Paper size of later jobs (a fixed-size device keeps its area).
    QPageSize paperSize() const { return paperSize_; }
    virtual void setPaperSize(const QPageSize& size) { paperSize_ = size; }

    // Printable area in device dots and the device's resolution.
    double deviceWidth() const;
    double deviceHeight() const;
    virtual double dpiX() const = 0;
    virtual double dpiY() const = 0;

protected:
    // A job into a file was given another file (setPrintFileChoice): the
    // surface's output file becomes that one, proposed for the next job.
    virtual void keepOutputFile(const QString& file);

    struct Font {
        QString name = QStringLiteral("Arial");
        double size = 10;
        bool bold = false, italic = false, underline = false, strikethru = false;
    };
    struct Pen {
        QColor color;
        int width = 1;
        DrawStyle style = DrawStyle::Solid;
    };

    PrintSurface() = default;
    // Call from a derived constructor once the device is known.
    void resetScale();

    // Printable area in device dots for an orientation.
    virtual QSizeF printableSize(Orientation o) const = 0;
    // Device-dot metrics of one line of text in a font.
    virtual double measureWidth(const Font& f, const QString& text) const = 0;
    virtual double measureHeight(const Font& f) const = 0;

    // Device operations; positions and sizes in device dots from the top
    // left of the printable area.
    virtual bool beginJob(QString& error) = 0;  // false: the job cannot start
    virtual void drawText(double x, double y, const QString& text, const Font& f, const QColor& color,
                          bool transparent) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2, const Pen& pen) = 0;
    virtual void drawBox(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle) = 0;
    virtual void drawEllipse(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle fillStyle) = 0;
    virtual void drawPicture(const QImage& picture, const QRectF& r) = 0;
    virtual bool nextPage(QString& error) = 0;
    virtual bool finishJob(QString& error) = 0;
    virtual void abortJob() = 0;

    // Record a failure of the running job (the first reason is kept).
    void fail(const QString& reason);

    // Conversions between scale units and device dots.
    double toDevX(double x) const;
    double toDevY(double y) const;
    double fromDevX(double dx) const;
    double fromDevY(double dy) const;
    double devPerUnitX() const;
    double devPerUnitY() const;

private:
    bool ensureJob();
    Pen penFor(std::optional<QColor> color) const;
    void unitsPerDot(ScaleMode m, double& ux, double& uy) const;

    ScaleMode mode_ = ScaleMode::Twips;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    double devX_ = 0, devY_ = 0;  // current position in device dots
    Font font_;
    bool fontTransparent_ = true;
    QColor foreColor_ = Qt::black;
    QColor fillColor_ = Qt::black;
    FillStyle fillStyle_ = FillStyle::Transparent;
    int drawWidth_ = 1;
    DrawStyle drawStyle_ = DrawStyle::Solid;
    DrawMode drawMode_ = DrawMode::CopyPen;
    Orientation orientation_ = Orientation::Portrait;
    Orientation jobOrientation_ = Orientation::Portrait;
    int copies_ = 1;
    QPageSize paperSize_{QPageSize::A4};
    bool jobActive_ = false;
    bool deviceStarted_ = false;  // the running job's device began (beginJob)
    bool failed_ = false;
    bool cancelled_ = false;
    QString error_;
    int page_ = 0;

};

// --- The current printer -------------------------------------------------
// The surface every printout of the program draws on. Until one is
// installed it is a QtPrintSurface on the system's default printer.
PrintSurface& printer();
// Install a surface as the current printer (tests install a
// RecordingSurface; the printer set-up installs the chosen printer).
// Returns the one installed before.
std::unique_ptr<PrintSurface> setPrinter(std::unique_ptr<PrintSurface> surface);
// Names of the installed printers, the default one first.
QStringList installedPrinters();

// What a job does when its surface has no device (no printer installed and
// no file chosen): `choose` is asked, as the job begins, for a PDF file to
// write the printout into; nullopt declines, and the job is cancelled. With
// no `choose` installed the job fails to start, saying why.
using PdfFileChoice = std::function<std::optional<QString>()>;
void setNoPrinterChoice(PdfFileChoice choose);

// What a job does when its surface prints into a file (outputFile(), as
// the printer set-up chose): `choose` is asked, as the job begins, for the
// file of this printout, with the last one proposed; nullopt declines, and
// the job is cancelled with nothing written. The file chosen is the
// surface's output file from then on. With no `choose` installed every job
// writes the surface's file.
using PrintFileChoice = std::function<std::optional<QString>(const QString& lastFile)>;
void setPrintFileChoice(PrintFileChoice choose);
// The file a printout into `lastFile` goes to, as the installed choice
// answers (`lastFile` itself without one); nullopt: declined. For output
// that does not draw on a surface (a document printed by another program).
std::optional<QString> choosePrintFile(const QString& lastFile);

}  // namespace vantor::print
