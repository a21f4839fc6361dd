#include "search/ResultList.h"

#include "foundation/MStockText.h"
#include "platform/db/Database.h"

#include <QIdentityProxyModel>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vantor::search {

QString resultKey(long number) { return QStringLiteral("X ") + QString::number(number); }

long numberFromResultKey(const QString& key) { return MStock::Leading_Number(key.mid(2)); }

// ---- ResultRows -----------------------------------------------------------------

void ResultRows::clear()
{
    rows_.clear();
    blocks_.clear();
    blockUsed_ = BlockSize;
    values_.clear();
    valueIndex_.clear();
}

char* ResultRows::room(std::size_t length, std::uint32_t& place)
{
    if (length > BlockSize - blockUsed_) {
        const std::size_t size = std::max<std::size_t>(BlockSize, length);
        if (blocks_.size() >= (std::size_t(1) << (32 - BlockBits)))
            throw std::length_error("too many search results to hold");
        blocks_.emplace_back(new char[size]);
        blockUsed_ = 0;
    }
    place = (std::uint32_t(blocks_.size() - 1) << BlockBits) | blockUsed_;
    char* p = blocks_.back().get() + blockUsed_;
    // A text longer than a block fills its own block.
    blockUsed_ = length > BlockSize - blockUsed_ ? BlockSize : blockUsed_ + std::uint32_t(length);
    return p;
}

void ResultRows::storeTexts(Row& r, Utf8 name, Utf8 ringNo)
{
    char* p = room(name.size() + ringNo.size(), r.text);
    std::copy(ringNo.begin(), ringNo.end(), std::copy(name.begin(), name.end(), p));
    r.nameLength = std::uint32_t(name.size());
    r.ringNoLength = std::uint32_t(ringNo.size());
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
    values_.push_back(db::storedText(text.data(), qsizetype(text.size())));
    valueIndex_.emplace(std::string(text), index);
    return index;
}

void ResultRows::append(long number, Utf8 name, Utf8 ringNo, Utf8 sex, const QDate& dob, Utf8 type, Utf8 colour)
{
    Row r{};
    r.setNumber(number);
    r.dob = dob.isValid() ? std::int32_t(dob.toJulianDay()) : NoDate;
    storeTexts(r, name, ringNo);
    r.sex = value(sex);
    r.type = value(type);
    r.colour = value(colour);
    rows_.push_back(r);
}

void ResultRows::push_back(const ResultRow& row)
{
    const QByteArray name = row.Name.toUtf8(), ringNo = row.RingNo.toUtf8(), sex = row.Sex.toUtf8(),
                     type = row.Type.toUtf8(), colour = row.Colour.toUtf8();
    const auto view = [](const QByteArray& b) { return Utf8(b.constData(), std::size_t(b.size())); };
    append(row.Number, view(name), view(ringNo), view(sex), row.DOB, view(type), view(colour));
}

QDate ResultRows::dob(std::size_t i) const
{
    const std::int32_t d = rows_[i].dob;
    return d == NoDate ? QDate() : QDate::fromJulianDay(d);
}

ResultRows::Utf8 ResultRows::utf8(std::size_t i, ResultField f) const
{
    const Row& r = rows_[i];
    if (f == ResultField::Name)
        return Utf8(at(r.text), r.nameLength);
    return Utf8(at(r.text) + r.nameLength, r.ringNoLength);
}

QString ResultRows::text(std::size_t i, ResultField f) const
{
    const Row& r = rows_[i];
    switch (f) {
    case ResultField::Name:
    case ResultField::RingNo: {
        const Utf8 t = utf8(i, f);
        return db::storedText(t.data(), qsizetype(t.size()));
    }
    case ResultField::Sex: return values_[r.sex];
    case ResultField::Type: return values_[r.type];
    case ResultField::Colour: return values_[r.colour];
    case ResultField::DOB: break;
    }
    return {};
}

int ResultRows::compareText(std::size_t a, std::size_t b, ResultField f) const
{
    if (f != ResultField::Name && f != ResultField::RingNo) {
        const Row &x = rows_[a], &y = rows_[b];
        const std::uint32_t i = f == ResultField::Sex ? x.sex : f == ResultField::Type ? x.type : x.colour;
        const std::uint32_t j = f == ResultField::Sex ? y.sex : f == ResultField::Type ? y.type : y.colour;
        return i == j ? 0 : values_[i].compare(values_[j], Qt::CaseInsensitive);
    }
    // ASCII compares byte by byte in lower case, as the case-insensitive
    // comparison of the texts does; a text with other characters is
    // compared as a whole in its decoded form.
    const Utf8 s = utf8(a, f), t = utf8(b, f);
    const std::size_t n = std::min(s.size(), t.size());
    for (std::size_t k = 0; k < n; ++k) {
        const auto c = (unsigned char)s[k], d = (unsigned char)t[k];
        if ((c | d) & 0x80)
            return db::storedText(s.data(), qsizetype(s.size()))
                .compare(db::storedText(t.data(), qsizetype(t.size())), Qt::CaseInsensitive);
        const int lc = (c >= 'A' && c <= 'Z') ? c + 32 : c, ld = (d >= 'A' && d <= 'Z') ? d + 32 : d;
        if (lc != ld)
            return lc < ld ? -1 : 1;
    }
    if (s.size() != t.size()) {
        // The longer text decides only by its remaining characters being there.
        const Utf8 rest = s.size() > n ? s.substr(n) : t.substr(n);
        for (const char c : rest)
            if ((unsigned char)c & 0x80)
                return db::storedText(s.data(), qsizetype(s.size()))
                    .compare(db::storedText(t.data(), qsizetype(t.size())), Qt::CaseInsensitive);
        return s.size() < t.size() ? -1 : 1;
    }
    return 0;
}

ResultRow ResultRows::operator[](std::size_t i) const
{
    ResultRow r;
    r.Number = number(i);
    r.Name = text(i, ResultField::Name);
    r.RingNo = text(i, ResultField::RingNo);
    r.Sex = text(i, ResultField::Sex);
    r.DOB = dob(i);
    r.Type = text(i, ResultField::Type);
    r.Colour = text(i, ResultField::Colour);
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
    return rows.compareText(a, b, f);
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
        return rows.compareText(a, b, ResultField::Name) < 0;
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
    return rows_.text(std::size_t(row), f);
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
