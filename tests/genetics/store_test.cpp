/*
 * Tests the genotype helpers and the reading and writing of an animal's gene rows. The first tests
 * need no database: they cover how Order_Alleles orders a pair, how genotypeText builds the text,
 * and how Genotype_Text fills a GenePicture from CurGenotype. The GenotypeStore tests use the test
 * database. Load_Stock_Genes fills WorkGenotype from the rows, copies the genes it read into
 * CurGenotype, and reports Ids the definition lacks. Save_Stock_Genes writes WorkGenotype for
 * CurrentStockNo, ordered, and rewrites the animal's text.
 */
#include "GeneticsDb.h"

#include "genetics/GenePicture.h"
#include "support/ScriptedMessageService.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;
using vantor::test::ScriptedMessageService;

TEST(GenotypeText, OrderingAndText)
{
    // Each case pairs an input with its expected order: known alleles come before unknown ones,
    // and the lower number comes first, so {3,1} becomes {1,3} and {0,2} becomes {2,0}.
    const std::pair<std::array<int, 2>, std::array<int, 2>> order[] = {
        {{0, 2}, {2, 0}}, {{3, 1}, {1, 3}}, {{2, 0}, {2, 0}}, {{1, 3}, {1, 3}}, {{2, 2}, {2, 2}}, {{0, 0}, {0, 0}}};
    for (const auto& [in, out] : order) {
        std::uint8_t a = std::uint8_t(in[0]), b = std::uint8_t(in[1]);
        MGenes::Order_Alleles(a, b);
        EXPECT_EQ(a, out[0]);
        EXPECT_EQ(b, out[1]);
    }
    const Definition d = threeGenes();
    EXPECT_EQ(MGenes::genotypeText(d, genotype({{1, 2}, {1, 0}, {0, 0}})), "Aat B _ _ _");
    EXPECT_EQ(MGenes::genotypeText(d, genotype({{0, 1}, {9, 2}})), "_A b _ _");  // no symbol for 9
    Definition two = d;
    two.GeneTable.pop_back();
    // With two genes and nothing known, the text has two blanks for each gene.
    EXPECT_EQ(MGenes::genotypeText(two, Genotype{}), "_ _ _ _");
}

TEST(GenotypeText, PictureDrawsTheSymbolsWithoutBlanks)
{
    MGenes::setDefinition(threeGenes());
    MGenes::CurGenotype() = genotype({{2, 0}, {1, 2}});
    GenePicture box;
    // Genotype_Text returns the text and fills the picture, one symbol per known allele.
    EXPECT_EQ(MGenes::Genotype_Text(&box), "at _ Bb _ _");
    EXPECT_EQ(box.symbols(), QStringList({"at", "_", "B", "b", "_", "_"}));
    // The shared definition is reset so later tests do not see this one.
    MGenes::setDefinition(Definition{});
}

class GenotypeStore : public GeneticsDbTest {};

TEST_F(GenotypeStore, LoadReadsRowsInIdOrderAndNamesUnknownIdsOnce)
{
    const long rex = animal("Rex");
    putGenes(rex, {{1, 3}, {0, 0}, {2, 2}});
    for (int id : {3, 7})
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, 1, 1)", {qlonglong(rex), id});
    // Preset so the checks below can show which genes Load_Stock_Genes overwrites in CurGenotype.
    MGenes::CurGenotype() = genotype({{0, 0}, {2, 2}});
    {
        ScriptedMessageService msgs;
        // A single box names both unknown Ids, separated by a comma, together with the animal's
        // name.
        msgs.expect("Unknown Gene Number 3, 7 in the genes of Rex", ui::vbOKOnly, "");
        EXPECT_TRUE(MGenes::Load_Stock_Genes(rex));
    }
    // The known genes are read all the same, the one after an unknown Id too.
    EXPECT_EQ(MGenes::WorkGenotype(), genotype({{1, 3}, {0, 0}, {2, 2}}));
    // CurGenotype takes the genes read; the rest stay as they were.
    EXPECT_EQ(MGenes::CurGenotype(), genotype({{1, 3}, {2, 2}, {2, 2}}));
    // The rows of gene Ids 3 and 7, which the definition lacks, are left alone.
    EXPECT_EQ(genesOf(rex), QStringList({"1:1,3", "3:1,1", "4:2,2", "7:1,1"}));
    {
        // Only unknown rows: nothing read, and the message at each reading.
        const long odd = animal("");
        // The animal has no name, so the message gives its number instead.
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 9, 1, 2)", {qlonglong(odd)});
        ScriptedMessageService msgs;
        msgs.expect(QStringLiteral("Unknown Gene Number 9 in the genes of animal number %1").arg(odd));
        msgs.expect(QStringLiteral("Unknown Gene Number 9 in the genes of animal number %1").arg(odd));
        // False when no known gene was read. The message comes again at every load.
        EXPECT_FALSE(MGenes::Load_Stock_Genes(odd));
        EXPECT_FALSE(MGenes::Load_Stock_Genes(odd));
        EXPECT_EQ(MGenes::WorkGenotype(), Genotype{});
    }

    // An animal with no rows, or stock number 0, returns false and clears WorkGenotype.
    MGenes::WorkGenotype() = genotype({{1, 1}});
    EXPECT_FALSE(MGenes::Load_Stock_Genes(animal("Bare")));
    EXPECT_EQ(MGenes::WorkGenotype(), Genotype{});
    MGenes::WorkGenotype() = genotype({{1, 1}});
    EXPECT_FALSE(MGenes::Load_Stock_Genes(0));
    EXPECT_EQ(MGenes::WorkGenotype(), Genotype{});
}

TEST_F(GenotypeStore, SaveOrdersPairsDeletesUnknownOnesAndRewritesTheText)
{
    const long rex = animal("Rex");
    animal("Other");
    putGenes(rex, {{0, 0}, {1, 2}, {0, 0}});
    app().CurrentStockNo = rex;
    // The pairs are given out of order. Saving orders {0,2} to {2,0} and {2,1} to {1,2}, and
    // deletes gene 2's row because that gene is now unknown.
    MGenes::WorkGenotype() = genotype({{0, 2}, {0, 0}, {2, 1}});
    MGenes::Save_Stock_Genes();
    EXPECT_EQ(genesOf(rex), QStringList({"1:2,0", "4:1,2"}));
    EXPECT_EQ(genoTypeOf(rex), "at _ _ _ Dd");
    EXPECT_EQ(MGenes::WorkGenotype(), genotype({{2, 0}, {0, 0}, {1, 2}}));
    // The record control is left on the saved animal, its guards set again.
    db::Recordset& rs = data().Stock.recordset();
    EXPECT_EQ(rs.field("Number").toLongLong(), rex);
    EXPECT_EQ(rs.index(), "NumberKey");
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_TRUE(app().ValidateEnabled);

    // All unknown: no rows, every gene unknown in the text.
    MGenes::WorkGenotype() = Genotype{};
    // An empty genotype deletes all of the animal's rows.
    MGenes::Save_Stock_Genes();
    EXPECT_TRUE(genesOf(rex).isEmpty());
    EXPECT_EQ(genoTypeOf(rex), "_ _ _ _ _ _");
}

TEST_F(GenotypeStore, SaveWhileTheRecordIsBeingEditedLeavesTheEditAlone)
{
    const long rex = animal("Rex");
    const long other = animal("Other");
    db::Recordset& rs = data().Stock.recordset();
    // The record control is left editing another animal. The save must update Rex's text without
    // disturbing that edit.
    rs.setIndex("NumberKey");
    rs.seek("=", qlonglong(other));
    rs.edit();
    rs.setField("Name", "Edited");
    app().CurrentStockNo = rex;
    MGenes::WorkGenotype() = genotype({{3, 3}});
    MGenes::Save_Stock_Genes();
    EXPECT_EQ(genoTypeOf(rex), "aa _ _ _ _");
    EXPECT_EQ(rs.editMode(), db::Recordset::EditMode::Edit);
    EXPECT_EQ(rs.field("Name").toString(), "Edited");
}

TEST_F(GenotypeStore, SaveForAMissingAnimalStillWritesItsRows)
{
    data().releaseAll();
    openStockData();  // no record control bound: the text goes straight to the table
    // Stock number 77 has no record, yet its gene rows are written all the same.
    app().CurrentStockNo = 77;
    MGenes::WorkGenotype() = genotype({{1, 0}});
    MGenes::Save_Stock_Genes();
    EXPECT_EQ(genesOf(77), QStringList({"1:1,0"}));
}
