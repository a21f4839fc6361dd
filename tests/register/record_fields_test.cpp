// The record fields while the user moves through them: hints, typing
// limits, the name affixes, the date checks with the age, the default button
// around the multi-line boxes, the duplicate warning of a new entry; and the
// panel's layout.

#include "record_fixture.h"

#include "platform/settings/Settings.h"
#include "platform/ui/DateBox.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <functional>

namespace vantor::test {
namespace {

class RecordFieldsTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        n = add({{"Name", "Bluebell"}, {"Sex", "Doe"}, {"DOB", "2024-01-01"}, {"Status", "Breeding"}});
        showAnimal(n);
        // Resizing to the panel's own size before showing applies a size to it up front; the later
        // layout test checks the child geometry against the page rectangles.
        panel->resize(panel->size());
        panel->show();
        // Qt delivers focus changes only to the active window, so the focus and Tab checks below
        // depend on this.
        QApplication::setActiveWindow(panel.get());
    }
    // Puts the panel into update mode the way the Modify command does, with browsing marked active
    // first.
    void edit()
    {
        state().BrowseActive = true;
        editor().CmdBrowseModify_Click();
    }
    // Number of the animal Bluebell, which every test starts on.
    long n = 0;
};

// Each field should show its hint only in update mode; in view mode, focusing it clears any old
// hint to empty.
TEST_F(RecordFieldsTest, HintsOnlyWhileUnlocked)
{
    const struct {
        QWidget* field;
        const char* hint;
    } cases[] = {
        {c().TxtName, "Enter Name (If not entered an Automatic Number will be generated)"},
        {c().TxtId1, "Enter Ring No (if applicable)"},
        {c().RSex, "Select Sex (Buck or Doe)"},
        {c().Rtype, "Select Breed or enter if not present"},
        {c().RColour, "Select Colour or enter if not present"},
        {c().RDOB, "Enter Date Of Birth"},
        {c().RDOD, "Enter Date Of Death"},
        {c().RBreeder, "Select Breeder or enter if not present"},
        {c().RStatus, "Select Status or enter if not present"},
        {c().RArchive, "If this animal is part of your current stock select NO, otherwise YES"},
        {c().RWeight, "Enter the Weight or leave blank"},
        {c().RSire, "Select Sire"},
        {c().RDam, "Select Dam"},
        {c().RHealth, "Enter Health Notes"},
        {c().RNotes, "Enter General Notes"},
    };
    // In view mode the hint is set to "old" before each focus, so an empty result shows that the
    // focus cleared it.
    for (const auto& k : cases) {
        host.hint = "old";
        editor().Field_GotFocus(k.field);
        EXPECT_EQ(host.hint, "") << k.hint;
    }
    edit();
    for (const auto& k : cases) {
        editor().Field_GotFocus(k.field);
        EXPECT_EQ(host.hint, QString::fromLatin1(k.hint));
    }
    // Real focus and processEvents are needed here, since the clearing comes from the focus event
    // and not from Field_GotFocus.
    c().CmdModifyOK->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(host.hint, "") << "a command button clears the hint";
    // The sex hint is built from MaleTerm and FemaleTerm when the focus arrives, so changing them
    // afterwards still changes the text.
    app().MaleTerm = "Ram";
    app().FemaleTerm = "Ewe";
    editor().Field_GotFocus(c().RSex);
    EXPECT_EQ(host.hint, "Select Sex (Ram or Ewe)") << "terms are read at each focus";
}

// In view mode the date of birth box refuses the focus: the test expects it to end up on the
// colour box with the hint cleared.
TEST_F(RecordFieldsTest, LockedDateBoxPassesTheFocusOn)
{
    host.hint = "old";
    c().RDOB->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), c().RColour);
    EXPECT_EQ(host.hint, "");
}

// The Notes tab (1) focuses RNotes and the Health tab (2) focuses RHealth, but only while editing;
// in view mode the focus stays on TxtId1.
TEST_F(RecordFieldsTest, TabsFocusTheirFieldOnlyInEditMode)
{
    c().TxtId1->setFocus();
    c().tbsstock->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), c().RNotes) << "view mode moves no focus";
    c().tbsstock->setCurrentIndex(0);
    edit();
    c().tbsstock->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), c().RHealth);
    c().tbsstock->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), c().RNotes);
}

// Breed takes at most 30 characters: the 31st key press is dropped, and Backspace still works,
// giving 29. Breeder stops at 35, so of "yz" typed after 34 characters only "y" is kept.
TEST_F(RecordFieldsTest, ComboTypingLimits)
{
    edit();
    const QString breed(30, QLatin1Char('b'));
    c().Rtype->setEditText(breed);
    QTest::keyClick(c().Rtype->lineEdit(), Qt::Key_End);
    QTest::keyClick(c().Rtype->lineEdit(), Qt::Key_X);
    EXPECT_EQ(c().Rtype->currentText(), breed);
    QTest::keyClick(c().Rtype->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(c().Rtype->currentText().size(), 29);

    c().RBreeder->setEditText(QString(34, QLatin1Char('x')));
    QTest::keyClick(c().RBreeder->lineEdit(), Qt::Key_End);
    QTest::keyClicks(c().RBreeder->lineEdit(), "yz");
    EXPECT_EQ(c().RBreeder->currentText().size(), 35);
    // Fixed maximum lengths of the plain line edits: name 52, ring number 20, weight 7, genotype
    // 52.
    EXPECT_EQ(c().TxtName->maxLength(), 52);
    EXPECT_EQ(c().TxtId1->maxLength(), 20);
    EXPECT_EQ(c().RWeight->maxLength(), 7);
    EXPECT_EQ(c().RGenotype->maxLength(), 52);
}

// Alt+P puts StudPrefix and a space before the name, and Alt+S puts a space and StudSuffix after
// it.
TEST_F(RecordFieldsTest, NameAffixes)
{
    app().StudPrefix = "Oak";
    app().StudSuffix = "Hill";
    edit();
    c().TxtName->setText("Bluebell");
    // The cursor follows the text it was in: at 4 it was after "Blue"; after the prefix "Oak " (4
    // characters) is added it is at 8, still after the same letter.
    c().TxtName->setCursorPosition(4);
    QTest::keyClick(c().TxtName, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(c().TxtName->text(), "Oak Bluebell");
    EXPECT_EQ(c().TxtName->cursorPosition(), 8) << "after the same letter of the name";

    c().TxtName->setText("Bluebell");
    c().TxtName->setCursorPosition(2);
    QTest::keyClick(c().TxtName, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(c().TxtName->text(), "Bluebell Hill");
    // A suffix is added after the cursor, so the cursor position 2 stays where it was.
    EXPECT_EQ(c().TxtName->cursorPosition(), 2);

    // Alt with a letter that no shown button has types nothing.
    c().TxtName->setText("Bluebell");
    QTest::keyClick(c().TxtName, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(c().TxtName->text(), "Bluebell");

    // Alt+P with Shift or Control added is not handled (false is returned) and the name is left
    // alone.
    EXPECT_FALSE(editor().TxtName_KeyDown(Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(editor().TxtName_KeyDown(Qt::Key_P, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_EQ(c().TxtName->text(), "Bluebell");

    // An affix that would not fit is refused; the name is kept whole.
    const QString full(50, QLatin1Char('n'));
    c().TxtName->setText(full);
    EXPECT_TRUE(editor().TxtName_KeyDown(Qt::Key_P, Qt::AltModifier));
    EXPECT_EQ(c().TxtName->text(), full);
}

// The expected ages read as whole weeks then leftover days: 1 Jan to 1 Mar 2024 is 60 days, that
// is 8 weeks and 4 days, shown as "8.4 Wks".
TEST_F(RecordFieldsTest, DateOfBirthChecksAndAge)
{
    // The clock is fixed before showAnimal so that the age is computed against 1 March 2024.
    FixedClock clock(QDate(2024, 3, 1));
    showAnimal(n);
    EXPECT_EQ(c().TxtAge->text(), "8.4 Wks");
    edit();
    ScriptedMessageService msgs;
    // 2024 is a leap year, but February still has only 29 days, so 31/02/2024 is invalid. A bad
    // date leaves the age as it was.
    msgs.expect("Date: 31/02/2024 is not valid", ui::vbOKOnly | ui::vbExclamation, "");
    c().RDOB->setText("31/02/2024");
    editor().RDOB_LostFocus(c().Rtype);
    msgs.verify();
    EXPECT_EQ(c().TxtAge->text(), "8.4 Wks") << "age unchanged";

    // Leaving for the update's Cancel: no message.
    editor().RDOB_LostFocus(c().cmdModifyCancel);
    EXPECT_TRUE(msgs.shown().size() == 1);

    // Valid date of birth, invalid date of death: the death message, age to today.
    c().RDOB->setText("01/02/2024");
    c().RDOD->setText("99/99/2024");
    msgs.expect("Date: 99/99/2024 is not valid");
    editor().RDOB_LostFocus(c().Rtype);
    msgs.verify();
    EXPECT_EQ(c().TxtAge->text(), "4.1 Wks");

    // Empty date of birth: nothing at all.
    c().RDOB->setText("");
    editor().RDOB_LostFocus(c().Rtype);
    editor().RDOD_LostFocus();
    EXPECT_EQ(msgs.shown().size(), 2u);
    EXPECT_EQ(c().TxtAge->text(), "4.1 Wks");
}

// The checks of the boxes run when the user leaves the box for another
// control: not for another window, a message box or the box's own list.
TEST_F(RecordFieldsTest, BoxesAreCheckedOnlyWhenTheUserLeavesThem)
{
    // Each event either moves the focus out of the box (leaves is true) or leaves it there after
    // focus events from outside the panel.
    struct Event {
        const char* what;
        std::function<void()> act;
        bool leaves;
    };
    const Event events[] = {
        {"Tab", [] { press(Qt::Key_Tab); }, true},
        {"Shift+Tab", [] { press(Qt::Key_Backtab, Qt::ShiftModifier); }, true},
        {"a click on the colour", [this] { clickOn(c().RColour); }, true},
        {"another window",
         [this] {
             {
                 // The inner scope closes the other window at once. activate then gives the panel
                 // the focus again, which should bring the focus back to the box without checking
                 // it.
                 OtherWindow other;
             }
             activate(*panel);
         },
         false},
        {"a message box",
         [this] {
             test::answerMessageBox(*panel);
         },
         false},
    };
    // onLeaving registers the messages expected when the box is left. launched names the window
    // expected to open then, or is empty if none is.
    struct Box {
        const char* what;
        std::function<QLineEdit*()> box;
        QString typed;
        std::function<void(ScriptedMessageService&)> onLeaving;  // the boxes shown on leaving
        QString launched;                                          // the window launched on leaving
    };
    // Both dates are invalid, so each date box should show its message; the lowercase name should
    // match the existing "Bluebell" and open FmDuplicate.
    const Box boxes[] = {
        {"birth date", [this] { return c().RDOB; }, "31/02/2024",
         [](ScriptedMessageService& m) { m.expect("Date: 31/02/2024 is not valid"); }, {}},
        {"death date", [this] { return c().RDOD; }, "45/01/2024",
         [](ScriptedMessageService& m) { m.expect("Date: 45/01/2024 is not valid"); }, {}},
        {"name of a new animal", [this] { return c().TxtName; }, "bluebell", {}, "FmDuplicate"},
    };
    edit();
    for (const Box& b : boxes) {
        for (const Event& e : events) {
            SCOPED_TRACE(std::string(b.what) + ", " + e.what);
            // Each pass is reset first: a valid birth date and an empty death date keep the other
            // box's check from firing, and the focus is put on Rtype so that clicking the box
            // gives it a fresh focus.
            state().NewRecordMode = false;
            c().RDOB->setText("01/01/2024");
            c().RDOD->setText(QString());
            c().Rtype->setFocus(Qt::TabFocusReason);
            // A new entry checks its name for a duplicate.
            state().NewRecordMode = b.launched == "FmDuplicate";
            // Clears the earlier duplicate checks so that each pass can open the warning again.
            editor().Forget_Duplicate_Checks();
            ScriptedMessageService msgs;
            ScriptedWindowLauncher windows;
            QLineEdit* box = b.box();
            box->setText(b.typed);
            clickOn(box);
            ASSERT_EQ(QApplication::focusWidget(), box);

            // Messages are expected before the event only if the event leaves the box; otherwise
            // verify requires that nothing was shown.
            if (e.leaves && b.onLeaving)
                b.onLeaving(msgs);
            e.act();
            msgs.verify();
            EXPECT_EQ(windows.launched(), e.leaves && !b.launched.isEmpty() ? QStringList{b.launched} : QStringList{});
            // For events that keep the focus in the box, a later Tab must still run the check that
            // the event did not run.
            if (e.leaves)
                continue;
            // Still in the box: leaving it now checks it.
            if (QApplication::focusWidget() != box) {
                ADD_FAILURE() << "the focus left the box";
                continue;
            }
            if (b.onLeaving)
                b.onLeaving(msgs);
            press(Qt::Key_Tab);
            msgs.verify();
            EXPECT_EQ(windows.launched(), b.launched.isEmpty() ? QStringList{} : QStringList{b.launched});
        }
    }
}

// The death date sets the age as the span from birth to death: 1 Jan to 15 Jan is 14 days, shown
// as "2 Wks" with no leftover days.
TEST_F(RecordFieldsTest, DateOfDeathChecksAndAge)
{
    FixedClock clock(QDate(2024, 3, 1));
    showAnimal(n);
    edit();
    ScriptedMessageService msgs;
    c().RDOD->setText("15/01/2024");
    editor().RDOD_LostFocus();
    EXPECT_EQ(c().TxtAge->text(), "2 Wks");
    // 45 is not a valid day, so the message is shown and the age stays at "2 Wks".
    c().RDOD->setText("45/01/2024");
    msgs.expect("Date: 45/01/2024 is not valid");
    editor().RDOD_LostFocus();
    msgs.verify();
    EXPECT_EQ(c().TxtAge->text(), "2 Wks");
    // Removing the date of death leaves the age until the birth date is left.
    c().RDOD->setText("");
    editor().RDOD_LostFocus();
    EXPECT_EQ(c().TxtAge->text(), "2 Wks");
    // Only leaving the birth date recomputes the age, now up to the fixed today: 60 days, "8.4
    // Wks".
    editor().RDOB_LostFocus(c().Rtype);
    EXPECT_EQ(c().TxtAge->text(), "8.4 Wks");
}

// The default button is CmdModifyOK in update mode but is removed while RNotes has the focus, so
// that Return types a new line there.
TEST_F(RecordFieldsTest, EnterInMultiLineBoxesAddsALine)
{
    edit();
    EXPECT_EQ(editor().Default_Button(), c().CmdModifyOK);
    c().RNotes->setFocus();
    editor().Field_GotFocus(c().RNotes);
    EXPECT_EQ(editor().Default_Button(), nullptr);
    // Losing the focus to TxtName puts CmdModifyOK back as the default button.
    editor().Field_LostFocus(c().RNotes, c().TxtName);
    EXPECT_EQ(editor().Default_Button(), c().CmdModifyOK);
    c().RNotes->setPlainText("one");
    c().RNotes->moveCursor(QTextCursor::End);
    QTest::keyClick(c().RNotes, Qt::Key_Return);
    EXPECT_EQ(c().RNotes->toPlainText(), "one\n");
    EXPECT_TRUE(state().EditOpen);
    // Enter in a single-line box presses the default button.
    c().TxtName->setText("Bluebell Two");
    // In a single-line box Return presses CmdModifyOK: the update closes and the new name is saved
    // to the Stock table.
    QTest::keyClick(c().TxtName, Qt::Key_Return);
    EXPECT_FALSE(state().EditOpen);
    EXPECT_EQ(db->scalar("SELECT Name FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(), "Bluebell Two");
}

// A breed box already at its 30-character limit must not block Tab; the focus moves to RColour,
// and what is typed next goes there.
TEST_F(RecordFieldsTest, TabFromAFullComboMovesOn)
{
    edit();
    c().Rtype->setFocus();
    c().Rtype->setEditText(QString(30, QLatin1Char('b')));
    QTest::keyClick(c().Rtype->lineEdit(), Qt::Key_Tab);
    EXPECT_FALSE(c().Rtype->hasFocus());
    EXPECT_TRUE(c().RColour->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "Agouti");
    EXPECT_EQ(c().RColour->currentText(), "Agouti");
    EXPECT_EQ(c().Rtype->currentText(), QString(30, QLatin1Char('b')));
}

// The new animal adds "Rex" and "Pet" to the data, and Refresh_Lookup_Lists loads them into the
// lists.
TEST_F(RecordFieldsTest, EnterInAnOpenListOnlyChoosesTheEntry)
{
    add({{"Name", "Other"}, {"Type", "Rex"}, {"Status", "Pet"}});
    panel->Refresh_Lookup_Lists();
    edit();
    for (QComboBox* box : {c().RSex, c().RStatus, c().RArchive}) {
        box->setFocus();
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible()) << box->objectName().toStdString();
        // End picks the last entry of the open list, which the test reads back as the expected
        // choice.
        QTest::keyClick(list, Qt::Key_End);
        const QString chosen = list->currentIndex().data().toString();
        // The key as the box (the focus widget) gets it.
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible()) << box->objectName().toStdString();
        EXPECT_EQ(box->currentText(), chosen) << box->objectName().toStdString();
        EXPECT_TRUE(state().EditOpen) << box->objectName().toStdString();
    }
    // The status chosen in the list is not saved while the update is open.
    EXPECT_EQ(db->scalar("SELECT Status FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(), "Breeding");
    // Enter with the list closed still saves.
    QTest::keyClick(c().RStatus, Qt::Key_Return);
    EXPECT_FALSE(state().EditOpen);
    EXPECT_EQ(db->scalar("SELECT Status FROM Stock WHERE \"Number\" = ?", {qlonglong(n)}).toString(), "Pet");
}

// In dd/mm/yyyy the slashes sit at positions 2 and 5.
TEST_F(RecordFieldsTest, ClickInAnEmptyDateBoxStartsAtTheFirstPlace)
{
    edit();
    c().RDOD->setText(QString());
    ASSERT_TRUE(c().RDOD->isEmpty());
    // Clicked right of the mask.
    QTest::mouseClick(c().RDOD, Qt::LeftButton, Qt::NoModifier, QPoint(c().RDOD->width() - 3, c().RDOD->height() / 2));
    EXPECT_EQ(c().RDOD->cursorPosition(), 0);
    QTest::keyClicks(c().RDOD, "02032024");
    EXPECT_EQ(c().RDOD->text(), "02/03/2024");
    // Part typed: a click past it lands at the first empty place.
    c().RDOD->setText(QString());
    QTest::mouseClick(c().RDOD, Qt::LeftButton, Qt::NoModifier, QPoint(c().RDOD->width() - 3, c().RDOD->height() / 2));
    QTest::keyClicks(c().RDOD, "0203");
    // After "0203" the text reads "02/03/", so the first empty place is position 6, right after
    // the second slash.
    QTest::mouseClick(c().RDOD, Qt::LeftButton, Qt::NoModifier, QPoint(c().RDOD->width() - 3, c().RDOD->height() / 2));
    EXPECT_EQ(c().RDOD->cursorPosition(), 6);
    // A click inside what was typed keeps its place, to correct a digit.
    QTest::mouseClick(c().RDOD, Qt::LeftButton, Qt::NoModifier, QPoint(2, c().RDOD->height() / 2));
    EXPECT_LT(c().RDOD->cursorPosition(), 2);
}

// In update mode no duplicate window opens. During new entry it should open only if the focus
// leaves for something other than Cancel and the name is not empty.
TEST_F(RecordFieldsTest, DuplicateWarningOnlyDuringNewEntry)
{
    animal("Oakley");
    edit();
    c().TxtName->setText("oakley");
    {
        // An update never checks.
        ScriptedWindowLauncher windows;
        editor().Field_LostFocus(c().TxtName, c().Rtype);
        EXPECT_TRUE(windows.launched().isEmpty());
    }
    int cancelled = 0;
    // Counts any call of CmdNewCancel, so the test can show that answering "&No" does not cancel
    // the new entry.
    panel->Set_Command("CmdNewCancel", [&] { ++cancelled; });
    state().NewRecordMode = true;
    ScriptedWindowLauncher windows;
    // CmdYesNo_1 is clicked, the button that the comment below calls "&No".
    windows.onShow("FmDuplicate", [](QDialog* w) {
        w->findChild<QPushButton*>("CmdYesNo_1")->click();
        return 0;
    });
    editor().Field_LostFocus(c().TxtName, c().CmdNewCancel);
    EXPECT_EQ(cancelled, 0) << "leaving for Cancel checks nothing";
    c().TxtName->setText("");
    editor().Field_LostFocus(c().TxtName, c().Rtype);
    EXPECT_EQ(cancelled, 0) << "an empty name is not checked";
    EXPECT_TRUE(windows.launched().isEmpty());

    // "&No" in the warning keeps the entry as typed.
    c().TxtName->setText("oakley ");
    editor().Field_LostFocus(c().TxtName, c().Rtype);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_EQ(c().TxtName->text(), "oakley ");
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});
}

// The duplicate checks run as the options window's "Deduping" tab chose
// them: never saved, the name after the name and the identifier after the
// identifier; "both must match" looks for the name and identifier together.
TEST_F(RecordFieldsTest, DuplicateChecksFollowTheChoicesOfTheOptions)
{
    // The settings are written to a temporary folder. Restore's destructor sets the folder back
    // when the test ends, even if an expectation fails.
    QTemporaryDir config;
    settings::setConfigHome(config.path());
    struct Restore {
        ~Restore() { settings::setConfigHome(QString()); }
    } restore;
    app().OptionsSection = "Rabbits\\Options";
    animal("Oakley");
    // "Other" owns ring number R7, so a ring number check on R7 finds it, while the name "oakley"
    // finds a different animal.
    add({{"Name", "Other"}, {"RingNo", "R7"}});
    struct Case {
        // Each character is the saved value of DedupeOption0, 1 and 2: the name check, the
        // identifier check, and the check on both together.
        const char* choices;  // DedupeOption0..2, "-" never saved
        const char* name;
        const char* ringNo;
        bool warnedAtName, warnedAtRingNo;
    };
    // With no option saved, both single checks run, the same as "110". "001" warns only when one
    // animal has both the name and the number, and then at the ring number box.
    const Case cases[] = {
        {"---", "oakley", "R7", true, true},     // never saved
        {"110", "oakley", "R7", true, true},
        {"000", "oakley", "R7", false, false},
        {"010", "oakley", "R7", false, true},
        {"100", "oakley", "R7", true, false},
        {"001", "other", "R7", false, true},     // both match
        {"001", "oakley", "R7", false, false},   // name of one, identifier of another
    };
    edit();
    state().NewRecordMode = true;
    panel->Set_Command("CmdNewCancel", [] {});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.choices) + " " + k.name);
        // A '-' deletes the key, so that the default is read. Any other character is saved as a
        // one-character value.
        for (int i = 0; i < 3; ++i) {
            const QString key = "DedupeOption" + QString::number(i);
            if (k.choices[i] == '-')
                settings::DeleteSetting(app().AppRegName, app().OptionsSection, key);
            else
                settings::SaveSetting(app().AppRegName, app().OptionsSection, key, QString(QChar(k.choices[i])));
        }
        ScriptedWindowLauncher windows;
        // CmdYesNo_0 ("&Yes") continues the entry, so the same loop can go on to the ring number
        // box.
        windows.onShow("FmDuplicate", [](QDialog* w) {
            w->findChild<QPushButton*>("CmdYesNo_0")->click();  // "&Yes": go on
            return 0;
        });
        editor().Forget_Duplicate_Checks();  // a new entry for each case
        c().TxtName->setText(k.name);
        c().TxtId1->setText(k.ringNo);
        editor().Field_LostFocus(c().TxtName, c().Rtype);
        // The launch count adds up: after the name box it holds only the name warning, and after
        // the ring number box the two warnings together.
        EXPECT_EQ(windows.launched().size(), k.warnedAtName ? 1u : 0u);
        editor().Field_LostFocus(c().TxtId1, c().Rtype);
        EXPECT_EQ(windows.launched().size(), std::size_t(k.warnedAtName) + std::size_t(k.warnedAtRingNo));
    }
}

// ---- layout ----------------------------------------------------------------------------

TEST_F(RecordFieldsTest, LayoutKeepsEveryControlAndTextInside)
{
    // The main window's font.
    QFont font(QStringLiteral("MS Sans Serif"));
    // The point size is fractional (9.75), so setPointSizeF is used rather than an integer size.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    panel->setFont(font);
    // One identifier: the main window places the others for the open type
    // (tests/shell, through the window).
    panel->Apply_Terminology();
    edit();
    QApplication::processEvents();
    // Every visible direct child of every tab page must lie wholly inside that page's rectangle.
    for (QWidget* page : panel->frmtbsstock) {
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            EXPECT_TRUE(page->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    // On the first (details) page, no two visible direct children may overlap. Each pair is
    // checked in both orders.
    const QList<QWidget*> details = panel->frmtbsstock[0]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* a : details) {
        for (QWidget* b : details) {
            if (a != b && !a->isHidden() && !b->isHidden()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
            }
        }
    }
    // Each visible, non-wrapping label with text must be wide enough for its text in its own font.
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        if (l->isHidden() || l->wordWrap() || l->text().isEmpty())
            continue;
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->objectName().toStdString();
    }
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        // The '&' mnemonic markers are not drawn, so they are removed before measuring. The 8
        // pixels leave a margin inside the button's frame.
        const QString text = QString(b->text()).remove('&');
        EXPECT_LE(b->fontMetrics().horizontalAdvance(text) + 8, b->width()) << b->objectName().toStdString();
    }
    // Controls of one row do not overlap.
    QGroupBox* parents = c().FrmParents;
    // The sire button must end left of the LblDam label on the same row, and the parents group
    // must end inside the first page.
    EXPECT_LT(c().pbSire->geometry().right(), c().RDam->parentWidget()->findChild<QLabel*>("LblDam")->x());
    EXPECT_LE(parents->geometry().bottom(), panel->frmtbsstock[0]->height());
    // Only when VANTOR_GRAB names a folder are screenshots saved there, of the edit, view and
    // notes states.
    const QString out = qEnvironmentVariable("VANTOR_GRAB");
    if (!out.isEmpty()) {
        panel->grab().save(out + "/record_edit.png");
        editor().cmdModifyCancel_Click();
        // A long sire name and an archived dam, linked to Bluebell along with a weight and notes,
        // fill the view screenshot with data.
        const long s = animal("Oakley of the Long Meadow", "Buck");
        const long d = animal("Tansy", "Doe", "Yes");
        db->exec("UPDATE Stock SET Sire = ?, Dam = ?, Weight = 3.5, Notes = 'Quiet' WHERE \"Number\" = ?",
                 {qlonglong(s), qlonglong(d), qlonglong(n)});
        panel->Refresh_Lookup_Lists();
        showAnimal(n);
        panel->grab().save(out + "/record_view.png");
        c().tbsstock->setCurrentIndex(1);
        panel->grab().save(out + "/record_notes.png");
    }
}

}  // namespace
}  // namespace vantor::test
