/*
 * Serves a table of texts that a caller-supplied function makes per source row and column, shown
 * through order_, which maps each shown row to its source row. setRows and setOrder replace the
 * rows or the order inside a model reset, so views read everything again. setSort only records the
 * sort and re-marks the headers; reordering the rows is left to the caller, through setOrder.
 */
#include "genetics/ResultListModel.h"

#include <numeric>

namespace vantor::genetics {

ResultListModel::ResultListModel(QStringList headers, std::vector<Qt::Alignment> alignments, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), align_(std::move(alignments))
{
}

void ResultListModel::setRows(int count, TextFn text)
{
    beginResetModel();
    count_ = count;
    text_ = std::move(text);
    order_.resize(std::size_t(count));
    // Identity order: a count of 3 gives 0, 1, 2, so shown row i is source row i.
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

void ResultListModel::setRows(int count, TextFn text, std::vector<int> order)
{
    beginResetModel();
    count_ = count;
    text_ = std::move(text);
    // The order is taken as given; rowCount follows its size, not count.
    order_ = std::move(order);
    endResetModel();
}

void ResultListModel::setOrder(std::vector<int> order)
{
    beginResetModel();
    order_ = std::move(order);
    endResetModel();
}

QString ResultListModel::text(int row, int column) const
{
    // Only the shown row is range-checked; the source row it maps to goes to the text function
    // unchecked.
    if (row < 0 || row >= int(order_.size()))
        return {};
    return sourceText(order_[std::size_t(row)], column);
}

void ResultListModel::setSort(int column, bool ascending, bool marked)
{
    sortColumn_ = column;
    ascending_ = ascending;
    // Every old mark is stripped first, so afterwards at most the one sorted column carries a
    // mark.
    for (QString& h : headers_)
        if (h.endsWith(QLatin1String(" v")) || h.endsWith(QLatin1String(" ^")))
            h.chop(2);
    if (marked && column >= 0 && column < headers_.size())
        headers_[column] += ascending ? QStringLiteral(" v") : QStringLiteral(" ^");
    emit headerDataChanged(Qt::Horizontal, 0, int(headers_.size()) - 1);
}

void ResultListModel::setHeaders(const QStringList& headers)
{
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, int(headers_.size()) - 1);
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Columns past the given alignments get no alignment; given ones are also centred vertically.
    if (role == Qt::TextAlignmentRole && index.column() < int(align_.size()))
        return QVariant::fromValue(align_[std::size_t(index.column())] | Qt::AlignVCenter);
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section < int(align_.size()))
        return QVariant::fromValue(align_[std::size_t(section)] | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal && role == office::XlsxColumnKindRole && section >= 0 &&
        section < int(kinds_.size()))
        return int(kinds_[std::size_t(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vantor::genetics
