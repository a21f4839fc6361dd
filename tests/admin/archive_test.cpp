#include "admin/Archiving.h"
#include "admin/FmArchive.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/ui/WindowLauncher.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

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
};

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

    EXPECT_EQ(written, 6);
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
