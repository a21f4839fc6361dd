// The record-book windows driven through their handlers, with scripted
// messages and a fixed clock.

#include "platform/print/QtPrintSurface.h"
#include "platform/print/RecordingSurface.h"
#include "platform/db/Recordset.h"
#include "platform/ui/DateBox.h"
#include "records/FmAwards.h"
#include "records/FmBrNote.h"
#include "platform/ui/HelpService.h"
#include "support/RecordingHelp.h"
#include "support/ScanPng.h"
#include "records/FmBulkDiary.h"
#include "records/FmImages.h"
#include "records/FmMatings.h"
#include "records_fixture.h"
#include "support/AltKeys.h"
#include "support/CameraPhoto.h"
#include "support/KeyDriver.h"
#include "support/PressWays.h"
#include "support/ScriptedDialogService.h"
#include "support/JobEnd.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QThread>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace vantor::records {
namespace {

using test::RecordsTest;
using test::ScriptedMessageService;

// Adds nothing to RecordsTest. The window tests use its database, its current-animal setup and its
// add and count helpers.
class RecordWindowsTest : public RecordsTest {};

// A click at the right-hand end of a box, where a click in an empty box lands
// past its first place.
void clickAtEnd(QWidget* box)
{
    // Three pixels in from the right edge, at half the height, so the click stays inside the box
    // whatever its width.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
}

void showWindow(QWidget& w)
{
    // An ASSERT in this void helper returns only from the helper; the calling test carries on. The
    // window is activated after it is exposed, so that keys and clicks reach it.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
}

TEST_F(RecordWindowsTest, DiaryWithoutEntriesOffersOnlyNewAndSavesWhatIsTyped)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    // Each message the handlers show must match a scripted expect, in order, with its answer.
    ScriptedMessageService msgs;
    FmBrNote w;
    w.Form_Activate();
    EXPECT_EQ(w.windowTitle(), "Diary For Rex");
    EXPECT_EQ(w.hint(), "");
    // With no entries, the paging, amend, delete and order-toggle buttons are all disabled.
    for (QPushButton* b : {w.CmdFwd, w.CmdBwd, w.CmdAmend, w.CmdDelete, w.CmdToggle})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // The amend handler is called directly even though its button is disabled, to show that the
    // handler itself refuses with "Nothing Selected".
    msgs.expect("Nothing Selected", ui::vbInformation, "");
    w.CmdAmend_Click();

    w.CmdNew_Click();
    EXPECT_EQ(w.FrmNewAmend->title(), "Create New Diary Details:");
    // The save gives the empty date today's, as leaving the box does.
    msgs.expect("No Text Entered", ui::vbExclamation, "");
    w.CmdUpdate_Click();
    // The fixed clock's today, 10 March 2024, is shown as 10/03/2024, and the entry panel stays
    // open after the refused save.
    EXPECT_EQ(w.BRNDate->text(), "10/03/2024");
    EXPECT_TRUE(w.editing());
    // Notes made only of spaces count as no text, and the panel stays open again.
    w.BrNNotes->setPlainText("   ");
    msgs.expect("No Text Entered", ui::vbExclamation, "");
    w.CmdUpdate_Click();
    EXPECT_TRUE(w.editing());

    // The spaces around the text are trimmed before it is stored, giving "Weaned" with today's
    // date.
    w.BrNNotes->setPlainText("  Weaned  ");
    w.CmdUpdate_Click();
    EXPECT_FALSE(w.editing());
    ASSERT_EQ(diaryRows(*db, rex).size(), 1u);
    EXPECT_EQ(diaryRows(*db, rex)[0].notes, "Weaned");
    EXPECT_EQ(diaryRows(*db, rex)[0].date, QDate(2024, 3, 10));
    // Once an entry exists, the hint invites a click on it.
    EXPECT_EQ(w.hint(), "If required, click on entry to amend/delete");
}

TEST_F(RecordWindowsTest, DiaryAmendsAndDeletesTheSelectedEntryOnly)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addDiary(rex, "2024-01-01", "First");
    addDiary(rex, "2024-01-02", "Second");
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmBrNote w;
    w.Form_Activate();
    // Both entries fit on one page. Slot 0 holds the later entry, "Second" (2024-01-02), and slot
    // 1 holds "First".
    ASSERT_EQ(w.pager().pageSlots().size(), 2u);
    EXPECT_EQ(w.BrNotes[0]->toPlainText(), "Second") << "latest first";

    // Slot 1 is "First", so Amend loads its date, 01/01/2024, into the date box.
    w.Select_Slot(1);
    w.CmdAmend_Click();
    EXPECT_EQ(w.BRNDate->text(), "01/01/2024");
    w.BrNNotes->setPlainText("First, amended");
    w.CmdUpdate_Click();
    EXPECT_EQ(diaryRows(*db, rex)[0].notes, "First, amended");

    // Slot 0 is "Second". The first answer scripted is No, so nothing is deleted and the slot
    // stays selected for the second try, which is answered Yes.
    w.Select_Slot(0);
    msgs.expect("Delete this entry?", ui::vbYesNoCancel | ui::vbQuestion, "Delete", ui::vbNo);
    w.CmdDelete_Click();
    EXPECT_EQ(diaryRows(*db, rex).size(), 2u);
    ASSERT_TRUE(w.selectedSlot().has_value()) << "a declined delete keeps the selection";
    msgs.expect("Delete this entry?", ui::vbYes);
    w.CmdDelete_Click();
    ASSERT_EQ(diaryRows(*db, rex).size(), 1u);
    EXPECT_EQ(diaryRows(*db, rex)[0].notes, "First, amended");

    // The toggle flips the pager from latest first, the order it opens in, to oldest first.
    w.CmdToggle_Click();
    EXPECT_FALSE(w.pager().latestFirst());
}

TEST_F(RecordWindowsTest, MatingsCannotBeRecordedForAnAnimalWithoutSex)
{
    // With Sex stored as Null, Form_Activate shows the warning and returns false, so the window
    // goes no further.
    const long x = addAnimal({{"Name", "X"}, {"Sex", QVariant()}});
    current(x, "X");
    ScriptedMessageService msgs;
    msgs.expect("Matings Cannot be Recorded", ui::vbExclamation, "Unknown Sex");
    FmMatings w;
    EXPECT_FALSE(w.Form_Activate());
}

TEST_F(RecordWindowsTest, MatingAsksForGestationProposesBirthDateAndWritesBothDiaries)
{
    const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    const long buck = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    // An archived buck exists only to show that the partner list leaves it out.
    addAnimal({{"Name", "Old"}, {"Sex", "Buck"}, {"Archive", "Yes"}});
    current(doe, "Bea");
    ScriptedMessageService msgs;
    FmMatings w;
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_FALSE(w.male()) << "any sex but the male word is the dam side";
    // The current animal is a doe, so the partner list holds bucks under the label "Sire".
    EXPECT_EQ(w.LblSireDam->text(), "Sire");
    ASSERT_EQ(w.MSireDam->count(), 1) << "unarchived bucks only";
    EXPECT_FALSE(w.CmdAmend->isEnabled());

    const QString prompt = "Enter Gestation Period in Days\r\n\r\n(This can be amended on the Options Screen)";
    // Three answers are scripted. Empty and -2 are refused and the same question is asked again;
    // 31 is accepted.
    msgs.expectInput("", prompt).expectInput("-2", prompt).expectInput("31", prompt);
    w.CmdNew_Click();
    EXPECT_EQ(w.gestationDays(), 31);
    // The accepted period is also written to the options settings under "Gestation In Days".
    EXPECT_EQ(settings::GetSetting(app().AppRegName, app().OptionsSection, "Gestation In Days"), "31");
    EXPECT_TRUE(w.ChkUpdateDiary->isChecked());

    msgs.expect("A partner must be selected", ui::vbExclamation, "");
    w.CmdUpdate_Click();
    w.MSireDam->setCurrentIndex(0);
    // Leaving the empty mating date fills in today, 10/03/2024, and proposes a birth date 31 days
    // later: 10 March + 31 days = 10 April.
    w.MMatingDate_LostFocus();
    EXPECT_EQ(w.MMatingDate->text(), "10/03/2024");
    EXPECT_EQ(w.MBirthDate->text(), "10/04/2024");
    // The new mating date of 12 March would propose 12 April, but the birth date already filled in
    // is kept.
    w.MMatingDate->setText("12/03/2024");
    w.MMatingDate_LostFocus();
    EXPECT_EQ(w.MBirthDate->text(), "10/04/2024") << "a birth date already there stays";
    w.CmdUpdate_Click();

    const auto rows = matingRows(*db, doe, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sire.value_or(0), buck);
    // Each diary row names the other animal and carries the due date taken from the birth date
    // box.
    EXPECT_EQ(diaryRows(*db, doe).at(0).notes, "Mated to Rex  - Due 10/04/2024");
    EXPECT_EQ(diaryRows(*db, buck).at(0).notes, "Mated to Bea  - Due 10/04/2024");
    // The list shows dates with a two-digit year; column 2 holds the partner's name.
    EXPECT_EQ(w.rowTexts(0), QStringList{"12/03/24"});
    EXPECT_EQ(w.rowTexts(2), QStringList{"Rex"});

    // A later edit in the same window does not ask again; an amendment writes no diary.
    w.CmdAmend_Click();
    // The diary check box is disabled while amending, so the amendment cannot write diary rows.
    EXPECT_FALSE(w.ChkUpdateDiary->isEnabled());
    w.MBirthDate->setText("15/04/2024");
    w.CmdUpdate_Click();
    EXPECT_EQ(matingRows(*db, doe, false).at(0).birthDate, QDate(2024, 4, 15));
    // There are still only the two diary rows written by the first save.
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 2);

    // A click on the date column turns its 'v' mark into '^', as ListSort does.
    w.Lv_ColumnClick(0);
    EXPECT_EQ(w.headings().at(0), "Mating Date ^");
    EXPECT_EQ(w.rowTexts(0), QStringList{"12/03/2024"}) << "a sorted date column shows the full date";

    // A Yes to the removal question deletes the only mating.
    msgs.expect("Remove This Mating", ui::vbYesNoCancel | ui::vbQuestion, "", ui::vbYes);
    w.CmdDelete_Click();
    EXPECT_TRUE(matingRows(*db, doe, false).empty());
}

TEST_F(RecordWindowsTest, CancellingTheGestationQuestionEndsTheNewMatingAndStoresNothing)
{
    const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    const long buck = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    // Ann has a stored mating so that Amend in the second window has a row to work on.
    const long dated = addAnimal({{"Name", "Ann"}, {"Sex", "Doe"}});
    db->exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '2024-01-01', '2024-02-01')",
             {qlonglong(buck), qlonglong(dated)});
    const QString prompt = "Enter Gestation Period in Days\r\n\r\n(This can be amended on the Options Screen)";
    ScriptedMessageService msgs;
    {
        current(doe, "Bea");
        FmMatings w;
        showWindow(w);
        // std::nullopt scripts the input box as cancelled.
        msgs.expectInput(std::nullopt, prompt);
        QTest::mouseClick(w.CmdNew, Qt::LeftButton);
        EXPECT_FALSE(w.editing()) << "back on the list, no mating begun";
        EXPECT_TRUE(w.CmdNew->isVisible());
        // The default "absent" comes back, so cancelling stored no gestation period.
        EXPECT_EQ(settings::GetSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "absent"),
                  "absent");
        // verify checks that every scripted message so far was shown.
        msgs.verify();

        // Asked again on the next New; a positive answer opens the panel.
        msgs.expectInput("150", prompt);
        QTest::mouseClick(w.CmdNew, Qt::LeftButton);
        EXPECT_TRUE(w.editing());
        EXPECT_EQ(w.gestationDays(), 150);
    }
    // Removing the stored 150 means the next window starts with no stored period, as the first
    // did.
    settings::DeleteSetting(app().AppRegName, app().OptionsSection, "Gestation In Days");
    {
        // Amend cancelled the same way leaves the mating as it was.
        current(dated, "Ann");
        FmMatings w;
        showWindow(w);
        msgs.expectInput(std::nullopt, prompt);
        QTest::mouseClick(w.CmdAmend, Qt::LeftButton);
        EXPECT_FALSE(w.editing());
        // The list still shows Ann's mating with its original date.
        EXPECT_EQ(w.rowTexts(0), QStringList{"01/01/24"});
    }
    // Across both windows there is only Ann's inserted mating and no diary row.
    EXPECT_EQ(count("SELECT count(*) FROM Matings"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 0);
}

TEST_F(RecordWindowsTest, AwardCountsAreTheNumbersTypedWhereverTheBoxIsClicked)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmAwards w;
    showWindow(w);
    QTest::mouseClick(w.CmdNew, Qt::LeftButton);
    // Both counts start empty, not at zero.
    EXPECT_EQ(w.AEntered->number(), "") << "a new award starts with empty counts";
    // The digits fill the date mask, so 01032024 reads as 1 March 2024.
    QTest::keyClicks(w.ADate, "01032024");
    clickAtEnd(w.AEntered);
    QTest::keyClicks(w.AEntered, "12");
    clickAtEnd(w.AShown);
    QTest::keyClicks(w.AShown, "9");
    // A click at the end of the empty four-place box still puts "12" at the front; the remaining
    // places show as underscores.
    EXPECT_EQ(w.AEntered->displayText(), "12__");
    QTest::mouseClick(w.CmdUpdate, Qt::LeftButton);

    auto rows = awardRows(*db, rex);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, QDate(2024, 3, 1));
    EXPECT_EQ(rows[0].noEntered, "12");
    EXPECT_EQ(rows[0].noShown, "9");
    // The last heading is the Shown column, so the new row's text there is 9.
    EXPECT_EQ(w.rowTexts(int(w.headings().size()) - 1), QStringList{"9"});

    // Amended: the stored counts come back, and typing in the middle of one
    // replaces from where the caret is.
    QTest::mouseClick(w.CmdAmend, Qt::LeftButton);
    EXPECT_EQ(w.AEntered->number(), "12");
    EXPECT_EQ(w.AShown->number(), "9");
    w.AEntered->setFocus();
    // The caret sits after the '1' of "12", so typing '5' overwrites the '2' and gives 15, not 152
    // or 125.
    w.AEntered->setCursorPosition(1);
    QTest::keyClicks(w.AEntered, "5");
    QTest::mouseClick(w.CmdUpdate, Qt::LeftButton);
    rows = awardRows(*db, rex);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].noEntered, "15");

    // Counts left empty store no placeholder.
    QTest::mouseClick(w.CmdNew, Qt::LeftButton);
    QTest::keyClicks(w.ADate, "02032024");
    QTest::mouseClick(w.CmdUpdate, Qt::LeftButton);
    // Underscore placeholders never reach the table, and counts left untyped are stored as empty
    // strings.
    EXPECT_EQ(count("SELECT count(*) FROM Awards WHERE instr(NoEntered, '_') > 0 OR instr(NoShown, '_') > 0"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Awards WHERE NoEntered = '' AND NoShown = ''"), 1);
}

TEST_F(RecordWindowsTest, StoredCountsLongerThanTheBoxesAreShownAndSavedWhole)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addAward(rex, "2024-01-06", {{"Award", "BOB"}, {"NoEntered", "12345"}, {"NoShown", "123456789"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmAwards w;
    showWindow(w);
    // The test waits for activation because the keys pressed below go to the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QTest::mouseClick(w.CmdAmend, Qt::LeftButton);
    ASSERT_EQ(w.panel(), FmAwards::Panel::Edit);
    // The boxes widen to the whole stored value, 5 and 9 digits, with no placeholders shown.
    EXPECT_EQ(w.AEntered->displayText(), "12345");
    EXPECT_EQ(w.AShown->displayText(), "123456789");
    test::press(Qt::Key_Return);  // Ok, the default button
    auto rows = awardRows(*db, rex);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].noEntered, "12345");
    EXPECT_EQ(rows[0].noShown, "123456789");

    // The wider box still edits as typed: the last digit taken back.
    QTest::mouseClick(w.CmdAmend, Qt::LeftButton);
    clickAtEnd(w.AEntered);
    test::press(Qt::Key_End);
    test::press(Qt::Key_Backspace);
    // Backspace at the end clears the fifth place of the five-place box, leaving "1234_", which is
    // stored as 1234.
    EXPECT_EQ(w.AEntered->displayText(), "1234_");
    test::press(Qt::Key_Return);
    EXPECT_EQ(awardRows(*db, rex)[0].noEntered, "1234");

    // A new award's boxes are back to their four places.
    QTest::mouseClick(w.CmdNew, Qt::LeftButton);
    // A new award has four places again, so of six digits typed only "1234" is kept.
    EXPECT_EQ(w.AShown->displayText(), "____");
    clickAtEnd(w.AShown);
    test::type("123456");
    EXPECT_EQ(w.AShown->number(), "1234");
}

// F1 opens the help of the panel shown: the diary's page (60) and its
// entry (70), the awards' list (80) and an award's entry (90).
TEST_F(RecordWindowsTest, HelpKeyOpensThePageOfThePanelShown)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    // help.shown collects each requested help file and topic as a pair once Install_Help_Key has
    // hooked F1.
    test::RecordingHelp help;
    ui::Install_Help_Key();
    // F1 goes to the focused widget when there is one, as a real key press would, and otherwise to
    // the window.
    const auto f1 = [](QWidget& w) {
        QWidget* at = w.focusWidget();
        QTest::keyClick(at ? at : &w, Qt::Key_F1);
    };
    {
        FmBrNote diary;
        diary.Form_Activate();
        showWindow(diary);
        f1(diary);
        // New switches the diary to its entry panel, so the second F1 asks for the entry topic and
        // not the page topic.
        diary.CmdNew_Click();
        f1(diary);
    }
    {
        FmAwards awards;
        showWindow(awards);
        f1(awards);
        awards.CmdNew_Click();
        f1(awards);
    }
    const std::vector<std::pair<QString, int>> expected = {
        {"Helpfile.hlp", 60}, {"Helpfile.hlp", 70}, {"Helpfile.hlp", 80}, {"Helpfile.hlp", 90}};
    // All four requests arrive in order, which shows each window picks its topic by the panel
    // shown.
    EXPECT_EQ(help.shown, expected);
}

TEST_F(RecordWindowsTest, EveryButtonOfABarHasAnAltKeyOfItsOwn)
{
    const long rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmBrNote diary;
    FmAwards awards;
    FmMatings matings;
    // For each bar, the joined result of sharedAltKeys must be empty; the bar's object name labels
    // any failure.
    for (const QWidget* bar : {diary.PbControl, awards.PbControl, awards.PbNewAmend, matings.PbControl})
        EXPECT_EQ(test::sharedAltKeys(bar).join("; ").toStdString(), "") << bar->objectName().toStdString();
}

TEST_F(RecordWindowsTest, RecordBookWindowsShowOneLiveStatusBar)
{
    const long rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmBrNote diary;
    FmMatings matings;
    FmAwards awards;
    // The three windows are checked one after another, each shown on its own.
    for (QWidget* w : std::initializer_list<QWidget*>{&diary, &matings, &awards}) {
        SCOPED_TRACE(w->objectName().toStdString());
        showWindow(*w);
        const QList<QStatusBar*> bars = w->findChildren<QStatusBar*>();
        ASSERT_EQ(bars.size(), 1);
        EXPECT_TRUE(bars[0]->isVisible());
        // The bar's bottom edge must be within 2 pixels of the window's last row.
        EXPECT_NEAR(bars[0]->geometry().bottom(), w->height() - 1, 2) << "along the bottom of the window";
        // Each of the labels CAPS, NUM and INS must be found on the bar, enabled and visible.
        for (const char* key : {"CAPS", "NUM", "INS"}) {
            const QList<QLabel*> labels = bars[0]->findChildren<QLabel*>();
            const auto it = std::find_if(labels.begin(), labels.end(),
                                         [key](QLabel* l) { return l->text() == QLatin1String(key); });
            ASSERT_NE(it, labels.end()) << key;
            EXPECT_TRUE((*it)->isEnabled()) << key << " is not greyed";
            EXPECT_TRUE((*it)->isVisible()) << key;
        }
        // Each window is hidden before the next one is shown.
        w->hide();
    }
}

TEST_F(RecordWindowsTest, AwardsCaptionTotalsCcStarsAndBestAwardLeavesTheRecordWhereItIs)
{
    // Points are on, named "Stars", with 5 as the highest value.
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    const long rex = addAnimal({{"Name", "Rex"}, {"BestAward", "Old best"}});
    const long other = addAnimal({{"Name", "Other"}});
    addAward(rex, "2024-01-01", {{"Award", "CC"}, {"CCStars", "2"}});
    addAward(rex, "2024-02-01", {{"Award", "BOB"}, {"CCStars", ""}});
    addAward(rex, "2024-03-01", {{"Award", "BOB"}});
    current(rex, "Rex");
    // The shared Stock recordset is moved to the other animal, so the test can check that the
    // best-award save leaves it there.
    db::Recordset& stock = data().Stock.recordset();
    stock.setIndex("NumberKey");
    stock.seek("=", qlonglong(other));

    ScriptedMessageService msgs;
    FmAwards w;
    w.Form_Activate();
    // The total is 2: the CC row's 2, while the BOB row's empty string and the unset one add
    // nothing.
    EXPECT_EQ(w.windowTitle(), "Awards For Rex (Total CC Stars: 2)");
    // The Stars column takes its heading from PointsName, and the date column carries the 'v' sort
    // mark.
    EXPECT_EQ(w.headings(), (QStringList{"Date v", "Award", "Stars", "Awarded", "Judge", "Club", "Shown"}));
    EXPECT_EQ(w.rowTexts(1), (QStringList{"CC", "BOB", "BOB"}));

    w.CmdBest_Click();
    // There are three choices: "Old best", then "CC", then "BOB" once, though two rows hold it.
    EXPECT_EQ(w.CmbBestAward->count(), 3);
    EXPECT_EQ(w.CmbBestAward->itemText(0), "Old best");
    w.CmbBestAward->setEditText("Best in Show at the Great Northern Championship");
    w.CCmdBestUpdate_Click();
    // The long text is stored cut short, ending at "Great" with no trailing space, as cutToLimit
    // does.
    EXPECT_EQ(bestAwardOf(*db, rex).value_or(""), "Best in Show at the Great");
    EXPECT_EQ(stock.field("Number").toLongLong(), other) << "the main window's record did not move";
    // After the save the window is back on its list panel.
    EXPECT_EQ(w.panel(), FmAwards::Panel::List);
}

TEST_F(RecordWindowsTest, AwardEntryRecallsTheClubSecretaryAndCopiesShowPointsForACc)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    const long rex = addAnimal({{"Name", "Rex"}});
    const long bea = addAnimal({{"Name", "Bea"}});
    // Bea's two awards at Northern name different secretaries; the one dated 2023-06-01 is the
    // later.
    addAward(bea, "2023-01-01", {{"Venue", "Northern"}, {"Secretary", "Ann"}});
    addAward(bea, "2023-06-01", {{"Venue", "Northern"}, {"Secretary", "Bob"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmAwards w;
    w.Form_Activate();
    EXPECT_FALSE(w.CmdAmend->isEnabled());

    w.CmdNew_Click();
    ASSERT_EQ(w.AStars->count(), 6);
    w.AVenue->setEditText("Northern");
    // Leaving the club box looks up the secretaries recorded for that club on other animals'
    // awards. Both names are offered, the later show's first.
    w.AVenue_LostFocus();
    EXPECT_EQ(w.ASecretary->currentText(), "Bob") << "the latest show's secretary first";
    EXPECT_EQ(w.ASecretary->count(), 2);

    // MaxPoints 5 gives six star choices, and index 3 holds "3".
    w.AStars->setCurrentIndex(3);
    w.AAward_GotFocus();
    w.AAward->setEditText("c.c.");
    // AAward_GotFocus records the award text on entry, which is empty here. "c.c." on leaving is a
    // CC word, so the stars "3" are copied into the CC stars box.
    w.AAward_LostFocus();
    EXPECT_EQ(w.ACCStars->currentText(), "3");

    w.ADate->setText("01/03/2024");
    w.CmdUpdate_Click();
    const auto rows = awardRows(*db, rex);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].secretary, "Bob");
    EXPECT_EQ(rows[0].award, "c.c.");
    EXPECT_EQ(rows[0].stars.value_or("?"), "3");
    EXPECT_EQ(rows[0].ccStars.value_or("?"), "3");
    // The caption total now reads 3, from the saved CC stars.
    EXPECT_EQ(w.windowTitle(), "Awards For Rex (Total CC Stars: 3)");

    // A club typed for the first time recalls nothing.
    w.CmdNew_Click();
    w.AVenue->setEditText("Southern");
    w.AVenue_LostFocus();
    // With no earlier award at "Southern", the secretary box is left empty.
    EXPECT_EQ(w.ASecretary->currentText(), "");
}

TEST_F(RecordWindowsTest, BulkDiaryOffersNamedAnimalsOnlyAndOpensInTheDateBox)
{
    const long a = addAnimal({{"Name", "Ann"}});
    // Animals with empty or blank names are not listed.
    addAnimal({{"Name", ""}});
    addAnimal({{"Name", "  "}});
    const long b = addAnimal({{"Name", "Ben"}});
    ScriptedMessageService msgs;
    FmBulkDiary w;
    showWindow(w);
    // The window opens with the keyboard in the date box.
    EXPECT_EQ(QApplication::focusWidget(), w.BRNDate);
    ASSERT_EQ(w.LstStock->count(), 2);
    EXPECT_EQ(w.LstStock->item(0)->text(), "Ann");
    EXPECT_EQ(w.LstStock->item(1)->text(), "Ben");

    QTest::keyClicks(w.BRNDate, "05062024");
    QTest::mouseClick(w.BrNNotes->viewport(), Qt::LeftButton);
    QTest::keyClicks(w.BrNNotes, "Wormed");
    // The click lands 6 pixels from the left, on the check box's indicator, and ticks all the
    // animals.
    QTest::mouseClick(w.ChkAllStock, Qt::LeftButton, {}, QPoint(6, w.ChkAllStock->height() / 2));
    ASSERT_TRUE(w.ChkAllStock->isChecked());
    QTest::mouseClick(w.CmdUpdate, Qt::LeftButton);
    // Only Ann and Ben have rows, one each, both dated 5 June 2024.
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 2) << "rows for the named animals only";
    for (long n : {a, b}) {
        ASSERT_EQ(diaryRows(*db, n).size(), 1u);
        EXPECT_EQ(diaryRows(*db, n)[0].date, QDate(2024, 6, 5));
    }
}

TEST_F(RecordWindowsTest, DateBoxesTakeTheCenturyUnderATwoDigitRegionalYear)
{
    AppState& s = app();
    // The display format has a two-digit year, but the mask has four year places, so dates are
    // typed and shown with the full year.
    s.DateFormat = "dd.MM.yy";
    s.DateMask = "##\\.##\\.####";
    s.EmptyDateMask = "__.__.____";
    const long a = addAnimal({{"Name", "Ann"}});
    ScriptedMessageService msgs;
    FmBulkDiary w;
    showWindow(w);
    EXPECT_EQ(w.BRNDate->text(), "__.__.____");
    QTest::keyClicks(w.BRNDate, "05062024");
    // Eight digits fill the dotted mask, year included.
    EXPECT_EQ(w.BRNDate->text(), "05.06.2024");
    w.BrNNotes->setPlainText("Wormed");
    w.LstStock->item(0)->setCheckState(Qt::Checked);

    // A year typed short is refused as typed, and nothing is written.
    w.BRNDate->setText(s.EmptyDateMask);
    w.BRNDate->setFocus();
    w.BRNDate->setCursorPosition(0);
    // Six digits leave the year as "20__". The update names the date as shown, writes nothing and
    // keeps the window open.
    QTest::keyClicks(w.BRNDate, "050620");
    msgs.expect("Date: 05.06.20__ is not valid", ui::vbExclamation, "");
    test::clickOn(w.CmdUpdate);
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 0);
    EXPECT_TRUE(w.isVisible());

    // Leaving the box empty fills in today with its full year.
    w.BRNDate->setText(s.EmptyDateMask);
    w.BRNDate_LostFocus();
    // Today from the fixed clock, 10 March 2024, is filled in with the dots and the full year.
    EXPECT_EQ(w.BRNDate->text(), "10.03.2024");
    test::clickOn(w.CmdUpdate);
    ASSERT_EQ(diaryRows(*db, a).size(), 1u);
    EXPECT_EQ(diaryRows(*db, a)[0].date, QDate(2024, 3, 10));
}

TEST_F(RecordWindowsTest, BulkDiaryWritesForTickedAnimalsOnly)
{
    const long a = addAnimal({{"Name", "Ann"}});
    const long b = addAnimal({{"Name", "Ben"}});
    addAnimal({{"Name", "Gone"}, {"Archive", "Yes"}});
    ScriptedMessageService msgs;
    FmBulkDiary w;
    // The window is never shown here; its list is already filled at construction.
    ASSERT_EQ(w.LstStock->count(), 2) << "archived animals are not offered";
    // Leaving the empty date box fills in today, so the only thing missing is a ticked animal.
    w.BRNDate_LostFocus();
    w.BrNNotes->setPlainText(" Vaccinated ");
    msgs.expect("No animals selected to update", ui::vbExclamation, "");
    // CmdUpdate_Click returns false when it refuses, and returns true below when it writes.
    EXPECT_FALSE(w.CmdUpdate_Click());
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 0);

    w.ChkAllStock->setChecked(true);
    // The handler runs after setChecked and ticks every listed animal; Ben is then unticked by
    // hand.
    w.ChkAllStock_Click();
    w.LstStock->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(w.CmdUpdate_Click());
    EXPECT_EQ(diaryRows(*db, a).size(), 1u);
    // The spaces around " Vaccinated " are trimmed before it is stored.
    EXPECT_EQ(diaryRows(*db, a)[0].notes, "Vaccinated");
    EXPECT_TRUE(diaryRows(*db, b).empty());
}

class ImagesTest : public RecordsTest {
protected:
    // Writes a solid dark green picture of w by h pixels into the temporary folder. QImage::save
    // picks the file format from the extension.
    QString picture(const QString& name, int w, int h)
    {
        const QString path = folder.filePath(name);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(path);
        return path;
    }
    void addImage(long number, int imageno, const QString& caption, const QString& path, bool isDefault = false)
    {
        // Inserts the row directly, with empty comments, bypassing saveImage and its numbering and
        // default rules.
        db->exec("INSERT INTO Images (\"Number\", imageno, Caption, Comments, \"Default\", Path) VALUES (?, ?, ?, '', ?, ?)",
                 {qlonglong(number), imageno, caption, isDefault ? 1 : 0, path});
    }
    // The window shown, a new picture titled "Show" begun and `path` typed
    // in its path box, which keeps the keyboard.
    void typeNewPicture(FmImages& w, const QString& path)
    {
        showWindow(w);
        test::activate(w);
        test::clickOn(w.cmdNew);
        test::type("Show");
        test::clickOn(w.TxtPath);
        test::type(path);
    }
    // Lets the window take the pictures decoded beside it; false when some
    // are still on their way after 20 s.
    static bool decoded(FmImages& w)
    {
        // Waits up to 20 seconds, letting queued results arrive between checks of decoding().
        QDeadlineTimer deadline(20000);
        while (w.decoding() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // One last pass delivers any result posted just as decoding ended.
        QCoreApplication::processEvents();
        return !w.decoding();
    }
    // QTemporaryDir removes the folder and the pictures in it when the fixture ends.
    QTemporaryDir folder;
};

TEST_F(ImagesTest, GalleryShowsTwoAtATimeAndAMissingFileNeverStopsIt)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addImage(rex, 1, "Side", picture("a.png", 50, 40));
    addImage(rex, 2, "Front", folder.filePath("missing.jpg"));
    // The picture of 2000 x 1000 is larger than the display area, while 50 x 40 fits.
    addImage(rex, 3, "Big", picture("b.png", 2000, 1000));
    current(rex, "Rex");
    FmImages w;
    w.Form_Activate();
    EXPECT_EQ(w.imgpic[0]->text(), "Loading picture...") << "decoded beside the window";
    ASSERT_TRUE(decoded(w));
    EXPECT_EQ(w.count(), 3);
    // Three pictures shown two at a time. Scroll value v shows pictures v and v+1, so the maximum
    // is 3 - 2 + 1 = 2.
    EXPECT_EQ(w.HsView->maximum(), 2);
    EXPECT_EQ(w.holderPosition(0), 1);
    EXPECT_EQ(w.holderPosition(1), 2);
    EXPECT_EQ(w.holderImageGeometry(0).size(), QSize(50, 40)) << "a small picture keeps its natural size";
    // loadState 2 marks a file that failed to load, and it is not tried again.
    EXPECT_EQ(w.entry(2).loadState, 2) << "the missing file is remembered as failed";
    w.HsView->setValue(2);
    ASSERT_TRUE(decoded(w));
    EXPECT_EQ(w.holderPosition(0), 2);
    EXPECT_EQ(w.holderPosition(1), 3);
    const QSize big = w.holderImageGeometry(1).size();
    // The big picture is scaled to the area's width, and its height stays within the area.
    EXPECT_EQ(big.width(), w.PicCentre[1]->width()) << "a large picture is scaled down to its area";
    EXPECT_LE(big.height(), w.PicCentre[1]->height());
}

TEST_F(ImagesTest, DetailsFormCoversTheGalleryUntilItIsLeft)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addImage(rex, 1, "Side", picture("a.png", 50, 40));
    addImage(rex, 2, "Front", picture("b.png", 50, 40));
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmImages w;
    showWindow(w);
    EXPECT_TRUE(w.PicMain->isVisible());
    QTest::mouseClick(w.cmdNew, Qt::LeftButton);
    // New opens the details form over the gallery.
    EXPECT_TRUE(w.frImgDets->isVisible());
    EXPECT_TRUE(w.frImgDets->autoFillBackground()) << "painted solid over the gallery";
    EXPECT_FALSE(w.PicMain->isVisible()) << "no thumbnail under the form";
    EXPECT_FALSE(w.HsView->isVisible());
    // Tab stays inside the form.
    for (int i = 0; i < 8; ++i) {
        // Eight Tab presses, each sent to the widget that has focus at that moment, never land
        // inside the gallery.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab);
        EXPECT_FALSE(w.PicMain->isAncestorOf(QApplication::focusWidget()));
    }
    test::clickOn(w.CmdMaintCancel);
    EXPECT_FALSE(w.frImgDets->isVisible());
    EXPECT_TRUE(w.PicMain->isVisible());
    EXPECT_TRUE(w.HsView->isVisible());
    // After Cancel the gallery is back, showing from picture 1.
    EXPECT_EQ(w.holderPosition(0), 1);
}

TEST_F(ImagesTest, ASaveTheRegisterRefusesSaysWhyAndKeepsTheDetailsAsTyped)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmImages w;
    w.Form_Activate();
    w.CmdNew_Click();
    w.TxtCaption->setText("Side");
    w.TxtPath->setText(picture("side.png", 30, 20));
    // The register refusing the write, as a file held by another does.
    data().openDatabase().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Images "
                               "BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
    // The message includes the database's own error text, under the "Image List" caption.
    msgs.expect("The image details could not be saved: database is locked", ui::vbExclamation, "Image List");
    w.CmdOk_Click();
    // Every scripted message was shown.
    EXPECT_EQ(msgs.pending(), 0u);
    EXPECT_EQ(count("SELECT count(*) FROM Images"), 0);
    // No row was written and the window counts no picture. The details stay open with the typed
    // caption, ready for another try.
    EXPECT_EQ(w.count(), 0);
    EXPECT_FALSE(w.frImgDets->isHidden());
    EXPECT_EQ(w.TxtCaption->text(), "Side");
}

TEST_F(ImagesTest, NewDefaultPictureAsksOnceAndPrintsOneAndSixPerPage)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addImage(rex, 1, "One", picture("1.png", 300, 200), true);
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmImages w;
    w.Form_Activate();
    w.CmdNew_Click();
    // A caption made only of spaces counts as no title.
    w.TxtCaption->setText("  ");
    msgs.expect("A Title must be given", ui::vbInformation, "Image List");
    w.CmdOk_Click();
    w.TxtCaption->setText("Two");
    w.TxtPath->setText(picture("2.png", 300, 200));
    w.ChkDefault->setChecked(true);
    // The question is asked once; Yes moves the default to the new picture, which is numbered 2.
    msgs.expect("Another Image is currently Default\r\nMake this one Default instead?", ui::vbYesNo, "Image List",
                ui::vbYes);
    w.CmdOk_Click();
    EXPECT_EQ(w.count(), 2);
    EXPECT_EQ(count("SELECT imageno FROM Images WHERE \"Default\" = 1"), 2);
    // entry(1) is picture 1, and it is no longer default in the window's copy either.
    EXPECT_FALSE(w.entry(1).row.isDefault);

    for (int i = 3; i <= 7; ++i)
        addImage(rex, i, QString("P%1").arg(i), picture(QString("%1.png").arg(i), 400, 300));
    // setPrinter returns the printer it replaces, which is put back at the end.
    auto previous = print::setPrinter(std::make_unique<print::RecordingSurface>());
    auto& rec = static_cast<print::RecordingSurface&>(print::printer());
    std::vector<ImageRow> rows = imageRows(*db, rex);
    // endOf runs the print job with a done callback and must report that the job ended.
    ASSERT_TRUE(test::endOf([&](auto done) { Print_All_Images(rec, rows, {}, done); }));
    const auto boxes = rec.ops(print::RecordingSurface::Kind::Box);
    const auto pictures = rec.ops(print::RecordingSurface::Kind::Picture);
    ASSERT_EQ(pictures.size(), 7u);
    // At six pictures to a page, seven pictures need one new page, and the seventh is on page 2.
    EXPECT_EQ(rec.ops(print::RecordingSurface::Kind::NewPage).size(), 1u) << "seven pictures take two pages";
    EXPECT_EQ(pictures.back().page, 2);
    // Every picture stays inside its cell (cells are the boxes after each page's frame).
    std::vector<print::RecordingSurface::Op> cells;
    // Boxes narrower than 150 page units are the picture cells; the page frames are wider.
    for (const auto& b : boxes)
        if (b.x2 - b.x < 150)
            cells.push_back(b);
    ASSERT_EQ(cells.size(), 7u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_GE(pictures[i].x, cells[i].x);
        EXPECT_LE(pictures[i].x2, cells[i].x2);
        EXPECT_GE(pictures[i].y, cells[i].y);
        EXPECT_LE(pictures[i].y2, cells[i].y2) << "picture " << i;
    }
    EXPECT_EQ(cells[6].x, 10) << "the seventh sits in the first row's left column";

    rec.clear();
    // imageno 9 points at a file that does not exist.
    ImageRow missing{rex, 9, "Lost", "About it", folder.filePath("nothing.jpg"), false};
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Image_Page(rec, missing, {}, done); }));
    // Nothing is drawn where the picture would go, but the caption and the comments are printed.
    EXPECT_TRUE(rec.ops(print::RecordingSurface::Kind::Picture).empty());
    EXPECT_TRUE(rec.texts().contains("Lost"));
    EXPECT_TRUE(rec.texts().contains("About it"));
    print::setPrinter(std::move(previous));
}

TEST_F(ImagesTest, ChosenPathsThatCannotBeShownAreNamedAndKept)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    QFile notAPicture(folder.filePath("notes.jpg"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("plain text, not a picture");
    notAPicture.close();
    ScriptedMessageService msgs;
    FmImages w;
    w.Form_Activate();
    EXPECT_FALSE(w.CmdSelect->isEnabled()) << "no pictures: only New and Back";
    w.CmdNew_Click();
    msgs.expect("Image Does not Exist\n\n" + folder.filePath("gone.png"), ui::vbExclamation, "Image List");
    w.TxtPath->setText(folder.filePath("gone.png"));
    // A path with no file is named in a message and reported as Missing.
    EXPECT_EQ(w.Load_Chosen_Image(folder.filePath("gone.png")), int(ImageLoad::Missing));
    msgs.expect("Invalid Image Format\n\n" + notAPicture.fileName(), ui::vbExclamation, "Image List");
    // A file that is not a picture is reported as InvalidFormat.
    EXPECT_EQ(w.Load_Chosen_Image(notAPicture.fileName()), int(ImageLoad::InvalidFormat));
    // A PNG cut short (its header names 12600 x 12600 pixels) is told by
    // its decoding, beside the window: it shows as a picture not found.
    const QString cut = folder.filePath("scan.png");
    ASSERT_TRUE(test::writeScanPng(cut, {QSize(12600, 12600), false, 40}));
    // Returns 0 because the fault is found only when decoding fails later; the selection then
    // shows the not-found picture.
    EXPECT_EQ(w.Load_Chosen_Image(cut), 0);
    ASSERT_TRUE(decoded(w));
    EXPECT_EQ(w.Imgsel->pixmap().size(), notFoundImage().size());
    EXPECT_EQ(w.Load_Chosen_Image(picture("ok.bmp", 20, 10)), 0);
    // A readable file is taken, and its path is put into the path box.
    EXPECT_EQ(w.TxtPath->text(), folder.filePath("ok.bmp"));
    w.TxtCaption->setText("Kept");
    w.TxtPath->setText(folder.filePath("gone.png"));
    msgs.expect("Image Does not Exist\n\n" + folder.filePath("gone.png"), ui::vbExclamation, "Image List");
    // Ok with a missing path warns once and saves the row even so.
    w.CmdOk_Click();
    EXPECT_EQ(imageRows(*db, rex).at(0).path, folder.filePath("gone.png")) << "a path may be saved though unreadable";
}

// A press leaves no box: Ok, which saves the path, says a path whose file
// is not there once and saves it even so; Cancel puts the details away and
// Browse opens the file dialog, neither saying anything. By click, access
// key and Enter on the button Tab reached (which leaves the box: said at
// the Tab, not again at the press).
TEST_F(ImagesTest, OkSaysAMissingFileOnceAndSavesItOtherButtonsSayNothing)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    const QString gone = folder.filePath("gone.png");
    enum class Button { Ok, Cancel, Browse };
    for (Button which : {Button::Ok, Button::Cancel, Button::Browse}) {
        for (const test::PressWay way : {test::PressWay::Click, test::PressWay::AccessKey, test::PressWay::EnterOnButton}) {
            SCOPED_TRACE(std::string(which == Button::Ok ? "Ok" : which == Button::Cancel ? "Cancel" : "Browse") + ", " +
                         test::name(way));
            // The table is cleared for each case, so each one counts only the row its own press
            // saved.
            db->exec("DELETE FROM Images");
            ScriptedMessageService msgs;
            test::ScriptedDialogService dialogs;
            FmImages w;
            typeNewPicture(w, gone);
            // A message is scripted when Ok is pressed, or when Tab had to leave the path box to
            // reach the button.
            if (which == Button::Ok || way == test::PressWay::EnterOnButton)
                msgs.expect("Image Does not Exist\n\n" + gone, ui::vbExclamation, "Image List");
            if (which == Button::Browse)
                dialogs.cancel();
            QPushButton* button = which == Button::Ok ? w.CmdOk : which == Button::Cancel ? w.CmdMaintCancel : w.CmdBrowse;
            test::pressButton(way, button,
                              which == Button::Ok ? Qt::Key_O : which == Button::Cancel ? Qt::Key_C : Qt::Key_B);
            msgs.verify();
            dialogs.verify();
            // Only Browse opens the file dialog, and it opens it once.
            EXPECT_EQ(dialogs.requests().size(), which == Button::Browse ? 1u : 0u);
            const std::vector<ImageRow> saved = imageRows(*db, rex);
            ASSERT_EQ(saved.size(), which == Button::Ok ? 1u : 0u);
            if (!saved.empty()) {
                EXPECT_EQ(saved[0].path, gone);
            }
            // After Browse the details are still shown; after Ok or Cancel they are not.
            EXPECT_EQ(w.frImgDets->isVisible(), which == Button::Browse) << "Ok and Cancel put the details away";
        }
    }
}

// Tab out of a path whose file is not there: said once, and the keyboard
// goes on with the path kept as typed.
TEST_F(ImagesTest, TabOutOfAMissingFileSaysSoAndMovesOn)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    ScriptedMessageService msgs;
    FmImages w;
    const QString gone = folder.filePath("gone.png");
    typeNewPicture(w, gone);

    // Another program and back is not leaving the box: nothing is said yet.
    {
        // Another window exists only inside this block, and the test then switches back to the
        // images window.
        test::OtherWindow other;
    }
    test::activate(w);
    EXPECT_EQ(QApplication::focusWidget(), w.TxtPath);
    EXPECT_TRUE(msgs.shown().empty());

    msgs.expect("Image Does not Exist\n\n" + gone, ui::vbExclamation, "Image List");
    test::press(Qt::Key_Tab);
    // Queued events are processed so the focus-out handling runs before verify.
    QCoreApplication::processEvents();
    msgs.verify();
    EXPECT_NE(QApplication::focusWidget(), w.TxtPath);
    EXPECT_EQ(w.TxtPath->text(), gone);
    // Ok from elsewhere leaves no path box: nothing more is said, the path is saved.
    test::clickOn(w.CmdOk);
    ASSERT_EQ(imageRows(*db, rex).size(), 1u);
    EXPECT_EQ(imageRows(*db, rex).at(0).path, gone);
}

// A photograph of 45 million pixels, typed as the path of a new picture and
// left with Tab, shows without a message, is saved, fills its gallery area
// and prints, each decoded at the size it is shown or printed at.
TEST_F(ImagesTest, ACameraPhotographShowsAndPrintsAtTheSizeItNeeds)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    const QString photo = folder.filePath("DSC_0001.JPG");
    // 8192 x 5464 is about 44.8 million pixels.
    ASSERT_TRUE(test::writeCameraJpeg(photo, QSize(8192, 5464)));
    ScriptedMessageService msgs;  // any message fails the test
    FmImages w;
    typeNewPicture(w, photo);
    test::press(Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(decoded(w));
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_TRUE(w.Imgsel->isVisible());
    EXPECT_LE(w.Imgsel->height(), w.pbSelCentre->height());
    // The picture's height matches its area's height exactly, so it was scaled down to fill it.
    EXPECT_EQ(w.Imgsel->height(), w.pbSelCentre->height()) << "a large picture fills its area's height";
    test::clickOn(w.CmdOk);
    ASSERT_EQ(imageRows(*db, rex).size(), 1u);

    // loadState 1 marks a picture that loaded, and entry 1 is the saved row.
    ASSERT_EQ(w.entry(1).loadState, 1) << "the picture the details showed goes with the row";
    EXPECT_EQ(w.entry(1).natural, QSize(8192, 5464)) << "no resolution recorded: 96 dots per inch";
    // The kept picture may be at most three times the larger of the gallery and selection areas,
    // in device pixels.
    const QSize area = w.PicCentre[0]->size().expandedTo(w.pbSelCentre->size());
    EXPECT_LE(w.entry(1).picture.width(), area.width() * 3 * w.devicePixelRatioF());
    EXPECT_LE(w.entry(1).picture.height(), area.height() * 3 * w.devicePixelRatioF());
    EXPECT_EQ(w.holderImageGeometry(0).height(), w.PicCentre[0]->height()) << "scaled down to its area";
    // The shown picture keeps the photograph's shape, 8192 / 5464, about 1.50.
    EXPECT_NEAR(double(w.holderImageGeometry(0).width()) / w.holderImageGeometry(0).height(), 8192.0 / 5464, 0.01);

    print::RecordingSurface rec;
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Image_Page(rec, imageRows(*db, rex).at(0), {}, done); }));
    const auto pictures = rec.ops(print::RecordingSurface::Kind::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    // The printer's dots over the picture's printed size (page units are
    // millimetres here), not the photograph's 8192.
    const double wMm = pictures[0].x2 - pictures[0].x, hMm = pictures[0].y2 - pictures[0].y;
    EXPECT_NEAR(wMm / hMm, 8192.0 / 5464, 0.01);
    // The dots needed are the printed width in millimetres / 25.4 x the printer's dpi; for example
    // 150 mm at 600 dpi is about 3543 dots.
    const double dots = wMm / 25.4 * rec.dpiX();
    EXPECT_LE(pictures[0].pictureSize.width(), dots + 2);
    EXPECT_GE(pictures[0].pictureSize.width(), dots - 2) << "not less than the page needs";
}

// A photograph taken with the camera held upright (its file records "turn a
// quarter to the right") stands upright in the gallery and on the page.
TEST_F(ImagesTest, AnUprightPhotographStandsUprightShownAndPrinted)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const QString photo = folder.filePath("upright.jpg");
    ASSERT_TRUE(test::writeCameraJpeg(photo, QSize(1200, 800), test::Density::NoJfif, 96, 6));
    addImage(rex, 1, "Upright", photo);
    current(rex, "Rex");
    FmImages w;
    w.Form_Activate();
    ASSERT_TRUE(decoded(w));
    ASSERT_EQ(w.entry(1).loadState, 1);
    // Once turned upright, the natural size reads 800 x 1200.
    EXPECT_EQ(w.entry(1).natural, QSize(800, 1200));
    const QRect shown = w.holderImageGeometry(0);
    EXPECT_EQ(shown.height(), w.PicCentre[0]->height());
    // The shown picture is taller than it is wide, about 0.67 wide for each unit of height.
    EXPECT_NEAR(double(shown.width()) / shown.height(), 800.0 / 1200, 0.02);
    const QImage& pic = w.entry(1).picture;
    EXPECT_GT(pic.pixelColor(pic.width() / 2, pic.height() / 4).red(), 150) << "the sensor's left half on top";

    print::RecordingSurface rec;
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Image_Page(rec, imageRows(*db, rex).at(0), {}, done); }));
    const auto pictures = rec.ops(print::RecordingSurface::Kind::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    // The printed picture stands upright too, with the same 800 / 1200 shape.
    EXPECT_NEAR((pictures[0].x2 - pictures[0].x) / (pictures[0].y2 - pictures[0].y), 800.0 / 1200, 0.01);
}

TEST_F(ImagesTest, PicturePagesReadBackFromTheirPdf)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // The test skips itself when pdftotext cannot be found on the path.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Setting VANTOR_PDF_DIR keeps the PDF in that folder instead of the temporary one.
    const QString keep = qEnvironmentVariable("VANTOR_PDF_DIR");
    const QString out = (keep.isEmpty() ? folder.path() : keep) + "/images.pdf";
    const QString path = picture("rex.png", 600, 400);
    std::vector<ImageRow> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back({1, i, QString("Picture %1").arg(i), "", path, i == 1});
    auto pdf = print::QtPrintSurface::forPdf(out);
    ASSERT_TRUE(test::endOf([&](auto done) { Print_All_Images(*pdf, rows, {}, done); }));
    QProcess p;
    p.start(pdftotext, {out, "-"});
    // pdftotext writes the PDF's text to standard output, with up to 20 seconds allowed.
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Picture 7"));
    // The text must include the seventh caption and the word "Continued".
    EXPECT_TRUE(text.contains("Continued"));
}

}  // namespace
}  // namespace vantor::records
