// Recording a litter: the panel's defaults, the checks of "&Ok", the
// automatic litter (names, shared values, blank parents, the closing
// message, one transaction, genetics) and the litter entered one young at a
// time (the count, the fixed boxes, cancel in the middle); the panel's hints
// and layout.

#include "litter_fixture.h"

#include "platform/ui/DateBox.h"
#include "register/LitterPanel.h"
#include "register/NewAnimal.h"
#include "register/NewLitter.h"
#include "register/Validation.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vantor::test {
namespace {

// Adds a buck and a doe, plus "Old", the only animal with a breed, colour, breeder and status.
// Each of those litter lists therefore has exactly one value to default to or not.
class LitterTest : public LitterEntryTest {
protected:
    void SetUp() override
    {
        LitterEntryTest::SetUp();
        buck = animal("Thumper", "Buck");
        doe = animal("Clover", "Doe");
        add({{"Name", "Old"}, {"Type", "Rex"}, {"Colour", "Black"}, {"Breeder", "Smith"}, {"Status", "Pet"}});
        panel->Refresh_Lookup_Lists();
    }
    LitterControls& l() { return litterPanel->Controls(); }
    // Looks up an animal by the number stored as item data, not by its text. Returns -1 if the
    // number is absent.
    static int indexOf(QComboBox* box, long number)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toLongLong() == number)
                return i;
        return -1;
    }
    // `where` is pasted into the SQL. The default "1" counts every Stock row, which is 3 after
    // SetUp.
    long count(const QString& where = "1", const QVariantList& params = {})
    {
        return long(db->scalar("SELECT count(*) FROM Stock WHERE " + where, params).toLongLong());
    }
    // Opens the panel and fills it in.
    void open(const QString& young, bool automatic, const QString& dob = QString())
    {
        // The panel is reset first, so values left from an earlier opening never carry into the
        // new one.
        litter->CmdNewLit_Click();
        l().NLNo->setText(young);
        l().CbNLAuto->setChecked(automatic);
        l().NLDOB->setText(dob);
    }

    long buck = 0, doe = 0;
};

TEST_F(LitterTest, OpeningStartsFromTheDefaults)
{
    // The record showed an archived sire as a temporary entry.
    const long archived = animal("Grandad", "Buck", "Yes");
    const long kit = add({{"Name", "Kit"}, {"Sire", qlonglong(archived)}, {"Archive", "No"}});
    showAnimal(kit);
    // The record shows the archived sire even though it is not in the normal sire list.
    ASSERT_EQ(c().RSire->currentText(), "Grandad");
    // Left over from the last opening.
    l().CbNLAuto->setChecked(true);
    l().NlArchive->setCurrentIndex(0);
    l().NLNo->setText("7");

    // Reopening must discard the three values changed above.
    litter->CmdNewLit_Click();
    EXPECT_TRUE(host.calls.contains("Leave_Main_Menu"));
    EXPECT_EQ(host.panel, 4);
    EXPECT_EQ(host.help, 130);
    EXPECT_EQ(host.cancel, l().CmdNLCan);
    EXPECT_TRUE(host.form.isEnabled());
    EXPECT_FALSE(l().CbNLAuto->isChecked());
    // Both the count and the date are shown as their empty input masks.
    EXPECT_EQ(l().NLNo->text(), "__");
    EXPECT_EQ(l().NLDOB->text(), "__/__/____");
    EXPECT_EQ(l().NlArchive->currentText(), "No");
    // The litter's sire list is built fresh and does not copy the record box's temporary entry.
    EXPECT_EQ(indexOf(l().NLSire, archived), -1) << "the temporary entry is not copied";
    EXPECT_EQ(l().NLSire->currentIndex(), 0);
    // Item 0 is the blank parent entry. Its data of -1 is what gets stored when no parent is
    // picked.
    EXPECT_EQ(l().NLSire->itemData(0).toLongLong(), -1);
    EXPECT_GE(indexOf(l().NLSire, buck), 1);
    EXPECT_EQ(l().NLDam->currentIndex(), 0);
    EXPECT_GE(indexOf(l().NLDam, doe), 1);
    EXPECT_EQ(l().NlType->currentText(), "Rex") << "the only breed";
    EXPECT_EQ(l().NlColour->currentText(), "Black") << "the only colour";
    EXPECT_EQ(l().NLBreeder->count(), 1);
    // A single breed or colour is preselected, but a single breeder never is.
    EXPECT_EQ(l().NLBreeder->currentText(), "") << "a single breeder is never preselected";
    EXPECT_EQ(l().NlStatus->currentText(), "");

    // With two breeds nothing is preselected.
    add({{"Name", "Other"}, {"Type", "Lop"}});
    panel->Refresh_Lookup_Lists();
    litter->CmdNewLit_Click();
    EXPECT_EQ(l().NlType->count(), 2);
    EXPECT_EQ(l().NlType->currentText(), "");
}

TEST_F(LitterTest, EnterInAnOpenListSavesNothing)
{
    open("2", true);
    litterPanel->show();
    QComboBox* sire = l().NLSire;
    sire->setFocus();
    sire->showPopup();
    const int i = indexOf(sire, buck);
    ASSERT_GE(i, 0);
    // This highlights the buck inside the open popup without choosing it yet.
    sire->view()->setCurrentIndex(sire->model()->index(i, 0));
    const long before = count();
    // Return while the popup is open only picks the highlighted item and closes the list. It must
    // not also act as "&Ok".
    QTest::keyClick(sire, Qt::Key_Return);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(sire->currentIndex(), i);
    EXPECT_FALSE(sire->view()->isVisible());
    EXPECT_TRUE(l().FrmNewLit->isVisible());
    // With the list closed Enter is "&Ok".
    ScriptedMessageService msgs;
    // The box is matched by contained text only, because the exact names depend on the next free
    // numbers.
    ScriptedMessageService::Box created;
    created.textContains = " Automatically Created";
    msgs.expectBox(created);
    QTest::keyClick(sire, Qt::Key_Return);
    // Two young are saved, one per entered young.
    EXPECT_EQ(count(), before + 2);
}

TEST_F(LitterTest, CountAndDateOfBirthAreCheckedFirst)
{
    // Only leading digits count, as the Litter_Size checks below show: "_5" reads 0 and "00" reads
    // 0, so all three are zero counts.
    for (const char* young : {"", "00", "_5"}) {
        SCOPED_TRACE(young);
        open(QString::fromLatin1(young), false);
        ScriptedMessageService msgs;
        msgs.expect("Number in Litter Must be Entered", ui::vbExclamation, "");
        litter->CmdNLOK_Click();
        EXPECT_EQ(state().LitterCount, 0);
        // A rejected count starts nothing: no countdown and no record entry.
        EXPECT_FALSE(state().NewRecordMode);
    }
    EXPECT_EQ(NewLitter::Litter_Size("5_"), 5);
    EXPECT_EQ(NewLitter::Litter_Size("99"), 99);
    EXPECT_EQ(NewLitter::Litter_Size("_5"), 0);

    open("5", false, "31/02/2025");
    {
        ScriptedMessageService msgs;
        // The message repeats the date exactly as typed.
        msgs.expect("Date: 31/02/2025 is not valid", ui::vbExclamation, "");
        litter->CmdNLOK_Click();
    }
    EXPECT_EQ(state().LitterCount, 0);
    EXPECT_FALSE(state().NewRecordMode);
    // Only the three animals from SetUp exist, so nothing was saved.
    EXPECT_EQ(count(), 3);
}

TEST_F(LitterTest, AutomaticLitterNamesAndSharedValues)
{
    // The breeder is 35 characters, the breeder box's typing limit.
    const QString breeder = QString(35, QLatin1Char('b'));
    open("3", true, "03/04/2025");
    l().NLSire->setCurrentIndex(indexOf(l().NLSire, buck));
    // The trailing spaces are trimmed: the stored breeder equals the 35 characters without them.
    l().NLBreeder->setEditText(breeder + "  ");
    l().NlStatus->setEditText("Pet");
    // Automatic names are the prefix plus the new row's number, starting from one past the highest
    // existing number.
    const long first = long(db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong()) + 1;
    const QString a = "A" + QString::number(first), c3 = "A" + QString::number(first + 2);
    ScriptedMessageService msgs;
    // The new-breeder question uses the breeder itself as its title and is answered Yes.
    msgs.expect("This is the first time this Breeder has been entered\r\n\r\nCreate it?",
                ui::vbYesNo | ui::vbQuestion, breeder, ui::vbYes);
    // With 3 young numbered first, first+1 and first+2, the message runs from A<first> to
    // A<first+2>.
    msgs.expect("Names " + a + " To " + c3 + " Automatically Created", ui::vbInformation, "New Litter");
    litter->CmdNLOK_Click();
    msgs.verify();

    const db::Snapshot s = db->query(
        "SELECT \"Number\", Name, Type, DOB, Colour, Breeder, Status, Archive, Sire, Dam, Sex FROM Stock "
        "WHERE \"Number\" >= ? ORDER BY \"Number\"",
        {qlonglong(first)});
    ASSERT_EQ(s.recordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantList& r = s.rows()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r[0].toLongLong(), first + i);
        EXPECT_EQ(r[1].toString(), "A" + QString::number(first + i));
        EXPECT_EQ(r[2].toString(), "Rex");
        // The date is typed day-first but stored in ISO form.
        EXPECT_EQ(r[3].toString(), "2025-04-03");
        EXPECT_EQ(r[4].toString(), "Black");
        EXPECT_EQ(r[5].toString(), breeder) << "a breeder of 35 characters is kept whole";
        EXPECT_EQ(r[6].toString(), "Pet");
        EXPECT_EQ(r[7].toString(), "No");
        EXPECT_EQ(r[8].toLongLong(), buck);
        // No dam was chosen, so the blank entry's -1 is stored.
        EXPECT_EQ(r[9].toLongLong(), -1) << "the blank dam entry";
        EXPECT_TRUE(r[10].toString().isEmpty()) << "no sex";
    }
    EXPECT_GE(c().RBreeder->findText(breeder), 0) << "the confirmed breeder joins the record's list";
    EXPECT_EQ(state().LitterCount, 0);
    // After the litter is saved the main menu returns and panel 0 is set.
    EXPECT_EQ(host.calls.last(), "Show_Main_Menu");
    EXPECT_EQ(host.panel, 0);
    EXPECT_EQ(l().NLSire->count(), 0) << "the litter's lists are emptied";
    EXPECT_TRUE(host.form.isEnabled());
    // The young have no sex, so the refilled sire list does not pick them up.
    EXPECT_EQ(indexOf(c().RSire, first), -1) << "young without sex join no parent list";

    // Another prefix, one young, no date: first and last are the same name.
    app().AutoPrefix = "L";
    open("1", true);
    ScriptedMessageService again;
    again.expect("Names L" + QString::number(first + 3) + " To L" + QString::number(first + 3) +
                 " Automatically Created");
    litter->CmdNLOK_Click();
    // Without a date DOB is NULL, and with no sire chosen the blank entry's -1 is stored.
    EXPECT_TRUE(db->scalar("SELECT DOB FROM Stock WHERE \"Number\" = ?", {qlonglong(first + 3)}).isNull());
    EXPECT_EQ(db->scalar("SELECT Sire FROM Stock WHERE \"Number\" = ?", {qlonglong(first + 3)}).toLongLong(), -1);
}

TEST_F(LitterTest, AutomaticLitterReadsTheDateInTheRegionalFormat)
{
    AppState& a = app();
    // The format and both masks are changed together. Opening the panel then shows the new empty
    // mask, and the typed date is read in that order.
    a.DateFormat = "yyyy-MM-dd";
    a.DateMask = "####-##-##";
    a.EmptyDateMask = "____-__-__";
    litter->CmdNewLit_Click();
    EXPECT_EQ(l().NLDOB->text(), "____-__-__");
    open("2", true, "2025-11-07");
    const long first = long(db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong()) + 1;
    ScriptedMessageService msgs;
    msgs.answer();
    litter->CmdNLOK_Click();
    EXPECT_EQ(count("DOB = '2025-11-07' AND \"Number\" >= ?", {qlonglong(first)}), 2);
}

TEST_F(LitterTest, AutomaticLitterIsOneTransaction)
{
    // The trigger aborts any insert once two Stock rows carry this DOB, so the third young fails
    // after the first two have gone in.
    db->exec("CREATE TRIGGER full_hutch BEFORE INSERT ON Stock "
             "WHEN (SELECT count(*) FROM Stock WHERE DOB = '2025-04-03') >= 2 "
             "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    open("3", true, "03/04/2025");
    ScriptedMessageService msgs;
    ScriptedMessageService::Box box;
    box.textContains = "The litter could not be saved:";
    box.icon = ui::vbExclamation;
    msgs.expectBox(box);
    litter->CmdNLOK_Click();
    msgs.verify();
    EXPECT_EQ(count("DOB = '2025-04-03'"), 0) << "not one young of the failed litter is kept";
    // The panel stays open with its values, so "&Ok" can be pressed again.
    EXPECT_FALSE(l().FrmNewLit->isHidden()) << "the panel stays open";
    EXPECT_TRUE(host.form.isEnabled());

    db->exec("DROP TRIGGER full_hutch");
    // The highest number is read again. The rolled-back attempt left it unchanged, so the names
    // start where they would have before.
    const long first = long(db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong()) + 1;
    msgs.expect("Names A" + QString::number(first) + " To A" + QString::number(first + 2) +
                " Automatically Created");
    litter->CmdNLOK_Click();
    EXPECT_EQ(count("DOB = '2025-04-03'"), 3);
}

TEST_F(LitterTest, GeneticsCodesEachYoungWhenOnWithAColour)
{
    QStringList calls;
    // The hook replaces the genetics check and records each call's colour, breed, number and sex.
    NewAnimal::Set_Check_Stock_Genetics([&](const QString& colour, const QString& breed, long number,
                                            const QString& sex) {
        calls << QStringLiteral("%1|%2|%3|%4").arg(colour, breed).arg(number).arg(sex);
    });
    struct Case {
        bool on;
        const char* colour;
        int calls;
    };
    // With genetics off there are no calls, and with no colour there are none either. With both on
    // and a colour there is one call per young, in number order.
    for (const Case& k : {Case{false, "Black", 0}, Case{true, "", 0}, Case{true, "Black", 2}}) {
        calls.clear();
        app().GeneticsOn = k.on;
        open("2", true);
        l().NlColour->setEditText(QString::fromLatin1(k.colour));
        const long first = long(db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong()) + 1;
        ScriptedMessageService msgs;
        msgs.answer();
        litter->CmdNLOK_Click();
        ASSERT_EQ(calls.size(), k.calls);
        if (k.calls) {
            // The empty part after the last "|" is the empty sex.
            EXPECT_EQ(calls, (QStringList{QStringLiteral("Black|Rex|%1|").arg(first),
                                          QStringLiteral("Black|Rex|%1|").arg(first + 1)}));
        }
    }
}

TEST_F(LitterTest, RefusedBreedLeavesNoLitterAfterCancel)
{
    open("3", true, "03/04/2025");
    l().NLSire->setCurrentIndex(indexOf(l().NLSire, buck));
    // Dutch is a breed not yet in the list, so a create question is asked before any row is
    // written.
    l().NlType->setEditText("Dutch");
    {
        ScriptedMessageService msgs;
        msgs.expect("This is the first time this Breed has been entered\r\n\r\nCreate it?", ui::vbNo);
        litter->CmdNLOK_Click();
    }
    // Refusing the breed saves nothing and leaves the panel open.
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(l().FrmNewLit->isHidden());
    litter->CmdNLCan_Click();
    EXPECT_EQ(state().LitterCount, 0);
    EXPECT_EQ(host.panel, 0);
    EXPECT_TRUE(l().FrmNewLit->isHidden());

    // "&New Animal" afterwards is an ordinary entry.
    entry->CmdNew_Click();
    EXPECT_TRUE(c().RDOB->isEmpty());
    EXPECT_TRUE(c().RDOB->isEnabled());
    EXPECT_EQ(c().RSire->currentIndex(), 0);
}

TEST_F(LitterTest, OneByOneCountsDownWithTheFixedBoxes)
{
    open("3", false, "03/04/2025");
    l().NLSire->setCurrentIndex(indexOf(l().NLSire, buck));
    l().NLDam->setCurrentIndex(indexOf(l().NLDam, doe));
    l().NlStatus->setEditText("Pet");
    ScriptedMessageService msgs;  // no pedigree question for the young of a litter
    litter->CmdNLOK_Click();

    const QStringList names = {"Kit One", "Kit Two", ""};
    const QStringList sexes = {"Buck", "Doe", "Doe"};
    QList<long> numbers;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // LitterCount counts down 3, 2, 1 as each young is saved.
        EXPECT_EQ(state().LitterCount, 3 - i);
        EXPECT_TRUE(state().NewRecordMode);
        EXPECT_EQ(host.panel, 1);
        EXPECT_TRUE(l().FrmNewLit->isHidden());
        EXPECT_TRUE(l().PBNewLitter->isHidden());
        // Date, sire and dam come from the litter panel and stay fixed: filled in and disabled for
        // every young.
        EXPECT_EQ(c().RDOB->text(), "03/04/2025");
        EXPECT_FALSE(c().TxtAge->text().isEmpty());
        EXPECT_FALSE(c().RDOB->isEnabled());
        EXPECT_FALSE(c().RSire->isEnabled());
        EXPECT_FALSE(c().RDam->isEnabled());
        EXPECT_EQ(c().RSire->currentText(), "Thumper");
        EXPECT_EQ(c().RDam->currentText(), "Clover");
        EXPECT_EQ(c().Rtype->currentText(), "Rex");
        EXPECT_EQ(c().RColour->currentText(), "Black");
        EXPECT_EQ(c().RStatus->currentText(), "Pet");
        EXPECT_EQ(c().RArchive->currentText(), "No");
        // Each young already has its Number in the recordset before it is saved.
        const long n = long(rs().field("Number").toLongLong());
        numbers << n;
        c().TxtName->setText(names[i]);
        c().RSex->setEditText(sexes[i]);
        // Only the nameless third young gets an automatic name, and with it a message naming A
        // plus its number.
        if (names[i].isEmpty())
            msgs.expect("Automatic Name Assigned : A" + QString::number(n));
        ASSERT_TRUE(entry->CmdNewUpdate_Click());
    }
    msgs.verify();
    EXPECT_EQ(state().LitterCount, 0);
    EXPECT_FALSE(state().NewRecordMode);
    EXPECT_EQ(host.panel, 0);
    // After the last young the entry closes, and the fixed boxes are enabled again.
    EXPECT_TRUE(c().pbNew->isHidden());
    EXPECT_TRUE(c().frmStock->isHidden());
    EXPECT_TRUE(c().RDOB->isEnabled());
    EXPECT_TRUE(c().RSire->isEnabled());
    EXPECT_TRUE(c().RDam->isEnabled());
    // Both parent lists refilled: the young of either sex are in them.
    EXPECT_GE(indexOf(c().RSire, numbers[0]), 1);
    EXPECT_GE(indexOf(c().RDam, numbers[1]), 1);
    EXPECT_GE(indexOf(c().RDam, numbers[2]), 1);
    EXPECT_EQ(count("DOB = '2025-04-03' AND Sire = ? AND Dam = ? AND Status = 'Pet'",
                    {qlonglong(buck), qlonglong(doe)}),
              3);
}

TEST_F(LitterTest, CancelInTheMiddleKeepsTheYoungSaved)
{
    // No date is given, so the date box stays empty for the young.
    open("3", false);
    l().NLSire->setCurrentIndex(indexOf(l().NLSire, buck));
    ScriptedMessageService msgs;
    litter->CmdNLOK_Click();
    c().TxtName->setText("First");
    ASSERT_TRUE(entry->CmdNewUpdate_Click());
    EXPECT_EQ(state().LitterCount, 2);
    // The sire carries over to the next young.
    EXPECT_EQ(c().RSire->currentText(), "Thumper") << "the next young has the same sire";
    c().TxtName->setText("Second");
    // Cancel drops only the young being entered. The one saved before it stays.
    c().CmdNewCancel->click();

    EXPECT_EQ(count("Name = 'First' AND Sire = ?", {qlonglong(buck)}), 1);
    EXPECT_EQ(count("Name = 'Second'"), 0);
    EXPECT_EQ(state().LitterCount, 0);
    EXPECT_FALSE(state().NewRecordMode);
    EXPECT_EQ(host.panel, 0);
    EXPECT_TRUE(c().RDOB->isEnabled());
    EXPECT_TRUE(c().RSire->isEnabled());
    // The litter's own lists are emptied when the litter ends.
    EXPECT_EQ(l().NLSire->count(), 0);

    // The next new animal is an ordinary one, asked about its pedigree.
    entry->CmdNew_Click();
    EXPECT_EQ(c().RSire->currentIndex(), 0);
    c().TxtName->setText("Single");
    // Outside a litter, the pedigree question returns.
    msgs.expect(NewAnimal::Pedigree_Question(), ui::vbNo);
    EXPECT_TRUE(entry->CmdNewUpdate_Click());
}

TEST_F(LitterTest, DeclinedDuplicateWarningKeepsTheYoungsEntry)
{
    open("2", false);
    ScriptedMessageService msgs;
    litter->CmdNLOK_Click();
    // The lowercase name still matches the existing Thumper, which opens the duplicate window.
    c().TxtName->setText("thumper");
    ScriptedWindowLauncher windows;
    windows.onShow("FmDuplicate", [](QDialog* w) {
        w->findChild<QPushButton*>("CmdYesNo_1")->click();  // do not go on
        return 0;
    });
    // Leaving the name box for the sex box is what runs the duplicate check.
    editor().Field_LostFocus(c().TxtName, c().RSex);
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});
    // Declining keeps the young's entry as typed, with the countdown unchanged and nothing saved.
    EXPECT_EQ(state().LitterCount, 2);
    EXPECT_TRUE(state().NewRecordMode);
    EXPECT_EQ(c().TxtName->text(), "thumper");
    EXPECT_EQ(count(), 3);
}

TEST_F(LitterTest, HintsOfTheFields)
{
    litter->CmdNewLit_Click();
    const std::pair<QWidget*, const char*> hints[] = {
        {l().NLNo, "Enter the number of young in litter"},
        {l().CbNLAuto, "Automatically or Interactively Create Details"},
        {l().NLDOB, "Enter Offsprings date of birth"},
        {l().NLSire, "Select Sire"},
        {l().NLDam, "Select Dam"},
        {l().NlType, "Default Breed of Offspring"},
        {l().NlColour, "Default Colour of Offspring"},
        {l().NlStatus, "Default Status of Offspring"},
        {l().NlArchive, "Default Archive Status of Offspring"},
    };
    for (const auto& [w, hint] : hints) {
        // Focusing each box sets the host's hint to that box's text.
        litter->Field_GotFocus(w);
        EXPECT_EQ(host.hint, hint) << w->objectName().toStdString();
    }
    // The breeder box has no hint of its own, so the previous hint stays.
    litter->Field_GotFocus(l().NLBreeder);
    EXPECT_EQ(host.hint, "Default Archive Status of Offspring") << "the breeder box keeps the last hint";
    // The Ok button clears the hint.
    litter->Field_GotFocus(l().CmdNLOK);
    EXPECT_EQ(host.hint, "");
}

// The hints follow the user through the shown panel: Tab, a click; a
// switch to another window and back leaves the hint of the box.
TEST_F(LitterTest, HintsFollowTheUserThroughThePanel)
{
    litterPanel->show();
    // The panel must be shown and active for real focus events to reach the hint handler.
    activate(*litterPanel);
    litter->CmdNewLit_Click();
    clickOn(l().NLNo);
    EXPECT_EQ(host.hint, "Enter the number of young in litter");
    press(Qt::Key_Tab);
    EXPECT_EQ(host.hint, "Automatically or Interactively Create Details");
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), l().NLDOB);
    EXPECT_EQ(host.hint, "Enter Offsprings date of birth");
    {
        OtherWindow other;
    }
    // If returning to the panel re-entered the box, this text would be replaced.
    host.hint = "changed elsewhere";
    activate(*litterPanel);
    EXPECT_EQ(host.hint, "changed elsewhere") << "coming back is not entering the box";
    clickOn(l().NlStatus);
    EXPECT_EQ(host.hint, "Default Status of Offspring");
    // A button taking focus, here by Tab, clears the hint.
    l().CmdNLCan->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(host.hint, "");
}

TEST_F(LitterTest, EnterInAFieldPressesOk)
{
    litterPanel->show();
    open("", false);
    ScriptedMessageService msgs;
    msgs.expect("Number in Litter Must be Entered");
    // Return in the date box acts as "&Ok", so the empty count is the first thing reported.
    QTest::keyClick(l().NLDOB, Qt::Key_Return);
    msgs.verify();
}

TEST_F(LitterTest, TypingLimitsOfTheLists)
{
    litterPanel->show();
    const std::pair<QComboBox*, int> limits[] = {
        {l().NlType, 30}, {l().NlColour, 30}, {l().NLBreeder, 35}, {l().NlStatus, 30}};
    for (const auto& [box, limit] : limits) {
        box->setEditText(QString());
        box->setFocus();
        // Typing five characters past the limit checks that the box cuts the text off at its
        // limit.
        QTest::keyClicks(box->lineEdit(), QString(limit + 5, QLatin1Char('x')));
        EXPECT_EQ(box->currentText().size(), limit) << box->objectName().toStdString();
    }
}

TEST_F(LitterTest, LayoutKeepsEveryControlAndTextInside)
{
    // A fixed font and size, and the "Color" term, give the layout known text widths to fit.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    litterPanel->setFont(font);
    app().ColourTerm = "Color";
    litterPanel->Apply_Terminology();
    litter->CmdNewLit_Click();
    litterPanel->show();
    QApplication::processEvents();
    // Each visible direct child of the panel and of its three frames must lie inside its parent's
    // rectangle.
    for (QWidget* parent : {static_cast<QWidget*>(litterPanel.get()), l().FrmNewLit,
                            static_cast<QWidget*>(l().Frame1), l().PBNewLitter}) {
        for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    // Captions below the frames' titles; the details frame below the count row.
    EXPECT_GE(l().NLNo->y(), l().FrmNewLit->fontMetrics().height());
    EXPECT_GE(l().Frame1->y(), l().NLNo->geometry().bottom());
    EXPECT_GE(l().NLDOB->y(), l().Frame1->fontMetrics().height());
    for (QLabel* lbl : litterPanel->findChildren<QLabel*>()) {
        if (lbl->isHidden() || lbl->text().isEmpty())
            continue;
        // Each visible label's text must fit its width in the current font.
        EXPECT_LE(lbl->fontMetrics().horizontalAdvance(lbl->text()), lbl->width()) << lbl->objectName().toStdString();
    }
    EXPECT_LE(l().CbNLAuto->sizeHint().width(), l().CbNLAuto->width());
    EXPECT_EQ(litterPanel->findChild<QLabel*>("LblNLColour")->text(), "Color");
    // Left and right columns line up.
    EXPECT_EQ(l().NLDOB->x(), l().NLSire->x());
    EXPECT_EQ(l().NLSire->x(), l().NLDam->x());
    EXPECT_EQ(l().NlType->x(), l().NlStatus->x());
    // The date and the breed begin the left and right columns on the same row.
    EXPECT_EQ(l().NLDOB->y(), l().NlType->y());
}

}  // namespace
}  // namespace vantor::test
