// A register kept in another folder (a synchronised one) and linked into the
// data folder stays linked through every job that replaces it: the new file
// is made beside the linked file and renamed over it, while the copies kept
// of the old file stay in the data folder as plain files.

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "support/JobEnd.h"
#include "support/DataFixture.h"
#include "support/LinkedFile.h"
#include "support/RegisterFiles.h"
#include "support/SmallDisk.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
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

    // The data folder in a folder of its own, or `dataFolder` when given.
    explicit Folders(const QString& elsewhereFolder, const QString& dataFolder = QString())
    {
        data = dataFolder.isEmpty() ? base.filePath("data") : dataFolder;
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
    return test::importNow(f.drive, {"Rabbits"}, f.data) ? QString() : QString("import failed");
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

// Runs every job on a register kept in `elsewhere` (a fresh folder each,
// made by `makeElsewhere`); `apart`: on another file system than the data
// folder.
void runEveryJob(const std::function<std::unique_ptr<QTemporaryDir>()>& makeElsewhere, bool apart)
{
    for (const Job& job : kJobs) {
        SCOPED_TRACE(job.name);
        const std::unique_ptr<QTemporaryDir> elsewhere = makeElsewhere();
        ASSERT_TRUE(elsewhere && elsewhere->isValid());
        resetAppState();
        Folders f(elsewhere->path());
        if (apart)
            ASSERT_NE(test::deviceOf(f.data), test::deviceOf(f.elsewhere));
        else
            ASSERT_EQ(test::deviceOf(f.data), test::deviceOf(f.elsewhere));
        f.makeLink();
        makeDatabase(f.linked, job.animalsBefore);
        job.prepare(f);
        const QByteArray before = test::fileBytes(f.linked);

        // When the new file is put in place, beside the linked file lie the
        // file (with the journal a crash left), copies in the making of that
        // file alone, each made directly, never a copy of a copy, and the
        // file as it was, kept by an import with the journal it had.
        static const QRegularExpression fileOrCopy(
            "^(Rabbits\\.mdb|\\.Rabbits\\.mdb\\.[0-9a-f-]{36}\\.partial)(-journal)?$|^C_Rabbits_1\\.mdb(-journal)?$");
        int checks = 0;
        os::setReplacementCheckHook([&](const QString&) {
            ++checks;
            for (const QString& name : QDir(f.elsewhere).entryList(kEverything))
                EXPECT_TRUE(fileOrCopy.match(name).hasMatch()) << name.toStdString();
        });
        test::ScriptedMessageService msgs;
        const QString error = job.run(f, msgs);
        os::setReplacementCheckHook({});
        ASSERT_EQ(error, QString()) << error.toStdString();
        EXPECT_GT(checks, 0);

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

TEST(LinkedRegister, EveryReplacementReplacesTheLinkedFileAndKeepsTheLink)
{
    runEveryJob([] { return std::make_unique<QTemporaryDir>(); }, false);
}

// The register's folder on another file system than the data folder, where
// a second name for a file cannot be made.
TEST(LinkedRegister, EveryReplacementReplacesTheLinkedFileOnAnotherFileSystem)
{
    std::string why;
    if (!test::folderApartFrom(QDir::tempPath(), why))
        GTEST_SKIP() << why;
    runEveryJob(
        [] {
            std::string ignored;
            return test::folderApartFrom(QDir::tempPath(), ignored);
        },
        true);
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
             EXPECT_FALSE(test::importNow(f.drive, {"Rabbits"}, f.data));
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

// Registers for an import that fails part way: a linked Rabbits register
// and a local Cavies one, both on the drive as well, and a Cavies journal
// that cannot be removed, so the import fails once Rabbits has been replaced.
void readyImportThatFails(const Folders& f)
{
    f.makeLink();
    makeDatabase(f.linked, 9);
    makeDatabase(f.data + "/Cavies.mdb", 3);
    makeDatabase(f.drive + "/Rabbits.mdb", 7);
    makeDatabase(f.drive + "/Cavies.mdb", 5);
    ASSERT_TRUE(QDir(f.data).mkpath("Cavies.mdb-journal/stuck"));
}

// An import that fails part way puts the linked register back as it was,
// also when it lies on another file system than the data folder.
void failedImportPutsBack(const QString& elsewhere)
{
    resetAppState();
    Folders f(elsewhere);
    readyImportThatFails(f);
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
    EXPECT_FALSE(test::importNow(f.drive, {"Rabbits", "Cavies"}, f.data));

    EXPECT_EQ(linkText(f.link), f.text);
    EXPECT_EQ(test::fileBytes(f.linked), before);
    EXPECT_EQ(test::fileBytes(f.data + "/Cavies.mdb"), cavies);
    EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name),
              (QStringList{"Cavies.mdb", "Cavies.mdb-journal", "Rabbits.mdb"}));
    EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
}

TEST(LinkedRegister, AFailedImportPutsTheLinkedRegisterBack)
{
    QTemporaryDir elsewhere;
    failedImportPutsBack(elsewhere.path());
}

TEST(LinkedRegister, AFailedImportPutsTheLinkedRegisterBackFromAnotherFileSystem)
{
    std::string why;
    const auto elsewhere = test::folderApartFrom(QDir::tempPath(), why);
    if (!elsewhere)
        GTEST_SKIP() << why;
    ASSERT_NE(test::deviceOf(elsewhere->path()), test::deviceOf(QDir::tempPath()));
    failedImportPutsBack(elsewhere->path());
}

// An import that fails part way and cannot put a replaced register back
// (another program puts a file in its place each time it is tried) keeps the
// register as it was beside it under a name of its own, which the message
// names and the clean-up at the next start leaves alone.
TEST(LinkedRegister, ARegisterThatCannotBePutBackIsKeptWhereTheMessageSays)
{
    struct Case {
        const char* name;
        int namesTaken;  // "C_Rabbits_1.mdb" onwards already in use
        const char* keptAs;
    };
    const Case cases[] = {{"first name free", 0, "C_Rabbits_1.mdb"}, {"next name free", 2, "C_Rabbits_3.mdb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAppState();
        QTemporaryDir elsewhere;
        Folders f(elsewhere.path());
        readyImportThatFails(f);
        for (int n = 1; n <= c.namesTaken; ++n) {
            QFile taken(f.elsewhere + QString("/C_Rabbits_%1.mdb").arg(n));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        const QByteArray before = test::fileBytes(f.linked);

        int intrusions = 0;
        os::setReplacementCheckHook([&](const QString& target) {
            if (target != f.linked)
                return;  // the import's own steps go as they would
            ++intrusions;
            const QString incoming = f.elsewhere + "/.sync-incoming";
            makeDatabase(incoming, 1);
            ASSERT_EQ(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(f.linked).constData()), 0);
        });
        test::ScriptedMessageService msgs;
        msgs.answer(ui::vbYes);
        msgs.expectBox(test::containing(
            "The following database(s) have been imported and could not be put back : " + kCrLf + "Rabbits.mdb" +
                kCrLf + kCrLf + "Rabbits.mdb as it was before the import ",
            "Error Importing Database", ui::vbCritical));
        EXPECT_FALSE(test::importNow(f.drive, {"Rabbits", "Cavies"}, f.data));
        os::setReplacementCheckHook({});
        msgs.verify();
        ASSERT_GT(intrusions, 0);
        ASSERT_FALSE(msgs.shown().empty());
        const QString text = msgs.shown().back().text;
        EXPECT_TRUE(text.contains("Every other database on this computer is as it was.")) << text.toStdString();
        EXPECT_EQ(linkText(f.link), f.text);

        // Beside the register lie the file another program put there, the
        // names that were taken, and the register as it was.
        QStringList copies;
        for (const QString& name : QDir(f.elsewhere).entryList(kEverything, QDir::Name))
            if (name != "Rabbits.mdb" &&
                !(name.startsWith("C_Rabbits_") && QFileInfo(f.elsewhere + "/" + name).size() == 0))
                copies << name;
        ASSERT_EQ(copies.size(), 1) << copies.join(", ").toStdString();
        const QString kept = f.elsewhere + "/" + copies[0];
        EXPECT_EQ(test::fileBytes(kept), before);
        EXPECT_EQ(copies[0].toStdString(), c.keptAs);
        EXPECT_TRUE(text.contains("Rabbits.mdb as it was before the import has been kept as " + kept +
                                  ". To go back to it, close Vantor and put it in place of " + f.linked + "."))
            << text.toStdString();
        // The next start leaves it where the message says, and says nothing
        // more: the import had ended.
        Remove_Leftover_Copies(f.data);
        EXPECT_EQ(ImportExport::Finish_Interrupted_Import(f.data), QString());
        EXPECT_EQ(test::fileBytes(kept), before);
        EXPECT_FALSE(QFileInfo::exists(f.data + "/.import-unfinished"));
    }
}

// A register that cannot be kept under a name of its own (every name is in
// use) is never replaced: the import stops before it and changes nothing.
TEST(LinkedRegister, AnImportWithNoNameFreeToKeepTheRegisterReplacesNothing)
{
    resetAppState();
    QTemporaryDir elsewhere;
    Folders f(elsewhere.path());
    f.makeLink();
    makeDatabase(f.linked, 9);
    makeDatabase(f.drive + "/Rabbits.mdb", 7);
    for (int n = 1; n <= 999; ++n) {
        QFile taken(f.elsewhere + QString("/C_Rabbits_%1.mdb").arg(n));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const QByteArray before = test::fileBytes(f.linked);
    test::ScriptedMessageService msgs;
    msgs.answer(ui::vbYes);
    msgs.expectBox(test::containing(f.linked + " cannot be kept as it was before it is replaced: every name from "
                                               "C_Rabbits_1.mdb to C_Rabbits_999.mdb beside it is in use(75)" +
                                        kCrLf + kCrLf +
                                        "No database has been imported: the databases on this computer are as "
                                        "they were.",
                                    "Error Importing Database", ui::vbCritical));
    EXPECT_FALSE(test::importNow(f.drive, {"Rabbits"}, f.data));
    msgs.verify();
    EXPECT_EQ(test::fileBytes(f.linked), before);
    EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
    EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything).size(), 1000);
}

// ---- a run stopped mid-import --------------------------------------------------

// An import run in a child process that is killed (SIGKILL) at step `k` of
// the import (counted from 0, as the step hook names them). True when it was
// killed there; false when the run ended before reaching step `k`.
bool importKilledAtStep(int k, const std::function<void()>& ready, const std::function<void()>& run)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int n = 0;
        ImportExport::setStepHook([&](const QString&) {
            if (n++ == k)
                ::raise(SIGKILL);
        });
        ready();
        run();
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The files each start message names as holding a register as it was.
QStringList keptNamedIn(const QString& text)
{
    static const QRegularExpression kept("as it was before the import has been kept as (.+?)\\. To go back");
    QStringList names;
    for (auto it = kept.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// An import of two types (Rabbits linked in from another folder, Cavies in
// the data folder) is killed at each of its steps in turn, and the next
// start's clean-up runs. Each register is then as it was or imported, and
// while the import had not ended, the register as it was is the register
// itself or a file the start message names; nothing else is left behind.
// So for an import that goes its whole way, one that fails part way and puts
// back what it replaced, and one whose put-back another program defeats.
TEST(LinkedRegister, AnImportKilledAtAnyStepLeavesEveryRegisterAsItWasOrImportedAndTheOldOneReachable)
{
    struct Case {
        const char* name;
        bool fails;      // Cavies' journal cannot be removed: the import fails after Rabbits
        bool intruder;   // another program puts a file in Rabbits' place at each put-back
    };
    const Case cases[] = {{"import of two types", false, false},
                          {"failed import put back", true, false},
                          {"put-back defeated", true, true}};
    for (const Case& c : cases) {
        // The steps of a whole run, on registers of their own.
        QStringList steps;
        {
            resetAppState();
            QTemporaryDir elsewhere;
            Folders f(elsewhere.path());
            readyImportThatFails(f);
            if (!c.fails)
                QDir(f.data + "/Cavies.mdb-journal").removeRecursively();
            ImportExport::setStepHook([&](const QString& s) { steps << s; });
            test::ScriptedMessageService msgs;
            msgs.answer(ui::vbYes).answer();
            test::importNow(f.drive, {"Rabbits", "Cavies"}, f.data);
            ImportExport::setStepHook({});
        }
        ASSERT_GE(steps.size(), 4) << c.name;

        for (int k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(std::string(c.name) + ", killed before step " + std::to_string(k) + " (" +
                         steps[k].toStdString() + ")");
            resetAppState();
            QTemporaryDir elsewhere;
            Folders f(elsewhere.path());
            readyImportThatFails(f);
            if (!c.fails)
                QDir(f.data + "/Cavies.mdb-journal").removeRecursively();
            const QString cavies = f.data + "/Cavies.mdb";
            const QByteArray rabbitsBefore = test::fileBytes(f.linked);
            const QByteArray caviesBefore = test::fileBytes(cavies);
            const QByteArray rabbitsImported = test::fileBytes(f.drive + "/Rabbits.mdb");
            const QByteArray caviesImported = test::fileBytes(f.drive + "/Cavies.mdb");

            const bool killed = importKilledAtStep(
                k,
                [&] {
                    if (!c.intruder)
                        return;
                    os::setReplacementCheckHook([&](const QString& target) {
                        if (target != f.linked)
                            return;
                        const QString incoming = f.elsewhere + "/.sync-incoming";
                        makeDatabase(incoming, 1);
                        ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(f.linked).constData());
                    });
                },
                [&] {
                    test::ScriptedMessageService msgs;
                    msgs.answer(ui::vbYes).answer();
                    test::importNow(f.drive, {"Rabbits", "Cavies"}, f.data);
                });
            ASSERT_TRUE(killed);

            // The next start.
            Remove_Leftover_Copies(f.data);
            const QString text = ImportExport::Finish_Interrupted_Import(f.data);
            EXPECT_EQ(ImportExport::Finish_Interrupted_Import(f.data), QString()) << "said once";

            const QByteArray rabbits = test::fileBytes(f.linked);
            const QByteArray caviesNow = test::fileBytes(cavies);
            const bool rabbitsAsItWas = rabbits == rabbitsBefore;
            if (!c.intruder) {
                EXPECT_TRUE(rabbitsAsItWas || rabbits == rabbitsImported);
            }
            EXPECT_TRUE(caviesNow == caviesBefore || caviesNow == caviesImported);
            if (c.fails) {
                EXPECT_EQ(caviesNow, caviesBefore);
            }

            const QStringList kept = keptNamedIn(text);
            QStringList keptNames;
            for (const QString& file : kept)
                keptNames << QFileInfo(file).fileName();
            if (text.isEmpty()) {
                // Nothing changed, or the import had ended with every register imported.
                EXPECT_TRUE((rabbitsAsItWas && caviesNow == caviesBefore) ||
                            (rabbits == rabbitsImported && caviesNow == caviesImported));
            } else {
                EXPECT_TRUE(text.startsWith("Vantor was stopped before it had finished importing databases."))
                    << text.toStdString();
                EXPECT_TRUE(text.endsWith("Every other database on this computer is as it was."));
                EXPECT_FALSE(kept.isEmpty()) << text.toStdString();
            }
            if (!rabbitsAsItWas && !text.isEmpty()) {
                ASSERT_TRUE(keptNames.contains("C_Rabbits_1.mdb")) << text.toStdString();
                const QString where = f.elsewhere + "/C_Rabbits_1.mdb";
                EXPECT_EQ(test::fileBytes(where), rabbitsBefore);
                EXPECT_TRUE(text.contains("Rabbits.mdb had been imported. Rabbits.mdb as it was before the import "
                                          "has been kept as " + where + ". To go back to it, close Vantor and put "
                                          "it in place of " + f.linked + "."))
                    << text.toStdString();
            }
            if (caviesNow != caviesBefore && !text.isEmpty()) {
                EXPECT_TRUE(keptNames.contains("C_Cavies_1.mdb")) << text.toStdString();
            }
            for (const QString& file : kept)
                EXPECT_EQ(test::fileBytes(file), QFileInfo(file).fileName() == "C_Rabbits_1.mdb" ? rabbitsBefore
                                                                                                : caviesBefore);

            // Nothing else left: no record, no copy in the making, no
            // second name of a register.
            QStringList inData{"Cavies.mdb", "Rabbits.mdb"};
            if (c.fails)
                inData << "Cavies.mdb-journal";
            QStringList inElsewhere{"Rabbits.mdb"};
            for (const QString& name : keptNames)
                (name == "C_Rabbits_1.mdb" ? inElsewhere : inData) << name;
            inData.sort();
            inElsewhere.sort();
            EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), inData);
            EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), inElsewhere);
            EXPECT_EQ(linkText(f.link), f.text);
        }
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

// ---- names that are not valid text ---------------------------------------------

// A register kept under a name, or in a folder, that is not valid UTF-8 (an
// old drive or share may name it in Latin-1) is reached through its link on
// the file system's own bytes: it is found and read. A job that would put a
// new file in its place would have to make its names from a mangled text,
// so each one refuses, says why, and changes nothing: never a success
// reported for a file left as it was, never a second file beside it.
TEST(LinkedRegister, ANameThatIsNotValidTextIsReadButNeverReplaced)
{
    const struct {
        const char* name;
        QByteArray folder;  // inside `elsewhere`; empty for none
        QByteArray file;
    } places[] = {{"file name", "", "Rabb\xefts.mdb"}, {"folder name", "Na\xefve", "Rabbits.mdb"}};
    const QString why = "whose name is not valid UTF-8 text. Vantor cannot replace a file of that name";

    const struct {
        const char* name;
        std::function<void(Folders&)> prepare;
        std::function<QString(Folders&)> run;  // the reason given; empty when it went ahead
    } jobs[] = {
        {"compact", [](Folders&) {},
         [](Folders& f) { return Compact_Database_File(f.link, f.data + "/C_Rabbits.mdb").error; }},
        // A trigger of its own makes the repair copy the register into a new file.
        {"repair",
         [](Folders& f) {
             db::Database::open(f.link)->exec(
                 "CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
         },
         [](Folders& f) {
             const RepairResult r =
                 Repair_Database_File(f.link, test::resourceDir() + "/EmptyStock.mdb", f.data + "/C_Rabbits.mdb");
             return r.ok ? QString() : r.error;
         }},
        {"restore", [](Folders&) {},
         [](Folders& f) {
             QString reason;
             return Restore_Database_File(f.data + "/Rabbits_2.mdb", f.link, &reason) ? QString() : reason;
         }},
        {"import", [](Folders&) {},
         [](Folders& f) {
             test::ScriptedMessageService msgs;
             msgs.answer(ui::vbYes);
             msgs.expectBox(test::containing("No database has been imported: the databases on this computer are as "
                                             "they were.",
                                             "Error Importing Database", ui::vbCritical));
             const bool done = test::importNow(f.drive, {"Rabbits"}, f.data);
             return done || msgs.shown().empty() ? QString() : msgs.shown().back().text;
         }},
    };
    // The entries of a folder named by its bytes.
    auto entries = [](const QByteArray& folder) {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(folder.toStdString(), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    };
    for (const auto& place : places) {
        for (const auto& job : jobs) {
            SCOPED_TRACE(std::string(place.name) + ", " + job.name);
            resetAppState();
            QTemporaryDir elsewhere;
            Folders f(elsewhere.path());
            QByteArray folder = QFile::encodeName(f.elsewhere);
            if (!place.folder.isEmpty()) {
                folder += "/" + place.folder;
                ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
            }
            const QByteArray real = folder + "/" + place.file;
            makeDatabase(f.elsewhere + "/made.mdb", 9);
            ASSERT_EQ(::rename(QFile::encodeName(f.elsewhere + "/made.mdb").constData(), real.constData()), 0);
            ASSERT_EQ(::symlink(real.constData(), QFile::encodeName(f.link).constData()), 0);
            makeDatabase(f.data + "/Rabbits_2.mdb", 4);
            makeDatabase(f.drive + "/Rabbits.mdb", 7);

            // Found and read.
            EXPECT_EQ(Missing_Linked_Database_Text("Rabbits", f.link), QString());
            EXPECT_EQ(animalsIn(f.link), 9);

            job.prepare(f);
            const QByteArray before = test::fileBytes(f.link);
            const QString reason = job.run(f);
            EXPECT_TRUE(reason.contains(why)) << reason.toStdString();
            EXPECT_EQ(test::fileBytes(f.link), before);
            EXPECT_EQ(linkText(f.link), real);
            EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), (QStringList{"Rabbits.mdb", "Rabbits_2.mdb"}));
            EXPECT_EQ(entries(folder), 1) << "nothing made beside the register";
            EXPECT_EQ(entries(QFile::encodeName(f.elsewhere)), 1);
            // Gone by its bytes: the temporary folder's own clean-up cannot name it.
            std::error_code ec;
            std::filesystem::remove_all((place.folder.isEmpty() ? real : folder).toStdString(), ec);
        }
    }
}

// ---- another program at work on the register meanwhile ----------------------

struct Stoppable {
    const char* name;
    std::function<void(Folders&)> prepare;
    // Runs the job; the reason it gave for stopping (empty when it did not).
    std::function<QString(Folders&, test::ScriptedMessageService&)> run;
};

const Stoppable kStoppable[] = {
    {"compact", [](Folders&) {},
     [](Folders& f, test::ScriptedMessageService&) {
         return Compact_Database_File(f.link, f.data + "/C_Rabbits.mdb").error;
     }},
    {"repair (rebuild)",
     [](Folders& f) {
         db::Database::open(f.link)->exec("CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
     },
     [](Folders& f, test::ScriptedMessageService&) {
         const RepairResult r =
             Repair_Database_File(f.link, test::resourceDir() + "/EmptyStock.mdb", f.data + "/C_Rabbits.mdb");
         return r.ok ? QString() : r.error;
     }},
    {"restore", [](Folders& f) { makeDatabase(f.data + "/Rabbits_2.mdb", 4); },
     [](Folders& f, test::ScriptedMessageService&) {
         QString why;
         return Restore_Database_File(f.data + "/Rabbits_2.mdb", f.link, &why) ? QString() : why;
     }},
    {"import", [](Folders& f) { makeDatabase(f.drive + "/Rabbits.mdb", 7); },
     [](Folders& f, test::ScriptedMessageService& msgs) {
         msgs.answer(ui::vbYes);
         msgs.expectBox(test::containing(
             "No database has been imported: the databases on this computer are as they were.",
             "Error Importing Database", ui::vbCritical));
         if (test::importNow(f.drive, {"Rabbits"}, f.data))
             return QString();
         return msgs.shown().empty() ? QString("no message") : msgs.shown().back().text;
     }},
};

// A job finds the register once, when it begins. Should another program
// turn the link to another file, or put another file in the register's
// place (a synchronising program bringing a newer copy), before the job puts
// its result in place, the job stops with the reason and changes nothing:
// neither file, nor the link, nor the kept copy, and leaves no copy behind.
TEST(LinkedRegister, AJobStopsUnchangedWhenTheLinkNoLongerNamesTheFileItFound)
{
    for (const Stoppable& job : kStoppable) {
        for (const bool turned : {true, false}) {
            SCOPED_TRACE(std::string(job.name) + (turned ? ", link turned" : ", file replaced"));
            resetAppState();
            QTemporaryDir elsewhere;
            Folders f(elsewhere.path());
            f.makeLink();
            makeDatabase(f.linked, 9);
            const QString other = f.elsewhere + "/Other.mdb";
            makeDatabase(other, 3);
            job.prepare(f);
            const QString synced = f.elsewhere + "/.sync-incoming";
            makeDatabase(synced, 12);
            const QByteArray newer = test::fileBytes(synced);
            const QStringList dataBefore = QDir(f.data).entryList(kEverything, QDir::Name);

            int checks = 0;
            os::setReplacementCheckHook([&](const QString&) {
                if (checks++ > 0)
                    return;
                if (turned) {
                    QFile::remove(f.link);
                    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(f.link).constData()), 0);
                } else {
                    ASSERT_EQ(::rename(QFile::encodeName(synced).constData(), QFile::encodeName(f.linked).constData()),
                              0);
                }
            });
            const QByteArray linkedBefore = test::fileBytes(f.linked);
            const QByteArray otherBefore = test::fileBytes(other);
            test::ScriptedMessageService msgs;
            const QString error = job.run(f, msgs);
            os::setReplacementCheckHook({});
            msgs.verify();

            EXPECT_GT(checks, 0);
            if (turned) {
                EXPECT_TRUE(error.contains(f.link + " was changed by another program while the work was being done: "
                                           "it now names " + other + " instead of " + f.linked))
                    << error.toStdString();
                EXPECT_EQ(linkText(f.link), QFile::encodeName(other));
                EXPECT_EQ(test::fileBytes(f.linked), linkedBefore);
            } else {
                EXPECT_TRUE(error.contains(f.linked + " was replaced or removed by another program while the work "
                                           "was being done"))
                    << error.toStdString();
                EXPECT_EQ(linkText(f.link), f.text);
                EXPECT_EQ(test::fileBytes(f.linked), newer);
            }
            EXPECT_EQ(test::fileBytes(other), otherBefore);
            EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), dataBefore);
            QStringList left{"Other.mdb", "Rabbits.mdb"};
            if (turned)
                left.prepend(".sync-incoming");
            EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), left);
        }
    }
}

// ---- a full disk -------------------------------------------------------------

// The register is kept on a disk that is full: a restore or an import says
// that there is not enough room there, and everything stays as it was.
TEST(LinkedRegister, ARestoreOrImportOntoAFullDiskSaysSoAndChangesNothing)
{
    test::SmallDisk disk(4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "restore");
        resetAppState();
        Folders f(disk.path());
        f.makeLink();
        makeDatabase(f.linked, 9);
        makeDatabase(f.data + "/Rabbits_2.mdb", 40);
        makeDatabase(f.drive + "/Rabbits.mdb", 40);
        ASSERT_TRUE(disk.fillLeaving(16 * 1024));
        const QByteArray before = test::fileBytes(f.linked);
        const QString noRoom = "There is not enough room on the disk in " + f.elsewhere + " for ";

        test::ScriptedMessageService msgs;
        if (import) {
            msgs.answer(ui::vbYes);
            msgs.expectBox(test::containing("Error : " + noRoom + "Rabbits.mdb(61)" + kCrLf + kCrLf +
                                                "No database has been imported",
                                            "Error Importing Database", ui::vbCritical));
            EXPECT_FALSE(test::importNow(f.drive, {"Rabbits"}, f.data));
        } else {
            msgs.answer(ui::vbYes).answer(ui::vbYes);
            msgs.expect("Could not restore database from Rabbits_2.mdb" + kCrLf + kCrLf + noRoom +
                            "a copy of Rabbits_2.mdb" + kCrLf + kCrLf + "Your existing database has not been changed.",
                        ui::vbOKOnly | ui::vbCritical, "Restore Error");
            const DatabaseUtil::RestoreEntry entry{"Rabbits_2.mdb - 01/02/2026", f.data + "/Rabbits_2.mdb", false};
            EXPECT_EQ(test::restoreNow("Rabbits", entry), DatabaseUtil::RestoreOutcome::Refused);
        }
        msgs.verify();

        EXPECT_EQ(linkText(f.link), f.text);
        EXPECT_EQ(test::fileBytes(f.linked), before);
        EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), (QStringList{"Rabbits.mdb", "Rabbits_2.mdb"}));
        EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), (QStringList{"Rabbits.mdb", "filler"}));
        QFile::remove(disk.filePath("filler"));
        QFile::remove(f.linked);
    }
}

// The room an import needs is beside the linked register, where its copies
// are made: a full data folder does not stop it.
TEST(LinkedRegister, AnImportNeedsRoomBesideTheLinkedRegisterNotInTheDataFolder)
{
    test::SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    resetAppState();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(disk.filePath("data")));
    Folders f(elsewhere.path(), disk.filePath("data"));
    f.makeLink();
    makeDatabase(f.linked, 9);
    makeDatabase(f.drive + "/Rabbits.mdb", 40);
    ASSERT_TRUE(disk.fillLeaving(8 * 1024));

    test::ScriptedMessageService msgs;
    EXPECT_EQ(importFromDrive(f, msgs), QString());
    msgs.verify();
    EXPECT_EQ(animalsIn(f.link), 40);
    EXPECT_EQ(linkText(f.link), f.text);
    EXPECT_EQ(QDir(f.data).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
    EXPECT_EQ(QDir(f.elsewhere).entryList(kEverything, QDir::Name), QStringList{"Rabbits.mdb"});
}

}  // namespace
}  // namespace vantor::admin
