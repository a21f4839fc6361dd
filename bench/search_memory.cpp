// Lists every animal of a register in the search window's result list, for
// measuring the program's peak memory with a large register:
//
//   vantor_search_memory REGISTER ANIMALS   generate the register (when missing), then end
//   /usr/bin/time -v vantor_search_memory REGISTER
//                                            list every animal; "Maximum resident set size"
#include "BenchRegisters.h"
#include "RegisterGenerator.h"

#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>

#include <cstdio>
#include <exception>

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
        loader.waitForFirstRows();
        const QModelIndex first = model.index(0, 0);
        panel.lvSList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
        panel.lvSList->scrollTo(first);
        panel.lvSList->viewport()->repaint();
        std::printf("first %d rows shown in %lld ms\n", model.rowCount(), timer.elapsed());
        loader.finish();
        if (!loader.error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(loader.error()));
            return 1;
        }
        QApplication::processEvents();
        panel.lvSList->viewport()->repaint();
        std::printf("%d animals listed in %lld ms, peak %ld MiB\n", model.rowCount(), timer.elapsed(), peakMiB());
        timer.restart();
        loader.startSort(4, Qt::AscendingOrder);
        loader.finish();
        panel.lvSList->viewport()->repaint();
        std::printf("sorted by breed in %lld ms, peak %ld MiB\n", timer.elapsed(), peakMiB());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
