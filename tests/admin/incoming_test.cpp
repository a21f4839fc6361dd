// Files and names from outside: databases brought in are checked against the
// register's schema, journals left by a crash are settled before a file is
// replaced, an import is all or nothing, new type names cannot meet another
// type's files or the program's settings, and half-made copies go at start.

#include "admin/Backups.h"
#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "admin/LivestockSchema.h"
#include "admin/Registration.h"
#include "admin/StockTypes.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "support/JobEnd.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace vantor::admin {
namespace {

using test::ScriptedMessageService;

// Messages join their lines with "\r\n", so expected texts are built with this; the registration
// prompts below use a bare "\r" instead and are written out in full.
const QString CrLf = QStringLiteral("\r\n");

// A data folder, a folder standing for a drive or another place files come
// from, and a private settings store.
class Incoming : public ::testing::Test {
protected:
    // Holds the config, data and drive folders, and everything made under them is deleted with the
    // fixture.
    QTemporaryDir base;
    // data becomes the program's DataFolder, which is where files are restored, imported and
    // cleaned up; drive only ever holds files being brought in.
    QString data, drive;

    // Application state is reset before the folders are set, so no DataFolder, setting or current
    // database from an earlier test leaks in. SaveSetting calls below write into base/config.
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        resetAppState();
        settings::setConfigHome(base.filePath("config"));
        data = base.filePath("data");
        drive = base.filePath("drive");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(drive));
        app().DataFolder = data;
        app().ResourceFolder = test::resourceDir();
    }
    // Undoes the settings location chosen in SetUp, before base and its config folder are deleted.
    void TearDown() override { settings::setConfigHome(QString()); }

    // A livestock database holding the animals named.
    static void makeDatabase(const QString& path, const QStringList& animals)
    {
        // QFile::copy will not overwrite an existing file, so the old copy is removed first. The
        // loops below rebuild the same path on every pass and depend on this.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", path));
        // The copy keeps the resource's permissions, which may not allow writing. Owner read and
        // write are set so the inserts and later schema changes can open it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto db = db::Database::open(path);
        // Animals are inserted in list order, one statement each, and animalsIn later reads them
        // back by "Number".
        for (const QString& name : animals)
            db->exec("INSERT INTO Stock (Name) VALUES (?1)", {name});
    }
    // The animals' names in the file, in number order; {"<unreadable>"} when
    // it cannot be read.
    static QStringList animalsIn(const QString& path)
    {
        // Any DbError from opening or querying becomes the marker list, so a comparison shows a
        // mismatch instead of the exception ending the test.
        try {
            QStringList names;
            auto db = db::Database::open(path, true);
            const db::Snapshot rows = db->query("SELECT Name FROM Stock ORDER BY \"Number\"");
            for (const auto& row : rows.rows())
                names << row.value(0).toString();
            return names;
        } catch (const db::DbError&) {
            return {"<unreadable>"};
        }
    }
    // Returns the check's own report, which is "ok" for a sound file, or the open error's message,
    // so either one shows up in a failed EXPECT_EQ.
    static QString integrity(const QString& path)
    {
        try {
            return db::Database::open(path, true)->integrityCheck();
        } catch (const db::DbError& e) {
            return e.message();
        }
    }
    static QStringList filesIn(const QString& folder)
    {
        // Hidden is included because leftover copies have names starting with a dot. Folders are
        // left out, so the folder named Cavies.mdb at 295 never appears. Names are sorted
        // case-sensitively, and the literal lists are written in that order.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Files that hold every table of a register but are not one (statements
// apart by "|", run as another program would: the program's function names
// may appear in the schema), with what the check names.
struct Spoiler {
    const char* name;
    const char* sql;
    // When null, only the shared "not a livestock database" prefix is checked for that case.
    const char* finding = nullptr;
};
// Each entry is applied to a fresh copy of the empty register. The writable_schema entries edit
// the stored CREATE TABLE text, so 'Notes      TEXT DEFAULT ''''' must match the resource's
// spacing exactly. If it did not, replace() would change nothing and the file would still pass.
const Spoiler kNotARegister[] = {
    {"a column renamed", "ALTER TABLE Stock RENAME COLUMN Notes TO Remarks"},
    {"a column of another type", "ALTER TABLE Awards DROP COLUMN Stars|ALTER TABLE Awards ADD COLUMN Stars INTEGER"},
    {"a column of its own", "ALTER TABLE Genes ADD COLUMN Extra TEXT"},
    {"a trigger", "CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Genes; END"},
    {"a view", "CREATE VIEW Everyone AS SELECT * FROM Stock"},
    {"an index of its own", "CREATE INDEX Stock_Mine ON Stock (Notes)"},
    {"a named index on other columns", "DROP INDEX Stock_SireKey|CREATE INDEX Stock_SireKey ON Stock (Dam)"},
    {"a table of its own", "CREATE TABLE Extra (x)"},
    {"a CHECK constraint of its own",
     "PRAGMA writable_schema = ON|UPDATE sqlite_master SET sql = replace(sql, 'Notes      TEXT DEFAULT ''''', "
     "'Notes TEXT DEFAULT '''' CONSTRAINT NoX CHECK (Name NOT LIKE ''%x%'')') WHERE name = 'Stock'",
     "Its table \"Stock\" has a CHECK constraint of its own: CONSTRAINT NoX CHECK (Name NOT LIKE '%x%')"},
    {"an index on an expression", "CREATE INDEX Stock_Odd ON Stock (jet_like('*x*', Name))",
     "It has an index \"Stock_Odd\" on an expression of its own."},
    {"an index with a WHERE clause", "CREATE INDEX Stock_Few ON Stock (Name) WHERE ucase(Sex) = 'M'",
     "It has an index \"Stock_Few\" with a WHERE clause of its own."},
};

// Statements are split on "|", with empty pieces dropped, and passed one by one. A statement can
// therefore never contain "|" itself.
void spoil(const QString& path, const char* sql)
{
    test::alterAsAnotherProgram(path, QString::fromUtf8(sql).split('|', Qt::SkipEmptyParts));
}

TEST_F(Incoming, OnlyAFileMadeAsARegisterPassesTheCheck)
{
    const QString file = drive + "/Rabbits.mdb";
    makeDatabase(file, {"Flopsy"});
    // gtest evaluates the streamed message only when the check fails, so the second
    // checkLivestockFile call runs only then.
    EXPECT_TRUE(checkLivestockFile(file)) << checkLivestockFile(file).problem.toStdString();
    // The register's own rule, written another way, is still its own.
    spoil(file, "PRAGMA writable_schema = ON|UPDATE sqlite_master SET sql = replace(sql, 'CHECK (\"Number\" >= 1)', "
                "'check(/* at least one */ [NUMBER]>=1)') WHERE name = 'Stock'");
    EXPECT_TRUE(checkLivestockFile(file)) << checkLivestockFile(file).problem.toStdString();
    for (const Spoiler& s : kNotARegister) {
        SCOPED_TRACE(s.name);
        // The file is rebuilt on each pass so that one spoiler never stacks on another.
        makeDatabase(file, {"Flopsy"});
        spoil(file, s.sql);
        const FileCheck check = checkLivestockFile(file);
        EXPECT_FALSE(check);
        EXPECT_TRUE(check.problem.startsWith("The file is not a livestock database:")) << check.problem.toStdString();
        if (s.finding) {
            EXPECT_TRUE(check.problem.contains(s.finding)) << check.problem.toStdString();
        }
    }
}

// A file whose schema holds megabytes of text of its own: a CHECK rule is
// refused with the rule quoted cut to a readable length; a column type is
// refused by the full check, cut as well, and passes the checks that allow
// it (the open's and the repair's).
TEST_F(Incoming, HugeSchemaTextIsCheckedAsAnyAndQuotedCut)
{
    const QString file = drive + "/Rabbits.mdb";
    // Rebuilds the file and swaps the Notes column definition for the one given. Single quotes are
    // doubled so the definition fits inside the SQL string literal; for example DEFAULT '' becomes
    // DEFAULT ''''.
    auto rewriteNotes = [&](const QString& definition) {
        makeDatabase(file, {"Flopsy"});
        QString literal = definition;
        literal.replace("'", "''");
        test::alterAsAnotherProgram(file, {"PRAGMA writable_schema = ON",
                                           "UPDATE sqlite_master SET sql = replace(sql, 'Notes      TEXT DEFAULT ''''', '" +
                                               literal + "') WHERE name = 'Stock'"});
    };

    // 1 << 20 is 1,048,576 x's, far beyond the 200 characters kept in the quotation.
    const QString rule = "CHECK (Name <> '" + QString(1 << 20, 'x') + "')";
    rewriteNotes("Notes TEXT DEFAULT '' " + rule);
    // The expected quotation is the first 200 characters of the rule, followed by the single
    // character U+2026 (an ellipsis).
    const QString finding = "Its table \"Stock\" has a CHECK constraint of its own: " + rule.left(200) + QChar(0x2026);
    const FileCheck check = checkLivestockFile(file);
    EXPECT_FALSE(check);
    EXPECT_EQ(check.problem, "The file is not a livestock database:" + CrLf + finding);
    {
        // The braces close this connection before rewriteNotes removes and recreates the file. The
        // schema-object scan must report the same cut quotation as the full check.
        auto db = db::Database::open(file, true, db::SqlFunctionUse::Withheld);
        EXPECT_EQ(foreignSchemaObjects(*db), QStringList{finding});
    }

    // A type of two million words.
    const QString type = "TEXT" + QString(" a").repeated(1 << 21);
    rewriteNotes("Notes " + type + " DEFAULT ''");
    const FileCheck typeCheck = checkLivestockFile(file);
    EXPECT_EQ(typeCheck.problem, "The file is not a livestock database:" + CrLf + "Its column \"Stock\".\"Notes\" is " +
                                     type.left(200) + QChar(0x2026) + " instead of TEXT DEFAULT ''.");
    // The odd type is not a schema object of its own, and the Required check accepts it. Only
    // checkLivestockFile refuses it.
    auto db = db::Database::open(file, true, db::SqlFunctionUse::Withheld);
    EXPECT_EQ(foreignSchemaObjects(*db), QStringList{});
    EXPECT_EQ(livestockSchemaProblems(*db, SchemaCheck::Required), QStringList{});
}

TEST_F(Incoming, RestoreRefusesAFileThatIsNotARegisterAndLeavesTheDatabaseAsItWas)
{
    const QString target = data + "/Rabbits.mdb";
    const QString source = data + "/Rabbits_2.mdb";
    makeDatabase(target, {"Current"});
    // A byte-for-byte snapshot, so any write at all to the target during a refused restore is
    // caught.
    const QByteArray before = test::fileBytes(target);
    for (const Spoiler& s : kNotARegister) {
        SCOPED_TRACE(s.name);
        makeDatabase(source, {"Backup"});
        spoil(source, s.sql);
        QString why;
        // The reason comes back through the pointer and is checked only for its shared wording.
        EXPECT_FALSE(Restore_Database_File(source, target, &why));
        EXPECT_TRUE(why.contains("not a livestock database")) << why.toStdString();
        EXPECT_EQ(test::fileBytes(target), before);
        // Hidden entries count too, so no temporary copy or journal may remain beside the two
        // files.
        EXPECT_EQ(filesIn(data), QStringList({"Rabbits.mdb", "Rabbits_2.mdb"}));
    }
    // After the loop, an unspoiled source restores, which shows that each refusal above came from
    // its spoiler alone.
    makeDatabase(source, {"Backup"});
    EXPECT_TRUE(Restore_Database_File(source, target));
    EXPECT_EQ(animalsIn(target), QStringList{"Backup"});
}

TEST_F(Incoming, ImportRefusesAFileThatIsNotARegisterAndReplacesNothing)
{
    // Rabbits comes first and is valid, and only Cavies is spoiled. Leaving Rabbits untouched
    // shows the file check runs on every file before anything is replaced.
    const QStringList types = {"Rabbits", "Cavies"};
    for (const Spoiler& s : kNotARegister) {
        SCOPED_TRACE(s.name);
        makeDatabase(data + "/Rabbits.mdb", {"Local"});
        makeDatabase(data + "/Cavies.mdb", {"Local Cavy"});
        const QByteArray before = test::fileBytes(data + "/Rabbits.mdb");
        makeDatabase(drive + "/Rabbits.mdb", {"Imported"});
        makeDatabase(drive + "/Cavies.mdb", {"Imported Cavy"});
        spoil(drive + "/Cavies.mdb", s.sql);

        ScriptedMessageService msgs;
        // One Yes answer is scripted for the prompt the import raises before it starts. The error
        // box is then required to appear with this title, icon and wording.
        msgs.answer(ui::vbYes);
        ScriptedMessageService::Box box;
        box.textContains = "not a Vantor database that can be imported";
        box.title = "Error Importing Database";
        box.icon = ui::vbCritical;
        msgs.expectBox(box);
        EXPECT_FALSE(test::importNow(drive, types, data));
        msgs.verify();
        EXPECT_EQ(test::fileBytes(data + "/Rabbits.mdb"), before);
        EXPECT_EQ(animalsIn(data + "/Cavies.mdb"), QStringList{"Local Cavy"});
        // The list is in sorted order: Cavies before Rabbits.
        EXPECT_EQ(filesIn(data), QStringList({"Cavies.mdb", "Rabbits.mdb"}));
    }
}

// ---- journals ---------------------------------------------------------------

TEST_F(Incoming, ACrashJournalBesideTheOldFileNeverReachesTheFileThatReplacesIt)
{
    const QString file = data + "/Rabbits.mdb";
    // SQLite's rollback journal for a file sits beside it under the same name plus "-journal".
    const QString journal = file + "-journal";
    // After each operation, the file must have no journal left, pass the integrity check and hold
    // exactly the animals expected.
    auto sound = [&](const QStringList& animals) {
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(integrity(file), "ok");
        EXPECT_EQ(animalsIn(file), animals);
    };
    {
        SCOPED_TRACE("restore");
        makeDatabase(file, {"Old"});
        // A journal is left as if a write had been cut off. If it were replayed into the replacing
        // file, that file would fail the integrity check or show the old rows.
        test::leaveHotJournal(file);
        makeDatabase(data + "/Rabbits_1.mdb", {"Restored"});
        ASSERT_TRUE(Restore_Database_File(data + "/Rabbits_1.mdb", file));
        sound({"Restored"});
    }
    {
        SCOPED_TRACE("compaction");
        makeDatabase(file, {"Kept"});
        test::leaveHotJournal(file);
        // The journal belongs to the file being compacted, so it must be settled before the data
        // is copied. Both the kept file and the C_Rabbits.mdb copy must be sound.
        ASSERT_TRUE(Compact_Database_File(file, data + "/C_Rabbits.mdb").ok);
        sound({"Kept"});
        EXPECT_EQ(integrity(data + "/C_Rabbits.mdb"), "ok");
    }
    {
        SCOPED_TRACE("registration over an existing file");
        makeDatabase(file, {"Old"});
        test::leaveHotJournal(file);
        ScriptedMessageService msgs;
        // Both overwrite prompts are answered Yes, in this order, and their text, buttons and
        // titles must match exactly.
        msgs.expect("A Database already exists for Rabbits\rOverwrite the Existing Database?", ui::vbYesNo,
                    "Database Already Exists", ui::vbYes);
        msgs.expect("This action will lose all data in the Rabbits Database\rand all Registration Information will "
                    "be removed\rContinue?",
                    ui::vbYesNo, "Overwrite Existing Database", ui::vbYes);
        ASSERT_TRUE(Registration::Create_Database("Rabbits", "0123"));
        // A newly created register has no animals.
        sound({});
    }
    {
        SCOPED_TRACE("import");
        makeDatabase(file, {"Old"});
        test::leaveHotJournal(file);
        makeDatabase(drive + "/Rabbits.mdb", {"Imported"});
        ScriptedMessageService msgs;
        // Two answers are scripted in order: Yes for the confirmation and OK for the closing
        // message.
        msgs.answer(ui::vbYes);
        msgs.answer(ui::vbOK);
        ASSERT_TRUE(test::importNow(drive, {"Rabbits"}, data));
        sound({"Imported"});
    }
}

// ---- import as a whole --------------------------------------------------------

TEST_F(Incoming, ImportPutsBackWhatItReplacedWhenALaterFileCannotBeReplaced)
{
    const QStringList types = {"Rabbits", "Cavies", "Goats"};
    makeDatabase(data + "/Rabbits.mdb", {"Local Rabbit"});
    // A folder with a database's name makes replacing Cavies fail after Rabbits has already been
    // handled, so the import must undo Rabbits.
    ASSERT_TRUE(QDir(data).mkdir("Cavies.mdb"));  // cannot be replaced by a file
    makeDatabase(data + "/Goats.mdb", {"Local Goat"});
    const QByteArray rabbits = test::fileBytes(data + "/Rabbits.mdb");
    const QByteArray goats = test::fileBytes(data + "/Goats.mdb");
    for (const QString& type : types)
        makeDatabase(drive + "/" + type + ".mdb", {"Imported " + type});

    ScriptedMessageService msgs;
    msgs.answer(ui::vbYes);
    ScriptedMessageService::Box box;
    // All three databases are listed as not imported, Rabbits because it was put back and Goats
    // because it was never reached.
    box.textContains = "No database has been imported: the databases on this computer are as they were." + CrLf +
                       CrLf + "The following database(s) have not been imported : " + CrLf + "Rabbits.mdb" + CrLf +
                       "Cavies.mdb" + CrLf + "Goats.mdb";
    box.title = "Error Importing Database";
    box.icon = ui::vbCritical;
    msgs.expectBox(box);
    EXPECT_FALSE(test::importNow(drive, types, data));
    msgs.verify();
    // The last box shown carries the failing step's error text after "Error : ".
    EXPECT_TRUE(msgs.shown().back().text.startsWith("Error : ")) << msgs.shown().back().text.toStdString();

    EXPECT_EQ(test::fileBytes(data + "/Rabbits.mdb"), rabbits);
    // The folder is left in place, not removed or replaced.
    EXPECT_TRUE(QFileInfo(data + "/Cavies.mdb").isDir());
    EXPECT_EQ(test::fileBytes(data + "/Goats.mdb"), goats);
    EXPECT_EQ(filesIn(data), QStringList({"Goats.mdb", "Rabbits.mdb"}));  // no copies left behind
}

TEST_F(Incoming, ImportOfNothingSaysSoAndListsOnlyRegularFiles)
{
    makeDatabase(data + "/Rabbits.mdb", {"Local"});
    // None of these is a database file to bring in.
    ASSERT_TRUE(QFile::link(drive + "/gone.mdb", drive + "/Rabbits.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(drive + "/Cavies.mdb").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", drive + "/Goats.mdb"));
    ASSERT_TRUE(QDir(drive).mkdir("Pigs.mdb"));

    ScriptedMessageService msgs;
    // The folder is named with native separators, and the message is the only box expected.
    msgs.expect("No database of a livestock type registered on this computer was found in " +
                    QDir::toNativeSeparators(drive) + CrLf + CrLf + "Nothing has been imported.",
                ui::vbInformation, "Vantor Import");
    EXPECT_FALSE(test::importNow(drive, {"Rabbits", "Cavies", "Goats", "Pigs"}, data));
    EXPECT_EQ(animalsIn(data + "/Rabbits.mdb"), QStringList{"Local"});
}

// ---- type names ----------------------------------------------------------------

TEST_F(Incoming, NewTypeNamesThatMeetTheProgramsOwnNamesAreRefused)
{
    // The rejected names are a C_ prefix, an _N suffix, an _Compact suffix and the settings
    // section names. The mixed case shows the comparison ignores case.
    for (const char* name : {"C_Rabbits", "c_rabbits", "Rabbits_3", "Rabbits_Compact", "rabbits_COMPACT",
                             "Databases", "OPTIONS", "general"}) {
        SCOPED_TRACE(name);
        ScriptedMessageService msgs;
        // The registration check's box has no title, while addNew's box at 360 is titled
        // "Validation Error".
        msgs.expect(livestockTypeNameClashMessage(), ui::vbExclamation, QString());
        QString stud = "Hillside";
        Registration::Focus focus = Registration::Focus::None;
        EXPECT_FALSE(Registration::Validate_Registration(stud, name, &focus));
        EXPECT_EQ(focus, Registration::Focus::StockType);
        Registration::Request request;
        request.type = name;
        request.studName = stud;
        // Register_Type refuses the same name directly, not only through Validate_Registration.
        EXPECT_FALSE(Registration::Register_Type(request).registered);

        StockTypes::NewTypeBoxes boxes = StockTypes::newTypeDefaults();
        boxes.stockType = name;
        boxes.male = "Buck";
        boxes.female = "Doe";
        msgs.expect(livestockTypeNameClashMessage(), ui::vbExclamation, "Validation Error");
        EXPECT_FALSE(StockTypes::addNew(data, boxes).added);
        msgs.verify();
    }
    // No refusal may leave a trace: no Databases setting, no StockTypes.Txt and no file in data.
    EXPECT_TRUE(settings::GetAllSettings(app().AppRegName, "Databases").empty());
    EXPECT_FALSE(QFile::exists(data + "/StockTypes.Txt"));
    EXPECT_EQ(filesIn(data), QStringList());

    // These names only resemble the reserved forms, using a space, a hyphen, a non-digit suffix, a
    // bare word or a word at the front, and must pass.
    for (const char* name : {"Rabbits Dutch", "C-Rex", "Rabbits_X", "Compact", "Options Rabbits"}) {
        SCOPED_TRACE(name);
        QString stud = "Hillside";
        EXPECT_TRUE(Registration::Validate_Registration(stud, name));
    }
    // A name registered before keeps working.
    ASSERT_TRUE(settings::SaveSetting(app().AppRegName, "Databases", "C_Old", ""));
    QString stud = "Hillside";
    EXPECT_TRUE(Registration::Validate_Registration(stud, "C_Old"));
}

TEST_F(Incoming, CompactingAndBackingUpOneTypeLeaveATypeWithALongerNameAlone)
{
    makeDatabase(data + "/Rabbits.mdb", {"Flopsy"});
    makeDatabase(data + "/Rabbits Dutch.mdb", {"Dutch"});
    makeDatabase(data + "/Rabbits Dutch_1.mdb", {"Dutch copy"});
    const QByteArray dutch = test::fileBytes(data + "/Rabbits Dutch.mdb");
    const QByteArray dutchCopy = test::fileBytes(data + "/Rabbits Dutch_1.mdb");

    ASSERT_TRUE(Compact_Database_File(data + "/Rabbits.mdb", data + "/" + Compact_Work_Copy_Name("Rabbits")).ok);
    // Rotating_Backup reads the current database, its file, the date format and the AutoBackup
    // option, so all of them are set first.
    AppState& a = app();
    a.CurrentDatabase = "Rabbits";
    a.DatabaseFile = data + "/Rabbits.mdb";
    a.DateFormat = "dd/MM/yyyy";
    ASSERT_TRUE(settings::SaveSetting(a.AppRegName, "Options", "AutoBackup", "1"));
    Rotating_Backup();
    // The backup's work is awaited so that the file listing below sees its result.
    waitForRotatingBackup();

    // The backup adds Rabbits_2.mdb. Rabbits Dutch_1.mdb begins with "Rabbits" and ends like a
    // numbered copy, but must not be taken for one, renamed or rotated.
    EXPECT_EQ(filesIn(data),
              QStringList({"C_Rabbits.mdb", "Rabbits Dutch.mdb", "Rabbits Dutch_1.mdb", "Rabbits.mdb", "Rabbits_2.mdb"}));
    EXPECT_EQ(test::fileBytes(data + "/Rabbits Dutch.mdb"), dutch);
    EXPECT_EQ(test::fileBytes(data + "/Rabbits Dutch_1.mdb"), dutchCopy);
    // Naming the other types lets Type_Files leave out files that belong to a type whose name
    // starts with "Rabbits".
    EXPECT_EQ(Type_Files(data, "Rabbits", {"Rabbits Dutch"}),
              QStringList({"C_Rabbits.mdb", "Rabbits.mdb", "Rabbits_2.mdb"}));
}

// ---- leftovers -------------------------------------------------------------------

// Only the program's own copies in the making go, with SQLite's side files
// beside them; a file of the user's that merely looks like one stays.
TEST_F(Incoming, LeftoverCopiesGoAtStartAndNothingElseDoes)
{
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77";
    const QString id2 = "5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5";
    const QStringList leftovers = {".Rabbits.mdb." + id + ".partial", ".Rabbits.mdb." + id + ".partial-journal",
                                   // a copy made beside a copy in the making, by an earlier version
                                   "..Rabbits_2.mdb." + id + ".partial." + id2 + ".partial",
                                   "..Rabbits_2.mdb." + id + ".partial." + id2 + ".partial-journal",
                                   ".C_Rabbits.mdb." + id + ".partial-mj1A2B3C94F", ".StockTypes.Txt." + id2 + ".partial"};
    // The kept names lack the leading dot, carry text after ".partial", use a short id or are the
    // registers themselves, so they do not match the leftover form.
    const QStringList kept = {"Rabbits.mdb",   "Rabbits.mdb-journal", "Rabbits_2.mdb", "C_Rabbits.mdb",
                              "Rabbits_Compact.Mdb", "StockTypes.Txt", "vantor.lock",  "notes.partial.txt",
                              "Rabbits.mdb.backup", ".Rabbits_2.mdb.5d1f.partial", ".Rabbits.mdb." + id + ".partial.txt"};
    // Empty files are enough, since only the names are matched.
    for (const QString& name : leftovers + kept) {
        QFile f(data + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Entries removed from data come back as bare names, and the order is not fixed, so both lists
    // are sorted.
    QStringList removed = Remove_Leftover_Copies(data);
    removed.sort();
    QStringList expected = leftovers;
    expected.sort();
    EXPECT_EQ(removed, expected);
    QStringList left = kept;
    left.sort();
    EXPECT_EQ(filesIn(data), left);
}

// Entries of the temporary-name form that are not the program's own files
// (another user's file, a symbolic link, a pipe, a folder) stay, in the data
// folder and beside a register linked in from another folder; so does what
// a link there names.
TEST_F(Incoming, LeftoverCleanUpRemovesOnlyRegularFilesOfThisUser)
{
    const QString elsewhere = base.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        QFile f(elsewhere + "/Cavies.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // data/Cavies.mdb is a link to a register in another folder. The cleanup must also look beside
    // the link's target, and 475 shows it reporting that folder's path in full.
    ASSERT_TRUE(QFile::link(elsewhere + "/Cavies.mdb", data + "/Cavies.mdb"));
    // The link at entry(1) points here, and the contents are checked at 478, so deleting through
    // the link would be caught.
    const QString keep = base.filePath("keep.txt");
    {
        QFile f(keep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the breeder's");
    }
    // The id is one character short. Appending n makes each entry's id as long as the one at 410
    // and distinct from the others.
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e7";
    QStringList stay;
    for (const QString& folder : {data, elsewhere}) {
        // In the other folder, the leftover names follow the linked register's name.
        const QString name = folder == data ? "Rabbits.mdb" : "Cavies.mdb";
        auto entry = [&](int n) { return folder + "/." + name + "." + id + QString::number(n) + ".partial"; };
        ASSERT_TRUE(QFile::link(keep, entry(1)));
        ASSERT_EQ(::mkfifo(QFile::encodeName(entry(2)).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkdir(entry(3)));
        stay << entry(1) << entry(2) << entry(3);
        // Only root can give a file to another owner. Uid 65534 is not the running user's, so that
        // file must stay.
        if (::geteuid() == 0) {
            QFile f(entry(4));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(entry(4)).constData(), 65534, 65534), 0);
            stay << entry(4);
        }
        // An ordinary file of this user, and the only entry expected to go from each folder.
        QFile mine(entry(5));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    }

    QStringList removed = Remove_Leftover_Copies(data);
    removed.sort();
    EXPECT_EQ(removed, QStringList({".Rabbits.mdb." + id + "5.partial", elsewhere + "/.Cavies.mdb." + id + "5.partial"}));
    for (const QString& path : stay)
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_EQ(test::fileBytes(keep), QByteArray("the breeder's"));
}

}  // namespace
}  // namespace vantor::admin
