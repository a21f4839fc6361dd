#include "search/ResultList.h"

#include "foundation/MStockText.h"

#include <algorithm>

namespace vantor::search {

QString resultKey(long number) { return QStringLiteral("X ") + QString::number(number); }

long numberFromResultKey(const QString& key) { return MStock::Leading_Number(key.mid(2)); }

namespace {

QString fieldText(const ResultRow& r, ResultField f)
{
    switch (f) {
    case ResultField::Name: return r.Name;
    case ResultField::RingNo: return r.RingNo;
    case ResultField::Sex: return r.Sex;
    case ResultField::DOB: return MStock::Format_Date(r.DOB);
    case ResultField::Type: return r.Type;
    case ResultField::Colour: return r.Colour;
    }
    return QString();
}

// Ascending comparison of one field.
int compareField(const ResultRow& a, const ResultRow& b, ResultField f)
{
    if (f == ResultField::DOB) {
        if (a.DOB == b.DOB)
            return 0;
        if (!a.DOB.isValid())
            return -1;
        if (!b.DOB.isValid())
            return 1;
        return a.DOB < b.DOB ? -1 : 1;
    }
    return fieldText(a, f).compare(fieldText(b, f), Qt::CaseInsensitive);
}

}  // namespace

ResultListModel::ResultListModel(std::vector<ResultField> fields, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), fields_(std::move(fields)), headers_(std::move(headers))
{
}

void ResultListModel::setHeaders(const QStringList& headers)
{
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ResultListModel::setRows(std::vector<ResultRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ResultListModel::setMark(int column, Qt::SortOrder order)
{
    markColumn_ = column;
    markOrder_ = order;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ResultListModel::sortRows(int column, Qt::SortOrder order, bool mark)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged();
    const auto byName = [](const ResultRow& a, const ResultRow& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    };
    // The query gives the rows in name order already: one pass checks it.
    if (!std::is_sorted(rows_.begin(), rows_.end(), byName))
        std::stable_sort(rows_.begin(), rows_.end(), byName);
    const ResultField f = fields_[std::size_t(column)];
    if (f != ResultField::Name || order == Qt::DescendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), [f, order](const ResultRow& a, const ResultRow& b) {
            const int c = compareField(a, b, f);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    if (mark) {
        markColumn_ = column;
        markOrder_ = order;
    }
    emit layoutChanged();
    if (mark)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString ResultListModel::headerText(int column) const
{
    const QString text = headers_.value(column);
    if (column != markColumn_ || text.isEmpty())
        return text;
    return text + (markOrder_ == Qt::AscendingOrder ? QStringLiteral(" v") : QStringLiteral(" ^"));
}

QString ResultListModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    return fieldText(rows_[std::size_t(row)], fields_[std::size_t(column)]);
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    if (role == Qt::UserRole)
        return resultKey(rows_[std::size_t(index.row())].Number);
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vantor::search
