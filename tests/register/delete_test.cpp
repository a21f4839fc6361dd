// Deleting the shown animal with its diary, awards, genes, images and
// matings: the two questions, the rows removed for that animal only (in one
// transaction), offspring keeping the parent's number, and where the
// display goes afterwards (next, previous, main menu, search results), with
// and without a browse filter.

#include "record_fixture.h"

#include "foundation/MStockLookup.h"
#include "register/AnimalWindows.h"
#include "register/DeleteStock.h"
#include "support/ScriptedMessageService.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace vantor::test {
namespace {

// The scripted service matches these texts exactly, including the \r in the pedigree question.
const QString Remove = "Remove this Stock Record?";
const QString Pedigree = "This Stock Record forms part of a pedigree\rAre You Sure you want to Delete?";
// Both questions are asked with Yes/No/Cancel buttons and a question icon.
const ui::MsgStyle Ask = ui::vbYesNoCancel | ui::vbQuestion;

class DeleteTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        // The four browse-filter actions are parented to host.form, which owns and deletes them.
        for (int i = 0; i < 4; ++i)
            actions[i] = new QAction(RecordDisplay::BrowseFilterCaptions[i], &host.form);
        panel->Attach_Menus(actions, new QAction("Import/Export Database(s)", &host.form));
        // No genetics loader is needed, because only the delete button is used here.
        AnimalWindows::Bind_Animal_Commands(*panel, host, nullptr);
        // Routing the host's refresh to the panel means a delete refills the real lookup lists,
        // and host.calls records that it happened.
        host.onRefreshLists = [this] { panel->Refresh_Lookup_Lists(); };
    }
    // Every dependent table gets two rows of `n` (one diary entry without a
    // date, which an index seek on (n, 0) passes over).
    void records(long n)
    {
        // One variant is bound twice, once for each of the two inserted rows.
        const QVariant k = qlonglong(n);
        db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, NULL, 'no date'), (?, '2024-01-02', 'x')",
                 {k, k});
        db->exec("INSERT INTO Awards (\"Number\", \"Date\", Award) VALUES (?, '2024-03-01', 'BOB'), (?, NULL, 'BIS')",
                 {k, k});
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 1, 1, 2), (?, 2, 3, 3)", {k, k});
        db->exec("INSERT INTO Images (\"Number\", imageno, Path) VALUES (?, 1, '/p/a.jpg'), (?, 2, '/p/b.jpg')",
                 {k, k});
    }
    int count(const char* table, const char* field, long n)
    {
        // The table and field names are formatted into the SQL, with the field in double quotes.
        // Only the number is bound.
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"%2\" = ?").arg(table, field),
                          {qlonglong(n)})
            .toInt();
    }
    int rowsOf(long n)
    {
        // After records(n), an animal has 2+2+2+2 dependent rows plus its Stock row, which makes
        // 9. A full delete brings this to 0.
        return count("BreedNote", "Number", n) + count("Awards", "Number", n) + count("Genes", "StockNo", n) +
               count("Images", "Number", n) + count("Stock", "Number", n);
    }
    void mating(long sire, long dam)
    {
        // Matings are not part of rowsOf and are counted separately by Sire or Dam.
        db->exec("INSERT INTO Matings (Sire, Dam, MatingDate) VALUES (?, ?, NULL)", {qlonglong(sire), qlonglong(dam)});
    }
    // Browsing in name order, on the animal called `name`.
    void browseTo(const QString& name)
    {
        panel->CmdBrowse_Click();
        // findFirst moves within the browse set that CmdBrowse_Click opened, and the ASSERT stops
        // the test if the name is not shown.
        rs().findFirst("Name = ?", {name});
        ASSERT_EQ(shownName(), name);
    }
    bool remove(std::initializer_list<ui::MsgAnswer> answers)
    {
        ScriptedMessageService msgs;
        auto it = answers.begin();
        msgs.expect(Remove, Ask, "Delete", *it++);
        if (it != answers.end())
            msgs.expect(Pedigree, Ask, "Delete", *it);
        const long before = app().CurrentStockNo;
        panel->CmdBrowseRemove->click();
        // The result is whether the click changed CurrentStockNo. In these tests that happens only
        // when the delete goes ahead, because browsing alone does not set it.
        return app().CurrentStockNo != before;
    }

    std::array<QAction*, 4> actions{};
};

TEST_F(DeleteTest, EveryTableLosesTheAnimalsRowsOnly)
{
    const long a = animal("Ash", "Buck");
    const long b = animal("Birch", "Buck");
    const long d = animal("Clover", "Doe");
    for (long n : {a, b, d})
        records(n);
    // Birch is sire twice, Ash once, and Birch appears once as dam. Deleting the buck removes only
    // its two sire rows.
    mating(b, d);
    mating(b, d);
    mating(a, d);
    mating(d, b);  // the buck's number as a dam stays
    browseTo("Birch");

    EXPECT_TRUE(remove({ui::vbYes}));
    EXPECT_EQ(rowsOf(b), 0);
    EXPECT_EQ(rowsOf(a), 9);
    EXPECT_EQ(rowsOf(d), 9);
    EXPECT_EQ(count("Matings", "Sire", b), 0);
    EXPECT_EQ(count("Matings", "Dam", b), 1);
    EXPECT_EQ(count("Matings", "Sire", a), 1);
    // The current number keeps the deleted animal's number after the delete.
    EXPECT_EQ(app().CurrentStockNo, b);
}

TEST_F(DeleteTest, MatingsGoByTheExactSexWord)
{
    struct Case {
        QVariant sex;
        int sireRowsLeft, damRowsLeft;
    };
    // Only the exact words "Buck" and "Doe" select the sire or dam matings. A null sex, a
    // lowercase "buck" and "Wether" leave both rows in place.
    for (const Case& k : {Case{"Buck", 0, 1}, Case{"Doe", 1, 0}, Case{QVariant(), 1, 1}, Case{"buck", 1, 1},
                          Case{"Wether", 1, 1}}) {
        SCOPED_TRACE(k.sex.toString().toStdString());
        const long n = animal("Any", k.sex);
        const long other = animal("Other", "Buck");
        mating(n, other);
        mating(other, n);
        // The function is called directly, without questions. `stock` is the number of Stock rows
        // removed, which is 1 for the one animal.
        const DeleteStock::Removed r = DeleteStock::Delete_Stock_Records(*db, n, k.sex);
        EXPECT_EQ(r.stock, 1);
        EXPECT_EQ(count("Matings", "Sire", n), k.sireRowsLeft);
        EXPECT_EQ(count("Matings", "Dam", n), k.damRowsLeft);
    }
}

TEST_F(DeleteTest, AnyAnswerButYesChangesNothing)
{
    const long sire = animal("Oak", "Buck");
    // Kit names Oak as its sire, so deleting Oak brings up the second, pedigree question.
    const long kit = add({{"Name", "Kit"}, {"Sex", "Doe"}, {"Sire", qlonglong(sire)}});
    const long lone = animal("Zed", "Buck");
    records(sire);
    records(lone);

    browseTo("Zed");
    // No and Cancel on the first question each leave everything as it was.
    EXPECT_FALSE(remove({ui::vbNo}));
    EXPECT_FALSE(remove({ui::vbCancel}));
    EXPECT_EQ(rowsOf(lone), 9);
    EXPECT_EQ(shownName(), "Zed");

    // With offspring the second question must be answered Yes as well.
    browseTo("Oak");
    // Yes followed by anything but Yes on the pedigree question also keeps the records.
    EXPECT_FALSE(remove({ui::vbYes, ui::vbNo}));
    EXPECT_FALSE(remove({ui::vbYes, ui::vbCancel}));
    EXPECT_EQ(rowsOf(sire), 9);
    EXPECT_EQ(shownName(), "Oak");
    EXPECT_TRUE(host.form.isEnabled());

    EXPECT_TRUE(remove({ui::vbYes, ui::vbYes}));
    EXPECT_EQ(rowsOf(sire), 0);
    EXPECT_TRUE(host.form.isEnabled());
    (void)kit;
}

TEST_F(DeleteTest, OffspringKeepTheNumberAndShowNotFound)
{
    const long sire = animal("Oak", "Buck");
    const long dam = animal("Tansy", "Doe");
    const long kit = add({{"Name", "Kit"}, {"Sex", "Doe"}, {"Sire", qlonglong(sire)}, {"Dam", qlonglong(dam)}});
    // The list is filled first so that Oak's later absence shows the lists were refilled.
    panel->Refresh_Lookup_Lists();
    ASSERT_GE(c().RSire->findText("Oak"), 0);
    browseTo("Oak");
    ASSERT_TRUE(remove({ui::vbYes, ui::vbYes}));

    // The offspring's Sire column still holds the deleted number and is not cleared.
    EXPECT_EQ(db->scalar("SELECT Sire FROM Stock WHERE \"Number\" = ?", {qlonglong(kit)}).toLongLong(), sire);
    EXPECT_EQ(MStock::Get_Stock_Name(sire), "Not Found");
    EXPECT_LT(c().RSire->findText("Oak"), 0);  // the lists were refilled
    rs().findFirst("Name = ?", {QString("Kit")});
    // The sire box shows the lookup's "Not Found" text for the missing number, while the dam still
    // resolves normally.
    EXPECT_EQ(c().RSire->currentText(), "Not Found");
    EXPECT_EQ(c().RDam->currentText(), "Tansy");
}

TEST_F(DeleteTest, ABreedOnlyThisAnimalHadLeavesTheLists)
{
    // Ash is the only Dutch animal, so deleting it leaves no row of that breed to fill the breed
    // list.
    add({{"Name", "Ash"}, {"Type", "Dutch"}, {"Sex", "Buck"}, {"Archive", "No"}});
    add({{"Name", "Elm"}, {"Type", "Rex"}, {"Sex", "Buck"}, {"Archive", "No"}});
    panel->Refresh_Lookup_Lists();
    ASSERT_GE(c().Rtype->findText("Dutch"), 0);
    browseTo("Ash");
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_LT(c().Rtype->findText("Dutch"), 0);
    EXPECT_LT(c().RSire->findText("Ash"), 0);
    EXPECT_TRUE(host.calls.contains("Refresh_Lookup_Lists"));
}

TEST_F(DeleteTest, TheDisplayGoesToTheNextThenThePreviousThenTheMainMenu)
{
    animal("Ash");
    animal("Birch");
    animal("Cedar");
    browseTo("Ash");
    // Ash is first in name order, so the display moves forward to Birch.
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_EQ(shownName(), "Birch");
    EXPECT_EQ(c().TxtName->text(), "Birch");

    // For the last row there is no next row, so the display moves back to the one before.
    browseTo("Cedar");  // the last in name order
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_EQ(shownName(), "Birch");

    host.calls.clear();
    // With no row left either way, the main menu is shown and the browse controls are hidden.
    ASSERT_TRUE(remove({ui::vbYes}));  // the only one left
    EXPECT_FALSE(rs().hasCurrent());
    EXPECT_TRUE(host.calls.contains("Show_Main_Menu"));
    EXPECT_FALSE(c().PbBrowse->isVisibleTo(panel.get()));
    EXPECT_FALSE(c().frmStock->isVisibleTo(panel.get()));
    EXPECT_FALSE(state().BrowseActive);
}

TEST_F(DeleteTest, UnderABrowseFilterTheDeletedRowIsNeverShownAgain)
{
    animal("Ash", "Buck");
    animal("Birch", "Buck");
    animal("Cedar", "Doe");
    animal("Dove", "Doe");
    panel->CmdBrowse_Click();
    // Filter 2 keeps only the bucks, Ash and Birch.
    editor().BrowseFilter_Click(2);  // "&Male Only"
    ASSERT_TRUE(state().FilterOn);
    rs().findFirst("Name = ?", {QString("Birch")});
    ASSERT_EQ(shownName(), "Birch");

    // Only does follow: the walk comes back to the buck before it.
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_EQ(shownName(), "Ash");
    EXPECT_EQ(c().TxtName->text(), "Ash");

    // No buck left: the main menu, not the deleted row.
    host.calls.clear();
    // Ash was the only buck left. The filtered set is empty, so the display goes to the main menu
    // instead of showing a row that no longer exists.
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_TRUE(host.calls.contains("Show_Main_Menu"));
    EXPECT_FALSE(rs().hasCurrent());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Stock WHERE Name = 'Ash'").toInt(), 0);
}

TEST_F(DeleteTest, FromTheSearchResultsTheSearchRunsAgain)
{
    animal("Ash");
    animal("Birch");
    browseTo("Ash");
    state().SearchMode = true;
    // SearchCount is what the rerun search reports: 1 leads to the results list, and 0 (below) to
    // the main menu.
    app().SearchCount = 1;
    ASSERT_TRUE(remove({ui::vbYes}));
    // The host calls are taken from the rerun search onward, so only what follows the search is
    // compared.
    EXPECT_EQ(host.calls.mid(host.calls.indexOf("Run_Stock_Search")),
              QStringList({"Run_Stock_Search", "Show_Stock_Search_Results"}));
    EXPECT_TRUE(state().SearchMode);
    EXPECT_FALSE(state().ReturnToResults);
    EXPECT_FALSE(c().PbBrowse->isVisibleTo(panel.get()));

    // Nothing found any more: the main menu, and search mode ends.
    browseTo("Birch");
    state().SearchMode = true;
    app().SearchCount = 0;
    host.calls.clear();
    ASSERT_TRUE(remove({ui::vbYes}));
    EXPECT_EQ(host.calls.mid(host.calls.indexOf("Run_Stock_Search")),
              QStringList({"Run_Stock_Search", "Show_Main_Menu"}));
    EXPECT_FALSE(state().SearchMode);
    EXPECT_FALSE(state().ReturnToResults);
}

TEST_F(DeleteTest, AFailurePartWayRemovesNothing)
{
    const long a = animal("Ash", "Buck");
    animal("Birch", "Buck");
    records(a);
    mating(a, 99);
    // The trigger makes every delete from Matings abort. The counts afterwards show that the rows
    // already deleted from other tables were rolled back too.
    db->exec("CREATE TRIGGER no_delete BEFORE DELETE ON Matings BEGIN SELECT RAISE(ABORT, 'matings are locked'); END");
    browseTo("Ash");

    ScriptedMessageService msgs;
    msgs.expect(Remove, Ask, "Delete", ui::vbYes);
    // The error box must contain SQLite's message text and use the "Delete" title and an
    // exclamation icon.
    ScriptedMessageService::Box failed;
    failed.textContains = "matings are locked";
    failed.title = "Delete";
    failed.icon = ui::MsgIcon::Exclamation;
    msgs.expectBox(failed);
    panel->CmdBrowseRemove->click();
    EXPECT_EQ(rowsOf(a), 9);
    EXPECT_EQ(count("Matings", "Sire", a), 1);
    EXPECT_EQ(shownName(), "Ash");
    EXPECT_TRUE(host.form.isEnabled());
    // The lists are not refilled when the delete fails.
    EXPECT_FALSE(host.calls.contains("Refresh_Lookup_Lists"));
}

}  // namespace
}  // namespace vantor::test
