/*
 * Writes a PNG of the given size a row at a time. One row of RGB bytes, left half red and right
 * half blue, is built once and written for every row of every pass, so the image is never held
 * whole. With rowsWritten set, the file stops after that many rows and lacks its end.
 */
#include "support/ScanPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vantor::test {

namespace {

// libpng's error jump lands here; nothing in this frame needs destroying.
bool writeRows(png_structp png, png_infop info, const ScanPng& scan, const unsigned char* row)
{
    // libpng jumps back here with a nonzero value on any error, so each failure from here on
    // returns false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(scan.pixels.width()), png_uint_32(scan.pixels.height()), 8,
                 PNG_COLOR_TYPE_RGB, scan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A file cut short keeps its rows uncompressed, so that they fill the
    // compressor's buffer and reach the file before it stops.
    png_set_compression_level(png, scan.rowsWritten < 0 ? 1 : 0);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // For Adam7 this gives 7 passes, and each pass is handed full rows that are all alike.
    const int passes = scan.interlaced ? png_set_interlace_handling(png) : 1;
    const int rows = scan.rowsWritten < 0 ? scan.pixels.height() : scan.rowsWritten;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < rows; ++y)
            png_write_row(png, row);
    if (scan.rowsWritten < 0)
        png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writeScanPng(const QString& path, const ScanPng& scan)
{
    std::vector<unsigned char> row(std::size_t(scan.pixels.width()) * 3);
    // For a width of 5, half is 2: columns 0 and 1 are red and columns 2 to 4 are blue.
    const int half = scan.pixels.width() / 2;
    for (int x = 0; x < scan.pixels.width(); ++x) {
        const bool left = x < half;
        row[std::size_t(x) * 3 + 0] = left ? 200 : 20;
        row[std::size_t(x) * 3 + 1] = 20;
        row[std::size_t(x) * 3 + 2] = left ? 20 : 200;
    }
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_init_io(png, file);
        ok = writeRows(png, info, scan, row.data());
    }
    // Null is passed for a struct that was not made, so one call frees whatever was created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The file is closed even when writing failed, and a failed close also makes the result false.
    return std::fclose(file) == 0 && ok;
}

}  // namespace vantor::test
