#pragma once
// PNG files the size of a scanned page, made in the test itself with
// libpng a row at a time (a 12000 x 12000 scan is never held whole): left
// half red, right half blue, as the camera photographs are.

#include <QSize>
#include <QString>

namespace vantor::test {

struct ScanPng {
    QSize pixels;
    bool interlaced = false;
    // The rows written before the file is cut short (-1: every row and the
    // file's end), as a copy that stopped part way leaves it.
    int rowsWritten = -1;
};

// False when the file could not be written.
bool writeScanPng(const QString& path, const ScanPng& scan);

}  // namespace vantor::test
