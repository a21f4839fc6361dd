#include "GeneticsDb.h"

#include "genetics/FmGenCheck.h"
#include "genetics/GeneticCheck.h"
#include "platform/ui/LongJob.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;

namespace {

class GenCheck : public GeneticsDbTest {
protected:
    vantor::test::ScriptedMessageService msgs;
    vantor::test::ScriptedWindowLauncher launcher;

    // The walk started, as "&Run" starts it, and waited for: its steps run
    // beside this thread and its questions come from the event loop.
    int check(FmGenCheck& w)
    {
        EXPECT_TRUE(w.Run_Genetic_Check());
        waitForEnd(w);
        return w.lastResult().done;
    }
    static void waitForEnd(FmGenCheck& w) { EXPECT_TRUE(spinUntil([&w] { return !w.walking(); })); }
    // A question is put on the windows' thread, between two steps.
    static void expectBetweenSteps(FmGenCheck& w)
    {
        EXPECT_FALSE(ui::jobRunningFor(&w));
        EXPECT_TRUE(w.walking());
        EXPECT_FALSE(w.CmdCheck->isEnabled());
        EXPECT_EQ(w.CmdCancel->text(), "&Stop");
    }
};

}  // namespace

TEST_F(GenCheck, EmptyRegisterDoesNothing)
{
    FmGenCheck w;
    EXPECT_EQ(check(w), 0);
    EXPECT_EQ(w.lastResult().total, 0);
    EXPECT_TRUE(w.LblStockName->text().isEmpty());
    EXPECT_TRUE(w.CmdCheck->isEnabled());
}

TEST_F(GenCheck, CodesEveryAnimalAndAsksOncePerUnknownColour)
{
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Jet");
    const long kit = animal("C Kit", "", buck, 999, "Jet");
    const long blank = animal("D Blank", "", 0, 0, "");
    QStringList asked;
    FmGenCheck w;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        expectBetweenSteps(w);
        asked << geneticsState().MatchColourText;
        geneticsState().MatchColourText = "Blue";
        geneticsState().SaveColourMatch = true;
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(check(w), 4);
    EXPECT_EQ(asked, QStringList({"Jet"}));  // the map answers for the kit
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_EQ(genesOf(doe), QStringList({"1:3,3", "2:1,0", "4:2,2"}));
    // The kit: Blue, and aa from the sire homozygous a.
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,0", "4:2,2"}));
    EXPECT_TRUE(genesOf(blank).isEmpty());
    // The last animal's labels stay; a parentless one shows blanks.
    EXPECT_EQ(w.LblStockName->text(), "D Blank");
    EXPECT_EQ(w.lblSireName->text(), "");
    EXPECT_TRUE(w.CmdCheck->isEnabled());
    EXPECT_EQ(w.CmdCancel->text(), "&Cancel");
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(GenCheck, StopDuringAQuestionEndsTheWalkAfterThatAnimal)
{
    for (int i = 0; i < 5; ++i)
        animal(QString("Animal %1").arg(i), "", 0, 0, "Mystery");
    FmGenCheck w;
    int shown = 0;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        expectBetweenSteps(w);
        if (++shown == 2)
            w.reject();  // Esc while the question is up: stop after this animal
        geneticsState().MatchColourText = "Black";
        return int(QDialog::Accepted);
    });
    msgs.expect("The check was stopped after 2 of 5 animals.", ui::vbInformation, "Automatic Genetic Check");
    EXPECT_EQ(check(w), 2);
    const long coded = db->scalar("SELECT count(DISTINCT StockNo) FROM Genes").toLongLong();
    EXPECT_EQ(coded, 2);
    EXPECT_FALSE(w.walking());
}

TEST_F(GenCheck, NoWriteLockIsHeldWhileTheUserIsAsked)
{
    // The first animal is coded silently and the third from its parent, so
    // the question comes with saves done before it and more to come after.
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Mystery");
    const long kit = animal("C Kit", "", buck, doe, "Black");

    // Another program writing to the file while the question waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db->path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    int asked = 0;
    int otherWrite = -1;
    bool jobRan = true;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        ++asked;
        jobRan = ui::jobsRunning();
        otherWrite = sqlite3_exec(other, "UPDATE Stock SET Notes = 'seen' WHERE Name = 'A Buck'", nullptr, nullptr, nullptr);
        geneticsState().MatchColourText = "Chocolate";
        return int(QDialog::Accepted);
    });

    FmGenCheck w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    vantor::test::pressOn(w, Qt::Key_Return);  // "&Run", the default button
    waitForEnd(w);
    sqlite3_close(other);

    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(jobRan) << "a step ran while the question was shown";
    EXPECT_EQ(otherWrite, SQLITE_OK) << "the file was locked while the question was shown";
    // What was saved before the question and after it is all there.
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_EQ(genesOf(doe), QStringList({"1:3,3", "2:2,2", "4:1,0"}));
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,2", "4:1,0"}));
    EXPECT_EQ(db->scalar("SELECT Notes FROM Stock WHERE \"Number\" = ?", {qlonglong(buck)}).toString(), "seen");
    EXPECT_EQ(w.LblStockName->text(), "C Kit");
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(GenCheck, FailureAfterAQuestionKeepsEverySaveWhole)
{
    // The second animal's save after the question fails: the first animal,
    // committed before the question, stays; the second has no half-written
    // genes and the walk says where it stopped.
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Mystery");
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        db->exec("CREATE TRIGGER NoBrown BEFORE INSERT ON Genes WHEN NEW.Id = 4 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        geneticsState().MatchColourText = "Chocolate";
        return int(QDialog::Accepted);
    });
    msgs.expectBox(vantor::test::containing("The check stopped after 1 of 2 animals.", std::nullopt, ui::vbCritical));
    FmGenCheck w;
    EXPECT_EQ(check(w), 1);
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_TRUE(genesOf(doe).isEmpty());
    EXPECT_EQ(genoTypeOf(doe), "");
    EXPECT_FALSE(db->inTransaction());
}


namespace {

// Another program's connection to the register, taking the write lock with
// a change of its own pending.
struct OtherProgram {
    sqlite3* h = nullptr;
    explicit OtherProgram(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // As any program sharing a file does, it waits a moment for a reader
        // to finish before its commit gives up.
        sqlite3_busy_timeout(h, 5000);
    }
    ~OtherProgram() { sqlite3_close(h); }
    int lock()
    {
        return sqlite3_exec(h, "BEGIN IMMEDIATE; UPDATE Stock SET Notes = 'other' WHERE Name = 'A Buck'", nullptr,
                            nullptr, nullptr);
    }
    int release() { return sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr); }
};

}  // namespace

// The register held busy by another program while the breeder answers the
// question, and let go within the wait every write has: the walk waits, the
// answer and the rest are saved, and the other program's change is kept.
TEST_F(GenCheck, AnAnswerWaitsForARegisterAnotherProgramHoldsBusy)
{
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Mystery");
    const long kit = animal("C Kit", "", buck, doe, "Black");
    std::thread other;
    int locked = -1;
    int released = -1;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        std::promise<void> taken;
        other = std::thread([&, path = db->path()] {
            OtherProgram p(path);
            locked = p.lock();
            taken.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            released = p.release();
        });
        taken.get_future().wait();
        geneticsState().MatchColourText = "Chocolate";
        return int(QDialog::Accepted);
    });
    FmGenCheck w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    vantor::test::pressOn(w, Qt::Key_Return);  // "&Run"
    waitForEnd(w);
    other.join();

    ASSERT_EQ(locked, SQLITE_OK);
    EXPECT_EQ(released, SQLITE_OK);
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_EQ(genesOf(doe), QStringList({"1:3,3", "2:2,2", "4:1,0"}));
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,2", "4:1,0"}));
    EXPECT_EQ(db->scalar("SELECT Notes FROM Stock WHERE \"Number\" = ?", {qlonglong(buck)}).toString(), "other");
    EXPECT_EQ(w.LblStockName->text(), "C Kit");
    EXPECT_FALSE(db->inTransaction());
}

// Held beyond the wait: the walk stops with a message that
// says what was saved and why, keeps every save made before the question and
// the answer the breeder asked to keep, and a second run finishes the work
// without asking again.
TEST_F(GenCheck, ARegisterHeldBusyBeyondTheWaitStopsTheCheckAndLosesNothing)
{
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Mystery");
    const long kit = animal("C Kit", "", buck, doe, "Black");
    OtherProgram other(db->path());
    int locked = -1;
    int asked = 0;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        ++asked;
        locked = other.lock();
        geneticsState().MatchColourText = "Chocolate";
        geneticsState().SaveColourMatch = true;
        return int(QDialog::Accepted);
    });
    msgs.expectBox(vantor::test::containing(
        "The check stopped after 1 of 3 animals. \"B Doe\" and the animals after it were not completed; the "
        "animals before it are saved.\r\n\r\nThe register is in use by another program and stayed in use "
        "beyond the wait. Run the check again when the other program has finished with it.\r\n\r\n",
        "Automatic Genetic Check", ui::vbCritical));
    FmGenCheck w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    vantor::test::pressOn(w, Qt::Key_Return);
    waitForEnd(w);
    msgs.verify();
    ASSERT_EQ(locked, SQLITE_OK);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.walking());
    EXPECT_TRUE(w.CmdCheck->isEnabled());
    EXPECT_FALSE(db->inTransaction());
    ASSERT_EQ(other.release(), SQLITE_OK);

    // The save before the question is there, nothing after it half-done,
    // the other program's change kept, and the answer remembered.
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_TRUE(genesOf(doe).isEmpty());
    EXPECT_TRUE(genesOf(kit).isEmpty());
    EXPECT_EQ(db->scalar("SELECT Notes FROM Stock WHERE \"Number\" = ?", {qlonglong(buck)}).toString(), "other");
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Genetics Map", "Mystery"), "Chocolate");

    vantor::test::pressOn(w, Qt::Key_Return);
    waitForEnd(w);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(genesOf(doe), QStringList({"1:3,3", "2:2,2", "4:1,0"}));
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,2", "4:1,0"}));
}

// The register held busy when the walk commits before a question: the batch
// in hand is rolled back whole, and the walk names the first animal that is
// not saved.
TEST_F(GenCheck, ABatchTheRegisterCannotTakeIsNamedFromItsFirstAnimal)
{
    animal("A Buck", "Buck", 0, 0, "Black");
    animal("B Doe", "Doe", 0, 0, "Mystery");
    // Another program reads all along, so the commit before the question
    // for the doe waits for it beyond the wait of every write.
    OtherProgram reader(db->path());
    ASSERT_EQ(sqlite3_exec(reader.h, "BEGIN; SELECT count(*) FROM Stock", nullptr, nullptr, nullptr), SQLITE_OK);
    int asked = 0;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        ++asked;
        return int(QDialog::Rejected);
    });
    msgs.expectBox(vantor::test::containing(
        "The check stopped after 0 of 2 animals. \"A Buck\" and the animals after it were not completed.",
        "Automatic Genetic Check", ui::vbCritical));
    FmGenCheck w;
    check(w);
    sqlite3_exec(reader.h, "COMMIT", nullptr, nullptr, nullptr);
    const GeneticCheckResult& r = w.lastResult();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(r.busy);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(r.stoppedAt, "A Buck");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Genes").toInt(), 0);
    EXPECT_FALSE(db->inTransaction());
}

// Esc aimed at the window, a click on "&Stop" and the window's close each
// stop a walk in the middle of a step: what was treated is committed, whole,
// and the message says how far the walk got (the close then closes the
// window).
TEST_F(GenCheck, EscStopAndCloseStopAWalkInTheMiddleOfAStep)
{
    constexpr int Animals = 4000;
    db->begin();
    for (int i = 0; i < Animals; ++i)
        animal(QString("Animal %1").arg(i, 4, 10, QChar('0')), i % 2 ? "Buck" : "Doe", 0, 0, "Black");
    db->commit();
    const std::pair<const char*, std::function<void(FmGenCheck&)>> stops[] = {
        {"Esc", [](FmGenCheck& w) { vantor::test::pressOn(w, Qt::Key_Escape); }},
        {"Stop", [](FmGenCheck& w) { QTest::mouseClick(w.CmdCancel, Qt::LeftButton); }},
        {"close", [](FmGenCheck& w) { w.close(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        db->exec("DELETE FROM Genes");
        db->exec("UPDATE Stock SET GenoType = NULL");
        FmGenCheck w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(w.Run_Genetic_Check());
        // Well into the walk, the window painted and taking input.
        ASSERT_TRUE(spinUntil([&w] { return w.Prb->value() >= 20; }));
        ASSERT_TRUE(ui::jobRunningFor(&w)) << "the walk ended before it could be stopped";
        msgs.expectBox(vantor::test::containing("The check was stopped after ", "Automatic Genetic Check",
                                                ui::vbInformation));
        stop(w);
        EXPECT_TRUE(spinUntil([&w] { return !w.walking(); }));
        msgs.verify();
        const GeneticCheckResult r = w.lastResult();
        EXPECT_TRUE(r.stopped);
        EXPECT_GE(r.done, 20);
        EXPECT_LT(r.done, Animals);
        EXPECT_EQ(r.stoppedAt, QString("Animal %1").arg(r.done, 4, 10, QChar('0')));
        EXPECT_EQ(msgs.shown().back().text,
                  QString("The check was stopped after %1 of %2 animals.").arg(r.done).arg(Animals));
        // Every animal before the stop coded whole, none after it.
        EXPECT_EQ(db->scalar("SELECT count(DISTINCT StockNo) FROM Genes").toInt(), r.done);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock WHERE GenoType <> ''").toInt(), r.done);
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(w.isVisible(), std::string(name) != "close");
        EXPECT_TRUE(w.CmdCheck->isEnabled());
    }
}

// An animal's genes that name no gene of the definition are told between
// two steps, once for the walk, and the walk goes on.
TEST_F(GenCheck, UnknownGenesAreToldOnceBetweenSteps)
{
    const long odd = animal("A Odd", "Buck", 0, 0, "Black");
    animal("B Kit", "", odd, 0, "Black");
    db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 9, 1, 1)", {qlonglong(odd)});
    FmGenCheck w;
    msgs.expectBox(vantor::test::containing("Unknown Gene Number 9 in the genes of A Odd"));
    EXPECT_EQ(check(w), 2);
    msgs.verify();
    EXPECT_EQ(msgs.shown().size(), 1u);
    // Coded from its colour (no gene it has is known), the unknown row kept.
    EXPECT_EQ(genesOf(odd), QStringList({"1:3,3", "2:1,0", "4:1,0", "9:1,1"}));
}
