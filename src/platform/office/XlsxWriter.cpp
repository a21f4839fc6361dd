#include "platform/office/XlsxWriter.h"

#include "platform/os/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <clocale>
#include <locale.h>
#include <unistd.h>

namespace vantor::office {

namespace {

// The C locale's numbers on the process's other categories (as they stand
// when the first workbook is written).
locale_t cNumericLocale()
{
    static const locale_t c = [] {
        locale_t base = duplocale(LC_GLOBAL_LOCALE);
        locale_t numeric = base ? newlocale(LC_NUMERIC_MASK, "C", base) : nullptr;
        if (!numeric) {
            if (base)
                freelocale(base);
            // Every category the C locale's: numbers as the file format
            // spells them all the same.
            numeric = newlocale(LC_ALL_MASK, "C", nullptr);
        }
        return numeric;
    }();
    return c;
}

// How many scopes this thread is in, and the locale it had before the first.
thread_local int numbersDepth = 0;
thread_local locale_t numbersBefore = nullptr;

// A workbook being packed (workbook_close: the sheet's rows gathered into
// its part and every part compressed into the zip) on a thread of its own.
// The library gives no way to break that off, so a stopped save leaves the
// thread to run to its end: the thread then removes the file it wrote, which
// never had more than its temporary name.
struct Packing {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;       // workbook_close returned
    bool abandoned = false;  // nobody waits for it: its file goes when it ends
    lxw_error rc = LXW_NO_ERROR;
    std::string temp;        // the file it writes
    std::atomic<pid_t> thread{0};
};

// The packings under way, for the program's end: their files go with it.
// Never destroyed, so a packing that ends while the program ends finds it.
struct Packings {
    std::mutex mutex;
    std::set<std::shared_ptr<Packing>> running;
};

Packings& packings()
{
    static auto* all = new Packings;
    return *all;
}

// At the end of the program a packing still under way is cut off with it:
// its file is removed first (the thread goes on writing to a file no name
// leads to, until the process is gone).
void removeUnfinishedPackings()
{
    Packings& all = packings();
    const std::lock_guard lock(all.mutex);
    for (const auto& p : all.running)
        ::unlink(p->temp.c_str());
}

void startPacking(lxw_workbook* book, const std::shared_ptr<Packing>& packing)
{
    static std::once_flag atEnd;
    std::call_once(atEnd, [] { std::atexit(removeUnfinishedPackings); });
    {
        const std::lock_guard lock(packings().mutex);
        packings().running.insert(packing);
    }
    auto pack = [book, packing] {
        packing->thread = ::gettid();
        lxw_error rc = LXW_NO_ERROR;
        {
            const XlsxNumberScope numbers;
            rc = workbook_close(book);
        }
        bool abandoned = false;
        {
            const std::lock_guard lock(packing->mutex);
            packing->done = true;
            packing->rc = rc;
            abandoned = packing->abandoned;
        }
        packing->ended.notify_all();
        const std::lock_guard lock(packings().mutex);
        if (abandoned)
            ::unlink(packing->temp.c_str());
        packings().running.erase(packing);
    };
    try {
        std::thread(pack).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: packed here, and not to be stopped.
        std::fprintf(stderr, "Vantor: the workbook is packed without a thread of its own: %s\n", e.what());
        pack();
    }
}

}  // namespace

XlsxNumberScope::XlsxNumberScope()
{
    if (numbersDepth++ == 0) {
        const locale_t c = cNumericLocale();
        numbersBefore = c ? uselocale(c) : nullptr;
    }
}

XlsxNumberScope::~XlsxNumberScope()
{
    if (--numbersDepth == 0 && numbersBefore) {
        uselocale(numbersBefore);
        numbersBefore = nullptr;
    }
}

namespace {

std::function<void()>& packingHook()
{
    static std::function<void()> hook;
    return hook;
}

// The bytes the thread `tid` of this process has read so far ("rchar" of
// its I/O account); -1 when the system does not say.
qint64 bytesReadBy(pid_t tid)
{
    if (tid <= 0)
        return -1;
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/task/%d/io", int(tid));
    FILE* f = std::fopen(name, "re");
    if (!f)
        return -1;
    long long read = -1;
    if (std::fscanf(f, "rchar: %lld", &read) != 1)
        read = -1;
    std::fclose(f);
    return read;
}

}  // namespace

void setPackingHook(std::function<void()> hook) { packingHook() = std::move(hook); }

int packingsUnderWay()
{
    const std::lock_guard lock(packings().mutex);
    return int(packings().running.size());
}

XlsxWriter::XlsxWriter(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo target(path_);
    tempPath_ = os::temporaryNameBeside(path_);
    const QByteArray tmpDir = QFile::encodeName(target.absolutePath());
    const XlsxNumberScope numbers;
    lxw_workbook_options options{};
    // Each row goes to a temporary file as the next one begins: the
    // memory taken does not grow with the sheet.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    book_ = workbook_new_opt(QFile::encodeName(tempPath_).constData(), &options);
    if (book_)
        sheet_ = workbook_add_worksheet(book_, nullptr);
    if (!book_ || !sheet_)
        firstError_ = QStringLiteral("The workbook could not be started.");
}

XlsxWriter::~XlsxWriter()
{
    if (!closed_ && book_) {
        // A workbook never saved (a copy stopped, a failure) is let go
        // without writing it: the rows written so far are in the sheet's
        // temporary file, which the library leaves open when it frees the
        // workbook unwritten.
        const XlsxNumberScope numbers;
        if (sheet_ && sheet_->optimize_tmpfile) {
            std::fclose(sheet_->optimize_tmpfile);
            sheet_->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(book_);
        QFile::remove(tempPath_);
    }
}

lxw_format* XlsxWriter::formatFor(const XlsxCellFormat& f)
{
    if (!f.bold && f.fontSize <= 0 && !f.fill.isValid() && f.numberFormat.isEmpty())
        return nullptr;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(f.bold)
                            .arg(f.fontSize)
                            .arg(f.fill.isValid() ? f.fill.name() : QString(), f.numberFormat);
    auto it = formats_.find(key);
    if (it != formats_.end())
        return *it;
    lxw_format* fmt = workbook_add_format(book_);
    if (f.bold)
        format_set_bold(fmt);
    if (f.fontSize > 0)
        format_set_font_size(fmt, f.fontSize);
    if (f.fill.isValid()) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, lxw_color_t((f.fill.red() << 16) | (f.fill.green() << 8) | f.fill.blue()));
    }
    if (!f.numberFormat.isEmpty())
        format_set_num_format(fmt, f.numberFormat.toUtf8().constData());
    formats_.insert(key, fmt);
    return fmt;
}

bool XlsxWriter::cellFits(int row, int column)
{
    if (!sheet_ || closed_)
        return false;
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns) {
        if (firstError_.isEmpty())
            firstError_ = QStringLiteral("The list does not fit on one worksheet.");
        return false;
    }
    return true;
}

void XlsxWriter::noteError(int rc)
{
    if (rc != LXW_NO_ERROR && firstError_.isEmpty())
        firstError_ =
            QStringLiteral("A cell could not be written: %1").arg(QString::fromUtf8(lxw_strerror(lxw_error(rc))));
}

void XlsxWriter::setText(int row, int column, const QString& text, const XlsxCellFormat& format)
{
    if (!cellFits(row, column))
        return;
    const QByteArray utf8 = text.left(MaxCellText).toUtf8();
    const XlsxNumberScope numbers;
    noteError(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), utf8.constData(), formatFor(format)));
}

bool XlsxWriter::setNumber(int row, int column, double value, const XlsxCellFormat& format)
{
    if (!std::isfinite(value))
        return false;
    const XlsxNumberScope numbers;
    if (cellFits(row, column))
        noteError(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value, formatFor(format)));
    return true;
}

bool XlsxWriter::setDate(int row, int column, const QDate& date, const XlsxCellFormat& format)
{
    // A spreadsheet counts days from 1900; the year has four digits.
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
        return false;
    if (!cellFits(row, column))
        return true;
    XlsxCellFormat shown = format;
    if (shown.numberFormat.isEmpty())
        shown.numberFormat = QStringLiteral("yyyy-mm-dd");
    lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0.0};
    const XlsxNumberScope numbers;
    noteError(worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(column), &when, formatFor(shown)));
    return true;
}

void XlsxWriter::setColumnWidth(int column, double width)
{
    if (!sheet_ || closed_ || column < 0 || column >= MaxColumns)
        return;
    const XlsxNumberScope numbers;
    worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

bool XlsxWriter::save(QString* error, const XlsxSaveControl& control)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        QFile::remove(tempPath_);
        return false;
    };
    if (closed_)
        return fail(QStringLiteral("The workbook was already saved."));
    if (!book_)
        return fail(firstError_);
    if (control.stop && *control.stop) {
        stopped_ = true;
        return fail(QStringLiteral("The workbook was not written: it was stopped."));
    }
    // What broken-off writings of this workbook left beside it goes first.
    os::removeLeftoversOf(path_);

    // The packing reads the sheet's rows twice: once gathering them into the
    // sheet's part, once compressing that part.
    qint64 rowBytes = 0;
    if (sheet_ && sheet_->optimize_tmpfile && std::fflush(sheet_->optimize_tmpfile) == 0)
        rowBytes = qint64(std::ftell(sheet_->optimize_tmpfile));
    const qint64 expected = 2 * rowBytes + (64 << 10);

    closed_ = true;
    auto packing = std::make_shared<Packing>();
    packing->temp = QFile::encodeName(tempPath_).toStdString();
    startPacking(book_, packing);
    book_ = nullptr;
    if (packingHook())
        packingHook()();
    lxw_error rc = LXW_NO_ERROR;
    {
        std::unique_lock lock(packing->mutex);
        while (!packing->done) {
            if (control.stop && *control.stop) {
                // Left to end by itself; its file goes then.
                packing->abandoned = true;
                stopped_ = true;
                lock.unlock();
                if (error)
                    *error = QStringLiteral("The workbook was not written: it was stopped.");
                return false;
            }
            lock.unlock();
            if (control.progress) {
                const qint64 read = bytesReadBy(packing->thread);
                if (read >= 0)
                    control.progress(int(std::min<qint64>(99, read * 100 / expected)));
            }
            lock.lock();
            packing->ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return packing->done; });
        }
        rc = packing->rc;
    }
    if (control.progress)
        control.progress(100);
    if (!firstError_.isEmpty())
        return fail(firstError_);
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                        .arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    if (control.stop && *control.stop) {
        stopped_ = true;
        return fail(QStringLiteral("The workbook was not written: it was stopped."));
    }
    // On the disk before it takes the target's name.
    {
        QFile written(tempPath_);
        if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
            return fail(QStringLiteral("The workbook \"%1\" could not be written.").arg(path_));
    }
    QString why;
    if (!os::renameOver(tempPath_, path_, &why))
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2").arg(path_, why));
    return true;
}

}  // namespace vantor::office
