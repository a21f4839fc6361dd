// The next young of a litter typed at once after a young is saved with
// colour genetics on: the save codes the young from the litter's colour
// and completes it from its parents, and the name typed meanwhile arrives
// whole in the next form's name box.

#include "ProgramFixture.h"

#include "genetics/MGenes.h"

namespace vantor::test {

namespace {

class GeneticsTyping : public ProgramTest {
protected:
    // Rabbits whose first buck and doe carry alleles (both aa, the buck
    // dd), so a young's examination reads them and gives it a d.
    void registerRabbitsWithGenes()
    {
        registerRabbits();
        auto db = db::Database::open(registerFile(), false);
        auto number = [&](const char* name) {
            return db->scalar("SELECT \"Number\" FROM Stock WHERE Name = ?", {QString(name)}).toLongLong();
        };
        const qlonglong sire = number("Hillside Bracken"), dam = number("Meadow Bluebell");
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 1, 3, 3), (?, 4, 2, 2), (?, 1, 3, 3)",
                 {sire, sire, dam});
    }
    // Coded from Black Solid (aa B_ C_ D_ E_ ...) and given d by its sire.
    void expectCoded(const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(stored(QString("SELECT count(*) FROM Stock WHERE Name = '%1' AND Colour = 'Black Solid'").arg(name)),
                  "1");
        EXPECT_EQ(stored(QString("SELECT count(*) FROM Genes JOIN Stock ON StockNo = \"Number\" "
                                 "WHERE Name = '%1' AND Id = 4 AND allele1 = 1 AND allele2 = 2")
                             .arg(name)),
                  "1");
        EXPECT_NE(stored(QString("SELECT GenoType FROM Stock WHERE Name = '%1'").arg(name)), "");
    }
};

}  // namespace

TEST_F(GeneticsTyping, NextYoungTypedAtOnceWhileTheSaveCodesItsGenetics)
{
    constexpr int Runs = 5;
    registerRabbitsWithGenes();
    QStringList names;
    for (int i = 0; i <= Runs; ++i)
        names << QString("Kitten %1").arg(QChar('A' + i));

    Script s;
    start(s);
    s.act("colour genetics on", [] {
        EXPECT_TRUE(app().GeneticsOn);
        genetics::MGenes::Ensure_Genetics_Loaded();
        EXPECT_TRUE(app().GeneticsLoaded);
    });
    s.key({"alt+l"}).waitFor("New Litter", [this] {
        return w->Current_Panel() == shell::FmStock::PanelNewLitter && isActive(w.get()) && litter().NLNo->isVisible();
    });
    s.click([this] { return litter().NLNo; }, QPoint(4, 8)).type(QString::number(Runs + 1));
    s.act("the litter's parents", [this] {
        litter().NLSire->setCurrentIndex(litter().NLSire->findText("Hillside Bracken"));
        litter().NLDam->setCurrentIndex(litter().NLDam->findText("Meadow Bluebell"));
    });
    s.click([this] { return litter().NlColour; }, QPoint(6, 8))
        .waitFor("the colour box with the keyboard", [this] { return litter().NlColour->hasFocus(); })
        .type("Black Solid");
    s.key({"alt+o"}).waitFor("the first young's entry",
                             [this] { return newEntry() && record().TxtName->hasFocus() && isActive(w.get()); });
    s.type(names[0]);
    for (int i = 0; i < Runs; ++i) {
        const QString next = names[i + 1];
        s.waitFor("the name typed", [this, name = names[i]] { return record().TxtName->text() == name; })
            .command("xdotool", {"key", "Return", "type", "--delay", "30", next},
                     QString("Enter and the next name at 30 ms a key (run %1)").arg(i + 1));
        s.waitUpTo(15000, "the young saved", [this, i] { return newEntry() && animals() == 5 + i; })
            .act("saved", [this, i] { ASSERT_EQ(animals(), 5 + i) << "shown: " << modalShown(); })
            .waitUpTo(15000, "the next young's name", [this, next] { return record().TxtName->text() == next; })
            .quiet(300, "any key left over")
            .act(QString("run %1").arg(i + 1), [this, next, i] {
                EXPECT_EQ(record().TxtName->text().toStdString(), next.toStdString())
                    << "run " << i + 1 << "; shown: " << modalShown();
                EXPECT_TRUE(record().TxtName->hasFocus()) << "run " << i + 1;
            });
    }
    s.key({"Return"}).waitFor("the main menu after the last young", [this] {
        return !newEntry() && w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
    });
    if (!s.run(180000))
        return;
    for (const QString& name : names)
        expectCoded(name);
    EXPECT_EQ(animals(), 4 + Runs + 1);
}

}  // namespace vantor::test
