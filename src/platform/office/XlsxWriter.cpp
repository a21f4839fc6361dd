#include "platform/office/XlsxWriter.h"

#include "helpers/xlsx/XlsxRecords.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"

#include <QFile>
#include <QFileInfo>

// Only for the library's own words for its error codes, which vantor-xlsx
// ends with: nothing of the library runs in the program.
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::office {

namespace {

using xlsxrecords::RecordWriter;

// The C locale's numbers on the process's other categories (as they stand
// when the first scope is made).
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

// A workbook being packed: vantor-xlsx replaying the cells into the library
// and packing the sheet's part and every other part into the zip. The
// library gives no way to break that off, so it runs in a process of its
// own: a stop ends that process at once, and save() waits for it (it is
// reaped) before it removes the file the packing wrote. No packing outlives
// its save().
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

constexpr char kPackingProgram[] = "vantor-xlsx";
// Records gathered before they are written to the file of cells.
constexpr std::size_t kCellsPiece = 1 << 20;
// About what a row and a cell take in the sheet's part, beyond their text.
constexpr qint64 kRowBytes = 40;
constexpr qint64 kCellBytes = 40;

// An unnamed file for the cells in `folder`, where the workbook is written
// (or, on a file system without unnamed files, the system's temporary
// folder): it is gone with its last descriptor, whatever ends the program.
// -1 with errno when it cannot be had.
int makeCellsFile(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    FILE* f = std::tmpfile();
    if (!f)
        return -1;
    const int kept = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 3);
    std::fclose(f);
    return kept;
}

// Starts vantor-xlsx (at `helper`) packing the workbook `book` from the
// file of cells `cells`: that file is its standard input, its output goes
// nowhere, its errors (the library's warnings) to the program's, and it
// gets no other descriptor of the program. Every signal is as by default
// and none is blocked. Only posix_spawn runs between the fork and the exec.
// The process, or -1 with the reason in `code`.
pid_t startPacking(const QByteArray& helper, const QByteArray& book, const QByteArray& tmpDir, int cells,
                   int& code)
{
    std::string program = std::to_string(::getpid());
    QByteArray helperArg = helper, bookArg = book, tmpDirArg = tmpDir;
    char* argv[] = {helperArg.data(), bookArg.data(), tmpDirArg.data(), program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if ((code = posix_spawn_file_actions_init(&actions)) != 0)
        return -1;
    if ((code = posix_spawnattr_init(&attributes)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    pid_t pid = -1;
    if ((code = posix_spawn_file_actions_adddup2(&actions, cells, STDIN_FILENO)) == 0 &&
        (code = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)) == 0 &&
        (code = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1)) == 0 &&
        (code = posix_spawnattr_setsigdefault(&attributes, &all)) == 0 &&
        (code = posix_spawnattr_setsigmask(&attributes, &none)) == 0 &&
        (code = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) == 0)
        code = posix_spawn(&pid, helper.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return code == 0 ? pid : -1;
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

std::function<void(int)>& cellsHook()
{
    static std::function<void(int)> hook;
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

void setCellsHook(std::function<void(int fd)> hook) { cellsHook() = std::move(hook); }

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
    tempPath_ = os::temporaryNameBeside(path_);
    cells_ = makeCellsFile(QFileInfo(path_).absolutePath());
    if (cells_ < 0) {
        firstError_ = QStringLiteral("The workbook could not be started.");
        return;
    }
    pending_.reserve(kCellsPiece + (64 << 10));
    RecordWriter(pending_).beginning();
}

XlsxWriter::~XlsxWriter()
{
    if (cells_ >= 0)
        ::close(cells_);
    if (!saved_)
        os::removeOwnFile(tempPath_);
}

bool XlsxWriter::flushCells()
{
    if (cells_ < 0)
        return false;
    int code = 0;
    if (!os::writeAll(cells_, pending_.data(), qint64(pending_.size()), code)) {
        if (firstError_.isEmpty())
            firstError_ = QStringLiteral("The workbook \"%1\" could not be written: %2")
                              .arg(path_, os::writeFailureText(code, QFileInfo(path_).absolutePath(),
                                                               QFileInfo(path_).fileName(), tempPath_));
        // Nothing more is taken: save() reports the failure.
        ::close(cells_);
        cells_ = -1;
        pending_.clear();
        return false;
    }
    cellsBytes_ += qint64(pending_.size());
    pending_.clear();
    return true;
}

std::uint32_t XlsxWriter::formatFor(const XlsxCellFormat& f)
{
    if (!f.bold && f.fontSize <= 0 && !f.fill.isValid() && f.numberFormat.isEmpty())
        return 0;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(f.bold)
                            .arg(f.fontSize)
                            .arg(f.fill.isValid() ? f.fill.name() : QString(), f.numberFormat);
    auto it = formats_.find(key);
    if (it != formats_.end())
        return *it;
    const double size = f.fontSize > 0 ? std::clamp(f.fontSize, 1.0, xlsxrecords::kMaxFontSize) : 0;
    const std::uint32_t rgb =
        f.fill.isValid() ? std::uint32_t((f.fill.red() << 16) | (f.fill.green() << 8) | f.fill.blue()) : 0;
    // The library keeps 127 bytes of a number format.
    const QByteArray numberFormat = f.numberFormat.left(255).toUtf8();
    RecordWriter(pending_).format(f.bold, size, f.fill.isValid(), rgb,
                                  {numberFormat.constData(), std::size_t(numberFormat.size())});
    ++records_;
    const std::uint32_t number = std::uint32_t(formats_.size()) + 1;
    formats_.insert(key, number);
    return number;
}

bool XlsxWriter::cellFits(int row, int column)
{
    if (!open())
        return false;
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns) {
        if (firstError_.isEmpty())
            firstError_ = QStringLiteral("The list does not fit on one worksheet.");
        return false;
    }
    // Each row is written out as the next begins: one before it is out of
    // reach, as the library says.
    if (row < row_) {
        if (firstError_.isEmpty())
            firstError_ = QStringLiteral("A cell could not be written: %1")
                              .arg(QString::fromUtf8(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)));
        return false;
    }
    return true;
}

void XlsxWriter::noteCell(int row, qint64 sheetBytes)
{
    ++records_;
    if (row > row_ || sheetBytes_ == 0)
        sheetBytes_ += kRowBytes;
    row_ = row;
    sheetBytes_ += sheetBytes;
    if (pending_.size() >= kCellsPiece)
        flushCells();
}

void XlsxWriter::setText(int row, int column, const QString& text, const XlsxCellFormat& format)
{
    if (!cellFits(row, column))
        return;
    const QByteArray utf8 = text.left(MaxCellText).toUtf8();
    const std::uint32_t shown = formatFor(format);
    RecordWriter(pending_).text(std::uint32_t(row), std::uint32_t(column), shown,
                                {utf8.constData(), std::size_t(utf8.size())});
    noteCell(row, kCellBytes + utf8.size());
}

bool XlsxWriter::setNumber(int row, int column, double value, const XlsxCellFormat& format)
{
    if (!std::isfinite(value))
        return false;
    if (cellFits(row, column)) {
        const std::uint32_t shown = formatFor(format);
        RecordWriter(pending_).number(std::uint32_t(row), std::uint32_t(column), shown, value);
        noteCell(row, kCellBytes);
    }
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
    const std::uint32_t number = formatFor(shown);
    RecordWriter(pending_).date(std::uint32_t(row), std::uint32_t(column), number, date.year(), date.month(),
                                date.day());
    noteCell(row, kCellBytes);
    return true;
}

void XlsxWriter::setColumnWidth(int column, double width)
{
    if (!open() || column < 0 || column >= MaxColumns || !std::isfinite(width))
        return;
    RecordWriter(pending_).width(std::uint32_t(column), std::clamp(width, 0.0, xlsxrecords::kMaxWidth));
    ++records_;
}

bool XlsxWriter::save(QString* error, const XlsxSaveControl& control)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        if (cells_ >= 0) {
            ::close(cells_);
            cells_ = -1;
        }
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
    if (cells_ < 0)
        return fail(firstError_);
    closed_ = true;
    if (control.stop && *control.stop)
        return stopped();
    if (!firstError_.isEmpty())
        return fail(firstError_);
    RecordWriter(pending_).end(records_);
    if (!flushCells())
        return fail(firstError_);
    // What broken-off writings of this workbook left beside it goes first.
    os::removeLeftoversOf(path_);
    const QString helper = os::helperProgram(QString::fromLatin1(kPackingProgram));
    if (helper.isEmpty())
        return fail(QStringLiteral("The workbook \"%1\" could not be written: the program that packs it, %2, "
                                   "is not installed with Vantor.")
                        .arg(path_, QString::fromLatin1(kPackingProgram)));

    // The file the packing writes is made and held here, for as long as it
    // bears its temporary name: a sweep of leftovers (another copy of the
    // program starting) leaves it alone. The packing writes it through its
    // name.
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

    if (cellsHook())
        cellsHook()(cells_);
    if (::lseek(cells_, 0, SEEK_SET) != 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                        .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    // The packing reads the cells, then the sheet's rows twice: once
    // gathering them into the sheet's part, once compressing that part.
    const qint64 expected = cellsBytes_ + 2 * sheetBytes_ + (64 << 10);

    const PackingUnderWay underWay;
    const pid_t pid = startPacking(QFile::encodeName(helper), QFile::encodeName(tempPath_),
                                   QFile::encodeName(QFileInfo(path_).absolutePath()), cells_, code);
    if (pid < 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: its packing could not be started: %2")
                        .arg(path_, QString::fromLocal8Bit(std::strerror(code))));
    // A descriptor that is readable once the packing has ended (none on an
    // older system: then the wait looks every 10 ms).
    const struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } ended{int(::syscall(SYS_pidfd_open, pid, 0))};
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
        // Woken as the packing ends, or after 10 ms to look at the stop.
        if (ended.fd >= 0) {
            pollfd end{ended.fd, POLLIN, 0};
            ::poll(&end, 1, 10);
        } else {
            ::usleep(10000);
        }
    }
    if (!reaped)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: its packing ended unseen.").arg(path_));
    if (WIFSIGNALED(status))
        return fail(QStringLiteral("The workbook \"%1\" could not be written: its packing was ended by "
                                   "signal %2.")
                        .arg(path_)
                        .arg(WTERMSIG(status)));
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc == xlsxrecords::kExitDamaged)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: the cells handed to its packing "
                                   "were damaged.")
                        .arg(path_));
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                        .arg(path_, rc > 0 && rc < LXW_MAX_ERRNO ? QString::fromUtf8(lxw_strerror(lxw_error(rc)))
                                                                 : QStringLiteral("its packing ended with %1").arg(rc)));
    if (control.progress)
        control.progress(100);
    if (control.stop && *control.stop)
        return stopped();
    // On the disk before it takes the target's name.
    if (::fsync(held) != 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written.").arg(path_));
    QString why;
    if (!os::renameOver(tempPath_, path_, &why))
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2").arg(path_, why));
    ::close(cells_);
    cells_ = -1;
    saved_ = true;
    return true;
}

}  // namespace vantor::office
