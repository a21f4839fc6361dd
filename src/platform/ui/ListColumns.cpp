#include "platform/ui/ListColumns.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace vantor::ui {

namespace {

int rowHeight(const QAbstractItemView& view)
{
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->verticalHeader()->defaultSectionSize();
    return view.sizeHintForRow(0);
}

}  // namespace

void Fit_List_Columns(QAbstractItemView& view, QHeaderView& header, int fill, TooNarrow tooNarrow)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const int columns = model->columnCount();
    const int rows = model->rowCount();
    if (columns < 2 || rows == 0 || fill < 0 || fill >= columns)
        return;
    // The list's inner width less the vertical scroll bar when the rows
    // need one (the list may be hidden, so its viewport is not yet laid out).
    int available = view.contentsRect().width();
    if (qint64(rows) * std::max(1, rowHeight(view)) > view.contentsRect().height() - header.sizeHint().height())
        available -= view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
    if (available <= 0)
        return;
    // The width each column's texts need (the rows near the top, as the
    // header measures them, and the heading itself).
    std::vector<int> want(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        want[std::size_t(c)] = std::max(view.sizeHintForColumn(c), header.sectionSizeHint(c));
    int others = 0;
    for (int c = 0; c < columns; ++c)
        if (c != fill)
            others += want[std::size_t(c)];
    // Cutting to the set-up widths lets the fill column count as fitting
    // with a third of the list; a list that scrolls fits only when the fill
    // column's texts do too.
    const int fillNeeds =
        tooNarrow == TooNarrow::Scroll ? want[std::size_t(fill)] : std::min(want[std::size_t(fill)], available / 3);
    if (others + fillNeeds <= available) {
        // Room for every text: each column as wide as its texts, the fill
        // column takes the rest.
        for (int c = 0; c < columns; ++c)
            if (c != fill)
                header.resizeSection(c, want[std::size_t(c)]);
        header.resizeSection(fill, available - others);
        return;
    }
    if (tooNarrow == TooNarrow::Scroll) {
        for (int c = 0; c < columns; ++c)
            header.resizeSection(c, want[std::size_t(c)]);
        return;
    }
    // Too narrow for all: the set-up widths, no column wider than its texts,
    // what that frees to the fill column.
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        if (c == fill)
            continue;
        const int w = std::min(want[std::size_t(c)], header.sectionSize(c));
        header.resizeSection(c, w);
        used += w;
    }
    header.resizeSection(fill, std::max(header.sectionSize(fill), available - used));
}

}  // namespace vantor::ui
