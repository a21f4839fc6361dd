// Reading picture files at the size their use needs: photographs of today's
// cameras (45 and 100 million pixels) decoded small, the natural size from
// the file's own resolution or 96 dots per inch when it records none.

#include "platform/print/PictureFile.h"
#include "support/CameraPhoto.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
