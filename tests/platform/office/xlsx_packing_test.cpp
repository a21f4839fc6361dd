// The workbook's packing in vantor-xlsx: beside threads that hold the C
// library's locks, from cells it checks as input from outside, with nothing
// of the program's but what it needs.

#include "helpers/xlsx/XlsxRecords.h"
#include "platform/office/XlsxWriter.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantor;
using namespace vantor::office;

namespace {

// What is in `dir` beside `keep`, hidden files included.
QStringList filesBeside(const QTemporaryDir& dir, const QStringList& keep = {})
{
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : keep)
        left.removeAll(name);
    return left;
}

}  // namespace

// Another thread converting local times holds the C library's time-zone
// lock most of the time; the packing, which reads the clock in UTC for the
// workbook's properties, must never wait for a lock taken before it began.
// Each save is guarded against a hang (stopped after 30 s, then counted).
TEST(XlsxPacking, SavesBesideAThreadConvertingLocalTimesNeverHang)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("times.xlsx");
    std::atomic<bool> done{false};
    std::atomic<long> conversions{0};
    std::thread clock([&] {
        std::time_t now = std::time(nullptr);
        while (!done) {
            std::tm local{};
            localtime_r(&now, &local);
            now = std::mktime(&local) + 1;
            ++conversions;
        }
    });
    int hung = 0;
    for (int i = 0; i < 1000 && hung == 0; ++i) {
        XlsxWriter book(path);
        book.setText(0, 0, QStringLiteral("Save %1").arg(i));
        book.setDate(1, 0, QDate(2024, 10, 9));
        std::atomic<bool> stop{false};
        QElapsedTimer since;
        since.start();
        XlsxSaveControl control;
        control.stop = &stop;
        control.progress = [&](int) {
            if (since.elapsed() > 30000)
                stop = true;
        };
        QString error;
        const bool saved = book.save(&error, control);
        if (book.stopped()) {
            ++hung;
            ADD_FAILURE() << "save " << i << " hung";
        } else {
            ASSERT_TRUE(saved) << "save " << i << ": " << error.toStdString();
        }
    }
    done = true;
    clock.join();
    EXPECT_EQ(hung, 0);
    EXPECT_GT(conversions.load(), 0);
    const auto sheet = test::readXlsx(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    EXPECT_EQ(sheet.text("A1"), "Save 999");
    EXPECT_FALSE(sheet.cells.value("A2").isString);
    EXPECT_EQ(filesBeside(dir, {"times.xlsx"}), QStringList());
}

// Cells that are not as the program wrote them (the file of cells damaged
// or cut short under it) end the packing with a clear message: the program
// goes on, and nothing is written or left.
TEST(XlsxPacking, DamagedCellsEndThePackingWithAMessageAndLeaveNothing)
{
    namespace r = xlsxrecords;
    auto stream = [](const std::function<void(r::RecordWriter&)>& records) {
        std::string bytes;
        r::RecordWriter w(bytes);
        w.beginning();
        records(w);
        return bytes;
    };
    // What a case does to the file as the writer made it.
    using Change = std::function<std::string(const std::string& written)>;
    auto replaced = [&](const std::function<void(r::RecordWriter&)>& records) -> Change {
        const std::string bytes = stream(records);
        return [bytes](const std::string&) { return bytes; };
    };
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut inside a record", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"cut inside its end record", [](const std::string& s) { return s.substr(0, s.size() - 1); }},
        {"without its end record", [](const std::string& s) { return s.substr(0, s.size() - r::kEndRecord); }},
        {"more after its end", [](const std::string& s) { return s + "T"; }},
        {"another beginning", [](const std::string& s) { return "VXLSREC9" + s.substr(r::kBeginning.size()); }},
        {"a record of no known type", replaced([](r::RecordWriter& w) {
             w.head('Z', 0);
             w.end(1);
         })},
        {"a length beyond any record", replaced([](r::RecordWriter& w) { w.head(r::Text, 0xFFFFFFFFu); })},
        {"a number record of a text's size", replaced([](r::RecordWriter& w) {
             w.head(r::Number, r::kCellHead + 9);
             w.u32(0), w.u32(0), w.u32(0), w.f64(1), w.u8(0);
             w.end(1);
         })},
        {"a row outside the sheet", replaced([](r::RecordWriter& w) {
             w.text(r::kMaxRows, 0, 0, "x");
             w.end(1);
         })},
        {"a column outside the sheet", replaced([](r::RecordWriter& w) {
             w.number(0, r::kMaxColumns, 0, 1);
             w.end(1);
         })},
        {"a row before the one under way", replaced([](r::RecordWriter& w) {
             w.text(5, 0, 0, "later");
             w.text(4, 0, 0, "earlier");
             w.end(2);
         })},
        {"a format not defined", replaced([](r::RecordWriter& w) {
             w.format(true, 0, false, 0, "");
             w.number(0, 0, 2, 1);
             w.end(2);
         })},
        {"a text that is no UTF-8", replaced([](r::RecordWriter& w) {
             w.text(0, 0, 0, "Hill\xC3\x28side");
             w.end(1);
         })},
        {"a surrogate in the text", replaced([](r::RecordWriter& w) {
             w.text(0, 0, 0, "\xED\xA0\x80");
             w.end(1);
         })},
        {"a day that is none", replaced([](r::RecordWriter& w) {
             w.date(0, 0, 0, 2023, 2, 29);
             w.end(1);
         })},
        {"a day before 1900", replaced([](r::RecordWriter& w) {
             w.date(0, 0, 0, 1899, 12, 31);
             w.end(1);
         })},
        {"a number that is none", replaced([](r::RecordWriter& w) {
             w.number(0, 0, 0, std::nan(""));
             w.end(1);
         })},
        {"a width that is none", replaced([](r::RecordWriter& w) {
             w.width(0, -1);
             w.end(1);
         })},
        {"a fill beyond the colours", replaced([](r::RecordWriter& w) {
             w.format(false, 0, true, 0x1000000, "");
             w.end(1);
         })},
        {"an end that miscounts", replaced([](r::RecordWriter& w) {
             w.text(0, 0, 0, "x");
             w.end(2);
         })},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.xlsx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool changed = false;
        setCellsHook([&](int fd) {
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            std::string written(std::size_t(st.st_size), '\0');
            ASSERT_EQ(::pread(fd, written.data(), written.size(), 0), st.st_size);
            const std::string bytes = c.change(written);
            ASSERT_EQ(::ftruncate(fd, 0), 0);
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
            changed = true;
        });
        XlsxWriter book(path);
        book.setText(0, 0, QStringLiteral("Hillside"), XlsxCellFormat{true, 14, QColor(Qt::gray), QString()});
        book.setDate(1, 0, QDate(2024, 10, 9));
        book.setNumber(1, 1, 2.5);
        book.setColumnWidth(0, 20);
        QString error;
        const bool saved = book.save(&error);
        setCellsHook({});
        EXPECT_TRUE(changed);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(book.stopped());
        EXPECT_EQ(error, QStringLiteral("The workbook \"%1\" could not be written: the cells handed to its packing "
                                        "were damaged.")
                             .arg(path));
        EXPECT_EQ(filesBeside(dir), QStringList());
    }
    // The same cells as they were written make a whole workbook.
    XlsxWriter book(path);
    book.setText(0, 0, QStringLiteral("Hillside"), XlsxCellFormat{true, 14, QColor(Qt::gray), QString()});
    book.setDate(1, 0, QDate(2024, 10, 9));
    QString error;
    ASSERT_TRUE(book.save(&error)) << error.toStdString();
    EXPECT_EQ(test::readXlsx(path).text("A1"), "Hillside");
}

// What the program checks itself, with the messages it always gave: a cell
// of a row already written out, one outside the sheet.
TEST(XlsxPacking, CellsOutOfOrderOrOutsideTheSheetAreReportedBySave)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        std::function<void(XlsxWriter&)> cells;
        QString said;
    } cases[] = {
        {"an earlier row",
         [](XlsxWriter& b) {
             b.setText(3, 0, "later");
             b.setNumber(2, 0, 1);
         },
         "A cell could not be written: Worksheet row or column index out of range."},
        {"below the sheet", [](XlsxWriter& b) { b.setText(XlsxWriter::MaxRows, 0, "x"); },
         "The list does not fit on one worksheet."},
        {"right of the sheet", [](XlsxWriter& b) { b.setDate(0, XlsxWriter::MaxColumns, QDate(2024, 1, 1)); },
         "The list does not fit on one worksheet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XlsxWriter book(dir.filePath("book.xlsx"));
        c.cells(book);
        QString error;
        EXPECT_FALSE(book.save(&error));
        EXPECT_EQ(error, c.said);
        EXPECT_EQ(filesBeside(dir), QStringList());
    }
}

// The packing gets standard input (the cells), output and errors, and no
// other descriptor of the program's: a file the program holds open (here
// one opened without close-on-exec) is not the helper's to hold.
TEST(XlsxPacking, ThePackingHoldsNoDescriptorOfTheProgram)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    const int open = ::open(QFile::encodeName(marker).constData(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(open, 0);
    bool seen = false;
    // A larger list each time, until the packing is looked at while it runs.
    for (int rows = 20000; !seen && rows <= 2000000; rows *= 4) {
        QStringList held;
        setPackingHook([&] {
            // The packing is the child of this thread.
            QFile children(QStringLiteral("/proc/self/task/%1/children").arg(::gettid()));
            ASSERT_TRUE(children.open(QIODevice::ReadOnly));
            const QByteArray pid = children.readAll().trimmed();
            ASSERT_FALSE(pid.isEmpty());
            const QString fds = QStringLiteral("/proc/%1/fd").arg(QString::fromLatin1(pid));
            for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System))
                held << fd + "=" + QFile::symLinkTarget(fds + "/" + fd);
            seen = !held.isEmpty();
        });
        XlsxWriter book(dir.filePath("book.xlsx"));
        for (int r = 0; r < rows; ++r)
            book.setText(r, 0, QStringLiteral("Hillside %1").arg(r));
        QString error;
        const bool saved = book.save(&error);
        setPackingHook({});
        ASSERT_TRUE(saved) << error.toStdString();
        if (seen) {
            EXPECT_FALSE(held.join(' ').contains(marker)) << held.join(' ').toStdString();
            EXPECT_TRUE(held.contains("1=/dev/null")) << held.join(' ').toStdString();
            EXPECT_TRUE(held.join(' ').contains("0=")) << held.join(' ').toStdString();
        }
    }
    ::close(open);
    EXPECT_TRUE(seen) << "the packing was never seen running";
}
