#pragma once
// PNG files decoded by libpng a row at a time, each row folded into the
// picture at the size asked for as it is read. A scan of 12000 x 12000
// pixels (576 MB decoded whole) costs a row of the file and a row of the
// result, not the whole picture.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class QIODevice;

namespace vantor::print {

struct PngPicture {
    QImage image;          // RGBA, at the size asked for; null when it failed
    QSize pixels;          // the file's own width and height
    int dotsPerMeterX = 0;  // its recorded resolution; 0 when it records none
    int dotsPerMeterY = 0;
    QString error;         // why it could not be read (libpng's words)
};

// The PNG read from `device` (from where it stands) decoded at `size`: its
// own size, or smaller in either direction, each pixel of the result the
// mean of the file's pixels it covers (weighted by their opacity). A file
// whose header names more than `maxPixels`, or that is damaged or cut short,
// gives a null image and the reason. When `stop` is given and set meanwhile,
// the decoding ends soon after with a null image ("stopped").
PngPicture decodePng(QIODevice& device, QSize size, qint64 maxPixels, const std::atomic<bool>* stop = nullptr);

// Only the header: the size and the resolution, nothing decoded.
PngPicture readPngHeader(QIODevice& device, qint64 maxPixels);

}  // namespace vantor::print
