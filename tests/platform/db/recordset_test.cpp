/*
 * Tests Recordset, a cursor over one table walked in the order of a named index, and DataControl,
 * which holds such a cursor and raises validate and reposition signals around its moves.
 * StockFixture fills a fresh copy of the template database with seven animals whose orders differ
 * from index to index, and each test seeks, walks, finds, adds, edits or removes rows and compares
 * the Number it lands on with those orders. Several tests open a second connection to the same
 * file to see when writes reach it and whether the cursor sees writes and schema changes made
 * elsewhere. The DataControl tests count signals per move and check that a pending edit is kept
 * only when the validate handler sets its flag.
 */
#include "platform/db/DataControl.h"
#include "platform/db/Recordset.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>

#include <QVector>

#include <functional>

using namespace vantor::db;

namespace {

// Seven animals whose index orders differ:
//   ParentKey (Archive, Sex, Name, Number):
//     No/Null/Foxtrot 7, No/Female/bravo 2, No/Female/Delta 5, No/Male/Alpha 1,
//     No/Male/alpha 4, Yes/Female/Echo 6, Yes/Male/Charlie 3
//   PrimaryKey (Name, Number): Alpha 1, alpha 4, bravo 2, Charlie 3, Delta 5, Echo 6, Foxtrot 7
//   SireKey (Sire, Number): Null 1, Null 4, Null 7, 1:2, 1:3, 1:6, 3:5
struct StockFixture : ::testing::Test {
    // Declared before db because members are built in declaration order: the copied file must
    // exist before Database::open reads its path.
    vantor::test::TemplateCopy copy;
    std::shared_ptr<Database> db = Database::open(copy.path);

    void SetUp() override
    {
        // A default QVariant is null, which leaves Sex and Sire empty in the rows below and gives
        // ParentKey and SireKey their Null keys.
        const QVariant null;
        const QVector<QVariantList> rows = {
            {"Alpha", "No", "Male", null},  {"bravo", "No", "Female", 1},   {"Charlie", "Yes", "Male", 1},
            {"alpha", "No", "Male", null},  {"Delta", "No", "Female", 3},   {"Echo", "Yes", "Female", 1},
            {"Foxtrot", "No", null, null},
        };
        // Rows are inserted in list order, so Alpha gets Number 1 and Foxtrot gets Number 7, as
        // the orders in the comment above assume.
        for (const auto& r : rows)
            db->exec("INSERT INTO Stock (Name, Archive, Sex, Sire) VALUES (?, ?, ?, ?)", r);
    }

    // Collects Number from the current row until eof going forward, or until bof going back,
    // reading each row before moving. It starts wherever the cursor stands, so callers seek,
    // moveLast or setIndex first.
    static QList<qlonglong> walk(Recordset& rs, bool forward = true)
    {
        QList<qlonglong> out;
        while (forward ? !rs.eof() : !rs.bof()) {
            out << rs.field("Number").toLongLong();
            forward ? rs.moveNext() : rs.movePrevious();
        }
        return out;
    }
};

struct SeekCase {
    const char* index;
    const char* op;
    QVariantList keys;
    // expected is the Number the cursor should stand on after the seek; 0 means noMatch is set and
    // the cursor is at eof.
    qlonglong expected;  // 0: no match
};

TEST_F(StockFixture, SeekFindsTheRowTheIndexOrderGives)
{
    const QVariant null;
    // Example: ">" {"No"} gives 7 because the missing Sex and Name sort below every No row, so
    // Foxtrot, with its Null Sex, is the first row above the key; "<" {"No"} gives 0 because
    // nothing sorts before it. "<" {"No", "Male"} lands on Delta 5, the last row before
    // No/Male/Alpha.
    const SeekCase cases[] = {
        // partial keys on ParentKey: missing parts sort lowest
        {"ParentKey", ">=", {"No"}, 7},
        {"ParentKey", ">", {"No"}, 7},
        {"ParentKey", "=", {"No", "Male"}, 1},
        {"ParentKey", "=", {"no", "Male"}, 1},       // Archive compares without case
        {"ParentKey", "=", {"No", "male"}, 0},       // Sex compares exactly
        {"ParentKey", "=", {"No", null}, 7},         // Null is a key value of its own
        {"ParentKey", ">", {"No", "Female"}, 2},
        {"ParentKey", "<", {"No", "Male"}, 5},
        {"ParentKey", "<=", {"No", "Male"}, 5},
        {"ParentKey", "<", {"No"}, 0},
        {"ParentKey", ">=", {"Yes", "Male"}, 3},
        {"ParentKey", ">", {"Yes", "Male", "Charlie"}, 0},
        {"ParentKey", "<=", {"Yes", "Female", "ECHO"}, 6},
        {"ParentKey", "=", {"No", "Male", "ALPHA", 4}, 4},
        // the trailing row number is only a tie-break
        {"PrimaryKey", "=", {"ALPHA"}, 1},
        {"PrimaryKey", ">", {"alpha"}, 2},
        {"PrimaryKey", ">=", {"B"}, 2},
        {"PrimaryKey", "<", {"Bravo"}, 4},
        {"PrimaryKey", "<=", {"BRAVO"}, 2},
        {"PrimaryKey", "<", {"Alpha"}, 0},
        {"PrimaryKey", ">", {"Foxtrot"}, 0},
        // Null sorts first
        {"SireKey", "=", {null}, 1},
        {"SireKey", ">=", {1}, 2},
        {"SireKey", ">", {1}, 5},
        {"SireKey", "<", {1}, 7},
        {"SireKey", "<=", {0}, 7},
        {"SireKey", ">", {null}, 2},
        {"SireKey", "=", {2}, 0},
        {"NumberKey", "=", {5}, 5},
        {"NumberKey", ">", {7}, 0},
        {"NumberKey", "<", {3}, 2},
        {"NumberKey", ">=", {-4}, 1},
    };
    // The lowercase "stock" opens the Stock table; table names are matched without regard to case.
    Recordset rs(db, "stock");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " " << c.op << " "
                                          << QVariant(c.keys).toStringList().join(",").toStdString());
        // setIndex is called again for every case, so each seek starts from a fresh position in
        // the index it names.
        rs.setIndex(c.index);
        rs.seek(c.op, c.keys);
        EXPECT_EQ(rs.noMatch(), c.expected == 0);
        if (c.expected) {
            ASSERT_FALSE(rs.eof());
            EXPECT_EQ(rs.field("Number").toLongLong(), c.expected);
        } else {
            EXPECT_TRUE(rs.eof());
            // With no current row, reading a field throws rather than returning an empty value.
            EXPECT_THROW(rs.field("Number"), DbError);
        }
    }
}

TEST_F(StockFixture, WalksFollowTheIndexAfterASeekAndStopAtBothEnds)
{
    Recordset rs(db, "Stock");
    rs.setIndex("ParentKey");
    // Keys are passed as separate arguments here. The seek lands on Alpha 1, and the walk then
    // follows ParentKey through alpha 4 and the two archived rows.
    rs.seek("=", "No", "Male");
    EXPECT_EQ(walk(rs), (QList<qlonglong>{1, 4, 6, 3}));
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.bof());
    // moveNext at eof leaves the cursor at eof, and movePrevious from there goes back to the last
    // row, Charlie 3.
    rs.moveNext();  // stays at the end
    EXPECT_TRUE(rs.eof());
    rs.movePrevious();
    EXPECT_EQ(rs.field("Number").toInt(), 3);

    // "=" No/Female lands on bravo 2. Foxtrot 7, with its Null Sex, is the only row before it, so
    // a second movePrevious reaches bof.
    rs.seek("=", "No", "Female");
    rs.movePrevious();
    EXPECT_EQ(rs.field("Number").toInt(), 7);
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    rs.moveNext();
    EXPECT_EQ(rs.field("Number").toInt(), 7);

    // Changing the index puts the cursor on that index's first row, so walk covers the whole
    // table.
    rs.setIndex("PrimaryKey");
    EXPECT_EQ(walk(rs), (QList<qlonglong>{1, 4, 2, 3, 5, 6, 7}));
    rs.moveLast();
    EXPECT_EQ(walk(rs, false), (QList<qlonglong>{7, 6, 5, 3, 2, 4, 1}));

    rs.setIndex("SireKey");
    EXPECT_EQ(walk(rs), (QList<qlonglong>{1, 4, 7, 2, 3, 6, 5}));
    rs.moveLast();
    EXPECT_EQ(walk(rs, false), (QList<qlonglong>{5, 6, 3, 2, 7, 4, 1}));
    // In SireKey order the three Null sires come first. ">=" 1 lands on the first sire-1 row, and
    // the loop stops at the first row with another sire. Field names are matched without regard to
    // case ("sire", "NUMBER").
    rs.seek(">=", 1);
    QList<qlonglong> offspring;
    while (!rs.eof() && rs.field("sire").toInt() == 1) {
        offspring << rs.field("NUMBER").toLongLong();
        rs.moveNext();
    }
    EXPECT_EQ(offspring, (QList<qlonglong>{2, 3, 6}));

    // An empty index name walks in row-number order.
    rs.setIndex("");  // row number order
    EXPECT_EQ(walk(rs), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(StockFixture, EmptyTableIsAtBothEndsAndUnknownIndexIsAnError)
{
    Recordset rs(db, "Matings");
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    rs.setIndex("SireKey");
    rs.moveNext();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof() && rs.eof());
    // On an empty table a seek finds nothing, whatever its keys.
    rs.seek(">=", 1, 0);
    EXPECT_TRUE(rs.noMatch());
    EXPECT_THROW(rs.setIndex("NoSuchKey"), DbError);
    EXPECT_THROW(Recordset(db, "NoSuchTable"), DbError);
    // "=>" is not one of the seek operators, so the seek throws.
    EXPECT_THROW(rs.seek("=>", 1), DbError);
}

TEST_F(StockFixture, TableWithoutAutomaticKeyWalksItsCompositeIndex)
{
    Recordset genes(db, "Genes");
    // Inserted out of order. PrimaryKey sorts them as 1:3, 1:7, 2:1, 2:5, which the seeks below
    // depend on.
    for (auto [stock, id] : {std::pair{2, 5}, {1, 7}, {2, 1}, {1, 3}}) {
        genes.addNew();
        genes.setField("StockNo", stock);
        genes.setField("Id", id);
        genes.setField("allele1", 4);
        genes.update();
    }
    genes.setIndex("PrimaryKey");
    genes.seek("=", 2, 1);
    EXPECT_EQ(genes.field("allele1").toInt(), 4);
    genes.seek(">", 1);  // the missing Id sorts lowest: the first gene of animal 1
    EXPECT_EQ(genes.field("StockNo").toInt(), 1);
    EXPECT_EQ(genes.field("Id").toInt(), 3);
    genes.seek(">", 1, 7);  // after every gene of animal 1
    EXPECT_EQ(genes.field("StockNo").toInt(), 2);
    EXPECT_EQ(genes.field("Id").toInt(), 1);
    genes.seek(">=", 1);
    QList<int> ids;
    while (!genes.eof() && genes.field("StockNo").toInt() == 1) {
        ids << genes.field("Id").toInt();
        genes.moveNext();
    }
    EXPECT_EQ(ids, (QList<int>{3, 7}));
}

TEST_F(StockFixture, AddNewShowsItsNumberAtOnceAndWritesOnlyOnUpdate)
{
    // A second connection shows what is actually on file, as distinct from what the cursor holds.
    auto other = Database::open(copy.path);
    Recordset rs(db, "Stock");
    rs.setIndex("NumberKey");
    rs.seek("=", 3);
    rs.addNew();
    // addNew shows the next Number, 8, and the column defaults at once, but nothing is written
    // until update.
    EXPECT_EQ(rs.field("Number").toLongLong(), 8);
    EXPECT_EQ(rs.field("Archive").toString(), "No");  // column default
    EXPECT_EQ(other->scalar("SELECT count(*) FROM Stock WHERE Number = 8").toInt(), 0);
    rs.setField("name", "Golf");
    EXPECT_EQ(rs.field("NAME").toString(), "Golf");
    EXPECT_EQ(other->scalar("SELECT count(*) FROM Stock").toInt(), 7);
    rs.update();
    EXPECT_EQ(other->scalar("SELECT Name FROM Stock WHERE Number = 8").toString(), "Golf");
    // update returns the cursor to the row it stood on before addNew, and lastModified gives the
    // new row's Number for setBookmark.
    EXPECT_EQ(rs.field("Number").toInt(), 3);  // back where it was
    EXPECT_EQ(rs.lastModified(), 8);
    rs.setBookmark(rs.lastModified());
    EXPECT_EQ(rs.field("Name").toString(), "Golf");

    // A cancelled new row leaves its number unused for good.
    rs.addNew();
    EXPECT_EQ(rs.field("Number").toInt(), 9);
    rs.cancelUpdate();
    // cancelUpdate returns to row 8, where the cursor stood. Number 9 is not handed out again: the
    // other connection's addNew gets 10 and a plain INSERT gets 11.
    EXPECT_EQ(rs.field("Number").toInt(), 8);
    Recordset again(other, "Stock");
    again.addNew();
    EXPECT_EQ(again.field("Number").toInt(), 10);
    again.update();
    db->exec("INSERT INTO Stock (Name) VALUES ('Hotel')");
    EXPECT_EQ(db->lastInsertRowId(), 11);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock WHERE Number = 9").toInt(), 0);

    // A move drops a pending new row.
    rs.addNew();
    // Moving while a new row is pending drops it: the edit mode goes back to None and no row 12 is
    // written.
    rs.moveFirst();
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::None);
    EXPECT_EQ(db->scalar("SELECT max(Number) FROM Stock").toInt(), 11);
}

TEST_F(StockFixture, EditWritesOnlyTheChangedFields)
{
    auto other = Database::open(copy.path);
    Recordset rs(db, "Stock");
    rs.setIndex("NumberKey");
    rs.seek("=", 2);
    // setField throws unless edit or addNew has been called first.
    EXPECT_THROW(rs.setField("Name", "x"), DbError);
    rs.edit();
    // Another connection changes Colour between edit and update. Colour is still Black afterwards,
    // so update wrote only the Name and Weight that were set.
    other->exec("UPDATE Stock SET Colour = 'Black' WHERE Number = 2");
    rs.setField("Name", "Bravo Two");
    rs.setField("Weight", 2.5);
    EXPECT_THROW(rs.setField("NoSuchField", 1), DbError);
    rs.update();
    EXPECT_EQ(rs.field("Name").toString(), "Bravo Two");
    EXPECT_EQ(rs.field("Colour").toString(), "Black");
    EXPECT_EQ(rs.lastModified(), 2);
    EXPECT_DOUBLE_EQ(other->scalar("SELECT Weight FROM Stock WHERE Number = 2").toDouble(), 2.5);

    rs.edit();
    rs.setField("Name", "Dropped");
    // cancelUpdate drops the pending change in the cursor and leaves the file untouched.
    rs.cancelUpdate();
    EXPECT_EQ(rs.field("Name").toString(), "Bravo Two");
    EXPECT_EQ(db->scalar("SELECT Name FROM Stock WHERE Number = 2").toString(), "Bravo Two");

    // A value-text that looks like SQL is stored as it is.
    rs.edit();
    rs.setField("Notes", "'); DROP TABLE Stock; --");
    rs.update();
    EXPECT_EQ(rs.field("Notes").toString(), "'); DROP TABLE Stock; --");
    // The text is stored unchanged and the table still exists afterwards.
    EXPECT_TRUE(db->hasTable("Stock"));
}

TEST_F(StockFixture, RemoveLeavesNoCurrentRowAndMoveNextGoesOn)
{
    Recordset rs(db, "Stock");
    rs.setIndex("PrimaryKey");
    rs.seek("=", "bravo");
    // After remove there is no current row, yet the cursor is not at eof. moveNext goes on to the
    // row that followed bravo in PrimaryKey, Charlie, and the removed Number can no longer be
    // bookmarked.
    rs.remove();
    EXPECT_THROW(rs.field("Name"), DbError);
    EXPECT_FALSE(rs.eof());
    rs.moveNext();
    EXPECT_EQ(rs.field("Name").toString(), "Charlie");
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_THROW(rs.setBookmark(2), DbError);
}

TEST_F(StockFixture, ReadOnlyRecordsetRefusesChanges)
{
    // The third argument opens the recordset read-only, so each of the three write calls throws.
    Recordset rs(db, "Stock", true);
    EXPECT_THROW(rs.edit(), DbError);
    EXPECT_THROW(rs.addNew(), DbError);
    EXPECT_THROW(rs.remove(), DbError);
}

// ---------------------------------------------------------------- DataControl

struct Events {
    // validates records the action code of each validate signal in order; answer is what the
    // handler writes into save.
    QList<int> validates;
    int repositions = 0;
    bool answer = false;
};

struct ControlFixture : StockFixture {
    DataControl dc;
    Events ev;
    void SetUp() override
    {
        StockFixture::SetUp();
        // The handlers are connected before the database and record source are set, so the signals
        // of the first refresh are counted too.
        QObject::connect(&dc, &DataControl::validate, [this](int action, bool& save) {
            ev.validates << action;
            save = ev.answer;
        });
        QObject::connect(&dc, &DataControl::reposition, [this] { ++ev.repositions; });
        dc.setDatabase(db);
        dc.setRecordSource("Stock");
    }
};

TEST_F(ControlFixture, EachMoveRaisesOneValidateAndOneReposition)
{
    // The first refresh has no current row to validate, so it raises only one reposition.
    dc.refresh();
    EXPECT_EQ(ev.validates, QList<int>{});  // nothing was current yet
    EXPECT_EQ(ev.repositions, 1);

    struct Step {
        std::function<void(Recordset&)> move;
        int action;
    };
    // Each step must raise exactly one validate carrying its action and one reposition. setIndex
    // counts as MoveFirst, and a seek that finds nothing still counts as Find.
    const Step steps[] = {
        {[](Recordset& r) { r.setIndex("PrimaryKey"); }, DataActionMoveFirst},
        {[](Recordset& r) { r.moveNext(); }, DataActionMoveNext},
        {[](Recordset& r) { r.movePrevious(); }, DataActionMovePrevious},
        {[](Recordset& r) { r.moveLast(); }, DataActionMoveLast},
        {[](Recordset& r) { r.moveFirst(); }, DataActionMoveFirst},
        {[](Recordset& r) { r.seek("=", "Delta"); }, DataActionFind},
        {[](Recordset& r) { r.seek("=", "Nobody"); }, DataActionFind},
        {[](Recordset& r) { r.setBookmark(3); }, DataActionBookmark},
        {[](Recordset& r) { r.addNew(); }, DataActionAddNew},
    };
    for (const auto& s : steps) {
        // The counters are reset before each step. This also sets answer back to false, which does
        // not matter here because no edit is pending.
        ev = {};
        s.move(dc.recordset());
        EXPECT_EQ(ev.validates, QList<int>{s.action});
        EXPECT_EQ(ev.repositions, 1);
    }
    // Saving or dropping a new row returns to the row before: one reposition.
    ev = {};
    // Saving the new row raises no validate, only one reposition, as the cursor returns to Number
    // 3, where setBookmark had put it.
    dc.recordset().setField("Name", "Zulu");
    dc.recordset().update();
    EXPECT_EQ(ev.validates, QList<int>{});
    EXPECT_EQ(ev.repositions, 1);
    EXPECT_EQ(dc.recordset().field("Number").toInt(), 3);

    ev = {};
    // refresh keeps the index and goes back to its first row, Alpha, raising MoveFirst.
    dc.refresh();
    EXPECT_EQ(ev.validates, QList<int>{DataActionMoveFirst});
    EXPECT_EQ(ev.repositions, 1);
    EXPECT_EQ(dc.recordset().index(), "PrimaryKey");  // index kept
    EXPECT_EQ(dc.recordset().field("Name").toString(), "Alpha");

    ev = {};
    // close raises Close; after it, asking for the recordset throws.
    dc.close();
    EXPECT_EQ(ev.validates, QList<int>{DataActionClose});
    EXPECT_FALSE(dc.isOpen());
    EXPECT_THROW(dc.recordset(), DbError);
}

TEST_F(ControlFixture, PendingEditIsSavedOnlyWhenTheHandlerSaysSo)
{
    dc.refresh();
    Recordset& rs = dc.recordset();
    rs.setIndex("NumberKey");
    rs.seek("=", 1);
    rs.edit();
    rs.setField("Colour", "Agouti");
    // With answer false the move drops the edit, so row 1's Colour stays empty on file.
    rs.moveNext();  // handler refuses: the edit is dropped
    EXPECT_EQ(db->scalar("SELECT Colour FROM Stock WHERE Number = 1").toString(), "");

    ev.answer = true;
    rs.edit();
    rs.setField("Colour", "Blue");
    ev = {};
    // ev = {} above set answer back to false, so it is set again before the move that should save
    // the edit.
    ev.answer = true;
    rs.moveNext();
    EXPECT_EQ(ev.validates, QList<int>{DataActionMoveNext});
    EXPECT_EQ(ev.repositions, 1);
    EXPECT_EQ(db->scalar("SELECT Colour FROM Stock WHERE Number = 2").toString(), "Blue");
    EXPECT_EQ(rs.field("Number").toInt(), 3);
}

}  // namespace

namespace {

TEST_F(StockFixture, FindWalksTheRowsThatMeetACondition)
{
    Recordset rs(db, "Stock");
    rs.setIndex("PrimaryKey");
    // The condition is SQL with ? placeholders bound to the given values. findNext searches onward
    // from the current row in index order.
    rs.findFirst("Sire = ?", {1});
    EXPECT_EQ(rs.field("Name").toString(), "bravo");
    rs.findNext("Sire = ?", {1});
    EXPECT_EQ(rs.field("Name").toString(), "Charlie");
    rs.findNext("Sire = ?", {1});
    EXPECT_EQ(rs.field("Name").toString(), "Echo");
    rs.findNext("Sire = ?", {1});
    EXPECT_TRUE(rs.noMatch());
    // When no further row matches, noMatch is set and the cursor stays on Echo.
    EXPECT_EQ(rs.field("Name").toString(), "Echo");  // stays put
    // Searching backward from Echo in PrimaryKey order passes Delta, Charlie and bravo, and stops
    // at alpha 4 before it reaches Alpha 1.
    rs.findPrevious("jet_like(?, Name)", {"?LPHA"});
    EXPECT_EQ(rs.field("Number").toInt(), 4);
    rs.findLast("Archive = ?", {"No"});
    EXPECT_EQ(rs.field("Name").toString(), "Foxtrot");
    // The quoted text is bound as a value, so it matches no Name.
    rs.findFirst("Name = ?", {"x' OR 1=1 --"});
    EXPECT_TRUE(rs.noMatch());
    // "[x" is an unclosed bracket in the pattern, and the find throws.
    EXPECT_THROW(rs.findFirst("jet_like(?, Name)", {"[x"}), DbError);
}

}  // namespace

namespace {

// The rows of the whole index in order, walked forward from the first.
QList<qlonglong> indexOrder(Recordset& rs)
{
    // Starts with moveFirst, so the list does not depend on where the cursor stood.
    QList<qlonglong> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.field("Number").toLongLong();
    return out;
}

}  // namespace

TEST_F(StockFixture, TurningAWalkAroundAtAnyRowRetracesTheIndexOrder)
{
    Recordset rs(db, "Stock");
    for (const char* index : {"ParentKey", "PrimaryKey", "SireKey", "DamKey"}) {
        rs.setIndex(index);
        const QList<qlonglong> order = indexOrder(rs);
        ASSERT_EQ(order.size(), 7) << index;
        // Turning at every position k, the walk back must give the first k+1 rows reversed. After
        // a bookmark, one step back and one step forward must return to the same row, and the rest
        // of the walk must match the index tail.
        for (int k = 0; k < order.size(); ++k) {
            // Forward to row k, then back to the start, then forward again.
            rs.moveFirst();
            for (int i = 0; i < k; ++i)
                rs.moveNext();
            QList<qlonglong> back;
            for (; !rs.bof(); rs.movePrevious())
                back << rs.field("Number").toLongLong();
            QList<qlonglong> expected = order.mid(0, k + 1);
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(back, expected) << index << " turned at " << k;
            rs.setBookmark(order[k]);
            rs.movePrevious();
            rs.moveNext();
            EXPECT_EQ(rs.field("Number").toLongLong(), order[k]) << index;
            QList<qlonglong> rest;
            for (; !rs.eof(); rs.moveNext())
                rest << rs.field("Number").toLongLong();
            EXPECT_EQ(rest, order.mid(k)) << index;
        }
    }
}

TEST_F(StockFixture, WalkSeesWritesAndLetsOtherConnectionsInOnceTheEventLoopRuns)
{
    // Opened read-only; the cursor still sees writes made through db.
    Recordset rs(db, "Stock", true);
    rs.setIndex("PrimaryKey");
    rs.seek("=", "Charlie");  // Charlie 3, then Delta 5
    // A write of this connection, elsewhere than the cursor, is seen at the next step.
    db->exec("INSERT INTO Stock (Name) VALUES ('Chloe')");
    rs.moveNext();
    EXPECT_EQ(rs.field("Name").toString(), "Chloe");

    // The walk keeps the file's read lock while the action lasts ...
    rs.moveNext();
    EXPECT_EQ(rs.field("Name").toString(), "Delta");
    const QString path = db->path();
    sqlite3* other = nullptr;
    // A raw connection has no busy timeout set, so a blocked write returns SQLITE_BUSY at once
    // instead of waiting.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Stock (Name) VALUES ('Dora')", nullptr, nullptr, nullptr), SQLITE_BUSY);
    // ... and lets go once the program waits for the user again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(db->inReadTransaction());
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Stock (Name) VALUES ('Dora')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The row it stood on keeps its values; the next step finds the new row.
    EXPECT_EQ(rs.field("Name").toString(), "Delta");
    rs.moveNext();
    // Dora sorts after Delta, so the walk picks her up; two steps back pass Delta and reach Chloe.
    EXPECT_EQ(rs.field("Name").toString(), "Dora");
    rs.movePrevious();
    rs.movePrevious();
    EXPECT_EQ(rs.field("Name").toString(), "Chloe");
}

namespace {

// A cursor learns its table's columns from the schema as it stands when it
// opens, also after another connection has changed the table.
TEST_F(StockFixture, CursorSeesColumnsRenamedByAnotherConnection)
{
    // "Number" is quoted in the SQL.
    db->exec("INSERT INTO Images (\"Number\", imageno, Comments) VALUES (1, 1, 'front view')");
    {
        // The name is matched without regard to case, and table() reports the spelling the schema
        // uses.
        Recordset before(db, "images");
        EXPECT_EQ(before.table(), "Images");
        EXPECT_EQ(before.field("Comments").toString(), "front view");
        EXPECT_THROW(before.field("Remarks"), DbError);
    }
    {
        auto other = Database::open(copy.path);
        other->exec("ALTER TABLE Images RENAME COLUMN Comments TO Remarks");
    }
    // db writes using the new column name, so it has picked up the rename made by the other
    // connection.
    db->exec("INSERT INTO Images (\"Number\", imageno, Remarks) VALUES (1, 2, 'side view')");
    Recordset after(db, "Images");
    EXPECT_EQ(after.field("Remarks").toString(), "front view");
    after.moveNext();
    EXPECT_EQ(after.field("Remarks").toString(), "side view");
    EXPECT_THROW(after.field("Comments"), DbError);
    after.addNew();
    EXPECT_EQ(after.field("Caption").toString(), "");  // the declared default
}

}  // namespace
