// The value lists of the main window filled from table Stock: distinct
// breeds, colours, breeders and statuses; the sire and dam lists of the
// record and search panels with their item data; the sex and archive lists.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "register/ValueLists.h"
#include "support/DataFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QStandardItemModel>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace vantor::ValueLists {
namespace {

// Checks the functions that fill the main window's combo boxes from table Stock. Before each test,
// SetUp wires sixteen boxes owned by the fixture into a ValueListBoxes. Each test adds animals
// through the fixture, calls one fill function or Refresh_Lookup_Lists, and reads every box back
// as its item texts and item numbers. The sire and dam boxes pair each name with the animal's
// number and start with a blank entry whose number is -1, and their fills reset the matching
// temporary index in ParentListState. A second group compares Find_Parent_Index, Find_Text_Index
// and Add_Sorted_Item with plain walks over the box after every kind of change to its rows.
class ValueListsTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        // The sex words are set after the reset, so the sire lists take animals marked Buck and
        // the dam lists those marked Doe; the sex-list test expects exactly these two words.
        resetAppState();
        app().MaleTerm = QStringLiteral("Buck");
        app().FemaleTerm = QStringLiteral("Doe");
        DataHolding& d = data();
        openStockData({&d.Parent, &d.StockUtil, &d.Stock});

        // Boxes 0 to 15 pair a record (R) box with a search (S) box for each list, and the
        // editable set below relies on this order.
        boxes.RBreeder = &box[0];
        boxes.SBreeder = &box[1];
        boxes.RColour = &box[2];
        boxes.SColour = &box[3];
        boxes.RStatus = &box[4];
        boxes.SStatus = &box[5];
        boxes.Rtype = &box[6];
        boxes.Stype = &box[7];
        boxes.RSire = &box[8];
        boxes.SSire = &box[9];
        boxes.RDam = &box[10];
        boxes.SDam = &box[11];
        boxes.RSex = &box[12];
        boxes.SSex = &box[13];
        boxes.RArchive = &box[14];
        boxes.SArchive = &box[15];
        boxes.Form = &form;
        // Only the value, sex and archive boxes are editable. Sire and dam (8 to 11) stay plain
        // lists, and box 2 needs an edit field for the typed text in the sorted-fill test.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14})
            box[i].setEditable(true);
    }
    long animal(const QString& name, const QVariant& sex, const QVariant& archive)
    {
        // Sets only name, sex and archive word and returns the number addAnimal gives the animal,
        // which the parent lists carry as item data.
        return addAnimal({{"Name", name}, {"Sex", sex}, {"Archive", archive}});
    }

    // Every item text in row order, so a whole list compares in one check; the blank parent entry
    // shows as an empty string.
    static QStringList texts(const QComboBox* b)
    {
        QStringList out;
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    }
    // Every item's data as an integer; an item without data reads as 0, since toLongLong of an
    // invalid QVariant gives 0.
    static QList<long> numbers(const QComboBox* b)
    {
        QList<long> out;
        for (int i = 0; i < b->count(); ++i)
            out << long(b->itemData(i).toLongLong());
        return out;
    }

    // Held by the fixture so the pointers stored in boxes stay valid for the whole test.
    std::array<QComboBox, 16> box;
    // The window handed to the fills; the all-sires search test checks it is enabled again
    // afterwards.
    QWidget form;
    ValueListBoxes boxes;
    // Holds TempSireIndex and TempDamIndex, which the sire and dam fills set back to -1.
    ParentListState state;
};

TEST_F(ValueListsTest, EmptyRegisterGivesEmptyListsAndBlankParents)
{
    // A stale entry in every box shows that each fill clears its box, not just leaves it unfilled.
    for (QComboBox& b : box)
        b.addItem("stale");
    Refresh_Lookup_Lists(boxes, state);
    for (QComboBox* b : {boxes.RBreeder, boxes.SBreeder, boxes.RColour, boxes.SColour, boxes.RStatus, boxes.SStatus,
                         boxes.Rtype, boxes.Stype})
        EXPECT_EQ(b->count(), 0);
    // The parent boxes keep a single blank entry numbered -1 even when there are no animals.
    for (QComboBox* b : {boxes.RSire, boxes.SSire, boxes.RDam, boxes.SDam}) {
        EXPECT_EQ(texts(b), QStringList({""}));
        EXPECT_EQ(numbers(b), QList<long>({-1}));
    }
}

TEST_F(ValueListsTest, DistinctValuesOfEachList)
{
    const std::pair<ValueList, const char*> lists[] = {
        {ValueList::Breeder, "Breeder"}, {ValueList::Colour, "Colour"},
        {ValueList::Status, "Status"},   {ValueList::Breed, "Type"},
    };
    // Each pass clears Stock and sets just one field, so the lists cannot mix; ValueList::Breed
    // reads column Type.
    for (const auto& [list, field] : lists) {
        db->exec("DELETE FROM Stock");
        addAnimal({{"Name", "a"}, {field, "White"}});
        addAnimal({{"Name", "b"}, {field, "black"}});  // first of its spellings in the index
        addAnimal({{"Name", "c"}, {field, "Black"}});
        addAnimal({{"Name", "d"}, {field, ""}});
        addAnimal({{"Name", "e"}, {field, QVariant()}});
        addAnimal({{"Name", "f"}, {field, "Agouti"}});
        addAnimal({{"Name", "g"}, {field, "BLACK"}});
        // Empty and null values drop out, and of black, Black and BLACK only black, the first in
        // the index, stays. The result is sorted without regard to case: Agouti, black, White.
        EXPECT_EQ(Distinct_Values(list), QStringList({"Agouti", "black", "White"})) << field;
    }
}

// Values that differ in letter case outside ASCII are one entry too, spelt
// as the first of them in the index (capitals come first there).
TEST_F(ValueListsTest, OneEntryForEverySpellingInAnyAlphabet)
{
    // Eleven spellings of a few words in Latin, Cyrillic and Turkish letters, all as breeder.
    for (const char* b : {"élevage", "Élevage", "Elevage", "ÉLEVAGE", "Straße", "STRASSE", "соня", "Соня", "Kılıç",
                          "KILIÇ", "Kilic"})
        addAnimal({{"Name", "a"}, {"Breeder", QString::fromUtf8(b)}});
    // Elevage stays apart from the accented forms and Kilic stays apart from Kılıç and KILIÇ,
    // while Straße and STRASSE fold into one entry kept as STRASSE.
    const QStringList once{"Elevage", "Kilic", "KILIÇ", "STRASSE", "Élevage", "Соня"};
    EXPECT_EQ(Distinct_Values(ValueList::Breeder), once);
    // Both breeder boxes show exactly the list Distinct_Values gives, in its order.
    Fill_Breeder_Lists(boxes);
    EXPECT_EQ(texts(boxes.RBreeder), once);
    EXPECT_EQ(texts(boxes.SBreeder), once);
}

TEST_F(ValueListsTest, ValueBoxesFilledSortedInBothPanels)
{
    addAnimal({{"Name", "a"}, {"Colour", "white"}, {"Breeder", "Smith"}, {"Status", "Sold"}, {"Type", "Rex"}});
    addAnimal({{"Name", "b"}, {"Colour", "Black"}, {"Breeder", "smith"}, {"Status", ""}, {"Type", "Lop"}});
    addAnimal({{"Name", "c"}, {"Colour", "BLACK"}, {"Breeder", "Brown"}, {"Status", "For Sale"}, {"Type", "rex"}});
    // Text typed into the record colour box before the fill; afterwards that box still has no
    // current item.
    box[2].setEditText("Black");
    Fill_Colour_Lists(boxes);
    Fill_Breeder_Lists(boxes);
    Fill_Status_Lists(boxes);
    Fill_Breed_Lists(boxes);
    // The empty status drops out, and each group of case variants (white, Black, BLACK; Smith,
    // smith; Rex, rex) leaves one spelling.
    EXPECT_EQ(texts(boxes.RColour), QStringList({"Black", "white"}));
    EXPECT_EQ(texts(boxes.RBreeder), QStringList({"Brown", "Smith"}));
    EXPECT_EQ(texts(boxes.RStatus), QStringList({"For Sale", "Sold"}));
    EXPECT_EQ(texts(boxes.Rtype), QStringList({"Lop", "Rex"}));
    for (auto [r, s] : {std::pair{boxes.RColour, boxes.SColour}, std::pair{boxes.RBreeder, boxes.SBreeder},
                        std::pair{boxes.RStatus, boxes.SStatus}, std::pair{boxes.Rtype, boxes.Stype}}) {
        EXPECT_EQ(texts(s), texts(r));
        EXPECT_EQ(r->currentIndex(), -1);
        EXPECT_EQ(s->currentIndex(), -1);
        // Value lists carry no item data, unlike the parent lists.
        EXPECT_FALSE(r->itemData(0).isValid());
    }
}

TEST_F(ValueListsTest, SireAndDamListsHoldExactlyTheUnarchivedAnimalsOfTheirSex)
{
    const long zed = animal("Zed", "Buck", "No");
    const long adam = animal("adam", "Buck", "No");
    animal("Bob", "Buck", "Yes");        // archived
    animal("Carl", "Buck", "no");        // archive word in another case
    animal("Dan", "buck", "No");         // sex word in another case
    animal("Fred", "", "No");            // sex not recorded
    animal("Gus", QVariant(), "No");
    const long mary = animal("Mary", "Doe", "No");
    const long ann = animal("ann", "Doe", "No");
    animal("Ada", "Doe", "NO");
    const long zoe = animal("Zoe", "Doe", "No");  // after a case variant in index order
    animal("Eve", "Doe", "Yes");

    // Values other than -1, so the test can see which fill resets which index.
    state.TempSireIndex = 4;
    state.TempDamIndex = 2;
    Fill_Sire_Lists(boxes, state);
    // Only Zed and adam qualify: Bob is archived, and Carl, Dan, Fred and Gus fail the exact match
    // of the archive or sex word. The blank entry comes first, then names sorted without regard to
    // case.
    EXPECT_EQ(texts(boxes.RSire), QStringList({"", "adam", "Zed"}));
    EXPECT_EQ(numbers(boxes.RSire), QList<long>({-1, adam, zed}));
    EXPECT_EQ(state.TempSireIndex, -1);
    EXPECT_EQ(state.TempDamIndex, 2);  // the dam list was not refilled
    EXPECT_EQ(texts(boxes.SSire), texts(boxes.RSire));
    EXPECT_EQ(numbers(boxes.SSire), numbers(boxes.RSire));
    // The search copy gets the same items but no current item.
    EXPECT_EQ(boxes.SSire->currentIndex(), -1);

    Fill_Dam_Lists(boxes, state);
    // Ada's archive word NO is not the exact No, so she is left out; Eve is archived.
    EXPECT_EQ(texts(boxes.RDam), QStringList({"", "ann", "Mary", "Zoe"}));
    EXPECT_EQ(numbers(boxes.RDam), QList<long>({-1, ann, mary, zoe}));
    EXPECT_EQ(state.TempDamIndex, -1);
    EXPECT_EQ(numbers(boxes.SDam), numbers(boxes.RDam));
    // findData matches Mary's number given as qlonglong or as int, at index 2 after the blank
    // entry and ann.
    EXPECT_EQ(boxes.RDam->findData(qlonglong(mary)), 2);
    EXPECT_EQ(boxes.RDam->findData(int(mary)), 2);
}

TEST_F(ValueListsTest, ParentListsSortedAsTheBoxesSortAnyName)
{
    // The index orders letters beyond ASCII by their code; the boxes by
    // Qt's comparison without regard to case.
    const long a = animal("Élan", "Buck", "No");
    const long b = animal("zorro", "Buck", "No");
    const long c = animal("Ádám", "Buck", "No");
    const long d = animal("eve", "Buck", "No");
    const long e = animal("Øystein", "Buck", "No");
    const long f = animal("ådne", "Buck", "No");  // after "Élan" by code, before it in the box
    // The expected order comes from Sorted_Before rather than being written out, because the box
    // order differs from the index order for letters beyond ASCII; stable_sort keeps insertion
    // order for names that compare equal.
    Fill_Sire_Lists(boxes, state);
    QList<std::pair<QString, long>> expected{{"Élan", a}, {"zorro", b}, {"Ádám", c},
                                             {"eve", d},  {"Øystein", e}, {"ådne", f}};
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return Sorted_Before(x.first, y.first); });
    // The blank entry numbered -1 leads the list.
    QStringList wantTexts{""};
    QList<long> wantNumbers{-1};
    for (const auto& [name, number] : expected) {
        wantTexts << name;
        wantNumbers << number;
    }
    EXPECT_EQ(texts(boxes.RSire), wantTexts);
    EXPECT_EQ(numbers(boxes.RSire), wantNumbers);
    EXPECT_EQ(numbers(boxes.SSire), wantNumbers);
}

TEST_F(ValueListsTest, TemporaryParentStaysInTheRecordListAlone)
{
    const long ash = animal("Ash", "Buck", "No");
    const long oak = animal("Oak", "Buck", "No");
    const long elm = animal("Elm", "Buck", "Yes");
    Fill_Sire_Lists(boxes, state);
    QComboBox litter;
    // A copy taken before the temporary entry goes in; it must not change when the record list
    // does.
    MStock::Copy_Combo(*boxes.RSire, litter);

    // The record display's way: not in the list, so it goes in at its place.
    ASSERT_EQ(Find_Parent_Index(*boxes.RSire, elm, 1), -1);
    const int at = Add_Sorted_Item(*boxes.RSire, "Elm", qlonglong(elm));
    // Ash, Elm, Oak: Elm's place is index 2, after the blank entry and Ash.
    EXPECT_EQ(at, 2);
    EXPECT_EQ(texts(boxes.RSire), QStringList({"", "Ash", "Elm", "Oak"}));
    EXPECT_EQ(Find_Parent_Index(*boxes.RSire, elm, 1), 2);
    // Oak moves from 2 to 3, so the look-up has to follow the shift.
    EXPECT_EQ(Find_Parent_Index(*boxes.RSire, oak, 1), 3);
    // Only the record list gets the temporary entry; the search list and the copy still hold two
    // animals.
    EXPECT_EQ(texts(boxes.SSire), QStringList({"", "Ash", "Oak"}));
    EXPECT_EQ(texts(&litter), QStringList({"", "Ash", "Oak"}));

    // Removing the entry brings back the original numbers and Oak's index 2.
    boxes.RSire->removeItem(at);
    EXPECT_EQ(numbers(boxes.RSire), QList<long>({-1, ash, oak}));
    EXPECT_EQ(Find_Parent_Index(*boxes.RSire, elm, 1), -1);
    EXPECT_EQ(Find_Parent_Index(*boxes.RSire, oak, 1), 2);
}

TEST_F(ValueListsTest, AnimalsOfTheSameNameAreToldApartByNumber)
{
    const long first = animal("Rex", "Buck", "No");
    const long second = animal("Rex", "Buck", "No");
    Fill_Sire_Lists(boxes, state);
    // Both animals named Rex appear in the order they were added, and only their numbers tell them
    // apart.
    EXPECT_EQ(texts(boxes.RSire), QStringList({"", "Rex", "Rex"}));
    EXPECT_EQ(numbers(boxes.RSire), QList<long>({-1, first, second}));
}

TEST_F(ValueListsTest, EmptySexWordListsNoAnimal)
{
    animal("Fred", "", "No");
    // With an empty male word no animal matches, not even Fred, whose sex is empty too, so each
    // sire list holds only the blank entry.
    app().MaleTerm.clear();
    Fill_Sire_Lists(boxes, state);
    EXPECT_EQ(texts(boxes.RSire), QStringList({""}));
    Fill_Search_Sires_All(boxes);
    EXPECT_EQ(texts(boxes.SSire), QStringList({""}));
}

TEST_F(ValueListsTest, SearchListOfAllSiresTakesArchivedAnimals)
{
    const long zed = animal("Zed", "Buck", "No");
    const long bob = animal("Bob", "Buck", "Yes");
    const long carl = animal("Carl", "Buck", "no");
    animal("Dan", "buck", "Yes");
    animal("Mary", "Doe", "No");
    Fill_Sire_Lists(boxes, state);
    Fill_Search_Sires_All(boxes);
    // All sires whatever their archive word, so Bob (Yes) and Carl (no) join Zed, while Dan's
    // lower-case sex word still keeps him out.
    EXPECT_EQ(texts(boxes.SSire), QStringList({"", "Bob", "Carl", "Zed"}));
    EXPECT_EQ(numbers(boxes.SSire), QList<long>({-1, bob, carl, zed}));
    EXPECT_EQ(texts(boxes.RSire), QStringList({"", "Zed"}));  // record list untouched
    // The window is usable again afterwards.
    EXPECT_TRUE(form.isEnabled());
    // No override cursor is left set once the fill returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A later plain fill replaces the search list with the record list.
    Fill_Sire_Lists(boxes, state);
    EXPECT_EQ(texts(boxes.SSire), QStringList({"", "Zed"}));
}

TEST_F(ValueListsTest, SearchListOfAllDamsWithoutUnarchivedDams)
{
    const long eve = animal("Eve", "Doe", "Yes");
    // Eve is archived and has no record-list fill before this, yet the all-dams search list shows
    // her.
    Fill_Search_Dams_All(boxes);
    EXPECT_EQ(texts(boxes.SDam), QStringList({"", "Eve"}));
    EXPECT_EQ(numbers(boxes.SDam), QList<long>({-1, eve}));
}

TEST_F(ValueListsTest, SexAndArchiveLists)
{
    // A stale entry in the record sex box shows that the fill replaces the box contents.
    box[12].addItem("stale");
    Fill_Sex_Lists(boxes);
    Fill_Archive_Lists(boxes);
    // Both sex lists start blank and then take the two words set in SetUp.
    EXPECT_EQ(texts(boxes.RSex), QStringList({"", "Buck", "Doe"}));
    EXPECT_EQ(texts(boxes.SSex), QStringList({"", "Buck", "Doe"}));
    // The record archive box offers only Yes and No; the search box leads with a single space
    // entry.
    EXPECT_EQ(texts(boxes.RArchive), QStringList({"Yes", "No"}));
    EXPECT_EQ(texts(boxes.SArchive), QStringList({" ", "Yes", "No"}));
}

TEST_F(ValueListsTest, AddSortedItemKeepsOrderAndData)
{
    QComboBox b;
    b.addItem("", qlonglong(-1));
    b.addItem("bob", qlonglong(3));
    b.addItem("Dan", qlonglong(5));
    // Carl sorts between bob and Dan, at index 2.
    EXPECT_EQ(Add_Sorted_Item(b, "Carl", qlonglong(9)), 2);
    EXPECT_EQ(Add_Sorted_Item(b, "Abe", qlonglong(8)), 1);
    // Without data; the box now holds blank, Abe, bob, Carl and Dan, so zed goes at 5.
    EXPECT_EQ(Add_Sorted_Item(b, "zed"), 5);
    EXPECT_EQ(Add_Sorted_Item(b, "BOB", qlonglong(4)), 3);  // after its equal
    EXPECT_EQ(texts(&b), QStringList({"", "Abe", "bob", "BOB", "Carl", "Dan", "zed"}));
    // Carl's data moved with it from 2 to 4 as Abe and BOB went in above.
    EXPECT_EQ(b.itemData(4).toLongLong(), 9);
    EXPECT_EQ(b.itemData(3).toLongLong(), 4);
}

// The answers a walk over the box gives, to hold the kept look-up against.
int walkFind(const QComboBox& b, qlonglong number, int from)
{
    // A negative start counts as 0; an item without data reads as 0 and so matches number 0.
    for (int i = std::max(from, 0); i < b.count(); ++i)
        if (b.itemData(i).toLongLong() == number)
            return i;
    return -1;
}
// Index of the first item the text sorts before, so a new text goes after all its equals, or at
// the end if there is none.
int walkPlace(const QComboBox& b, const QString& text)
{
    for (int i = 0; i < b.count(); ++i)
        if (Sorted_Before(text, b.itemText(i)))
            return i;
    return b.count();
}

// Every number the box holds (and some it does not), from the top and past the blank entry.
void expectLookupMatchesWalk(QComboBox& b, const char* step)
{
    // Besides every number the box holds: -1 for the blank entry, 0 for items without data, and
    // numbers the box may not hold.
    QList<qlonglong> numbers{-1, 0, 1, 424242};
    for (int i = 0; i < b.count(); ++i)
        numbers << b.itemData(i).toLongLong();
    for (qlonglong n : numbers)
        for (int from : {0, 1, 2})
            ASSERT_EQ(Find_Parent_Index(b, n, from), walkFind(b, n, from))
                << step << ": number " << n << " from " << from;
}

TEST_F(ValueListsTest, ParentLookupFollowsEveryChangeOfTheList)
{
    QComboBox b;
    b.addItem("", qlonglong(-1));
    // Forty names zero-padded to two digits, Name 00 to Name 39, numbered 100 to 139, so text
    // order and number order agree.
    for (int i = 0; i < 40; ++i)
        b.addItem(QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0')), qlonglong(100 + i));
    expectLookupMatchesWalk(b, "filled");
    // 105 is the sixth animal after the blank entry, so its index is 6.
    EXPECT_EQ(Find_Parent_Index(b, 105), 6);
    EXPECT_EQ(Find_Parent_Index(b, 999), -1);

    // A temporary entry in the middle shifts the rows after it, and goes again.
    const int temp = Add_Sorted_Item(b, "Name 10a", qlonglong(7));
    // Name 10a sorts right after Name 10 at index 11, so it lands at 12.
    EXPECT_EQ(temp, 12);
    EXPECT_EQ(Find_Parent_Index(b, 7), 12);
    // 111 shifts from 12 to 13 while the temporary entry is in.
    EXPECT_EQ(Find_Parent_Index(b, 111), 13);
    expectLookupMatchesWalk(b, "temporary entry added");
    b.removeItem(temp);
    EXPECT_EQ(Find_Parent_Index(b, 7), -1);
    EXPECT_EQ(Find_Parent_Index(b, 111), 12);
    expectLookupMatchesWalk(b, "temporary entry removed");

    // Many sorted inserts and removals of other rows, one at a time.
    for (int i = 0; i < 45; ++i) {
        // Stepping by 7 modulo 40 spreads the inserts over the list; each place is checked against
        // walkPlace, and every third pass removes row 5 so the rows below it shift.
        const QString text = QStringLiteral("Name %1b").arg((i * 7) % 40, 2, 10, QLatin1Char('0'));
        const int expected = walkPlace(b, text);
        ASSERT_EQ(Add_Sorted_Item(b, text, qlonglong(500 + i)), expected) << qPrintable(text);
        ASSERT_EQ(b.itemData(expected).toLongLong(), 500 + i);
        if (i % 3 == 2)
            b.removeItem(5);
        expectLookupMatchesWalk(b, "sorted inserts");
    }
    // The same number twice: the first one counts, also after it is removed.
    Add_Sorted_Item(b, "Aardvark", qlonglong(120));
    EXPECT_EQ(Find_Parent_Index(b, 120), 1);
    // Searching from 2 passes over the earlier copy.
    EXPECT_EQ(Find_Parent_Index(b, 120, 2), walkFind(b, 120, 2));
    b.removeItem(1);
    expectLookupMatchesWalk(b, "duplicate removed");

    // New data, texts, a reset and a new model.
    b.setItemData(3, qlonglong(77));
    EXPECT_EQ(Find_Parent_Index(b, 77), 3);
    b.clear();
    EXPECT_EQ(Find_Parent_Index(b, 120), -1);
    b.addItem("", qlonglong(-1));
    b.addItem("Solo", qlonglong(120));
    EXPECT_EQ(Find_Parent_Index(b, 120), 1);
    b.addItems({"no data", "more"});
    expectLookupMatchesWalk(b, "entries without data");
    auto* model = new QStandardItemModel(&b);
    auto* item = new QStandardItem(QStringLiteral("Other"));
    item->setData(qlonglong(3), Qt::UserRole);
    model->appendRow(item);
    // A new model replaces all rows; the look-up must find Other at 0 and no longer find the old
    // 120.
    b.setModel(model);
    EXPECT_EQ(Find_Parent_Index(b, 3), 0);
    EXPECT_EQ(Find_Parent_Index(b, 120), -1);
}

// The text look-up answers as findText does (exact, letter case counting,
// the first of equal texts), after every kind of change to the box.
TEST_F(ValueListsTest, TextLookupAgreesWithFindTextAfterEveryChange)
{
    QComboBox b;
    b.setEditable(true);
    const auto expectSame = [&b](const char* step) {
        // The checked texts cover ones absent from the box and a case variant, besides every text
        // it holds.
        QStringList texts{"", "absent", "smith", "SMITH"};
        for (int i = 0; i < b.count(); ++i)
            texts << b.itemText(i);
        for (const QString& t : texts)
            ASSERT_EQ(Find_Text_Index(b, t), b.findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive))
                << step << ": \"" << qPrintable(t) << "\"";
    };
    b.addItems({"", "Smith", "smith", "Jones", "Smith", "Brown"});
    expectSame("filled");
    EXPECT_EQ(Find_Text_Index(b, "Smith"), 1) << "the first of two";
    b.insertItem(1, "Adams");
    expectSame("inserted");
    b.removeItem(2);
    expectSame("removed");
    b.setItemText(0, "Zed");
    expectSame("text changed");
    b.clear();
    expectSame("cleared");
    b.addItems({"Only"});
    auto* model = new QStandardItemModel(&b);
    model->appendRow(new QStandardItem(QStringLiteral("Other")));
    b.setModel(model);
    expectSame("new model");
    // A row appended to the swapped-in model must also reach the look-up.
    model->appendRow(new QStandardItem(QStringLiteral("Later")));
    expectSame("row added to the new model");
}

TEST_F(ValueListsTest, SortedInsertAgreesWithAWalkInOrderOrNot)
{
    QComboBox b;
    b.addItem("", qlonglong(-1));
    for (const char* name : {"apple", "Bramble", "bramble", "Clover", "daisy", "Daisy", "Elm"})
        b.addItem(name);
    // The empty text, case variants of existing entries and texts that sort first or last each go
    // where walkPlace puts them, and the text then sits at that index.
    for (const char* text : {"", "Apple", "BRAMBLE", "c", "Daisy", "zed", "aaa"}) {
        const int expected = walkPlace(b, text);
        EXPECT_EQ(Add_Sorted_Item(b, text), expected) << text;
        EXPECT_EQ(b.itemText(expected), QString::fromLatin1(text));
    }
    // An entry out of order (added at the end): the place is still the walk's.
    b.addItem("Almond");
    // Almond sits at the end, out of order, and the expected place is still walkPlace's, the first
    // item the text sorts before.
    for (const char* text : {"Bee", "Zinnia", "Acorn"}) {
        const int expected = walkPlace(b, text);
        EXPECT_EQ(Add_Sorted_Item(b, text), expected) << text;
    }
}

TEST_F(ValueListsTest, MissingBoxesArePassedOver)
{
    animal("Zed", "Buck", "No");
    addAnimal({{"Name", "a"}, {"Colour", "Black"}});
    // Only two boxes are set and the rest are left unset; the refresh fills just the given ones.
    ValueListBoxes some;
    QComboBox sire, colour;
    some.SSire = &sire;
    some.SColour = &colour;
    Refresh_Lookup_Lists(some, state);
    EXPECT_EQ(texts(&sire), QStringList({"", "Zed"}));
    EXPECT_EQ(texts(&colour), QStringList({"Black"}));
}

}  // namespace
}  // namespace vantor::ValueLists
