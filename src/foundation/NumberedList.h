#pragma once
// Long lists of animals for combo boxes (the sire and dam lists): each entry
// a name with the animal's Number as its item data.
//
// NumberedList keeps the entries once, compactly: the names in one UTF-8
// block, their ends and the numbers in plain arrays. It is built once and
// then only read, so several boxes share it.
//
// NumberedListModel is the light model one combo box shows: a shared
// NumberedList plus the few rows the box was given on its own (a temporary
// entry inserted with QComboBox::insertItem), served at their places among
// the list's rows. A box's own rows and a new list never touch the other
// boxes that show the same list.
//
//   auto list = std::make_shared<NumberedList>();
//   list->append(QString(), -1);
//   list->append("Bramble", 12);
//   list->sortByText();
//   NumberedListModel::Show(box, list);            // or: model->setList(list)
//
// Texts are ordered as the sorted boxes order them: without regard to letter
// case (QString::compare with Qt::CaseInsensitive), equal texts keeping the
// order they were added in.

#include <QAbstractListModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace vantor {

class NumberedList {
public:
    // True when `a` sorts before `b`, letter case not counting.
    static bool Text_Before(std::string_view a, std::string_view b);

    void reserve(std::size_t entries, std::size_t textBytes);
    void append(std::string_view utf8, qint64 number);
    void append(const QString& text, qint64 number);
    // Puts the entries in text order (stable), unless they are in it already.
    void sortByText();
    // Gives back the room reserved and not used.
    void squeeze();

    int size() const { return int(ends_.size()); }
    bool empty() const { return ends_.empty(); }
    std::string_view utf8(int i) const;
    QString text(int i) const;  // every character kept (a leading U+FEFF too)
    qint64 number(int i) const { return wide_.empty() ? qint64(narrow_[std::size_t(i)]) : wide_[std::size_t(i)]; }

    // Whether every entry sorts no earlier than the one before it.
    bool sorted() const { return sorted_; }
    // The first entry whose number is `number`, or -1. The first few calls
    // read the numbers through (a fraction of a millisecond for a million
    // animals); later ones build a look-up by number and use it.
    int firstOf(qint64 number) const;
    // Whether some number is held by more than one entry.
    bool numbersRepeat() const;
    // The bytes the list holds (for measuring).
    std::size_t bytes() const;

private:
    // Bytes grown and given back with realloc: a large block then grows and
    // shrinks where it lies (the system moves its pages), where a string
    // would copy it at each doubling and once more to give back its spare
    // room. Filling a list of a large register is mostly this.
    class Bytes {
    public:
        Bytes() = default;
        Bytes(Bytes&& other) noexcept;
        Bytes& operator=(Bytes&& other) noexcept;
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
        ~Bytes();

        void reserve(std::size_t bytes);
        void append(std::string_view bytes);
        void squeeze();
        std::size_t size() const { return size_; }
        std::size_t capacity() const { return capacity_; }
        std::string_view view() const { return std::string_view(data_, size_); }

    private:
        void setCapacity(std::size_t bytes);
        char* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    void buildIndex() const;

    Bytes text_;
    std::vector<std::uint32_t> ends_;
    std::vector<qint32> narrow_;  // the numbers while each fits in 32 bits
    std::vector<qint64> wide_;    // all the numbers once one does not
    bool sorted_ = true;

    // Look-up by number: either a table by number (from indexBase_) holding
    // each number's first entry or -1, or the entries ordered by number.
    static constexpr int ScansBeforeIndex = 32;
    mutable int scans_ = 0;  // look-ups read through since the last change
    mutable bool indexed_ = false;
    mutable bool dense_ = false;
    mutable bool repeats_ = false;
    mutable qint64 indexBase_ = 0;
    mutable std::vector<qint32> index_;
};

class NumberedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NumberedListModel(QObject* parent = nullptr);

    // The model of `box`, made and set on it when it has another one. The
    // box's open list then gives every row the size of one.
    static NumberedListModel& Of(QComboBox& box);
    // The box's model when it is a NumberedListModel, otherwise null.
    static NumberedListModel* Find(const QComboBox& box);

    // Shows `list` (null: nothing) in place of every row, the box's own
    // rows included: the old rows go, then the new ones come, as a box's
    // clear() and one insert would do it.
    void setList(std::shared_ptr<const NumberedList> list);
    const std::shared_ptr<const NumberedList>& list() const { return list_; }
    // The same rows as `other`: its list (shared) and its own rows (copied).
    void copyFrom(const NumberedListModel& other);

    QString text(int row) const;
    QVariant itemData(int row) const;
    // The first row at or after `from` whose item data, as a number
    // (QVariant::toLongLong), is `number`; -1 when there is none.
    int findNumber(qint64 number, int from = 0) const;
    // The row where `text` goes in order (after the rows that compare equal),
    // or -1 when the rows are not in order.
    int sortedPlace(const QString& text) const;
    // The rows the box holds on its own.
    int ownRows() const { return int(own_.size()); }
    // Whether every row sorts no earlier than the one before it.
    bool inOrder() const;
    // Whether row `a` of `first` sorts before row `b` of `second`.
    static bool Row_Before(const NumberedListModel& first, int a, const NumberedListModel& second, int b);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the box's own rows take new texts and item data; a list's rows
    // are read only.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // New rows are the box's own, with no text and no data until set.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Removing some of the list's rows gives the box a list of its own.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    struct Own {
        int row;  // where it shows
        QString text;
        QVariant data;
    };
    int listSize() const { return list_ ? list_->size() : 0; }
    // The box's own row at `row`, or null; else the list's entry it shows.
    const Own* ownAt(int row, int* entry) const;
    // The row where the list's entry `entry` shows.
    int rowOf(int entry) const;
    bool inOrderAround(int row) const;

    std::shared_ptr<const NumberedList> list_;
    std::vector<Own> own_;  // by row
    bool ordered_ = true;
};

}  // namespace vantor
