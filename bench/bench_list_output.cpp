// The search's result list copied to a workbook and printed, every animal of
// a generated register listed (100,000, and the large register when asked
// for), each beside its raw twin: the same output made the plain way from
// the same rows. The time is the copy or printout alone; "peakMiB" is the
// most the process's resident memory rose above where it stood before it.
//
// Workbook: the list's model through the shared exporter (heading, bold
// grey headers, one cell per shown cell: the date of birth a date cell, the
// rest text; columns fitted), written
// row after row; raw: the same cells of the same rows handed to
// libxlsxwriter directly, in its constant-memory mode.
//
// Excel copy: the program's whole copy of the list (CreateExcel: the rows
// and the packing beside the window, the workbook handed over to a stand-in
// for the desktop's program); "freezeMs" is the window's longest freeze from
// the click to the copy's end, its hand-over included, and "endFreezeMs"
// the longest in its last second (the workbook's completion and hand-over).
// Stopped: Esc sent as soon as the packing has begun (its file appears);
// "stopMs" is how long the copy took to come back after it.
// The program's end during the copy (its rows half written, or its packing
// begun): "endMs" is how long the end's wait for the work took (every job
// stopped and returned, every packing stopped and its file removed), from
// the moment the end was asked for, as the main window's unload waits.
//
// Printout: the search's own printing onto a PDF through the drawing
// surface; raw: one QPainter on a QPdfWriter drawing the same frames,
// headings and texts (each cut to its column's width in the same way) at
// the same places on the same pages.
#include "BenchRegisters.h"
#include "LoaderWait.h"
#include "FreezeMeter.h"

#include "foundation/AppState.h"
#include "foundation/clslvtoExcel.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/Folders.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/ui/LongJob.h"
#include "search/MainSearch.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>
#include <QWidget>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace vantor;
using namespace vantor::search;

void outputSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

// ---- memory ------------------------------------------------------------------------

long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// The resident memory from now on: its rise above the present at its peak.
class PeakMemory {
public:
    PeakMemory()
    {
        // Writing 5 sets the peak back to what is resident now.
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        start_ = statusKiB("VmRSS:");
    }
    double risenMiB() const { return double(std::max(0L, statusKiB("VmHWM:") - start_)) / 1024.0; }

private:
    long start_ = 0;
};

// ---- the listed register -------------------------------------------------------------

class NoHost : public SearchHost {
public:
    QWidget* Form() override { return nullptr; }
    void Show_Panel(int) override {}
    void Show_Main_Menu() override {}
    void Leave_Main_Menu() override {}
    void Set_Status_Hint(const QString&) override {}
    void Clear_Status_Hint() override {}
    void Set_Cancel_Button(QAbstractButton*) override {}
    void Set_Help_Context(int) override {}
    void Set_Form_Enabled(bool) override {}
    const QComboBox* Record_Sire_List() override { return &none; }
    const QComboBox* Record_Dam_List() override { return &none; }
    void Fill_Sire_Lists() override {}
    void Fill_Dam_Lists() override {}
    void Fill_Search_Sires_All() override {}
    void Fill_Search_Dams_All() override {}
    bool In_Search() const override { return true; }
    void Set_In_Search(bool) override {}
    bool Results_Changed() const override { return false; }
    void Set_Results_Changed(bool) override {}
    bool Return_To_Results() const override { return false; }
    void Set_Return_To_Results(bool) override {}
    bool Show_Search_Result_Record(long) override { return true; }
    void Show_Result_Bar(bool) override {}
    QComboBox none;
};

// Every animal of the register listed in the search's result list.
struct ListedRegister {
    NoHost host;
    SearchPanel panel;
    SearchResultsPanel results;
    MainSearch search{host, panel, results};
    QString error;

    explicit ListedRegister(int animals)
    {
        app().IdLabel1 = QStringLiteral("Ring No");
        app().DateFormat = QStringLiteral("dd/MM/yyyy");
        results.Model().setHeaders({QStringLiteral("Name"), app().IdLabel1, QStringLiteral("Sex"),
                                    QStringLiteral("DOB"), QStringLiteral("Breed"), QStringLiteral("Colour")});
        results.Model().setMark(0, Qt::AscendingOrder);
        StockQuery q;
        q.stock.addText(QStringLiteral("Name"), QStringLiteral("**"));
        results.Loader().startReading(bench::registerPath(animals), q);
        bench::waitForListWork(results.Loader());
        error = results.Loader().error();
    }
    const ResultListModel& model() { return results.Model(); }
};

// ---- workbook ---------------------------------------------------------------------

void BM_ListWorkbook(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    QTemporaryDir dir;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        QString error;
        if (!writeListWorkbook(dir.filePath(QStringLiteral("list.xlsx")), QStringLiteral("Search Results"),
                               *list.results.Model().exportModel(), &error))
            state.SkipWithError(qPrintable(error));
        peak = std::max(peak, memory.risenMiB());
    }
    state.counters["rows"] = double(list.model().rowCount());
    state.counters["peakMiB"] = peak;
    state.counters["fileMiB"] = double(QFile(dir.filePath(QStringLiteral("list.xlsx"))).size()) / 1048576.0;
}
BENCHMARK(BM_ListWorkbook)->Apply(outputSizes);

void BM_ListWorkbookRaw(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    const ResultListModel& model = list.model();
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* title = workbook_add_format(book);
        format_set_bold(title);
        format_set_font_size(title, 14);
        lxw_format* header = workbook_add_format(book);
        format_set_bold(header);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, 0xC8C8C8);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        const int columns = model.columnCount();
        std::vector<double> widths(std::size_t(columns), 0.0);
        worksheet_write_string(sheet, 0, 0, "Search Results", title);
        widths[0] = 14 * 14.0 / 11.0 * 1.1;
        for (int c = 0; c < columns; ++c) {
            const QString text = model.plainHeaderText(c);
            worksheet_write_string(sheet, 2, lxw_col_t(c), text.toUtf8().constData(), header);
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], text.size() * 1.1);
        }
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < columns; ++c) {
                const QString text = model.cellText(r, c);
                if (text.isEmpty())
                    continue;
                if (model.field(c) == ResultField::DOB) {
                    // The date of birth is a date cell.
                    const QDate dob = model.rows().dob(std::size_t(r));
                    lxw_datetime when{dob.year(), dob.month(), dob.day(), 0, 0, 0.0};
                    worksheet_write_datetime(sheet, lxw_row_t(r + 3), lxw_col_t(c), &when, date);
                } else {
                    worksheet_write_string(sheet, lxw_row_t(r + 3), lxw_col_t(c), text.toUtf8().constData(), nullptr);
                }
                widths[std::size_t(c)] = std::max(widths[std::size_t(c)], double(text.size()));
            }
        for (int c = 0; c < columns; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(255.0, widths[std::size_t(c)] + 1.5),
                                 nullptr);
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("the workbook could not be written");
        peak = std::max(peak, memory.risenMiB());
    }
    state.counters["rows"] = double(model.rowCount());
    state.counters["peakMiB"] = peak;
    state.counters["fileMiB"] = double(QFile(dir.filePath(QStringLiteral("raw.xlsx"))).size()) / 1048576.0;
}
BENCHMARK(BM_ListWorkbookRaw)->Apply(outputSizes);

// ---- Excel copy -------------------------------------------------------------------

// Takes the workbook in place of the desktop's program.
class KeptOpener : public vantor::ui::DocumentOpener {
public:
    KeptOpener() : previous_(install(this)) {}
    ~KeptOpener() override { install(previous_); }
    bool canOpen(const QString&, const std::atomic<bool>*) override { return true; }
    bool open(const QString& path, const QString&) override
    {
        opened = path;
        return true;
    }
    QString opened;

private:
    vantor::ui::DocumentOpener* previous_;
};

// What an Excel copy of a listed register runs in: the list, a private folder
// for its workbooks, the stand-in for the desktop's program and the window
// the copy is a job of.
struct CopySession {
    explicit CopySession(int animals) : list(animals)
    {
        os::setTempFolder(dir.filePath(QStringLiteral("tmp")));
        window.show();
    }
    ~CopySession() { os::setTempFolder(QString()); }
    CopySession(const CopySession&) = delete;
    CopySession& operator=(const CopySession&) = delete;
    // The shared exporter, set to copy the list.
    clslvtoExcel& exporter()
    {
        clslvtoExcel& x = ExcelExport();
        x.Heading(QStringLiteral("Search Results"));
        x.listviewA(list.results.Model().exportModel());
        return x;
    }

    ListedRegister list;
    QTemporaryDir dir;
    KeptOpener opener;
    QWidget window;
};

void excelCopy(benchmark::State& state, bool stopInPacking)
{
    CopySession session(int(state.range(0)));
    ListedRegister& list = session.list;
    QWidget& window = session.window;
    bench::FreezeMeter freeze;
    qint64 longest = 0, stopMs = -1, longestAtEnd = 0;
    for (auto _ : state) {
        clslvtoExcel& x = session.exporter();
        const QString exports = os::privateTempFolder(QStringLiteral("Exports"));
        QElapsedTimer sinceEsc;
        std::optional<ExcelResult> r;
        qint64 escToEnd = -1;
        // The bench's own loop stands in for the program's.
        QEventLoop loop;
        // Every gap of the windows' thread, by the moment it ended.
        QElapsedTimer clock;
        clock.start();
        std::vector<std::pair<qint64, qint64>> gaps;  // end, length (ms)
        qint64 last = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            gaps.emplace_back(now, now - last);
            last = now;
        });
        ticks.start();
        freeze.start();
        x.CreateExcel(
            &window,
            [&](int) {
                if (!stopInPacking || sinceEsc.isValid())
                    return;
                if (QDir(exports).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    return;
                sinceEsc.start();
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &esc);
            },
            [&](const ExcelResult& result) {
                if (sinceEsc.isValid())
                    escToEnd = sinceEsc.elapsed();
                r = result;
                loop.quit();
            });
        if (!r)
            loop.exec();
        longest = std::max(longest, freeze.stop());
        const qint64 end = clock.elapsed();
        gaps.emplace_back(end, end - last);
        for (const auto& [at, length] : gaps)
            if (at >= end - 1000)
                longestAtEnd = std::max(longestAtEnd, length);
        stopMs = std::max(stopMs, escToEnd);
        if (r->status != (stopInPacking ? ExcelResult::Cancelled : ExcelResult::Opened))
            state.SkipWithError(qPrintable(r->error.isEmpty() ? QStringLiteral("not as expected") : r->error));
        if (!r->path.isEmpty())
            QFile::remove(r->path);
    }
    state.counters["rows"] = double(list.model().rowCount());
    state.counters["freezeMs"] = double(longest);
    state.counters["endFreezeMs"] = double(longestAtEnd);
    if (stopInPacking)
        state.counters["stopMs"] = double(stopMs);
}

void BM_ListExcelCopy(benchmark::State& state) { excelCopy(state, false); }
BENCHMARK(BM_ListExcelCopy)->Apply(outputSizes);

void BM_ListExcelCopyStoppedInPacking(benchmark::State& state) { excelCopy(state, true); }
BENCHMARK(BM_ListExcelCopyStoppedInPacking)->Apply(outputSizes);

// The program's end asked for while the copy writes its rows (range 1: 0)
// or packs the workbook (1): how long the end waits for the copy's work.
void BM_ProgramEndDuringListExcelCopy(benchmark::State& state)
{
    const bool inPacking = state.range(1) != 0;
    CopySession session(int(state.range(0)));
    std::atomic<bool> packing{false};
    office::setPackingHook([&packing] { packing = true; });
    qint64 longest = -1;
    for (auto _ : state) {
        clslvtoExcel& x = session.exporter();
        packing = false;
        bool writing = false, handedOver = false;
        // The bench's own loop stands in for the program's, until the
        // moment the end is asked for.
        QEventLoop loop;
        x.CreateExcel(
            &session.window, [&](int percent) { writing = writing || percent > 0; },
            [&](const ExcelResult&) {
                handedOver = true;
                loop.quit();
            });
        QTimer moment;
        moment.setInterval(1);
        QObject::connect(&moment, &QTimer::timeout, [&] {
            if (inPacking ? packing.load() : writing)
                loop.quit();
        });
        moment.start();
        loop.exec();
        moment.stop();
        if (handedOver) {
            state.SkipWithError("the copy ended before the end was asked for");
            break;
        }
        QElapsedTimer took;
        took.start();
        ui::requestProgramEnd(0);
        ui::stopAndWaitForJobs();
        office::stopPackings();
        longest = std::max(longest, took.elapsed());
        ui::resetProgramEnd();
        QCoreApplication::processEvents();
    }
    office::setPackingHook({});
    state.counters["rows"] = double(session.list.model().rowCount());
    state.counters["endMs"] = double(longest);
}

void endMoments(benchmark::internal::Benchmark* b)
{
    for (const int packed : {0, 1}) {
        b->Args({100000, packed});
        if (bench::largeRegisterWanted())
            b->Args({bench::LargeRegister, packed});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
BENCHMARK(BM_ProgramEndDuringListExcelCopy)->Apply(endMoments);

// ---- printout ---------------------------------------------------------------------

void BM_ListPrintout(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        const auto surface = print::QtPrintSurface::forPdf(pdf);
        surface->setPaperSize(QPageSize(QPageSize::A4));
        list.search.Print_Search_Results(*surface, [&pages](int) {
            ++pages;
            return true;
        });
        if (!surface->endDoc())
            state.SkipWithError(qPrintable(surface->errorMessage()));
        peak = std::max(peak, memory.risenMiB());
    }
    state.counters["rows"] = double(list.model().rowCount());
    state.counters["pages"] = double(pages + 1);
    state.counters["peakMiB"] = peak;
}
BENCHMARK(BM_ListPrintout)->Apply(outputSizes);

// The printout as the window runs it, with the windows' thread's longest
// freeze ("freezeMs", a timer every 5 ms) while it runs. OnWindow is how it
// ran before: drawn on the windows' thread, the events let in between two
// pages once a tenth of a second had passed. Job is how it runs now: drawn
// on a worker, the rows copied from the list on the windows' thread a
// batch at a time.
void BM_ListPrintoutOnWindow(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    QTemporaryDir dir;
    qint64 freeze = 0;
    for (auto _ : state) {
        const auto surface = print::QtPrintSurface::forPdf(dir.filePath(QStringLiteral("list.pdf")));
        surface->setPaperSize(QPageSize(QPageSize::A4));
        bench::FreezeMeter meter;
        meter.start();
        QElapsedTimer shown;
        shown.start();
        list.search.Print_Search_Results(*surface, [&shown](int) {
            if (shown.elapsed() >= 100) {
                QCoreApplication::processEvents();
                shown.restart();
            }
            return true;
        });
        if (!surface->endDoc())
            state.SkipWithError(qPrintable(surface->errorMessage()));
        freeze = meter.stop();
    }
    state.counters["rows"] = double(list.model().rowCount());
    state.counters["freezeMs"] = double(freeze);
}
BENCHMARK(BM_ListPrintoutOnWindow)->Apply(outputSizes);

void BM_ListPrintoutJob(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    QTemporaryDir dir;
    qint64 freeze = 0;
    for (auto _ : state) {
        auto surface = print::QtPrintSurface::forPdf(dir.filePath(QStringLiteral("list.pdf")));
        surface->setPaperSize(QPageSize(QPageSize::A4));
        std::unique_ptr<print::PrintSurface> previous = print::setPrinter(std::move(surface));
        bench::FreezeMeter meter;
        meter.start();
        list.search.CmdSearchResPrint_Click();
        freeze = meter.stop();
        if (!QFile::exists(dir.filePath(QStringLiteral("list.pdf"))))
            state.SkipWithError("the list was not printed");
        print::setPrinter(std::move(previous));
    }
    state.counters["rows"] = double(list.model().rowCount());
    state.counters["freezeMs"] = double(freeze);
}
BENCHMARK(BM_ListPrintoutJob)->Apply(outputSizes);

// The page in landscape at the surface's 600 dots per inch, within the
// printer's margins, in the printout's units (400 across, 500 down).
struct PlainPage {
    QPdfWriter writer;
    QRectF area;
    explicit PlainPage(const QString& path) : writer(path)
    {
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        area = writer.pageLayout().paintRectPixels(600);
        area.moveTo(0, 0);
    }
    double x(double u) const { return area.left() + u * area.width() / 400.0; }
    double y(double u) const { return area.top() + u * area.height() / 500.0; }
};

void BM_ListPrintoutRaw(benchmark::State& state)
{
    ListedRegister list(int(state.range(0)));
    const ResultListModel& model = list.model();
    QTemporaryDir dir;
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        PlainPage page(dir.filePath(QStringLiteral("raw.pdf")));
        QPainter painter(&page.writer);
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSizeF(11);
        const QFont normal(arial, &page.writer);
        arial.setBold(true);
        const QFont bold(arial, &page.writer);
        arial.setPointSizeF(20);
        const QFont title(arial, &page.writer);
        const QFontMetricsF metrics(normal, &page.writer);
        const double unitsAcross = page.area.width() / 400.0;
        const double lineUnits = metrics.lineSpacing() / (page.area.height() / 500.0);
        const double xs[6] = {4, 158, 212, 240, 273, 334};
        const int headingLimits[6] = {140, 50, 25, 23, 62, 62};
        const int rowLimits[6] = {150, 52, 25, 31, 58, 62};
        const QString headings[6] = {QStringLiteral("Name"), app().IdLabel1, QStringLiteral("Sex"),
                                     QStringLiteral("DOB"),  QStringLiteral("Breed"), QStringLiteral("Colour")};
        const auto cut = [&](const QFontMetricsF& m, QString text, int limit) {
            text = text.trimmed();
            while (!text.isEmpty() && m.horizontalAdvance(text) / unitsAcross > limit)
                text.chop(1);
            return text;
        };
        const auto text = [&](double x, double y, const QString& t) {
            painter.drawText(QPointF(page.x(x), page.y(y) + painter.fontMetrics().ascent()), t);
        };
        double y = 500;
        pages = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (y > 490) {
                if (pages > 0)
                    page.writer.newPage();
                ++pages;
                painter.setPen(QPen(Qt::black, 4));
                painter.drawRect(QRectF(QPointF(page.x(2), page.y(2)), QPointF(page.x(398), page.y(498))));
                painter.setPen(QPen(Qt::black, 3));
                painter.drawLine(QPointF(page.x(1), page.y(24)), QPointF(page.x(399), page.y(24)));
                painter.drawLine(QPointF(page.x(1), page.y(38)), QPointF(page.x(399), page.y(38)));
                painter.setPen(Qt::black);
                painter.setFont(title);
                text(4, 3, QStringLiteral("Search Results List"));
                painter.setFont(bold);
                const QFontMetricsF boldMetrics(bold, &page.writer);
                for (int c = 0; c < 6; ++c)
                    text(xs[c], 25, cut(boldMetrics, headings[c], headingLimits[c]));
                painter.setFont(normal);
                y = 40;
            }
            for (int c = 0; c < 6; ++c)
                text(xs[c], y, cut(metrics, model.cellText(row, c), rowLimits[c]));
            y += lineUnits;
        }
        painter.end();
        peak = std::max(peak, memory.risenMiB());
    }
    state.counters["rows"] = double(model.rowCount());
    state.counters["pages"] = double(pages);
    state.counters["peakMiB"] = peak;
}
BENCHMARK(BM_ListPrintoutRaw)->Apply(outputSizes);

}  // namespace
