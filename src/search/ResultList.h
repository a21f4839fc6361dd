#pragma once
// The rows of a search result and the item model that shows them.
//
// ResultRows holds the rows compactly: per row its Number, its date of
// birth as a day number and references to its texts; the names and
// identifiers share one text store in UTF-8, and sex, breed and colour,
// which repeat, are kept once each. A row is read back as a ResultRow value.
//
// ResultListModel holds the rows in the order shown and gives the view the
// text of a cell only when the view asks for it. Each column shows one
// field of the row; the column headers carry the sort mark " v" (ascending)
// or " ^" (descending) behind the text of the column last sorted by, when
// marks are on. The marks are for the screen: exportModel() gives the same
// list with plain headers for a workbook. Sorting is stable and starts from
// the name order, so rows with equal texts in the sort column stay in name
// order; the date-of-birth column sorts by the date itself (animals without
// one first in ascending order), every other column by its text without
// regard to letter case (identifiers compare character by character: A10
// before A9).

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor::search {

struct ResultRow {
    long Number = 0;
    QString Name, RingNo, Sex;
    QDate DOB;
    QString Type, Colour;
};

enum class ResultField { Name, RingNo, Sex, DOB, Type, Colour };

// Rows read on a worker thread, in the form the database gives them, to be
// added to ResultRows on the windows' thread.
class ResultBatch {
public:
    using Utf8 = std::string_view;
    void append(std::int64_t number, Utf8 name, Utf8 ringNo, Utf8 sex, const QDate& dob, Utf8 type, Utf8 colour);
    // Row `i` of `from`.
    void append(const ResultBatch& from, std::size_t i);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Room for `rows` rows of a usual length.
    void reserve(std::size_t rows)
    {
        entries_.reserve(rows);
        text_.reserve(rows * 64);
    }

private:
    friend class ResultRows;
    struct Entry {
        std::int64_t number;
        QDate dob;
        std::size_t at;              // in text_: the name, identifier, sex, breed and colour
        std::uint32_t length[5];
    };
    std::vector<Entry> entries_;
    std::string text_;
};

class ResultRows {
private:
    struct Row {
        // The Number in two 32-bit halves, so that a row stays on 4-byte
        // alignment (36 bytes, where a 64-bit field would pad it to 40).
        std::uint32_t numberLow, numberHigh;
        std::uint32_t text;  // in the text store: the name, then the identifier
        std::uint32_t nameLength, ringNoLength;
        std::int32_t dob;                 // the Julian day; NoDate when none
        std::uint32_t sex, type, colour;  // in values_

        void setNumber(std::int64_t n)
        {
            numberLow = std::uint32_t(std::uint64_t(n));
            numberHigh = std::uint32_t(std::uint64_t(n) >> 32);
        }
        std::int64_t number() const { return std::int64_t((std::uint64_t(numberHigh) << 32) | numberLow); }
    };
    static_assert(sizeof(Row) == 36);

public:
    // UTF-8 text as the database gives it.
    using Utf8 = std::string_view;

    ResultRows() = default;
    ResultRows(ResultRows&&) noexcept = default;
    ResultRows& operator=(ResultRows&&) noexcept = default;
    void clear();
    void push_back(const ResultRow& row);
    // A row from the database's texts; `dob` null when there is none.
    void append(long number, Utf8 name, Utf8 ringNo, Utf8 sex, const QDate& dob, Utf8 type, Utf8 colour);
    void append(const ResultBatch& batch);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    long number(std::size_t i) const { return long(rows_[i].number()); }
    QDate dob(std::size_t i) const;
    // The text of a field (the date of birth excluded).
    QString text(std::size_t i, ResultField f) const;
    // The name or identifier as stored (UTF-8).
    Utf8 utf8(std::size_t i, ResultField f) const;
    // Compares a field of two rows as text without regard to letter case.
    int compareText(std::size_t a, std::size_t b, ResultField f) const;
    ResultRow operator[](std::size_t i) const;

    // What a sort reads: the date of birth as a day number (NoDate when
    // none), and sex, breed and colour as the number of their text among
    // the distinct texts of the rows (valueText gives it back).
    static constexpr std::int32_t NoDate = INT32_MIN;
    std::int32_t dobDay(std::size_t i) const { return rows_[i].dob; }
    std::uint32_t valueId(std::size_t i, ResultField f) const;
    std::size_t valueCount() const { return values_.size(); }
    const QString& valueText(std::uint32_t id) const { return values_[id]; }

    // The rows in another order, made apart from the rows (a worker makes
    // it while the windows' thread reads them) and put in place by adopt()
    // at once, without a walk over the rows.
    class Arrangement {
    public:
        std::size_t size() const { return rows_.size(); }

    private:
        friend class ResultRows;
        std::deque<Row> rows_;
    };
    // The rows in the order given (order[k]: the row to stand k-th).
    Arrangement arranged(const std::vector<std::uint32_t>& order) const;
    // Takes the order of `a` (of these rows, as arranged() made it); the
    // order the rows had goes into `a`.
    void adopt(Arrangement& a);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ResultRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ResultRow;
        const_iterator() = default;
        const_iterator(const ResultRows* rows, std::size_t i) : rows_(rows), i_(i) {}
        ResultRow operator*() const { return (*rows_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const ResultRows* rows_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:

    // The text store: blocks of BlockSize bytes that never move, so
    // the store grows without copying; a text lies within one block (a
    // longer one gets a block of its own). A text's place is its block
    // number shifted by BlockBits plus its start in the block.
    static constexpr int BlockBits = 20;
    static constexpr std::uint32_t BlockSize = 1u << BlockBits;
    char* room(std::size_t length, std::uint32_t& place);
    const char* at(std::uint32_t place) const { return blocks_[place >> BlockBits].get() + (place & (BlockSize - 1)); }

    void storeTexts(Row& r, Utf8 name, Utf8 ringNo);
    std::uint32_t value(Utf8 text);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::deque<Row> rows_;  // grows in small blocks, never copied whole
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint32_t blockUsed_ = BlockSize;  // bytes used of the last block
    std::vector<QString> values_;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> valueIndex_;
};

// The key of a result item: "X", a blank and the number ("X 12"); the
// number is read back from the key's third character on.
QString resultKey(long number);
long numberFromResultKey(const QString& key);

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // One column per field, with its header text.
    ResultListModel(std::vector<ResultField> fields, QStringList headers, QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);
    // Replaces the rows (in the order given); the sort marks stay.
    void setRows(ResultRows rows);
    void setRows(const std::vector<ResultRow>& rows);
    // Puts the mark of `order` on `column` alone (-1: no mark), without sorting.
    void setMark(int column, Qt::SortOrder order);
    void clear() { setRows(ResultRows()); }
    // The rows in the order shown.
    const ResultRows& rows() const { return rows_; }
    ResultRow row(int index) const { return rows_[std::size_t(index)]; }
    long number(int index) const { return rows_.number(std::size_t(index)); }

    // Sorts by `column`; with `mark` the header of that column gets the
    // order's mark and every other header loses its mark.
    void sortRows(int column, Qt::SortOrder order, bool mark);

    // Adds rows after the last (rows read in the name order come in that
    // order; nameOrdered() tells whether all of them so far did).
    void appendRows(const ResultBatch& batch);
    bool nameOrdered() const { return nameOrdered_; }
    // The order of the rows as it stands: the column and the order of the
    // last sort (column 0 ascending for rows as read).
    int orderColumn() const { return orderColumn_; }
    Qt::SortOrder orderOrder() const { return orderOrder_; }
    // The rows in the order a sort found (ResultOrder below), and all that
    // goes with that order, made ready apart from the list: sorted() reads
    // the rows as they stand and changes nothing, so a worker may make it
    // while the list is on show; applyOrder() then puts it in place at once
    // (it swaps, it walks no row), for `column` in `sortOrder`. The
    // selection and the current row keep their animals.
    struct SortedRows {
        ResultRows::Arrangement rows;
        std::vector<std::uint32_t> order;    // order[k]: the row, as they stood, now k-th
        std::vector<std::uint32_t> placeOf;  // placeOf[r]: the new place of the row that stood r-th
        std::vector<std::uint32_t> ranks;    // by new place: the row's place in the name order
        bool nameOrdered = false;
        int column = 0;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
    };
    SortedRows sorted(std::vector<std::uint32_t> order, int column, Qt::SortOrder sortOrder) const;
    // Does nothing when `s` was made for another number of rows.
    void applyOrder(SortedRows s);
    // The rows as the view last drew them: the view tells when it draws
    // the rows as they stand (rowsDrawn); until then, after a sort put in
    // place, rowDrawnAt gives the row, as the rows stand, of the animal
    // drawn at the place `drawn` (-1: none), so that a click made on the
    // list before it was drawn anew opens the animal the user saw there.
    void rowsDrawn() { undrawn_.clear(); }
    bool drawnAsTheyStand() const { return undrawn_.empty(); }
    int rowDrawnAt(int drawn) const;
    // Each row's place in the name order, by row as they stand.
    const std::vector<std::uint32_t>& nameRanks() const { return nameRank_; }
    // The field a column shows.
    ResultField field(int column) const { return fields_[std::size_t(column)]; }
    // Header text as shown (with the mark), and without the mark.
    QString headerText(int column) const;
    QString plainHeaderText(int column) const { return headers_.value(column); }
    // The text of one cell as shown (the date in app().DateFormat).
    QString cellText(int row, int column) const;

    // The same rows with the headers without sort marks, for a copy of the
    // list outside the window.
    QAbstractItemModel* exportModel();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ResultField> fields_;
    QStringList headers_;
    std::vector<std::uint32_t> nameRank_;
    // By row as they stand, its place when last drawn; empty: as drawn.
    std::vector<std::uint32_t> undrawn_;
    bool nameOrdered_ = true;
    int orderColumn_ = 0;
    Qt::SortOrder orderOrder_ = Qt::AscendingOrder;
    int markColumn_ = -1;
    Qt::SortOrder markOrder_ = Qt::AscendingOrder;
    ResultRows rows_;
    QAbstractItemModel* exportModel_ = nullptr;
};

// The order of a sort, computed apart from the list (on a worker thread, so
// the list stays on show meanwhile): the rows by `field` in `order`, rows
// with equal values in the name order. The name order is `nameRank` (each
// row's place in it, by row as they stand), or, when that is empty, the
// rows' names compared as the list compares them (stable: equal names keep
// the order they stand in). The date of birth sorts by the date (rows
// without one first in ascending order), every other field by its text
// without regard to letter case. Each value is turned into a number once,
// so the sort itself compares numbers. `stop` (when given) ends the work
// early with an empty order; `progress` (when given) hears the share done
// in percent now and then.
struct ResultOrderJob {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(int percent)> progress;
};
std::vector<std::uint32_t> ResultOrder(const ResultRows& rows, const std::vector<std::uint32_t>& nameRank,
                                       ResultField field, Qt::SortOrder order, const ResultOrderJob& job = {});

}  // namespace vantor::search
