#include "support/CameraPhoto.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstring>

namespace vantor::test {

bool writeCameraJpeg(const QString& path, QSize pixels, Density density, int dpi)
{
    QImage img(pixels, QImage::Format_Indexed8);
    if (img.isNull())
        return false;
    img.setColorTable({qRgb(200, 20, 20), qRgb(20, 20, 200)});
    const int half = pixels.width() / 2;
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* line = img.scanLine(y);
        std::memset(line, 0, std::size_t(half));
        std::memset(line + half, 1, std::size_t(pixels.width() - half));
    }
    const int dpm = int(dpi * 100 / 2.54 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (!img.save(&out, "JPEG", 40))
            return false;
    }
    // The writer always records a JFIF density (in dots per inch, at offset
    // 13: unit, then x and y); a file without one is made from its bytes.
    if (bytes.size() < 20 || bytes.mid(6, 5) != QByteArray("JFIF\0", 5))
        return false;
    if (density == Density::NoUnit) {
        bytes[13] = 0;
        bytes[14] = 0, bytes[15] = 1, bytes[16] = 0, bytes[17] = 1;
    } else if (density == Density::NoJfif) {
        const int length = (uchar(bytes[4]) << 8) | uchar(bytes[5]);
        bytes.remove(2, 2 + length);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace vantor::test
