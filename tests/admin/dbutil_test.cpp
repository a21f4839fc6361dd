// The database utilities: checks of files from elsewhere, compaction, repair,
// restore and removal, on good and damaged files, and the window's states.

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/DatabaseUtil.h"
#include "admin/FmDatabaseUtil.h"
#include "support/DbJobEnd.h"
#include "support/DataFixture.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/SmallDisk.h"
#include "support/fixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace vantor::admin {
namespace {

using test::ScriptedMessageService;
using test::animalsIn;
using test::containing;
using Outcome = RepairResult::Outcome;

// Writes the given bytes to the path as the whole file. A failed open stops only this helper,
// through gtest's ASSERT, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    // QFile opened WriteOnly truncates, so any earlier content is replaced. An empty array
    // therefore leaves a zero-byte file, which the "zero bytes" removal case relies on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using test::makeDatabase;

// Page size and the first page of a named index or table.
std::pair<int, int> pageOf(const QString& path, const QString& name)
{
    auto db = db::Database::open(path, true);
    return {db->scalar("PRAGMA page_size").toInt(),
            db->scalar("SELECT rootpage FROM sqlite_master WHERE name = ?1", {name}).toInt()};
}

// Changes one animal's name inside the index Stock_PrimaryKey only: the
// index no longer agrees with the table (mended by rebuilding the indexes).
void damageIndex(const QString& path)
{
    // Only the index Stock_PrimaryKey is touched, so the Stock table rows stay intact and only the
    // index disagrees with them.
    const auto [pageSize, root] = pageOf(path, "Stock_PrimaryKey");
    QByteArray bytes = test::fileBytes(path);
    // SQLite numbers pages from 1, so page root starts at byte (root - 1) * pageSize. With
    // 4096-byte pages and root 3, the search begins at byte 8192.
    const qsizetype begin = qsizetype(root - 1) * pageSize;
    const qsizetype at = bytes.indexOf("Animal0007", begin);
    // Both bounds keep the edit inside the index's root page. A match beyond it could be the
    // table's own copy of the name, and changing that would alter the data rather than the index.
    ASSERT_GE(at, begin);
    ASSERT_LT(at, begin + pageSize) << "the index must fit its root page";
    // Overwriting the first letter makes the index key read "Xnimal0007" while the table row still
    // says "Animal0007". An integrity check then finds the index out of step, though every row
    // still reads.
    bytes[at] = 'X';
    writeBytes(path, bytes);
}

// Garbles the header of the table leaf page that holds "Animal0050": the
// rows on that page are lost, the rest can be read.
void damageTable(const QString& path)
{
    // Only the page size is needed here; the leaf page is found by its contents, not by a root
    // number.
    const int pageSize = pageOf(path, "Stock").first;
    QByteArray bytes = test::fileBytes(path);
    qsizetype at = 0;
    // Each occurrence of the name is tried in turn. The same text can sit in an index page as well
    // as in the table, so the loop moves on until one lies on a table leaf page.
    while ((at = bytes.indexOf("Animal0050", at + 1)) >= 0) {
        // Integer division rounds the offset down to the start of its page. With 4096-byte pages,
        // offset 9000 gives page start 8192.
        const qsizetype page = at / pageSize * pageSize;
        // Offset 0 is skipped because the first page begins with the 100-byte file header, not a
        // b-tree page header. 0x0D is SQLite's type byte for a table b-tree leaf.
        if (page > 0 && bytes[page] == char(0x0D)) {  // a table leaf
            // A leaf page's b-tree header is 8 bytes. Filling it with 0xFF leaves the page without
            // a valid type or cell count, so its rows are lost while other pages still read.
            for (int i = 0; i < 8; ++i)
                bytes[page + i] = char(0xFF);
            writeBytes(path, bytes);
            return;
        }
    }
    // Reached only when no table leaf page holds the name, for instance when fewer than 50 animals
    // were made.
    FAIL() << "no table page found";
}

QStringList partialFiles(const QString& folder)
{
    // Lists files with the .partial suffix, hidden ones included. The tests expect none after a
    // job, whether it finished or failed.
    return QDir(folder).entryList({"*.partial"}, QDir::Files | QDir::Hidden);
}

// Every test gets a fresh temporary folder holding both the settings home and the data folder, so
// files and settings written by one test never reach another. msgs is where each test scripts the
// questions and boxes it expects and the answers they get.
class DbUtil : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService msgs;
    // Path of the data folder under the temporary folder. The full-disk test repoints it at the
    // small disk for each of its cases.
    QString data;

    void SetUp() override
    {
        // Everything below writes inside the temporary folder, so a folder that could not be made
        // stops the test here.
        ASSERT_TRUE(dir.isValid());
        // App state is reset before settings are pointed at the temporary config folder, so state
        // and settings from an earlier test do not carry over.
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        data = dir.filePath("data");
        QDir().mkpath(data);
        // The program looks for databases in app().DataFolder and finds the empty template
        // EmptyStock.mdb through the resource folder.
        app().DataFolder = data;
        app().ResourceFolder = test::resourceDir();
    }
    // Settings are pointed back at an empty home once the test ends, before QTemporaryDir removes
    // the folder they lived in.
    void TearDown() override { settings::setConfigHome(QString()); }

    QString file(const QString& name) const { return QDir(data).filePath(name); }
    // Registers a livestock type in both places the tests read: an empty value under "Databases"
    // in the settings, and an entry in the in-memory DatabaseList.
    void registerType(const QString& type)
    {
        settings::SaveSetting("Vantor", "Databases", type, "");
        // Removal later takes the type out of this list, as the removal test checks.
        app().DatabaseList << type;
    }
    // Sorted by name and including hidden files, so comparing with a literal list catches any
    // journal, work copy or temporary file left behind.
    QStringList files() const { return QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// ---- checking files from elsewhere -----------------------------------------

TEST_F(DbUtil, CheckAcceptsOnlySoundLivestockDatabases)
{
    // Three animals give a small, sound register as the control case.
    makeDatabase(file("good.mdb"), 3);
    writeBytes(file("text.mdb"), "this is not a database at all, just some words in a file");
    {
        // A register that lacks one expected table, Matings, must be rejected with that table
        // named in the problem text.
        makeDatabase(file("notables.mdb"), 1);
        auto db = db::Database::open(file("notables.mdb"));
        db->exec("DROP TABLE Matings");
    }
    // 200 animals give enough rows for damageTable to find a table leaf page holding Animal0050.
    makeDatabase(file("damaged.mdb"), 200);
    damageTable(file("damaged.mdb"));

    EXPECT_TRUE(checkLivestockFile(file("good.mdb")));
    // FileCheck converts to false on failure and carries a description of the problem.
    const FileCheck text = checkLivestockFile(file("text.mdb"));
    EXPECT_FALSE(text);
    EXPECT_FALSE(text.problem.isEmpty());
    const FileCheck noTables = checkLivestockFile(file("notables.mdb"));
    EXPECT_FALSE(noTables);
    EXPECT_TRUE(noTables.problem.contains("Matings")) << noTables.problem.toStdString();
    EXPECT_FALSE(checkLivestockFile(file("damaged.mdb")));
    // A path that does not exist is rejected too, rather than being created by the check.
    EXPECT_FALSE(checkLivestockFile(file("missing.mdb")));
    // A check writes nothing: no journal or temporary file is left behind.
    EXPECT_EQ(files(), QStringList({"damaged.mdb", "good.mdb", "notables.mdb", "text.mdb"}));
}

TEST_F(DbUtil, LookUpMatchesTheExactNameAndTellsAMissingFolder)
{
    // The content does not matter; the lookup only looks at the names in the folder.
    writeBytes(file("Rabbits.mdb"), "x");
    EXPECT_EQ(Look_Up_File(data, "Rabbits.mdb"), FileLookup::Found);
    // The test demands NotFound for a name differing only in letter case, so the lookup compares
    // names exactly and does not rely on the file system's handling of case.
    EXPECT_EQ(Look_Up_File(data, "rabbits.mdb"), FileLookup::NotFound);
    // A missing folder, and a drive-style path that does not exist, are reported as
    // FolderUnreadable, distinct from a file that is merely absent.
    EXPECT_EQ(Look_Up_File(data + "/nowhere", "Rabbits.mdb"), FileLookup::FolderUnreadable);
    EXPECT_EQ(Look_Up_File("A:", "Rabbits.mdb"), FileLookup::FolderUnreadable);
}

// ---- compaction --------------------------------------------------------------

TEST_F(DbUtil, CompactKeepsEveryAnimalAndTheOldFileAsItsWorkCopy)
{
    // Compaction works on a registered type, so Rabbits is registered first.
    registerType("Rabbits");
    makeDatabase(file("Rabbits.mdb"), 120);
    {
        auto db = db::Database::open(file("Rabbits.mdb"));
        // Deleting 100 of the 120 animals leaves free pages inside the file. That is why the
        // compacted file must come out smaller below.
        db->exec("DELETE FROM Stock WHERE \"Number\" > 20");
    }
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    // Scripted as question text, buttons, title and answer. Only a Yes lets the compaction run.
    msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYesNoCancel,
                "Repair Damaged Database", ui::vbYes);
    QStringList statuses;
    // The callback collects every status-bar line the job writes, in order.
    EXPECT_TRUE(test::compactNow("Rabbits", [&](const QString& s) { statuses << s; }));
    // The job's line from its start, then cleared, and how it ended.
    ASSERT_GE(statuses.size(), 3);
    // The first line is the job's progress line at 0%.
    EXPECT_EQ(statuses.first(), "Please Wait - Compacting Database: 0% (Esc stops)");
    // The job ends by clearing its progress line and then reporting the result.
    EXPECT_EQ(statuses.mid(statuses.size() - 2), QStringList({"", "Database compacted"}));
    EXPECT_EQ(animalsIn(file("Rabbits.mdb")), 20);
    EXPECT_LT(QFileInfo(file("Rabbits.mdb")).size(), before.size());
    EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
    // The work copy C_Rabbits.mdb must hold the pre-compaction file byte for byte.
    EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), before);

    // A second compaction replaces the work copy: still one.
    msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYes);
    // The question is scripted with its answer only, leaving the buttons and title unchecked this
    // time.
    EXPECT_TRUE(test::compactNow("Rabbits"));
    EXPECT_EQ(files(), QStringList({"C_Rabbits.mdb", "Rabbits.mdb"}));
    // The work copy is now the first compaction's output, so it holds the 20 animals, not the
    // original 120.
    EXPECT_EQ(animalsIn(file("C_Rabbits.mdb")), 20);
}

TEST_F(DbUtil, FailedCompactionLeavesTheDatabaseAsItWas)
{
    registerType("Rabbits");
    makeDatabase(file("Rabbits.mdb"), 200);
    // A damaged table leaf makes compaction fail.
    damageTable(file("Rabbits.mdb"));
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYes);
    // containing matches a message that holds this text, followed here by the error detail. It
    // also checks the title and the critical icon.
    msgs.expectBox(containing("Could not compact database - Error ", "Database Error", ui::vbCritical));
    EXPECT_FALSE(test::compactNow("Rabbits"));
    // On failure the database keeps its exact bytes and no work copy is left beside it.
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));

    // A missing database is reported the same way and creates nothing.
    QFile::remove(file("Rabbits.mdb"));
    msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYes);
    msgs.expectBox(containing("Could not compact database - Error ", "Database Error"));
    EXPECT_FALSE(test::compactNow("Rabbits"));
    EXPECT_TRUE(files().isEmpty());
}

// ---- repair -------------------------------------------------------------------

TEST_F(DbUtil, RepairOfASoundFileReportsNoFaultsAndChangesNothing)
{
    // Repair needs no registered type; it works from the file name alone.
    makeDatabase(file("Rabbits.mdb"), 10);
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYesNoCancel,
                "Repair Damaged Database", ui::vbYes);
    // A sound file is reported with an information box and no copy is made.
    msgs.expect("No faults were found in the Rabbits Database", ui::vbOKOnly | ui::vbInformation,
                "Repair Damaged Database");
    QStringList statuses;
    EXPECT_TRUE(test::repairNow("Rabbits", [&](const QString& s) { statuses << s; }));
    // The job's line from its start, then cleared.
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses.first(), "Please Wait - Repairing Database: 0% (Esc stops)");
    // Unlike compaction, a repair's last status line is the cleared one; its result is reported in
    // a message box instead.
    EXPECT_EQ(statuses.last(), "");
    // A sound file is left byte for byte as it was, with no work copy.
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
}

TEST_F(DbUtil, RepairRebuildsDamagedIndexesInPlace)
{
    makeDatabase(file("Rabbits.mdb"), 30);
    damageIndex(file("Rabbits.mdb"));
    // The precondition that the damaged index really fails the check.
    ASSERT_FALSE(checkLivestockFile(file("Rabbits.mdb")));

    // Called directly with the damaged file, the empty template that a recovery would start from,
    // and the path where a copy would be kept.
    const RepairResult r = Repair_Database_File(file("Rabbits.mdb"), test::resourceDir() + "/EmptyStock.mdb",
                                                file("C_Rabbits.mdb"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Reindexed means the indexes were rebuilt in the file itself. That is why no C_Rabbits.mdb
    // exists afterwards.
    EXPECT_EQ(r.outcome, Outcome::Reindexed);
    // A reindex still reports what the check found.
    EXPECT_FALSE(r.findings.isEmpty());
    EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
    EXPECT_EQ(animalsIn(file("Rabbits.mdb")), 30);
    EXPECT_FALSE(QFile::exists(file("C_Rabbits.mdb")));
}

// However a repair ends well (a sound file after its check, indexes
// rebuilt, a file copied whole into a new one), its bar ends at 100%.
TEST_F(DbUtil, ARepairThatEndsWellEndsAtAHundredPercent)
{
    // Each case names a way to spoil the file and the outcome the repair must report for it.
    const struct {
        const char* name;
        std::function<void(const QString&)> spoil;
        Outcome outcome;
    } cases[] = {
        {"sound", [](const QString&) {}, Outcome::Sound},
        {"reindexed", [](const QString& path) { damageIndex(path); }, Outcome::Reindexed},
        {"rebuilt",
         [](const QString& path) { db::Database::open(path)->exec("CREATE VIEW Champions AS SELECT Name FROM Stock"); },
         Outcome::Rebuilt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a work copy left by the case before.
        QFile::remove(file("C_Rabbits.mdb"));
        makeDatabase(file("Rabbits.mdb"), 30);
        c.spoil(file("Rabbits.mdb"));
        // JobSteps drives the job's progress bar, which the test reads back through
        // job.progress().
        ui::JobControl job;
        JobSteps steps(&job);
        const RepairResult r = Repair_Database_File(file("Rabbits.mdb"), test::resourceDir() + "/EmptyStock.mdb",
                                                    file("C_Rabbits.mdb"), &steps);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.outcome, c.outcome);
        // Whichever path the repair took, its bar ends at exactly 100.
        EXPECT_EQ(job.progress(), 100);
    }
}

// An integrity check's bar: its first step, the walk over every page, takes
// the first tenth of the check's share as the pages are read (the reads
// counted beyond the file's pages move it no further), then the program's
// steps take the rest, never reaching the stage's end before the next
// stage begins.
TEST_F(DbUtil, TheCheckBarMovesThroughTheWalkByPagesReadThenByStepsAndStopsShortOfItsEnd)
{
    ui::JobControl job;
    JobSteps steps(&job);
    // The check stage spans points 0 to 40 of the bar.
    steps.stage("check", 0, 40);
    // Tells the steps object the check will read 10000 pages; pages read are measured against this
    // count.
    steps.expectCheck(10000);
    const struct {
        qint64 read;
        int stepsTaken;
        int percent;
    } cases[] = {{0, 0, 0}, {2500, 0, 1}, {5000, 0, 2}, {10000, 0, 4}, {30000, 0, 4}, {30000, 4500, 22}, {30000, 100000, 39}};
    // taken persists across cases, so each case adds only the steps beyond the previous case's
    // total.
    int taken = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.read << " pages read, " << c.stepsTaken << " steps");
        // pageRead takes a running total, not an increment; that is why 30000 can follow 10000.
        steps.pageRead(c.read);
        for (; taken < c.stepsTaken; ++taken)
            steps.going();
        EXPECT_EQ(job.progress(), c.percent);
    }
    steps.stage("reindex", 40, 60);
    // Opening the next stage moves the bar straight to that stage's start, 40.
    EXPECT_EQ(job.progress(), 40);
    steps.pageRead(40000);  // no check in this stage: its reads say nothing
    EXPECT_EQ(job.progress(), 40);
}

TEST_F(DbUtil, RepairRecoversWhatCanBeReadOfADamagedTableIntoANewFile)
{
    makeDatabase(file("Rabbits.mdb"), 200);
    {
        auto db = db::Database::open(file("Rabbits.mdb"));
        // Animal 199 is then the highest number left in the file.
        db->exec("DELETE FROM Stock WHERE \"Number\" = 200");  // number 200 must not come back
    }
    damageTable(file("Rabbits.mdb"));
    // Kept to prove that the work copy is the damaged file exactly as it was.
    const QByteArray damaged = test::fileBytes(file("Rabbits.mdb"));

    msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
    // A recovery is reported with an exclamation box, not as a failure.
    msgs.expectBox(containing("Database was damaged and has been recovered into a new file", "Repair Damaged Database", ui::vbExclamation));
    EXPECT_TRUE(test::repairNow("Rabbits"));
    EXPECT_TRUE(msgs.shown().back().text.contains("The damaged file has been kept as C_Rabbits.mdb"));

    EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
    const int recovered = animalsIn(file("Rabbits.mdb"));
    // One table leaf page of the 199 remaining animals is lost. More than 150 but fewer than all
    // 199 must come back.
    EXPECT_GT(recovered, 150);
    EXPECT_LT(recovered, 199);
    // The message states the animal count of the recovered file itself.
    EXPECT_TRUE(msgs.shown().back().text.contains(QString("(%1 animals)").arg(recovered)));
    EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), damaged);
    // No temporary .partial file is left behind by the recovery.
    EXPECT_TRUE(partialFiles(data).isEmpty());

    auto db = db::Database::open(file("Rabbits.mdb"));
    // Animal 199 sits outside the garbled page and must come through with its name.
    EXPECT_EQ(db->scalar("SELECT Name FROM Stock WHERE \"Number\" = 199").toString(), "Animal0199");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM BreedNote").toInt(), 1);
    // Numbers once handed out are not handed out again.
    db->exec("INSERT INTO Stock (Name) VALUES ('New')");
    // The highest number left is 199, so taking the highest number plus one would give 200.
    // Getting 201 shows the recovered file keeps the highest number ever given out.
    EXPECT_EQ(db->lastInsertRowId(), 201);
}

TEST_F(DbUtil, RepairOfAFileThatIsNoDatabaseReportsTheErrorAndLosesNothing)
{
    // 8192 bytes of 'z' carry no SQLite header, so the file cannot be opened as a database at all.
    writeBytes(file("Rabbits.mdb"), QByteArray(8192, 'z'));
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
    // The message starts with the error line and a carriage return; the detail after it is not
    // checked.
    msgs.expectBox(containing("Could not repair database - Error 3049\r", "Database Error", ui::vbCritical));
    EXPECT_FALSE(test::repairNow("Rabbits"));
    // The file keeps its bytes and no copy appears beside it.
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
}

// A disk too full for the new file of a rebuild or a recovery: the repair
// says there is no room, as compaction does, and the register stays as it
// was with nothing left beside it.
TEST_F(DbUtil, RepairOntoAFullDiskGivesTheRoomMessageAndChangesNothing)
{
    // A small disk of 4 << 20 bytes (4 MiB). Where it cannot be mounted the test is skipped,
    // reporting the reason the disk gives.
    test::SmallDisk disk(4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const struct {
        const char* name;
        std::function<void(const QString&)> spoil;
        qint64 left;  // room left: the new file is begun, then the disk is full
    } cases[] = {
        {"rebuild",
         [](const QString& path) {
             // The trigger is an object the program never makes, so the repair copies the sound
             // file into a new one. That copy is what the full disk must stop.
             db::Database::open(path)->exec(
                 "CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
         },
         160 * 1024},
        {"recover", [](const QString& path) { damageTable(path); }, 160 * 1024},
        {"no room for the empty database", [](const QString& path) { damageTable(path); }, 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves the data folder onto the small disk so the repair's new file lands
        // there.
        data = disk.filePath("data");
        ASSERT_TRUE(QDir().mkpath(data));
        app().DataFolder = data;
        makeDatabase(file("Rabbits.mdb"), 200);
        c.spoil(file("Rabbits.mdb"));
        const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
        // Fills the disk only after the database and its snapshot exist, so neither is cut short.
        ASSERT_TRUE(disk.fillLeaving(c.left));

        msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
        // The expected text names the data folder and the file that could not be copied, joined
        // with a carriage return after the error line.
        msgs.expect("Could not repair database - Error 61\rThere is not enough room on the disk in " + data +
                        " for a copy of Rabbits.mdb",
                    ui::vbOKOnly | ui::vbCritical, "Database Error");
        EXPECT_FALSE(test::repairNow("Rabbits"));
        // Fails if any scripted message was not shown in this case.
        msgs.verify();
        EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
        EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
        // Freeing the filler and the data folder gives the next case the whole disk again.
        QFile::remove(disk.filePath("filler"));
        QDir(data).removeRecursively();
    }
}

// A file that is not a livestock register (an empty file, a database of
// other tables) is reported as such and left alone, never called sound.
TEST_F(DbUtil, RepairReportsAFileThatIsNoLivestockRegisterAndLeavesIt)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        // Text that must appear among the findings of the refusal message.
        const char* finding;
    };
    const QList<Case> cases = {
        {"zero bytes", [](const QString& path) { writeBytes(path, {}); }, "It has no table \"Stock\"."},
        {"other tables",
         [](const QString& path) {
             makeDatabase(path, 3);
             auto db = db::Database::open(path);
             db->exec("DROP TABLE Genes");
         },
         "It has no table \"Genes\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own file at the same name.
        QFile::remove(file("Rabbits.mdb"));
        c.make(file("Rabbits.mdb"));
        const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
        msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
        // The refusal message must begin with this line, ending in CRLF, before the findings.
        msgs.expectBox(containing("The Rabbits Database is not a livestock database and cannot be repaired:\r\n",
                                  "Repair Damaged Database", ui::vbCritical));
        EXPECT_FALSE(test::repairNow("Rabbits"));
        msgs.verify();
        EXPECT_TRUE(msgs.shown().back().text.contains(c.finding)) << msgs.shown().back().text.toStdString();
        // The message must close by saying the file was left unchanged.
        EXPECT_TRUE(msgs.shown().back().text.endsWith("The file has not been changed."));
        EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
        EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
    }
}

// A register carrying objects the program never makes is copied whole into
// a new register: every row stays, the objects are named, the original is
// kept, and the trigger that would have emptied the awards is gone.
TEST_F(DbUtil, RepairCopiesARegisterWithForeignObjectsIntoANewOneKeepingEveryRow)
{
    makeDatabase(file("Rabbits.mdb"), 40);
    {
        auto db = db::Database::open(file("Rabbits.mdb"));
        // The Awards and Genes rows must survive the copy. The trigger added next would empty
        // Awards on any insert into Stock.
        db->exec("INSERT INTO Awards (\"Number\", \"Date\", Award) VALUES (3, '2025-06-01', 'Best in Show')");
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (3, 1, 2, 1)");
        db->exec("CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
        db->exec("CREATE VIEW Champions AS SELECT Name FROM Stock");
        db->exec("CREATE TABLE Notes2 (x)");
        // Number 40 is then removed, so 39 is the highest number left.
        db->exec("DELETE FROM Stock WHERE \"Number\" = 40");  // number 40 must not come back
    }
    const QByteArray original = test::fileBytes(file("Rabbits.mdb"));
    // The file is not damaged, but the foreign objects alone make the check reject it.
    ASSERT_FALSE(checkLivestockFile(file("Rabbits.mdb")));

    msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
    msgs.expectBox(containing("The Rabbits Database is not damaged, but it held objects that are never part of a livestock database:\r\n",
                              "Repair Damaged Database", ui::vbExclamation));
    EXPECT_TRUE(test::repairNow("Rabbits"));
    const QString text = msgs.shown().back().text;
    // The message must name the trigger, the view and the extra table, and give the kept count of
    // 39 animals.
    for (const char* named : {"It has a trigger \"Wipe\".", "It has a view \"Champions\".",
                              "It has a table \"Notes2\" of its own.", "every record has been kept (39 animals)",
                              "The original file has been kept as C_Rabbits.mdb"})
        EXPECT_TRUE(text.contains(named)) << named << "\n" << text.toStdString();

    EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
    // The original, foreign objects and all, is kept byte for byte as C_Rabbits.mdb.
    EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), original);
    EXPECT_EQ(files(), QStringList({"C_Rabbits.mdb", "Rabbits.mdb"}));
    auto db = db::Database::open(file("Rabbits.mdb"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 39);
    // A 300-character Notes value comes through the copy whole.
    EXPECT_EQ(db->scalar("SELECT Notes FROM Stock WHERE \"Number\" = 39").toString(), QString(300, QChar('n')));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM BreedNote").toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT allele1 FROM Genes WHERE StockNo = 3").toInt(), 2);
    db->exec("INSERT INTO Stock (Name) VALUES ('New')");
    // 40 was the highest number before its deletion, so 41 shows the counter came across rather
    // than being recomputed from the rows.
    EXPECT_EQ(db->lastInsertRowId(), 41);
    // The insert above would have emptied Awards had the Wipe trigger been copied; the award row
    // still being there shows it was not.
    EXPECT_EQ(db->query("SELECT Award FROM Awards").rows(), (QVector<QVariantList>{{QString("Best in Show")}}));
}

// Rewrites the statement that made `table` (another program's make of the
// table, or its own rules), with `from` replaced by `to`.
QString rewriteTable(const QString& table, const QString& from, const QString& to)
{
    // Doubles each single quote to form an SQL string literal: it's becomes 'it''s'.
    auto quoted = [](QString t) { return "'" + t.replace("'", "''") + "'"; };
    return "UPDATE sqlite_master SET sql = replace(sql, " + quoted(from) + ", " + quoted(to) + ") WHERE name = " +
           quoted(table);
}

// Rows a new register refuses, in a file made without the rules that keep
// them out: animals numbered 0 or less and one without a name, a gene row
// twice (its unique index dropped) and an image whose "Default" is neither
// 0 nor 1. Repair
// copies everything else, whether the file is sound (copied because of the
// trigger) or damaged, and names what it left out.
TEST_F(DbUtil, RepairCopiesEveryRowANewRegisterTakesAndNamesTheRowsLeftOut)
{
    // The same bad rows are tried in a sound file and in one with a garbled table leaf.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        QFile::remove(file("C_Rabbits.mdb"));
        makeDatabase(file("Rabbits.mdb"), 200);
        // The searched texts must match makeDatabase's CREATE statements exactly, spacing
        // included, or replace() changes nothing and the bad rows below are refused on insert.
        test::alterAsAnotherProgram(file("Rabbits.mdb"),
                                    {"PRAGMA writable_schema = ON",
                                     rewriteTable("Stock", "Name       TEXT COLLATE NOCASE NOT NULL", "Name TEXT"),
                                     rewriteTable("Stock", "CHECK (\"Number\" >= 1)", ""),
                                     rewriteTable("Images", "CHECK (\"Default\" IN (0, 1))", "")});
        // The trigger forces a sound file down the copy path. Dropping the unique index allows the
        // duplicate (1, 1) gene row. Animal 201 has no name, and its image has Default 5.
        QStringList rows{"CREATE TRIGGER Keep AFTER INSERT ON Stock BEGIN SELECT 1; END",
                         "DROP INDEX Genes_PrimaryKey",
                         "INSERT INTO Genes (StockNo, Id) VALUES (1, 1), (1, 1), (2, 1)",
                         "INSERT INTO Stock (\"Number\", Name) VALUES (201, NULL)",
                         "INSERT INTO Images (\"Number\", imageno, \"Default\") VALUES (201, 1, 5), (3, 1, 1)"};
        // n runs 0, -1, …, -6: seven animals, Minus0 to Minus6, none numbered 1 or more.
        for (int n = 0; n >= -6; --n)
            rows << QString("INSERT INTO Stock (\"Number\", Name) VALUES (%1, 'Minus%2')").arg(n).arg(-n);
        test::alterAsAnotherProgram(file("Rabbits.mdb"), rows);
        if (damaged)
            damageTable(file("Rabbits.mdb"));
        const QByteArray original = test::fileBytes(file("Rabbits.mdb"));

        msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
        msgs.expectBox(containing(damaged ? "Database was damaged and has been recovered into a new file"
                                          : "Database is not damaged, but it held objects that are never part of a livestock database",
                                  "Repair Damaged Database", ui::vbExclamation));
        EXPECT_TRUE(test::repairNow("Rabbits"));
        msgs.verify();
        const QString text = msgs.shown().back().text;
        // Stock refuses 8 rows: the seven numbered 0 or less plus nameless animal 201. Six are
        // named, lowest first, and the other two appear as "and 2 more". The image row is named by
        // animal 201, which has no name.
        EXPECT_TRUE(text.contains("Left out, as a livestock database does not take them:\r\n"
                                  "Stock: 8 records - animals -6 \"Minus6\", -5 \"Minus5\", -4 \"Minus4\", "
                                  "-3 \"Minus3\", -2 \"Minus2\", -1 \"Minus1\" and 2 more\r\n"
                                  "Genes: 1 record - animal 1 \"Animal0001\"\r\n"
                                  "Images: 1 record - animal 201 (no name)"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("every record has been kept"));
        EXPECT_TRUE(text.contains("has been kept as C_Rabbits.mdb"));

        EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
        EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), original);
        EXPECT_EQ(files(), QStringList({"C_Rabbits.mdb", "Rabbits.mdb"}));
        auto db = db::Database::open(file("Rabbits.mdb"));
        const int animals = db->scalar("SELECT count(*) FROM Stock").toInt();
        EXPECT_TRUE(text.contains(QString("(%1 animals)").arg(animals)));
        if (damaged) {
            // Losing a leaf page costs animals; the sound case keeps all 200.
            EXPECT_LT(animals, 200);
        } else {
            EXPECT_EQ(animals, 200);
        }
        // No refused number, 0 or less or 201, reached the new register.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock WHERE \"Number\" < 1 OR \"Number\" > 200").toInt(), 0);
        // Of the duplicate (1, 1) rows only one is kept, alongside (2, 1).
        EXPECT_EQ(db->query("SELECT StockNo, Id FROM Genes ORDER BY StockNo").rows(),
                  (QVector<QVariantList>{{1, 1}, {2, 1}}));
        // Only animal 3's image with Default 1 is kept.
        EXPECT_EQ(db->query("SELECT \"Number\", \"Default\" FROM Images").rows(), (QVector<QVariantList>{{3, 1}}));
        EXPECT_EQ(db->scalar("SELECT count(*) FROM BreedNote").toInt(), 1);
        // No trigger is copied, the harmless Keep included.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'").toInt(), 0);
    }
}

// A register whose indexes call the program's own SQL functions cannot be
// read where those functions are registered; repair reads it without them,
// evaluates none of its expressions and copies it into a register without
// its indexes and its own CHECK constraint, after which a name with an x
// saves again.
TEST_F(DbUtil, RepairRebuildsARegisterWithItsOwnIndexesAndRulesWithoutThem)
{
    makeDatabase(file("Rabbits.mdb"), 300);
    // substr drops the table statement's closing parenthesis, and the appended text adds the CHECK
    // and closes it again.
    test::alterAsAnotherProgram(
        file("Rabbits.mdb"),
        {"PRAGMA writable_schema = ON",
         "UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', CHECK (Name NOT LIKE ''%x%''))' "
         "WHERE name = 'Stock'"});
    // The indexes call jet_like and ucase, functions of the program, inside an expression and
    // inside a WHERE clause.
    test::alterAsAnotherProgram(file("Rabbits.mdb"),
                                {"CREATE INDEX Stock_Fancy ON Stock (jet_like('*1*', Name))",
                                 "CREATE INDEX Stock_Some ON Stock (Name) WHERE jet_like('*2*', ucase(Name))"});
    // The program's own wrapper cannot open this file; the repair has to read it without those
    // functions.
    EXPECT_THROW(db::Database::open(file("Rabbits.mdb")), db::DbError);
    const QByteArray original = test::fileBytes(file("Rabbits.mdb"));

    msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
    msgs.expectBox(containing("The Rabbits Database is not damaged, but it held objects that are never part of a livestock database:\r\n",
                              "Repair Damaged Database", ui::vbExclamation));
    EXPECT_TRUE(test::repairNow("Rabbits"));
    const QString text = msgs.shown().back().text;
    // Each object is named by kind: the CHECK constraint as written, the expression index and the
    // partial index. All 300 animals are kept.
    for (const char* named : {"Its table \"Stock\" has a CHECK constraint of its own: CHECK (Name NOT LIKE '%x%')",
                              "It has an index \"Stock_Fancy\" on an expression of its own.",
                              "It has an index \"Stock_Some\" with a WHERE clause of its own.",
                              "every record has been kept (300 animals)"})
        EXPECT_TRUE(text.contains(named)) << named << "\n" << text.toStdString();

    // The original stays byte for byte as C_Rabbits.mdb.
    EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), original);
    EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
    auto db = db::Database::open(file("Rabbits.mdb"));
    // 'Rex' contains an x, so the old rule would refuse it. 301 rows show the new register carries
    // no such rule.
    db->exec("INSERT INTO Stock (Name) VALUES ('Rex')");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 301);
}

// CHECK constraints of a file's own are rules, not damage: one that calls
// the program's functions (which the check withholds) and one the rows
// already break are named as the file's own rules, and a sound file is
// copied whole; a damaged one has only its damage named as faults.
TEST_F(DbUtil, RepairTellsAFilesOwnRulesApartFromDamage)
{
    struct Case {
        const char* what;
        bool damaged;
        QString rule;  // added to table Stock as written
    };
    // The first and third rules call the program's functions; the second is already broken by
    // names such as Animal0007.
    const QList<Case> cases = {
        {"calls the program's functions", false, "CONSTRAINT NoX CHECK (ucase(Name) <> 'X' AND jet_like('*', Name))"},
        {"broken by the rows", false, "CHECK (Name NOT LIKE '%7%')"},
        {"damaged as well", true, "CONSTRAINT NoX CHECK (ucase(Name) <> 'X' AND jet_like('*', Name))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file("C_Rabbits.mdb"));
        makeDatabase(file("Rabbits.mdb"), 200);
        // The rule goes inside an SQL string literal, so its own quotes are doubled first.
        test::alterAsAnotherProgram(file("Rabbits.mdb"),
                                    {"PRAGMA writable_schema = ON",
                                     "UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', " +
                                         QString(c.rule).replace("'", "''") + ")' WHERE name = 'Stock'"});
        if (c.damaged)
            damageTable(file("Rabbits.mdb"));
        const QByteArray original = test::fileBytes(file("Rabbits.mdb"));

        msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
        // A damaged file is reported as recovered, a sound one as copied because of objects of its
        // own.
        msgs.expectBox(containing(c.damaged ? "The Rabbits Database was damaged and has been recovered into a new file"
                                            : "The Rabbits Database is not damaged, but it held objects that are "
                                              "never part of a livestock database:\r\n",
                                  "Repair Damaged Database", ui::vbExclamation));
        EXPECT_TRUE(test::repairNow("Rabbits"));
        msgs.verify();
        const QString text = msgs.shown().back().text;
        // The rule is quoted exactly as it was added, in every case.
        EXPECT_TRUE(text.contains("Its table \"Stock\" has a CHECK constraint of its own: " + c.rule))
            << text.toStdString();
        if (c.damaged) {
            // Takes the text after "Faults found:\r\n" up to the first blank line. For "…Faults
            // found:\r\nA\r\nB\r\n\r\nLeft out…" it yields "A\r\nB".
            const QString faults = text.section("Faults found:\r\n", 1).section("\r\n\r\n", 0, 0);
            EXPECT_FALSE(faults.isEmpty()) << text.toStdString();
            // No fault line may mention the rule or the functions it calls; only the garbled page
            // counts as damage.
            for (const char* notDamage : {"ucase", "jet_like", "function", "CHECK"})
                EXPECT_FALSE(faults.contains(notDamage)) << notDamage << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains("Left out as never part of a livestock database:\r\n"));
        } else {
            EXPECT_TRUE(text.contains("every record has been kept (200 animals)")) << text.toStdString();
            // A sound file's report lists no faults at all.
            EXPECT_FALSE(text.contains("Faults found"));
        }
        EXPECT_EQ(test::fileBytes(file("C_Rabbits.mdb")), original);
        EXPECT_TRUE(checkLivestockFile(file("Rabbits.mdb")));
        auto db = db::Database::open(file("Rabbits.mdb"));
        // 'X77' contains a 7, which the second case's rule would refuse. It is inserted in every
        // case, so no rule of the old file's own survives into the new register.
        db->exec("INSERT INTO Stock (Name) VALUES ('X77')");
    }
}

TEST_F(DbUtil, RecoveryWithoutTheEmptyDatabaseFailsAndLosesNothing)
{
    makeDatabase(file("Rabbits.mdb"), 200);
    damageTable(file("Rabbits.mdb"));
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    // The template path lies in a folder that does not exist, so a recovery has no empty register
    // to start from.
    const RepairResult r = Repair_Database_File(file("Rabbits.mdb"), dir.filePath("none/EmptyStock.mdb"),
                                                file("C_Rabbits.mdb"));
    EXPECT_FALSE(r.ok);
    // The result is reported as Failed, and the file stays exactly as it was.
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
}

TEST_F(DbUtil, AnythingButYesToTheQuestionsChangesNothing)
{
    registerType("Rabbits");
    makeDatabase(file("Rabbits.mdb"), 5);
    settings::SaveSetting("Vantor", "Rabbits", "StudName", "Hill Stud");
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    // Both No and Cancel are tried against every question of each command.
    for (ui::MsgAnswer answer : {ui::vbNo, ui::vbCancel}) {
        msgs.expect("Are you sure you want to repair the Rabbits Database?", answer);
        EXPECT_FALSE(test::repairNow("Rabbits"));
        msgs.expect("Are you sure you want to compact the Rabbits Database?", answer);
        EXPECT_FALSE(test::compactNow("Rabbits"));
        msgs.expect("Remove all information from the Rabbits Database", ui::vbYesNoCancel, "Are you sure", answer);
        EXPECT_FALSE(test::removeNow("Rabbits"));
        // Removal asks twice. Here the first question gets Yes, so only the second answer stops
        // it.
        msgs.expect("Remove all information from the Rabbits Database", ui::vbYes);
        msgs.expect("All records will be lost? Are You Sure?", ui::vbYesNoCancel, "Are you sure", answer);
        EXPECT_FALSE(test::removeNow("Rabbits"));
    }
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb"}));
    // The type stays registered: its value is still the empty string, not the caller's default
    // "N".
    EXPECT_EQ(settings::GetSetting("Vantor", "Databases", "Rabbits", "N"), "");
    EXPECT_EQ(settings::GetSetting("Vantor", "Rabbits", "StudName"), "Hill Stud");
}

TEST_F(DbUtil, ATypeNameThatCannotNameAFileTouchesNoFile)
{
    // x.mdb lies in the parent of the data folder, where "../x" would point.
    writeBytes(dir.filePath("x.mdb"), "outside");
    msgs.expect("Are you sure you want to compact the ../x Database?", ui::vbYes);
    // An empty text to match accepts any message with that title and icon.
    msgs.expectBox(containing(QString(), "Database Error", ui::vbCritical));
    EXPECT_FALSE(test::compactNow("../x"));
    // The file outside the data folder keeps its content, and nothing appears in the data folder.
    EXPECT_EQ(test::fileBytes(dir.filePath("x.mdb")), "outside");
    EXPECT_TRUE(files().isEmpty());
}

// ---- restore ------------------------------------------------------------------

TEST_F(DbUtil, RestoreListOffersTheDeviceCopyFirstThenRecordedBackupsThatExist)
{
    makeDatabase(file("Rabbits_2.mdb"), 1);
    makeDatabase(file("Rabbits_3.mdb"), 1);
    makeDatabase(file("Rabbits_11.mdb"), 1);
    auto record = [](int n, const QString& value) {
        settings::SaveSetting("Vantor", "Rabbits", "Backup " + QString::number(n), value);
    };
    record(2, "Rabbits_2.mdb - 14/03/2026 09:30:05");
    record(3, "Rabbits_3.mdb - 15/03/2026 10:00:00");
    record(4, "Rabbits_4.mdb - 16/03/2026 10:00:00");  // file gone
    record(5, "../Rabbits.mdb - 16/03/2026 10:00:00");  // not a file of the data folder
    record(11, "Rabbits_11.mdb - 17/03/2026 10:00:00");  // beyond the ten read

    // The trailing backslash is dropped and the path joined with a forward slash. The device
    // entry's text ends with a space, and its source has none.
    const auto list = DatabaseUtil::Restore_List("Rabbits", "/media/stick\\");
    // Three entries: the device copy, then backups 2 and 3. Backups 4, 5 and 11 are left out.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].text, "/media/stick/Rabbits.mdb ");
    EXPECT_EQ(list[0].source, "/media/stick/Rabbits.mdb");
    EXPECT_TRUE(list[0].device);
    EXPECT_EQ(list[1].text, "Rabbits_2.mdb - 14/03/2026 09:30:05");
    EXPECT_EQ(list[1].source, file("Rabbits_2.mdb"));
    EXPECT_FALSE(list[1].device);
    EXPECT_EQ(list[2].text, "Rabbits_3.mdb - 15/03/2026 10:00:00");

    // No device chosen: only the rotating copies are offered.
    const auto withoutDevice = DatabaseUtil::Restore_List("Rabbits", "");
    ASSERT_EQ(withoutDevice.size(), 2);
    EXPECT_FALSE(withoutDevice[0].device);
    // Without a device, the first rotating copy moves to the front.
    EXPECT_EQ(withoutDevice[0].text, list[1].text);
}

TEST_F(DbUtil, RestoreFromARotatingBackupReplacesTheDatabase)
{
    makeDatabase(file("Rabbits.mdb"), 9);
    makeDatabase(file("Rabbits_2.mdb"), 4);
    settings::SaveSetting("Vantor", "Rabbits", "Backup 2", "Rabbits_2.mdb - 14/03/2026 09:30:05");
    // A leftover journal of the old file must not outlive the restore.
    writeBytes(file("Rabbits.mdb-journal"), "stale journal of the old file");
    // Even an absent drive such as "A:" yields a device entry first, so the backup is list[1].
    const auto list = DatabaseUtil::Restore_List("Rabbits", "A:");
    ASSERT_EQ(list.size(), 2);

    msgs.expect("Restore Database Rabbits_2.mdb?", ui::vbYesNo, "Restore Database", ui::vbYes);
    msgs.expect("This Backup will overwrite your existing Rabbits Database\r\n\r\n"
                "All changes made to this database since the Backup will be lost\r\n\r\n"
                "Are you sure you want to continue?",
                ui::vbYesNo, "Overwrite Existing Database", ui::vbYes);
    QStringList statuses;
    EXPECT_EQ(test::restoreNow("Rabbits", list[1], [&](const QString& s) { statuses << s; }),
              DatabaseUtil::RestoreOutcome::Restored);
    // The job's line from its start, then cleared, and how it ended.
    ASSERT_GE(statuses.size(), 3);
    EXPECT_EQ(statuses.first(), "Please Wait - Restoring Database: 0% (Esc stops)");
    EXPECT_EQ(statuses.mid(statuses.size() - 2), QStringList({"", "Database restored"}));
    // The database now holds the backup's 4 animals. The backup stays in place, and the stale
    // journal is gone.
    EXPECT_EQ(animalsIn(file("Rabbits.mdb")), 4);
    EXPECT_EQ(animalsIn(file("Rabbits_2.mdb")), 4);
    EXPECT_EQ(files(), QStringList({"Rabbits.mdb", "Rabbits_2.mdb"}));
}

TEST_F(DbUtil, RestoreFromTheDeviceFolder)
{
    makeDatabase(file("Rabbits.mdb"), 9);
    // The device folder is not created yet, for the first refusal below.
    const QString device = dir.filePath("stick");
    // The first entry is the copy on the device.
    const auto entry = DatabaseUtil::Restore_List("Rabbits", device).first();
    const QString questions[] = {"Restore Database " + device + "/Rabbits.mdb?",
                                 "This Backup will overwrite your existing Rabbits Database"};
    // Scripts the two confirmations each attempt asks for. The second is matched by its opening
    // text, with its buttons and title unchecked, and answered Yes.
    auto confirm = [&] {
        msgs.expect(questions[0], ui::vbYes);
        msgs.expectBox(containing(questions[1], std::nullopt, std::nullopt, ui::vbYes));
    };
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));

    // No such drive or folder.
    confirm();
    msgs.expect("Cannot access backup drive", ui::vbOKOnly | ui::vbCritical, "Restore Error");
    EXPECT_EQ(test::restoreNow("Rabbits", entry), DatabaseUtil::RestoreOutcome::Refused);

    // The folder is there, the copy is not (a copy under another letter case does not count).
    QDir().mkpath(device);
    // A copy whose name differs only in letter case must not be taken for Rabbits.mdb.
    makeDatabase(device + "/rabbits.mdb", 2);
    confirm();
    msgs.expect("Cannot restore from backup drive - backup not found", ui::vbOKOnly | ui::vbCritical,
                "Restore Error");
    EXPECT_EQ(test::restoreNow("Rabbits", entry), DatabaseUtil::RestoreOutcome::Refused);
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);

    // A damaged copy on the device is refused; the database stays.
    makeDatabase(device + "/Rabbits.mdb", 200);
    damageTable(device + "/Rabbits.mdb");
    confirm();
    // The copy is checked before it replaces anything, so a damaged one is refused.
    msgs.expectBox(containing("Could not restore database from " + device + "/Rabbits.mdb", "Restore Error", ui::vbCritical));
    EXPECT_EQ(test::restoreNow("Rabbits", entry), DatabaseUtil::RestoreOutcome::Refused);
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    // The refused restore leaves no .partial file in the data folder.
    EXPECT_TRUE(partialFiles(data).isEmpty());

    // A sound copy replaces the database.
    makeDatabase(device + "/Rabbits.mdb", 3);
    confirm();
    EXPECT_EQ(test::restoreNow("Rabbits", entry), DatabaseUtil::RestoreOutcome::Restored);
    // A sound copy on the device replaces the database with its 3 animals.
    EXPECT_EQ(animalsIn(file("Rabbits.mdb")), 3);
}

TEST_F(DbUtil, RestoreRefusesTheDatabaseItselfAndFilesThatAreNoLivestockDatabase)
{
    makeDatabase(file("Rabbits.mdb"), 9);
    const QByteArray before = test::fileBytes(file("Rabbits.mdb"));
    // The backup device set to the data folder: its copy is the database.
    const auto self = DatabaseUtil::Restore_List("Rabbits", data).first();
    // Answers both confirmations Yes without checking their text.
    msgs.answer(ui::vbYes).answer(ui::vbYes);
    msgs.expectBox(containing("The backup copy is the database itself.", "Restore Error"));
    EXPECT_EQ(test::restoreNow("Rabbits", self), DatabaseUtil::RestoreOutcome::Refused);
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);

    writeBytes(file("Rabbits_1.mdb"), "not a database");
    QString why;
    // Called directly. A file that is not a database is refused, and the reason is written into
    // why.
    EXPECT_FALSE(Restore_Database_File(file("Rabbits_1.mdb"), file("Rabbits.mdb"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(test::fileBytes(file("Rabbits.mdb")), before);
    EXPECT_TRUE(partialFiles(data).isEmpty());
}

// ---- removal ------------------------------------------------------------------

TEST_F(DbUtil, RemoveDeletesExactlyTheTypesOwnFilesAndSettings)
{
    for (const char* type : {"Cats", "Cats_Persian", "C_Cats_Persian"})
        registerType(type);
    // The type's own files: the database itself, its numbered backups, its C_ work copy and its
    // Compact copy.
    const QStringList own{"Cats.mdb", "Cats_1.mdb", "Cats_12.mdb", "C_Cats.mdb", "Cats_Compact.Mdb"};
    // Look-alikes that must survive: the other registered types' files, a suffix that is not a
    // number, a .bak file, other letter cases and another type.
    const QStringList others{"Cats_Persian.mdb", "Cats_Persian_1.mdb", "C_Cats_Persian.mdb", "Cats_Persian_Compact.Mdb",
                             "Cats_x.mdb", "Cats_1.mdb.bak", "cats.mdb", "Cats_2.MDB", "Dogs.mdb"};
    for (const QString& name : own + others)
        writeBytes(file(name), name.toUtf8());
    settings::SaveSetting("Vantor", "Cats", "StudName", "Hill");
    // A nested settings group under the type is removed along with it.
    settings::SaveSetting("Vantor", "Cats\\Options", "Prefix", "Hill");
    settings::SaveSetting("Vantor", "Cats_Persian", "StudName", "Dale");
    // A last-used database pointing at the removed type is cleared.
    settings::SaveSetting("Vantor", "General", "LastDatabase", "Cats");

    msgs.expect("Remove all information from the Cats Database", ui::vbYesNoCancel, "Are you sure", ui::vbYes);
    msgs.expect("All records will be lost? Are You Sure?", ui::vbYesNoCancel, "Are you sure", ui::vbYes);
    QStringList statuses;
    EXPECT_TRUE(test::removeNow("Cats", [&](const QString& s) { statuses << s; }));
    // One status line per removal step, then a cleared line.
    EXPECT_EQ(statuses, QStringList({"Removing Database", "Removing Backup Databases",
                                     "Removing Compact Copy Databases", "Removing Registry For Database", ""}));

    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(files(), expected);
    // Cats is no longer registered, so the lookup returns the caller's default "N"; Cats_Persian
    // still returns its empty registration.
    EXPECT_EQ(settings::GetSetting("Vantor", "Databases", "Cats", "N"), "N");
    EXPECT_EQ(settings::GetSetting("Vantor", "Databases", "Cats_Persian", "N"), "");
    EXPECT_EQ(settings::GetSetting("Vantor", "Cats", "StudName", "absent"), "absent");
    EXPECT_EQ(settings::GetSetting("Vantor", "Cats\\Options", "Prefix", "absent"), "absent");
    EXPECT_EQ(settings::GetSetting("Vantor", "Cats_Persian", "StudName"), "Dale");
    EXPECT_EQ(settings::GetSetting("Vantor", "General", "LastDatabase", "absent"), "absent");
    // Only the removed type leaves the in-memory list.
    EXPECT_EQ(app().DatabaseList, QStringList({"Cats_Persian", "C_Cats_Persian"}));
}

TEST_F(DbUtil, RemoveSparesTheDatabaseOfAnotherTypeWhoseNameLooksLikeACopy)
{
    registerType("Cats");
    // Cats_2 and C_Cats are registered types, so files with their names are their databases, not
    // copies of Cats.
    registerType("Cats_2");
    registerType("C_Cats");
    for (const QString name : {"Cats.mdb", "Cats_1.mdb", "Cats_2.mdb", "C_Cats.mdb"})
        writeBytes(file(name), name.toUtf8());
    // Type_Files is given the registered types so it can spare any file that belongs to another
    // type.
    EXPECT_EQ(Type_Files(data, "Cats", app().DatabaseList), QStringList({"Cats.mdb", "Cats_1.mdb"}));
    msgs.answer(ui::vbYes).answer(ui::vbYes);
    EXPECT_TRUE(test::removeNow("Cats"));
    // Only Cats.mdb and its backup Cats_1.mdb were deleted.
    EXPECT_EQ(files(), QStringList({"C_Cats.mdb", "Cats_2.mdb"}));
}

// ---- the window -----------------------------------------------------------------

TEST_F(DbUtil, WindowEnablesItsCommandsOnlyForAChosenTypeAndShowsTheRestoreFrame)
{
    registerType("Rabbits");
    registerType("Cats");
    makeDatabase(file("Rabbits.mdb"), 2);
    makeDatabase(file("Rabbits_2.mdb"), 2);
    settings::SaveSetting("Vantor", "Rabbits", "Backup 2", "Rabbits_2.mdb - 14/03/2026 09:30:05");
    settings::SaveSetting("Vantor", "Options", "BackupDrive", "/media/stick");

    FmDatabaseUtil w;
    EXPECT_EQ(w.windowTitle(), "Database Utilities");
    // The combo lists the registered types.
    EXPECT_EQ(w.Cmbdatabases->count(), 2);
    EXPECT_EQ(w.Cmbdatabases->itemText(0), "Rabbits");
    // All four commands stay disabled until a type is chosen in the combo.
    const QList<QPushButton*> commands{w.CmdRepair, w.CmdRestore, w.CmdCompact, w.CmdRemove};
    for (QPushButton* b : commands)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(w.CmdRemove->toolTip(), "Remove a database which is no longer required");

    w.Cmbdatabases->setCurrentIndex(0);
    for (QPushButton* b : commands)
        EXPECT_TRUE(b->isEnabled());

    // Opening the restore frame makes Rabbits the current database and reads the backup device
    // from the Options settings.
    w.CmdRestore_Click();
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    EXPECT_EQ(w.BackupDevice, "/media/stick");
    EXPECT_FALSE(w.FrmRestore->isHidden());
    EXPECT_EQ(w.FrmRestore->title(), "Select Database To Restore");
    // The File menu and the browse-cancel button stay disabled while a copy is being chosen.
    EXPECT_FALSE(w.mnuFile->isEnabled());
    EXPECT_FALSE(w.CmdBrowseCancel->isEnabled());
    ASSERT_EQ(w.LbDatabase->count(), 2);
    // The device copy comes first, its text ending in a space as Restore_List gives it.
    EXPECT_EQ(w.LbDatabase->item(0)->text(), "/media/stick/Rabbits.mdb ");

    // No row is chosen, so the frame stays open.
    w.Comrestore_Click();  // nothing chosen: nothing happens
    EXPECT_FALSE(w.FrmRestore->isHidden());

    w.LbDatabase->setCurrentRow(1);
    // Both restore confirmations are answered Yes.
    msgs.answer(ui::vbYes).answer(ui::vbYes);
    w.Comrestore_Click();
    // Lets the restore job run to its end before the window's state is checked.
    test::settleJobs();
    EXPECT_TRUE(w.FrmRestore->isHidden());
    EXPECT_TRUE(w.mnuFile->isEnabled());
    EXPECT_TRUE(w.CmdRepair->isEnabled());

    w.CmdRestore_Click();
    // Closing the window by Escape emits rejected, which the spy counts.
    QSignalSpy closed(&w, &QDialog::rejected);
    auto escape = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &key);
    };
    escape();  // does not close the window while a copy is being chosen
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(w.FrmRestore->isHidden());
    // Cancel hides the frame and enables the File menu again.
    w.CmdCancel_Click();
    EXPECT_TRUE(w.FrmRestore->isHidden());
    EXPECT_TRUE(w.mnuFile->isEnabled());

    msgs.answer(ui::vbYes).answer(ui::vbYes);
    // Removing Rabbits, with both questions answered Yes.
    w.CmdRemove_Click();
    test::settleJobs();
    // The removed type leaves the combo, nothing is chosen, and so the commands are disabled
    // again.
    EXPECT_EQ(w.Cmbdatabases->count(), 1);
    EXPECT_EQ(w.Cmbdatabases->itemText(0), "Cats");
    for (QPushButton* b : commands)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(QFile::exists(file("Rabbits.mdb")));

    escape();  // closes the window like "Cancel"
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(DbUtil, WindowIsRegisteredWithTheLauncherAndExitProgramEndsTheProgram)
{
    // Registration puts the window in the launcher under its class name, with its caption.
    FmDatabaseUtil::registerWindow();
    EXPECT_TRUE(ui::WindowRegistry::has("FmDatabaseUtil"));
    EXPECT_EQ(ui::WindowRegistry::caption("FmDatabaseUtil"), "Database Utilities");

    FmDatabaseUtil w;
    // Scripts the program's exit to throw AppExitCalled instead, so the test can see the exit
    // happen.
    test::ScriptedAppExit exit;
    EXPECT_THROW(w.Exitprogram_Click(), test::AppExitCalled);
}

}  // namespace
}  // namespace vantor::admin
