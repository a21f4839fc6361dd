// Entering a new animal on the record panel: the new row and its number,
// the save with the shared validation, the parent lists brought up to date,
// the pedigree question and the animal shown afterwards, cancel, and the
// duplicate warning on the way to "&Ok".

#include "record_fixture.h"

#include "platform/ui/DateBox.h"
#include "register/NewAnimal.h"
#include "register/Validation.h"
#include "support/ScriptedMessageService.h"
#include "support/KeyDriver.h"
#include "support/PressWays.h"
#include "support/ScriptedServices.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace vantor::test {
namespace {

class NewAnimalTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        Validation::Install(panel->Editor().Value_List_Boxes());
        entry = std::make_unique<NewAnimalEntry>(host, *panel);
    }
    void TearDown() override
    {
        entry.reset();
        RecordEdit::Set_Validate_Stock(nullptr);
        NewAnimal::Set_Check_Stock_Genetics(nullptr);
        RecordPanelTest::TearDown();
    }
    void lists() { panel->Refresh_Lookup_Lists(); }
    static int indexOf(QComboBox* box, long number)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toLongLong() == number)
                return i;
        return -1;
    }
    long count(const QString& where = "1", const QVariantList& params = {})
    {
        return long(db->scalar("SELECT count(*) FROM Stock WHERE " + where, params).toLongLong());
    }
    long newNumber() { return long(rs().field("Number").toLongLong()); }
    // Every duplicate warning answered Yes, go on.
    static void answerDuplicatesYes(ScriptedWindowLauncher& windows)
    {
        windows.onShow("FmDuplicate", [](QDialog* w) {
            w->findChild<QPushButton*>("CmdYesNo_0")->click();
            return 0;
        });
    }

    std::unique_ptr<NewAnimalEntry> entry;
};

TEST_F(NewAnimalTest, NumberKnownBeforeTheSaveGivesTheAutomaticName)
{
    const long buck = animal("Thumper", "Buck");
    const long doe = animal("Clover", "Doe");
    add({{"Name", "Old"}, {"Type", "Rex"}, {"Colour", "Black"}});
    lists();
    entry->CmdNew_Click();

    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_EQ(host.help, 20);
    EXPECT_FALSE(c().pbNew->isHidden());
    EXPECT_TRUE(c().PbBrowse->isHidden());
    EXPECT_EQ(host.cancel, c().CmdNewCancel);
    EXPECT_EQ(editor().Default_Button(), c().CmdNewUpdate);
    EXPECT_TRUE(host.form.isEnabled());
    EXPECT_EQ(c().RArchive->currentText(), "No");
    EXPECT_EQ(c().Rtype->currentText(), "Rex") << "the only breed is preselected";
    EXPECT_EQ(c().RColour->currentText(), "Black") << "the only colour is preselected";
    EXPECT_EQ(c().RSire->currentIndex(), 0);
    EXPECT_TRUE(c().RDOB->isEmpty());
    const long n = newNumber();
    EXPECT_GT(n, doe);
    EXPECT_EQ(count(), 3) << "nothing written before \"&Ok\"";

    c().RSire->setCurrentIndex(indexOf(c().RSire, buck));
    c().RDam->setCurrentIndex(indexOf(c().RDam, doe));
    c().RDOB->setText("03/04/2025");
    c().RWeight->setText("2.50");
    ScriptedMessageService msgs;
    msgs.expect("Automatic Name Assigned : A" + QString::number(n));
    ASSERT_TRUE(entry->CmdNewUpdate_Click());

    EXPECT_EQ(db->scalar("SELECT Name FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(),
              "A" + QString::number(n));
    EXPECT_EQ(db->scalar("SELECT DOB FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(), "2025-04-03");
    EXPECT_EQ(db->scalar("SELECT Sire FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toLongLong(), buck);
    EXPECT_EQ(db->scalar("SELECT Dam FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toLongLong(), doe);
    EXPECT_EQ(db->scalar("SELECT Archive FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(), "No");
    // Shown on the browse bar, in view mode, without the navigator.
    EXPECT_FALSE(state().NewRecordMode);
    EXPECT_EQ(newNumber(), n);
    EXPECT_EQ(shownName(), "A" + QString::number(n));
    EXPECT_TRUE(c().pbNew->isHidden());
    EXPECT_FALSE(c().PbBrowse->isHidden());
    EXPECT_TRUE(c().Navigator->isHidden());
    EXPECT_EQ(host.cancel, c().CmdBrowseCancel);
    EXPECT_EQ(editor().Default_Button(), c().CmdBrowseModify);
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().TxtName));
    EXPECT_EQ(c().RWeight->text(), "2.50");
    EXPECT_EQ(state().LastBookmark, rs().bookmark());
    EXPECT_TRUE(host.form.isEnabled());
    // A second press of the same "&Ok" saves nothing more.
    EXPECT_FALSE(entry->CmdNewUpdate_Click());
    EXPECT_EQ(count(), 4);
}

TEST_F(NewAnimalTest, ParentListsRefilledForTheNewAnimalOnly)
{
    const long buck = animal("Thumper", "Buck");
    const long doe = animal("Clover", "Doe");
    struct Case {
        const char* name;
        const char* sex;
        const char* archive;
        bool inSires, inDams;
    };
    const Case cases[] = {
        {"Young Buck", "Buck", "No", true, false},
        {"Young Doe", "Doe", "No", false, true},
        {"Old Buck", "Buck", "Yes", false, false},
        {"Nobody", "", "No", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        lists();
        const int sires = c().RSire->count(), dams = c().RDam->count();
        entry->CmdNew_Click();
        const long n = newNumber();
        c().TxtName->setText(k.name);
        c().RSex->setEditText(k.sex);
        c().RArchive->setEditText(k.archive);
        c().RSire->setCurrentIndex(indexOf(c().RSire, buck));
        c().RDam->setCurrentIndex(indexOf(c().RDam, doe));
        ScriptedMessageService msgs;  // both parents chosen: no pedigree question
        ASSERT_TRUE(entry->CmdNewUpdate_Click());
        EXPECT_EQ(indexOf(c().RSire, n) >= 0, k.inSires);
        EXPECT_EQ(indexOf(c().RDam, n) >= 0, k.inDams);
        EXPECT_EQ(c().RSire->count(), sires + (k.inSires ? 1 : 0));
        EXPECT_EQ(c().RDam->count(), dams + (k.inDams ? 1 : 0));
        entry->CmdNewCancel_Click();  // nothing open: nothing happens
        editor().CmdBrowseCancel_Click();
    }
}

TEST_F(NewAnimalTest, WithoutADamTheListIsLockedAndThePedigreeIsOffered)
{
    const long buck = animal("Thumper", "Buck");
    // The animal shown before has other dates, weight and parents.
    const long before = add({{"Name", "Before"}, {"Sex", "Doe"}, {"Archive", "No"}, {"DOB", "2020-01-01"},
                             {"Weight", 9.5}, {"Sire", qlonglong(buck)}});
    lists();
    showAnimal(before);
    ASSERT_EQ(c().RWeight->text(), "9.50");
    state().LastBookmark = rs().bookmark();

    entry->CmdNew_Click();
    const long n = newNumber();
    EXPECT_FALSE(RecordDisplay::Is_Locked(c().RDam));
    EXPECT_EQ(c().RDam->count(), 2) << "Before is an unarchived doe";
    // Archive the only doe: the list is then empty but for its blank entry.
    db->exec("UPDATE Stock SET Archive = 'Yes' WHERE \"Number\" = ?", {qlonglong(before)});
    entry->CmdNewCancel_Click();
    lists();
    entry->CmdNew_Click();
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().RDam));
    EXPECT_TRUE(c().pbdam->isHidden());
    EXPECT_FALSE(RecordDisplay::Is_Locked(c().RSire));

    const long m = newNumber();
    EXPECT_GT(m, n) << "a cancelled number is not handed out again";
    c().TxtName->setText("Kit");
    c().RDOB->setText("01/02/2025");
    c().RSire->setCurrentIndex(indexOf(c().RSire, buck));

    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbYesNo | ui::vbQuestion, "New Stock Entered", ui::vbYes);
    ScriptedWindowLauncher windows;
    long dam = 0;
    bool createMode = false;
    windows.onShow("fmPedigree", [&](QDialog*) {
        createMode = NewAnimal::PedigreeCreateMode();
        EXPECT_EQ(app().CurrentStockNo, m);
        EXPECT_EQ(app().CurrentStockName, "Kit");
        // The window creates the dam and links her.
        dam = add({{"Name", "New Dam"}, {"Sex", "Doe"}, {"Archive", "Yes"}, {"Sire", -1}, {"Dam", -1}});
        db->exec("UPDATE Stock SET Dam = ? WHERE \"Number\" = ?", {qlonglong(dam), qlonglong(m)});
        app().StockChanged = true;
        return 0;
    });
    ASSERT_TRUE(entry->CmdNewUpdate_Click());
    EXPECT_EQ(windows.launched(), QStringList{"fmPedigree"});
    EXPECT_TRUE(createMode);
    EXPECT_FALSE(NewAnimal::PedigreeCreateMode());
    EXPECT_TRUE(host.calls.contains("Refresh_Lookup_Lists"));

    // The new animal is shown with its own values, not those shown before.
    EXPECT_EQ(newNumber(), m);
    EXPECT_EQ(c().TxtName->text(), "Kit");
    EXPECT_EQ(c().RDOB->text(), "01/02/2025");
    EXPECT_EQ(c().RWeight->text(), "");
    EXPECT_EQ(c().RDam->currentText(), "New Dam");
    EXPECT_EQ(c().RSire->currentText(), "Thumper");
    EXPECT_EQ(*state().LastBookmark, rs().bookmark());

    // An update accepted now keeps them.
    state().BrowseActive = true;
    editor().CmdBrowseModify_Click();
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    const db::Snapshot s = db->query("SELECT DOB, Weight, Sire, Dam FROM Stock WHERE \"Number\" = ?", {qlonglong(m)});
    EXPECT_EQ(s.field("DOB").toString(), "2025-02-01");
    EXPECT_TRUE(s.field("Weight").isNull());
    EXPECT_EQ(s.field("Sire").toLongLong(), buck);
    EXPECT_EQ(s.field("Dam").toLongLong(), dam);
    const db::Snapshot b = db->query("SELECT DOB, Weight FROM Stock WHERE \"Number\" = ?", {qlonglong(before)});
    EXPECT_EQ(b.field("DOB").toString(), "2020-01-01");
}

TEST_F(NewAnimalTest, PedigreeDeclinedOpensNothing)
{
    lists();
    entry->CmdNew_Click();
    c().TxtName->setText("Solo");
    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    ScriptedWindowLauncher windows;
    ASSERT_TRUE(entry->CmdNewUpdate_Click());
    EXPECT_TRUE(windows.launched().isEmpty());
    EXPECT_EQ(shownName(), "Solo");
}

TEST_F(NewAnimalTest, GeneticsAfterTheSaveWhenOnWithAColour)
{
    QStringList calls;
    NewAnimal::Set_Check_Stock_Genetics([&](const QString& colour, const QString& breed, long number,
                                            const QString& sex) {
        calls << QStringLiteral("%1|%2|%3|%4").arg(colour, breed).arg(number).arg(sex);
        EXPECT_EQ(count("\"Number\" = ?", {qlonglong(number)}), 1) << "the animal is saved first";
    });
    const long buck = animal("Thumper", "Buck");
    const long doe = animal("Clover", "Doe");
    for (const char* colour : {"Black", "Agouti"})
        add({{"Name", colour}, {"Type", "Rex"}, {"Colour", colour}});
    lists();
    auto enter = [&](const QString& colour) {
        entry->CmdNew_Click();
        const long n = newNumber();
        c().TxtName->setText("G" + colour);
        c().RColour->setEditText(colour);
        c().Rtype->setEditText("Rex");
        c().RSex->setEditText("Doe");
        c().RSire->setCurrentIndex(indexOf(c().RSire, buck));
        c().RDam->setCurrentIndex(indexOf(c().RDam, doe));
        ScriptedMessageService msgs;
        EXPECT_TRUE(entry->CmdNewUpdate_Click());
        editor().CmdBrowseCancel_Click();
        return n;
    };
    app().GeneticsOn = false;
    enter("Black");
    EXPECT_TRUE(calls.isEmpty());
    app().GeneticsOn = true;
    enter("");
    EXPECT_TRUE(calls.isEmpty());
    const long n = enter("Agouti");
    EXPECT_EQ(calls, QStringList{QStringLiteral("Agouti|Rex|%1|Doe").arg(n)});
}

TEST_F(NewAnimalTest, CancelSavesNothingAndAFailedCheckKeepsTheEntryOpen)
{
    lists();
    const long before = count();
    entry->CmdNew_Click();
    c().TxtName->setText("Dropped");
    entry->CmdNewCancel_Click();
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(state().NewRecordMode);
    EXPECT_TRUE(c().pbNew->isHidden());
    EXPECT_TRUE(c().frmStock->isHidden());
    EXPECT_EQ(host.panel, 0);
    EXPECT_TRUE(host.form.isEnabled());

    entry->CmdNew_Click();
    c().TxtName->setText("Kept");
    c().RArchive->setEditText("maybe");
    {
        ScriptedMessageService msgs;
        msgs.expect("Must be Yes or No", ui::vbExclamation, "Invalid Archive");
        EXPECT_FALSE(entry->CmdNewUpdate_Click());
    }
    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_FALSE(c().pbNew->isHidden());
    EXPECT_EQ(count(), before);
    c().RArchive->setEditText("No");
    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    EXPECT_TRUE(entry->CmdNewUpdate_Click());
    EXPECT_EQ(count("Name = 'Kept'"), 1);
}

// "&Ok" pressed straight from the name box or the first identifier box of a
// possible duplicate, every way a breeder presses it. A click, the access
// key and Enter leave no box: the save checks the text itself. Tab to "&Ok"
// leaves it, and the check runs there. Each way the warning comes once and,
// carried on, the same row is saved once. "No" keeps the entry open as
// typed, the keyboard in the box, wherever the warning came; moving on to
// another box then asks nothing more. Enter after a No at the Tab (the
// keyboard back in the box) saves, which asks once more.
TEST_F(NewAnimalTest, DuplicateWarningBeforeEverySave)
{
    animal("Oakley", "Doe");
    const long last = add({{"Name", "Ringed"}, {"RingNo", "R7"}});
    lists();
    panel->show();
    activate(*panel);
    for (const bool ringNo : {false, true}) {
        for (const bool goOn : {true, false}) {
            QStringList savedRows;
            for (const PressWay way : kPressWays) {
                SCOPED_TRACE(std::string(ringNo ? "identifier, " : "name, ") + (goOn ? "Yes, " : "No, ") + name(way));
                db->exec("DELETE FROM Stock WHERE \"Number\" > ?", {qlonglong(last)});
                const long before = count();
                entry->CmdNew_Click();
                const long n = newNumber();
                clickOn(c().TxtName);
                type(ringNo ? "Kit" : "OAKLEY");
                if (ringNo) {
                    clickOn(c().TxtId1);  // "Kit" is no duplicate: nothing asked
                    type("r7");
                }
                QWidget* box = QApplication::focusWidget();
                ScriptedMessageService msgs;
                if (goOn)
                    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
                ScriptedWindowLauncher windows;
                windows.onShow("FmDuplicate", [goOn](QDialog* w) {
                    w->findChild<QPushButton*>(goOn ? "CmdYesNo_0" : "CmdYesNo_1")->click();
                    return 0;
                });
                pressButton(way, c().CmdNewUpdate, Qt::Key_O);
                msgs.verify();
                EXPECT_EQ(windows.launched(),
                          QStringList(!goOn && way == PressWay::EnterOnButton ? 2 : 1, "FmDuplicate"));
                EXPECT_EQ(count(), before + (goOn ? 1 : 0));
                EXPECT_FALSE(c().CmdNewUpdate->isDown());
                const bool keptOpen = !goOn;
                EXPECT_EQ(state().NewRecordMode, keptOpen);
                if (goOn) {
                    const db::Snapshot row =
                        db->query("SELECT Name, RingNo FROM Stock WHERE \"Number\" = ?", {qlonglong(n)});
                    savedRows << row.field("Name").toString() + "/" + row.field("RingNo").toString();
                }
                if (keptOpen) {
                    EXPECT_EQ(c().TxtName->text(), ringNo ? "Kit" : "OAKLEY");
                    EXPECT_EQ(c().TxtId1->text(), ringNo ? "r7" : "");
                    EXPECT_EQ(QApplication::focusWidget(), box);
                    EXPECT_FALSE(c().pbNew->isHidden());
                    const auto asked = windows.launched().size();
                    press(Qt::Key_Tab);
                    EXPECT_EQ(windows.launched().size(), asked) << "moving on asks nothing more";
                    EXPECT_TRUE(state().NewRecordMode);
                    entry->CmdNewCancel_Click();
                }
            }
            if (goOn) {
                const QString row = ringNo ? "Kit/r7" : "OAKLEY/";
                EXPECT_EQ(savedRows, QStringList(4, row)) << "the same row whichever way";
            }
        }
    }
}

// A text already checked when its box was left is not checked again by
// the save, nor a text the save checked when the box is left after a
// refused save; a text changed since is checked again.
TEST_F(NewAnimalTest, EachTextIsCheckedOnce)
{
    animal("Oakley", "Doe");
    animal("Ringed", "Doe");
    lists();
    panel->show();
    activate(*panel);
    ScriptedWindowLauncher windows;
    answerDuplicatesYes(windows);
    const auto warnings = [&] { return windows.launched().size(); };

    // Tab out, back, Enter: asked once.
    entry->CmdNew_Click();
    type("Oakley");
    press(Qt::Key_Tab);
    EXPECT_EQ(warnings(), 1);
    clickOn(c().TxtName);
    {
        ScriptedMessageService msgs;
        msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
        press(Qt::Key_Return);
        msgs.verify();
    }
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(count("Name = 'Oakley'"), 2);

    // Changed after the check: asked again at the save. The save is refused
    // by the validation, which sends the keyboard to the archive box: the
    // name's check is not run again on the way.
    editor().CmdBrowseCancel_Click();
    entry->CmdNew_Click();
    type("Oakley");
    press(Qt::Key_Tab);
    EXPECT_EQ(warnings(), 2);
    clickOn(c().TxtName);
    press(Qt::Key_A, Qt::ControlModifier);
    type("Ringed");
    c().RArchive->setEditText("maybe");
    {
        ScriptedMessageService msgs;
        msgs.expect("Must be Yes or No", ui::vbExclamation, "Invalid Archive");
        press(Qt::Key_Return);
        msgs.verify();
    }
    EXPECT_EQ(warnings(), 3);
    EXPECT_NE(QApplication::focusWidget(), c().TxtName);
    EXPECT_TRUE(state().NewRecordMode);
    c().RArchive->setEditText("No");
    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    clickOn(c().CmdNewUpdate);
    msgs.verify();
    EXPECT_EQ(warnings(), 3);
    EXPECT_EQ(count("Name = 'Ringed'"), 2);
}

// The name box is watched before the date of birth. A duplicate name left
// for the date is asked about once; an invalid date then refusing a click
// back on the name keeps the keyboard in the date and never passes through
// the name box, so the name is not asked about again, nor at the save.
TEST_F(NewAnimalTest, ADateRefusingAClickOnTheNameAsksNoSecondDuplicateWarning)
{
    animal("Oakley", "Doe");
    lists();
    panel->show();
    activate(*panel);
    ScriptedWindowLauncher windows;
    answerDuplicatesYes(windows);
    entry->CmdNew_Click();
    clickOn(c().TxtName);
    type("Oakley");
    clickOn(c().RDOB);
    ASSERT_EQ(windows.launched(), QStringList{"FmDuplicate"});
    ASSERT_EQ(QApplication::focusWidget(), c().RDOB);
    press(Qt::Key_Home);
    type("31022024");
    ASSERT_EQ(c().RDOB->text(), "31/02/2024");
    {
        ScriptedMessageService msgs;
        msgs.expect("Date: 31/02/2024 is not valid");
        clickOn(c().TxtName);
        msgs.verify();
    }
    EXPECT_EQ(QApplication::focusWidget(), c().RDOB);
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});

    press(Qt::Key_Home);
    type("01022024");
    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    press(Qt::Key_Return);
    msgs.verify();
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});
    EXPECT_EQ(count("Name = 'Oakley' AND DOB = '2024-02-01'"), 1);
}

TEST_F(NewAnimalTest, EnterInTheNameBoxAcceptsTheEntry)
{
    lists();
    panel->show();
    entry->CmdNew_Click();
    c().TxtName->setText("Keyed");
    ScriptedMessageService msgs;
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    QTest::keyClick(c().TxtName, Qt::Key_Return);
    msgs.verify();
    EXPECT_EQ(count("Name = 'Keyed'"), 1);
    EXPECT_FALSE(state().NewRecordMode);
}

// Alt+P and Alt+S typed in the shown window's name box put the stud's
// prefix or suffix around the name; an affix that is not set changes
// nothing (no lone blank before or after the name).
TEST_F(NewAnimalTest, AffixKeysInTheNameBoxAddOnlyAnAffixThatIsSet)
{
    lists();
    panel->show();
    QApplication::setActiveWindow(panel.get());
    entry->CmdNew_Click();
    const struct {
        const char* prefix;
        const char* suffix;
        Qt::Key key;
        const char* name;
        int caret;
    } cases[] = {
        {"", "", Qt::Key_P, "Ctx", 1},
        {"", "", Qt::Key_S, "Ctx", 1},
        {" ", " ", Qt::Key_P, "Ctx", 1},
        {" ", " ", Qt::Key_S, "Ctx", 1},
        {"", "Hill", Qt::Key_P, "Ctx", 1},
        {"Oak", "", Qt::Key_S, "Ctx", 1},
        {"Oak", "", Qt::Key_P, "Oak Ctx", 5},
        {"", "Hill", Qt::Key_S, "Ctx Hill", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("prefix \"") + k.prefix + "\" suffix \"" + k.suffix + "\" key " +
                     (k.key == Qt::Key_P ? "Alt+P" : "Alt+S"));
        app().StudPrefix = k.prefix;
        app().StudSuffix = k.suffix;
        c().TxtName->setText("Ctx");
        c().TxtName->setFocus();
        c().TxtName->setCursorPosition(1);
        QTest::keyClick(c().TxtName, k.key, Qt::AltModifier);
        EXPECT_EQ(c().TxtName->text(), k.name);
        EXPECT_EQ(c().TxtName->cursorPosition(), k.caret);
        EXPECT_TRUE(state().NewRecordMode) << "the key pressed no button of the window";
    }
    app().StudPrefix.clear();
    app().StudSuffix.clear();
}

TEST_F(NewAnimalTest, DuplicateWarningAnsweredNoAtALeaveKeepsTheEntry)
{
    animal("Oakley", "Doe");
    lists();
    const long before = count();
    entry->CmdNew_Click();
    c().TxtName->setText("oakley");
    ScriptedWindowLauncher windows;
    windows.onShow("FmDuplicate", [](QDialog* w) {
        w->findChild<QPushButton*>("CmdYesNo_1")->click();
        return 0;
    });
    editor().Field_LostFocus(c().TxtName, c().Rtype);
    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_FALSE(c().pbNew->isHidden());
    EXPECT_EQ(c().TxtName->text(), "oakley");
    editor().Field_LostFocus(c().TxtName, c().Rtype);
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"}) << "not asked again by a leave";
    EXPECT_FALSE(entry->CmdNewUpdate_Click());
    EXPECT_EQ(windows.launched(), QStringList(2, "FmDuplicate")) << "asked again by the save";
    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace vantor::test
