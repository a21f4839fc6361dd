/*
 * Drives the window that creates a new parent for the fast-track child or links an existing one,
 * against a test database with scripted message boxes and scripted windows. SetUp makes a buck
 * sire of breed Rex and a child of that sire with no dam. It points the fast-track state at the
 * child with FastTrackSire false, so every parent the window makes or picks goes into the child's
 * Dam column. Some tests call the click handlers (CmdAdd_Click, CmdSearch_Click) directly and
 * check what they return. Others send real focus and key events to check when a duplicate warning
 * appears. Results are read back through count(), row() and FastTrackParentNo, which the tests
 * expect to be -1 whenever nothing was linked.
 */
#include "pedigree/AncestorCreation.h"
#include "pedigree/fmPedCreate.h"
#include "pedigree_fixture.h"
#include "platform/db/Recordset.h"
#include "register/Validation.h"
#include "register/ValueLists.h"
#include "stock/Queries.h"
#include "support/KeyDriver.h"
#include "support/PressWays.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace vantor::test {
namespace {

using namespace pedigree;

// Builds an expected box that matches on a fragment of its text rather than the whole text; vbOK
// suits a plain notice, and the tests pass vbNo to turn down a question.
ScriptedMessageService::Box containing(const QString& text, ui::MsgAnswer answer = ui::vbOK)
{
    ScriptedMessageService::Box box;
    box.textContains = text;
    box.answer = answer;
    return box;
}

// Each test gets a fresh database from PedigreeTest plus the two animals and the fast-track state
// set up here.
class CreationTest : public PedigreeTest {
protected:
    // The fast-track state is first reset to its defaults and then pointed at the child, so
    // nothing left by an earlier test carries over.
    void SetUp() override
    {
        PedigreeTest::SetUp();
        Validation::Install(lists);
        // A zero sire or dam number means no parent: the child's Dam reads back as empty in the
        // tests below.
        sire = animal("Sire", 0, 0, {{"Sex", "Buck"}, {"Type", "Rex"}, {"Colour", "Black"}});
        child = animal("Child", sire, 0, {{"Type", "Rex"}});
        FastTrackState& ft = fastTrack();
        ft = FastTrackState{};
        ft.FastTrackChildNo = child;
        ft.FastTrackSire = false;
        ft.FastTrackBreed = "Rex";
    }
    void TearDown() override
    {
        // Clears RecordEdit's stock validation hook before the base fixture tears down, so no hook
        // outlives this test.
        RecordEdit::Set_Validate_Stock(nullptr);
        PedigreeTest::TearDown();
    }
    // Counts every Stock row; the tests compare it before and after an action to show whether a
    // row was written.
    long count() { return db->scalar("SELECT count(*) FROM Stock").toLongLong(); }
    // Returns an empty optional when no row has that number, which the tests use to check that a
    // made parent exists.
    std::optional<stock::Animal> row(long n) { return stock::animalByNumber(*db, n); }

    // Value list boxes handed to Validation::Install in SetUp.
    ValueLists::ValueListBoxes lists;
    // Stands in for windows such as FmQuickSrch and FmDuplicate: onShow scripts what a window
    // answers, and launched() lists the windows shown, so warnings are counted by the size of that
    // list.
    ScriptedWindowLauncher launcher;
    long sire = 0, child = 0;
};

// With no name typed, the add assigns "A" followed by the new row's number, e.g. number 3 gives
// A3. The sex is Doe because the dam side is being filled, and breed and archive come from the
// defaults shown on New.
TEST_F(CreationTest, NewDamWithTheAutomaticName)
{
    ScriptedMessageService msgs;
    fmPedCreate w;
    w.CmdNew_Click();
    EXPECT_EQ(w.CmbFType->currentText(), "Rex") << "the new parent starts with the child's breed";
    EXPECT_EQ(w.CmbFArchive->currentText(), "No");
    w.TxtFRingNo->setText("R77");
    const long before = count();
    // The notice is scripted before the add, because the message service fails on any box it was
    // not told to expect.
    msgs.expectBox(containing("Automatic Name Assigned : A"));
    ASSERT_TRUE(w.CmdAdd_Click());
    EXPECT_EQ(count(), before + 1);
    const long dam = fastTrack().FastTrackParentNo;
    const auto made = row(dam);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name, QStringLiteral("A%1").arg(dam));
    EXPECT_EQ(made->Sex, "Doe");
    EXPECT_EQ(made->RingNo, "R77");
    EXPECT_EQ(made->Type, "Rex");
    EXPECT_EQ(made->Archive, "No");
    // value_or(0) turns a NULL column into 0, so these checks pass only if -1 was actually stored.
    EXPECT_EQ(made->Sire.value_or(0), -1);
    EXPECT_EQ(made->Dam.value_or(0), -1);
    EXPECT_EQ(row(child)->damNo(), dam);
    // StockChanged is set because a new row now exists; a link to an existing animal leaves it
    // false.
    EXPECT_TRUE(app().StockChanged);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// Lop is a breed not yet in the data, so validation asks whether to accept a first-time breed.
// Answering No must leave the table, the fast-track parent and the child's Dam untouched, and keep
// the typed details.
TEST_F(CreationTest, RefusedValidationWritesNothing)
{
    ScriptedMessageService msgs;
    fmPedCreate w;
    w.CmdNew_Click();
    w.TxtFName->setText("Newbie");
    w.CmbFType->setEditText("Lop");
    msgs.expectBox(containing("This is the first time this Breed", ui::vbNo));
    const long before = count();
    EXPECT_FALSE(w.CmdAdd_Click());
    EXPECT_EQ(count(), before);
    EXPECT_EQ(fastTrack().FastTrackParentNo, -1);
    EXPECT_EQ(w.TxtFName->text(), "Newbie") << "the input stays";
    EXPECT_FALSE(row(child)->Dam);
}

// No row has number 999, so the add must show the critical "Offspring not Found" error and return
// false instead of writing a parent with no child.
TEST_F(CreationTest, MissingChildEndsTheCreationWithoutEndingTheProgram)
{
    fastTrack().FastTrackChildNo = 999;
    ScriptedMessageService msgs;
    msgs.expect("Offspring not Found", ui::vbCritical, "Error");
    fmPedCreate w;
    w.CmdNew_Click();
    w.TxtFName->setText("Orphan");
    const long before = count();
    EXPECT_FALSE(w.CmdAdd_Click());
    EXPECT_EQ(count(), before) << "the child is checked before anything is written";
    EXPECT_EQ(fastTrack().FastTrackParentNo, -1);
}

// Calls Add_And_Link directly with a child number that does not exist, so the link step fails.
TEST_F(CreationTest, NewRowAndLinkAreOneTransaction)
{
    db::Recordset& rs = data().StockUtil.recordset();
    rs.addNew();
    NewAncestor f{"Lost", "", "Rex", "", "", "", "No"};
    const long before = count();
    const WriteOutcome out = Add_And_Link(*db, rs, f, 999, true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(count(), before) << "without its link the new row is not kept";
    // The failure path must end the transaction as well as discard the new row.
    EXPECT_FALSE(db->inTransaction());
}

// CmdSearch_Click opens FmQuickSrch, and the scripted dialog passes its choice back through
// app().QuickSearchNo. The window links that animal as the child's dam without adding a row. A
// cancelled search links nothing and returns false.
TEST_F(CreationTest, LinkingAnExistingAnimalThroughTheQuickSearch)
{
    const long granddam = animal("Granddam", 0, 0, {{"Sex", "Doe"}});
    const long dam = animal("Dam", 0, granddam, {{"Sex", "Doe"}});
    launcher.onShow("FmQuickSrch", [&](QDialog*) {
        EXPECT_EQ(app().QuickSearchSex, "");  // set by the pedigree window, not here
        app().QuickSearchNo = dam;
        return int(QDialog::Accepted);
    });
    fmPedCreate w;
    EXPECT_TRUE(w.CmdSearch_Click());
    EXPECT_EQ(fastTrack().FastTrackParentNo, dam);
    EXPECT_EQ(row(child)->damNo(), dam);
    EXPECT_FALSE(app().StockChanged) << "nothing new to list";

    // The second window's search is cancelled.
    launcher.onShow("FmQuickSrch", [&](QDialog*) { return int(QDialog::Rejected); });
    fmPedCreate none;
    EXPECT_FALSE(none.CmdSearch_Click()) << "closed without a choice";
    EXPECT_EQ(fastTrack().FastTrackParentNo, -1);
}

// Check_Link(child, parent) sorts a proposed link before anything is written. Here the line runs
// Sire → Child → Grandchild. Child as its own parent is OwnParent. Grandchild as the child's
// parent would loop, and so would child as sire's parent, since sire is child's ancestor. A
// missing child gives ChildMissing, and an unrelated doe gives Ok.
TEST_F(CreationTest, LinksThatWouldMakeALoopAreRefused)
{
    const long grandchild = animal("Grandchild", child, 0, {{"Sex", "Doe"}});
    EXPECT_EQ(Check_Link(*db, child, child), LinkCheck::OwnParent);
    EXPECT_EQ(Check_Link(*db, child, grandchild), LinkCheck::WouldLoop);
    EXPECT_EQ(Check_Link(*db, sire, child), LinkCheck::WouldLoop) << "a parent of one of its own ancestors";
    EXPECT_EQ(Check_Link(*db, 999, sire), LinkCheck::ChildMissing);
    const long other = animal("Other", 0, 0, {{"Sex", "Doe"}});
    EXPECT_EQ(Check_Link(*db, child, other), LinkCheck::Ok);

    // A loop already in the data does not trap the check.
    const long a = animal("A");
    const long b = animal("B", a);
    // Makes A and B each other's sire, a cycle that the walk over ancestors must not follow
    // forever; linking A is still Ok because the child is not among A's ancestors.
    db->exec("UPDATE Stock SET Sire = ? WHERE \"Number\" = ?", {qlonglong(b), qlonglong(a)});
    EXPECT_EQ(Check_Link(*db, child, a), LinkCheck::Ok);

    launcher.onShow("FmQuickSrch", [&](QDialog*) {
        app().QuickSearchNo = grandchild;
        return int(QDialog::Accepted);
    });
    ScriptedMessageService msgs;
    // The refusal names both animals and gives the reason; the child's Dam stays NULL.
    msgs.expect("Grandchild cannot be a parent of Child: it is descended from it", ui::vbExclamation,
                "Invalid Parent");
    fmPedCreate w;
    EXPECT_FALSE(w.CmdSearch_Click());
    EXPECT_FALSE(row(child)->Dam);
}

// With a dam already recorded, picking a different one asks Yes/No first, and No keeps the old
// dam.
TEST_F(CreationTest, ReplacingARecordedParentAsksFirst)
{
    const long oldDam = animal("Old Dam", 0, 0, {{"Sex", "Doe"}});
    const long newDam = animal("New Dam", 0, 0, {{"Sex", "Doe"}});
    db->exec("UPDATE Stock SET Dam = ? WHERE \"Number\" = ?", {qlonglong(oldDam), qlonglong(child)});
    launcher.onShow("FmQuickSrch", [&](QDialog*) {
        app().QuickSearchNo = newDam;
        return int(QDialog::Accepted);
    });
    ScriptedMessageService msgs;
    msgs.expect("Child already has the Dam Old Dam. Replace it with New Dam?", ui::vbYesNo | ui::vbQuestion, "",
                ui::vbNo);
    fmPedCreate w;
    EXPECT_FALSE(w.CmdSearch_Click());
    EXPECT_EQ(row(child)->damNo(), oldDam);

    // A dangling key is no parent: replaced without a question.
    db->exec("DELETE FROM Stock WHERE \"Number\" = ?", {qlonglong(oldDam)});
    fmPedCreate again;
    EXPECT_TRUE(again.CmdSearch_Click());
    EXPECT_EQ(row(child)->damNo(), newDam);
}

// Leaving the name or identifier box for another control looks for a
// duplicate; the events that do not leave it look for nothing. The message
// service fails on any box it was not told of.
TEST_F(CreationTest, DuplicateWarningOnlyOnLeavingTheBox)
{
    // Ring number R1 exists, and so does the name Sire from SetUp, so typing either makes a
    // duplicate.
    animal("Ringed", 0, 0, {{"RingNo", "R1"}});
    launcher.onShow("FmDuplicate", [](QDialog* d) {
        d->findChild<QPushButton*>("CmdYesNo_0")->click();  // carry on with the new animal
        return 0;
    });
    // Each case names the box typed in, the action that may leave it, and whether exactly one
    // FmDuplicate should appear.
    struct Case {
        const char* what;
        bool ringNo;  // the identifier box, else the name box
        std::function<void(fmPedCreate&)> act;
        bool warned;
    };
    const long animals = count();
    const Case cases[] = {
        {"Tab out of the name", false, [](fmPedCreate&) { press(Qt::Key_Tab); }, true},
        {"Shift+Tab out of the identifier", true, [](fmPedCreate&) { press(Qt::Key_Backtab, Qt::ShiftModifier); },
         true},
        {"a click on the breed", false, [](fmPedCreate& w) { clickOn(w.CmbFType); }, true},
        {"a click on the details Cancel", false, [](fmPedCreate& w) { clickOn(w.CmdCancel); }, false},
        {"another window", false,
         [](fmPedCreate& w) {
             {
                 OtherWindow other;
             }
             activate(w);
         },
         false},
        {"another window from the identifier", true,
         [](fmPedCreate& w) {
             {
                 OtherWindow other;
             }
             activate(w);
         },
         false},
        {"a message box", true,
         [](fmPedCreate& w) {
             answerMessageBox(w);
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedMessageService msgs;
        fmPedCreate w;
        w.show();
        activate(w);
        clickOn(w.cmdNew);
        ASSERT_EQ(QApplication::focusWidget(), w.TxtFName);
        QLineEdit* box = k.ringNo ? w.TxtFRingNo : w.TxtFName;
        // Tab moves the keyboard from the name box to the identifier box before anything is typed
        // there.
        if (k.ringNo)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box);
        type(k.ringNo ? "R1" : "Sire");
        // Measured after typing, so only the warnings caused by the action are counted.
        const auto before = launcher.launched().size();

        k.act(w);
        EXPECT_EQ(launcher.launched().size() - before, k.warned ? 1 : 0);
        // A case that warned is finished; a case that closed the details (Cancel) has no box to
        // return to.
        if (k.warned || !w.FrmNew->isVisible())
            continue;
        // Back in the box: leaving it now warns.
        if (QApplication::focusWidget() != box) {
            ADD_FAILURE() << "the focus left the box";
            continue;
        }
        // Shows that an event which did not warn also did not mark the text as checked: a real
        // leave afterwards still warns once.
        press(Qt::Key_Tab);
        EXPECT_EQ(launcher.launched().size() - before, 1);
    }
    EXPECT_EQ(count(), animals) << "nothing was added";
}

// "&Add" pressed straight from the name or identifier box of a possible
// duplicate, every way. A click, the access key and Enter leave no box: the
// add checks the text itself; Tab to "&Add" leaves it, and the check runs
// there. Each way the warning comes once and, carried on, the same animal is
// added and linked once. "No" keeps the details as typed, nothing added,
// the keyboard in the box, wherever the warning came; Enter on "&Add" after
// a No at the Tab (the keyboard is back in the box) asks once more, as any
// add with that name does.
TEST_F(CreationTest, AddPressedFromADuplicateWarnsOnceEveryWay)
{
    // Every row the loop adds gets a number above last, so deleting above it resets the table
    // between runs.
    const long last = animal("Ringed", 0, 0, {{"RingNo", "R1"}});
    for (const bool ringNo : {false, true}) {
        for (const bool goOn : {true, false}) {
            QStringList added;
            for (const PressWay way : kPressWays) {
                SCOPED_TRACE(std::string(ringNo ? "identifier, " : "name, ") + (goOn ? "Yes, " : "No, ") + name(way));
                // Unlinks the child's dam and drops the previous run's rows, so every press way
                // starts from the same data.
                db->exec("UPDATE Stock SET Dam = NULL WHERE \"Number\" = ?", {qlonglong(child)});
                db->exec("DELETE FROM Stock WHERE \"Number\" > ?", {qlonglong(last)});
                ScriptedMessageService msgs;
                fmPedCreate w;
                w.show();
                activate(w);
                clickOn(w.cmdNew);
                // SIRE differs from Sire only in case, and r1 from R1, so these are found as
                // duplicates only if the check ignores case.
                type(ringNo ? "Nova" : "SIRE");
                if (ringNo) {
                    press(Qt::Key_Tab);  // "Nova" is no duplicate: nothing asked
                    type("r1");
                }
                QLineEdit* box = ringNo ? w.TxtFRingNo : w.TxtFName;
                ASSERT_EQ(QApplication::focusWidget(), box);
                const long before = count();
                const auto launched = launcher.launched().size();
                launcher.onShow("FmDuplicate", [goOn](QDialog* d) {
                    d->findChild<QPushButton*>(goOn ? "CmdYesNo_0" : "CmdYesNo_1")->click();
                    return 0;
                });
                pressButton(way, w.CmdAdd, Qt::Key_A);
                EXPECT_EQ(launcher.launched().size() - launched,
                          !goOn && way == PressWay::EnterOnButton ? 2u : 1u);
                EXPECT_EQ(count(), before + (goOn ? 1 : 0));
                // No press way may leave Add drawn pressed after the warning took over the mouse
                // or keys.
                EXPECT_FALSE(w.CmdAdd->isDown());
                if (goOn) {
                    EXPECT_EQ(w.result(), QDialog::Accepted);
                    const auto parent = row(fastTrack().FastTrackParentNo);
                    ASSERT_TRUE(parent);
                    EXPECT_EQ(row(child)->Dam, fastTrack().FastTrackParentNo) << "linked";
                    added << parent->Name + "/" + parent->RingNo;
                } else {
                    EXPECT_TRUE(w.FrmNew->isVisible()) << "the details stay as typed";
                    EXPECT_TRUE(fastTrack().NewRecordMode);
                    EXPECT_EQ(w.TxtFName->text(), ringNo ? "Nova" : "SIRE");
                    EXPECT_EQ(w.TxtFRingNo->text(), ringNo ? "r1" : "");
                    EXPECT_EQ(QApplication::focusWidget(), box);
                    EXPECT_EQ(fastTrack().FastTrackParentNo, -1);
                    // Moving on to another box asks nothing more.
                    const auto asked = launcher.launched().size();
                    press(Qt::Key_Tab);
                    EXPECT_EQ(launcher.launched().size(), asked);
                    EXPECT_TRUE(w.FrmNew->isVisible());
                }
            }
            if (goOn) {
                // One identical entry for each way in kPressWays.
                EXPECT_EQ(added, QStringList(4, ringNo ? "Nova/r1" : "SIRE/")) << "the same animal whichever way";
            }
        }
    }
}

// A name checked when its box was left is not checked again by "&Add";
// a name changed since is.
TEST_F(CreationTest, EachNameIsCheckedOnce)
{
    ScriptedMessageService msgs;
    launcher.onShow("FmDuplicate", [](QDialog* d) {
        d->findChild<QPushButton*>("CmdYesNo_0")->click();
        return 0;
    });
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        db->exec("UPDATE Stock SET Dam = NULL WHERE \"Number\" = ?", {qlonglong(child)});
        fmPedCreate w;
        w.show();
        activate(w);
        clickOn(w.cmdNew);
        type("Sire");
        const auto launched = launcher.launched().size();
        // Tab leaves the name and warns once; Yes is scripted, so the name counts as checked.
        press(Qt::Key_Tab);
        EXPECT_EQ(launcher.launched().size() - launched, 1u);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), w.TxtFName);
        if (changed)
            type("SIRE");  // over the whole name, as Shift+Tab selected it
        // Enter in the name box adds. An unchanged name asks nothing more, while the retyped SIRE
        // is checked again, making 2 in all.
        press(Qt::Key_Return);
        EXPECT_EQ(launcher.launched().size() - launched, changed ? 2u : 1u);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
}

// The details answer Enter and Escape as their own strip: Enter in the name
// box adds, Escape goes back to "&New" / "&Search" (where Escape closes the
// window), and "&Add" adds nothing once the details are put away.
TEST_F(CreationTest, DetailsTakeEnterAndEscapeAsTheirOwnButtons)
{
    ScriptedMessageService msgs;
    fmPedCreate w;
    w.show();
    activate(w);
    press(Qt::Key_Return);  // "&New", the selection's default button
    ASSERT_TRUE(w.FrmNew->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), w.TxtFName);
    type("Nova");
    press(Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible()) << "Escape in the details is their Cancel, not the window's";
    EXPECT_FALSE(w.FrmNew->isVisible());
    EXPECT_TRUE(w.PbSelect->isVisible());
    EXPECT_FALSE(fastTrack().NewRecordMode);
    // Once the details are hidden, the focus must sit on a visible control, not on the hidden name
    // box.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible());
    const long before = count();
    // With NewRecordMode off, Add refuses and writes nothing.
    EXPECT_FALSE(w.CmdAdd_Click());
    EXPECT_EQ(count(), before);

    clickOn(w.cmdNew);
    type("Nova");
    press(Qt::Key_Return);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(row(fastTrack().FastTrackParentNo)->Name, "Nova");

    fmPedCreate second;
    second.show();
    activate(second);
    // With no details open, Escape belongs to the window and rejects it; the count shows nothing
    // more was added.
    press(Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
    EXPECT_EQ(count(), before + 1);
}

// "&No" in the warning at a leave keeps the details as typed, the keyboard
// back in the box; moving on asks nothing more, "&Add" asks once more and
// adds nothing without a Yes.
TEST_F(CreationTest, DuplicateRefusedAtALeaveKeepsTheDetails)
{
    ScriptedMessageService msgs;
    launcher.onShow("FmDuplicate", [](QDialog* d) {
        d->findChild<QPushButton*>("CmdYesNo_1")->click();
        return 0;
    });
    fmPedCreate w;
    w.show();
    activate(w);
    clickOn(w.cmdNew);
    type("sire");
    const long before = count();
    // Clicking the identifier box leaves the name box, so the warning appears; No sends the
    // keyboard back to the name box.
    clickOn(w.TxtFRingNo);
    EXPECT_EQ(launcher.launched(), QStringList{"FmDuplicate"});
    EXPECT_TRUE(w.FrmNew->isVisible());
    EXPECT_TRUE(fastTrack().NewRecordMode);
    EXPECT_EQ(w.TxtFName->text(), "sire");
    EXPECT_EQ(QApplication::focusWidget(), w.TxtFName);
    // The second click leaves the name box again without a warning, because a refused name counts
    // as checked for leaves.
    clickOn(w.TxtFRingNo);
    EXPECT_EQ(QApplication::focusWidget(), w.TxtFRingNo);
    EXPECT_EQ(launcher.launched().size(), 1u) << "not asked again on the way";
    // Alt+A presses Add, which checks the name once more; No again adds nothing and returns the
    // keyboard to the name box.
    pressAccessKey(Qt::Key_A);
    EXPECT_EQ(launcher.launched().size(), 2u) << "asked again by Add";
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(w.FrmNew->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.TxtFName);
}

}  // namespace
}  // namespace vantor::test
