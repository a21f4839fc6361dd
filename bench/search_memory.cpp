// Lists every animal of a register in the search window's result list, for
// measuring the program's peak memory with a large register:
//
//   vantor_search_memory REGISTER ANIMALS   generate the register (when missing), then end
//   /usr/bin/time -v vantor_search_memory REGISTER
//                                            list every animal; "Maximum resident set size"
#include "BenchRegisters.h"
#include "RegisterGenerator.h"

#include "platform/db/Database.h"
#include "search/ResultList.h"
#include "search/SearchPanels.h"
#include "search/StockQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTreeView>

#include <cstdio>
#include <exception>

using namespace vantor;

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
        auto db = db::Database::open(path);
        search::SearchResultsPanel panel;
        panel.resize(640, 400);
        panel.show();
        QElapsedTimer timer;
        timer.start();
        search::StockQuery q;
        q.stock.addText(QStringLiteral("Name"), QStringLiteral("**"));
        search::QueryResult result = search::runStockQuery(*db, q);
        if (result.failed) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        search::ResultListModel& model = panel.Model();
        model.setRows(std::move(result.rows));
        model.sortRows(0, Qt::AscendingOrder, true);
        const QModelIndex first = model.index(0, 0);
        panel.lvSList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
        panel.lvSList->scrollTo(first);
        QApplication::processEvents();
        panel.lvSList->viewport()->repaint();
        std::printf("%d animals listed in %lld ms\n", model.rowCount(), timer.elapsed());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
