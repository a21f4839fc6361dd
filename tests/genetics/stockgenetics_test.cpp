/*
 * Tests the stock genetics window against a test database. Each test adds an animal through
 * open(), which also makes it the current stock animal, then builds a FmStockGenetics that reads
 * that animal when constructed. The tests check coding from the colour at opening, the allele
 * lists, the switch between basic and advanced mode, saving and cancelling edits, the examination
 * and test mate buttons, alleles and genes the definition lacks, and list widths. Expected message
 * boxes are scripted on msgs and dialog results on launcher.
 */
#include "GeneticsDb.h"

#include "genetics/FmStockGenetics.h"
#include "genetics/GenePicture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;

namespace {

class StockGeneticsWindow : public GeneticsDbTest {
protected:
    // Adds the animal with the given fields under the given name and sets CurrentStockNo and
    // CurrentStockName to it, so the window built next opens on it and takes the name into its
    // title, as "Genetics For Bluey" shows.
    long open(const QString& name, const QVariantMap& fields)
    {
        // The map is copied because the fields come in by const reference and the name has to be
        // added.
        QVariantMap f = fields;
        f["Name"] = name;
        const long n = addAnimal(f);
        app().CurrentStockNo = n;
        app().CurrentStockName = name;
        return n;
    }
    vantor::test::ScriptedMessageService msgs;
    vantor::test::ScriptedWindowLauncher launcher;
};

// Collects a combo box's item texts in order so a whole list can be compared at once.
QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

}  // namespace

TEST_F(StockGeneticsWindow, OpensCodedFromTheColourWithOneFramePerGene)
{
    const long n = open("Bluey", {{"Sex", "Doe"}, {"Colour", "Blue"}});
    FmStockGenetics w;
    EXPECT_EQ(w.windowTitle(), "Genetics For Bluey");
    // A Blue animal with no alleles is coded at opening. The picture's symbols drop the blanks
    // that the stored text keeps between pairs.
    EXPECT_EQ(genesOf(n), QStringList({"1:3,3", "2:1,0", "4:2,2"}));
    EXPECT_EQ(w.PbGeneticCode->symbols().join(""), "aaB_dd");
    // Item 0 is "Unknown", so an item's index equals its allele number: the selected allele 3 is
    // "a".
    EXPECT_EQ(items(w.CmbAllele1[0]), QStringList({"Unknown", "A - Agouti", "at", "a"}));
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele1[0]), 3);
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele2[1]), 0);
    EXPECT_TRUE(w.advancedMode());  // GeneticsAdvanced defaults to true
    // Ten frames exist, and only the first three, one for each defined gene, are shown.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w.FrmGene[std::size_t(i)]->isVisibleTo(&w), i < 3) << i;
    // The allele lists stay disabled until Update is pressed.
    EXPECT_FALSE(w.CmbAllele1[0]->isEnabled());
    // Test mate is enabled here because the animal's Sex is set.
    EXPECT_TRUE(w.CmdTestMate->isEnabled());
}

TEST_F(StockGeneticsWindow, BasicModeAndNullSex)
{
    app().GeneticsAdvanced = false;
    const long n = open("Plain", {{"Colour", ""}, {"Sex", QVariant()}});
    // Giving the animal alleles keeps the window from coding it at opening.
    putGenes(n, {{1, 1}});
    FmStockGenetics w;
    EXPECT_FALSE(w.CmdUpdate->isEnabled());
    EXPECT_EQ(w.CmdMode->text(), "&Advanced");
    EXPECT_FALSE(w.FrmGene[0]->isVisibleTo(&w));
    EXPECT_FALSE(w.CmdTestMate->isEnabled());  // Sex is Null
    w.CmdMode_Click();
    EXPECT_EQ(w.CmdMode->text(), "&Basic");
    EXPECT_TRUE(w.CmdUpdate->isEnabled());
    EXPECT_TRUE(w.FrmGene[2]->isVisibleTo(&w));
    // Advanced mode shows three frames; the fourth stays hidden because the definition has only
    // three genes.
    EXPECT_FALSE(w.FrmGene[3]->isVisibleTo(&w));
}

TEST_F(StockGeneticsWindow, EditsAreSavedOrderedForTheWindowsOwnAnimal)
{
    const long n = open("Rex", {{"Sex", "Buck"}});
    putGenes(n, {{1, 0}});
    FmStockGenetics w;
    w.CmdUpdate_Click();
    EXPECT_TRUE(w.PbNewAmend->isVisibleTo(&w));
    EXPECT_TRUE(w.CmbAllele1[0]->isEnabled());
    // The indices are allele numbers. Gene 2 becomes Unknown plus b, which saving orders to
    // "2:2,0". Gene 1 keeps A and gains a, giving "1:1,3".
    w.CmbAllele1[1]->setCurrentIndex(0);  // Unknown
    w.CmbAllele2[1]->setCurrentIndex(2);  // b
    w.CmbAllele2[0]->setCurrentIndex(3);  // a
    // With the current stock number cleared, the save must still go to the window's own animal.
    // The check that stock number 0 has no rows below confirms it.
    app().CurrentStockNo = 0;             // as a test mating's pedigree leaves it
    w.CmdOk_Click();
    EXPECT_EQ(genesOf(n), QStringList({"1:1,3", "2:2,0"}));
    EXPECT_EQ(genoTypeOf(n), "Aa b _ _ _");
    // After Ok the lists show the pair as it was saved, already ordered.
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele1[1]), 2);
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele2[1]), 0);
    EXPECT_FALSE(w.CmbAllele1[0]->isEnabled());
    EXPECT_TRUE(genesOf(0).isEmpty());

    // Ok without changes still saves (and rewrites the text).
    db->exec("UPDATE Stock SET GenoType = '' WHERE \"Number\" = ?", {qlonglong(n)});
    // The stored text is blanked directly in the table, so only a save by Ok can write it back.
    w.CmdUpdate_Click();
    w.CmdOk_Click();
    EXPECT_EQ(genoTypeOf(n), "Aa b _ _ _");

    // Cancel saves nothing.
    w.CmdUpdate_Click();
    // An edit followed by Cancel must leave the stored rows as they were.
    w.CmbAllele1[2]->setCurrentIndex(1);
    w.CmdNACancel_Click();
    EXPECT_EQ(genesOf(n), QStringList({"1:1,3", "2:2,0"}));
}

TEST_F(StockGeneticsWindow, ExaminationsAndTestMateWorkOnTheWindowsAnimal)
{
    const long sire = animal("Sire", "Buck");
    putGenes(sire, {{3, 3}});
    const long n = open("Kit", {{"Sex", "Buck"}, {"Sire", qlonglong(sire)}});
    putGenes(n, {{0, 0}, {1, 1}});
    FmStockGenetics w;  // has alleles: no coding, no examination at opening
    // The {0,0} pair for gene 1 writes no row, so only gene 2 is stored.
    EXPECT_EQ(genesOf(n), QStringList({"2:1,1"}));
    // Cleared so the buttons have to act on the window's animal, not on the current stock number.
    app().CurrentStockNo = 0;
    // The sire's aa passes a to the kit on gene 1. The question is answered Yes, so the change is
    // saved.
    msgs.expectBox(vantor::test::containing("New Genotype : a _ BB _ _", "Parents Examined", ui::vbQuestion, ui::vbYes));
    w.CmdParents_Click();
    EXPECT_EQ(genesOf(n), QStringList({"1:3,0", "2:1,1"}));
    EXPECT_EQ(w.PbGeneticCode->symbols().join(""), "a_BB__");

    // The kit has no offspring, so the offspring examination finds nothing new.
    msgs.expect("No Changes Detected\r\n", ui::vbInformation | ui::vbOKOnly, "Offspring Genetics Examined");
    w.CmdOffspring_Click();

    launcher.onShow("FmGenetics", [&](QDialog*) {
        EXPECT_TRUE(geneticsState().TestMateFromStock);
        EXPECT_EQ(geneticsState().TestMateAnimal, n);
        return 0;
    });
    w.CmdTestMate_Click();
    EXPECT_EQ(launcher.launched(), QStringList({"FmGenetics"}));
    EXPECT_FALSE(geneticsState().TestMateFromStock);
}

TEST_F(StockGeneticsWindow, AlleleTheGeneNoLongerDefinesIsShownAndKept)
{
    const long n = open("Odd", {{"Sex", "Doe"}});
    putGenes(n, {{0, 0}, {1, 7}});
    FmStockGenetics w;
    // Gene 2 does not define allele 7, yet the list still selects it, and Ok saves it unchanged.
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele2[1]), 7);
    w.CmdUpdate_Click();
    w.CmdOk_Click();
    EXPECT_EQ(genesOf(n), QStringList({"2:1,7"}));
}

TEST_F(StockGeneticsWindow, AGeneTheDefinitionLacksIsNamedOnceAndTheOthersShow)
{
    const long n = open("Patch", {{"Sex", "Doe"}, {"Colour", "Blue"}});
    putGenes(n, {{0, 0}, {1, 2}});
    db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 5, 1, 1)", {qlonglong(n)});
    // The unknown gene is named once, in a box with no title. Because gene 2 already has alleles,
    // nothing is coded from the colour.
    msgs.expect("Unknown Gene Number 5 in the genes of Patch", ui::vbOKOnly, "");
    FmStockGenetics w;
    msgs.verify();
    EXPECT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele1[1]), 1);
    EXPECT_EQ(FmStockGenetics::selectedAllele(w.CmbAllele2[1]), 2);
    EXPECT_EQ(genesOf(n), QStringList({"2:1,2", "5:1,1"})) << "nothing coded from the colour, the row kept";
}

// None of the animal's stored genes is known: the window reads them, codes
// the animal from its colour, examines its parents (reading the animal and
// its sire again) and reads the genes once more, and names each animal's
// unknown genes once. The examinations pressed later say nothing of them
// again; another window names them again, the sire when it is first read.
TEST_F(StockGeneticsWindow, UnknownGenesAreNamedOncePerWindowAndAnimal)
{
    const long sire = animal("Dad", "Buck");
    // The sire's only gene row is for an Id the definition lacks.
    db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 9, 1, 1)", {qlonglong(sire)});
    const long n = open("Patch", {{"Sex", "Buck"}, {"Colour", "Blue"}, {"Sire", qlonglong(sire)}});
    // The animal's only row is unknown too, so the window treats it as uncoded and codes it from
    // Blue at opening.
    db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 5, 1, 1)", {qlonglong(n)});
    const QString patch = "Unknown Gene Number 5 in the genes of Patch";
    const QString dad = "Unknown Gene Number 9 in the genes of Dad";
    // Expects the "No Changes Detected" box, titled by the examination that was pressed.
    const auto noChanges = [this](const char* examined) {
        msgs.expect("No Changes Detected\r\n", ui::vbInformation | ui::vbOKOnly,
                    QString::fromLatin1(examined) + " Genetics Examined");
    };
    {
        msgs.expect(patch, ui::vbOKOnly, "");
        msgs.expect(dad, ui::vbOKOnly, "");
        FmStockGenetics w;
        msgs.verify();
        EXPECT_EQ(genesOf(n), QStringList({"1:3,3", "2:1,0", "4:2,2", "5:1,1"})) << "coded from the colour";
        // The window is shown and exposed so that QTest's mouse clicks reach the buttons.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        noChanges("Parents");
        QTest::mouseClick(w.CmdParents, Qt::LeftButton);
        noChanges("Offspring");
        QTest::mouseClick(w.CmdOffspring, Qt::LeftButton);
        msgs.verify();
    }
    {
        // Coded now: the opening reads the animal only.
        msgs.expect(patch, ui::vbOKOnly, "");
        FmStockGenetics w;
        msgs.verify();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // In this window the sire is first read at the first Parents click, so it is named there
        // and not again at the second click.
        msgs.expect(dad, ui::vbOKOnly, "");
        noChanges("Parents");
        QTest::mouseClick(w.CmdParents, Qt::LeftButton);
        noChanges("Parents");
        QTest::mouseClick(w.CmdParents, Qt::LeftButton);
        msgs.verify();
    }
    // Each animal is named once per window, so twice in all.
    EXPECT_EQ(msgs.texts().count(patch), 2);
    EXPECT_EQ(msgs.texts().count(dad), 2);
}

TEST_F(StockGeneticsWindow, AlleleListsWidenToTheirLongestLineWhereTheFrameHasRoom)
{
    // Makes the description of gene 1's allele 2 long enough that its list line needs widening.
    Definition d = threeGenes();
    d.GeneTable[0].Description[2] = "Tan pattern (otter, tan, fox, marten)";
    MGenes::setDefinition(d);
    open("Tan", {{"Sex", "Buck"}});
    FmStockGenetics w;
    const QString longest = "at - Tan pattern (otter, tan, fox, marten)";
    ASSERT_TRUE(items(w.CmbAllele1[0]).contains(longest));
    // Longer than the designed list (2880 twips) can show.
    ASSERT_GT(w.CmbAllele1[0]->fontMetrics().horizontalAdvance(longest), 2880 / 15 - 30);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = std::size_t(i);
        for (QComboBox* c : {w.CmbAllele1[k], w.CmbAllele2[k]}) {
            // Each list is wide enough for its longest line and still ends inside its gene's
            // frame.
            EXPECT_GT(c->width(), c->fontMetrics().horizontalAdvance(longest)) << i;
            EXPECT_LE(c->geometry().right(), w.FrmGene[k]->width()) << i;
        }
        // The gene's name keeps its room, and the lists stay in columns.
        EXPECT_GE(w.LblGeneName[k]->width(),
                  w.LblGeneName[k]->fontMetrics().horizontalAdvance(w.LblGeneName[k]->text()));
        EXPECT_LT(w.LblGeneName[k]->geometry().right(), w.CmbAllele1[k]->x());
        EXPECT_LT(w.CmbAllele1[k]->geometry().right(), w.CmbAllele2[k]->x());
        EXPECT_EQ(w.CmbAllele1[k]->x(), w.CmbAllele1[0]->x());
    }
}
