#pragma once
// The cells of a one-sheet workbook as the program hands them to vantor-xlsx,
// the helper program that packs the workbook with libxlsxwriter: a stream of
// records in the order they were given (format definitions, column widths,
// text, number and date cells), after a fixed beginning and closed by an end
// record that counts them. Plain C++ (no Qt): the program writes the stream,
// the helper reads it back as input from outside (see its main.cpp).
//
// Every record is a type byte, the length of what follows (4 bytes) and that
// many bytes. Numbers are little-endian, doubles as their IEEE bits:
//   'F' format  bold u8, font size f64 (0: the default), filled u8, fill
//               colour u32 (0xRRGGBB), the number format's UTF-8 bytes (the
//               rest). The formats are numbered from 1 in the order defined;
//               0 in a cell is none.
//   'W' width   column u32, width f64 (characters)
//   'T' text    row u32, column u32, format u32, the text's UTF-8 bytes (the rest)
//   'N' number  row u32, column u32, format u32, value f64
//   'D' date    row u32, column u32, format u32, year u16, month u8, day u8
//   'E' end     the count of records before it, u64; nothing follows it

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantor::xlsxrecords {

inline constexpr std::string_view kBeginning{"VXLSREC1", 8};

enum Type : std::uint8_t {
    Format = 'F',
    Width = 'W',
    Text = 'T',
    Number = 'N',
    Date = 'D',
    End = 'E',
};

inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;
// A cell holds 32,767 characters of UTF-16; none takes more than 3 bytes
// of UTF-8 (a pair of surrogates, two characters, takes 4).
inline constexpr std::uint32_t kMaxTextBytes = 3 * 32767;
inline constexpr std::uint32_t kMaxNumberFormatBytes = 1024;
inline constexpr std::uint32_t kMaxFormats = 4000;
inline constexpr double kMaxWidth = 255;
inline constexpr double kMaxFontSize = 409;
// type and length
inline constexpr std::size_t kRecordHead = 5;
// row, column and format of a cell
inline constexpr std::uint32_t kCellHead = 12;
inline constexpr std::size_t kEndRecord = kRecordHead + 8;

// How vantor-xlsx ends besides the library's own outcome (0, or one of its
// error codes, all below 64).
inline constexpr int kExitDamaged = 100;    // the records are not as written here
inline constexpr int kExitUsage = 101;      // arguments it cannot use
inline constexpr int kExitOrphaned = 126;   // the program was gone before it began

// Appends records to a byte string.
class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out) {}

    void beginning() { out_.append(kBeginning); }
    void format(bool bold, double fontSize, bool filled, std::uint32_t rgb, std::string_view numberFormat)
    {
        head(Format, 1 + 8 + 1 + 4 + numberFormat.size());
        u8(bold);
        f64(fontSize);
        u8(filled);
        u32(rgb);
        out_.append(numberFormat);
    }
    void width(std::uint32_t column, double width)
    {
        head(Width, 4 + 8);
        u32(column);
        f64(width);
    }
    void text(std::uint32_t row, std::uint32_t column, std::uint32_t format, std::string_view utf8)
    {
        cell(Text, row, column, format, utf8.size());
        out_.append(utf8);
    }
    void number(std::uint32_t row, std::uint32_t column, std::uint32_t format, double value)
    {
        cell(Number, row, column, format, 8);
        f64(value);
    }
    void date(std::uint32_t row, std::uint32_t column, std::uint32_t format, int year, int month, int day)
    {
        cell(Date, row, column, format, 4);
        u16(std::uint16_t(year));
        u8(std::uint8_t(month));
        u8(std::uint8_t(day));
    }
    void end(std::uint64_t records)
    {
        head(End, 8);
        u64(records);
    }

    void head(std::uint8_t type, std::size_t length)
    {
        u8(type);
        u32(std::uint32_t(length));
    }
    void u8(std::uint8_t v) { out_.push_back(char(v)); }
    void u16(std::uint16_t v)
    {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    }
    void u64(std::uint64_t v)
    {
        u32(std::uint32_t(v));
        u32(std::uint32_t(v >> 32));
    }
    void f64(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }

private:
    void cell(Type type, std::uint32_t row, std::uint32_t column, std::uint32_t format, std::size_t rest)
    {
        head(type, kCellHead + rest);
        u32(row);
        u32(column);
        u32(format);
    }
    std::string& out_;
};

}  // namespace vantor::xlsxrecords
