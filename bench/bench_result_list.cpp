// The search's result list at the sizes a large register reaches, without a
// register: rows made up in memory (random names, identifiers, dates, a few
// sexes, breeds and colours), so that 1,000,000 rows cost seconds, not the
// minutes a generated register takes.
//
// - A sort of the shown list: the windows' thread's longest freeze while the
//   loader sorts (the order worked out on its worker, then put in place and
//   drawn), and the putting in place alone, beside a plain twin that swaps a
//   sorted copy of its rows into a plain table model under a reset.
// - A resize of the shown list by a few pixels, and a change of its font (the
//   main window's resizer gives the list the next font size now and then):
//   each step's time, the longest counted, beside a plain QTableView over a
//   plain model of the same rows.
#include "search/ResultList.h"
#include "LoaderWait.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"

#include "FreezeMeter.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantor;
using namespace vantor::search;

struct MadeRow {
    long number;
    std::string name, ringNo;
    int sex, breed, colour;
    QDate dob;
};

const char* const Sexes[] = {"Buck", "Doe", "Unknown"};
const char* const Breeds[] = {"Rex", "Dutch", "Lop", "Netherland Dwarf", "Angora", "Flemish Giant", "Havana",
                              "Lionhead", "Mini Rex", "Polish", "Satin", "Silver Fox"};
const char* const Colours[] = {"Black", "Blue", "Chocolate", "Lilac", "Castor", "Opal", "Broken", "White",
                               "Sable", "Otter", "Fawn", "Orange", "Agouti", "Chinchilla"};

// `n` rows in the name order, as a search of every animal reads them.
const std::vector<MadeRow>& madeRows(int n)
{
    static std::vector<MadeRow> rows;
    if (int(rows.size()) == n)
        return rows;
    rows.clear();
    rows.reserve(std::size_t(n));
    std::mt19937 random(54);
    const auto letter = [&random](char from) { return char(from + int(random() % 26)); };
    for (int i = 0; i < n; ++i) {
        MadeRow r;
        r.number = i + 1;
        r.name.push_back(letter('A'));
        for (int k = 0, len = 4 + int(random() % 8); k < len; ++k)
            r.name.push_back(letter('a'));
        r.name += ' ';
        r.name += std::to_string(random() % 1000);
        r.ringNo.push_back(letter('A'));
        r.ringNo += std::to_string(random() % 100000);
        r.sex = int(random() % 3);
        r.breed = int(random() % std::size(Breeds));
        r.colour = int(random() % std::size(Colours));
        r.dob = random() % 20 == 0 ? QDate() : QDate(2000, 1, 1).addDays(int(random() % 9000));
        rows.push_back(std::move(r));
    }
    std::sort(rows.begin(), rows.end(), [](const MadeRow& a, const MadeRow& b) {
        return QString::fromStdString(a.name).compare(QString::fromStdString(b.name), Qt::CaseInsensitive) < 0;
    });
    return rows;
}

ResultRows resultRows(int n)
{
    ResultRows rows;
    for (const MadeRow& r : madeRows(n))
        rows.append(r.number, r.name, r.ringNo, Sexes[r.sex], r.dob, Breeds[r.breed], Colours[r.colour]);
    return rows;
}

void listSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The results panel shown as the search shows it, its rows put in.
struct ShownList {
    SearchResultsPanel panel;
    explicit ShownList(int n)
    {
        panel.resize(640, 400);
        panel.show();
        panel.Model().setHeaders({QStringLiteral("Name"), QStringLiteral("Ring No"), QStringLiteral("Sex"),
                                  QStringLiteral("DOB"), QStringLiteral("Breed"), QStringLiteral("Colour")});
        panel.Model().setRows(resultRows(n));
        select(0);
    }
    void select(int row)
    {
        const QModelIndex i = panel.Model().index(row, 0);
        panel.lvSList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        panel.lvSList->scrollTo(i);
        QApplication::processEvents();
    }
};

// A header clicked (breed, then the date of birth, then the name again): the
// whole sort's time, and the windows' thread's longest freeze meanwhile.
void BM_SortShownListFreeze(benchmark::State& state)
{
    ShownList list(int(state.range(0)));
    ResultLoader& loader = list.panel.Loader();
    bench::FreezeMeter meter(2);
    qint64 longest = 0;
    const int columns[] = {4, 3, 0};
    int k = 0;
    for (auto _ : state) {
        list.select(7);
        meter.start();
        loader.startSort(columns[k++ % 3], Qt::AscendingOrder);
        bench::waitForListWork(loader);
        list.panel.lvSList->viewport()->repaint();
        longest = std::max(longest, meter.stop());
    }
    state.counters["longest_freeze_ms"] = double(longest);
}
BENCHMARK(BM_SortShownListFreeze)->Apply(listSizes);

// The windows' thread's part of a sort alone: the rows in their new order,
// made as the worker makes them (not timed), put in place, the selection
// kept on its animal, and the list drawn.
void BM_PutSortedOrderInPlace(benchmark::State& state)
{
    ShownList list(int(state.range(0)));
    ResultListModel& model = list.panel.Model();
    const ResultField fields[] = {ResultField::Type, ResultField::DOB, ResultField::Name};
    const int columns[] = {4, 3, 0};
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.select(7);
        const int at = k++ % 3;
        ResultListModel::SortedRows made = model.sorted(
            ResultOrder(model.rows(), model.nameRanks(), fields[at], Qt::AscendingOrder), columns[at],
            Qt::AscendingOrder);
        state.ResumeTiming();
        model.applyOrder(std::move(made));
        QApplication::processEvents();
        list.panel.lvSList->viewport()->repaint();
    }
}
BENCHMARK(BM_PutSortedOrderInPlace)->Apply(listSizes);

// Plain: the same rows as plain structs in a plain table model; a sort done
// with std::stable_sort on the windows' thread' own copy, swapped in under a
// reset; the freeze is the swap and the view's answer to it.
class PlainModel : public QAbstractTableModel {
public:
    std::vector<MadeRow> rows;
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const MadeRow& r = rows[std::size_t(i.row())];
        switch (i.column()) {
        case 0: return QString::fromStdString(r.name);
        case 1: return QString::fromStdString(r.ringNo);
        case 2: return QString::fromLatin1(Sexes[r.sex]);
        case 3: return r.dob.toString(QStringLiteral("dd/MM/yyyy"));
        case 4: return QString::fromLatin1(Breeds[r.breed]);
        default: return QString::fromLatin1(Colours[r.colour]);
        }
    }
    void swapIn(std::vector<MadeRow>& other)
    {
        beginResetModel();
        rows.swap(other);
        endResetModel();
    }
};

struct PlainList {
    PlainModel model;
    QTableView view;
    explicit PlainList(int n)
    {
        model.rows = madeRows(n);
        view.setModel(&model);
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.resize(640, 400);
        view.show();
        QApplication::processEvents();
    }
};

void BM_SortShownListFreezePlain(benchmark::State& state)
{
    PlainList list(int(state.range(0)));
    bench::FreezeMeter meter(2);
    qint64 longest = 0;
    int k = 0;
    for (auto _ : state) {
        std::vector<MadeRow> sorted = list.model.rows;
        const int by = k++ % 3;
        std::stable_sort(sorted.begin(), sorted.end(), [by](const MadeRow& a, const MadeRow& b) {
            return by == 0 ? a.breed < b.breed : by == 1 ? a.dob < b.dob : a.number < b.number;
        });
        meter.start();
        list.model.swapIn(sorted);
        list.view.viewport()->repaint();
        longest = std::max(longest, meter.stop());
    }
    state.counters["longest_freeze_ms"] = double(longest);
}
BENCHMARK(BM_SortShownListFreezePlain)->Apply(listSizes);

// The list resized by a few pixels, and every fourth step given a font one
// point larger or smaller (as the main window's resizer does): the whole
// run's time per step, and the longest step.
template <class View>
void resizeSteps(benchmark::State& state, View& view)
{
    const QFont base = view.font();
    qint64 longest = 0;
    std::vector<qint64> fontSteps;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ++step;
        view.resize(640 + 12 * (step % 8), 400 + 9 * (step % 8));
        const bool font = step % 4 == 0;
        if (font) {
            QFont f = base;
            f.setPointSize(base.pointSize() + (step / 4) % 2);
            view.setFont(f);
        }
        QApplication::processEvents();
        view.repaint();
        const qint64 took = t.nsecsElapsed();
        longest = std::max(longest, took);
        if (font)
            fontSteps.push_back(took);
    }
    // The longest step on a shared machine is mostly the machine's; the
    // median of the steps that change the font is the list's own.
    std::sort(fontSteps.begin(), fontSteps.end());
    state.counters["longest_step_ms"] = double(longest) / 1e6;
    if (!fontSteps.empty())
        state.counters["font_step_median_ms"] = double(fontSteps[fontSteps.size() / 2]) / 1e6;
}

void BM_ResizeShownList(benchmark::State& state)
{
    ShownList list(int(state.range(0)));
    resizeSteps(state, *list.panel.lvSList);
}
BENCHMARK(BM_ResizeShownList)->Apply(listSizes);

void BM_ResizeShownListPlain(benchmark::State& state)
{
    PlainList list(int(state.range(0)));
    resizeSteps(state, list.view);
}
BENCHMARK(BM_ResizeShownListPlain)->Apply(listSizes);

}  // namespace
