#include "admin/Archiving.h"
#include "admin/FmArchive.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "support/DataFixture.h"
#include "support/HangGuard.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <limits>
#include <chrono>
#include <thread>

using namespace vantor;
using vantor::admin::FmArchive;
using vantor::admin::Archiving::StatusEntry;
namespace Archiving = vantor::admin::Archiving;

namespace {

class ArchiveTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        DataHolding& d = data();
        openStockData({&d.Parent, &d.StockUtil, &d.Stock});
    }

    // Adds an animal; a null status is written as SQL NULL.
    qint64 add(const QVariant& status, const QString& archive)
    {
        db->exec(QStringLiteral("INSERT INTO Stock (Name, Status, Archive) VALUES ('x', ?1, ?2)"), {status, archive});
        return db->lastInsertRowId();
    }
    QString archiveOf(qint64 number)
    {
        return db->scalar(QStringLiteral("SELECT Archive FROM Stock WHERE \"Number\" = ?1"), {number}).toString();
    }
    QList<QVariantList> allRows() { return db->query(QStringLiteral("SELECT * FROM Stock ORDER BY \"Number\"")).rows(); }
};

// Runs `action` on the windows' thread and waits there (on the job's
// thread) until it has run: a stop asked at a known step of the job.
void onWindowsThread(const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            action();
            done = true;
        },
        Qt::QueuedConnection);
    test::waitOnThisThread([&] { return done.load(); });
}

// Waits (the event loop running) until the window's job has returned and
// its end has been handed over.
bool jobEnded(const QWidget& window)
{
    return QTest::qWaitFor([&] { return !ui::jobRunningFor(&window); }, 60000);
}

}  // namespace

TEST_F(ArchiveTest, StatusListGroupsWithoutCaseInIndexOrderAndTicksByFirstAnimal)
{
    add("sold", "Yes");          // first of its group: ticked, spelled "sold"
    add("SOLD", "No");
    add("Breeding", "No");       // first not archived: not ticked
    add("breeding", "Yes");
    add("Élevage", "No");        // letters outside ASCII join their group too
    add("élevage", "Yes");
    add("Dead", "yes");          // only exactly "Yes" ticks
    add("1", "Yes");             // at or before "1": never offered
    add("", "Yes");
    add("0 culled", "Yes");
    add(QVariant(), "Yes");      // no status
    add("10 weeks", "Yes");      // after "1": offered

    const QList<StatusEntry> expected = {
        {"10 weeks", true}, {"Breeding", false}, {"Dead", false}, {"sold", true}, {"Élevage", false}};
    EXPECT_EQ(Archiving::Load_Status_List(*db), expected);
}

TEST_F(ArchiveTest, EmptyRegisterAndRegisterWithoutOfferedStatusGiveEmptyList)
{
    EXPECT_TRUE(Archiving::Load_Status_List(*db).isEmpty());
    add("", "No");
    add("1", "No");
    add(QVariant(), "No");
    EXPECT_TRUE(Archiving::Load_Status_List(*db).isEmpty());
}

TEST_F(ArchiveTest, ApplyWritesEveryAnimalFromTheTicksAndLeavesOthers)
{
    const qint64 sold1 = add("Sold", "No");
    const qint64 sold2 = add("SOLD", "No");
    const qint64 sold3 = add("sold", "Yes");
    const qint64 stud1 = add("Stud", "Yes");  // pre-ticked status unticked: back to current stock
    const qint64 stud2 = add("stud", "Yes");
    const qint64 elev = add("élevage", "No");
    const qint64 one = add("1", "Yes");
    const qint64 blank = add("", "Yes");
    const qint64 none = add(QVariant(), "Yes");
    const qint64 other = add("Pet", "Yes");   // no entry in the list given: kept

    std::vector<int> seen;
    const int written = Archiving::Apply_Archive_Status(
        *db, {{"sold", true}, {"STUD", false}, {"Élevage", true}}, [&](int p) { seen.push_back(p); });

    EXPECT_EQ(written, 5);  // the animals whose flag changed (sold3 already had "Yes")
    for (qint64 n : {sold1, sold2, sold3, elev})
        EXPECT_EQ(archiveOf(n), "Yes") << n;
    for (qint64 n : {stud1, stud2})
        EXPECT_EQ(archiveOf(n), "No") << n;
    for (qint64 n : {one, blank, none, other})
        EXPECT_EQ(archiveOf(n), "Yes") << n;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(ArchiveTest, OkWithNothingChangedArchivesAllAnimalsOfAStatusWhoseFirstIsArchived)
{
    const qint64 a = add("Sold", "Yes");
    const qint64 b = add("Sold", "No");
    const qint64 c = add("Show", "No");
    const qint64 d = add("Show", "Yes");
    Archiving::Apply_Archive_Status(*db, Archiving::Load_Status_List(*db));
    EXPECT_EQ(archiveOf(a), "Yes");
    EXPECT_EQ(archiveOf(b), "Yes");
    EXPECT_EQ(archiveOf(c), "No");
    EXPECT_EQ(archiveOf(d), "No");
}

TEST_F(ArchiveTest, FailureOnOneStatusChangesNoAnimal)
{
    const qint64 a = add("Alpha", "No");
    const qint64 z = add("Zulu", "No");
    // A status whose rows cannot be written, reached after others were.
    db->exec(QStringLiteral(
        "CREATE TRIGGER NoWrite BEFORE UPDATE OF Archive ON Stock WHEN NEW.Status = 'Zulu' "
        "BEGIN SELECT RAISE(ABORT, 'record is locked'); END"));
    EXPECT_THROW(Archiving::Apply_Archive_Status(*db, {{"Alpha", true}, {"Zulu", true}}), db::DbError);
    EXPECT_EQ(archiveOf(a), "No");
    EXPECT_EQ(archiveOf(z), "No");
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(ArchiveTest, WindowListsTicksAndArchivesOnOk)
{
    const qint64 a = add("Sold", "Yes");
    const qint64 b = add("Stud", "No");
    const qint64 c = add("Young", "No");
    FmArchive window;
    EXPECT_EQ(window.windowTitle(), "Automatic Status Archive");
    EXPECT_EQ(window.size(), QSize(9480 / 15, 6795 / 15));
    EXPECT_EQ(window.CmdUpdate->text(), "&Ok");
    EXPECT_EQ(window.CmdUpdate->toolTip(), "Update archive status");
    EXPECT_TRUE(window.CmdUpdate->isDefault());
    EXPECT_EQ(window.CmdNACancel->text(), "&Cancel");
    EXPECT_EQ(window.CmdNACancel->toolTip(), "Cancel archive ");
    EXPECT_EQ(window.FraInstructions->title(), "Instructions");
    EXPECT_EQ(window.FraUpdating->title(), "Updating");
    EXPECT_TRUE(window.FraUpdating->isHidden());
    EXPECT_EQ(window.property("HelpContextID").toInt(), 140);

    ASSERT_EQ(window.LstStatus->count(), 3);
    EXPECT_EQ(window.LstStatus->item(0)->text(), "Sold");
    EXPECT_EQ(window.LstStatus->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(window.LstStatus->item(1)->checkState(), Qt::Unchecked);

    test::ScriptedMessageService msgs;  // no box expected
    EXPECT_FALSE(window.Form_Activate());
    window.LstStatus->item(0)->setCheckState(Qt::Unchecked);  // untick Sold
    window.LstStatus->item(1)->setCheckState(Qt::Checked);    // tick Stud
    window.CmdUpdate->click();
    ASSERT_TRUE(jobEnded(window));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(archiveOf(a), "No");
    EXPECT_EQ(archiveOf(b), "Yes");
    EXPECT_EQ(archiveOf(c), "No");
}

TEST_F(ArchiveTest, WindowCancelWritesNothing)
{
    const qint64 a = add("Sold", "No");
    const qint64 b = add("Sold", "Yes");
    FmArchive window;
    window.LstStatus->item(0)->setCheckState(Qt::Checked);
    window.CmdNACancel->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(archiveOf(a), "No");
    EXPECT_EQ(archiveOf(b), "Yes");
}

TEST_F(ArchiveTest, WindowOnEmptyListSaysSoAndCloses)
{
    add("", "No");
    FmArchive window;
    test::ScriptedMessageService msgs;
    msgs.expect("No animals with a Status have been entered", ui::vbInformation, "No Stock Entered");
    EXPECT_TRUE(window.Form_Activate());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(ArchiveTest, WindowReportsAFailedUpdateAndStaysOpen)
{
    const qint64 a = add("Sold", "No");
    db->exec(QStringLiteral(
        "CREATE TRIGGER NoWrite BEFORE UPDATE OF Archive ON Stock "
        "BEGIN SELECT RAISE(ABORT, 'record is locked'); END"));
    FmArchive window;
    window.LstStatus->item(0)->setCheckState(Qt::Checked);
    test::ScriptedMessageService msgs;
    test::ScriptedMessageService::Box box;
    box.textContains = QStringLiteral("No animal has been changed.");
    box.title = QStringLiteral("Automatic Status Archive");
    box.icon = ui::vbCritical;
    msgs.expectBox(box);
    EXPECT_TRUE(window.Apply_Archive_Status());
    ASSERT_TRUE(jobEnded(window));
    msgs.verify();
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(archiveOf(a), "No");
}

TEST_F(ArchiveTest, WindowRegisteredWithTheLauncher)
{
    FmArchive::registerWindow();
    EXPECT_TRUE(ui::WindowRegistry::has("FmArchive"));
    test::ScriptedWindowLauncher launcher;
    QString title;
    launcher.onShow("FmArchive", [&](QDialog* w) {
        title = w ? w->windowTitle() : QString();
        return int(QDialog::Rejected);
    });
    ui::ShowModal("FmArchive");
    EXPECT_EQ(title, "Automatic Status Archive");
}

// Adds `animals` animals numbered from `first` on, every second one "Sold"
// and the others "Stud", none archived.
void addAnimals(db::Database& db, qint64 first, qint64 animals)
{
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?2) "
                           "INSERT INTO Stock (\"Number\", Name, Status, Archive, Breeder, Notes) "
                           "SELECT ?1 + i, 'Doe ' || i, CASE i % 2 WHEN 0 THEN 'Sold' ELSE 'Stud' END, 'No', "
                           "'Breeder ' || (i % 300), hex(randomblob(30)) FROM n"),
            {first, animals});
}

// The archive is written beside the window: the window is busy meanwhile,
// its bar moves, and the register gets its flags in one transaction.
TEST_F(ArchiveTest, WindowWritesBesideItselfWhileBusyAndItsBarMoves)
{
    addAnimals(*db, 1, 5000);
    FmArchive window;
    window.show();
    for (int i = 0; i < window.LstStatus->count(); ++i)
        window.LstStatus->item(i)->setCheckState(Qt::Checked);
    std::thread::id writer;
    bool busy = false;
    QList<int> bar;
    Archiving::setArchiveStepHook([&](int step, int) {
        writer = std::this_thread::get_id();
        onWindowsThread([&] {
            busy = busy || !window.isEnabled();
            bar << window.PbUpdate->value();
        });
        // The bar follows on the next tick of the job's line.
        if (step > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    QTest::mouseClick(window.CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(jobEnded(window));
    Archiving::setArchiveStepHook({});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_TRUE(busy);
    ASSERT_EQ(bar.size(), 4);  // three blocks of animals, then the commit
    EXPECT_EQ(bar.front(), 0);
    EXPECT_GT(bar.back(), bar.front());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM Stock WHERE Archive = 'Yes'")).toInt(), 5000);
}

// Numbers far apart, up to the largest a 64-bit number holds: every animal
// gets its flag, at once, and the count of those written is right.
TEST_F(ArchiveTest, NumbersFarApartAreAllWrittenAtOnce)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    const QList<QList<qint64>> registers = {
        {1, qint64(1) << 45},
        {1, 10'000'000'000},
        {1, 2, 3, largest - 1, largest},
        {7, 8, 9'000'000'000'000'000'000},
    };
    for (const QList<qint64>& numbers : registers) {
        SCOPED_TRACE(numbers.last());
        db->exec(QStringLiteral("DELETE FROM Stock"));
        for (const qint64 number : numbers)
            db->exec(QStringLiteral("INSERT INTO Stock (\"Number\", Name, Status, Archive) VALUES (?1, 'x', 'Sold', 'No')"),
                     {number});
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(Archiving::Apply_Archive_Status(*db, {{"Sold", true}}), numbers.size());
        // Only a walk over every number between them would take this long.
        EXPECT_LT(took.elapsed(), test::kHangMs);
        for (const qint64 number : numbers)
            EXPECT_EQ(archiveOf(number), "Yes") << number;
    }
    // Blocks that end on the last animal and blocks that end short of it.
    for (const qint64 animals : {2000, 4000, 4001}) {
        db->exec(QStringLiteral("DELETE FROM Stock"));
        addAnimals(*db, 1'000'000'000'000, animals);
        EXPECT_EQ(Archiving::Apply_Archive_Status(*db, {{"Sold", true}, {"Stud", true}}), animals);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM Stock WHERE Archive = 'Yes'")).toLongLong(),
                  animals);
    }
}

// Esc, the window's close and the program's end stop the archive at its
// first block, in the middle and before its commit: the register is as it
// was, and only the close ends the window (the end leaves it to the
// program's unload, and hands the window nothing).
TEST_F(ArchiveTest, AStoppedArchiveLeavesTheRegisterAsItWas)
{
    addAnimals(*db, 1, 5000);
    const QList<QVariantList> before = allRows();
    enum class By { Esc, Close, End };
    constexpr int kLast = -1;  // before the commit
    const struct {
        By by;
        int step;
    } cases[] = {{By::Esc, 0}, {By::Esc, 1}, {By::Esc, kLast},        {By::Close, 0}, {By::Close, 1},
                 {By::Close, kLast}, {By::End, 0}, {By::End, 1}, {By::End, kLast}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "by " << int(c.by) << " at step " << c.step);
        FmArchive window;
        window.show();
        for (int i = 0; i < window.LstStatus->count(); ++i)
            window.LstStatus->item(i)->setCheckState(Qt::Checked);
        int stoppedAt = -2;
        Archiving::setArchiveStepHook([&](int step, int steps) {
            if (step != (c.step == kLast ? steps : c.step))
                return;
            stoppedAt = step;
            onWindowsThread([&] {
                switch (c.by) {
                case By::Esc: {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(&window, &press);
                    break;
                }
                case By::Close:
                    window.close();
                    break;
                case By::End:
                    ui::requestProgramEnd(0);
                    break;
                }
            });
        });
        QTest::mouseClick(window.CmdUpdate, Qt::LeftButton);
        ASSERT_TRUE(jobEnded(window));
        Archiving::setArchiveStepHook({});
        QCoreApplication::processEvents();  // what was put off: the close, the end

        EXPECT_EQ(stoppedAt, c.step == kLast ? 3 : c.step);
        EXPECT_NE(window.result(), QDialog::Accepted);
        EXPECT_EQ(db->integrityCheck(), "ok");
        EXPECT_EQ(allRows(), before);
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(window.isVisible(), c.by != By::Close);
        EXPECT_EQ(ui::programEnding(), c.by == By::End);
        EXPECT_FALSE(ui::jobsRunning());
        ui::resetProgramEnd();
        if (c.by == By::Esc) {
            EXPECT_TRUE(window.isEnabled());
            EXPECT_TRUE(window.FraUpdating->isHidden());
            EXPECT_EQ(window.sbStatus->currentMessage(), "Stopped: no animal has been changed");
        }
    }
    // Once stopped, the archive can be written all the same.
    FmArchive window;
    window.show();
    window.LstStatus->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(window.CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(jobEnded(window));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(archiveOf(1), "Yes");
}

// On a register where the archive takes seconds, a stop at the first
// block, in the middle and before the commit comes through: the job has
// returned, the register's file is as it was (how soon is measured by
// BM_ArchiveStop).
TEST_F(ArchiveTest, AStopOnALargeRegisterComesThrough)
{
    addAnimals(*db, 1, 300000);
    const QString file = db->path();
    const QByteArray before = test::fileBytes(file);
    enum class By { Esc, Close, End };
    constexpr int kMiddle = -2, kLast = -1;
    const struct {
        By by;
        int step;
    } cases[] = {{By::Esc, 0}, {By::Esc, kMiddle}, {By::Esc, kLast}, {By::Close, kMiddle}, {By::End, kLast}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "by " << int(c.by) << " at step " << c.step);
        FmArchive window;
        window.show();
        for (int i = 0; i < window.LstStatus->count(); ++i)
            window.LstStatus->item(i)->setCheckState(Qt::Checked);
        QElapsedTimer sinceStop;
        Archiving::setArchiveStepHook([&](int step, int steps) {
            if (step != (c.step == kLast ? steps : c.step == kMiddle ? steps / 2 : c.step))
                return;
            onWindowsThread([&] {
                sinceStop.start();
                switch (c.by) {
                case By::Esc:
                    QTest::keyClick(&window, Qt::Key_Escape);
                    break;
                case By::Close:
                    window.close();
                    break;
                case By::End:
                    ui::requestProgramEnd(0);
                    break;
                }
            });
        });
        QTest::mouseClick(window.CmdUpdate, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::jobRunningFor(&window); }, 60000));
        const qint64 took = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        Archiving::setArchiveStepHook({});
        QCoreApplication::processEvents();
        std::printf("stopped in %lld ms\n", took);
        EXPECT_GE(took, 0) << "the stop never came";
        EXPECT_NE(window.result(), QDialog::Accepted);
        EXPECT_TRUE(test::fileBytes(file) == before) << "the register changed";
        ui::resetProgramEnd();
    }
    auto check = db::Database::open(file, true);
    EXPECT_EQ(check->integrityCheck(), "ok");
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT count(*) FROM Stock WHERE Archive = 'Yes'")).toInt(), 0);
}

// A stop asked while a statement runs breaks it off: nothing is changed.
TEST_F(ArchiveTest, AStopDuringAStatementRollsBackEverything)
{
    addAnimals(*db, 1, 1500);
    const QList<QVariantList> before = allRows();
    // The stop is asked by the first animal written: all animals are in
    // one block, so only a look within the statement can see it.
    std::atomic<bool> stop{false};
    ASSERT_EQ(sqlite3_create_function(
                  db->handle(), "ask_stop", 0, SQLITE_UTF8, &stop,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      static_cast<std::atomic<bool>*>(sqlite3_user_data(context))->store(true);
                      sqlite3_result_null(context);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    db->exec(QStringLiteral("CREATE TEMP TRIGGER AskStop BEFORE UPDATE OF Archive ON main.Stock "
                            "BEGIN SELECT ask_stop(); END"));
    EXPECT_EQ(Archiving::Apply_Archive_Status(*db, {{"Sold", true}, {"Stud", true}}, {}, &stop), -1);
    EXPECT_TRUE(stop);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(allRows(), before);
    // Without a stop the same connection writes them all.
    db->exec(QStringLiteral("DROP TRIGGER temp.AskStop"));
    stop = false;
    EXPECT_EQ(Archiving::Apply_Archive_Status(*db, {{"Sold", true}, {"Stud", true}}, {}, &stop), 1500);
}
