#include "GeneticsDb.h"

#include "genetics/FmGenCheck.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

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
