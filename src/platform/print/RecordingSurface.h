#pragma once
// A print surface for tests: it records every operation instead of printing.
//
// The device is a printable area of 200 x 280 mm at 254 dots per inch
// (10 dots per millimetre), 2000 x 2800 dots in portrait; the size can be
// changed in the constructor. Font metrics are fixed so that positions can
// be asserted exactly, whatever the font name, bold or italic:
//   - a line of text is 0.4 mm high per point of font size (10 pt: 4 mm);
//   - every character is 0.2 mm wide per point (10 pt: 2 mm a character).
// Positions in the record are in the scale units in force when the
// operation ran; device positions are kept too.

#include "platform/print/PrintSurface.h"

#include <vector>

namespace vantor::print {

class RecordingSurface : public PrintSurface {
public:
    enum class Kind { BeginDoc, Text, Line, Box, Circle, Picture, NewPage, EndDoc, KillDoc };

    struct Op {
        Kind kind;
        int page = 0;               // page of the job it went on
        QString text;               // Text: the text
        double x = 0, y = 0;        // Text/Picture: top left; Line/Box: first point; Circle: centre
        double x2 = 0, y2 = 0;      // Line/Box: second point; Picture: x + width, y + height
        double radius = 0;          // Circle, in x scale units
        QString fontName;
        double fontSize = 0;
        bool bold = false, italic = false, underline = false, strikethru = false;
        QColor color;               // text or pen colour actually used
        int drawWidth = 0;
        bool filled = false;        // Box/Circle: interior painted
        QSize pictureSize;          // Picture: pixels of the picture
    };

    static constexpr double kDotsPerMm = 10.0;
    static constexpr double kLineMmPerPoint = 0.4;
    static constexpr double kCharMmPerPoint = 0.2;

    explicit RecordingSurface(double widthMm = 200, double heightMm = 280,
                              QString deviceName = QStringLiteral("Recording Printer"));

    const std::vector<Op>& ops() const { return ops_; }
    // Only the operations of one kind, in order.
    std::vector<Op> ops(Kind kind) const;
    // The printed texts, in order.
    QStringList texts() const;
    void clear() { ops_.clear(); }
    int jobsEnded() const { return jobsEnded_; }
    int jobsKilled() const { return jobsKilled_; }

    // Make the next job fail to start (as with no printer), with this reason.
    void failNextJob(const QString& reason) { failReason_ = reason; }

    QString deviceName() const override { return output_.isEmpty() ? name_ : output_; }
    QString outputFile() const override { return output_; }
    // Any name is accepted unless refuseDevice() named it.
    bool selectDevice(const QString& printerName, const QString& outputFile = {}) override;
    void refuseDevice(const QString& printerName) { refused_ = printerName; }
    // As on a system without any printer: no device until a file is chosen.
    void setNoPrinter(bool none) { noPrinter_ = none; }
    bool hasDevice() const override { return !noPrinter_ || !output_.isEmpty(); }
    bool printNextJobTo(const QString& pdfFile) override;
    // The file the last job was written into ("" for the printer).
    QString jobFile() const { return jobFile_; }
    double dpiX() const override { return kDotsPerMm * 25.4; }
    double dpiY() const override { return kDotsPerMm * 25.4; }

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
    void keepOutputFile(const QString& file) override { output_ = file; }

private:
    Op make(Kind k) const;

    double widthMm_, heightMm_;
    QString name_;
    QString output_;
    QString refused_;
    QString failReason_;
    bool noPrinter_ = false;
    QString nextJobFile_, jobFile_;
    std::vector<Op> ops_;
    int jobsEnded_ = 0, jobsKilled_ = 0;
};

}  // namespace vantor::print
