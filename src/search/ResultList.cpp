/*
 * Stores search results compactly, sorts them and shows them. ResultBatch gathers rows as raw
 * UTF-8 on a worker; ResultRows copies them into a block text store plus a table of distinct sex,
 * breed and colour texts; ResultListModel serves cell texts from those rows only when asked.
 * ResultOrder turns each row's sort value into a 64-bit key whose low half is the row's name rank,
 * so one numeric sort yields value order with name order among equals. sorted() then builds the
 * rearranged rows and applyOrder() swaps them in under a layout change. sortRows() first puts rows
 * into name order when they were not already in it.
 */
#include "search/ResultList.h"

#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/office/XlsxCells.h"

#include <QIdentityProxyModel>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vantor::search {

// For example, number 12 gives "X 12".
QString resultKey(long number) { return QStringLiteral("X ") + QString::number(number); }

// Skips the "X " and passes the rest to MStock::Leading_Number, so "X 12" gives back 12.
long numberFromResultKey(const QString& key) { return MStock::Leading_Number(key.mid(2)); }

// ---- ResultBatch -----------------------------------------------------------------

void ResultBatch::append(std::int64_t number, Utf8 name, Utf8 ringNo, Utf8 sex, const QDate& dob, Utf8 type, Utf8 colour)
{
    // `at` is the end of text_ before this row. The five texts go in back to back in the order
    // name, ring number, sex, breed, colour, which is not the parameter order. For example, name
    // "Ann" and ring "R1" at an empty store give at 0 and lengths 3 and 2, with the sex starting
    // at byte 5.
    Entry e{number, dob, text_.size(), {}};
    const Utf8 texts[5] = {name, ringNo, sex, type, colour};
    for (int k = 0; k < 5; ++k) {
        e.length[k] = std::uint32_t(texts[k].size());
        text_.append(texts[k]);
    }
    entries_.push_back(e);
}

// Copies row `i`'s five texts as one span, then rebases `at` to where that span now starts in this
// batch's store.
void ResultBatch::append(const ResultBatch& from, std::size_t i)
{
    Entry e = from.entries_[i];
    std::size_t length = 0;
    for (const std::uint32_t l : e.length)
        length += l;
    text_.append(from.text_, e.at, length);
    e.at = text_.size() - length;
    entries_.push_back(e);
}

// ---- ResultRows -----------------------------------------------------------------

void ResultRows::clear()
{
    rows_.clear();
    blocks_.clear();
    // Marking the last block as full makes the next room() call open a fresh block. Clearing
    // values_ makes value() seed the empty text as id 0 again.
    blockUsed_ = BlockSize;
    values_.clear();
    valueIndex_.clear();
}

// Returns where `length` bytes may be written and sets `place` to the packed block and offset. A
// new block is opened whenever the rest of the current one is too small. Block numbers must fit in
// the 32 - BlockBits = 12 high bits of a place, which allows 4096 blocks; the length_error fires
// past that.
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
    // Name and ring number share one reservation. The inner copy returns the end of the name,
    // which is where the ring number is written.
    char* p = room(name.size() + ringNo.size(), r.text);
    std::copy(ringNo.begin(), ringNo.end(), std::copy(name.begin(), name.end(), p));
    r.nameLength = std::uint32_t(name.size());
    r.ringNoLength = std::uint32_t(ringNo.size());
}

// Interns a sex, breed or colour text and returns its id in values_. The transparent Hash and
// equal_to<> let the lookup use the string_view directly. Each distinct byte sequence is decoded
// through db::storedText only once.
std::uint32_t ResultRows::value(Utf8 text)
{
    // Seeds id 0 with the empty text on first use, so an empty value always maps to 0.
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
    // An invalid or null date becomes NoDate (INT32_MIN); a valid one is stored as its Julian day.
    r.dob = dob.isValid() ? std::int32_t(dob.toJulianDay()) : NoDate;
    storeTexts(r, name, ringNo);
    r.sex = value(sex);
    r.type = value(type);
    r.colour = value(colour);
    rows_.push_back(r);
}

// Reads each entry's texts back in the order ResultBatch::append laid them out: name, ring, sex,
// breed, colour.
void ResultRows::append(const ResultBatch& batch)
{
    for (const ResultBatch::Entry& e : batch.entries_) {
        Utf8 texts[5];
        std::size_t at = e.at;
        for (int k = 0; k < 5; ++k) {
            texts[k] = Utf8(batch.text_.data() + at, e.length[k]);
            at += e.length[k];
        }
        append(long(e.number), texts[0], texts[1], texts[2], e.dob, texts[3], texts[4]);
    }
}

std::uint32_t ResultRows::valueId(std::size_t i, ResultField f) const
{
    const Row& r = rows_[i];
    // Any field other than Sex or Type yields the colour id.
    return f == ResultField::Sex ? r.sex : f == ResultField::Type ? r.type : r.colour;
}

void ResultRows::push_back(const ResultRow& row)
{
    // The byte arrays live until append returns, and append copies their bytes into this object's
    // own stores.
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
    // Every field other than Name yields the ring number, which is stored directly after the name.
    return Utf8(at(r.text) + r.nameLength, r.ringNoLength);
}

QString ResultRows::text(std::size_t i, ResultField f) const
{
    const Row& r = rows_[i];
    switch (f) {
    case ResultField::Name:
    case ResultField::RingNo: {
        const Utf8 t = utf8(i, f);
        // Names and ring numbers are decoded on every call. Sex, breed and colour come from
        // values_, already decoded.
        return db::storedText(t.data(), qsizetype(t.size()));
    }
    case ResultField::Sex: return values_[r.sex];
    case ResultField::Type: return values_[r.type];
    case ResultField::Colour: return values_[r.colour];
    // The date of birth has no text here; cellText formats it separately.
    case ResultField::DOB: break;
    }
    return {};
}

int ResultRows::compareText(std::size_t a, std::size_t b, ResultField f) const
{
    // Sex, breed and colour compare by their interned texts. An identical id short-cuts to 0
    // without comparing any text.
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
        // A byte with the high bit set in either text means non-ASCII, so both texts are decoded
        // and compared whole.
        if ((c | d) & 0x80)
            return db::storedText(s.data(), qsizetype(s.size()))
                .compare(db::storedText(t.data(), qsizetype(t.size())), Qt::CaseInsensitive);
        // Folds A-Z to a-z by adding 32. For example, "abc" against "ABD" meets 'c' (99) and 'd'
        // (100) and gives -1. "A10" comes before "A9" because '1' is less than '9'.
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

// Builds a complete value, decoding every text, so each call costs one decode per text field.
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

// Copies only the fixed-size row records; their text places still point into the shared stores.
// `order` must list one source row per row.
ResultRows::Arrangement ResultRows::arranged(const std::vector<std::uint32_t>& order) const
{
    Arrangement a;
    if (order.size() != rows_.size())
        throw std::invalid_argument("an order for another number of rows");
    for (const std::uint32_t from : order)
        a.rows_.push_back(rows_[from]);
    return a;
}

// A swap, so `a` receives the order the rows had before.
void ResultRows::adopt(Arrangement& a)
{
    if (a.rows_.size() != rows_.size())
        throw std::invalid_argument("an arrangement of other rows");
    rows_.swap(a.rows_);
}

// ---- ResultListModel -------------------------------------------------------------

namespace {

// The headers without their marks; everything else as the list gives it.
class PlainHeaders : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The cast relies on the source model being a ResultListModel, which exportModel() arranges.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return static_cast<const ResultListModel*>(sourceModel())->plainHeaderText(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// A job's stop flag and its progress, over the steps of a sort.
class Steps {
public:
    // Keeps a reference to the job, so the job must outlive this object. Without a stop flag the
    // work is never stopped.
    explicit Steps(const ResultOrderJob& job) : job_(job) {}
    bool stopped() const { return job_.stop && job_.stop->load(std::memory_order_relaxed); }
    // Reports `percent` done; false when the job is to stop.
    bool at(int percent) const
    {
        if (job_.progress)
            job_.progress(std::clamp(percent, 0, 100));
        return !stopped();
    }

private:
    const ResultOrderJob& job_;
};

// A stable sort in parts, so that a long one can report its progress and
// stop between them: the parts sorted one by one, then merged in pairs.
// Reports from `from` to `to` percent; false when stopped.
template <class T, class Less>
bool sortInSteps(std::vector<T>& v, Less less, const Steps& steps, int from, int to)
{
    const std::size_t n = v.size();
    // A part holds at least 65536 items, so there are at most 16 parts. For example, n = 1,000,000
    // gives parts of 65536, then 16 parts and 4 merge rounds, with progress split into 20 equal
    // steps. With n = 0 there are no parts and nothing is reported.
    const std::size_t part = std::max<std::size_t>(std::size_t(1) << 16, (n + 15) / 16);
    std::vector<std::size_t> bounds;
    for (std::size_t b = 0; b < n; b += part)
        bounds.push_back(b);
    bounds.push_back(n);
    const std::size_t parts = bounds.size() - 1;
    std::size_t rounds = 0;
    // rounds is the number of pairwise merge passes needed to join all parts: the ceiling of
    // log2(parts).
    for (std::size_t w = 1; w < parts; w *= 2)
        ++rounds;
    const double step = double(to - from) / double(std::max<std::size_t>(1, parts + rounds));
    double done = from;
    for (std::size_t i = 0; i < parts; ++i) {
        std::stable_sort(v.begin() + std::ptrdiff_t(bounds[i]), v.begin() + std::ptrdiff_t(bounds[i + 1]), less);
        if (!steps.at(int(done += step)))
            return false;
    }
    // Merge width w doubles each pass. The right half's end is clamped to the last part, so an odd
    // part left over waits for a later pass. stable_sort and inplace_merge are both stable, so
    // equal items keep their relative order.
    for (std::size_t w = 1; w < parts; w *= 2) {
        for (std::size_t i = 0; i + w < parts; i += 2 * w)
            std::inplace_merge(v.begin() + std::ptrdiff_t(bounds[i]), v.begin() + std::ptrdiff_t(bounds[i + w]),
                               v.begin() + std::ptrdiff_t(bounds[std::min(i + 2 * w, parts)]), less);
        if (!steps.at(int(done += step)))
            return false;
    }
    return true;
}

// The first eight bytes of an ASCII start of a text, letters in lower case,
// as one number that sorts as the text does; `whole` false when the start
// holds other characters (the text must then be compared in full).
struct Prefix {
    std::uint64_t key = 0;
    bool whole = false;
};
// Packs up to 8 bytes with the first byte in the highest position, so comparing keys as numbers
// matches comparing bytes. A shorter start is padded with zero bytes, so "ab" sorts below "abc".
// Two equal keys do not imply equal texts longer than 8 bytes.
Prefix prefixOf(std::string_view t)
{
    Prefix p;
    const std::size_t n = std::min<std::size_t>(8, t.size());
    for (std::size_t k = 0; k < n; ++k) {
        auto c = (unsigned char)t[k];
        if (c & 0x80)
            return p;
        if (c >= 'A' && c <= 'Z')
            c += 32;
        p.key |= std::uint64_t(c) << (8 * (7 - k));
    }
    p.whole = true;
    return p;
}

}  // namespace

std::vector<std::uint32_t> ResultOrder(const ResultRows& rows, const std::vector<std::uint32_t>& nameRankGiven,
                                       ResultField field, Qt::SortOrder order, const ResultOrderJob& job)
{
    const Steps steps(job);
    const std::size_t n = rows.size();
    // Row indices and name ranks are stored as 32-bit values, so the count must stay below
    // UINT32_MAX.
    if (n >= std::size_t(UINT32_MAX))
        throw std::length_error("too many search results to sort");
    std::vector<std::uint32_t> nameRankMade;
    const std::vector<std::uint32_t>* ranks = &nameRankGiven;
    int done = 0;
    // A nameRank of the wrong size, such as an empty one, means the name order is computed here
    // and takes the first 40 percent of the progress. Rows already sorted by name skip that sort
    // but still count as 40 percent done.
    if (nameRankGiven.size() != n) {
        // The rows as they stand, put in the name order (equal names keep
        // their order).
        std::vector<std::uint32_t> byName(n);
        std::iota(byName.begin(), byName.end(), 0u);
        const auto less = [&rows](std::uint32_t a, std::uint32_t b) {
            return rows.compareText(a, b, ResultField::Name) < 0;
        };
        if (!std::is_sorted(byName.begin(), byName.end(), less) && !sortInSteps(byName, less, steps, 0, 40))
            return {};
        nameRankMade.assign(n, 0);
        // Inverts byName: the row that sorts k-th by name gets rank k.
        for (std::size_t k = 0; k < n; ++k)
            nameRankMade[byName[k]] = std::uint32_t(k);
        ranks = &nameRankMade;
        done = 40;
    }
    const std::vector<std::uint32_t>& nameRank = *ranks;
    // The row at each place of the name order.
    std::vector<std::uint32_t> at(n);
    // at is the inverse of nameRank. For example, ranks {2,0,1} give at {1,2,0}.
    for (std::size_t i = 0; i < n; ++i)
        at[nameRank[i]] = std::uint32_t(i);
    // Name ascending is the name order itself, so it is returned without building keys. The return
    // value of at(100) is ignored; stopping is checked afterwards.
    if (field == ResultField::Name && order == Qt::AscendingOrder) {
        steps.at(100);
        return steps.stopped() ? std::vector<std::uint32_t>() : at;
    }

    // Each row's value as a number that sorts as the value does (equal
    // values equal), then the name order below it.
    std::vector<std::uint64_t> keys(n);
    // The value rank goes in the high 32 bits; the name rank is added to the low 32 bits later.
    // That makes keys distinct, and ties in value fall back to name order.
    const auto put = [&keys](std::size_t i, std::uint32_t value) { keys[i] = std::uint64_t(value) << 32; };
    switch (field) {
    case ResultField::Name: {
        std::uint32_t group = 0;
        for (std::size_t p = 0; p < n; ++p) {
            // Walking the name order, the group number rises only where the name changes, so equal
            // names share a group.
            if (p > 0 && rows.compareText(at[p - 1], at[p], ResultField::Name) != 0)
                ++group;
            put(at[p], group);
        }
        break;
    }
    case ResultField::DOB:
        // Without a date (the smallest day number) first.
        for (std::size_t i = 0; i < n; ++i)
            put(i, std::uint32_t(rows.dobDay(i)) ^ 0x80000000u);
        break;
    case ResultField::Sex:
    case ResultField::Type:
    case ResultField::Colour: {
        std::vector<std::uint32_t> ids(rows.valueCount());
        std::iota(ids.begin(), ids.end(), 0u);
        std::stable_sort(ids.begin(), ids.end(), [&rows](std::uint32_t a, std::uint32_t b) {
            return rows.valueText(a).compare(rows.valueText(b), Qt::CaseInsensitive) < 0;
        });
        std::vector<std::uint32_t> rank(ids.size(), 0);
        // Dense ranks over the sorted distinct texts. Texts equal without regard to case, such as
        // "Cock" and "cock", share a rank.
        for (std::size_t k = 1; k < ids.size(); ++k)
            rank[ids[k]] = rank[ids[k - 1]] +
                           (rows.valueText(ids[k - 1]).compare(rows.valueText(ids[k]), Qt::CaseInsensitive) != 0);
        for (std::size_t i = 0; i < n; ++i)
            put(i, rank[rows.valueId(i, field)]);
        break;
    }
    case ResultField::RingNo: {
        std::vector<Prefix> prefix(n);
        for (std::size_t i = 0; i < n; ++i)
            prefix[i] = prefixOf(rows.utf8(i, field));
        std::vector<std::uint32_t> byText(n);
        std::iota(byText.begin(), byText.end(), 0u);
        const auto less = [&rows, &prefix, field](std::uint32_t a, std::uint32_t b) {
            const Prefix &x = prefix[a], &y = prefix[b];
            if (x.whole && y.whole && x.key != y.key)
                return x.key < y.key;
            return rows.compareText(a, b, field) < 0;
        };
        // Ring numbers sort first by their 8-byte prefix and fall back to compareText when a
        // prefix is not plain ASCII or the keys tie. This takes three quarters of the remaining
        // progress: 40 to 85 when names were sorted here, 0 to 75 otherwise.
        if (!sortInSteps(byText, less, steps, done, done + (100 - done) * 3 / 4))
            return {};
        done += (100 - done) * 3 / 4;
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // Equal ring numbers, as compareText sees them, get the same rank.
            if (k > 0 && rows.compareText(byText[k - 1], byText[k], field) != 0)
                ++rank;
            put(byText[k], rank);
        }
        break;
    }
    }
    if (!steps.at(done + (100 - done) / 4))
        return {};
    for (std::size_t i = 0; i < n; ++i) {
        if (order == Qt::DescendingOrder)
            keys[i] = ~keys[i] & 0xffffffff00000000ull;
        keys[i] |= nameRank[i];
    }
    if (!sortInSteps(keys, std::less<>(), steps, done + (100 - done) / 4, 100))
        return {};
    // The rows in that order; the helpers go first, so that fewer of the
    // large vectors live at once.
    for (std::uint64_t& key : keys)
        key = at[std::uint32_t(key)];
    std::vector<std::uint32_t>().swap(at);
    std::vector<std::uint32_t>().swap(nameRankMade);
    std::vector<std::uint32_t> result(keys.begin(), keys.end());
    return result;
}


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
    // Rows as given are taken to be in name order, each ranked by its own place. nameOrdered_
    // records whether that holds for every adjacent pair.
    nameRank_.resize(rows_.size());
    std::iota(nameRank_.begin(), nameRank_.end(), 0u);
    nameOrdered_ = true;
    for (std::size_t i = 1; i < rows_.size() && nameOrdered_; ++i)
        nameOrdered_ = rows_.compareText(i - 1, i, ResultField::Name) <= 0;
    orderColumn_ = 0;
    orderOrder_ = Qt::AscendingOrder;
    undrawn_.clear();
    endResetModel();
}

void ResultListModel::setRows(const std::vector<ResultRow>& rows)
{
    ResultRows compact;
    for (const ResultRow& r : rows)
        compact.push_back(r);
    setRows(std::move(compact));
}

void ResultListModel::appendRows(const ResultBatch& batch)
{
    // An empty batch returns before beginInsertRows, which would otherwise get a last row below
    // its first.
    if (batch.empty())
        return;
    const std::size_t first = rows_.size();
    beginInsertRows(QModelIndex(), int(first), int(first + batch.size() - 1));
    rows_.append(batch);
    for (std::size_t i = first; i < rows_.size(); ++i) {
        nameRank_.push_back(std::uint32_t(i));
        // While a sorted order is still undrawn, each new row counts as drawn at its own place.
        if (!undrawn_.empty())
            undrawn_.push_back(std::uint32_t(i));
        // Compares each new row with the one before it; once false, nameOrdered_ stays false.
        if (i > 0 && nameOrdered_)
            nameOrdered_ = rows_.compareText(i - 1, i, ResultField::Name) <= 0;
    }
    endInsertRows();
}

void ResultListModel::setMark(int column, Qt::SortOrder order)
{
    markColumn_ = column;
    markOrder_ = order;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

ResultListModel::SortedRows ResultListModel::sorted(std::vector<std::uint32_t> order, int column,
                                                    Qt::SortOrder sortOrder) const
{
    SortedRows s;
    s.column = column;
    s.sortOrder = sortOrder;
    // A mismatched order gives an empty result, which applyOrder() ignores.
    if (order.size() != rows_.size())
        return s;
    const std::size_t n = order.size();
    s.rows = rows_.arranged(order);
    s.placeOf.resize(n);
    s.ranks.resize(n);
    s.nameOrdered = nameOrdered_;
    // After an ascending name sort of rows that were not name-ordered, the new places are the name
    // ranks themselves.
    if (!nameOrdered_ && fields_[std::size_t(column)] == ResultField::Name && sortOrder == Qt::AscendingOrder) {
        // The rows now stand in the name order: that is each one's rank.
        std::iota(s.ranks.begin(), s.ranks.end(), 0u);
        s.nameOrdered = true;
    } else {
        for (std::size_t k = 0; k < n; ++k)
            s.ranks[k] = nameRank_[order[k]];
    }
    // placeOf is the inverse of order. For example, order {2,0,1} gives placeOf {1,2,0}.
    for (std::size_t k = 0; k < n; ++k)
        s.placeOf[order[k]] = std::uint32_t(k);
    s.order = std::move(order);
    return s;
}

void ResultListModel::applyOrder(SortedRows s)
{
    if (s.order.size() != rows_.size() || s.rows.size() != rows_.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their animals (they are
    // few; each is looked up in the new places).
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(int(s.placeOf[std::size_t(i.row())]), i.column()));
    // Where each row stood when the view last drew the list: as the rows
    // stood before this order, when the view has drawn them since the last
    // one (it usually has); else the two orders are put together.
    if (undrawn_.empty()) {
        undrawn_ = std::move(s.order);
    } else {
        // Composes the orders: the row now k-th stood at order[k], which the view last drew at
        // undrawn_[order[k]].
        std::vector<std::uint32_t> drawn(s.order.size());
        for (std::size_t k = 0; k < s.order.size(); ++k)
            drawn[k] = undrawn_[s.order[k]];
        undrawn_ = std::move(drawn);
    }
    rows_.adopt(s.rows);
    nameRank_.swap(s.ranks);
    nameOrdered_ = s.nameOrdered;
    orderColumn_ = s.column;
    orderOrder_ = s.sortOrder;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultListModel::rowDrawnAt(int drawn) const
{
    if (undrawn_.empty())
        return drawn;
    // A linear search for the row whose last drawn place is `drawn`. It gives -1 when no row was
    // drawn there.
    const auto at = std::find(undrawn_.begin(), undrawn_.end(), std::uint32_t(drawn));
    return at == undrawn_.end() ? -1 : int(at - undrawn_.begin());
}

void ResultListModel::sortRows(int column, Qt::SortOrder order, bool mark)
{
    if (column < 0 || column >= columnCount())
        return;
    // Rows not yet in name order are first put in name order, recorded as column 0 ascending, so
    // the later sort has valid name ranks. This runs on the calling thread, with no stop flag or
    // progress.
    if (!nameOrdered_)
        applyOrder(sorted(ResultOrder(rows_, {}, ResultField::Name, Qt::AscendingOrder), 0, Qt::AscendingOrder));
    // When the name-order step already produced the requested order, no second sort runs.
    if (column != orderColumn_ || order != orderOrder_)
        applyOrder(sorted(ResultOrder(rows_, nameRank_, fields_[std::size_t(column)], order), column, order));
    if (mark)
        setMark(column, order);
}

QString ResultListModel::headerText(int column) const
{
    const QString text = headers_.value(column);
    // A column without text, or any column when markColumn_ is -1, shows no mark.
    if (column != markColumn_ || text.isEmpty())
        return text;
    return text + (markOrder_ == Qt::AscendingOrder ? QStringLiteral(" v") : QStringLiteral(" ^"));
}

QString ResultListModel::cellText(int row, int column) const
{
    // Out-of-range cells give an empty text rather than an error.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    const ResultField f = fields_[std::size_t(column)];
    if (f == ResultField::DOB)
        return MStock::Format_Date(rows_.dob(std::size_t(row)));
    return rows_.text(std::size_t(row), f);
}

QAbstractItemModel* ResultListModel::exportModel()
{
    // Created on first use and parented to this model, so every call returns the same proxy and
    // the model deletes it.
    if (!exportModel_) {
        auto* proxy = new PlainHeaders(this);
        proxy->setSourceModel(this);
        exportModel_ = proxy;
    }
    return exportModel_;
}

// The table is flat: no item has children.
int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    // The key "X n" for the row's animal; numberFromResultKey reads the number back.
    if (role == Qt::UserRole)
        return resultKey(rows_.number(std::size_t(index.row())));
    // A workbook gets the date of birth as a QDate, which is null when the row has none.
    if (role == office::XlsxValueRole && index.row() < rowCount() && index.column() < columnCount() &&
        fields_[std::size_t(index.column())] == ResultField::DOB)
        return rows_.dob(std::size_t(index.row()));
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    if (orientation == Qt::Horizontal && role == office::XlsxColumnKindRole && section >= 0 &&
        section < columnCount()) {
        // In a workbook the date of birth is a date; identifiers, names and
        // the rest stay texts as shown (a ring number "007" keeps its zeros).
        return int(fields_[std::size_t(section)] == ResultField::DOB ? office::XlsxColumnKind::Date
                                                                       : office::XlsxColumnKind::Text);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vantor::search
