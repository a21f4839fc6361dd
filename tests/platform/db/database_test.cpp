/*
 * Exercises the database layer on real copies of a template file: opening and its connection
 * settings, bound queries and snapshots, nested transactions, backups and compacted copies that
 * replace a target only when complete, the jet_like and ucase SQL functions, exclusive locking,
 * removal of crash journals, the row reader and schema reading. Most tests take a TemplateCopy,
 * open it with Database::open, act through exec, query or scalar, and then check values through
 * the same or a fresh connection and list the files left in a temporary folder. The full-disk test
 * runs on a SmallDisk and is skipped when that cannot be mounted.
 */
#include "platform/db/CompactCopy.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlFunctions.h"
#include "platform/os/FileCopy.h"
#include "support/SmallDisk.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace vantor::db;

namespace {

TEST(Database, OpensOnlyAnExistingDatabaseWithTheProgramsSettings)
{
    QTemporaryDir dir;
    // A missing path is refused without the file being created as a side effect.
    EXPECT_THROW(Database::open(dir.filePath("Missing.mdb")), DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Missing.mdb")));

    QFile junk(dir.filePath("Junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // 4096 bytes of one letter are no database, so open must throw rather than hand back a
    // connection.
    EXPECT_THROW(Database::open(junk.fileName()), DbError);

    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    EXPECT_EQ(db->scalar("PRAGMA trusted_schema").toInt(), 0);
    EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(db->scalar("PRAGMA synchronous").toInt(), 2);
    // hasTable ignores letter case: "stock" finds Stock.
    EXPECT_TRUE(db->hasTable("stock"));
    EXPECT_FALSE(db->hasTable("Nothing"));
    // columns lists the names in the table's declared order.
    EXPECT_EQ(db->columns("Genes"), (QStringList{"StockNo", "Id", "allele1", "allele2"}));
    EXPECT_EQ(db->integrityCheck(), "ok");
    EXPECT_THROW(db->exec("SELEC nonsense"), DbError);

    // A true second argument opens the file read-only, so any write throws.
    auto ro = Database::open(copy.path, true);
    EXPECT_THROW(ro->exec("INSERT INTO Stock (Name) VALUES ('x')"), DbError);
}

TEST(Database, QueriesBindTheirValues)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    // The apostrophe needs no quoting because the value is bound, and an empty QVariant binds as
    // NULL.
    db->exec("INSERT INTO Stock (Name, Weight, DOB) VALUES (?, ?, ?)", {"O'Brien", 1.5, QVariant()});
    db->exec("INSERT INTO Stock (Name) VALUES (?)", {"Zed"});
    Snapshot s = db->query("SELECT Number, Name AS TheName, DOB FROM Stock WHERE Name <> ? ORDER BY Name", {"x"});
    EXPECT_EQ(s.recordCount(), 2);
    // Field lookup by name ignores case and finds the alias; fieldName gives the alias back as
    // written.
    EXPECT_EQ(s.field("thename").toString(), "O'Brien");
    EXPECT_TRUE(s.field("DOB").isNull());
    EXPECT_EQ(s.fieldName(1), "TheName");
    s.moveNext();
    EXPECT_EQ(s.field("THENAME").toString(), "Zed");
    s.moveNext();
    EXPECT_TRUE(s.eof());
    // Reading a field at eof throws rather than returning a value.
    EXPECT_THROW(s.field(0), DbError);
    s.moveLast();
    s.movePrevious();
    s.movePrevious();
    // From the last of two rows, two steps back pass the first row and reach bof.
    EXPECT_TRUE(s.bof());
    // A placeholder without a value is an error, not a NULL.
    EXPECT_THROW(db->query("SELECT * FROM Stock WHERE Name = ?", {}), DbError);

    Snapshot none = db->query("SELECT * FROM Stock WHERE Number < 0");
    // An empty result is at bof and eof at once.
    EXPECT_TRUE(none.bof() && none.eof());
}

// Snapshots of the same columns share their names; a statement compiled
// again after the table changed reads its new ones.
TEST(Database, SnapshotNamesFollowTheTablesColumns)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    db->exec("CREATE TABLE Litter (Id INTEGER PRIMARY KEY, \"Größe\" TEXT)");
    db->exec("INSERT INTO Litter (\"Größe\") VALUES ('klein')");
    const QString sql = "SELECT * FROM Litter";
    // The lookup "GRÖßE" finds "Größe", so case is ignored beyond ASCII letters too.
    EXPECT_EQ(db->query(sql).field(QString::fromUtf8("GRÖßE")).toString(), "klein");
    EXPECT_EQ(db->query(sql).fieldName(1), QString::fromUtf8("Größe"));

    db->exec("ALTER TABLE Litter RENAME COLUMN \"Größe\" TO Size");
    db->exec("ALTER TABLE Litter ADD COLUMN Born TEXT DEFAULT 'today'");
    // The same SQL text run after the rename and the new column reports the new names and three
    // fields.
    const Snapshot after = db->query(sql);
    ASSERT_EQ(after.fieldCount(), 3);
    EXPECT_EQ(after.fieldName(1), "Size");
    EXPECT_EQ(after.field("born").toString(), "today");
    EXPECT_FALSE(after.hasField(QString::fromUtf8("Größe")));
    // An alias equal to a column name is reported as the alias.
    EXPECT_EQ(db->query("SELECT Id AS Size FROM Litter").fieldName(0), "Size");
}

TEST(Database, TransactionsRollBackUnlessCommittedAndNest)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    const auto count = [&] { return db->scalar("SELECT count(*) FROM Stock").toInt(); };
    {
        // Left without commit, the transaction is rolled back when it goes out of scope.
        Transaction t(*db);
        db->exec("INSERT INTO Stock (Name) VALUES ('a')");
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction outer(*db);
        db->exec("INSERT INTO Stock (Name) VALUES ('a')");
        {
            // The uncommitted inner block undoes only 'b'; the committed one keeps 'c', which
            // lasts because the outer one commits too, so 'a' and 'c' make the count 2.
            Transaction inner(*db);
            db->exec("INSERT INTO Stock (Name) VALUES ('b')");
        }  // only the inner part is undone
        {
            Transaction inner(*db);
            db->exec("INSERT INTO Stock (Name) VALUES ('c')");
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 2);
    // Once the outer transaction commits, no transaction is left open.
    EXPECT_FALSE(db->inTransaction());
    try {
        Transaction t(*db);
        db->exec("INSERT INTO Stock (Name) VALUES ('d')");
        // The throw skips commit, so the destructor rolls back 'd' as well.
        db->exec("INSERT INTO Stock (Number, Name) VALUES (0, 'bad')");  // fails its check
        t.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 2);
}

TEST(Database, BackupReplacesTheTargetOnlyWithACompleteCopy)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    db->exec("INSERT INTO Stock (Name) VALUES ('Kept')");
    QTemporaryDir dir;
    const QString target = dir.filePath("Rabbits_3.mdb");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old backup");
    old.close();

    // The backup replaces the "old backup" bytes, and the folder then holds only the target, so no
    // temporary or side file is left beside it.
    db->backupTo(target);
    auto back = Database::open(target);
    EXPECT_EQ(back->scalar("SELECT Name FROM Stock").toString(), "Kept");
    EXPECT_EQ(back->integrityCheck(), "ok");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rabbits_3.mdb"});

    // A target that cannot be replaced is reported and left alone.
    const QString blocked = dir.filePath("Blocked.mdb");
    // A folder of the target's name cannot be replaced; backup throws and the folder with its
    // content stays.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Blocked.mdb/inner"));
    EXPECT_THROW(db->backupTo(blocked), DbError);
    EXPECT_TRUE(QFileInfo(blocked + "/inner").isDir());
    // A target in a folder that does not exist throws too, and neither failure leaves a file
    // behind.
    EXPECT_THROW(db->backupTo(dir.filePath("no/such/folder/x.mdb")), DbError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rabbits_3.mdb"});
}

// A copy onto a full disk (a compaction, a backup, an export) says so, and
// leaves the old copy and nothing else.
TEST(Database, ABackupOntoAFullDiskSaysSoAndLeavesTheOldCopy)
{
    // A 512 KiB disk, so that filling it is quick.
    vantor::test::SmallDisk disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    {
        Transaction t(*db);
        // 200 rows with 500-character notes, committed in one transaction, make the file far
        // larger than the room left.
        for (int i = 0; i < 200; ++i)
            db->exec("INSERT INTO Stock (Name, Notes) VALUES (?1, ?2)", {QString("Animal%1").arg(i), QString(500, 'n')});
        t.commit();
    }
    const QString target = disk.filePath("Rabbits_3.mdb");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old backup");
    old.close();
    // Only 16 KiB stay free, so the copy cannot fit.
    ASSERT_TRUE(disk.fillLeaving(16 * 1024));

    try {
        db->backupTo(target);
        ADD_FAILURE() << "the copy did not fit and yet no error was reported";
    } catch (const DbError& e) {
        // The message names the target's folder and the source file's name.
        EXPECT_EQ(e.message(), "There is not enough room on the disk in " + disk.path() + " for a copy of " +
                                   QFileInfo(copy.path).fileName());
    }
    // Only the old copy and the filler remain, so the part of the copy that was written is gone.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Rabbits_3.mdb", "filler"}));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old backup");
}

// ---------------------------------------------------------------- SQL functions

struct LikeCase {
    const char* pattern;
    const char* text;
    // What jetLikeMatch must return for this pattern and text.
    bool match;
};

TEST(JetLike, MatchesTheWildcards)
{
    // The cases show * taking any run including none, ? exactly one character, # one digit,
    // brackets for sets, ranges and ! for negation, brackets quoting wildcards, % and _ as plain
    // letters, a '-' at either end of a set as a plain '-', and case ignored by default with full
    // folding, so ß matches ss and the ligature matches "fi".
    const LikeCase cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"Sm*", "Smith", true},
        {"Sm*", "Asmith", false},
        {"*th", "Smith", true},
        {"*mi*", "Smith", true},
        {"S?ith", "Smith", true},
        {"S?ith", "Sith", false},
        {"?", "", false},
        {"##", "42", true},
        {"##", "4a", false},
        {"R#*", "R2D2", true},
        {"[a-c]*", "bob", true},
        {"[a-c]*", "dan", false},
        {"[A-C]*", "bob", true},       // ranges ignore case too
        {"[!a]*", "bob", true},
        {"[!a]*", "Alice", false},
        {"[abc]", "c", true},
        {"[!abc]", "c", false},
        {"[*]", "*", true},
        {"[*]", "x", false},
        {"a[?]", "a?", true},
        {"[#]1", "#1", true},
        {"100%", "100%", true},
        {"100%", "1000", false},
        {"a_b", "a_b", true},
        {"a_b", "axb", false},
        {"smith", "SMITH", true},
        {"müller", "MÜLLER", true},
        {"M?LLER", "müller", true},
        {"[ä-ö]*", "Österreich", true},
        {"straße", "STRASSE", true},    // full case folding: ß is ss
        {"STRASSE", "Straße", true},
        {"*STRASSE*", "Hauptstraße 5", true},
        {"STRAẞE", "strasse", true},
        {"Stra?e", "Straße", true},     // ? takes one character of the text
        {"Stras?e", "Straße", false},   // not half of one
        {"*SS", "Fuß", true},
        {"FISH", "ﬁsh", true},
        {"[ß]", "ẞ", true},
        {"Σ*", "ς", true},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"[]abc", "abc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*a", "aaaa", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        // fromUtf8 is needed because several cases hold non-ASCII characters.
        EXPECT_EQ(jetLikeMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match);
    }
}

TEST(JetLike, MalformedPatternsAreErrorsNotCrashes)
{
    // Unclosed brackets and a range written backwards, "[c-a]", throw DbError, and
    // jetLikePatternError reports the same patterns without matching anything.
    for (const char* bad : {"[", "abc[", "[!", "[a-", "*[*", "[c-a]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(jetLikeMatch(bad, "abc"), DbError);
        EXPECT_TRUE(jetLikePatternError(bad).has_value());
    }
    // A well-formed pattern gives an empty optional.
    EXPECT_FALSE(jetLikePatternError("[a]*").has_value());
}

TEST(JetLike, ExactCaseMatchesLettersOnlyInTheirOwnCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } const cases[] = {
        {"Aa*", "Aa Bb", true}, {"Aa*", "AA Bb", false}, {"[a-c]b", "bb", true},
        {"[a-c]b", "Bb", false}, {"[!a]?", "Ab", true}, {"?#", "x1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // With Qt::CaseSensitive, literal letters and ranges match only their own case, while ?, #
        // and ! keep their meaning: "[!a]?" matches "Ab" since 'A' is not 'a'.
        EXPECT_EQ(jetLikeMatch(c.pattern, c.text, Qt::CaseSensitive), c.match) << c.text;
    }
}

TEST(JetLike, ManyStarsOnALongTextFinishWithTheRightAnswer)
{
    // Ten stars over 20000 letters: with no b to find the answer must be false, without the b
    // true.
    const QString text(20000, QLatin1Char('a'));
    EXPECT_FALSE(jetLikeMatch("*a*a*a*a*a*a*a*a*a*a*b", text));
    EXPECT_TRUE(jetLikeMatch("*a*a*a*a*a*a*a*a*a*a", text));
}

TEST(JetLike, WorksThroughSqlWithNullAndErrors)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    db->exec("INSERT INTO Stock (Name, Colour) VALUES ('Müller', NULL), ('Smith', 'Black'), ('müllerin', 'Red')");
    // The pattern is bound as the first argument and the column is the second; both Müller rows
    // match regardless of case, and ORDER BY Number puts "Müller" first.
    Snapshot s = db->query("SELECT Name FROM Stock WHERE jet_like(?, Name) ORDER BY Number", {"MÜLLER*"});
    ASSERT_EQ(s.recordCount(), 2);
    EXPECT_EQ(s.field("Name").toString(), "Müller");
    // Row 1's Colour is NULL, and a NULL argument gives NULL, not 0.
    EXPECT_TRUE(db->scalar("SELECT jet_like('*', Colour) FROM Stock WHERE Number = 1").isNull());
    EXPECT_TRUE(db->scalar("SELECT jet_like(NULL, 'x')").isNull());
    // A number is matched as its text, "57".
    EXPECT_EQ(db->scalar("SELECT jet_like('5#', 57)").toInt(), 1);
    try {
        // A malformed pattern makes the statement fail with a message that mentions the pattern.
        db->query("SELECT Name FROM Stock WHERE jet_like(?, Name)", {"[ab"});
        FAIL() << "a malformed pattern must fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("pattern")) << e.what();
    }
    EXPECT_EQ(db->scalar("SELECT ucase('müller')").toString(), "MÜLLER");
    // ucase folds fully, so ß becomes SS and the Kelvin sign equals ucase('k').
    EXPECT_EQ(db->scalar("SELECT ucase('Straße')").toString(), "STRASSE");
    EXPECT_EQ(db->scalar("SELECT ucase(?) = ucase('k')", {QString(QChar(0x212A))}).toInt(), 1);  // Kelvin sign
    EXPECT_TRUE(db->scalar("SELECT ucase(NULL)").isNull());
    // Only "Müller" equals "MÜLLER" after ucase; "müllerin" is longer.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock WHERE ucase(Name) = ucase(?)", {"MÜLLER"}).toInt(), 1);
}

// The program's functions run only where a statement of its own calls them:
// no index, CHECK constraint, trigger or view of a file can. A file whose
// schema calls them (made elsewhere) cannot be read with them, and reads
// without them up to the point where such a call is evaluated.
TEST(SqlFunctions, NoObjectOfAFileCanCallThem)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    db->exec("INSERT INTO Stock (Name) VALUES ('Rex')");
    // An index expression, a partial index's condition and a CHECK constraint that call the
    // functions are all refused when created.
    for (const char* sql : {"CREATE INDEX Odd ON Stock (ucase(Name))",
                            "CREATE INDEX Few ON Stock (Name) WHERE jet_like('R*', Name)",
                            "CREATE TABLE Other (a TEXT CHECK (ucase(a) <> 'X'))"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db->exec(sql), DbError);
    }
    // A trigger and a view calling them can be created but fail when run: the insert that fires
    // the trigger throws, as does reading the view.
    db->exec("CREATE TRIGGER Upper AFTER INSERT ON Stock BEGIN UPDATE Stock SET Notes = ucase(NEW.Name); END");
    db->exec("CREATE VIEW Names AS SELECT jet_like('R*', Name) AS r FROM Stock");
    EXPECT_THROW(db->exec("INSERT INTO Stock (Name) VALUES ('Max')"), DbError);
    EXPECT_THROW(db->query("SELECT r FROM Names"), DbError);
    // The count stays 1, so the failed insert left no row.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 1);
    // The connection is closed before the file is changed outside the program.
    db.reset();

    vantor::test::alterAsAnotherProgram(copy.path, {"CREATE INDEX Odd ON Stock (ucase(Name))"});
    // With an index on ucase in its schema, the file no longer opens normally.
    EXPECT_THROW(Database::open(copy.path), DbError);
    // Opened read-only with the functions withheld, the file reads as long as nothing evaluates
    // them: NOT INDEXED keeps the query off that index, and the table-only check skips the
    // indexes.
    auto without = Database::open(copy.path, true, SqlFunctionUse::Withheld);
    EXPECT_EQ(without->scalar("SELECT Name FROM Stock NOT INDEXED").toString(), "Rex");
    EXPECT_EQ(without->integrityCheck(/*tablesOnly=*/true), "ok");
}

}  // namespace

namespace {

TEST(Database, ExclusiveLockKeepsOtherConnectionsOutUntilReleased)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    auto other = Database::open(copy.path);
    // A zero busy timeout makes the other connection fail at once rather than wait for the lock.
    other->scalar("PRAGMA busy_timeout = 0");
    db->setExclusiveLock(true);
    db->exec("INSERT INTO Stock (Name) VALUES ('a')");
    // The lock still holds after the insert, so even a read from elsewhere throws until it is
    // released; then the committed row is seen.
    EXPECT_THROW(other->scalar("SELECT count(*) FROM Stock"), DbError);
    db->setExclusiveLock(false);
    EXPECT_EQ(other->scalar("SELECT count(*) FROM Stock").toInt(), 1);
}

}  // namespace

namespace {

// The journal a crash left beside a file about to be replaced goes, and the
// file is never opened for it: its bytes stay as they are, the half change
// not rolled back into them (nor into any file that shares them).
TEST(ClearStaleJournals, RemovesTheSideFilesAndLeavesTheFileAsItIs)
{
    vantor::test::TemplateCopy copy;
    Database::open(copy.path)->exec("INSERT INTO Stock (Name) VALUES ('Kept')");
    // A file with no crash journal beside it is cleared with success.
    EXPECT_TRUE(vantor::os::clearStaleJournals(copy.path));

    vantor::test::leaveHotJournal(copy.path);
    // The bytes are taken with the hot journal present, and empty -wal and -shm files are added
    // beside it.
    const QByteArray halfChanged = vantor::test::fileBytes(copy.path);
    for (const char* side : {"-wal", "-shm"}) {
        QFile f(copy.path + side);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString why;
    // why is filled with the reason on failure and printed with it.
    EXPECT_TRUE(vantor::os::clearStaleJournals(copy.path, &why)) << why.toStdString();
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(copy.path + side)) << side;
    // The file's bytes are unchanged, so the journal was deleted rather than played back.
    EXPECT_EQ(vantor::test::fileBytes(copy.path), halfChanged);
}

// A copy written over a file with a crash journal beside it must not have
// the journal played into it.
TEST(ClearStaleJournals, BackupOverAFileWithACrashJournalStaysSound)
{
    vantor::test::TemplateCopy source;
    Database::open(source.path)->exec("INSERT INTO Stock (Name) VALUES ('Fresh')");
    vantor::test::TemplateCopy target("Rabbits_2.mdb");
    // The target gets its own crash journal before the backup is written over it.
    vantor::test::leaveHotJournal(target.path);

    Database::open(source.path)->backupTo(target.path);

    EXPECT_FALSE(QFile::exists(target.path + "-journal"));
    auto db = Database::open(target.path);
    EXPECT_EQ(db->integrityCheck(), "ok");
    // After the backup the journal is gone, and the target passes its check and holds only the
    // source's row.
    EXPECT_EQ(db->query("SELECT Name FROM Stock").rows(), (QVector<QVariantList>{{QString("Fresh")}}));
}

// SQLite keeps the journal of a file reached through a link beside the file
// the link names, under that file's name: a crash journal is removed there,
// and a copy written over the link replaces that file, the link staying.
TEST(ClearStaleJournals, ALinkedFilesJournalIsBesideTheFileTheLinkNames)
{
    vantor::test::TemplateCopy linked;
    Database::open(linked.path)->exec("INSERT INTO Stock (Name) VALUES ('Kept')");
    QTemporaryDir data;
    const QString link = data.filePath("Rabbits.mdb");
    // Rabbits.mdb in the data folder becomes a symbolic link to the template copy.
    ASSERT_EQ(::symlink(QFile::encodeName(linked.path).constData(), QFile::encodeName(link).constData()), 0);
    {
        auto db = Database::open(link);
        db->begin();
        db->exec("INSERT INTO Stock (Name) VALUES ('Undone')");
        // An open write transaction places its journal beside the linked file, not beside the
        // link.
        EXPECT_TRUE(QFile::exists(linked.path + "-journal"));
        EXPECT_FALSE(QFile::exists(link + "-journal"));
        db->rollback();
    }

    vantor::test::leaveHotJournal(linked.path);
    // Clearing through the link removes the journal beside the linked file.
    EXPECT_TRUE(vantor::os::clearStaleJournals(link));
    EXPECT_FALSE(QFile::exists(linked.path + "-journal"));

    vantor::test::TemplateCopy source("Source.mdb");
    Database::open(source.path)->exec("INSERT INTO Stock (Name) VALUES ('Fresh')");
    // A backup through the link rewrites the linked file, while the link stays a link to the same
    // path.
    Database::open(source.path)->backupTo(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), linked.path);
    EXPECT_EQ(Database::open(linked.path)->scalar("SELECT group_concat(Name) FROM Stock").toString(), "Fresh");
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Neither folder keeps a side file of the backup.
    EXPECT_EQ(QDir(data.path()).entryList(all), QStringList{"Rabbits.mdb"});
    EXPECT_EQ(QDir(linked.dir.path()).entryList(all), QStringList{"Rabbits.mdb"});
}

TEST(RowReader, ReadsEveryKindOfValueAsASnapshotGivesIt)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    // One value of each kind: NULL, integers, reals including the inexact 0.1 + 0.2 and 1e300,
    // text including a number followed by letters and an empty string, a blob, and a bound
    // parameter.
    const QString sql = "SELECT NULL, 42, -7, 3.25, 0.1 + 0.2, 1e300, 'abc', '12abc', '', x'486921', ?1";
    const QVariantList params{QString::fromUtf8("Ærø")};
    const Snapshot s = db->query(sql, params);
    RowReader r(*db, sql, params);
    ASSERT_TRUE(r.next());
    ASSERT_EQ(r.columnCount(), s.fieldCount());
    for (int c = 0; c < s.fieldCount(); ++c) {
        SCOPED_TRACE(c);
        const QVariant v = s.field(c);
        // Each accessor must give what the Snapshot's QVariant converts to, and text must be a
        // null string only for NULL, which keeps '' apart from NULL.
        EXPECT_EQ(r.isNull(c), v.isNull());
        EXPECT_EQ(r.text(c), v.isNull() ? QString() : v.toString());
        EXPECT_EQ(r.text(c).isNull(), v.isNull());
        EXPECT_EQ(r.integer(c), v.toLongLong());
        EXPECT_EQ(r.real(c), v.toDouble());
        EXPECT_EQ(r.value(c), v);
    }
    // The statement yields one row, so a second next is false.
    EXPECT_FALSE(r.next());
}

TEST(RowReader, ReadersOfTheSameTextDoNotDisturbEachOther)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    for (const char* name : {"Ann", "Bob", "Cid"})
        db->exec("INSERT INTO Stock (Name) VALUES (?)", {name});
    const QString sql = "SELECT Name FROM Stock WHERE Name >= ?1 ORDER BY Name";
    QStringList outer, inner;
    {
        // For each outer row, a second reader and a snapshot run the same SQL while the outer one
        // sits between rows, and all three must answer in full.
        RowReader r(*db, sql, {"A"});
        while (r.next()) {
            outer << r.text(0);
            // The same text again, by a reader and by a snapshot, while the
            // first reader is between rows.
            RowReader again(*db, sql, {"B"});
            while (again.next())
                inner << again.text(0);
            EXPECT_EQ(db->query(sql, {"C"}).recordCount(), 1);
        }
    }
    EXPECT_EQ(outer, (QStringList{"Ann", "Bob", "Cid"}));
    // Each of the three outer rows sees Bob and Cid from the inner reader, six entries in all.
    EXPECT_EQ(inner, (QStringList{"Bob", "Cid", "Bob", "Cid", "Bob", "Cid"}));
    // What is left in the statement cache still answers.
    RowReader last(*db, sql, {"Bob"});
    ASSERT_TRUE(last.next());
    EXPECT_EQ(last.text(0), "Bob");
    // A write between readers sees no statement left stepping.
    db->exec("DELETE FROM Stock WHERE Name = 'Ann'");
    EXPECT_EQ(db->query(sql, {"A"}).recordCount(), 2);

    // Bad SQL and a missing parameter throw when the reader is constructed.
    EXPECT_THROW(RowReader(*db, "SELECT nonsense FROM", {}), DbError);
    EXPECT_THROW(RowReader(*db, sql, {}), DbError);
}

// A table's layout and an index's parts are read whatever the names hold,
// letter case not counting, and read again once the schema changes.
TEST(Database, TableLayoutAndIndexPartsFollowTheSchema)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    // The table name holds a space and doubled quotes, so every part of the code that quotes names
    // is exercised.
    db->exec("CREATE TABLE \"Odd \"\"Name\"\"\" (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
             "Label TEXT COLLATE NOCASE DEFAULT 'x', Size REAL)");
    db->exec("CREATE INDEX \"Odd \"\"Name\"\"_By \"\"Label\"\"\" ON \"Odd \"\"Name\"\"\" (Label COLLATE BINARY, Size)");
    for (const char* row : {"'b', 1", "'B', 2", "'a', 3"})
        db->exec(QStringLiteral("INSERT INTO \"Odd \"\"Name\"\"\" (Label, Size) VALUES (%1)").arg(row));

    // The lookup ignores case and gives back the name as declared.
    const auto info = db->tableInfo("odd \"NAME\"");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Odd \"Name\"");
    ASSERT_EQ(info->columns.size(), 3);
    EXPECT_EQ(info->columns[0].name, "Id");
    // primaryKey is 1 for the key column, and autoIncrement is set.
    EXPECT_EQ(info->columns[0].primaryKey, 1);
    EXPECT_TRUE(info->columns[0].autoIncrement);
    EXPECT_EQ(info->columns[1].collation, "NOCASE");
    // The default value is its SQL text, quotes included, and is null when no default is declared.
    EXPECT_EQ(info->columns[1].defaultValue.toString(), "'x'");
    EXPECT_TRUE(info->columns[2].defaultValue.isNull());
    // Size declares no collation and is reported as BINARY.
    EXPECT_EQ(info->columns[2].collation, "BINARY");
    // An unknown table gives nullptr and an empty column list.
    EXPECT_EQ(db->tableInfo("Nothing"), nullptr);
    EXPECT_TRUE(db->columns("Nothing").isEmpty());

    db->exec("ALTER TABLE \"Odd \"\"Name\"\"\" ADD COLUMN Extra TEXT");
    // After the ALTER the layout is read again and includes Extra.
    EXPECT_EQ(db->columns("Odd \"Name\""), (QStringList{"Id", "Label", "Size", "Extra"}));

    // The index's own collation orders the records, upper case first.
    Recordset rs(db, "Odd \"Name\"");
    // The index is found with the table name and underscore left off its name and with case
    // ignored.
    rs.setIndex("by \"label\"");
    QStringList order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        order << rs.field("Label").toString();
    // The index's BINARY collation, not the column's NOCASE, orders the rows, so "B" comes before
    // "a".
    EXPECT_EQ(order, (QStringList{"B", "a", "b"}));
    // An unknown index throws.
    EXPECT_THROW(rs.setIndex("Missing"), DbError);
}

}  // namespace

namespace {

// A compacted copy made on a worker thread while the program's connection
// has the file open and reading: the copy is sound and whole, its progress
// grows to the copy's size, and the program's connection is left as it was.
TEST(CompactFileTo, AWorkerMakesASoundCopyAndTellsHowFarItHasCome)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    {
        // Larger than SQLite's page cache, so the copy is written as it grows.
        Transaction t(*db);
        // 6000 rows of about 900 characters each.
        const QString padding(900, QLatin1Char('x'));
        for (int i = 0; i < 6000; ++i)
            db->exec("INSERT INTO Stock (Name) VALUES (?1)", {QString("Doe %1 ").arg(i) + padding});
        t.commit();
    }
    // The connection holds a read transaction open for the whole copy.
    db->beginRead();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 6000);
    QTemporaryDir dir;
    const QString target = dir.filePath("Rabbits_Compact.Mdb");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier copy");
    old.close();

    std::vector<std::pair<qint64, qint64>> told;
    // Each progress report is kept as a (done, total) pair.
    std::thread worker([&] { compactFileTo(copy.path, target, [&](qint64 done, qint64 total) { told.emplace_back(done, total); }); });
    worker.join();

    auto back = Database::open(target, true);
    EXPECT_EQ(back->scalar("SELECT count(*) FROM Stock").toInt(), 6000);
    EXPECT_EQ(back->integrityCheck(), "ok");
    // The copy is readable by neither group nor others.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rabbits_Compact.Mdb"});
    // At least three reports, the last being the copy's final size twice.
    ASSERT_GE(told.size(), 3u);
    const qint64 size = QFileInfo(target).size();
    EXPECT_EQ(told.back(), std::make_pair(size, size));
    bool between = false;
    for (std::size_t i = 0; i + 1 < told.size(); ++i) {
        EXPECT_LE(told[i].first, told[i + 1].first);
        // Before the last, done never falls and total is the source's size.
        EXPECT_EQ(told[i].second, QFileInfo(copy.path).size());
        between = between || (told[i].first > 0 && told[i].first < size);
    }
    EXPECT_TRUE(between) << "the copy's growth is told as it is written";
    // The program's connection is still in its read transaction and still sees all 6000 rows.
    EXPECT_TRUE(db->inReadTransaction());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 6000);
}

TEST(CompactFileTo, AFileThatIsNoDatabaseIsReportedAndTheTargetKept)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("Junk.mdb"), target = dir.filePath("Junk_Compact.Mdb");
    for (const QString& path : {junk, target}) {
        QFile f(path);
        // The junk source and the existing target both hold 4096 bytes of one letter.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'z')) == 4096);
    }
    // A source that is no database and one that is missing both throw, leaving the target's 4096
    // bytes and no other file.
    EXPECT_THROW(compactFileTo(junk, target), DbError);
    EXPECT_THROW(compactFileTo(dir.filePath("Missing.mdb"), target), DbError);
    EXPECT_EQ(QFileInfo(target).size(), 4096);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Junk.mdb", "Junk_Compact.Mdb"}));
}

}  // namespace
