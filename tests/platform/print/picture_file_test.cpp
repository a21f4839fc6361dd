// Reading picture files at the size their use needs: photographs of today's
// cameras (45 and 100 million pixels) decoded small, the natural size from
// the file's own resolution or 96 dots per inch when it records none.

#include "platform/print/PictureFile.h"
#include "support/CameraPhoto.h"
#include "support/ScanPng.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace vantor;
using print::Picture;
using print::PictureError;

namespace {

// Left half red, right half blue, as the camera photographs are made.
void expectRedThenBlue(const QImage& image)
{
    ASSERT_FALSE(image.isNull());
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 80);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 80);
}

// The process's resident memory and its peak since the peak was last
// reset, in kB (/proc/self/status); nullopt where they cannot be read.
std::optional<long> statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return std::nullopt;
}

// Resets the peak to the memory in use now (Linux: "5" into clear_refs).
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

}  // namespace

// 24, 45 and 100 million pixels all load, each decoded no larger than the
// size asked for, with the file's own size and proportions; the decoder's
// limit is the program's default again afterwards.
TEST(PictureFile, CameraPhotographsLoadAtTheSizeAskedFor)
{
    QTemporaryDir dir;
    const int defaultLimit = QImageReader::allocationLimit();
    const QSize sizes[] = {{6000, 4000}, {8192, 5464}, {11600, 8640}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        const QString path = dir.filePath(QString::number(size.width()) + ".jpg");
        ASSERT_TRUE(test::writeCameraJpeg(path, size, test::Density::Dpi, 300));
        const Picture pic = print::readPicture(path, QSize(800, 600));
        ASSERT_EQ(pic.error, PictureError::None);
        EXPECT_EQ(pic.pixels, size);
        EXPECT_LE(pic.image.width(), 800);
        EXPECT_LE(pic.image.height(), 600);
        EXPECT_TRUE(pic.image.width() == 800 || pic.image.height() == 600) << "fitted, not smaller";
        EXPECT_NEAR(double(pic.image.width()) / pic.image.height(), double(size.width()) / size.height(), 0.01);
        expectRedThenBlue(pic.image);
        EXPECT_TRUE(pic.dpiRecorded);
        EXPECT_EQ(pic.dpi, QSizeF(300, 300));
        EXPECT_NEAR(pic.sizeMm().width(), size.width() / 300.0 * 25.4, 1e-9);
        EXPECT_EQ(QImageReader::allocationLimit(), defaultLimit);
    }
    // A small picture is never enlarged.
    const QString small = dir.filePath("small.jpg");
    ASSERT_TRUE(test::writeCameraJpeg(small, QSize(40, 30)));
    EXPECT_EQ(print::readPicture(small, QSize(800, 600)).image.size(), QSize(40, 30));
}

// A photograph that records no resolution is taken at 96 dots per inch:
// 6000 x 4000 pixels are 6000 x 4000 at 96, not a pixel less; one that
// records 96 or 300 is taken at what it records.
TEST(PictureFile, ResolutionRecordedOrNone)
{
    QTemporaryDir dir;
    struct Case {
        test::Density density;
        int dpi;
        bool recorded;
        QSize at96;
    } const cases[] = {
        {test::Density::NoJfif, 0, false, {6000, 4000}},
        {test::Density::NoUnit, 0, false, {6000, 4000}},
        {test::Density::Dpi, 96, true, {6000, 4000}},
        {test::Density::Dpi, 72, true, {8000, 5333}},
        {test::Density::Dpi, 300, true, {1920, 1280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.density) * 1000 + c.dpi);
        const QString path = dir.filePath("photo.jpg");
        ASSERT_TRUE(test::writeCameraJpeg(path, QSize(6000, 4000), c.density, c.dpi));
        const Picture pic = print::readPicture(path, QSize(300, 200));
        ASSERT_EQ(pic.error, PictureError::None);
        EXPECT_EQ(pic.dpiRecorded, c.recorded);
        EXPECT_EQ(pic.pixelsAt96(), c.at96);
    }
}

TEST(PictureFile, DotsPerMetreReadAsDotsPerInch)
{
    struct Case {
        int dpm;
        double dpi;
    } const cases[] = {
        {3779, 96},  {3780, 96},   {2834, 72},  {11811, 300}, {10000, 254},  // whole numbers to a dot a metre
        {3800, 3800 * 0.0254}, {0, 96}, {-5, 96}, {100, 96}, {1000000, 96},  // none, or nothing a picture means
    };
    for (const Case& c : cases)
        EXPECT_NEAR(print::dotsPerInch(c.dpm), c.dpi, 1e-9) << c.dpm;
    EXPECT_EQ(print::printPixels(QSizeF(25.4, 50.8), 600), QSize(300, 600)) << "at most 300 to the inch";
    EXPECT_EQ(print::printPixels(QSizeF(25.4, 50.8), 100), QSize(100, 200));
}

TEST(PictureFile, WhatCannotBeReadSaysWhy)
{
    QTemporaryDir dir;
    EXPECT_EQ(print::readPicture(dir.filePath("none.jpg"), QSize(10, 10)).error, PictureError::Missing);
    EXPECT_EQ(print::readPicture(dir.path(), QSize(10, 10)).error, PictureError::Missing);
    QFile text(dir.filePath("notes.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_EQ(print::readPicture(text.fileName(), QSize(10, 10)).error, PictureError::InvalidFormat);
}

// A scan of 12000 x 12000 pixels (576 MB decoded whole) is decoded into the
// size asked for a row at a time: the memory it takes stays far below the
// whole picture, and the result is the picture, fitted and in its colours.
// An interlaced scan shrinks the same way.
TEST(PictureFile, LargeScanDecodedAtTheSizeAskedFor)
{
    QTemporaryDir dir;
    struct Case {
        QSize pixels;
        bool interlaced;
        QSize fit, expected;
    } const cases[] = {
        {{12000, 12000}, false, {1200, 900}, {900, 900}},
        {{3000, 2000}, true, {600, 600}, {600, 400}},
        {{3000, 2000}, true, {2900, 1990}, {2900, 1933}},  // less than half: rows of the last pass repeated
        {{300, 200}, true, {800, 600}, {300, 200}},        // small enough: whole, never enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(c.pixels.width()).arg(c.pixels.height()).arg(c.interlaced).toStdString());
        const QString path = dir.filePath("scan.png");
        ASSERT_TRUE(test::writeScanPng(path, {c.pixels, c.interlaced}));
        const bool measured = c.pixels.width() >= 12000 && resetPeakMemory();
        const std::optional<long> before = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        const Picture pic = print::readPicture(path, c.fit);
        const qint64 ms = clock.elapsed();
        const std::optional<long> peak = statusKb("VmHWM:");
        ASSERT_EQ(pic.error, PictureError::None);
        EXPECT_EQ(pic.pixels, c.pixels);
        EXPECT_EQ(pic.image.size(), c.expected);
        expectRedThenBlue(pic.image);
        if (measured && before && peak) {
            const long grownMb = (*peak - *before) / 1024;
            std::printf("decoded in %lld ms, memory grew by at most %ld MB\n", static_cast<long long>(ms), grownMb);
            EXPECT_LT(grownMb, 60) << "the whole scan is 576 MB";
        }
        EXPECT_EQ(print::readPictureSize(path).pixels, c.pixels) << "from the header alone";
    }
}

// A picture is turned as its file says: the photograph of a camera held
// upright (orientation 6) stands upright, its natural size the turned one,
// in the picture decoded small and in the size read alone.
TEST(PictureFile, TurnedAsTheFileSays)
{
    QTemporaryDir dir;
    enum Side { Left, Right, Top, Bottom };
    struct Case {
        int orientation;
        QSize natural;
        Side red;  // where the red half of the sensor's picture shows
    } const cases[] = {
        {1, {4000, 2000}, Left},
        {3, {4000, 2000}, Right},
        {6, {2000, 4000}, Top},
        {8, {2000, 4000}, Bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(c.orientation));
        ASSERT_TRUE(test::writeCameraJpeg(path, QSize(4000, 2000), test::Density::Dpi, 200, c.orientation));
        const Picture pic = print::readPicture(path, QSize(300, 300));
        ASSERT_EQ(pic.error, PictureError::None);
        EXPECT_EQ(pic.pixels, c.natural);
        EXPECT_EQ(pic.turned, c.orientation != 1);
        EXPECT_EQ(pic.image.size(), c.natural.scaled(300, 300, Qt::KeepAspectRatio));
        EXPECT_NEAR(pic.sizeMm().height(), c.natural.height() / 200.0 * 25.4, 1e-9);
        const QImage& img = pic.image;
        const QPoint at[] = {{img.width() / 4, img.height() / 2}, {img.width() * 3 / 4, img.height() / 2},
                             {img.width() / 2, img.height() / 4}, {img.width() / 2, img.height() * 3 / 4}};
        const bool upright = c.red == Top || c.red == Bottom;
        const QPoint red = at[c.red];
        const QPoint blue = at[upright ? (c.red == Top ? Bottom : Top) : (c.red == Left ? Right : Left)];
        EXPECT_GT(img.pixelColor(red).red(), 150);
        EXPECT_GT(img.pixelColor(blue).blue(), 150);
        EXPECT_EQ(print::readPictureSize(path).pixels, c.natural);
    }
}

// A PNG whose header promises 12600 x 12600 pixels and whose data stops
// after a few rows cannot be read, as a file of no known format, not a
// failure of the disk.
TEST(PictureFile, PngCutShortCannotBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.png");
    ASSERT_TRUE(test::writeScanPng(path, {QSize(12600, 12600), false, 40}));
    for (const QSize fit : {QSize(800, 600), QSize(100, 100)})
        EXPECT_EQ(print::readPicture(path, fit).error, PictureError::InvalidFormat) << fit.width();
}
