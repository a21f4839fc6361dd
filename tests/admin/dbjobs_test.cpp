// Compact, repair, restore, export and import as jobs beside their window:
// each stopped by Esc at its window, by the window's close and by the
// program's end, at its start, in its middle, inside a file copy and at its
// last step before it replaces anything, returns as stopped (how soon is
// measured by BM_EscStopsJob), says it stopped, and leaves every register and target file as
// it was and nothing behind. And a register an import puts back is the register that
// was there, its journal included.

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/os/ByteCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "support/DbJobEnd.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <unistd.h>

namespace vantor::admin {
namespace {

using test::makeDatabase;

enum class Way { Esc, Close, End };

const char* wayName(Way way)
{
    switch (way) {
    case Way::Esc:
        return "Esc";
    case Way::Close:
        return "close";
    case Way::End:
        return "end";
    }
    return "";
}

// Asks the job to stop, on the windows' thread and the way named, once the
// job reaches the step `at`; the job's thread waits there until it has been
// asked, so the stop comes at that very point.
class StopAt {
public:
    StopAt(QWidget& window, Way way, QString at) : window_(&window), way_(way), at_(std::move(at)) {}

    void operator()(const QString& step)
    {
        if (step != at_ || reached_)
            return;
        reached_ = true;
        std::atomic<bool> asked{false};
        QMetaObject::invokeMethod(
            window_,
            [this, &asked] {
                switch (way_) {
                case Way::Esc: {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(window_, &press);
                    break;
                }
                case Way::Close:
                    window_->close();
                    break;
                case Way::End:
                    // As File > Exit and a signal end the program.
                    ui::requestProgramEnd(0);
                    break;
                }
                asked = true;
            },
            Qt::QueuedConnection);
        while (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool reached() const { return reached_; }

private:
    QWidget* window_;
    Way way_;
    QString at_;
    std::atomic<bool> reached_{false};
};

// A question holding `part`, answered Yes.
test::ScriptedMessageService::Box yesTo(const QString& part)
{
    test::ScriptedMessageService::Box box = test::containing(part);
    box.answer = ui::vbYes;
    return box;
}

// Every file in `folder` with its bytes, hidden ones included.
std::map<QString, QByteArray> filesIn(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files[name] = test::fileBytes(QDir(folder).filePath(name));
    return files;
}

QStringList namesOf(const std::map<QString, QByteArray>& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    return names;
}

// The register as SQLite reads it (a hot journal rolled back): whether it
// is sound, and its animals' names in order.
struct Contents {
    QString check;
    QStringList animals;
    bool operator==(const Contents&) const = default;
};
Contents contentsOf(const QString& path)
{
    Contents c;
    try {
        auto db = db::Database::open(path);
        c.check = db->integrityCheck();
        const db::Snapshot rows = db->query("SELECT Name FROM Stock ORDER BY \"Number\"");
        for (const auto& row : rows.rows())
            c.animals << row.value(0).toString();
    } catch (const db::DbError& e) {
        c.check = e.message();
    }
    return c;
}

// Changes one page of the table Stock so that a repair recovers it.
void damageTable(const QString& path)
{
    QByteArray bytes = test::fileBytes(path);
    int pageSize = 4096;
    {
        auto db = db::Database::open(path, true);
        pageSize = db->scalar("PRAGMA page_size").toInt();
    }
    for (qsizetype at = bytes.indexOf("Animal0050"); at >= 0; at = bytes.indexOf("Animal0050", at + 1)) {
        const qsizetype page = at / pageSize * pageSize;
        if (page > 0 && bytes[page] == char(0x0D)) {
            for (int i = 0; i < 8; ++i)
                bytes[page + i] = char(0xFF);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            return;
        }
    }
    FAIL() << "no table page found";
}

class DbJobs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString data, drive;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        data = dir.filePath("data");
        drive = dir.filePath("drive");
        QDir().mkpath(data);
        QDir().mkpath(drive);
        app().DataFolder = data;
        app().ResourceFolder = test::resourceDir();
        app().DatabaseList = {"Rabbits", "Cavies"};
        settings::SaveSetting("Vantor", "Databases", "Rabbits", "");
        settings::SaveSetting("Vantor", "Databases", "Cavies", "");
    }
    void TearDown() override
    {
        setJobStepHook({});
        ImportExport::setStepHook({});
        os::setByteCopyHook({});
        os::setByteCopyPieceCap(0);
        os::setUnfinishedTargetsRecord(QString());
        settings::setConfigHome(QString());
    }
    QString inData(const QString& name) const { return QDir(data).filePath(name); }
    QString onDrive(const QString& name) const { return QDir(drive).filePath(name); }
};

// Each job, each way of stopping it, at each of its points, its file copies
// slowed so that each takes well over half a second: the job returns within
// half a second of the stop, says it stopped (its status line, or a message
// for an export or import), every file of the data folder and the drive
// holds the bytes it had (the register's hot journal included, where it has
// one), no other file is there, and the register reads as it did.
TEST_F(DbJobs, AJobStoppedAtAnyPointLeavesEveryFileAsItWas)
{
    using Statuses = QStringList;
    struct Job {
        const char* name;
        std::function<void()> ready;  // the files before the job
        QStringList points;           // start, middle, inside a copy ("bytes"), last
        bool importSteps;             // its points are ImportExport's steps
        // `ends`: the program's end stops it, and what the job hands over
        // (the result, the message that says it stopped) is let go unrun.
        std::function<void(QWidget&, test::ScriptedMessageService&, Statuses&, bool ends)> run;
        QString stoppedLine;  // the status line a stopped job leaves; empty: a message says it
        bool damaged = false;
    };
    constexpr int kAnimals = 1500;
    const auto backupRecorded = [&] {
        makeDatabase(inData("Rabbits.mdb"), kAnimals);
        test::leaveHotJournal(inData("Rabbits.mdb"), 30);
        makeDatabase(inData("Rabbits_1.mdb"), 1200);
        settings::SaveSetting("Vantor", "Rabbits", "Backup 1", "Rabbits_1.mdb - 01/02/2025 10:00");
    };
    const auto status = [](Statuses& into) { return [&into](const QString& s) { into << s; }; };
    const Job jobs[] = {
        {"compact",
         [&] {
             makeDatabase(inData("Rabbits.mdb"), kAnimals);
             makeDatabase(inData("C_Rabbits.mdb"), 3);  // the last compaction's copy
         },
         {"copy", "copy going", "bytes", "keep"},
         false,
         [&](QWidget& window, test::ScriptedMessageService& msgs, Statuses& lines, bool) {
             msgs.expect("Are you sure you want to compact the Rabbits Database?", ui::vbYes);
             EXPECT_FALSE(test::compactNow("Rabbits", status(lines), &window));
         },
         "Compacting stopped - the database has not been changed"},
        {"repair",
         [&] {
             makeDatabase(inData("Rabbits.mdb"), kAnimals);
             damageTable(inData("Rabbits.mdb"));
         },
         {"check", "copy Stock", "bytes", "keep"},
         false,
         [&](QWidget& window, test::ScriptedMessageService& msgs, Statuses& lines, bool) {
             msgs.expect("Are you sure you want to repair the Rabbits Database?", ui::vbYes);
             EXPECT_FALSE(test::repairNow("Rabbits", status(lines), &window));
         },
         "Repair stopped - the database has not been changed", true},
        {"restore", backupRecorded, {"copy", "bytes", "check going", "replace"}, false,
         [&](QWidget& window, test::ScriptedMessageService& msgs, Statuses& lines, bool ends) {
             msgs.expect("Restore Database Rabbits_1.mdb?", ui::vbYes);
             msgs.expectBox(yesTo("This Backup will overwrite your existing Rabbits Database"));
             const QList<DatabaseUtil::RestoreEntry> list = DatabaseUtil::Restore_List("Rabbits", QString());
             ASSERT_EQ(list.size(), 1);
             const DatabaseUtil::RestoreOutcome outcome = test::restoreNow("Rabbits", list.first(), status(lines), &window);
             if (!ends) {
                 EXPECT_EQ(outcome, DatabaseUtil::RestoreOutcome::Cancelled);
             }
         },
         "Restore stopped - the database has not been changed"},
        {"export",
         [&] {
             makeDatabase(inData("Rabbits.mdb"), kAnimals);
             makeDatabase(inData("Cavies.mdb"), kAnimals);
             makeDatabase(onDrive("Rabbits.mdb"), 2);
         },
         {"copy Rabbits.mdb", "bytes", "copy Cavies.mdb", "replace"},
         true,
         [&](QWidget& window, test::ScriptedMessageService& msgs, Statuses& lines, bool ends) {
             if (!ends)
                 msgs.expectBox(test::containing("Export stopped - no database has been exported.", "Vantor Export"));
             EXPECT_FALSE(test::exportNow(drive, app().DatabaseList, data, &window, status(lines)));
         },
         {}},
        {"import",
         [&] {
             makeDatabase(inData("Rabbits.mdb"), kAnimals);
             test::leaveHotJournal(inData("Rabbits.mdb"), 30);
             makeDatabase(inData("Cavies.mdb"), 4);
             makeDatabase(onDrive("Rabbits.mdb"), kAnimals);
             makeDatabase(onDrive("Cavies.mdb"), kAnimals);
         },
         {"copy Rabbits.mdb", "bytes", "check Cavies.mdb", "replace"},
         true,
         [&](QWidget& window, test::ScriptedMessageService& msgs, Statuses& lines, bool ends) {
             msgs.expectBox(yesTo("will be imported"));
             if (!ends)
                 msgs.expectBox(test::containing("Import stopped - no database has been imported.", "Vantor Import"));
             EXPECT_FALSE(test::importNow(drive, app().DatabaseList, data, &window, status(lines)));
         },
         {}},
    };
    // Every copy goes in pieces of 16 KB, each taking 20 ms: a register of
    // these takes over half a second to copy.
    os::setByteCopyPieceCap(16 << 10);
    for (const Job& job : jobs) {
        for (const Way way : {Way::Esc, Way::Close, Way::End}) {
            for (const QString& point : job.points) {
                SCOPED_TRACE(std::string(job.name) + ", " + wayName(way) + " at " + point.toStdString());
                for (const QString& folder : {data, drive})
                    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                        QFile::remove(QDir(folder).filePath(name));
                // The record of unfinished targets kept as the program keeps
                // it: a stopped job leaves no note in it (nor the record).
                os::setUnfinishedTargetsRecord(inData(".unfinished-targets"));
                job.ready();
                // Its copy takes over half a second.
                ASSERT_GT(QFileInfo(inData("Rabbits.mdb")).size(), 26 * (16 << 10));
                const auto dataBefore = filesIn(data);
                const auto driveBefore = filesIn(drive);

                QWidget window;
                window.show();
                StopAt stop(window, way, point);
                if (job.importSteps)
                    ImportExport::setStepHook([&](const QString& s) { stop(s); });
                else
                    setJobStepHook([&](const QString& s) { stop(s); });
                // Inside the first copy of more than a few pieces, once a
                // few are made.
                std::atomic<int> pieces{0};
                os::setByteCopyHook([&](qint64) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    if (++pieces == 4)
                        stop(QStringLiteral("bytes"));
                });
                Statuses lines;
                {
                    test::ScriptedMessageService msgs;
                    job.run(window, msgs, lines, way == Way::End);
                    msgs.verify();
                }
                os::setByteCopyHook({});
                setJobStepHook({});
                ImportExport::setStepHook({});
                QCoreApplication::processEvents();
                EXPECT_TRUE(stop.reached());
                if (way == Way::Close) {
                    EXPECT_FALSE(window.isVisible()) << "closed once the job had returned";
                }
                // The job's line went; what stays says the job stopped. The
                // end hands nothing over: the line stays the job's own.
                ASSERT_FALSE(lines.isEmpty());
                EXPECT_TRUE(lines.first().endsWith("% (Esc stops)")) << lines.first().toStdString();
                if (way == Way::End) {
                    EXPECT_TRUE(lines.last().endsWith("% (Esc stops)")) << lines.last().toStdString();
                    EXPECT_FALSE(ui::jobsRunning());
                    ui::resetProgramEnd();
                } else {
                    EXPECT_EQ(lines.last(), job.stoppedLine);
                }

                const auto dataAfter = filesIn(data);
                const auto driveAfter = filesIn(drive);
                EXPECT_FALSE(QFileInfo::exists(inData(".unfinished-targets")));
                EXPECT_EQ(namesOf(dataAfter), namesOf(dataBefore));
                EXPECT_EQ(namesOf(driveAfter), namesOf(driveBefore));
                EXPECT_TRUE(dataAfter == dataBefore) << "a file of the data folder changed";
                EXPECT_TRUE(driveAfter == driveBefore) << "a file on the drive changed";
                if (!job.damaged) {
                    const Contents now = contentsOf(inData("Rabbits.mdb"));
                    EXPECT_EQ(now.check, "ok");
                    EXPECT_EQ(now.animals.size(), kAnimals);
                }
            }
        }
    }
}

// A stop asked for once the registers are being replaced lets the job run
// to its end, which it says as any end: an export done is done (its
// summary, and the window closes); an import done leaves no record of
// unfinished work; an import that fails after the stop says so and, once
// said, leaves no record either.
TEST_F(DbJobs, AStopDuringTheReplacementIsSaidAsTheEndTheJobReached)
{
    const struct {
        const char* name;
        const char* at;  // the step where Esc comes
        bool import;
        bool failing;    // Cavies cannot be replaced
        bool done;
        const char* said;
    } cases[] = {
        {"export", "replace", false, false, true, "have been exported"},
        {"import", "replace Rabbits.mdb", true, false, true, "have been imported"},
        {"failing import", "keep Rabbits.mdb", true, true, false, "No database has been imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : {data, drive})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs |
                                                              QDir::NoDotAndDotDot))
                QDir(QDir(folder).filePath(name)).removeRecursively() || QFile::remove(QDir(folder).filePath(name));
        makeDatabase(inData("Rabbits.mdb"), 5);
        makeDatabase(inData("Cavies.mdb"), 5);
        makeDatabase(onDrive("Rabbits.mdb"), 9);
        makeDatabase(onDrive("Cavies.mdb"), 9);
        if (c.failing) {
            ASSERT_TRUE(QDir().mkdir(inData("Cavies.mdb-journal")));
        }
        QWidget window;
        window.show();
        // Esc once the job has passed its last stop: at the rename stage
        // (an export's "replace" is the last look; the rename follows at once).
        StopAt stop(window, Way::Esc, c.at);
        bool stopAsked = false;
        if (c.import)
            ImportExport::setStepHook([&](const QString& s) { stop(s); });
        else
            os::setReplacementCheckHook([&](const QString&) {
                if (!stopAsked) {
                    stopAsked = true;
                    stop(QStringLiteral("replace"));
                }
            });
        test::ScriptedMessageService msgs;
        if (c.import)
            msgs.expectBox(yesTo("will be imported"));
        msgs.expectBox(test::containing(c.said));
        const bool done = c.import ? test::importNow(drive, {"Rabbits", "Cavies"}, data, &window)
                                   : test::exportNow(drive, {"Rabbits", "Cavies"}, data, &window);
        msgs.verify();
        ImportExport::setStepHook({});
        os::setReplacementCheckHook({});
        EXPECT_TRUE(stop.reached());
        EXPECT_EQ(done, c.done);
        EXPECT_FALSE(QFile::exists(inData(".import-unfinished")));
        if (c.import)
            EXPECT_EQ(contentsOf(inData("Rabbits.mdb")).animals.size(), c.done ? 9 : 5);
        else
            EXPECT_EQ(contentsOf(onDrive("Cavies.mdb")).animals.size(), 5);
    }
}

// ---- a register put back ------------------------------------------------------

// A register that a crash left with a hot journal (uncommitted animals in
// its file, the old pages in the journal) is replaced by an import whose next
// register is refused: the register put back is the one that was there, its
// journal with it, so that it reads as it did before: sound, without the
// crash's animals.
TEST_F(DbJobs, AnImportThatFailsPutsARegisterBackWithItsHotJournal)
{
    makeDatabase(inData("Rabbits.mdb"), 7);
    const Contents committed = contentsOf(inData("Rabbits.mdb"));
    test::leaveHotJournal(inData("Rabbits.mdb"), 50);
    const QByteArray file = test::fileBytes(inData("Rabbits.mdb"));
    const QByteArray journal = test::fileBytes(inData("Rabbits.mdb-journal"));
    ASSERT_FALSE(journal.isEmpty());
    makeDatabase(inData("Cavies.mdb"), 3);
    // Cavies cannot be replaced: something that is no journal of the
    // program's own lies where its journal would be.
    ASSERT_TRUE(QDir().mkdir(inData("Cavies.mdb-journal")));
    makeDatabase(onDrive("Rabbits.mdb"), 20);
    makeDatabase(onDrive("Cavies.mdb"), 20);

    QStringList steps;
    ImportExport::setStepHook([&](const QString& s) { steps << s; });
    test::ScriptedMessageService msgs;
    msgs.expectBox(yesTo("will be imported"));
    msgs.expectBox(test::containing("No database has been imported: the databases on this computer are as they were.",
                                    "Error Importing Database"));
    QWidget window;
    EXPECT_FALSE(test::importNow(drive, {"Rabbits", "Cavies"}, data, &window));
    msgs.verify();
    ImportExport::setStepHook({});
    ASSERT_TRUE(steps.contains("put back Rabbits.mdb")) << steps.join(", ").toStdString();

    EXPECT_EQ(test::fileBytes(inData("Rabbits.mdb")), file);
    EXPECT_EQ(test::fileBytes(inData("Rabbits.mdb-journal")), journal);
    EXPECT_EQ(contentsOf(inData("Rabbits.mdb")), committed);
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Cavies.mdb", "Rabbits.mdb"}));
}

// A restore or an import that goes its whole way over a register with a hot
// journal: the journal belonged to the file replaced and goes with it, never
// rolled into the new register, and nothing of it is left.
TEST_F(DbJobs, ARegisterReplacedWholeLeavesItsOldJournalBehindNowhere)
{
    struct Case {
        const char* job;
        std::function<void(test::ScriptedMessageService&)> run;
    };
    const Case cases[] = {
        {"restore",
         [&](test::ScriptedMessageService& msgs) {
             makeDatabase(inData("Rabbits_1.mdb"), 20);
             settings::SaveSetting("Vantor", "Rabbits", "Backup 1", "Rabbits_1.mdb - 01/02/2025 10:00");
             msgs.expectBox(yesTo("Restore Database"));
             msgs.expectBox(yesTo("This Backup will overwrite"));
             const QList<DatabaseUtil::RestoreEntry> list = DatabaseUtil::Restore_List("Rabbits", QString());
             ASSERT_EQ(list.size(), 1);
             QWidget window;
             EXPECT_EQ(test::restoreNow("Rabbits", list.first(), {}, &window),
                       DatabaseUtil::RestoreOutcome::Restored);
             QFile::remove(inData("Rabbits_1.mdb"));
         }},
        {"import",
         [&](test::ScriptedMessageService& msgs) {
             makeDatabase(onDrive("Rabbits.mdb"), 20);
             msgs.expectBox(yesTo("will be imported"));
             msgs.expectBox(test::containing("have been imported", "Database(s) Imported"));
             QWidget window;
             EXPECT_TRUE(test::importNow(drive, {"Rabbits"}, data, &window));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(data).filePath(name));
        makeDatabase(inData("Rabbits.mdb"), 7);
        test::leaveHotJournal(inData("Rabbits.mdb"), 50);
        {
            test::ScriptedMessageService msgs;
            c.run(msgs);
            msgs.verify();
        }
        const Contents now = contentsOf(inData("Rabbits.mdb"));
        EXPECT_EQ(now.check, "ok");
        EXPECT_EQ(now.animals.size(), 20);
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"Rabbits.mdb"}));
    }
}

// A run stopped (killed) between the steps of an import that keeps a
// register with a hot journal: the next start finds the register as it was,
// its journal beside it, or the import's; a kept register it names reads as
// the register did.
TEST_F(DbJobs, TheStartAfterAnImportStoppedHalfWayGivesTheJournalBack)
{
    struct State {
        const char* name;
        bool registerIsKept;   // the kept file is still the register (a second name)
    };
    const State states[] = {{"kept, journal moved", true}, {"put back, journal not yet", false}};
    for (const State& st : states) {
        SCOPED_TRACE(st.name);
        for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(data).filePath(name));
        makeDatabase(inData("Rabbits.mdb"), 7);
        const Contents committed = contentsOf(inData("Rabbits.mdb"));
        test::leaveHotJournal(inData("Rabbits.mdb"), 50);
        const QByteArray file = test::fileBytes(inData("Rabbits.mdb"));
        const QByteArray journal = test::fileBytes(inData("Rabbits.mdb-journal"));
        const QString kept = inData("C_Rabbits_1.mdb");
        // The record an import writes, and the files as the run left them.
        {
            QFile record(inData(".import-unfinished"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write("vantor import\nRabbits.mdb\t" + QFile::encodeName(inData("Rabbits.mdb")).toPercentEncoding("/") +
                         "\t" + QFile::encodeName(kept).toPercentEncoding("/") + "\n");
        }
        if (st.registerIsKept) {
            ASSERT_EQ(::link(QFile::encodeName(inData("Rabbits.mdb")).constData(), QFile::encodeName(kept).constData()),
                      0);
        }
        ASSERT_TRUE(QFile::rename(inData("Rabbits.mdb-journal"), kept + "-journal"));

        EXPECT_EQ(ImportExport::Finish_Interrupted_Import(data), QString());
        EXPECT_EQ(test::fileBytes(inData("Rabbits.mdb")), file);
        EXPECT_EQ(test::fileBytes(inData("Rabbits.mdb-journal")), journal);
        EXPECT_EQ(contentsOf(inData("Rabbits.mdb")), committed);
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"Rabbits.mdb"}));
    }
}

}  // namespace
}  // namespace vantor::admin
