#include "admin/Archiving.h"
#include "admin/FmArchive.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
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
    for (int i = 0; i < 10000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    EXPECT_FALSE(window.Apply_Archive_Status());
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

// The archive is written beside the window: the window is busy meanwhile,
// its bar moves, and the register gets its flags in one transaction.
TEST_F(ArchiveTest, WindowWritesBesideItselfWhileBusyAndItsBarMoves)
{
    for (qint64 number : {1, 2, 15000, 25000})
        db->exec(QStringLiteral("INSERT INTO Stock (\"Number\", Name, Status, Archive) VALUES (?1, 'x', 'Sold', 'No')"),
                 {number});
    FmArchive window;
    window.show();
    window.LstStatus->item(0)->setCheckState(Qt::Checked);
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
    Archiving::setArchiveStepHook({});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_TRUE(busy);
    ASSERT_EQ(bar.size(), 4);  // three blocks of numbers, then the commit
    EXPECT_EQ(bar.front(), 0);
    EXPECT_GT(bar.back(), bar.front());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM Stock WHERE Archive = 'Yes'")).toInt(), 4);
}

// Esc, the window's close and the program's end stop the archive at its
// first block, in the middle and before its commit: the register is as it
// was, and only the close ends the window.
TEST_F(ArchiveTest, AStoppedArchiveLeavesTheRegisterAsItWas)
{
    for (qint64 number : {1, 2, 15000, 15001, 25000})
        db->exec(QStringLiteral("INSERT INTO Stock (\"Number\", Name, Status, Archive) VALUES (?1, 'x', ?2, 'No')"),
                 {number, number % 2 ? QStringLiteral("Sold") : QStringLiteral("Stud")});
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
        int ends = 0;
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
                    EXPECT_TRUE(ui::endAfterJobs([&] { ++ends; }));
                    break;
                }
            });
        });
        QTest::mouseClick(window.CmdUpdate, Qt::LeftButton);
        Archiving::setArchiveStepHook({});
        QCoreApplication::processEvents();  // what was put off: the close, the end

        EXPECT_EQ(stoppedAt, c.step == kLast ? 3 : c.step);
        EXPECT_NE(window.result(), QDialog::Accepted);
        EXPECT_EQ(db->integrityCheck(), "ok");
        EXPECT_EQ(allRows(), before);
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(window.isVisible(), c.by != By::Close);
        EXPECT_EQ(ends, c.by == By::End ? 1 : 0);
        EXPECT_FALSE(ui::jobsRunning());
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
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(archiveOf(1), "Yes");
}

// A stop asked while a statement runs breaks it off: nothing is changed.
TEST_F(ArchiveTest, AStopDuringAStatementRollsBackEverything)
{
    for (int i = 0; i < 3000; ++i)
        add(i % 2 ? "Sold" : "Stud", "No");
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
    EXPECT_EQ(Archiving::Apply_Archive_Status(*db, {{"Sold", true}, {"Stud", true}}, {}, &stop), 3000);
}
