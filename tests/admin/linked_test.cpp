// A register kept in another folder (a synchronised one) and linked into the
// data folder stays linked through every job that replaces it: the new file
// is made beside the linked file and renamed over it, while the copies kept
// of the old file stay in the data folder as plain files.

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "support/DataFixture.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::admin {
namespace {

using test::animalsIn;
using test::makeDatabase;

const QString kCrLf = QStringLiteral("\r\n");
constexpr auto kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, int(n));
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The data folder with "Rabbits.mdb" linked to the register kept in `elsewhere`
// (same file system, or another one), and a folder standing for a drive.
struct Folders {
    QTemporaryDir base;
    QString data, drive, elsewhere, link, linked;
    QByteArray text;  // what the link holds

    explicit Folders(const QString& elsewhereFolder)
    {
        data = base.filePath("data");
        drive = base.filePath("drive");
        QDir().mkpath(data);
        QDir().mkpath(drive);
        elsewhere = QFileInfo(elsewhereFolder).canonicalFilePath();
        link = data + "/Rabbits.mdb";
        linked = elsewhere + "/Rabbits.mdb";
        // A relative link, read against the data folder.
        text = QFile::encodeName(QDir(data).relativeFilePath(linked));
        app().DataFolder = data;
        app().ResourceFolder = test::resourceDir();
        app().DatabaseList = {"Rabbits"};
    }
    void makeLink() const
    {
        ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(link).constData()), 0);
    }
};

struct Job {
    const char* name;
    int animalsBefore;
    // Readies the files the job needs (the link and the register exist).
    std::function<void(Folders&)> prepare;
    // Runs the job; empty when it succeeded, otherwise why not.
    std::function<QString(Folders&, test::ScriptedMessageService&)> run;
    int animalsAfter;
    bool keepsWorkCopy;  // C_Rabbits.mdb holds the register as it was
    QStringList dataFiles;
};

QString importFromDrive(Folders& f, test::ScriptedMessageService& msgs)
{
    msgs.expect("The following database(s) will be imported imported : " + kCrLf + "Rabbits.mdb" + kCrLf + kCrLf +
                    "Any Data you have on this computer in these databases will be overwritten" + kCrLf + kCrLf +
                    "Continue ?",
                ui::vbYes);
    msgs.expect("The following database(s) have been imported : " + kCrLf + "Rabbits.mdb" + kCrLf);
    return ImportExport::Import_Databases(f.drive, {"Rabbits"}, f.data) ? QString() : QString("import failed");
}

const Job kJobs[] = {
    {"compact", 60, [](Folders& f) { db::Database::open(f.link)->exec("DELETE FROM Stock WHERE \"Number\" > 20"); },
     [](Folders& f, test::ScriptedMessageService&) {
         return Compact_Database_File(f.link, f.data + "/C_Rabbits.mdb").error;
     },
     20, true, {"C_Rabbits.mdb", "Rabbits.mdb"}},
    // A trigger of its own makes the repair copy the register into a new file.
    {"repair (rebuild)", 15,
     [](Folders& f) {
         db::Database::open(f.link)->exec("CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
     },
     [](Folders& f, test::ScriptedMessageService&) {
         const RepairResult r =
             Repair_Database_File(f.link, test::resourceDir() + "/EmptyStock.mdb", f.data + "/C_Rabbits.mdb");
         return r.outcome == RepairResult::Outcome::Rebuilt ? QString() : "not rebuilt: " + r.error;
     },
     15, true, {"C_Rabbits.mdb", "Rabbits.mdb"}},
    // A crash journal lies beside the linked file, where SQLite keeps it: it
    // is settled there, never rolled into the restored file.
    {"restore", 9,
     [](Folders& f) {
         makeDatabase(f.data + "/Rabbits_2.mdb", 4);
         test::leaveHotJournal(f.linked);
     },
     [](Folders& f, test::ScriptedMessageService&) {
         QString why;
         return Restore_Database_File(f.data + "/Rabbits_2.mdb", f.link, &why) ? QString() : why;
     },
     4, false, {"Rabbits.mdb", "Rabbits_2.mdb"}},
    {"import", 9,
     [](Folders& f) {
         makeDatabase(f.drive + "/Rabbits.mdb", 7);
         test::leaveHotJournal(f.linked);
     },
     importFromDrive, 7, false, {"Rabbits.mdb"}},
};

TEST(LinkedRegister, EveryReplacementReplacesTheLinkedFileAndKeepsTheLink)
{
    for (const Job& job : kJobs) {
        // The register's folder on the data folder's file system, and on
        // another one (where a second name for a file cannot be made).
        for (const bool apart : {false, true}) {
            SCOPED_TRACE(std::string(job.name) + (apart ? " (another file system)" : ""));
            QTemporaryDir elsewhere(apart ? QStringLiteral("/dev/shm/vantor-linked-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/vantor-linked-XXXXXX"));
            if (!elsewhere.isValid())
                continue;  // no second file system to keep the register on
            resetAppState();
            Folders f(elsewhere.path());
            f.makeLink();
            makeDatabase(f.linked, job.animalsBefore);
            job.prepare(f);
            const QByteArray before = test::fileBytes(f.linked);

            test::ScriptedMessageService msgs;
            const QString error = job.run(f, msgs);
            ASSERT_EQ(error, QString()) << error.toStdString();

            EXPECT_EQ(linkText(f.link), f.text);
            EXPECT_FALSE(QFileInfo(f.linked).isSymLink());
            EXPECT_EQ(animalsIn(f.link), job.animalsAfter);
            EXPECT_TRUE(checkLivestockFile(f.linked)) << checkLivestockFile(f.linked).problem.toStdString();
            EXPECT_EQ(modeOf(f.linked), 0600);
            if (job.keepsWorkCopy) {
                EXPECT_FALSE(QFileInfo(f.data + "/C_Rabbits.mdb").isSymLink());
                EXPECT_EQ(test::fileBytes(f.data + "/C_Rabbits.mdb"), before);
            }
            // Nothing left over in either folder: no temporary copy, no journal.
            EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), job.dataFiles);
            EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
        }
    }
}

// A link that names nothing is refused with its reason; the link stays as
// it is and nothing is made in its place.
TEST(LinkedRegister, ALinkNamingNothingIsRefusedAndLeftAsItIs)
{
    const struct {
        const char* name;
        std::function<void(Folders&)> run;
    } jobs[] = {
        {"restore",
         [](Folders& f) {
             QString why;
             EXPECT_FALSE(Restore_Database_File(f.data + "/Rabbits_2.mdb", f.link, &why));
             EXPECT_TRUE(why.contains("which does not exist")) << why.toStdString();
         }},
        {"import",
         [](Folders& f) {
             test::ScriptedMessageService msgs;
             msgs.expect("The following database(s) will be imported imported : " + kCrLf + "Rabbits.mdb" + kCrLf +
                             kCrLf + "Any Data you have on this computer in these databases will be overwritten" +
                             kCrLf + kCrLf + "Continue ?",
                         ui::vbYes);
             msgs.expectBox(test::containing("which does not exist(75)", "Error Importing Database"));
             EXPECT_FALSE(ImportExport::Import_Databases(f.drive, {"Rabbits"}, f.data));
         }},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        resetAppState();
        QTemporaryDir elsewhere;
        Folders f(elsewhere.path());
        f.makeLink();  // the register it names is gone
        makeDatabase(f.data + "/Rabbits_2.mdb", 4);
        makeDatabase(f.drive + "/Rabbits.mdb", 7);
        job.run(f);
        EXPECT_EQ(linkText(f.link), f.text);
        EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), (QStringList{"Rabbits.mdb", "Rabbits_2.mdb"}));
        EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), QStringList());
    }
}

// An import that fails part way puts the linked register back as it was,
// also when it lies on another file system than the data folder (where the
// old file is kept as a copy, not as a second name).
TEST(LinkedRegister, AFailedImportPutsTheLinkedRegisterBack)
{
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "another file system" : "same file system");
        QTemporaryDir elsewhere(apart ? QStringLiteral("/dev/shm/vantor-linked-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/vantor-linked-XXXXXX"));
        if (!elsewhere.isValid())
            continue;
        resetAppState();
        Folders f(elsewhere.path());
        f.makeLink();
        makeDatabase(f.linked, 9);
        makeDatabase(f.data + "/Cavies.mdb", 3);
        makeDatabase(f.drive + "/Rabbits.mdb", 7);
        makeDatabase(f.drive + "/Cavies.mdb", 5);
        // The Cavies' journal cannot be removed: its file may not be replaced.
        ASSERT_TRUE(QDir(f.data).mkpath("Cavies.mdb-journal/stuck"));
        const QByteArray before = test::fileBytes(f.linked);
        const QByteArray cavies = test::fileBytes(f.data + "/Cavies.mdb");

        test::ScriptedMessageService msgs;
        msgs.expect("The following database(s) will be imported imported : " + kCrLf + "Rabbits.mdb" + kCrLf +
                        "Cavies.mdb" + kCrLf + kCrLf +
                        "Any Data you have on this computer in these databases will be overwritten" + kCrLf + kCrLf +
                        "Continue ?",
                    ui::vbYes);
        msgs.expectBox(test::containing("No database has been imported: the databases on this computer are as they were.",
                                        "Error Importing Database"));
        EXPECT_FALSE(ImportExport::Import_Databases(f.drive, {"Rabbits", "Cavies"}, f.data));

        EXPECT_EQ(linkText(f.link), f.text);
        EXPECT_EQ(test::fileBytes(f.linked), before);
        EXPECT_EQ(test::fileBytes(f.data + "/Cavies.mdb"), cavies);
        EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name),
                  (QStringList{"Cavies.mdb", "Cavies.mdb-journal", "Rabbits.mdb"}));
        EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
    }
}

// A run that ended mid-job leaves its copy beside the linked file; the next
// start removes that copy and nothing else of the other folder.
TEST(LinkedRegister, CopiesLeftBesideTheLinkedFileGoAtStart)
{
    resetAppState();
    QTemporaryDir elsewhere;
    Folders f(elsewhere.path());
    f.makeLink();
    makeDatabase(f.linked, 1);
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77";
    const QStringList leftovers = {".Rabbits.mdb." + id + ".partial", ".Rabbits.mdb." + id + ".partial-journal"};
    const QStringList others = {".Cavies.mdb." + id + ".partial", ".Rabbits.mdb.5d1f.partial", "Rabbits.mdb.aB3dE9",
                                "Rabbits.mdb-journal"};
    for (const QString& name : leftovers + others) {
        QFile file(f.elsewhere + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList removed = Remove_Leftover_Copies(f.data);
    EXPECT_EQ(removed, (QStringList{f.elsewhere + "/" + leftovers[0], f.elsewhere + "/" + leftovers[1]}));
    QStringList left = others + QStringList{"Rabbits.mdb"};
    left.sort();
    EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), left);
    EXPECT_EQ(linkText(f.link), f.text);
}

}  // namespace
}  // namespace vantor::admin
