#pragma once
// Reading a picture file (a photograph of an animal, a logo, a watermark) for
// showing, printing or putting into a document.
//
// A photograph from a camera of today is far larger than any place it is
// shown or printed in (45 or 100 million pixels), so a picture is decoded at
// the size its use needs: readPicture() scales it down, keeping its
// proportions, to fit inside the pixels asked for. A JPEG is decoded at that
// size by the decoder itself (an eighth, a quarter or half of its pixels)
// and a PNG (a scan) a row at a time into that size, so memory stays near
// the size asked for; other formats are decoded whole (within
// MaxPicturePixels) and then scaled.
//
// A picture is turned as its file says (the orientation a camera records
// when it is held upright): its image and its natural size are the turned
// ones.
//
// The natural size of a picture is its pixels at its own resolution. A file
// that records none (a JPEG without a density, a PNG without pHYs, a GIF) is
// taken at 96 dots per inch; what the image decoder puts in place of a
// missing resolution (the screen's) is told apart from a recorded one.
//
//   const print::Picture pic = print::readPicture(path, QSize(800, 600));
//   if (pic.error == print::PictureError::Missing) ...
//   label->setPixmap(QPixmap::fromImage(pic.image));  // at most 800 x 600
//   pic.pixels, pic.sizeMm(), pic.pixelsAt96()        // the file's own size

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>

namespace vantor::print {

// The most pixels a picture file may have (a 150-megapixel camera's
// photographs are taken; a header claiming more is refused).
inline constexpr qint64 MaxPicturePixels = 160'000'000;

// The resolution taken for a picture that records none.
inline constexpr double NominalDpi = 96.0;

enum class PictureError {
    None,
    Missing,        // no file of that name (or a folder)
    InvalidFormat,  // not a picture the decoder reads (of no known format, damaged or cut short),
                    // too large, or not a regular file
    Failed,         // no access, a read error
};

struct Picture {
    PictureError error = PictureError::Failed;
    QImage image;        // the decoded picture, at most the size asked for
    QSize pixels;        // the file's own width and height in pixels
    QSizeF dpi;          // its resolution (NominalDpi when it records none)
    bool dpiRecorded = false;
    QByteArray format;   // "jpeg", "png", "gif", "bmp", ...
    bool turned = false; // the file's pixels are turned (or mirrored) to show them

    bool ok() const { return error == PictureError::None; }
    // The natural size: in millimetres, in points, in pixels at 96 dots per inch.
    QSizeF sizeMm() const;
    QSizeF sizePoints() const;
    QSize pixelsAt96() const;
};

// How far a decode is: the share of the file read so far, 0 to 1, told on
// the decoding thread as the decoder reads (a PNG or a JPEG is read as it is
// decoded, so the share moves with the decoding).
using ReadProgress = std::function<void(double share)>;

// The picture file at `path`, decoded scaled down (never up) to fit inside
// `fit` pixels. Only a regular file of at most os::MaxPictureBytes is read.
// Safe to call from any thread. With `stop`, the decode gives up as soon as
// it is set (Failed, no image). With `progress`, it is told how far the
// decode is.
Picture readPicture(const QString& path, QSize fit, const std::atomic<bool>* stop = nullptr,
                    const ReadProgress& progress = {});
// The same without the image: the natural size, resolution and format (a
// PNG's from its header alone).
Picture readPictureSize(const QString& path);

// The pixels a picture of `mm` millimetres needs on a device of `dpi` dots
// per inch: at most 300 per inch, the most a photograph printed on paper
// shows.
QSize printPixels(QSizeF mm, double dpi);

// A resolution as an image carries it (dots per metre, a whole number) read
// back as dots per inch: a whole number of dots per inch when it is one to
// within a dot per metre (a JPEG records whole dots per inch, which the
// decoder truncates), NominalDpi for none or for a value no picture means
// (under 10 or over 10000 dots per inch).
double dotsPerInch(int dotsPerMeter);

}  // namespace vantor::print
