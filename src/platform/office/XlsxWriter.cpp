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

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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
// its part and every part compressed into the zip). The library gives no way
// to break that off, so it runs in a process of its own, forked from the
// thread of save(): a stop ends that process at once, and save() waits for
// it (it is reaped) before it removes the file the packing wrote. No packing
// outlives its save().
struct Packing {
    std::atomic<bool> stop{false};  // the program's end asks (stopPackings)
};

// The packings under way, for the program's end.
struct Packings {
    std::mutex mutex;
    std::condition_variable ended;
    std::set<std::shared_ptr<Packing>> running;
};

Packings& packings()
{
    static Packings all;
    return all;
}

// Notes a packing under way while it lives.
class PackingUnderWay {
public:
    PackingUnderWay() : packing_(std::make_shared<Packing>())
    {
        const std::lock_guard lock(packings().mutex);
        packings().running.insert(packing_);
    }
    ~PackingUnderWay()
    {
        {
            const std::lock_guard lock(packings().mutex);
            packings().running.erase(packing_);
        }
        packings().ended.notify_all();
    }
    PackingUnderWay(const PackingUnderWay&) = delete;
    PackingUnderWay& operator=(const PackingUnderWay&) = delete;
    bool stopAsked() const { return packing_->stop.load(); }

private:
    std::shared_ptr<Packing> packing_;
};

// The exit status of a packing whose program was gone before it began.
constexpr int kPackingOrphaned = 126;

// In the packing's process, straight after the fork: only this thread runs
// there. It ends with the program (a parent killed outright takes it along),
// ends as any process does on a signal (the program's own handlers are not
// its), and keeps no descriptor of the program but the sheet's rows (the
// register, the lock, the display are not its to hold), then packs the
// workbook and ends with the library's outcome, running nothing of the
// program's on its way out.
[[noreturn]] void packInThisProcess(lxw_workbook* book, int rowsFd, pid_t program)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program)
        ::_exit(kPackingOrphaned);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    if (rowsFd > 3)
        ::close_range(3, unsigned(rowsFd - 1), 0);
    ::close_range(unsigned(std::max(rowsFd, 2) + 1), ~0U, 0);
    lxw_error rc = LXW_NO_ERROR;
    {
        const XlsxNumberScope numbers;
        rc = workbook_close(book);
    }
    ::_exit(int(rc));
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

// The bytes the process `pid` has read so far ("rchar" of its I/O
// account); -1 when the system does not say.
qint64 bytesReadBy(pid_t pid)
{
    if (pid <= 0)
        return -1;
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/io", int(pid));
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

void stopPackings()
{
    std::unique_lock lock(packings().mutex);
    for (const auto& p : packings().running)
        p->stop = true;
    // Each save() ends its packing within some milliseconds of the ask.
    packings().ended.wait(lock, [] { return packings().running.empty(); });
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
    discardBook();
    if (!saved_)
        os::removeOwnFile(tempPath_);
}

void XlsxWriter::discardBook()
{
    if (!book_)
        return;
    // A workbook never packed here (a copy stopped, a failure, one packed in
    // a process of its own) is let go without writing it: the rows written
    // so far are in the sheet's temporary file, which the library leaves
    // open when it frees the workbook unwritten.
    const XlsxNumberScope numbers;
    if (sheet_ && sheet_->optimize_tmpfile) {
        std::fclose(sheet_->optimize_tmpfile);
        sheet_->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(book_);
    book_ = nullptr;
    sheet_ = nullptr;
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
        discardBook();
        // Through the call that tells the record of unfinished targets.
        os::removeOwnFile(tempPath_);
        return false;
    };
    auto stopped = [&] {
        stopped_ = true;
        return fail(QStringLiteral("The workbook was not written: it was stopped."));
    };
    if (closed_)
        return fail(QStringLiteral("The workbook was already saved."));
    if (!book_)
        return fail(firstError_);
    closed_ = true;
    if (control.stop && *control.stop)
        return stopped();
    // What broken-off writings of this workbook left beside it goes first.
    os::removeLeftoversOf(path_);

    // The packing reads the sheet's rows twice: once gathering them into the
    // sheet's part, once compressing that part.
    qint64 rowBytes = 0;
    int rowsFd = -1;
    if (sheet_ && sheet_->optimize_tmpfile && std::fflush(sheet_->optimize_tmpfile) == 0) {
        rowBytes = qint64(std::ftell(sheet_->optimize_tmpfile));
        rowsFd = ::fileno(sheet_->optimize_tmpfile);
    }
    const qint64 expected = 2 * rowBytes + (64 << 10);

    // The file the packing writes is made and held here, for as long as it
    // bears its temporary name: a sweep of leftovers (another copy of the
    // program starting) leaves it alone.
    int code = 0;
    const int held = os::createHeldFile(tempPath_, os::kNewFilePermissions, code);
    if (held < 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                        .arg(path_, os::writeFailureText(code, QFileInfo(path_).absolutePath(),
                                                         QFileInfo(path_).fileName(), tempPath_)));
    const std::unique_ptr<int, void (*)(int*)> heldOpen(new int(held), [](int* fd) {
        ::close(*fd);
        delete fd;
    });

    const PackingUnderWay underWay;
    const pid_t program = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        packInThisProcess(book_, rowsFd, program);
    if (pid < 0) {
        // No process to be had: packed here, and not to be stopped.
        std::fprintf(stderr, "Vantor: the workbook is packed without a process of its own: %s\n",
                     std::strerror(errno));
        lxw_error rc = LXW_NO_ERROR;
        {
            const XlsxNumberScope numbers;
            rc = workbook_close(book_);
        }
        book_ = nullptr;
        sheet_ = nullptr;
        if (rc != LXW_NO_ERROR)
            return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                            .arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    } else {
        if (packingHook())
            packingHook()();
        int status = 0;
        bool reaped = false;
        for (;;) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                break;
            }
            if (r < 0 && errno != EINTR)
                break;  // reaped by another: its outcome is not known
            if ((control.stop && *control.stop) || underWay.stopAsked()) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                // The packing has ended: what it wrote goes now.
                return stopped();
            }
            if (control.progress) {
                const qint64 read = bytesReadBy(pid);
                if (read >= 0)
                    control.progress(int(std::min<qint64>(99, read * 100 / expected)));
            }
            ::usleep(10000);
        }
        discardBook();
        if (!reaped)
            return fail(QStringLiteral("The workbook \"%1\" could not be written: its packing ended unseen.")
                            .arg(path_));
        if (WIFSIGNALED(status))
            return fail(QStringLiteral("The workbook \"%1\" could not be written: its packing was ended by "
                                       "signal %2.")
                            .arg(path_)
                            .arg(WTERMSIG(status)));
        const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (rc != LXW_NO_ERROR)
            return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                            .arg(path_, rc > 0 && rc < LXW_MAX_ERRNO
                                            ? QString::fromUtf8(lxw_strerror(lxw_error(rc)))
                                            : QStringLiteral("its packing ended with %1").arg(rc)));
    }
    if (control.progress)
        control.progress(100);
    if (!firstError_.isEmpty())
        return fail(firstError_);
    if (control.stop && *control.stop)
        return stopped();
    // On the disk before it takes the target's name.
    if (::fsync(held) != 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written.").arg(path_));
    QString why;
    if (!os::renameOver(tempPath_, path_, &why))
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2").arg(path_, why));
    saved_ = true;
    return true;
}

}  // namespace vantor::office
