/*
 * Records every drawing call as an Op in ops_ instead of printing, so tests can check exactly what
 * a print job did. Each draw method uses fromDevX/fromDevY to turn device positions back into the
 * scale units in force, and make() stamps the Op with the current page, font and draw width.
 * beginJob can be made to fail once through failNextJob. Its file comes from a printNextJobTo
 * request if one is pending, else from the chosen output file.
 */
#include "platform/print/RecordingSurface.h"

namespace vantor::print {

RecordingSurface::RecordingSurface(double widthMm, double heightMm, QString deviceName)
    : widthMm_(widthMm), heightMm_(heightMm), name_(std::move(deviceName))
{
    resetScale();
}

bool RecordingSurface::selectDevice(const QString& printerName, const QString& outputFile)
{
    // A device is refused while a job runs, or when its name matches the one given to
    // refuseDevice(); an empty refused_ refuses nothing.
    if (jobActive() || (!refused_.isEmpty() && printerName == refused_)) return false;
    // With an output file, name_ keeps its old value, because deviceName() then reports the file.
    if (outputFile.isEmpty()) name_ = printerName.isEmpty() ? QStringLiteral("Recording Printer") : printerName;
    output_ = outputFile;
    return true;
}

QSizeF RecordingSurface::printableSize(Orientation o) const
{
    // For the default 200 x 280 mm this gives 2000 x 2800 dots, and landscape gives 2800 x 2000.
    const QSizeF portrait(widthMm_ * kDotsPerMm, heightMm_ * kDotsPerMm);
    return o == Orientation::Portrait ? portrait : portrait.transposed();
}

double RecordingSurface::measureWidth(const Font& f, const QString& text) const
{
    // Width grows with the QString length, whatever the glyphs: "abc" at 10 pt is 3 * 10 * 0.2 *
    // 10 = 60 dots.
    return double(text.size()) * f.size * kCharMmPerPoint * kDotsPerMm;
}

double RecordingSurface::measureHeight(const Font& f) const
{
    // For 10 pt this is 10 * 0.4 * 10 = 40 dots, or 4 mm.
    return f.size * kLineMmPerPoint * kDotsPerMm;
}

RecordingSurface::Op RecordingSurface::make(Kind k) const
{
    Op op;
    op.kind = k;
    op.page = page();
    op.fontName = fontName();
    op.fontSize = fontSize();
    op.bold = fontBold();
    op.italic = fontItalic();
    op.underline = fontUnderline();
    op.strikethru = fontStrikethru();
    op.drawWidth = drawWidth();
    return op;
}

bool RecordingSurface::beginJob(QString& error)
{
    // The reason is cleared once it is reported, so only one job fails.
    if (!failReason_.isEmpty()) {
        error = failReason_;
        failReason_.clear();
        return false;
    }
    // A pending printNextJobTo file is used once and then cleared, so later jobs go back to
    // output_.
    jobFile_ = nextJobFile_.isEmpty() ? output_ : nextJobFile_;
    nextJobFile_.clear();
    ops_.push_back(make(Kind::BeginDoc));
    return true;
}

bool RecordingSurface::printNextJobTo(const QString& pdfFile)
{
    nextJobFile_ = pdfFile;
    return true;
}

void RecordingSurface::drawText(double x, double y, const QString& text, const Font& f, const QColor& color, bool)
{
    Op op = make(Kind::Text);
    op.text = text;
    op.x = fromDevX(x);
    op.y = fromDevY(y);
    // The second point is the bottom-right corner of the text box, from the fixed metrics.
    op.x2 = fromDevX(x + measureWidth(f, text));
    op.y2 = fromDevY(y + measureHeight(f));
    op.color = color;
    ops_.push_back(op);
}

void RecordingSurface::drawLine(double x1, double y1, double x2, double y2, const Pen& pen)
{
    Op op = make(Kind::Line);
    op.x = fromDevX(x1);
    op.y = fromDevY(y1);
    op.x2 = fromDevX(x2);
    op.y2 = fromDevY(y2);
    op.color = pen.color;
    op.drawWidth = pen.width;
    ops_.push_back(op);
}

void RecordingSurface::drawBox(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle)
{
    Op op = make(Kind::Box);
    op.x = fromDevX(r.left());
    op.y = fromDevY(r.top());
    op.x2 = fromDevX(r.right());
    op.y2 = fromDevY(r.bottom());
    op.color = pen.color;
    op.drawWidth = pen.width;
    op.filled = fill.has_value();
    ops_.push_back(op);
}

void RecordingSurface::drawEllipse(const QRectF& r, const Pen& pen, std::optional<QColor> fill, FillStyle)
{
    Op op = make(Kind::Circle);
    op.x = fromDevX(r.center().x());
    op.y = fromDevY(r.center().y());
    // Dividing by the absolute value keeps the radius positive under a flipped scale: a 200-dot
    // width at 10 dots per unit gives a radius of 10.
    op.radius = r.width() / 2 / std::abs(devPerUnitX());
    op.color = pen.color;
    op.drawWidth = pen.width;
    op.filled = fill.has_value();
    ops_.push_back(op);
}

void RecordingSurface::drawPicture(const QImage& picture, const QRectF& r)
{
    Op op = make(Kind::Picture);
    op.x = fromDevX(r.left());
    op.y = fromDevY(r.top());
    op.x2 = fromDevX(r.right());
    op.y2 = fromDevY(r.bottom());
    op.pictureSize = picture.size();
    ops_.push_back(op);
}

bool RecordingSurface::nextPage(QString&)
{
    ops_.push_back(make(Kind::NewPage));
    return true;
}

bool RecordingSurface::finishJob(QString&)
{
    ops_.push_back(make(Kind::EndDoc));
    ++jobsEnded_;
    return true;
}

void RecordingSurface::abortJob()
{
    nextJobFile_.clear();  // a file asked for a job stopped before its device began
    ops_.push_back(make(Kind::KillDoc));
    ++jobsKilled_;
}

std::vector<RecordingSurface::Op> RecordingSurface::ops(Kind kind) const
{
    std::vector<Op> r;
    for (const Op& op : ops_)
        if (op.kind == kind) r.push_back(op);
    return r;
}

QStringList RecordingSurface::texts() const
{
    QStringList r;
    for (const Op& op : ops_)
        if (op.kind == Kind::Text) r << op.text;
    return r;
}

}  // namespace vantor::print
