// Long lists of animals for combo boxes: the compact shared list, and the
// model a box shows it through, held against a box with Qt's own model.

#include "foundation/MStockText.h"
#include "foundation/NumberedList.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

using namespace vantor;

namespace {

// Appends each pair in the given order and sorts nothing, so a list built here starts out unsorted
// and keeps any repeated numbers.
std::shared_ptr<NumberedList> listOf(const std::vector<std::pair<QString, qint64>>& entries)
{
    auto list = std::make_shared<NumberedList>();
    for (const auto& [text, number] : entries)
        list->append(text, number);
    return list;
}

// Reads the rows through the box's own API, so a box over the shared list and a box with Qt's own
// model are read the same way.
QStringList texts(const QComboBox& b)
{
    QStringList out;
    for (int i = 0; i < b.count(); ++i)
        out << b.itemText(i);
    return out;
}

// A row with no data gives an invalid QVariant, which reads as 0 here; looking up 0 therefore
// matches such rows in both boxes.
QList<qlonglong> numbers(const QComboBox& b)
{
    QList<qlonglong> out;
    for (int i = 0; i < b.count(); ++i)
        out << b.itemData(i).toLongLong();
    return out;
}

// The reference search that findNumber is held against. A negative start counts as 0. It returns
// the first row at or after the start whose data equals the number, or -1 if there is none. Rows
// with no data compare as 0.
int walkFind(const QComboBox& b, qlonglong number, int from)
{
    for (int i = std::max(from, 0); i < b.count(); ++i)
        if (b.itemData(i).toLongLong() == number)
            return i;
    return -1;
}

// Every text is paired with every other and with itself. Equal texts such as "a" and "A" must give
// false both ways, because compare returns 0, not less than 0.
TEST(NumberedListTest, TextOrderIsQtsCaseInsensitiveOrder)
{
    const char* const texts[] = {"",         "a",      "A",     "ab",     "aB",      "abc",     "b",      "Z",
                                 "_x",       "[",      "`",     "1",      " lead",   "Émile",   "emile",  "Zoë",
                                 "zoe",      "Straße", "STRASSE", "Øst",  "ost",     "ñu",      "Nu",     "a\xc3\xa9",
                                 "ae",       "Ab",     "Émily", "éa",     "éB",      "Zoë b",   "Zoë A"};
    // The 31 texts give 961 ordered pairs.
    for (const char* a : texts) {
        for (const char* b : texts) {
            const QString qa = QString::fromUtf8(a);
            const QString qb = QString::fromUtf8(b);
            EXPECT_EQ(NumberedList::Text_Before(a, b), QString::compare(qa, qb, Qt::CaseInsensitive) < 0)
                << a << " / " << b;
        }
    }
}

// Expects sortByText to order the list case-insensitively, to leave equal texts in their append
// order, and to move each entry's number along with its text.
TEST(NumberedListTest, SortIsStableAndKeepsEachNumberWithItsText)
{
    const QString marked = QChar(0xFEFF) + QStringLiteral("Rex");  // an invisible mark, kept
    // Entries are appended out of text order, so the sort has to move rows, the blank row
    // included.
    auto list = listOf({{"", -1}, {"Zed", 5}, {marked, 7}, {"bob", 3}, {"Émile", 8}, {"Bob", 4}, {"adam", 9}, {"BOB", 2}});
    EXPECT_FALSE(list->sorted());
    list->sortByText();
    EXPECT_TRUE(list->sorted());
    // An accented capital folds to a letter after "z", as QString compares it.
    const QStringList want{"", "adam", "bob", "Bob", "BOB", "Zed", "Émile", marked};
    // "bob", "Bob" and "BOB" fold to the same text, so a stable sort keeps their append order and
    // numbers 3, 4, 2.
    const QList<qint64> wantNumbers{-1, 9, 3, 4, 2, 5, 8, 7};
    ASSERT_EQ(list->size(), want.size());
    for (int i = 0; i < list->size(); ++i) {
        EXPECT_EQ(list->text(i), want[i]);
        EXPECT_EQ(list->number(i), wantNumbers[i]);
        // firstOf must report the row after sorting, not the row the entry was appended at.
        EXPECT_EQ(list->firstOf(wantNumbers[i]), i);
    }
}

// Each case puts -1 first, the way the combo lists in these tests begin with a blank row.
TEST(NumberedListTest, LookUpByNumberCloseTogetherFarApartAndRepeated)
{
    struct Case {
        const char* name;
        std::vector<qint64> numbers;
    };
    const Case cases[] = {
        {"close together", {-1, 7, 3, 12, 5, 9}},
        {"far apart", {-1, 4'000'000'000LL, 17, 2'000'000'000LL, 123456789}},
        {"beyond 32 bits", {-1, (1LL << 40) + 1, 1LL << 40, 5}},
        {"repeated", {-1, 6, 2, 6, 9, 2}},
        {"repeated far apart", {-1, 3'000'000'000LL, 8, 3'000'000'000LL}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so look-ups built in one case never carry into the next.
        NumberedList list;
        for (qint64 n : c.numbers)
            list.append(QStringLiteral("x"), n);
        // The first look-ups read the numbers through, later ones use the
        // look-up built for them: both find the same entries.
        for (const char* pass : {"read through", "built"}) {
            for (std::size_t i = 0; i < c.numbers.size(); ++i) {
                EXPECT_EQ(list.number(int(i)), c.numbers[i]) << c.name;
                // The expected row is the first occurrence. In "repeated" {-1, 6, 2, 6, 9, 2},
                // number 6 gives row 1 and number 2 gives row 2, even when asked from rows 3 and
                // 5.
                const auto first = std::find(c.numbers.begin(), c.numbers.end(), c.numbers[i]) - c.numbers.begin();
                EXPECT_EQ(list.firstOf(c.numbers[i]), int(first)) << c.name << " " << c.numbers[i] << " " << pass;
            }
            // None of these numbers is in any case. 1 << 50 also lies beyond the 32-bit range.
            for (qint64 absent : {qint64(0), qint64(-2), qint64(1) << 50, qint64(10'000)})
                EXPECT_EQ(list.firstOf(absent), -1) << c.name << " " << absent << " " << pass;
            // The results are thrown away. Only the count of calls matters, so that the second
            // pass runs after many look-ups.
            for (int i = 0; i < 40; ++i)
                list.firstOf(c.numbers[1]);
        }
        // Numbers repeat when the set is smaller than the list. For "repeated", 6 entries collapse
        // to 4 distinct numbers, so the result is true.
        const bool repeats = std::set<qint64>(c.numbers.begin(), c.numbers.end()).size() != c.numbers.size();
        EXPECT_EQ(list.numbersRepeat(), repeats) << c.name;
    }
    // An empty list finds nothing.
    EXPECT_EQ(NumberedList().firstOf(1), -1);
}

// A box over a shared list and a box with Qt's own model, given the same
// inserts, removals and refills, show the same entries and find the same
// numbers; the other box sharing the list never changes.
TEST(NumberedListModelTest, BehavesAsABoxWithItsOwnItems)
{
    // 61 entries: the blank row numbered -1, then "Name 00" to "Name 59" numbered 100 to 159.
    std::vector<std::pair<QString, qint64>> entries{{QString(), -1}};
    for (int i = 0; i < 60; ++i)
        entries.push_back({QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0')), 100 + i});
    const auto list = listOf(entries);

    // shared takes random edits, plain copies each edit with Qt's own model, and other only holds
    // the same list, to show that the list itself is never changed.
    QComboBox shared, other, plain;
    NumberedListModel::Of(shared).setList(list);
    NumberedListModel::Of(other).setList(list);
    for (const auto& [text, number] : entries)
        plain.addItem(text, number);
    // A snapshot of what the untouched box shows, compared again at the end.
    const QStringList otherTexts = texts(other);

    // The fixed seed makes the 300 steps the same on every run.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        // Choices 0 to 4 insert, 5 to 8 remove and 9 refills. Below 3 rows the step always
        // inserts, so a removal always has a row to take.
        const int choice = int(random() % 10);
        if (choice < 5 || plain.count() < 3) {
            // The position ranges over 0 to count inclusive, so appending after the last row is
            // tried too.
            const int at = int(random() % (plain.count() + 1));
            const QString text = QStringLiteral("Own %1").arg(step);
            // Choice 0 inserts a row with no data. Other rows get 100 to 179, which repeat list
            // numbers and also add numbers only own rows carry.
            const QVariant data = choice == 0 ? QVariant() : QVariant(qlonglong(100 + random() % 80));
            shared.insertItem(at, text, data);
            plain.insertItem(at, text, data);
        } else if (choice < 9) {
            const int at = int(random() % plain.count());
            // Between 1 and 3 rows, cut to the rows left from the position to the end.
            const int count = std::min(int(random() % 3) + 1, plain.count() - at);
            shared.model()->removeRows(at, count);
            plain.model()->removeRows(at, count);
        } else {
            // Refilled: every row goes, the shared list comes again.
            NumberedListModel::Of(shared).setList(list);
            plain.clear();
            for (const auto& [text, number] : entries)
                plain.addItem(text, number);
        }
        ASSERT_EQ(texts(shared), texts(plain)) << "step " << step;
        ASSERT_EQ(numbers(shared), numbers(plain)) << "step " << step;
        // -1 finds the blank row, 0 finds only rows with no data, 100, 130 and 159 are list
        // numbers, 170 exists only in own rows, and 400 never exists.
        for (qlonglong n : {qlonglong(-1), qlonglong(0), qlonglong(100), qlonglong(130), qlonglong(159),
                            qlonglong(170), qlonglong(400)})
            for (int from : {0, 1, 5})
                ASSERT_EQ(NumberedListModel::Find(shared)->findNumber(n, from), walkFind(plain, n, from))
                    << "step " << step << " number " << n << " from " << from;
    }
    // No edit to shared reaches other, and other still holds the same list object.
    EXPECT_EQ(texts(other), otherTexts);
    EXPECT_EQ(NumberedListModel::Find(other)->list(), list);
    // Clearing shared empties only that box.
    shared.clear();
    EXPECT_EQ(shared.count(), 0);
    EXPECT_EQ(texts(other), otherTexts);
}

TEST(NumberedListModelTest, SortedPlaceCountsTheBoxsOwnRows)
{
    // The entries are already in case-insensitive order, so the model finds them in order without
    // a sort.
    const auto list = listOf({{QString(), -1}, {"apple", 1}, {"Bramble", 2}, {"bramble", 3}, {"Clover", 4}});
    QComboBox box;
    NumberedListModel& model = NumberedListModel::Of(box);
    model.setList(list);
    EXPECT_TRUE(model.inOrder());
    // Rows are "", apple, Bramble, bramble, Clover. "BRAMBLE" folds equal to rows 2 and 3, so its
    // place is 4.
    EXPECT_EQ(model.sortedPlace("BRAMBLE"), 4);  // after its equals
    // The empty text equals the blank row 0, so its place comes after it, at 1.
    EXPECT_EQ(model.sortedPlace(""), 1);
    // Past every row: the place is the row count, 5.
    EXPECT_EQ(model.sortedPlace("zed"), 5);
    // "Apricot" sorts between "apple" and "Bramble", so the rows stay in order and each later row
    // moves down one.
    box.insertItem(2, "Apricot", qlonglong(9));
    // "b" comes before "Bramble", now at row 3.
    EXPECT_EQ(model.sortedPlace("b"), 3);
    EXPECT_EQ(model.sortedPlace("Clover"), 6);
    // Clover's number now sits at row 5, one below its place in the list.
    EXPECT_EQ(model.findNumber(4), 5);
    // A row out of order: there is no place to give.
    box.insertItem(1, "Zinnia", qlonglong(10));
    // "Zinnia" after the blank row breaks the order, so inOrder turns false.
    EXPECT_FALSE(model.inOrder());
    EXPECT_EQ(model.sortedPlace("b"), -1);
}

TEST(NumberedListModelTest, CopyComboSharesTheListAndCopiesOwnRows)
{
    const auto list = listOf({{QString(), -1}, {"Ash", 4}, {"Oak", 2}});
    QComboBox source, target;
    NumberedListModel::Of(source).setList(list);
    // The source box now shows "", Ash, Elm, Oak, and Elm is its own row between two list rows.
    source.insertItem(2, "Elm", qlonglong(8));
    source.setCurrentIndex(1);
    target.addItem("old", 99);
    target.setCurrentIndex(0);

    // Copying replaces the target's "old" row and takes the list object plus the own row at its
    // place. The current index is not copied: it ends at -1, not at the source's 1.
    MStock::Copy_Combo(source, target);
    ASSERT_NE(NumberedListModel::Find(target), nullptr);
    EXPECT_EQ(NumberedListModel::Find(target)->list(), list);
    EXPECT_EQ(texts(target), QStringList({"", "Ash", "Elm", "Oak"}));
    EXPECT_EQ(numbers(target), QList<qlonglong>({-1, 4, 8, 2}));
    EXPECT_EQ(target.currentIndex(), -1);

    // The copy's own rows are its own.
    source.removeItem(2);
    EXPECT_EQ(texts(target), QStringList({"", "Ash", "Elm", "Oak"}));

    // Items of an ordinary box replace the shared list.
    QComboBox plain;
    plain.addItem("Zed", 7);
    // From a box without a shared list, the target drops its list model and holds plain items.
    MStock::Copy_Combo(plain, target);
    EXPECT_EQ(NumberedListModel::Find(target), nullptr);
    EXPECT_EQ(texts(target), QStringList({"Zed"}));
    EXPECT_EQ(target.itemData(0).toInt(), 7);
    EXPECT_EQ(target.currentIndex(), -1);
}

}  // namespace

// The open list sizes one row for all: the blank first row and every name
// are as high as each measured alone, at each size of the box's font.
TEST(NumberedListModelTest, OpenListRowsAreAsHighAsEachMeasuredAlone)
{
    auto list = std::make_shared<NumberedList>();
    list->append(QString(), -1);
    list->append(QStringLiteral("Bramble"), 12);
    list->append(QStringLiteral("Hillside Juniper of the Long Meadow"), 7);
    QComboBox box;
    NumberedListModel& model = NumberedListModel::Of(box);
    model.setList(list);
    // The box's popup view has to be a QListView for uniformItemSizes to exist.
    auto* view = qobject_cast<QListView*>(box.view());
    ASSERT_NE(view, nullptr);
    // With uniform item sizes, Qt gives every row the height of one row. The loop checks that this
    // one height is what each row would need alone, the empty first row and the long name
    // included.
    EXPECT_TRUE(view->uniformItemSizes());
    for (const double points : {8.0, 9.0, 14.0, 22.0}) {
        QFont f = QApplication::font();
        f.setPointSizeF(points);
        // The box's font is changed after the list is set, so each size has to reach the rows the
        // view lays out.
        box.setFont(f);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            EXPECT_EQ(view->visualRect(index).height(), view->sizeHintForIndex(index).height())
                << points << " points, row " << row;
        }
    }
}
