#pragma once
// JPEG files the size of a camera's photographs, made in the test itself:
// left half red, right half blue, with or without a recorded resolution and
// an Exif orientation.
// The picture is built one byte a pixel (a colour table) and written as a
// colour JPEG, so a 100-megapixel photograph costs 100 MB while it is made.

#include <QSize>
#include <QString>

namespace vantor::test {

enum class Density {
    Dpi,        // a JFIF density in dots per inch (the `dpi` given)
    NoUnit,     // a JFIF segment with no unit: an aspect ratio, no resolution
    NoJfif,     // no JFIF segment at all (as many cameras write it)
};

// Writes the photograph to `path`; false when it could not be written.
// `orientation` 1 to 8 records an Exif orientation (6: the camera was held
// upright, turned a quarter to the right; the pixels stay as the sensor
// read them); 0 records none.
bool writeCameraJpeg(const QString& path, QSize pixels, Density density = Density::NoJfif, int dpi = 96,
                     int orientation = 0);

}  // namespace vantor::test
