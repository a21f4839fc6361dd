// Lists every animal of a register in the search window's result list, for
// measuring the program's peak memory with a large register:
//
//   vantor_search_memory REGISTER ANIMALS   generate the register (when missing), then end
//   /usr/bin/time -v vantor_search_memory REGISTER
//                                            list every animal, sort it twenty times by the
//                                            headings in turn, copy it to a workbook;
//                                            "Maximum resident set size"
#include "BenchRegisters.h"
#include "LoaderWait.h"
#include "RegisterGenerator.h"

#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"
#include "foundation/clslvtoExcel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <malloc.h>

using namespace vantor;

namespace {

// The peak resident size so far, in MiB (0 where /proc is not there).
long peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return 0;
}

// The resident size now, the peak so far, and what the allocator counts as
// in use (all its arenas, mapped blocks included), in MiB: the list's own
// data against the memory the allocator keeps without handing it back.
QString memoryLine()
{
    long rss = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    const struct mallinfo2 m = mallinfo2();
    return QStringLiteral("resident %1 MiB, peak %2 MiB, allocated %3 MiB")
        .arg(rss)
        .arg(peakMiB())
        .arg(qulonglong((m.uordblks + m.hblkhd) >> 20));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REGISTER [ANIMALS]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        if (argc > 2) {
            if (!QFileInfo::exists(path)) {
                bench::RegisterSpec spec;
                spec.animals = QString::fromLocal8Bit(argv[2]).toInt();
                bench::generateRegister(bench::resourceFolder() + "/EmptyStock.mdb", path, spec);
            }
            return 0;
        }
        search::SearchResultsPanel panel;
        panel.resize(640, 400);
        panel.show();
        QElapsedTimer timer;
        timer.start();
        search::StockQuery q;
        q.stock.addText(QStringLiteral("Name"), QStringLiteral("**"));
        std::printf("peak %ld MiB before the search\n", peakMiB());
        // As the search reads the rows: on a worker thread, into the shown
        // list as they come.
        search::ResultLoader& loader = panel.Loader();
        search::ResultListModel& model = panel.Model();
        loader.startReading(path, q);
        bench::waitForFirstRows(loader);
        const QModelIndex first = model.index(0, 0);
        panel.lvSList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
        panel.lvSList->scrollTo(first);
        panel.lvSList->viewport()->repaint();
        std::printf("first %d rows shown in %lld ms\n", model.rowCount(), timer.elapsed());
        bench::waitForListWork(loader);
        if (!loader.error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(loader.error()));
            return 1;
        }
        QApplication::processEvents();
        panel.lvSList->viewport()->repaint();
        std::printf("%d animals listed in %lld ms: %s\n", model.rowCount(), timer.elapsed(), qPrintable(memoryLine()));
        // Twenty header clicks, each heading in turn and each twice (the
        // second click the other way), as a breeder looks through the list.
        for (int k = 0; k < 20; ++k) {
            const int column = (k / 2) % 6;
            const Qt::SortOrder order = k % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
            timer.restart();
            loader.startSort(column, order);
            bench::waitForListWork(loader);
            panel.lvSList->viewport()->repaint();
            QApplication::processEvents();
            std::printf("sort %2d (column %d %s) in %5lld ms: %s\n", k + 1, column, k % 2 ? "down" : "up",
                        timer.elapsed(), qPrintable(memoryLine()));
        }
        // The list copied to a workbook as the Excel button copies it (its
        // export model, every row, written and packed).
        timer.restart();
        QTemporaryDir dir;
        QString error;
        if (!writeListWorkbook(dir.filePath(QStringLiteral("list.xlsx")), QStringLiteral("Search Results"),
                               *model.exportModel(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("workbook written in %lld ms: %s\n", timer.elapsed(), qPrintable(memoryLine()));
        std::printf("peak %ld MiB\n", peakMiB());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
