/*
 * Keeps name and number pairs compactly and serves them as the rows of a combo box. NumberedList
 * packs each entry's UTF-8 text end to end in one growing byte buffer, with each entry's end
 * offset in ends_ and its number in 32-bit slots (64-bit ones where a number needs them). Each
 * append records whether the texts still run in case-folded order and discards any lookup by
 * number. A lookup by number first scans the numbers and, once lookups become frequent, builds a
 * table by number. NumberedListModel shows a shared, read-only list with rows of its own (own_,
 * kept in row order) slotted in at their row positions; removing some of the list's entries gives
 * the model a private copy of what remains.
 */
#include "foundation/NumberedList.h"

#include "platform/db/Database.h"

#include <QComboBox>
#include <QListView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

namespace vantor {

// ---- NumberedList -----------------------------------------------------------

NumberedList::Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

// The self-move check matters: freeing data_ first would otherwise free the buffer about to be
// taken.
NumberedList::Bytes& NumberedList::Bytes::operator=(Bytes&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

NumberedList::Bytes::~Bytes() { std::free(data_); }

// A size of 0 frees the buffer and leaves a null pointer. realloc keeps the contents and, when it
// fails, leaves the old buffer in place, so data_ and capacity_ are untouched before the throw.
void NumberedList::Bytes::setCapacity(std::size_t bytes)
{
    if (bytes == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    void* moved = std::realloc(data_, bytes);
    if (!moved)
        throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = bytes;
}

void NumberedList::Bytes::reserve(std::size_t bytes)
{
    if (bytes > capacity_)
        setCapacity(bytes);
}

// An empty append returns early, so memcpy is never reached with a null buffer. size_ never
// exceeds capacity_, so the subtraction cannot wrap. Growth at least doubles, with 4096 bytes as
// the minimum. For example, with capacity 4096 and size 4000, appending 200 bytes gives max(4200,
// 8192, 4096) = 8192.
void NumberedList::Bytes::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (bytes.size() > capacity_ - size_)
        setCapacity(std::max({size_ + bytes.size(), capacity_ * 2, std::size_t(4096)}));
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

// Gives back the spare room; with nothing held, the buffer is freed entirely.
void NumberedList::Bytes::squeeze()
{
    if (capacity_ > size_)
        setCapacity(size_);
}

bool NumberedList::Text_Before(std::string_view a, std::string_view b)
{
    // Plain ASCII (nearly every name) compares byte by byte with A-Z folded,
    // which is what QString's case-insensitive comparison does for it. Equal
    // bytes are passed over at once (names in order share long beginnings);
    // the first differing byte of another character hands the pair to
    // QString.
    const std::size_t n = std::min(a.size(), b.size());
    // Worked case "Ab" against "aC": 'A' and 'a' differ as bytes but fold to the same letter, so
    // the loop goes on; 'b' against 'C' folds to 'b' < 'c', so the result is true.
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb)
            continue;
        // Any byte of 0x80 or above belongs to a multi-byte character, so both whole texts are
        // compared as QStrings.
        if ((ca | cb) & 0x80) {
            return QString::compare(db::storedText(a.data(), qsizetype(a.size())),
                                    db::storedText(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) < 0;
        }
        const unsigned char fa = (ca >= 'A' && ca <= 'Z') ? ca + ('a' - 'A') : ca;
        const unsigned char fb = (cb >= 'A' && cb <= 'Z') ? cb + ('a' - 'A') : cb;
        if (fa != fb)
            return fa < fb;
    }
    // After folding, the shorter text is a prefix of the other and sorts first. Equal texts give
    // false, which is what lets stable sorting keep them in list order.
    return a.size() < b.size();
}

QString NumberedList::text(int i) const
{
    const std::string_view t = utf8(i);
    return db::storedText(t.data(), qsizetype(t.size()));
}

// Numbers are reserved only in the width currently in use. Reserving in advance keeps appends from
// reallocating while a list is being loaded.
void NumberedList::reserve(std::size_t entries, std::size_t textBytes)
{
    text_.reserve(textBytes);
    ends_.reserve(entries);
    if (wide_.empty())
        narrow_.reserve(entries);
    else
        wide_.reserve(entries);
}

void NumberedList::append(std::string_view utf8, qint64 number)
{
    // sorted_ turns false the first time an entry sorts before the last one and stays false
    // afterwards; only sortByText sets it again.
    if (!ends_.empty() && sorted_ && Text_Before(utf8, this->utf8(size() - 1)))
        sorted_ = false;
    text_.append(utf8);
    ends_.push_back(std::uint32_t(text_.size()));
    const bool fits = number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
    if (wide_.empty() && !fits) {
        wide_.reserve(narrow_.capacity());
        wide_.assign(narrow_.begin(), narrow_.end());
        // Swapping with an empty vector releases narrow_'s memory, which clear() would keep.
        std::vector<qint32>().swap(narrow_);
    }
    if (wide_.empty())
        narrow_.push_back(qint32(number));
    else
        wide_.push_back(number);
    // Any append makes a built index stale and restarts the count of plain scans in firstOf.
    indexed_ = false;
    scans_ = 0;
}

void NumberedList::append(const QString& text, qint64 number)
{
    const QByteArray utf8 = text.toUtf8();
    append(std::string_view(utf8.constData(), std::size_t(utf8.size())), number);
}

// Entry i runs from the end of entry i-1 (0 for the first entry) to its own end. For example, with
// ends 3 and 8, entry 1 is bytes 3 to 7. i must lie in 0..size()-1, since nothing is checked.
std::string_view NumberedList::utf8(int i) const
{
    const std::uint32_t begin = i > 0 ? ends_[std::size_t(i) - 1] : 0;
    return text_.view().substr(begin, ends_[std::size_t(i)] - begin);
}

// Returns at once when the texts are already in order.
void NumberedList::sortByText()
{
    if (sorted_)
        return;
    std::vector<qint32> order(ends_.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort of positions keeps texts that compare equal in their list order.
    std::stable_sort(order.begin(), order.end(), [this](qint32 a, qint32 b) { return Text_Before(utf8(a), utf8(b)); });
    NumberedList sorted;
    sorted.reserve(ends_.size(), text_.size());
    if (!wide_.empty())  // keep the numbers' width
        sorted.wide_.reserve(ends_.size());
    // Appending in the new order lays the texts out contiguously again. The move assignment
    // replaces every member, index state included.
    for (qint32 i : order)
        sorted.append(utf8(i), number(i));
    *this = std::move(sorted);
    sorted_ = true;
}

// index_ keeps its room, since a rebuild fills it anyway.
void NumberedList::squeeze()
{
    text_.squeeze();
    ends_.shrink_to_fit();
    narrow_.shrink_to_fit();
    wide_.shrink_to_fit();
}

void NumberedList::buildIndex() const
{
    // The index is rebuilt from scratch each time. An empty list gets an empty dense table, which
    // firstOf reads as "not found".
    indexed_ = true;
    repeats_ = false;
    index_.clear();
    const std::size_t n = ends_.size();
    if (n == 0) {
        dense_ = true;
        indexBase_ = 0;
        return;
    }
    qint64 low = number(0);
    qint64 high = low;
    for (std::size_t i = 1; i < n; ++i) {
        low = std::min(low, number(int(i)));
        high = std::max(high, number(int(i)));
    }
    // Numbers are mostly close together: a table by number is then both
    // small and quick (at most 64 bytes of table an entry: a list of the
    // animals not archived spans the whole register's numbers). Far-apart
    // numbers get the entries sorted by number.
    const quint64 range = quint64(high) - quint64(low);
    // For example, 1000 entries numbered 500 to 9000 give a range of 8500, which is below
    // 16·1000+4096 = 20096, so they get a table of 8501 slots. Each slot holds the first entry
    // with that number, or -1.
    dense_ = range < 16 * quint64(n) + 4096;
    if (dense_) {
        indexBase_ = low;
        index_.assign(std::size_t(range) + 1, -1);
        for (std::size_t i = 0; i < n; ++i) {
            qint32& slot = index_[std::size_t(quint64(number(int(i))) - quint64(low))];
            if (slot < 0)
                slot = qint32(i);
            else
                repeats_ = true;
        }
        return;
    }
    index_.resize(n);
    // When the spread fits in 32 bits, each entry becomes a key of (number offset << 32 |
    // position), so one plain sort orders by number and then by place. Otherwise a stable sort by
    // number gives the same order.
    if (range <= std::numeric_limits<std::uint32_t>::max()) {
        // Each entry as one key, its number above its place: a plain sort
        // keeps equal numbers in list order.
        std::vector<std::uint64_t> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = (quint64(number(int(i))) - quint64(low)) << 32 | i;
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i)
            index_[i] = qint32(keys[i] & 0xffffffffu);
    } else {
        std::iota(index_.begin(), index_.end(), 0);
        std::stable_sort(index_.begin(), index_.end(), [this](qint32 a, qint32 b) { return number(a) < number(b); });
    }
    // In the sorted index, equal numbers sit side by side, so comparing neighbours finds repeats;
    // the loop stops at the first one.
    for (std::size_t i = 1; i < n && !repeats_; ++i)
        repeats_ = number(index_[i]) == number(index_[i - 1]);
}

// Gives the lowest position holding `wanted`, or -1. The scan and both index forms agree on this:
// find stops at the first match, the table keeps the first entry, and the sorted index keeps equal
// numbers in list order.
int NumberedList::firstOf(qint64 wanted) const
{
    // Showing the first record of a large register looks up its parents in
    // lists of hundreds of thousands: reading their numbers through costs
    // less than the table by number (megabytes to fill), which waits until
    // the lists are looked up often.
    if (!indexed_ && scans_ < ScansBeforeIndex) {
        ++scans_;
        if (wide_.empty()) {
            // A number outside 32 bits cannot be held by a list whose numbers are all narrow.
            if (wanted < std::numeric_limits<qint32>::min() || wanted > std::numeric_limits<qint32>::max())
                return -1;
            const auto it = std::find(narrow_.begin(), narrow_.end(), qint32(wanted));
            return it == narrow_.end() ? -1 : int(it - narrow_.begin());
        }
        const auto it = std::find(wide_.begin(), wide_.end(), wanted);
        return it == wide_.end() ? -1 : int(it - wide_.begin());
    }
    if (!indexed_)
        buildIndex();
    if (index_.empty())
        return -1;
    if (dense_) {
        if (wanted < indexBase_)
            return -1;
        // Unsigned arithmetic: a number past the table's end gives a slot beyond index_.size(), so
        // the result is -1.
        const quint64 slot = quint64(wanted) - quint64(indexBase_);
        return slot < index_.size() ? index_[std::size_t(slot)] : -1;
    }
    // lower_bound reaches the first entry whose number is not below `wanted`; it counts only when
    // that number is equal.
    const auto it = std::lower_bound(index_.begin(), index_.end(), wanted,
                                     [this](qint32 entry, qint64 n) { return number(entry) < n; });
    return it != index_.end() && number(*it) == wanted ? *it : -1;
}

bool NumberedList::numbersRepeat() const
{
    // Builds the index even while plain scans are still allowed, since repeats are known only from
    // it.
    if (!indexed_)
        buildIndex();
    return repeats_;
}

std::size_t NumberedList::bytes() const
{
    // Counts capacities rather than sizes, so the figure is the memory held, spare room included.
    return text_.capacity() + ends_.capacity() * sizeof(std::uint32_t) + narrow_.capacity() * sizeof(qint32) +
           wide_.capacity() * sizeof(qint64) + index_.capacity() * sizeof(qint32);
}

// ---- NumberedListModel ------------------------------------------------------

NumberedListModel::NumberedListModel(QObject* parent) : QAbstractListModel(parent) {}

NumberedListModel* NumberedListModel::Find(const QComboBox& box)
{
    // Only a box showing column 0 of the model's root can be served by this model; any other view
    // of a model gives null.
    if (box.rootModelIndex().isValid() || box.modelColumn() != 0)
        return nullptr;
    return qobject_cast<NumberedListModel*>(box.model());
}

NumberedListModel& NumberedListModel::Of(QComboBox& box)
{
    NumberedListModel* model = Find(box);
    if (!model) {
        model = new NumberedListModel(&box);
        box.setRootModelIndex(QModelIndex());
        box.setModelColumn(0);
        box.setModel(model);  // the box's former model goes with it when the box made it
    }
    // Every row is one line of text in the box's font: the open list sizes
    // one row for all, where it would measure every name again at each
    // change of the font.
    if (auto* view = qobject_cast<QListView*>(box.view()))
        view->setUniformItemSizes(true);
    return *model;
}

void NumberedListModel::setList(std::shared_ptr<const NumberedList> list)
{
    // The old rows are removed inside begin/endRemoveRows, so views drop them before the new rows
    // arrive. A null or empty list inserts nothing.
    if (const int rows = rowCount(); rows > 0) {
        beginRemoveRows(QModelIndex(), 0, rows - 1);
        list_.reset();
        own_.clear();
        endRemoveRows();
    }
    own_.clear();
    if (list && !list->empty()) {
        beginInsertRows(QModelIndex(), 0, list->size() - 1);
        list_ = std::move(list);
        endInsertRows();
    } else {
        list_ = std::move(list);
    }
}

void NumberedListModel::copyFrom(const NumberedListModel& other)
{
    // Copying from itself would empty both sides through setList(nullptr), so it is skipped.
    if (&other == this)
        return;
    setList(nullptr);
    if (other.rowCount() > 0) {
        beginInsertRows(QModelIndex(), 0, other.rowCount() - 1);
        // The list is shared (the same pointer), not duplicated; the own rows are copied.
        list_ = other.list_;
        own_ = other.own_;
        endInsertRows();
    }
}

// Walks own_ in row order, counting own rows before `row`. For example, with own rows at 0 and 3,
// row 5 maps to list entry 5-2 = 3.
const NumberedListModel::Own* NumberedListModel::ownAt(int row, int* entry) const
{
    int before = 0;
    for (const Own& o : own_) {
        if (o.row == row)
            return &o;
        if (o.row > row)
            break;
        ++before;
    }
    if (entry)
        *entry = row - before;
    return nullptr;
}

// Does the inverse of ownAt: each own row at or before the growing row pushes it down one. For
// example, with own rows at 0 and 3, entry 3 gives row 3, then 4, then 5.
int NumberedListModel::rowOf(int entry) const
{
    int row = entry;
    for (const Own& o : own_) {
        if (o.row > row)
            break;
        ++row;
    }
    return row;
}

QString NumberedListModel::text(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    int entry = 0;
    if (const Own* o = ownAt(row, &entry))
        return o->text;
    return list_->text(entry);
}

QVariant NumberedListModel::itemData(int row) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    int entry = 0;
    if (const Own* o = ownAt(row, &entry))
        return o->data;
    return QVariant(qlonglong(list_->number(entry)));
}

// Gives the lowest row at or after `from` holding `number`. An own row whose data does not convert
// to a number compares as 0.
int NumberedListModel::findNumber(qint64 number, int from) const
{
    from = std::max(from, 0);
    int best = -1;
    const auto consider = [&best, from](int row) {
        if (row >= from && (best < 0 || row < best))
            best = row;
    };
    if (list_) {
        if (const int entry = list_->firstOf(number); entry >= 0) {
            const int row = rowOf(entry);
            // The list's first match lies before `from`. Only when numbers repeat can a later
            // entry match, so every row from `from` on is checked in turn, own rows included.
            if (row < from && list_->numbersRepeat()) {
                // A later entry may hold the same number: look row by row.
                for (int r = from; r < rowCount(); ++r)
                    if (itemData(r).toLongLong() == number)
                        return r;
                return -1;
            }
            consider(row);
        }
    }
    for (const Own& o : own_)
        if (o.data.toLongLong() == number)
            consider(o.row);
    return best;
}

bool NumberedListModel::inOrderAround(int row) const
{
    const QString here = text(row);
    // Both neighbour checks use the same case-insensitive comparison that inOrder relies on for
    // own rows.
    if (row > 0 && QString::compare(here, text(row - 1), Qt::CaseInsensitive) < 0)
        return false;
    if (row + 1 < rowCount() && QString::compare(text(row + 1), here, Qt::CaseInsensitive) < 0)
        return false;
    return true;
}

bool NumberedListModel::inOrder() const
{
    // An unsorted list settles it; otherwise each own row only has to fit between its neighbours.
    if (list_ && !list_->sorted())
        return false;
    for (const Own& o : own_)
        if (!inOrderAround(o.row))
            return false;
    return true;
}

bool NumberedListModel::Row_Before(const NumberedListModel& first, int a, const NumberedListModel& second, int b)
{
    int entryA = 0;
    int entryB = 0;
    const Own* ownA = first.ownAt(a, &entryA);
    const Own* ownB = second.ownAt(b, &entryB);
    // Two list entries compare by their bytes without decoding; a pair involving an own row goes
    // through QString.
    if (!ownA && !ownB)
        return NumberedList::Text_Before(first.list_->utf8(entryA), second.list_->utf8(entryB));
    return QString::compare(first.text(a), second.text(b), Qt::CaseInsensitive) < 0;
}

// Gives the first row whose text sorts after `wanted`, or -1 when the rows are not in order. For
// example, with rows "Ann", "Bob", "Cy" and wanted "bob": mid 1 is not after, so low becomes 2;
// mid 2 is after, so the result is 2, just past the equal "Bob".
int NumberedListModel::sortedPlace(const QString& wanted) const
{
    if (!inOrder())
        return -1;
    const QByteArray key = wanted.toUtf8();
    const std::string_view keyView(key.constData(), std::size_t(key.size()));
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        int entry = 0;
        bool before;
        if (const Own* o = ownAt(mid, &entry)) {
            const QByteArray other = o->text.toUtf8();
            before = NumberedList::Text_Before(keyView, std::string_view(other.constData(), std::size_t(other.size())));
        } else {
            before = NumberedList::Text_Before(keyView, list_->utf8(entry));
        }
        if (before)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

int NumberedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : listSize() + int(own_.size());
}

QVariant NumberedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row());
    case Qt::UserRole:
        return itemData(index.row());
    default:
        return QVariant();
    }
}

Qt::ItemFlags NumberedListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are selectable but not editable through a view; own rows change only through setData.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool NumberedListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return false;
    // Only own rows can be changed; rows coming from the shared list refuse, returning false.
    auto it = std::find_if(own_.begin(), own_.end(), [&index](const Own& o) { return o.row == index.row(); });
    if (it == own_.end())
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        it->text = value.toString();
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    case Qt::UserRole:
        it->data = value;
        emit dataChanged(index, index, {Qt::UserRole});
        return true;
    default:
        return false;
    }
}

bool NumberedListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row > rowCount())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Own rows at or after `row` move down by count. The new empty rows go in front of them, so
    // own_ stays in row order. A row equal to rowCount() appends.
    auto at = std::find_if(own_.begin(), own_.end(), [row](const Own& o) { return o.row >= row; });
    for (auto it = at; it != own_.end(); ++it)
        it->row += count;
    std::vector<Own> added;
    added.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        added.push_back(Own{row + i, QString(), QVariant()});
    own_.insert(at, added.begin(), added.end());
    endInsertRows();
    return true;
}

bool NumberedListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row + count > rowCount())
        return false;
    const int last = row + count - 1;
    beginRemoveRows(QModelIndex(), row, last);
    // The list's entries among the rows: a run from `first`.
    int ownBefore = 0;
    int ownWithin = 0;
    for (const Own& o : own_) {
        if (o.row < row)
            ++ownBefore;
        else if (o.row <= last)
            ++ownWithin;
    }
    // The list entries among the removed rows form one run. For example, with an own row at 0,
    // removing rows 2 to 4 (none of them own) removes list entries 1 to 3.
    const int first = row - ownBefore;
    const int entries = count - ownWithin;
    own_.erase(std::remove_if(own_.begin(), own_.end(), [row, last](const Own& o) { return o.row >= row && o.row <= last; }),
               own_.end());
    for (Own& o : own_)
        if (o.row > last)
            o.row -= count;
    if (entries > 0) {
        // When every entry goes, the list is dropped. Otherwise the entries left are copied,
        // because the list is const and may be shared by other boxes.
        if (entries == listSize()) {
            list_.reset();
        } else {
            // Some of a shared list's entries go: the box keeps its own copy.
            auto rest = std::make_shared<NumberedList>();
            rest->reserve(std::size_t(listSize() - entries), 0);
            for (int i = 0; i < listSize(); ++i)
                if (i < first || i >= first + entries)
                    rest->append(list_->utf8(i), list_->number(i));
            rest->squeeze();
            list_ = std::move(rest);
        }
    }
    endRemoveRows();
    return true;
}

}  // namespace vantor
