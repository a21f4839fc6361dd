#include "platform/print/PngShrink.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vantor::print {

namespace {

// What libpng's callbacks reach: the file and the words of a failure.
struct Source {
    QIODevice* device = nullptr;
    const std::atomic<bool>* stop = nullptr;  // set: the caller no longer wants the picture
    char message[160] = {};
};

void readData(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->stop && source->stop->load(std::memory_order_relaxed))
        png_error(png, "stopped");
    if (source->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends before its picture does");
}

void onError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// A damaged chunk that does not hold the picture (a text, a colour
// profile) is passed over, as every viewer does.
void onWarning(png_structp, png_const_charp) {}

// The libpng reader, released whatever way the reading ends.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source;
    explicit Reader(QIODevice& device)
    {
        source.device = &device;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (info)
            png_set_read_fn(png, &source, readData);
    }
    ~Reader() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

// The rows of the file folded into a smaller picture, a row of it at a
// time: file row y belongs to row y * height / file height of the result,
// file column x to column x * width / file width. Each pixel of the result
// is the mean of its file pixels, the colours weighted by their opacity.
class Shrink {
public:
    Shrink(QSize file, QImage& out) : file_(file), out_(out), sums_(std::size_t(out.width()) * 5)
    {
        column_.resize(std::size_t(file.width()));
        for (int x = 0; x < file.width(); ++x)
            column_[std::size_t(x)] = int(qint64(x) * out.width() / file.width());
    }

    // File row y (RGBA, 8 bits a channel), rows in ascending order.
    void add(int y, const unsigned char* rgba)
    {
        const int row = int(qint64(y) * out_.height() / file_.height());
        if (row != row_)
            flushTo(row);
        quint64* sums = sums_.data();
        for (int x = 0; x < file_.width(); ++x, rgba += 4) {
            quint64* s = sums + 5 * column_[std::size_t(x)];
            const unsigned a = rgba[3];
            s[0] += rgba[0] * a;
            s[1] += rgba[1] * a;
            s[2] += rgba[2] * a;
            s[3] += a;
            s[4] += 1;
        }
    }

    // The rows not yet written; a row no file row reached repeats the one
    // above it.
    void finish() { flushTo(out_.height()); }

private:
    void flushTo(int row)
    {
        if (row_ >= 0) {
            unsigned char* line = out_.scanLine(row_);
            for (int x = 0; x < out_.width(); ++x) {
                quint64* s = sums_.data() + 5 * x;
                const quint64 n = std::max<quint64>(1, s[4]), a = s[3];
                unsigned char* p = line + 4 * x;
                for (int c = 0; c < 3; ++c)
                    p[c] = a ? (unsigned char)((s[c] + a / 2) / a) : 0;
                p[3] = (unsigned char)((a + n / 2) / n);
            }
            std::fill(sums_.begin(), sums_.end(), 0);
            for (int r = row_ + 1; r < row && r < out_.height(); ++r)
                std::memcpy(out_.scanLine(r), line, std::size_t(out_.bytesPerLine()));
        }
        row_ = row;
    }

    QSize file_;
    QImage& out_;
    std::vector<quint64> sums_;
    std::vector<int> column_;
    int row_ = -1;
};

struct Job {
    PngPicture* result = nullptr;
    // Set up between the header and the rows (outside libpng's jumps).
    std::vector<unsigned char> scratch;
    Shrink* shrink = nullptr;
};

// Reads the header and sets libpng's conversions to RGBA with 8 bits a
// channel. Every call into libpng that may fail jumps back here, so this
// frame holds nothing that needs destroying.
bool readHeader(png_structp png, png_infop info, Job& job, int& interlace)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    job.result->pixels = QSize(int(w), int(h));
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx > 0 && ry > 0 &&
        rx < 1000000 && ry < 1000000) {
        job.result->dotsPerMeterX = int(rx);
        job.result->dotsPerMeterY = int(ry);
    }
    png_set_expand(png);  // a palette, grey under 8 bits and a transparent colour
    png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    return true;
}

// The rows straight into the picture at its own size (any interlacing
// put together by libpng).
bool readWhole(png_structp png, png_infop info, QImage& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < out.height(); ++y)
            png_read_row(png, out.scanLine(y), nullptr);
    return true;
}

// The rows folded into the smaller picture. An interlaced file sends its
// pixels in seven passes; the last holds every other row whole, in order,
// and the result is made of those (the earlier passes are read past).
bool readShrunk(png_structp png, png_infop info, bool interlaced, QSize file, Job& job)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_update_info(png, info);
    unsigned char* row = job.scratch.data();
    if (!interlaced) {
        for (int y = 0; y < file.height(); ++y) {
            png_read_row(png, row, nullptr);
            job.shrink->add(y, row);
        }
        return true;
    }
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 cols = PNG_PASS_COLS(png_uint_32(file.width()), pass);
        const png_uint_32 rows = cols ? PNG_PASS_ROWS(png_uint_32(file.height()), pass) : 0;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            if (pass == 6)
                job.shrink->add(int(r), row);
        }
    }
    return true;
}

PngPicture run(QIODevice& device, QSize asked, qint64 maxPixels, bool headerOnly,
               const std::atomic<bool>* stop = nullptr)
{
    PngPicture out;
    Reader reader(device);
    reader.source.stop = stop;
    if (!reader.info) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    Job job;
    job.result = &out;
    int interlace = PNG_INTERLACE_NONE;
    if (!readHeader(reader.png, reader.info, job, interlace)) {
        out.error = QString::fromLatin1(reader.source.message);
        return out;
    }
    const QSize file = out.pixels;
    if (file.isEmpty() || qint64(file.width()) * file.height() > maxPixels) {
        out.error = QStringLiteral("the picture is too large");
        return out;
    }
    if (headerOnly)
        return out;
    const QSize size = asked.isValid() && !asked.isEmpty() ? asked.boundedTo(file) : file;
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull()) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    bool ok = false;
    // A file of one row has no last pass to shrink from; its whole is one row.
    if (size == file || (interlaced && file.height() < 2)) {
        QImage whole = size == file ? std::move(image) : QImage(file, QImage::Format_RGBA8888);
        ok = !whole.isNull() && readWhole(reader.png, reader.info, whole);
        image = ok && whole.size() != size ? whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                           : std::move(whole);
    } else {
        // An interlaced file shrinks from the rows of its last pass.
        const QSize from = interlaced ? QSize(file.width(), int(PNG_PASS_ROWS(png_uint_32(file.height()), 6))) : file;
        Shrink shrink(from, image);
        job.scratch.assign(std::size_t(file.width()) * 4, 0);
        job.shrink = &shrink;
        ok = readShrunk(reader.png, reader.info, interlaced, file, job);
        if (ok)
            shrink.finish();
    }
    if (!ok) {
        out.error = QString::fromLatin1(reader.source.message);
        return out;
    }
    if (out.dotsPerMeterX > 0) {
        image.setDotsPerMeterX(out.dotsPerMeterX);
        image.setDotsPerMeterY(out.dotsPerMeterY);
    }
    out.image = std::move(image);
    return out;
}

}  // namespace

PngPicture decodePng(QIODevice& device, QSize size, qint64 maxPixels, const std::atomic<bool>* stop)
{
    return run(device, size, maxPixels, false, stop);
}

PngPicture readPngHeader(QIODevice& device, qint64 maxPixels)
{
    return run(device, QSize(), maxPixels, true);
}

}  // namespace vantor::print
