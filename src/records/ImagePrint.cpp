#include "records/ImagePrint.h"

#include "foundation/MStockPrint.h"
#include "platform/print/PictureFile.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/LongJob.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>

namespace vantor::records {

// Each reader error maps to the ImageLoad state of the same name. The image and its 96 dpi natural
// size are filled only when there is no error, so every other state leaves both empty; any other
// error value keeps the default Failed.
LoadedImage loadImage(const QString& path, QSize fit, const std::atomic<bool>* stop)
{
    LoadedImage out;
    const print::Picture pic = print::readPicture(path, fit, stop);
    switch (pic.error) {
    case print::PictureError::None:
        out.state = ImageLoad::Loaded;
        out.image = pic.image;
        out.natural = pic.pixelsAt96();
        break;
    case print::PictureError::Missing:
        out.state = ImageLoad::Missing;
        break;
    case print::PictureError::InvalidFormat:
        out.state = ImageLoad::InvalidFormat;
        break;
    case print::PictureError::Failed:
        out.state = ImageLoad::Failed;
        break;
    }
    return out;
}

QImage notFoundImage()
{
    // A 140 by 140 dark blue square crossed by two red diagonals set 10 pixels in, with "Error" in
    // bold 18-pixel yellow text near the top and "Image Not Found" in 14-pixel wrapped text near
    // the bottom.
    QImage img(140, 140, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 160));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 12));
    p.drawLine(10, 10, 130, 130);
    p.drawLine(130, 10, 10, 130);
    p.setPen(Qt::yellow);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(QRect(0, 10, 140, 30), Qt::AlignCenter, QStringLiteral("Error"));
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(0, 95, 140, 40), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Image Not Found"));
    return img;
}

QSize fitInside(const QSize& natural, const QSize& area)
{
    const int w = natural.width(), h = natural.height();
    const int W = area.width(), H = area.height();
    // A size that already fits on both sides comes back as it is, so small pictures are never
    // enlarged.
    if (w <= W && h <= H)
        return natural;
    // Dividing both sides by the larger ratio brings both inside the area. For example, 400x200
    // fitted into 100x100 gives ratios 4 and 2, so r is 4 and the result is 100x50. The int casts
    // round down.
    const double rw = double(w) / W, rh = double(h) / H;
    const double r = rw >= rh ? rw : rh;
    return QSize(int(w / r), int(h / r));
}

namespace {

void beginPage(print::PrintSurface& p)
{
    // Sets portrait orientation, resets the printer font and sets the printer scale, in that
    // order, before any heading or picture is drawn.
    p.setOrientation(print::Orientation::Portrait);
    MStock::Reset_Printer_Font(p);
    MStock::Set_Printer_Scale(p);
}

void rule(print::PrintSurface& p)
{
    // A horizontal line from 0 to 199 in the current scale's units, 2 units below the current
    // print line. The current position is left where it was.
    const double y = p.currentY() + 2;
    p.line(0, y, 199, y);
}

// Millimetres per unit of the page's height.
double mmPerUnitY(print::PrintSurface& p)
{
    // Reads the height in the current units, then in millimetres, then restores the printer scale
    // so later drawing keeps its units.
    const double units = p.scaleHeight();
    p.setScaleMode(print::ScaleMode::Millimeters);
    const double mm = p.scaleHeight();
    MStock::Set_Printer_Scale(p);
    // A height of zero or less gives 1, so the callers' products stay finite.
    return units > 0 ? mm / units : 1.0;
}

}  // namespace

namespace {

MStock::PrintoutEnded toPrinted(std::function<void(bool printed)> ended)
{
    // The caller hears true only for PrintoutEnd::Printed. An empty callback is skipped.
    return [ended = std::move(ended)](MStock::PrintoutEnd end) {
        if (ended)
            ended(end == MStock::PrintoutEnd::Printed);
    };
}

}  // namespace

void Print_Image_Page(print::PrintSurface& p, const ImageRow& image, const MStock::PrintoutJob& where,
                      std::function<void(bool printed)> ended)
{
    // Works on a copy, so a default caption can be filled in without touching the caller's job.
    MStock::PrintoutJob job = where;
    if (job.caption.isEmpty())
        job.caption = QStringLiteral("Printing the picture");
    MStock::Run_Printout(
        p, job,
        [&p, image](ui::JobControl& control) {
            // The picture's decode takes the time: steps 1 to 9 of 10 pass
            // as it is read.
            constexpr qint64 steps = 10;
            // Step 0 of 10 comes first; a true result ends the drawing before the page is begun.
            if (MStock::Printout_Step(control, 0, steps))
                return;
            beginPage(p);
            MStock::Print_Page_Heading(p, false);
            if (!image.caption.isEmpty()) {
                p.setFontBold(true);
                p.setCurrentY(p.currentY() + 2);
                // Centres the bold title by starting it at half of the width left beside the text.
                p.setCurrentX((p.scaleWidth() - p.textWidth(image.caption)) / 2);
                p.printLine(image.caption);
                p.setFontBold(false);
                rule(p);
                p.setCurrentY(p.currentY() + 2);
            }
            // The picture is at most 200 high, with width and left position passed as -1.
            // Printout_Part spreads its reading over steps 1 to 9 of the 10.
            MStock::Print_Picture(p, image.path, 200, -1, -1, &control.stopFlag(),
                                  MStock::Printout_Part(control, 1, steps - 1, steps));
            // Step 10 of 10 once the picture is drawn; a stop here skips the comments.
            if (MStock::Printout_Step(control, steps, steps))
                return;
            if (!image.comments.isEmpty())
                MStock::Print_Wrapped_Field(p, QStringLiteral("Caption"), image.comments);
        },
        toPrinted(std::move(ended)));
}

void Print_All_Images(print::PrintSurface& p, const std::vector<ImageRow>& images, const MStock::PrintoutJob& where,
                      std::function<void(bool printed)> ended)
{
    MStock::PrintoutJob job = where;
    if (job.caption.isEmpty())
        job.caption = QStringLiteral("Printing the pictures");
    MStock::Run_Printout(
        p, job,
        [&p, images](ui::JobControl& control) {
            const int n = int(images.size());
            // The page is measured here, beside the window.
            beginPage(p);
            // Measured once, because the picture heights below are given in millimetres while the
            // cells are laid out in page units.
            const double unitMm = mmPerUnitY(p);
            int k = 0;
            bool firstPage = true;
            while (k < n) {
                // One pass of this loop is one page of up to six pictures. The heading's flag is
                // false only on the first page.
                MStock::Print_Page_Heading(p, !firstPage);
                firstPage = false;
                const double t = std::nearbyint(p.currentY());
                p.setFontSize(10);
                // Cell width is the page width less three 10-unit gaps (left, middle, right),
                // halved. For example, a page 210 units wide gives c = 90, with cells from 10 to
                // 100 and from 110 to 200.
                const double c = std::nearbyint((p.scaleWidth() - 30) / 2);
                // Cell height is the room below the heading less 45, split three ways. The three
                // rows with their 10-unit gaps then end 15 units above the page's foot. For
                // example, with a height of 297 and t = 30, d = 74, the rows start at 40, 124 and
                // 208, and the last row ends at 282.
                const double d = std::nearbyint((p.scaleHeight() - t - 45) / 3);
                // Cells fill row by row, left then right. Both loops also stop when the pictures
                // run out, so the last page may hold fewer than six.
                for (int r = 1; r <= 3 && k < n; ++r) {
                    for (int s = 1; s <= 2 && k < n; ++s) {
                        // One job step per picture, checked before its cell is drawn; a stop
                        // abandons the rest of the printout.
                        if (MStock::Printout_Step(control, k, n))
                            return;
                        const ImageRow& img = images[std::size_t(k)];
                        const double x0 = (c + 10) * (s - 1) + 10;
                        const double y0 = t + (d + 10) * (r - 1) + 10;
                        p.box(x0, y0, x0 + c, y0 + d);
                        p.setCurrentY(y0 + 2);
                        if (!img.caption.isEmpty()) {
                            p.setFontBold(true);
                            p.setCurrentX(x0 + (c - p.textWidth(img.caption)) / 2);
                            p.printLine(img.caption);
                            p.setFontBold(false);
                            p.setCurrentY(p.currentY() + 2);
                        }
                        // The picture keeps inside its cell: below the title, 3 units above the frame.
                        const double roomUnits = y0 + d - 3 - (p.currentY() + 2.5 / unitMm);
                        // The room is rounded down to whole millimetres and kept at least 1. For
                        // example, with unitMm = 1, y0 = 40, d = 74 and currentY = 48, the room is
                        // 60.5, so the height is 60.
                        const long maxHeightMm = std::max(1L, long(std::floor(roomUnits * unitMm)));
                        // Its step passes as the picture is read.
                        MStock::Print_Picture(p, img.path, maxHeightMm, long(c - 10), long(x0 + 5),
                                              &control.stopFlag(), MStock::Printout_Part(control, k, 1, n));
                        ++k;
                    }
                }
            }
            // Reports the last step, n of n, after every cell has been drawn.
            MStock::Printout_Step(control, n, n);
        },
        toPrinted(std::move(ended)));
}

}  // namespace vantor::records
