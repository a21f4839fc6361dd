#include "GeneticsDb.h"

#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;
using vantor::test::ScriptedMessageService;
using vantor::test::ScriptedWindowLauncher;

namespace {

class Inference : public GeneticsDbTest {
protected:
    // The colour match dialog answers in turn with these names (and save box).
    void answerDialog(std::vector<std::pair<QString, bool>> answers)
    {
        answers_ = std::move(answers);
        launcher.onShow("FmColourMatch", [this](QDialog*) {
            keys << geneticsState().MatchColourText;
            if (answers_.empty())
                return int(QDialog::Rejected);
            auto [name, save] = answers_.front();
            answers_.erase(answers_.begin());
            geneticsState().MatchColourText = name;
            if (save)
                geneticsState().SaveColourMatch = true;
            return int(QDialog::Accepted);
        });
    }
    ScriptedMessageService msgs;
    ScriptedWindowLauncher launcher;
    QStringList keys;  // colour keys the dialog was shown with

private:
    std::vector<std::pair<QString, bool>> answers_;
};

}  // namespace

TEST_F(Inference, CodesFromAColourNameWithoutDialogOrMapEntry)
{
    const long rex = animal("Rex", "Buck", 0, 0, "blue");
    MGenes::Check_Stock_Genetics("blue", "", rex, "Buck");
    EXPECT_TRUE(launcher.launched().isEmpty());
    EXPECT_EQ(genesOf(rex), QStringList({"1:3,3", "2:1,0", "4:2,2"}));
    EXPECT_EQ(genoTypeOf(rex), "aa B _ dd");
    EXPECT_EQ(mapEntry("blue"), "<none>");
    EXPECT_EQ(app().CurrentStockNo, rex);

    // A colour whose pairs are all "any" writes no rows but the text.
    const long any = animal("Any");
    MGenes::Check_Stock_Genetics("Any", "", any, "");
    EXPECT_TRUE(genesOf(any).isEmpty());
    EXPECT_EQ(genoTypeOf(any), "_ _ _ _ _ _");
}

TEST_F(Inference, DialogAnswerSavedToTheMapCodesTheNextAnimalWithoutAsking)
{
    app().MatchColour = 1;
    const long first = animal("First", "Doe");
    const long second = animal("Second", "Doe");
    answerDialog({{"Castor  ", false}, {"Chocolate", true}});  // a name that is no colour brings the dialog back
    MGenes::Check_Stock_Genetics("Brown", "Dutch", first, "Doe");
    EXPECT_EQ(keys, QStringList({"Brown Dutch", "Brown Dutch"}));
    EXPECT_EQ(genesOf(first), QStringList({"1:3,3", "2:2,2", "4:1,0"}));
    EXPECT_EQ(mapEntry("Brown Dutch"), "Chocolate");

    MGenes::Check_Stock_Genetics("Brown", "Dutch", second, "Doe");
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(genesOf(second), genesOf(first));
}

TEST_F(Inference, KeysKeepEveryCharacterAndAnswersEqualToTheKeyAreNotSaved)
{
    app().MatchColour = 1;
    const long a = animal("A");
    answerDialog({{"Black", true}});
    MGenes::Check_Stock_Genetics("Blue/White", "", a, "");  // blank breed: the colour alone
    EXPECT_EQ(keys, QStringList({"Blue/White"}));
    EXPECT_EQ(mapEntry("Blue/White"), "Black");

    settings::SaveSetting(app().AppRegName, "Rabbits\\Genetics Map", "Odd", "Gone");  // names no colour any more
    const long b = animal("B");
    answerDialog({{"odd", true}, {"Blue", true}});
    MGenes::Check_Stock_Genetics("Odd", "", b, "");
    EXPECT_EQ(mapEntry("Odd"), "Blue");
}

TEST_F(Inference, AnswerReplacesAMapEntryThatNamesNoColourAnyMore)
{
    // "black" once stood for a colour the definition no longer has.
    settings::SaveSetting(app().AppRegName, "Rabbits\\Genetics Map", "black", "Self Black");
    const long first = animal("First");
    const long second = animal("Second");
    answerDialog({{"Black", true}});
    MGenes::Check_Stock_Genetics("black", "", first, "");
    EXPECT_EQ(keys, QStringList({"black"}));
    EXPECT_EQ(mapEntry("black"), "Black");
    EXPECT_EQ(genesOf(first), QStringList({"1:3,3", "2:1,0", "4:1,0"}));

    MGenes::Check_Stock_Genetics("black", "", second, "");
    EXPECT_EQ(keys.size(), 1);  // no dialog for the second animal
    EXPECT_EQ(genesOf(second), genesOf(first));

    // Unticked, the answer serves this animal only and the entry stays.
    settings::SaveSetting(app().AppRegName, "Rabbits\\Genetics Map", "blue", "Gone");
    const long third = animal("Third");
    answerDialog({{"Blue", false}});
    MGenes::Check_Stock_Genetics("blue", "", third, "");
    EXPECT_EQ(mapEntry("blue"), "Gone");
    EXPECT_EQ(genesOf(third), QStringList({"1:3,3", "2:1,0", "4:2,2"}));
}

TEST_F(Inference, CancelledDialogLeavesTheAnimalUncodedAndUnexamined)
{
    const long sire = animal("Sire", "Buck");
    putGenes(sire, {{3, 3}});
    const long kit = animal("Kit", "Doe", sire);
    answerDialog({});
    MGenes::Check_Stock_Genetics("Mystery", "", kit, "Doe");
    EXPECT_EQ(launcher.launched(), QStringList({"FmColourMatch"}));
    EXPECT_TRUE(genesOf(kit).isEmpty());
}

TEST_F(Inference, AnimalWithAllelesIsNeverRecodedButIsExamined)
{
    const long sire = animal("Sire", "Buck");
    putGenes(sire, {{0, 0}, {2, 2}});
    const long kit = animal("Kit", "Doe", sire);
    putGenes(kit, {{1, 0}});
    MGenes::Check_Stock_Genetics("Blue", "", kit, "Doe");
    EXPECT_EQ(genesOf(kit), QStringList({"1:1,0", "2:2,0"}));
    EXPECT_EQ(genoTypeOf(kit), "A _ b _ _ _");

    // A blank colour codes nothing, but the examinations still run.
    const long blank = animal("Blank", "", sire);
    MGenes::Check_Stock_Genetics("", "", blank, "");
    EXPECT_EQ(genesOf(blank), QStringList({"2:2,0"}));
}

TEST_F(Inference, ParentsExamination)
{
    struct Case {
        const char* what;
        std::pair<int, int> sire, dam, animal;
        std::pair<int, int> expected;
        bool conflict;
    };
    const Case cases[] = {
        {"both 2/2, animal 2/_", {2, 2}, {2, 2}, {2, 0}, {2, 2}, false},
        {"both 2/2, animal 1/2", {2, 2}, {2, 2}, {1, 2}, {1, 2}, true},
        {"both 2/2, animal 2/3", {2, 2}, {2, 2}, {2, 3}, {2, 3}, true},
        {"sire 3/3, animal 1/2", {3, 3}, {0, 0}, {1, 2}, {1, 2}, true},
        {"sire 3/3, animal unknown", {3, 3}, {0, 0}, {0, 0}, {3, 0}, false},
        {"sire 3/3, animal 1/_", {3, 3}, {0, 0}, {1, 0}, {1, 3}, false},
        {"sire 3/3, dam 1/1", {3, 3}, {1, 1}, {0, 0}, {1, 3}, false},
        {"sire 1/2 heterozygous", {1, 2}, {0, 0}, {0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long sire = animal("S", "Buck"), dam = animal("D", "Doe");
        putGenes(sire, {c.sire});
        putGenes(dam, {c.dam});
        const long kit = animal("K", "", sire, dam);
        putGenes(kit, {c.animal, {1, 1}});
        app().CurrentStockNo = kit;
        if (c.conflict)
            msgs.expectBox(vantor::test::containing("No Changes Detected\r\n\r\nIgnored Conflicts Found on Agouti\r\n",
                                                    "Parents Genetics Examined", ui::vbInformation));
        else if (c.expected != c.animal)
            msgs.expectBox(vantor::test::containing("Do you want to update to this Genotype?", "Parents Examined",
                                                    ui::vbQuestion, ui::vbYes));
        else
            msgs.expect("No Changes Detected\r\n", ui::vbInformation | ui::vbOKOnly, "Parents Genetics Examined");
        MGenes::Examine_Parents(false);
        msgs.verify();
        const Genotype expected = genotype({c.expected, {1, 1}});
        EXPECT_EQ(MGenes::WorkGenotype(), expected);
        EXPECT_EQ(genoTypeOf(kit).isEmpty(), c.expected == c.animal);
    }
}

TEST_F(Inference, QuestionTextAndAnsweringNo)
{
    const long sire = animal("S", "Buck"), dam = animal("D", "Doe");
    putGenes(sire, {{3, 3}, {2, 2}});
    putGenes(dam, {{1, 1}, {1, 1}});
    const long kit = animal("K", "", sire, dam);
    putGenes(kit, {{2, 2}});  // conflicts with both parents on Agouti
    app().CurrentStockNo = kit;
    msgs.expect("Old Genotype   : atat _ _ _ _\r\nNew Genotype : atat Bb _ _\r\n"
                "\r\nIgnored Conflicts Found on Agouti\r\n\r\nDo you want to update to this Genotype?",
                ui::vbQuestion | ui::vbYesNo, "Parents Examined", ui::vbNo);
    MGenes::Examine_Parents(true);  // silent, but a conflict is always put to the user
    EXPECT_EQ(genesOf(kit), QStringList({"1:2,2"}));
    EXPECT_EQ(MGenes::WorkGenotype(), genotype({{2, 2}}));
}

TEST_F(Inference, SilentParentsExaminationSavesWithoutAsking)
{
    const long sire = animal("S", "Buck"), dam = animal("D", "Doe");
    putGenes(sire, {{0, 0}, {0, 0}, {2, 2}});
    putGenes(dam, {{0, 0}, {0, 0}, {2, 2}});
    const long kit = animal("K", "", sire, dam);
    app().CurrentStockNo = kit;
    MGenes::Examine_Parents(true);
    EXPECT_EQ(genesOf(kit), QStringList({"4:2,2"}));
    EXPECT_EQ(genoTypeOf(kit), "_ _ _ _ dd");
}

TEST_F(Inference, OffspringExamination)
{
    const long buck = animal("Buck", "Buck");
    putGenes(buck, {{1, 0}, {0, 0}});
    const long doe = animal("Doe", "Doe");
    putGenes(doe, {{0, 0}, {2, 2}});
    const long bare = animal("Bare kit", "", buck, doe);
    (void)bare;  // no alleles: passed over
    const long kit1 = animal("Kit1", "", buck, 0);
    putGenes(kit1, {{3, 3}});
    const long kit2 = animal("Kit2", "", buck, doe);
    putGenes(kit2, {{0, 0}, {1, 2}});  // b came from the doe, so B came from the buck

    app().CurrentStockNo = buck;
    MGenes::Examine_Offspring("Buck", true);
    EXPECT_EQ(genesOf(buck), QStringList({"1:1,3", "2:1,0"}));

    // Unknown sex: nothing happens at all.
    app().CurrentStockNo = buck;
    MGenes::Examine_Offspring("", false);
    EXPECT_EQ(genesOf(buck), QStringList({"1:1,3", "2:1,0"}));

    // Asking form, nothing new: "No Changes Detected".
    msgs.expect("No Changes Detected\r\n", ui::vbInformation | ui::vbOKOnly, "Offspring Genetics Examined");
    MGenes::Examine_Offspring("Buck", false);
}

TEST_F(Inference, CheckOfANewYoungOneCompletesItFromItsParents)
{
    const long sire = animal("S", "Buck");
    putGenes(sire, {{3, 3}, {1, 1}, {2, 2}});
    const long dam = animal("D", "Doe");
    putGenes(dam, {{3, 3}, {2, 2}, {2, 2}});
    const long kit = animal("K", "", sire, dam);
    // Black gives aa B_ D_; the parents add b, and force dd against D: a
    // conflict, so the change is put to the user even in the silent form.
    msgs.expectBox(vantor::test::containing("New Genotype : aa Bb Dd\r\n\r\nIgnored Conflicts Found on Dilute",
                                            "Parents Examined", ui::vbQuestion, ui::vbYes));
    MGenes::Check_Stock_Genetics("Black", "", kit, "");
    EXPECT_EQ(genesOf(kit), QStringList({"1:3,3", "2:1,2", "4:1,2"}));
}

TEST_F(Inference, LoadingReportsMissingFilesEachTimeAndABrokenFileOnce)
{
    DefinitionFiles files;
    AppState& a = app();
    a.ResourceFolder = files.path();
    a.GeneticsLoaded = false;
    a.DatabaseFile = "/data/Rabbits.mdb";
    MGenes::setDefinition(Definition{});

    // No files: the open failure, at every use.
    for (int i = 0; i < 2; ++i) {
        msgs.expect("Colours.Gen\r\nError: 53 File not found", ui::vbExclamation, "Genetics Database Error");
        MGenes::Ensure_Genetics_Loaded();
        msgs.verify();
        EXPECT_FALSE(a.GeneticsLoaded);
    }

    // A malformed gene file: its message once, then nothing while this database stays open.
    files.set("Rabbits", "[A]\nID=300\n[B]\n", "[COLOUR=X]\n1=1,1\n[COLOUR=Y]\n");
    msgs.expectBox(vantor::test::containing("Genetics Database Error : 6 ", "Error Reading Rabbits Genetics.Gen",
                                            ui::vbCritical));
    MGenes::Ensure_Genetics_Loaded();
    MGenes::Ensure_Genetics_Loaded();
    msgs.verify();
    EXPECT_FALSE(a.GeneticsLoaded);
    MGenes::Check_Stock_Genetics("Black", "", animal("Rex"), "");  // genetics unavailable: nothing happens

    // Another database: loaded afresh, now from sound files.
    files.set("Rabbits", "[A]\nID=1\nGENE1=A,a\n[B]\nID=2\n", "[COLOUR=X]\n1=1,1\n[COLOUR=Y]\n");
    a.DatabaseFile = "/data/Other.mdb";
    MGenes::Ensure_Genetics_Loaded();
    EXPECT_TRUE(a.GeneticsLoaded);
    EXPECT_EQ(MGenes::def().Colours.size(), 2u);

    // Genetics off: nothing is read.
    a.GeneticsLoaded = false;
    a.GeneticsOn = false;
    MGenes::Ensure_Genetics_Loaded();
    EXPECT_FALSE(a.GeneticsLoaded);
}

// The set in use changes while the database stays open (the options window):
// the next use reads the new set, and going back reads the first again.
TEST_F(Inference, AnotherSetChosenIsReadAtTheNextUse)
{
    DefinitionFiles files;
    AppState& a = app();
    a.ResourceFolder = files.path();
    a.DatabaseFile = "/data/Rabbits.mdb";
    files.set("Rabbits", "[A]\nID=1\nGENE1=A,a\n[B]\nID=2\n", "[COLOUR=X]\n1=1,1\n[COLOUR=Y]\n");
    files.set("Cavies", "[A]\nID=1\nGENE1=A,a\n[B]\nID=2\n[E]\nID=5\n", "[COLOUR=X]\n1=1,1\n[COLOUR=Y]\n");
    a.GeneticsFile = "Rabbits";
    a.GeneticsLoaded = false;
    MGenes::Ensure_Genetics_Loaded();
    ASSERT_TRUE(a.GeneticsLoaded);
    EXPECT_EQ(MGenes::def().geneCount(), 2);

    a.GeneticsFile = "Cavies";
    MGenes::Ensure_Genetics_Loaded();
    EXPECT_TRUE(a.GeneticsLoaded);
    EXPECT_EQ(MGenes::def().geneCount(), 3);

    a.GeneticsFile = "Rabbits";
    MGenes::Ensure_Genetics_Loaded();
    EXPECT_EQ(MGenes::def().geneCount(), 2);

    // A set that cannot be read: its message, genetics unavailable, and the
    // sound set chosen again is read once more.
    a.GeneticsFile = "Mice";
    msgs.expectBox(vantor::test::containing("File not found", "Genetics Database Error", ui::vbExclamation));
    MGenes::Ensure_Genetics_Loaded();
    msgs.verify();
    EXPECT_FALSE(a.GeneticsLoaded);
    a.GeneticsFile = "Rabbits";
    MGenes::Ensure_Genetics_Loaded();
    EXPECT_TRUE(a.GeneticsLoaded);
    EXPECT_EQ(MGenes::def().geneCount(), 2);
}
