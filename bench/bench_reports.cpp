// The birth date report over the whole register (100,000 animals, and the
// large register when asked for) printed to a PDF, beside its raw twin: the
// same two queries (the matings due by birth date, each parent's name by
// number) and one QPainter on a QPdfWriter drawing the same heading, frame
// and lines. "freezeMs" is the windows' thread's longest time without
// handling its events while the report ran (a timer every 5 ms); "keyMs"
// how long the call made at the key held that thread before the report's
// reading began beside it.
//
// BirthDateReport is the report as the window prints it now: read and drawn
// on a worker, the window painted meanwhile. BirthDateReportOnWindow is how
// it was printed before, on the windows' thread, the events let in after
// each line; it is kept here as the measure of what changed.
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "output/OutputData.h"
#include "output/Reports.h"
#include "platform/db/Database.h"
#include "platform/print/QtPrintSurface.h"
#include "records/ImagePrint.h"
#include "support/ScanPng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <unordered_map>

namespace {

using namespace vantor;

const QDate From(1900, 1, 1);
const QDate To(2100, 12, 31);

void reportSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

struct Register {
    std::shared_ptr<db::Database> db;
    explicit Register(int size)
    {
        resetAppState();
        AppState& a = app();
        a.DateFormat = "dd/MM/yyyy";
        a.SireTerm = "Sire";
        a.DamTerm = "Dam";
        a.StudName = "Hillside Stud";
        a.StartupDone = true;
        db = db::Database::open(bench::registerPath(size), true);
        data().StockDatabase = db;
    }
    ~Register() { data().StockDatabase.reset(); }
    qint64 due() { return db->scalar("SELECT COUNT(*) FROM Matings").toLongLong(); }
};

// A printout started as its key starts it: `print` is handed the surface,
// the job's window and its end. Each iteration prints into the PDF file
// `pdfPath` and runs the events as the program's loop would (the meter's
// timer firing in it) until the printout has ended; "keyMs" is how long the
// call held the windows' thread, "freezeMs" the longest freeze meanwhile.
using PrintCall =
    std::function<void(print::PrintSurface&, const MStock::PrintoutJob&, std::function<void(bool printed)>)>;
void measurePrintout(benchmark::State& state, const QString& pdfPath, const char* failure, const PrintCall& print)
{
    QWidget window;
    qint64 freeze = 0, key = 0;
    for (auto _ : state) {
        auto pdf = print::QtPrintSurface::forPdf(pdfPath);
        bench::FreezeMeter meter;
        meter.start();
        std::optional<bool> printed;
        QElapsedTimer atKey;
        atKey.start();
        print(*pdf, {&window, {}, [](const QString&) {}}, [&printed](bool done) { printed = done; });
        key = atKey.elapsed();
        while (!printed)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!*printed)
            state.SkipWithError(failure);
        freeze = meter.stop();
    }
    state.counters["keyMs"] = double(key);
    state.counters["freezeMs"] = double(freeze);
}

void BM_BirthDateReport(benchmark::State& state)
{
    Register r(int(state.range(0)));
    QTemporaryDir dir;
    measurePrintout(state, dir.filePath("report.pdf"), "the report was not printed",
                    [](print::PrintSurface& p, const MStock::PrintoutJob& where, std::function<void(bool)> ended) {
                        output::Print_Birth_Date_Report(p, From, To, where, std::move(ended));
                    });
    state.counters["lines"] = double(r.due());
    state.counters["fileMiB"] = double(QFile(dir.filePath("report.pdf")).size()) / 1048576.0;
}
BENCHMARK(BM_BirthDateReport)->Apply(reportSizes);

// ---- before: on the windows' thread ---------------------------------------------------

QString shortDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

void cut(print::PrintSurface& p, double x, const QString& t, int width)
{
    p.setCurrentX(x);
    MStock::Print_Text_To_Width(p, t, width);
}

bool birthDateReportOnWindow(print::PrintSurface& p, const QDate& from, const QDate& to)
{
    const auto name = [](const std::optional<long>& n) { return n ? MStock::Get_Stock_Name(*n) : QString(); };
    p.setOrientation(print::Orientation::Portrait);
    MStock::Set_Printer_Scale(p);
    MStock::Reset_Printer_Font(p);
    p.setCurrentY(300);
    bool headed = false;
    QDate previous;
    for (const output::MatingLine& m : output::matingsDue(data().openDatabase(), from, to)) {
        if (p.currentY() > 272 || !headed) {
            output::Print_Matings_Heading(p, from, to, headed);
            headed = true;
        }
        p.setFontSize(10);
        p.setFontBold(true);
        p.setFontItalic(false);
        if (previous.isValid() && m.birthDate != previous)
            p.setCurrentY(p.currentY() + 1);
        previous = m.birthDate;
        cut(p, 2, shortDate(m.birthDate), 20);
        cut(p, 25, name(m.dam), 75);
        cut(p, 102, name(m.sire), 73);
        cut(p, 176, shortDate(m.matingDate), 20);
        p.printLine();
        QCoreApplication::processEvents();
    }
    return headed && p.endDoc();
}

void BM_BirthDateReportOnWindow(benchmark::State& state)
{
    Register r(int(state.range(0)));
    QTemporaryDir dir;
    qint64 freeze = 0;
    for (auto _ : state) {
        auto pdf = print::QtPrintSurface::forPdf(dir.filePath("report.pdf"));
        bench::FreezeMeter meter;
        meter.start();
        if (!birthDateReportOnWindow(*pdf, From, To))
            state.SkipWithError("the report was not printed");
        freeze = meter.stop();
    }
    state.counters["lines"] = double(r.due());
    state.counters["freezeMs"] = double(freeze);
}
BENCHMARK(BM_BirthDateReportOnWindow)->Apply(reportSizes);

// ---- raw twin -----------------------------------------------------------------------

void BM_BirthDateReportRaw(benchmark::State& state)
{
    Register r(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath("raw.pdf"));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QRectF area = writer.pageLayout().paintRectPixels(600);
        area.moveTo(0, 0);
        const auto x = [&](double u) { return u * area.width() / 200.0; };
        const auto y = [&](double u) { return u * area.height() / 280.0; };
        QPainter painter(&writer);
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSizeF(10);
        arial.setBold(true);
        const QFont line(arial, &writer);
        arial.setPointSizeF(24);
        arial.setItalic(true);
        const QFont title(arial, &writer);
        arial.setPointSizeF(12);
        arial.setBold(false);
        const QFont head(arial, &writer);
        const QFontMetricsF metrics(line, &writer);
        const double unitsAcross = area.width() / 200.0;
        const double lineUnits = metrics.lineSpacing() / (area.height() / 280.0);
        const auto fit = [&](QString t, int limit) {
            t = t.trimmed();
            while (!t.isEmpty() && metrics.horizontalAdvance(t) / unitsAcross > limit)
                t.chop(1);
            return t;
        };
        const auto text = [&](double ux, double uy, const QString& t) {
            painter.drawText(QPointF(x(ux), y(uy) + painter.fontMetrics().ascent()), t);
        };
        std::unordered_map<qint64, QString> names;
        sqlite3* h = r.db->handle();
        sqlite3_stmt* nameOf = nullptr;
        sqlite3_prepare_v2(h, "SELECT Name FROM Stock WHERE \"Number\" = ?", -1, &nameOf, nullptr);
        const auto name = [&](sqlite3_stmt* st, int c) -> QString {
            if (sqlite3_column_type(st, c) == SQLITE_NULL)
                return {};
            const qint64 n = sqlite3_column_int64(st, c);
            if (n <= 0)
                return {};
            auto it = names.find(n);
            if (it == names.end()) {
                sqlite3_reset(nameOf);
                sqlite3_bind_int64(nameOf, 1, n);
                QString found = QStringLiteral("Not Found");
                if (sqlite3_step(nameOf) == SQLITE_ROW)
                    found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(nameOf, 0)));
                it = names.emplace(n, found).first;
            }
            return it->second;
        };
        sqlite3_stmt* due = nullptr;
        sqlite3_prepare_v2(h,
                           "SELECT Sire, Dam, MatingDate, Birthdate FROM Matings WHERE Birthdate >= ? AND "
                           "Birthdate <= ? ORDER BY Birthdate, \"Unique\"",
                           -1, &due, nullptr);
        const QByteArray from = From.toString(Qt::ISODate).toUtf8(), to = To.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(due, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(due, 2, to.constData(), -1, SQLITE_TRANSIENT);
        const auto isoText = [](sqlite3_stmt* st, int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        };
        double uy = 300;
        bool first = true;
        QString previous;
        while (sqlite3_step(due) == SQLITE_ROW) {
            if (uy > 272) {
                if (!first)
                    writer.newPage();
                first = false;
                painter.setFont(title);
                text(0, 2, QStringLiteral("Hillside Stud"));
                painter.setPen(QPen(Qt::black, 3));
                painter.drawRect(QRectF(QPointF(x(0), y(16)), QPointF(x(199), y(279))));
                painter.setPen(QPen(Qt::black, 2));
                painter.drawLine(QPointF(x(0), y(26)), QPointF(x(199), y(26)));
                painter.setFont(head);
                text(2, 18, QStringLiteral("Birth Date Report"));
                text(2, 28, QStringLiteral("Birth Date"));
                text(25, 28, QStringLiteral("Dam"));
                text(102, 28, QStringLiteral("Sire"));
                text(176, 28, QStringLiteral("Mated Date"));
                painter.setFont(line);
                uy = 35;
            }
            const QString born = isoText(due, 3);
            if (!previous.isEmpty() && born != previous)
                uy += 1;
            previous = born;
            text(2, uy, fit(shortDate(QDate::fromString(born, Qt::ISODate)), 20));
            text(25, uy, fit(name(due, 1), 75));
            text(102, uy, fit(name(due, 0), 73));
            text(176, uy, fit(shortDate(QDate::fromString(isoText(due, 2), Qt::ISODate)), 20));
            uy += lineUnits;
        }
        sqlite3_finalize(due);
        sqlite3_finalize(nameOf);
        painter.end();
    }
    state.counters["lines"] = double(r.due());
}
BENCHMARK(BM_BirthDateReportRaw)->Apply(reportSizes);

}  // namespace

// ---- Print All of the Images window ---------------------------------------------------
//
// Six pictures, one a scan of 12000 x 12000 pixels, printed six to a page
// into a PDF as the Images window's Print All prints them, beside its raw
// twin: one QPainter on a QPdfWriter, each picture decoded by QImageReader
// at its cell's size and drawn in the same cells. "keyMs" is how long the
// call made at the key holds the windows' thread (the printout's own set-up
// there, before its worker begins); "freezeMs" the longest time without
// handling events while it runs.

namespace {

struct Pictures {
    QTemporaryDir dir;
    std::vector<records::ImageRow> rows;
    Pictures()
    {
        const QString scan = dir.filePath("scan.png");
        if (!test::writeScanPng(scan, {QSize(12000, 12000)}))
            return;
        rows.push_back({1, 1, QStringLiteral("Scanned pedigree"), {}, scan, true});
        for (int i = 2; i <= 6; ++i) {
            QImage photo(1600, 1200, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i * 50, 120, 200));
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            photo.save(path, "JPG", 85);
            rows.push_back({1, i, QStringLiteral("Photograph %1").arg(i), {}, path, false});
        }
    }
};

Pictures& pictures()
{
    static Pictures p;
    return p;
}

}  // namespace

void BM_PrintAllImages(benchmark::State& state)
{
    resetAppState();
    app().StudName = "Hillside Stud";
    app().CurrentStockName = "Hillside Bracken";
    const auto& rows = pictures().rows;
    if (rows.size() != 6) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    QTemporaryDir dir;
    measurePrintout(state, dir.filePath("pictures.pdf"), "the pictures were not printed",
                    [&rows](print::PrintSurface& p, const MStock::PrintoutJob& where, std::function<void(bool)> ended) {
                        records::Print_All_Images(p, rows, where, std::move(ended));
                    });
}
BENCHMARK(BM_PrintAllImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_PrintAllImagesRaw(benchmark::State& state)
{
    const auto& rows = pictures().rows;
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath("raw.pdf"));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QRectF area = writer.pageLayout().paintRectPixels(600);
        area.moveTo(0, 0);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const double cellW = (area.width() - 30 * area.width() / 200) / 2;
        const double cellH = (area.height() * 0.8) / 3;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const QRectF cell(10 + (k % 2) * (cellW + 10), area.height() * 0.15 + (k / 2) * (cellH + 10), cellW, cellH);
            painter.drawRect(cell);
            painter.drawText(cell.topLeft() + QPointF(cellW / 3, 120), rows[k].caption);
            QImageReader reader(rows[k].path);
            QSize size = reader.size();
            size.scale(cell.size().toSize() - QSize(100, 300), Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            const QImage picture = reader.read();
            painter.drawImage(QRectF(cell.topLeft() + QPointF(50, 250), QSizeF(size)), picture);
        }
        painter.end();
    }
}
BENCHMARK(BM_PrintAllImagesRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
