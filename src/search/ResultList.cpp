#include "search/ResultList.h"

#include "foundation/MStockText.h"

#include <QIdentityProxyModel>

#include <algorithm>
#include <numeric>

namespace vantor::search {

QString resultKey(long number) { return QStringLiteral("X ") + QString::number(number); }

long numberFromResultKey(const QString& key) { return MStock::Leading_Number(key.mid(2)); }

// ---- ResultRows -----------------------------------------------------------------

void ResultRows::clear()
{
    rows_.clear();
    store_.clear();
    values_.clear();
    valueIndex_.clear();
}

std::uint32_t ResultRows::storeText(QStringView text, std::uint32_t& length)
{
    const auto at = std::uint32_t(store_.size());
    store_.insert(store_.end(), text.utf16(), text.utf16() + text.size());
    length = std::uint32_t(text.size());
    return at;
}

std::uint32_t ResultRows::storeText(Utf8 text, std::uint32_t& length)
{
    const auto at = std::uint32_t(store_.size());
    bool ascii = true;
    for (const char c : text)
        if ((unsigned char)c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        store_.insert(store_.end(), text.begin(), text.end());  // each byte widens to its character
    } else {
        const QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
        store_.insert(store_.end(), wide.utf16(), wide.utf16() + wide.size());
    }
    length = std::uint32_t(store_.size() - at);
    return at;
}

std::uint32_t ResultRows::value(Utf8 text)
{
    if (values_.empty()) {
        values_.emplace_back();
        valueIndex_.emplace(std::string(), 0);
    }
    if (const auto it = valueIndex_.find(text); it != valueIndex_.end())
        return it->second;
    const auto index = std::uint32_t(values_.size());
    values_.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
    valueIndex_.emplace(std::string(text), index);
    return index;
}

void ResultRows::append(long number, Utf8 name, Utf8 ringNo, Utf8 sex, const QDate& dob, Utf8 type, Utf8 colour)
{
    Row r{};
    r.number = number;
    r.dob = dob.isValid() ? std::int32_t(dob.toJulianDay()) : NoDate;
    r.name = storeText(name, r.nameLength);
    r.ringNo = storeText(ringNo, r.ringNoLength);
    r.sex = value(sex);
    r.type = value(type);
    r.colour = value(colour);
    rows_.push_back(r);
}

void ResultRows::push_back(const ResultRow& row)
{
    const QByteArray sex = row.Sex.toUtf8(), type = row.Type.toUtf8(), colour = row.Colour.toUtf8();
    Row r{};
    r.number = row.Number;
    r.dob = row.DOB.isValid() ? std::int32_t(row.DOB.toJulianDay()) : NoDate;
    r.name = storeText(QStringView(row.Name), r.nameLength);
    r.ringNo = storeText(QStringView(row.RingNo), r.ringNoLength);
    r.sex = value(Utf8(sex.constData(), std::size_t(sex.size())));
    r.type = value(Utf8(type.constData(), std::size_t(type.size())));
    r.colour = value(Utf8(colour.constData(), std::size_t(colour.size())));
    rows_.push_back(r);
}

QDate ResultRows::dob(std::size_t i) const
{
    const std::int32_t d = rows_[i].dob;
    return d == NoDate ? QDate() : QDate::fromJulianDay(d);
}

QStringView ResultRows::text(std::size_t i, ResultField f) const
{
    const Row& r = rows_[i];
    switch (f) {
    case ResultField::Name: return QStringView(store_.data() + r.name, qsizetype(r.nameLength));
    case ResultField::RingNo: return QStringView(store_.data() + r.ringNo, qsizetype(r.ringNoLength));
    case ResultField::Sex: return values_[r.sex];
    case ResultField::Type: return values_[r.type];
    case ResultField::Colour: return values_[r.colour];
    case ResultField::DOB: break;
    }
    return {};
}

ResultRow ResultRows::operator[](std::size_t i) const
{
    ResultRow r;
    r.Number = number(i);
    r.Name = text(i, ResultField::Name).toString();
    r.RingNo = text(i, ResultField::RingNo).toString();
    r.Sex = text(i, ResultField::Sex).toString();
    r.DOB = dob(i);
    r.Type = text(i, ResultField::Type).toString();
    r.Colour = text(i, ResultField::Colour).toString();
    return r;
}

void ResultRows::reorder(std::vector<std::uint32_t> order)
{
    // In place, one cycle of the permutation at a time; a placed position
    // is marked by pointing at itself.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        const Row first = rows_[start];
        std::size_t at = start;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = std::uint32_t(at);
            if (from == start) {
                rows_[at] = first;
                break;
            }
            rows_[at] = rows_[from];
            at = from;
        }
    }
}

// ---- ResultListModel -------------------------------------------------------------

namespace {

// The headers without their marks; everything else as the list gives it.
class PlainHeaders : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return static_cast<const ResultListModel*>(sourceModel())->plainHeaderText(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// Ascending comparison of one field of two rows.
int compareField(const ResultRows& rows, std::uint32_t a, std::uint32_t b, ResultField f)
{
    if (f == ResultField::DOB) {
        const QDate x = rows.dob(a), y = rows.dob(b);
        if (x == y)
            return 0;
        if (!x.isValid())
            return -1;
        if (!y.isValid())
            return 1;
        return x < y ? -1 : 1;
    }
    return rows.text(a, f).compare(rows.text(b, f), Qt::CaseInsensitive);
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

void ResultListModel::setRows(ResultRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ResultListModel::setRows(const std::vector<ResultRow>& rows)
{
    ResultRows compact;
    compact.reserve(rows.size());
    for (const ResultRow& r : rows)
        compact.push_back(r);
    setRows(std::move(compact));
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
    const ResultRows& rows = rows_;
    std::vector<std::uint32_t> perm(rows.size());
    std::iota(perm.begin(), perm.end(), 0u);
    const auto byName = [&rows](std::uint32_t a, std::uint32_t b) {
        return rows.text(a, ResultField::Name).compare(rows.text(b, ResultField::Name), Qt::CaseInsensitive) < 0;
    };
    // The query gives the rows in name order already: one pass checks it.
    if (!std::is_sorted(perm.begin(), perm.end(), byName))
        std::stable_sort(perm.begin(), perm.end(), byName);
    const ResultField f = fields_[std::size_t(column)];
    if (f != ResultField::Name || order == Qt::DescendingOrder)
        std::stable_sort(perm.begin(), perm.end(), [&rows, f, order](std::uint32_t a, std::uint32_t b) {
            const int c = compareField(rows, a, b, f);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    rows_.reorder(std::move(perm));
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
    const ResultField f = fields_[std::size_t(column)];
    if (f == ResultField::DOB)
        return MStock::Format_Date(rows_.dob(std::size_t(row)));
    return rows_.text(std::size_t(row), f).toString();
}

QAbstractItemModel* ResultListModel::exportModel()
{
    if (!exportModel_) {
        auto* proxy = new PlainHeaders(this);
        proxy->setSourceModel(this);
        exportModel_ = proxy;
    }
    return exportModel_;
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
        return resultKey(rows_.number(std::size_t(index.row())));
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vantor::search
