#include "GeneticsDb.h"

#include "genetics/FmGenCheck.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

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
