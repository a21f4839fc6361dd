#include "support/CameraPhoto.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>

namespace vantor::test {

namespace {

// An APP1 segment holding Exif data with the one orientation tag.
QByteArray exifSegment(int orientation)
{
    ExifData* exif = exif_data_new();
    if (!exif)
        return {};
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, ExifShort(orientation));
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);  // "Exif\0\0" and the TIFF structure
    exif_data_unref(exif);
    QByteArray segment;
    if (data && size > 0 && size + 2 < 0x10000) {
        segment.append(char(0xFF)).append(char(0xE1));
        segment.append(char((size + 2) >> 8)).append(char((size + 2) & 0xFF));
        segment.append(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    std::free(data);
    return segment;
}

}  // namespace

bool writeCameraJpeg(const QString& path, QSize pixels, Density density, int dpi, int orientation)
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
    if (orientation > 0) {
        const QByteArray segment = exifSegment(orientation);
        if (segment.isEmpty())
            return false;
        bytes.insert(2, segment);  // right after the start of image
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace vantor::test
