// vantor-xlsx: packs a one-sheet workbook with libxlsxwriter in a process of
// its own, so that the program never runs the library's packing beside its
// other threads (and a stop can end it at once).
//
//   vantor-xlsx <workbook> <folder for the library's temporary files> <program's pid>
//
// The cells come on standard input as the records of XlsxRecords.h, written
// by the program into a file of its own. They are read as input from
// outside: every size, number and text is checked before the library sees
// it, and anything not as the program writes it (a record cut short, one of
// no known type or size, a cell outside the sheet or before the row under
// way, a format not defined, a text that is no UTF-8, a stream that ends
// without its end record, or goes on after it) ends the helper with
// kExitDamaged, the workbook unwritten. Otherwise the cells are replayed in
// order in the library's constant-memory mode (each row written out as the
// next begins) and the helper ends with the library's first error code, 0
// when the workbook was written whole.
//
// It runs under the C locale (the library prints every number with the C
// runtime) and ends with the program: a program gone before it began, or
// while it runs, takes it along.

#include "XlsxRecords.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace vantor::xlsxrecords;

// Standard input read in large pieces.
class Input {
public:
    // False when the input ends (or fails) before `n` bytes.
    bool take(char* into, std::size_t n)
    {
        while (n > 0) {
            if (at_ == size_ && !refill())
                return false;
            const std::size_t piece = std::min(n, size_ - at_);
            std::memcpy(into, buffer_.data() + at_, piece);
            at_ += piece;
            into += piece;
            n -= piece;
        }
        return true;
    }
    // Whether nothing at all is left.
    bool ended() { return at_ == size_ && !refill(); }

private:
    bool refill()
    {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            at_ = 0;
            size_ = std::size_t(got);
            return true;
        }
    }
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::size_t at_ = 0, size_ = 0;
};

// A record's bytes, read field by field.
class Fields {
public:
    explicit Fields(const std::string& bytes) : bytes_(bytes) {}
    std::uint8_t u8() { return std::uint8_t(bytes_[at_++]); }
    std::uint16_t u16()
    {
        const std::uint16_t low = u8();
        return std::uint16_t(low | (std::uint16_t(u8()) << 8));
    }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | (std::uint32_t(u16()) << 16);
    }
    std::uint64_t u64()
    {
        const std::uint64_t low = u32();
        return low | (std::uint64_t(u32()) << 32);
    }
    double f64()
    {
        const std::uint64_t bits = u64();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The bytes left.
    std::string rest() const { return bytes_.substr(at_); }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool isUtf8(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80)
            continue;
        int more = 0;
        // The second byte's range (narrower after some first bytes).
        unsigned min2 = 0x80, max2 = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                min2 = 0xA0;
            else if (c == 0xED)
                max2 = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                min2 = 0x90;
            else if (c == 0xF4)
                max2 = 0x8F;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const unsigned b = *p++;
            if (i == 0 ? (b < min2 || b > max2) : (b < 0x80 || b > 0xBF))
                return false;
        }
    }
    return true;
}

bool isDay(int year, int month, int day)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The sizes a record of each type may have: [least, most].
bool sizeFits(std::uint8_t type, std::uint32_t length)
{
    switch (type) {
    case Format:
        return length >= 14 && length <= 14 + kMaxNumberFormatBytes;
    case Width:
        return length == 12;
    case Text:
        return length >= kCellHead && length <= kCellHead + kMaxTextBytes;
    case Number:
        return length == kCellHead + 8;
    case Date:
        return length == kCellHead + 4;
    case End:
        return length == 8;
    default:
        return false;
    }
}

class Replay {
public:
    Replay(lxw_workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}

    // kExitDamaged, the library's first error code, or 0 once the end
    // record is read with nothing after it.
    int run(Input& in)
    {
        std::string beginning(kBeginning.size(), '\0');
        if (!in.take(beginning.data(), beginning.size()) || beginning != kBeginning)
            return kExitDamaged;
        std::string payload;
        for (std::uint64_t records = 0;; ++records) {
            char head[kRecordHead];
            if (!in.take(head, sizeof head))
                return kExitDamaged;
            const auto type = std::uint8_t(head[0]);
            std::uint32_t length = 0;
            for (int i = 4; i >= 1; --i)
                length = (length << 8) | std::uint8_t(head[i]);
            if (!sizeFits(type, length))
                return kExitDamaged;
            payload.resize(length);
            if (!in.take(payload.data(), length))
                return kExitDamaged;
            Fields f(payload);
            if (type == End)
                return f.u64() == records && in.ended() ? 0 : kExitDamaged;
            const int rc = type == Format ? format(f) : type == Width ? width(f) : cell(type, f);
            if (rc != 0)
                return rc;
        }
    }

private:
    int format(Fields& f)
    {
        const bool bold = f.u8() != 0;
        const double size = f.f64();
        const bool filled = f.u8() != 0;
        const std::uint32_t rgb = f.u32();
        const std::string numberFormat = f.rest();
        if (formats_.size() >= kMaxFormats || !(size == 0 || (size >= 1 && size <= kMaxFontSize)) ||
            rgb > 0xFFFFFF || !isUtf8(numberFormat))
            return kExitDamaged;
        lxw_format* fmt = workbook_add_format(book_);
        if (!fmt)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        if (bold)
            format_set_bold(fmt);
        if (size > 0)
            format_set_font_size(fmt, size);
        if (filled) {
            format_set_pattern(fmt, LXW_PATTERN_SOLID);
            format_set_bg_color(fmt, lxw_color_t(rgb));
        }
        if (!numberFormat.empty())
            format_set_num_format(fmt, numberFormat.c_str());
        formats_.push_back(fmt);
        return 0;
    }

    int width(Fields& f)
    {
        const std::uint32_t column = f.u32();
        const double width = f.f64();
        if (column >= kMaxColumns || !(width >= 0 && width <= kMaxWidth))
            return kExitDamaged;
        return worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    }

    int cell(std::uint8_t type, Fields& f)
    {
        const std::uint32_t row = f.u32();
        const std::uint32_t column = f.u32();
        const std::uint32_t format = f.u32();
        // Rows in order: the library has written out every row before the
        // one under way.
        if (row >= kMaxRows || column >= kMaxColumns || format > formats_.size() || row < row_)
            return kExitDamaged;
        row_ = row;
        lxw_format* fmt = format == 0 ? nullptr : formats_[format - 1];
        switch (type) {
        case Text: {
            const std::string text = f.rest();
            if (!isUtf8(text))
                return kExitDamaged;
            return worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), text.c_str(), fmt);
        }
        case Number: {
            const double value = f.f64();
            if (!std::isfinite(value))
                return kExitDamaged;
            return worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value, fmt);
        }
        default: {
            const int year = f.u16();
            const int month = f.u8();
            const int day = f.u8();
            if (!isDay(year, month, day))
                return kExitDamaged;
            lxw_datetime when{year, month, day, 0, 0, 0.0};
            return worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(column), &when, fmt);
        }
        }
    }

    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    std::vector<lxw_format*> formats_;
    std::uint32_t row_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return kExitUsage;
    char* end = nullptr;
    const long program = std::strtol(argv[3], &end, 10);
    if (!*argv[1] || !*argv[2] || end == argv[3] || *end || program <= 1)
        return kExitUsage;
    // Ends with the program's thread that started it (which waits for it).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(program))
        return kExitOrphaned;
    std::setlocale(LC_ALL, "C");

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = argv[2];
    lxw_workbook* book = workbook_new_opt(argv[1], &options);
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, nullptr) : nullptr;
    if (!sheet)
        return LXW_ERROR_CREATING_TMPFILE;
    Input in;
    const int rc = Replay(book, sheet).run(in);
    if (rc != 0)
        return rc;  // unwritten: the program removes its file
    return int(workbook_close(book));
}
