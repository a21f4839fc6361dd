#include "register/ValueLists.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/NumberedList.h"
#include "platform/db/Database.h"
#include "platform/ui/BusyState.h"
#include "stock/Queries.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHash>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace vantor::ValueLists {

namespace {

// Field and index-ordering of each list (fixed texts, never user input).
QString fieldOf(ValueList list)
{
    switch (list) {
    case ValueList::Breeder:
        return QStringLiteral("Breeder");
    case ValueList::Colour:
        return QStringLiteral("Colour");
    case ValueList::Status:
        return QStringLiteral("Status");
    case ValueList::Breed:
        return QStringLiteral("Type");
    }
    return QStringLiteral("Breeder");
}

std::vector<ParentEntry> parentsFrom(const std::vector<stock::NamedNumber>& animals)
{
    std::vector<ParentEntry> entries;
    entries.reserve(animals.size());
    for (const stock::NamedNumber& a : animals)
        entries.push_back(ParentEntry{a.name, a.number});
    return entries;
}

// Shows `sorted` (already in Sorted_Before order) in `box`, nothing selected.
void fillSorted(QComboBox* box, const QStringList& sorted)
{
    if (!box)
        return;
    box->clear();
    box->addItems(sorted);
    box->setCurrentIndex(-1);
}

void fillValues(QComboBox* record, QComboBox* search, ValueList list)
{
    // Both boxes are emptied before the table is read.
    if (record)
        record->clear();
    if (search)
        search->clear();
    QStringList values = Distinct_Values(list);
    std::stable_sort(values.begin(), values.end(), Sorted_Before);  // once for both boxes
    fillSorted(record, values);
    fillSorted(search, values);
}

// The blank entry (no parent, -1), then every animal whose Sex is exactly
// `term` and that has a name (with `currentOnly`, only those whose Archive
// is exactly "No"), by name. The rows go straight from the statement into
// the compact list: a register of a million animals passes through no list
// of its own on the way.
std::shared_ptr<const NumberedList> parentList(const QString& term, bool currentOnly)
{
    auto list = std::make_shared<NumberedList>();
    list->append(std::string_view(), -1);
    // An empty sex word would take the animals whose sex is not recorded.
    if (!term.isEmpty()) {
        // As stock::animalsOfSex reads them.
        const QString& sql = stock::animalsOfSexSql(currentOnly);
        db::Database& db = data().openDatabase();
        sqlite3_stmt* st = db.prepare(sql, {term});
        db.beginRead();
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }
        } reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            list->append(std::string_view(name ? name : "", std::size_t(sqlite3_column_bytes(st, 0))),
                         sqlite3_column_int64(st, 1));
        }
        if (rc != SQLITE_DONE)
            db.fail(QString());
    }
    list->sortByText();  // the blank entry sorts first
    list->squeeze();
    return list;
}

// Shows `list` in `box` (its rows shared with every box that shows it),
// nothing selected.
void fillParents(QComboBox* box, const std::shared_ptr<const NumberedList>& list)
{
    if (!box)
        return;
    NumberedListModel::Of(*box).setList(list);
    box->setCurrentIndex(-1);
}

void fillFixed(QComboBox* box, const QStringList& entries)
{
    if (!box)
        return;
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(-1);
}

void fillParentLists(QComboBox* record, QComboBox* search, const QString& term, int& tempIndex)
{
    tempIndex = -1;
    if (record && NumberedListModel::Find(*record))
        NumberedListModel::Of(*record).setList(nullptr);
    else if (record)
        record->clear();
    if (!record && !search)
        return;
    const std::shared_ptr<const NumberedList> list = parentList(term, true);
    fillParents(record, list);
    fillParents(search, list);
}

void fillAllParents(QComboBox* search, QWidget* form, const QString& term)
{
    if (!search)
        return;
    ui::BusyGuard busy(form);
    fillParents(search, nullptr);
    fillParents(search, parentList(term, false));
}

// The look-up of one box behind Find_Parent_Index and Add_Sorted_Item,
// a child of the box (so it goes with it).
//
// Numbers: `first_` maps each number to the row of its first entry when the
// look-up was last built. Rows inserted and removed since are kept as a
// short log of operations: a row of `first_` is carried through the log to
// its row now (or dropped when it was removed), and each inserted entry is
// kept in `extras_` with its row right after its insert. A removal of the
// very rows the last insert added (a temporary entry going again) takes
// that insert off the log, so showing record after record keeps the log
// empty. A long log, a change of texts or data, a reset, a move or a new
// model drop the look-up; the next question builds it again.
//
// Order: whether each entry's text sorts no earlier than the one before it
// (Sorted_Before), known from a full check or followed through inserts (by
// comparing the new rows with their neighbours) and removals (which keep
// an ordered list in order).
class BoxLookup : public QObject {
public:
    explicit BoxLookup(QComboBox& box) : QObject(&box), box_(box) { setObjectName(name()); }

    static QString name() { return QStringLiteral("vantor_BoxLookup"); }

    static BoxLookup& of(QComboBox& box)
    {
        auto* found = dynamic_cast<BoxLookup*>(box.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
        if (!found)
            found = new BoxLookup(box);
        found->follow();
        return *found;
    }

    // False when the box shows a branch of a tree model: then nothing is kept.
    bool usable() const { return !box_.rootModelIndex().isValid(); }

    int find(qlonglong number, int from)
    {
        if (!usable())
            return walk(number, from);
        if (!built_)
            build();
        int best = -1;
        auto consider = [&best](int row) {
            if (row >= 0 && (best < 0 || row < best))
                best = row;
        };
        if (const auto it = first_.constFind(number); it != first_.constEnd())
            consider(carry(it.value(), 0));
        for (const Extra& e : extras_)
            if (e.number == number)
                consider(carry(e.row, e.op + 1));
        if (best < 0)
            return -1;
        if (best < from)  // an earlier entry of the same number: look further on
            return walk(number, from);
        if (box_.itemData(best).toLongLong() != number) {
            // Never expected; the box is the authority.
            drop();
            return walk(number, from);
        }
        return best;
    }

    // True when every entry sorts no earlier than the one before it.
    bool inOrder()
    {
        if (!usable())
            return false;
        if (order_ == Order::Unknown)
            order_ = pairsInOrder(0, box_.count() - 1) ? Order::Sorted : Order::Unsorted;
        return order_ == Order::Sorted;
    }

private:
    enum class Order { Unknown, Sorted, Unsorted };
    struct Op {
        bool insert;
        int first;
        int count;
    };
    struct Extra {
        qlonglong number;
        int row;         // row right after ops_[op]
        std::size_t op;  // the insert that added it
    };
    static constexpr std::size_t MaxLog = 32;

    // Watches the box's current model (a box may be given another one).
    void follow()
    {
        QAbstractItemModel* model = box_.model();
        if (model == model_ && column_ == box_.modelColumn())
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = model;
        column_ = box_.modelColumn();
        drop();
        order_ = Order::Unknown;
        if (!model)
            return;
        connect(model, &QAbstractItemModel::rowsInserted, this, &BoxLookup::inserted);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &BoxLookup::removed);
        auto reset = [this] {
            drop();
            order_ = Order::Unknown;
        };
        connect(model, &QAbstractItemModel::modelReset, this, reset);
        connect(model, &QAbstractItemModel::layoutChanged, this, reset);
        connect(model, &QAbstractItemModel::rowsMoved, this, reset);
        connect(model, &QAbstractItemModel::dataChanged, this, reset);
    }

    void drop()
    {
        built_ = false;
        first_.clear();
        ops_.clear();
        extras_.clear();
    }

    void build()
    {
        drop();
        duplicates_ = false;
        const int n = box_.count();
        first_.reserve(n);
        for (int i = 0; i < n; ++i) {
            const qlonglong number = box_.itemData(i).toLongLong();
            if (first_.contains(number))
                duplicates_ = true;
            else
                first_.insert(number, i);
        }
        built_ = true;
    }

    // `row` as it stood before ops_[start], carried to now; -1 when removed.
    int carry(int row, std::size_t start) const
    {
        for (std::size_t i = start; i < ops_.size() && row >= 0; ++i) {
            const Op& op = ops_[i];
            if (op.insert) {
                if (row >= op.first)
                    row += op.count;
            } else if (row >= op.first + op.count) {
                row -= op.count;
            } else if (row >= op.first) {
                row = -1;
            }
        }
        return row;
    }

    int walk(qlonglong number, int from) const
    {
        for (int i = std::max(from, 0); i < box_.count(); ++i)
            if (box_.itemData(i).toLongLong() == number)
                return i;
        return -1;
    }

    // Whether each entry from `first` + 1 to `last` sorts no earlier than the one before it.
    bool pairsInOrder(int first, int last) const
    {
        first = std::max(first, 0);
        last = std::min(last, box_.count() - 1);
        if (first >= last)
            return true;
        QString before = box_.itemText(first);
        for (int i = first + 1; i <= last; ++i) {
            QString text = box_.itemText(i);
            if (Sorted_Before(text, before))
                return false;
            before = std::move(text);
        }
        return true;
    }

    void inserted(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        if (order_ == Order::Sorted && !pairsInOrder(first - 1, last + 1))
            order_ = Order::Unsorted;
        if (!built_)
            return;
        const int count = last - first + 1;
        if (ops_.size() >= MaxLog || extras_.size() + std::size_t(count) > MaxLog) {
            drop();
            return;
        }
        ops_.push_back(Op{true, first, count});
        for (int row = first; row <= last; ++row)
            extras_.push_back(Extra{box_.itemData(row).toLongLong(), row, ops_.size() - 1});
    }

    void removed(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        if (box_.count() <= 1)
            order_ = Order::Sorted;
        if (!built_)
            return;
        const int count = last - first + 1;
        if (!ops_.empty() && ops_.back().insert && ops_.back().first == first && ops_.back().count == count) {
            // The rows the last insert added are gone again.
            const std::size_t op = ops_.size() - 1;
            extras_.erase(std::remove_if(extras_.begin(), extras_.end(), [op](const Extra& e) { return e.op == op; }),
                          extras_.end());
            ops_.pop_back();
            return;
        }
        // With a number listed twice the look-up holds only its first row,
        // which a removal could take: build it again.
        if (duplicates_ || ops_.size() >= MaxLog) {
            drop();
            return;
        }
        ops_.push_back(Op{false, first, count});
    }

    QComboBox& box_;
    QPointer<QAbstractItemModel> model_;
    int column_ = 0;
    bool built_ = false;
    bool duplicates_ = false;
    QHash<qlonglong, int> first_;
    std::vector<Op> ops_;
    std::vector<Extra> extras_;
    Order order_ = Order::Unknown;
};

}  // namespace

namespace {

// The look-up by text behind Find_Text_Index, a child of the box (so it
// goes with it): each text's first row, dropped at any change to the box's
// model and built again at the next question. Value lists change only when
// they are filled, while the record display looks a text up in each of them
// for every animal shown.
class TextLookup : public QObject {
public:
    explicit TextLookup(QComboBox& box) : QObject(&box), box_(box)
    {
        setObjectName(QStringLiteral("vantor_TextLookup"));
        kept().insert(&box, this);
    }
    // Goes with its box; only the box's address is used here.
    ~TextLookup() override { kept().remove(&box_); }

    static TextLookup& of(QComboBox& box)
    {
        TextLookup* found = kept().value(&box);
        if (!found)
            found = new TextLookup(box);
        found->follow();
        return *found;
    }

    int find(const QString& text)
    {
        // A box showing a branch of a tree model, or another column than
        // the first, is asked directly.
        if (box_.rootModelIndex().isValid() || box_.modelColumn() != 0)
            return box_.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!built_) {
            first_.clear();
            const int n = box_.count();
            first_.reserve(n);
            for (int i = n - 1; i >= 0; --i)  // a text's first row is put in last
                first_.insert(box_.itemText(i), i);
            built_ = true;
        }
        return first_.value(text, -1);
    }

private:
    void follow()
    {
        QAbstractItemModel* model = box_.model();
        if (model == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = model;
        built_ = false;
        if (!model)
            return;
        auto drop = [this] { built_ = false; };
        connect(model, &QAbstractItemModel::rowsInserted, this, drop);
        connect(model, &QAbstractItemModel::rowsRemoved, this, drop);
        connect(model, &QAbstractItemModel::rowsMoved, this, drop);
        connect(model, &QAbstractItemModel::modelReset, this, drop);
        connect(model, &QAbstractItemModel::layoutChanged, this, drop);
        connect(model, &QAbstractItemModel::dataChanged, this, drop);
    }

    // Each box's look-up, found without a walk over the box's children.
    static QHash<const QComboBox*, TextLookup*>& kept()
    {
        static QHash<const QComboBox*, TextLookup*> all;
        return all;
    }

    QComboBox& box_;
    QPointer<QAbstractItemModel> model_;
    bool built_ = false;
    QHash<QString, int> first_;
};

}  // namespace

int Find_Text_Index(QComboBox& box, const QString& text)
{
    return TextLookup::of(box).find(text);
}

int Find_Parent_Index(QComboBox& box, qlonglong number, int from)
{
    if (const NumberedListModel* model = NumberedListModel::Find(box))
        return model->findNumber(number, from);
    return BoxLookup::of(box).find(number, from);
}

QStringList Distinct_Values(ValueList list)
{
    return stock::distinctStockValues(data().openDatabase(), fieldOf(list));
}

std::vector<ParentEntry> Unarchived_Parents(const QString& sexTerm)
{
    return parentsFrom(stock::animalsOfSex(data().openDatabase(), sexTerm, true));
}

std::vector<ParentEntry> All_Parents(const QString& sexTerm)
{
    return parentsFrom(stock::animalsOfSex(data().openDatabase(), sexTerm, false));
}

bool Sorted_Before(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

int Add_Sorted_Item(QComboBox& box, const QString& text, const QVariant& data)
{
    // The first entry that sorts after `text`, or the end.
    int at = box.count();
    const NumberedListModel* list = NumberedListModel::Find(box);
    if (const int place = list ? list->sortedPlace(text) : -1; place >= 0) {
        at = place;
    } else if (BoxLookup::of(box).inOrder()) {
        int low = 0;
        int high = box.count();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (Sorted_Before(text, box.itemText(mid)))
                high = mid;
            else
                low = mid + 1;
        }
        at = low;
    } else {
        for (int i = 0; i < box.count(); ++i) {
            if (Sorted_Before(text, box.itemText(i))) {
                at = i;
                break;
            }
        }
    }
    box.insertItem(at, text, data);
    return at;
}

void Fill_Breeder_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RBreeder, boxes.SBreeder, ValueList::Breeder);
}

void Fill_Colour_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RColour, boxes.SColour, ValueList::Colour);
}

void Fill_Status_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RStatus, boxes.SStatus, ValueList::Status);
}

void Fill_Breed_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.Rtype, boxes.Stype, ValueList::Breed);
}

void Fill_Sire_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    fillParentLists(boxes.RSire, boxes.SSire, app().MaleTerm, state.TempSireIndex);
}

void Fill_Dam_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    fillParentLists(boxes.RDam, boxes.SDam, app().FemaleTerm, state.TempDamIndex);
}

void Fill_Search_Sires_All(const ValueListBoxes& boxes)
{
    fillAllParents(boxes.SSire, boxes.Form, app().MaleTerm);
}

void Fill_Search_Dams_All(const ValueListBoxes& boxes)
{
    fillAllParents(boxes.SDam, boxes.Form, app().FemaleTerm);
}

void Fill_Sex_Lists(const ValueListBoxes& boxes)
{
    const AppState& a = app();
    const QStringList entries{QString(), a.MaleTerm, a.FemaleTerm};
    fillFixed(boxes.RSex, entries);
    fillFixed(boxes.SSex, entries);
}

void Fill_Archive_Lists(const ValueListBoxes& boxes)
{
    fillFixed(boxes.RArchive, {QStringLiteral("Yes"), QStringLiteral("No")});
    fillFixed(boxes.SArchive, {QStringLiteral(" "), QStringLiteral("Yes"), QStringLiteral("No")});
}

void Refresh_Lookup_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    if (data().StockUtil.database())
        data().StockUtil.refresh();
    Fill_Colour_Lists(boxes);
    Fill_Breeder_Lists(boxes);
    Fill_Status_Lists(boxes);
    Fill_Breed_Lists(boxes);
    Fill_Sex_Lists(boxes);
    Fill_Sire_Lists(boxes, state);
    Fill_Dam_Lists(boxes, state);
    Fill_Archive_Lists(boxes);
}

}  // namespace vantor::ValueLists
