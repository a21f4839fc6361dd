#include "GeneticsDb.h"

#include "genetics/FmGenCheck.h"
#include "genetics/GeneticCheck.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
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
};

}  // namespace

TEST_F(GenCheck, EmptyRegisterDoesNothing)
{
    FmGenCheck w;
    EXPECT_EQ(w.Run_Genetic_Check(), 0);
    EXPECT_TRUE(w.LblStockName->text().isEmpty());
}

TEST_F(GenCheck, CodesEveryAnimalAndAsksOncePerUnknownColour)
{
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Jet");
    const long kit = animal("C Kit", "", buck, 999, "Jet");
    const long blank = animal("D Blank", "", 0, 0, "");
    QStringList asked;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        asked << geneticsState().MatchColourText;
        geneticsState().MatchColourText = "Blue";
        geneticsState().SaveColourMatch = true;
        return int(QDialog::Accepted);
    });
    FmGenCheck w;
    EXPECT_EQ(w.Run_Genetic_Check(), 4);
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
    EXPECT_TRUE(w.CmdCancel->isEnabled());
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(GenCheck, StopKeepsWhatWasDoneAndSaysHowFar)
{
    for (int i = 0; i < 5; ++i)
        animal(QString("Animal %1").arg(i), "", 0, 0, "Mystery");
    FmGenCheck w;
    int shown = 0;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        EXPECT_FALSE(w.CmdCheck->isEnabled());
        EXPECT_FALSE(w.CmdCancel->isEnabled());
        if (++shown == 2)
            w.reject();  // Esc during the walk: stop after this animal
        geneticsState().MatchColourText = "Black";
        return int(QDialog::Accepted);
    });
    msgs.expect("The check was stopped after 2 of 5 animals.", ui::vbInformation, "Automatic Genetic Check");
    EXPECT_EQ(w.Run_Genetic_Check(), 2);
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
    bool autocommit = false;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        ++asked;
        autocommit = sqlite3_get_autocommit(db->handle()) != 0;
        otherWrite = sqlite3_exec(other, "UPDATE Stock SET Notes = 'seen' WHERE Name = 'A Buck'", nullptr, nullptr, nullptr);
        geneticsState().MatchColourText = "Chocolate";
        return int(QDialog::Accepted);
    });

    FmGenCheck w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    vantor::test::pressOn(w, Qt::Key_Return);  // "&Run", the default button
    sqlite3_close(other);

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(autocommit) << "a transaction was open while the question was shown";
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
    EXPECT_EQ(w.Run_Genetic_Check(), 1);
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

// Held beyond the wait (shortened here): the walk stops with a message that
// says what was saved and why, keeps every save made before the question and
// the answer the breeder asked to keep, and a second run finishes the work
// without asking again.
TEST_F(GenCheck, ARegisterHeldBusyBeyondTheWaitStopsTheCheckAndLosesNothing)
{
    const long buck = animal("A Buck", "Buck", 0, 0, "Black");
    const long doe = animal("B Doe", "Doe", 0, 0, "Mystery");
    const long kit = animal("C Kit", "", buck, doe, "Black");
    sqlite3_busy_timeout(db->handle(), 200);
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
    msgs.verify();
    ASSERT_EQ(locked, SQLITE_OK);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.walking());
    EXPECT_TRUE(w.CmdCheck->isEnabled());
    EXPECT_FALSE(db->inTransaction());
    ASSERT_EQ(other.release(), SQLITE_OK);
    sqlite3_busy_timeout(db->handle(), 5000);

    // The save before the question is there, nothing after it half-done,
    // the other program's change kept, and the answer remembered.
    EXPECT_EQ(genesOf(buck), QStringList({"1:3,3", "2:1,0", "4:1,0"}));
    EXPECT_TRUE(genesOf(doe).isEmpty());
    EXPECT_TRUE(genesOf(kit).isEmpty());
    EXPECT_EQ(db->scalar("SELECT Notes FROM Stock WHERE \"Number\" = ?", {qlonglong(buck)}).toString(), "other");
    EXPECT_EQ(settings::GetSetting(app().AppRegName, "Rabbits\\Genetics Map", "Mystery"), "Chocolate");

    vantor::test::pressOn(w, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(genesOf(doe), QStringList({"1:3,3", "2:2,2", "4:1,0"}));
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,2", "4:1,0"}));
}

// The register held busy when the walk commits before a question: the batch
// in hand is rolled back whole, and the result names the first animal that
// is not saved.
TEST_F(GenCheck, ABatchTheRegisterCannotTakeIsNamedFromItsFirstAnimal)
{
    animal("A Buck", "Buck", 0, 0, "Black");
    animal("B Doe", "Doe", 0, 0, "Mystery");
    sqlite3_busy_timeout(db->handle(), 200);
    OtherProgram reader(db->path());
    int asked = 0;
    launcher.onShow("FmColourMatch", [&](QDialog*) {
        ++asked;
        return int(QDialog::Rejected);
    });
    int reading = -1;
    const GeneticCheckResult r = runGeneticCheck([&](const GeneticCheckAnimal& a) {
        if (a.index == 1)  // another program reads while the first animal waits to be committed
            reading = sqlite3_exec(reader.h, "BEGIN; SELECT count(*) FROM Stock", nullptr, nullptr, nullptr);
        return true;
    });
    sqlite3_exec(reader.h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db->handle(), 5000);
    ASSERT_EQ(reading, SQLITE_OK);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(r.busy);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(r.stoppedAt, "A Buck");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Genes").toInt(), 0);
    EXPECT_FALSE(db->inTransaction());
}
