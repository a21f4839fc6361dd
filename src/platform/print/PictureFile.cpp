#include "platform/print/PictureFile.h"

#include "platform/os/RegularFile.h"
#include "platform/print/PngShrink.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace vantor::print {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kInchesPerMeter = 100.0 / 2.54;

// The decoder's allocation limit (megabytes) for one read: what the picture
// needs, so that a read never takes more. A decoder that scales while it
// decodes (JPEG) reduces by a half, a quarter or an eighth and never below
// the size asked for; any other picture is decoded whole (up to 8 bytes a
// pixel, 16 bits a channel) and scaled afterwards.
int decodeLimitMb(QSize full, QSize target, bool scalesWhileDecoding)
{
    qint64 bytes = 0;
    if (target != full && scalesWhileDecoding) {
        auto side = [](int f, int t) {
            return std::min<qint64>(f, std::max<qint64>(2LL * t, f / 8 + 1) + 16);
        };
        bytes = side(full.width(), target.width()) * side(full.height(), target.height()) * 4;
    } else {
        bytes = qint64(full.width()) * full.height() * 8;
    }
    bytes += qint64(target.width()) * target.height() * 8;
    return int(bytes >> 20) + 2;
}

// The limit is the reader's, for every reader of the program: set under
// allocationLimitLock().
class AllocationLimit {
public:
    explicit AllocationLimit(int mb) : old_(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(mb); }
    ~AllocationLimit() { QImageReader::setAllocationLimit(old_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int old_;
};

PictureError refusalError(const QString& path, os::FileRefusal::Kind kind)
{
    switch (kind) {
    case os::FileRefusal::Missing:
        return PictureError::Missing;
    case os::FileRefusal::NotRegular:
    case os::FileRefusal::TooLarge:
        return QFileInfo(path).isDir() ? PictureError::Missing : PictureError::InvalidFormat;
    default:
        return PictureError::Failed;
    }
}

QSize fittedPixels(QSize full, QSize fit)
{
    if (!fit.isValid() || fit.isEmpty() || (full.width() <= fit.width() && full.height() <= fit.height()))
        return full;
    const QSize s = full.scaled(fit, Qt::KeepAspectRatio);
    return QSize(std::max(1, s.width()), std::max(1, s.height()));
}

}  // namespace

double dotsPerInch(int dotsPerMeter)
{
    if (dotsPerMeter <= 0)
        return NominalDpi;
    const double dpi = dotsPerMeter / kInchesPerMeter;
    if (dpi < 10 || dpi > 10000)
        return NominalDpi;
    const double whole = std::round(dpi);
    return std::abs(whole - dpi) * kInchesPerMeter <= 1.0 ? whole : dpi;
}

QSize printPixels(QSizeF mm, double dpi)
{
    const double d = std::clamp(dpi, 1.0, 300.0);
    return QSize(std::max(1, int(std::ceil(mm.width() / kMmPerInch * d))),
                 std::max(1, int(std::ceil(mm.height() / kMmPerInch * d))));
}

QSizeF Picture::sizeMm() const
{
    return QSizeF(pixels.width() / dpi.width() * kMmPerInch, pixels.height() / dpi.height() * kMmPerInch);
}

QSizeF Picture::sizePoints() const
{
    return QSizeF(pixels.width() * 72.0 / dpi.width(), pixels.height() * 72.0 / dpi.height());
}

QSize Picture::pixelsAt96() const
{
    return QSize(std::max(1, int(std::lround(pixels.width() * NominalDpi / dpi.width()))),
                 std::max(1, int(std::lround(pixels.height() * NominalDpi / dpi.height()))));
}

namespace {

// The picture turned as its file says (a camera held upright records
// "turn a quarter" rather than turning its pixels).
QImage turned(const QImage& image, QImageIOHandler::Transformations t)
{
    if (t == QImageIOHandler::TransformationNone)
        return image;
    if (t == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    QImage out = image.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                                t.testFlag(QImageIOHandler::TransformationFlip));
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        out = out.transformed(QTransform().rotate(90));
    return out;
}

// The decoder's allocation limit belongs to every reader of the program:
// one read at a time sets it.
std::mutex& allocationLimitLock()
{
    static std::mutex lock;
    return lock;
}

// The file read through a device that fails every read once `stop` is set,
// so that a decoder working through a scanner's picture gives up at once,
// and tells `progress` how far into the file the decoder has read.
class WatchedRead : public QIODevice {
public:
    WatchedRead(QFile& file, const std::atomic<bool>* stop, const ReadProgress& progress)
        : file_(file), stop_(stop), progress_(progress), size_(file.size())
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_.seek(pos); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_ && stop_->load(std::memory_order_relaxed)) {
            setErrorString(QStringLiteral("stopped"));
            return -1;
        }
        const qint64 got = file_.read(data, maxSize);
        if (progress_ && got > 0 && size_ > 0) {
            // The furthest point read: a decoder that goes back to the
            // header does not move the share back.
            furthest_ = std::max(furthest_, file_.pos());
            progress_(std::min(1.0, double(furthest_) / double(size_)));
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file_;
    const std::atomic<bool>* stop_;
    const ReadProgress& progress_;
    qint64 size_ = 0;
    qint64 furthest_ = 0;
};

Picture decoded(const QString& path, QSize fit, bool sizeOnly, QFile& file, QIODevice& source);

Picture read(const QString& path, QSize fit, bool sizeOnly, const std::atomic<bool>* stop = nullptr,
             const ReadProgress& progress = {})
{
    Picture out;
    // Only a regular picture file is read: a pipe or a device named as a
    // picture would hang the window or never end.
    QFile file;
    os::FileRefusal refusal;
    if (!os::openRegularFile(file, path, os::MaxPictureBytes, &refusal)) {
        out.error = refusalError(path, refusal.kind);
        return out;
    }
    if (!stop && !progress)
        return decoded(path, fit, sizeOnly, file, file);
    WatchedRead source(file, stop, progress);
    out = decoded(path, fit, sizeOnly, file, source);
    if (stop && stop->load()) {
        // What a decoder made of a file whose reads failed part way.
        out.error = PictureError::Failed;
        out.image = QImage();
    }
    // A decoder need not read what follows the picture (a PNG's end).
    if (progress && out.ok())
        progress(1.0);
    return out;
}

// The picture decoded from `source`, which reads `file` from its start.
Picture decoded(const QString& path, QSize fit, bool sizeOnly, QFile& file, QIODevice& source)
{
    Picture out;
    QImageReader reader(&source, QFileInfo(path).suffix().toLower().toLatin1());
    if (!reader.canRead()) {
        out.error = PictureError::InvalidFormat;
        return out;
    }
    out.format = reader.format();
    const QSize full = reader.size();  // from the header, nothing decoded yet
    // Turned a quarter, the picture's width is the file's height.
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
    out.turned = turn != QImageIOHandler::TransformationNone;
    const QSize fitInFile = quarter ? fit.transposed() : fit;
    if (full.isValid() && qint64(full.width()) * full.height() > MaxPicturePixels) {
        out.error = PictureError::InvalidFormat;
        return out;
    }
    QImage image;
    if (out.format == "png") {
        // Decoded by libpng a row at a time straight into the size needed.
        if (!full.isValid()) {
            out.error = PictureError::InvalidFormat;
            return out;
        }
        source.seek(0);
        const QSize target = sizeOnly ? QSize() : fittedPixels(full, fitInFile);
        PngPicture png = sizeOnly ? readPngHeader(source, MaxPicturePixels)
                                  : decodePng(source, target, MaxPicturePixels);
        if (png.pixels.isValid() && qint64(png.pixels.width()) * png.pixels.height() > MaxPicturePixels) {
            out.error = PictureError::InvalidFormat;
            return out;
        }
        if (!png.error.isEmpty()) {
            // A damaged file (cut short, a broken chunk) is one the
            // decoder cannot read, as a file of no known format.
            out.error = file.error() == QFileDevice::NoError ? PictureError::InvalidFormat : PictureError::Failed;
            return out;
        }
        out.pixels = quarter ? png.pixels.transposed() : png.pixels;
        out.dpiRecorded = png.dotsPerMeterX > 0;
        const QSizeF dpi = out.dpiRecorded ? QSizeF(dotsPerInch(png.dotsPerMeterX), dotsPerInch(png.dotsPerMeterY))
                                           : QSizeF(NominalDpi, NominalDpi);
        out.dpi = quarter ? dpi.transposed() : dpi;
        out.image = sizeOnly ? QImage() : turned(png.image, turn);
        out.error = PictureError::None;
        return out;
    }
    if (full.isValid()) {
        // A JPEG is scaled by its decoder; any other format is decoded whole
        // and scaled below, once its resolution has been read (the readers
        // that scale a whole picture afterwards drop it).
        const bool scalesWhileDecoding = out.format == "jpeg" || out.format == "jpg";
        const QSize target =
            scalesWhileDecoding ? fittedPixels(full, sizeOnly ? QSize(1, 1) : fitInFile) : full;
        if (target != full)
            reader.setScaledSize(target);
        const std::lock_guard<std::mutex> lock(allocationLimitLock());
        const AllocationLimit limit(decodeLimitMb(full, target, scalesWhileDecoding));
        image = reader.read();
    } else {
        image = reader.read();
    }
    if (image.isNull()) {
        // What the decoder cannot make a picture of (its data damaged or cut
        // short) cannot be read; a read of the disk that failed is another
        // failure.
        out.error = file.error() == QFileDevice::NoError && reader.error() != QImageReader::DeviceError
                        ? PictureError::InvalidFormat
                        : PictureError::Failed;
        return out;
    }
    const QSize filePixels = full.isValid() ? full : image.size();
    out.pixels = quarter ? filePixels.transposed() : filePixels;

    // The decoder leaves an image the resolution every new image gets (the
    // screen's) when the file records none.
    const QImage fresh(1, 1, QImage::Format_RGB32);
    out.dpiRecorded =
        image.dotsPerMeterX() != fresh.dotsPerMeterX() || image.dotsPerMeterY() != fresh.dotsPerMeterY();
    const QSizeF dpi = out.dpiRecorded ? QSizeF(dotsPerInch(image.dotsPerMeterX()), dotsPerInch(image.dotsPerMeterY()))
                                       : QSizeF(NominalDpi, NominalDpi);
    out.dpi = quarter ? dpi.transposed() : dpi;
    out.error = PictureError::None;
    if (sizeOnly)
        return out;

    const QSize target = fittedPixels(image.size(), fitInFile);
    out.image = turned(target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                       turn);
    return out;
}

}  // namespace

Picture readPicture(const QString& path, QSize fit, const std::atomic<bool>* stop, const ReadProgress& progress)
{
    return read(path, fit, false, stop, progress);
}

Picture readPictureSize(const QString& path)
{
    return read(path, QSize(), true);
}

}  // namespace vantor::print
