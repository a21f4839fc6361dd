// The record-book windows' box rules, run by the events the user causes in
// the shown window: keys to the focused control, Tab and Shift+Tab, clicks,
// a box's own list, a message box, another program's window.

#include "platform/settings/Settings.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/ListKeys.h"
#include "records/FmAwards.h"
#include "records/FmBrNote.h"
#include "records/FmBulkDiary.h"
#include "records/FmImages.h"
#include "records/FmMatings.h"
#include "records/ListSort.h"
#include "records_fixture.h"
#include "support/HangGuard.h"
#include "support/KeyDriver.h"
#include "support/PressWays.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>
#include <memory>

namespace vantor::records {
namespace {

using namespace vantor::test;

void showActive(QWidget& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    activate(w);
}

// Runs the event loop until every event posted so far (keys typed ahead
// included) has been handled and no button of `w` is still drawn down by an
// access key (its click comes when it is let up): then nothing typed ahead
// is left to act. False when that does not come within two seconds.
bool postedHandled(QWidget& w)
{
    bool reached = false;
    // Posted after the keys: handled only once they have been.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor(
        [&] {
            if (!reached)
                return false;
            for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
                if (b->isDown())
                    return false;
            return true;
        },
        vantor::test::kHangMs);
}

// The ways the keyboard goes away from a box and comes back to it, none of
// which is leaving the box.
enum class Away { OwnList, MessageBox, OtherProgram };

const char* name(Away a)
{
    switch (a) {
    case Away::OwnList: return "its own list";
    case Away::MessageBox: return "a message box";
    case Away::OtherProgram: return "another program";
    }
    return "";
}

void goAwayAndBack(Away away, QWidget& window)
{
    switch (away) {
    case Away::OwnList: {
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << "the focus is not in a list";
        press(Qt::Key_F4);
        ASSERT_TRUE(listOpen(box));
        press(Qt::Key_Escape);
        ASSERT_FALSE(listOpen(box));
        break;
    }
    case Away::MessageBox:
        answerMessageBox(window);
        break;
    case Away::OtherProgram: {
        OtherWindow other;
        EXPECT_FALSE(window.isActiveWindow());
    }
        activate(window);
        break;
    }
}

// A button's Alt key: the button shows itself pressed for a moment, then acts.
void pressAltKey(Qt::Key key)
{
    pressAccessKey(key);
}

// How the user leaves a box.
enum class Leave { Tab, ShiftTab, Click, TabFromOpenList };

void leaveBy(Leave how, QWidget* clickTarget)
{
    switch (how) {
    case Leave::Tab:
        press(Qt::Key_Tab);
        break;
    case Leave::ShiftTab:
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Leave::Click:
        clickOn(clickTarget);
        break;
    case Leave::TabFromOpenList:
        press(Qt::Key_F4);
        press(Qt::Key_Tab);
        break;
    }
}

std::string name(Leave how)
{
    switch (how) {
    case Leave::Tab: return "Tab";
    case Leave::ShiftTab: return "ShiftTab";
    case Leave::Click: return "Click";
    case Leave::TabFromOpenList: return "TabFromOpenList";
    }
    return "";
}

void PrintTo(Leave how, std::ostream* os)
{
    *os << name(how);
}

std::string leaveName(const ::testing::TestParamInfo<Leave>& info)
{
    return name(info.param);
}

class RecordWiringTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        ui::Install_List_Keys();
    }

    // Two shows of the Northern club, Bob its secretary at the later one.
    long awardsAnimal()
    {
        const long rex = addAnimal({{"Name", "Rex"}});
        const long bea = addAnimal({{"Name", "Bea"}});
        addAward(bea, "2023-01-01", {{"Venue", "Northern"}, {"Secretary", "Ann"}, {"Award", "1st"}});
        addAward(bea, "2023-06-01", {{"Venue", "Northern"}, {"Secretary", "Bob"}, {"Award", "BOB"}});
        addAward(bea, "2023-02-01", {{"Venue", "Eastern"}, {"Secretary", "Eve"}, {"Award", "2nd"}});
        current(rex, "Rex");
        return rex;
    }

    // The awards window shown, a new award begun with a click on New.
    void newAward(FmAwards& w)
    {
        showActive(w);
        clickOn(w.CmdNew);
        ASSERT_EQ(w.panel(), FmAwards::Panel::Edit);
        ASSERT_EQ(QApplication::focusWidget(), w.ADate);
    }

    // A new award of 1 February 2024, "Northern" typed in the club box,
    // whose secretary the club's rule recalls as "Bob".
    void newAwardAtNorthern(FmAwards& w)
    {
        awardsAnimal();
        newAward(w);
        type("01022024");
        press(Qt::Key_Tab);
        type("Northern");
        ASSERT_EQ(QApplication::focusWidget(), w.AVenue);
    }

    // The doe Bea's matings shown, a gestation of 31 days, a new mating begun
    // with a click on New; the buck Rex is the one partner.
    void newMating(FmMatings& w)
    {
        const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
        addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
        current(doe, "Bea");
        settings::SaveSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "31");
        showActive(w);
        clickOn(w.CmdNew);
        ASSERT_EQ(QApplication::focusWidget(), w.MSireDam);
    }

    void tabTo(QWidget* box)
    {
        for (int i = 0; i < 12 && QApplication::focusWidget() != box; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box);
    }

    ScriptedMessageService msgs;
};

// Ok and Cancel typed at once: Ok saves the award, with the secretary its
// club recalls, before Cancel is looked for; the award list is then shown,
// which has no Cancel, so the key does nothing.
TEST_F(RecordWiringTest, AwardsOkAndCancelTypedAtOnceSaveTheAward)
{
    FmAwards w;
    newAwardAtNorthern(w);
    typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}});
    ASSERT_TRUE(postedHandled(w));
    EXPECT_NE(w.panel(), FmAwards::Panel::Edit) << "Ok was not pressed";
    EXPECT_EQ(db->scalar("SELECT Venue || '/' || coalesce(Secretary, '') FROM Awards WHERE \"Date\" = '2024-02-01'")
                  .toString(),
              "Northern/Bob");
    EXPECT_TRUE(w.isVisible());
}

// Ok and Cancel typed at once in the matings: Ok saves the mating before
// Cancel is looked for; the list then shown has no Cancel, so the key does
// nothing and the window stays.
TEST_F(RecordWiringTest, MatingsOkAndCancelTypedAtOnceSaveTheMating)
{
    FmMatings w;
    newMating(w);
    w.MSireDam->setCurrentIndex(0);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.MMatingDate);
    type("01032024");
    typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}});
    ASSERT_TRUE(postedHandled(w));
    EXPECT_TRUE(w.PbControl->isVisible()) << "Ok was not pressed";
    EXPECT_EQ(db->scalar("SELECT group_concat(MatingDate || '/' || BirthDate) FROM Matings").toString(),
              "2024-03-01/2024-04-01");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lv->topLevelItemCount(), 1);
}

// Ok and New typed at once in the diary: the entry is saved, then a new one
// is begun.
TEST_F(RecordWiringTest, DiaryOkAndNewTypedAtOnceSaveThenBeginANewEntry)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    FmBrNote w;
    showActive(w);
    clickOn(w.CmdNew);
    ASSERT_EQ(QApplication::focusWidget(), w.BRNDate);
    w.BrNNotes->setPlainText("Fed");
    typeAhead({{Qt::Key_O, Qt::AltModifier}, {Qt::Key_N, Qt::AltModifier}});
    ASSERT_TRUE(postedHandled(w));
    EXPECT_EQ(db->scalar("SELECT \"Date\" || '/' || Notes FROM BreedNote").toString(), "2024-03-10/Fed");
    EXPECT_TRUE(w.CmdUpdate->isVisible()) << "New was not pressed";
    EXPECT_TRUE(w.BrNNotes->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.BRNDate);
}

// Alt with a letter no shown button has types nothing in the club box; the
// New hidden behind the edit panel is no button to it.
TEST_F(RecordWiringTest, AwardsAltWithALetterNoButtonHasTypesNothing)
{
    FmAwards w;
    newAwardAtNorthern(w);
    press(Qt::Key_Z, Qt::AltModifier);
    press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(w.AVenue->currentText(), "Northern");
    EXPECT_EQ(w.panel(), FmAwards::Panel::Edit);
}

// The club's list opened with F4 keeps its keys: Alt+O presses nothing and
// the list stays open. Escape closes only the list, keeping the typed club;
// then Alt+O saves, the club's rule recalling its secretary first.
TEST_F(RecordWiringTest, AwardsOkWaitsForTheClubListToClose)
{
    FmAwards w;
    newAwardAtNorthern(w);
    const QString read = "SELECT Venue || '/' || coalesce(Secretary, '') FROM Awards WHERE \"Date\" = '2024-02-01'";
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen(w.AVenue));
    press(Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(listOpen(w.AVenue));
    EXPECT_FALSE(db->scalar(read).isValid());
    press(Qt::Key_Escape);
    EXPECT_FALSE(listOpen(w.AVenue));
    EXPECT_EQ(w.AVenue->currentText(), "Northern");
    EXPECT_EQ(w.panel(), FmAwards::Panel::Edit);
    pressAccessKey(Qt::Key_O);
    EXPECT_EQ(db->scalar(read).toString(), "Northern/Bob");
}

// Tab from the club into the secretary it recalls: the recalled name is
// selected, as a box's text is when Tab enters it, so the secretary typed
// replaces it.
TEST_F(RecordWiringTest, ASecretaryTypedAfterTabReplacesTheRecalledOne)
{
    FmAwards w;
    newAwardAtNorthern(w);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.ASecretary);
    ASSERT_EQ(w.ASecretary->currentText(), "Bob");
    type("Cy");
    EXPECT_EQ(w.ASecretary->currentText(), "Cy");
    press(Qt::Key_Return);
    EXPECT_EQ(db->scalar("SELECT Venue || '/' || coalesce(Secretary, '') FROM Awards WHERE \"Date\" = '2024-02-01'")
                  .toString(),
              "Northern/Cy");
}

class ClubLeftTest : public RecordWiringTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(ClubLeftTest, RecallsTheSecretaryOnlyWhenTheClubIsLeft)
{
    awardsAnimal();
    FmAwards w;
    newAward(w);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.AVenue);
    type("Northern");
    for (Away away : {Away::OwnList, Away::MessageBox, Away::OtherProgram}) {
        goAwayAndBack(away, w);
        EXPECT_EQ(QApplication::focusWidget(), w.AVenue) << name(away);
        EXPECT_EQ(w.ASecretary->currentText(), "") << name(away) << " is not leaving the club";
    }
    leaveBy(GetParam(), w.AJudge);
    EXPECT_NE(QApplication::focusWidget(), w.AVenue);
    EXPECT_EQ(w.AVenue->currentText(), "Northern");
    EXPECT_EQ(w.ASecretary->currentText(), "Bob") << "the latest show's secretary";
    EXPECT_EQ(w.ASecretary->count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Leaving, ClubLeftTest,
                         ::testing::Values(Leave::Tab, Leave::ShiftTab, Leave::Click, Leave::TabFromOpenList),
                         leaveName);

TEST_F(RecordWiringTest, AClubPickedFromTheListRecallsItsSecretaryOnTab)
{
    awardsAnimal();
    FmAwards w;
    newAward(w);
    press(Qt::Key_Tab);
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen(w.AVenue));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_FALSE(listOpen(w.AVenue));
    ASSERT_EQ(w.AVenue->currentText(), "Northern");
    EXPECT_EQ(w.ASecretary->currentText(), "") << "picking is not leaving";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.ASecretary);
    EXPECT_EQ(w.ASecretary->currentText(), "Bob");
}

class AwardLeftTest : public RecordWiringTest, public ::testing::WithParamInterface<Leave> {};

// "C.C." typed, the list opened and closed, a message box and another
// program: the award box is still the one entered empty, so leaving it
// copies the show points into the CC stars.
TEST_P(AwardLeftTest, CopiesTheShowPointsForACcTypedInThisVisit)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    awardsAnimal();
    FmAwards w;
    newAward(w);
    tabTo(w.AStars);
    type("3");
    ASSERT_EQ(w.AStars->currentText(), "3");
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.AAward);
    type("C.C.");
    for (Away away : {Away::OwnList, Away::MessageBox, Away::OtherProgram}) {
        goAwayAndBack(away, w);
        EXPECT_EQ(QApplication::focusWidget(), w.AAward) << name(away);
        EXPECT_EQ(w.ACCStars->currentText(), "") << name(away) << " is not leaving the award";
    }
    leaveBy(GetParam(), w.AEntered);
    EXPECT_NE(QApplication::focusWidget(), w.AAward);
    EXPECT_EQ(w.AAward->currentText(), "C.C.");
    EXPECT_EQ(w.ACCStars->currentText(), "3");
}

INSTANTIATE_TEST_SUITE_P(Leaving, AwardLeftTest,
                         ::testing::Values(Leave::Tab, Leave::ShiftTab, Leave::Click, Leave::TabFromOpenList),
                         leaveName);

TEST_F(RecordWiringTest, AnAwardAlreadyACcWhenEnteredIsLeftAlone)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    const long rex = awardsAnimal();
    addAward(rex, "2024-01-06", {{"Award", "CC"}, {"Stars", "4"}, {"CCStars", "1"}});
    FmAwards w;
    showActive(w);
    clickOn(w.CmdAmend);
    ASSERT_EQ(w.AAward->currentText(), "CC");
    tabTo(w.AAward);
    goAwayAndBack(Away::OwnList, w);
    goAwayAndBack(Away::OtherProgram, w);
    press(Qt::Key_Tab);
    EXPECT_EQ(w.ACCStars->currentText(), "1") << "the award was not changed in this visit";

    // Typed over in a later visit, it is a change.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w.AAward);
    press(Qt::Key_A, Qt::ControlModifier);
    type("C.C.");
    press(Qt::Key_Tab);
    EXPECT_EQ(w.ACCStars->currentText(), "4");
}

// Ok runs the club's and the award's rules only for a text they have not
// seen: after the box was left (the rule ran then, and the user changed its
// result), and on an amended award whose boxes were not visited, every way
// of pressing Ok saves what the user left there.
TEST_F(RecordWiringTest, OkRunsNoRuleTwiceForOneText)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    const long rex = awardsAnimal();
    struct Row {
        const char* name;
        std::function<void(FmAwards&)> fill;  // ends in the box Enter is pressed from
        QString saved;                          // the row read back
    };
    const QString read = "SELECT Venue || '/' || coalesce(Secretary, '') || '/' || Award || '/' || "
                         "coalesce(CCStars, '') FROM Awards WHERE \"Date\" = '2024-02-03'";
    const Row rows[] = {
        {"club left, recalled secretary cleared",
         [this](FmAwards& w) {
             clickOn(w.CmdNew);
             type("03022024");
             press(Qt::Key_Tab);
             type("Northern");
             press(Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), w.ASecretary);
             ASSERT_EQ(w.ASecretary->currentText(), "Bob");
             press(Qt::Key_A, Qt::ControlModifier);
             press(Qt::Key_Delete);
         },
         "Northern///"},
        {"award left, CC stars changed",
         [this](FmAwards& w) {
             clickOn(w.CmdNew);
             type("03022024");
             tabTo(w.AStars);
             type("3");
             press(Qt::Key_Tab);
             type("CC");
             press(Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), w.ACCStars);
             ASSERT_EQ(w.ACCStars->currentText(), "3");
             type("1");
         },
         "//CC/1"},
        {"amended CC award, its boxes not visited",
         [](FmAwards& w) {
             clickOn(w.CmdAmend);
             ASSERT_EQ(w.AAward->currentText(), "CC");
             ASSERT_EQ(QApplication::focusWidget(), w.ADate);
         },
         "Northern//CC/1"},
    };
    for (const Row& row : rows) {
        for (const PressWay how : kPressWays) {
            SCOPED_TRACE(std::string(row.name) + ", " + name(how));
            db->exec("DELETE FROM Awards WHERE \"Number\" = ?", {qlonglong(rex)});
            addAward(rex, "2024-02-03", {{"Venue", "Northern"}, {"Award", "CC"}, {"Stars", "4"}, {"CCStars", "1"}});
            if (std::string(row.name).rfind("amended", 0) != 0)
                db->exec("DELETE FROM Awards WHERE \"Number\" = ?", {qlonglong(rex)});
            FmAwards w;
            showActive(w);
            row.fill(w);
            pressButton(how, w.CmdUpdate, Qt::Key_O);
            EXPECT_EQ(w.panel(), FmAwards::Panel::List);
            EXPECT_EQ(db->scalar(read).toString(), row.saved);
        }
    }
}

// No press of a button leaves the box: the save runs the box's rule for a
// text it has not seen (Tab to the button leaves the box, and the rule runs
// there), so the same row is saved every way: a blank diary date is today's,
// a mating date proposes the birth, the club recalls its secretary, a C.C.
// copies the show points, a picture path whose file is missing is said once
// and saved. Each row: a window, its box reached and typed into as the user
// does, the button, and the row saved.
TEST_F(RecordWiringTest, EveryPressRunsTheBoxRuleFirst)
{
    app().PointsOn = true;
    app().PointsName = "Stars";
    app().MaxPoints = 5;
    const long rex = awardsAnimal();
    const long doe = addAnimal({{"Name", "Dot"}, {"Sex", "Doe"}});
    addAnimal({{"Name", "Tom"}, {"Sex", "Buck"}});
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "31");

    const auto newest = [this](const QString& sql) -> QString {
        const QVariant v = db->scalar(sql + " ORDER BY rowid DESC LIMIT 1");
        return v.isValid() ? v.toString() : QStringLiteral("<none>");
    };
    struct Row {
        const char* name;
        long animal;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<QPushButton*(QDialog&)> enterBox;  // returns the button to press
        Qt::Key key;
        QString saved;  // the newest row, read back
        QString expected;
        QString message;  // a message the rule gives (contained)
        bool enterSaves;  // Enter in the box reaches a default button
    };
    const Row rows[] = {
        {"awards club recalls the secretary", rex, [] { return std::make_unique<FmAwards>(); },
         [this](QDialog& d) {
             auto& w = static_cast<FmAwards&>(d);
             clickOn(w.CmdNew);
             type("01022024");
             press(Qt::Key_Tab);
             type("Northern");
             return w.CmdUpdate;
         },
         Qt::Key_O, "SELECT Venue || '/' || coalesce(Secretary, '') FROM Awards WHERE \"Date\" = '2024-02-01'",
         "Northern/Bob", "", true},
        {"awards C.C. copies the show points", rex, [] { return std::make_unique<FmAwards>(); },
         [this](QDialog& d) {
             auto& w = static_cast<FmAwards&>(d);
             clickOn(w.CmdNew);
             type("02022024");
             tabTo(w.AStars);
             type("3");
             press(Qt::Key_Tab);
             type("C.C.");
             return w.CmdUpdate;
         },
         Qt::Key_O, "SELECT Award || '/' || coalesce(CCStars, '') FROM Awards WHERE \"Date\" = '2024-02-02'",
         "C.C./3", "", true},
        {"diary date", rex, [] { return std::make_unique<FmBrNote>(); },
         [](QDialog& d) {
             auto& w = static_cast<FmBrNote&>(d);
             clickOn(w.CmdNew);
             w.BrNNotes->setPlainText("Fed");
             return w.CmdUpdate;
         },
         Qt::Key_O, "SELECT \"Date\" FROM BreedNote WHERE Notes = 'Fed'", "2024-03-10", "", true},
        {"bulk diary date", doe, [] { return std::make_unique<FmBulkDiary>(); },
         [](QDialog& d) {
             auto& w = static_cast<FmBulkDiary&>(d);
             w.BrNNotes->setPlainText("Wormed");
             w.LstStock->item(0)->setCheckState(Qt::Checked);
             return w.CmdUpdate;
         },
         Qt::Key_U, "SELECT \"Date\" FROM BreedNote WHERE Notes = 'Wormed'", "2024-03-10", "", true},
        {"mating date proposes the birth", doe, [] { return std::make_unique<FmMatings>(); },
         [](QDialog& d) {
             auto& w = static_cast<FmMatings&>(d);
             clickOn(w.CmdNew);
             w.MSireDam->setCurrentIndex(0);
             press(Qt::Key_Tab);
             return w.CmdUpdate;
         },
         Qt::Key_O, "SELECT MatingDate || '/' || BirthDate FROM Matings", "2024-03-10/2024-04-10", "", true},
        {"picture path that does not exist", rex, [] { return std::make_unique<FmImages>(); },
         [](QDialog& d) {
             auto& w = static_cast<FmImages&>(d);
             clickOn(w.cmdNew);
             type("Show");
             press(Qt::Key_Tab);
             type("/nowhere/gone.png");
             return w.CmdOk;
         },
         // Ok is the details' default button: Enter in the box saves too.
         Qt::Key_O, "SELECT Path FROM Images", "/nowhere/gone.png", "Image Does not Exist", true},
    };
    for (const Row& row : rows) {
        for (const PressWay how : kPressWays) {
            SCOPED_TRACE(std::string(row.name) + ", " + name(how));
            db->exec("DELETE FROM BreedNote");
            db->exec("DELETE FROM Matings");
            db->exec("DELETE FROM Images");
            db->exec("DELETE FROM Awards WHERE \"Date\" >= '2024-02-01'");
            current(row.animal, row.animal == rex ? "Rex" : "Dot");
            std::unique_ptr<QDialog> w = row.make();
            showActive(*w);
            QPushButton* ok = row.enterBox(*w);
            QWidget* box = QApplication::focusWidget();
            ASSERT_NE(box, nullptr);
            const bool saves = how != PressWay::Enter || row.enterSaves;
            if (saves && !row.message.isEmpty())
                msgs.expectBox(ScriptedMessageService::Box{{}, row.message, {}, {}, {}, ui::vbOK});
            pressButton(how, ok, row.key);
            msgs.verify();
            EXPECT_EQ(newest(row.saved), saves ? row.expected : "<none>");
        }
    }
}

// Each window with a date box that fills in today when left empty, shown
// with the focus in that box.
struct DateWindow {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<ui::DateBox*(QDialog&)> open;  // brings the focus to the empty box
};

void PrintTo(const DateWindow& w, std::ostream* os)
{
    *os << w.name;
}

class DateBoxLeftTest : public RecordWiringTest, public ::testing::WithParamInterface<DateWindow> {
public:
    void addData()
    {
        const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
        addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
        current(doe, "Bea");
        settings::SaveSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "31");
    }
};

TEST_P(DateBoxLeftTest, TodayIsFilledInOnlyWhenTheEmptyBoxIsLeft)
{
    addData();
    std::unique_ptr<QDialog> w = GetParam().make();
    showActive(*w);
    ui::DateBox* box = GetParam().open(*w);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), box);
    ASSERT_EQ(box->text(), "__/__/____");
    for (Away away : {Away::MessageBox, Away::OtherProgram}) {
        goAwayAndBack(away, *w);
        EXPECT_EQ(QApplication::focusWidget(), box) << name(away);
        EXPECT_EQ(box->text(), "__/__/____") << name(away) << " is not leaving the date";
    }
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(box->text(), "10/03/2024");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DateBoxLeftTest,
    ::testing::Values(
        DateWindow{"Diary", [] { return std::make_unique<FmBrNote>(); },
                   [](QDialog& d) -> ui::DateBox* {
                       auto& w = static_cast<FmBrNote&>(d);
                       clickOn(w.CmdNew);
                       return w.BRNDate;
                   }},
        DateWindow{"BulkDiary", [] { return std::make_unique<FmBulkDiary>(); },
                   [](QDialog& d) -> ui::DateBox* { return static_cast<FmBulkDiary&>(d).BRNDate; }},
        DateWindow{"Matings", [] { return std::make_unique<FmMatings>(); },
                   [](QDialog& d) -> ui::DateBox* {
                       auto& w = static_cast<FmMatings&>(d);
                       clickOn(w.CmdNew);
                       press(Qt::Key_Tab);
                       return w.MMatingDate;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordWiringTest, TabThroughTheEmptyMatingDateProposesTheBirthDateOnce)
{
    FmMatings w;
    newMating(w);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.MMatingDate);
    goAwayAndBack(Away::OtherProgram, w);
    EXPECT_EQ(w.MBirthDate->text(), "__/__/____");
    press(Qt::Key_Tab);
    EXPECT_EQ(w.MMatingDate->text(), "10/03/2024");
    EXPECT_EQ(w.MBirthDate->text(), "10/04/2024");
}

// A mating date that is not valid, left by Tab: said once, and the keyboard
// back in the box to mend it, as New Animal's date of birth does.
TEST_F(RecordWiringTest, AMatingDateNotValidTakesTheKeyboardBack)
{
    FmMatings w;
    newMating(w);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.MMatingDate);
    type("31022024");
    msgs.expect("Date: 31/02/2024 is not valid");
    press(Qt::Key_Tab);
    msgs.verify();
    EXPECT_EQ(QApplication::focusWidget(), w.MMatingDate);
    EXPECT_EQ(w.MBirthDate->text(), "__/__/____");
}

// In the picture details Enter presses Ok, except in the comments, where it
// starts a new line.
TEST_F(RecordWiringTest, EnterInThePictureDetailsPressesOkButNotInTheComments)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    FmImages w;
    showActive(w);
    EXPECT_FALSE(w.CmdOk->isDefault());
    clickOn(w.cmdNew);
    EXPECT_TRUE(w.CmdOk->isDefault());
    type("Side");
    clickOn(w.TxtComments);
    type("Line one");
    press(Qt::Key_Return);
    type("Line two");
    EXPECT_EQ(w.TxtComments->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(count("SELECT count(*) FROM Images"), 0);
    clickOn(w.TxtCaption);
    msgs.expect("An Image Path must be given", ui::vbInformation, "Image List");
    press(Qt::Key_Return);
    msgs.verify();
    EXPECT_EQ(QApplication::focusWidget(), w.TxtPath);
    EXPECT_TRUE(w.frImgDets->isVisible());
}

// An edit panel with the focus in one of its boxes, holding text that the
// box's rule would speak about when the box is left.
struct OpenPanel {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<QWidget*(QDialog&)> open;  // brings the focus to the box
    const char* typed;
    std::function<bool(QDialog&)> ruleRan;  // what the box's rule leaves behind
    bool escapeCancels;
};

void PrintTo(const OpenPanel& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<OpenPanel> openPanels()
{
    return {
        OpenPanel{"AwardsClub", [] { return std::make_unique<FmAwards>(); },
                  [](QDialog& d) -> QWidget* {
                      auto& w = static_cast<FmAwards&>(d);
                      clickOn(w.CmdNew);
                      press(Qt::Key_Tab);
                      return w.AVenue;
                  },
                  "Northern",
                  [](QDialog& d) { return !static_cast<FmAwards&>(d).ASecretary->currentText().isEmpty(); }, true},
        OpenPanel{"DiaryDate", [] { return std::make_unique<FmBrNote>(); },
                  [](QDialog& d) -> QWidget* {
                      auto& w = static_cast<FmBrNote&>(d);
                      clickOn(w.CmdNew);
                      return w.BRNDate;
                  },
                  "",
                  [](QDialog& d) { return static_cast<FmBrNote&>(d).BRNDate->text() != "__/__/____"; }, true},
        OpenPanel{"MatingDate", [] { return std::make_unique<FmMatings>(); },
                  [](QDialog& d) -> QWidget* {
                      auto& w = static_cast<FmMatings&>(d);
                      clickOn(w.CmdNew);
                      press(Qt::Key_Tab);
                      return w.MMatingDate;
                  },
                  "01022024",
                  [](QDialog& d) { return static_cast<FmMatings&>(d).MBirthDate->text() != "__/__/____"; }, true},
        OpenPanel{"PicturePath", [] { return std::make_unique<FmImages>(); },
                  [](QDialog& d) -> QWidget* {
                      auto& w = static_cast<FmImages&>(d);
                      clickOn(w.cmdNew);
                      press(Qt::Key_Tab);
                      return w.TxtPath;
                  },
                  "/nowhere/gone.png", [](QDialog&) { return false; }, false},
    };
}

class OpenPanelTest : public RecordWiringTest, public ::testing::WithParamInterface<OpenPanel> {
protected:
    std::unique_ptr<QDialog> openWithTyping()
    {
        awardsAnimal();
        const long doe = addAnimal({{"Name", "Dot"}, {"Sex", "Doe"}});
        current(doe, "Dot");
        settings::SaveSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "31");
        std::unique_ptr<QDialog> w = GetParam().make();
        showActive(*w);
        box_ = GetParam().open(*w);
        EXPECT_NE(box_, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), box_);
        type(GetParam().typed);
        return w;
    }

    int rowsWritten()
    {
        return count("SELECT (SELECT count(*) FROM Awards) + (SELECT count(*) FROM BreedNote) + "
                     "(SELECT count(*) FROM Matings) + (SELECT count(*) FROM Images)");
    }

    QWidget* box_ = nullptr;
};

// Cancel is not the user leaving the box: nothing is said about what it
// holds, and the keyboard goes on to a control that is shown.
class PanelCancelledTest : public OpenPanelTest {};

TEST_P(PanelCancelledTest, NothingIsSaidAndTheFocusMovesToWhatIsShown)
{
    std::unique_ptr<QDialog> w = openWithTyping();
    press(Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << "Escape cancels the panel, not the window";
    EXPECT_FALSE(box_->isVisible());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " has the keyboard, hidden";
    EXPECT_EQ(focus->window(), w.get());
    EXPECT_EQ(msgs.texts(), QStringList{});
}

// The title bar's close box, as the window manager sends it: the window goes
// at once, with no word about the box and nothing written.
class PanelClosedTest : public OpenPanelTest {};

TEST_P(PanelClosedTest, TheWindowGoesAtOnceWithNothingSaidOrWritten)
{
    std::unique_ptr<QDialog> w = openWithTyping();
    const int before = rowsWritten();
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_TRUE(w->windowHandle()->close());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible()) << "one click on the close box is enough";
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(msgs.texts(), QStringList{});
    EXPECT_FALSE(GetParam().ruleRan(*w)) << "the box's rule ran on the way out";
    EXPECT_EQ(rowsWritten(), before);
}

// The panel's Cancel pressed straight from the box, by a click and by its
// access key: a button that does not use the box's value runs no rule
// (nothing said, nothing filled in), and the keyboard lands on a shown
// control of the window.
class PanelCancelButtonCase : public OpenPanelTest {
protected:
    void cancelBy(PressWay way)
    {
        std::unique_ptr<QDialog> w = openWithTyping();
        const QString cancelName =
            qobject_cast<FmImages*>(w.get()) ? QStringLiteral("CmdMaintCancel") : QStringLiteral("CmdNACancel");
        auto* cancel = w->findChild<QPushButton*>(cancelName);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(cancel->isVisible());
        const int before = rowsWritten();
        pressButton(way, cancel, Qt::Key_C);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(box_->isVisible()) << "Cancel put the panel away";
        EXPECT_EQ(msgs.texts(), QStringList{});
        EXPECT_FALSE(GetParam().ruleRan(*w)) << "the box's rule ran";
        EXPECT_EQ(rowsWritten(), before);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " has the keyboard, hidden";
        EXPECT_EQ(focus->window(), w.get());
    }
};

TEST_P(PanelCancelButtonCase, ByAClick)
{
    cancelBy(PressWay::Click);
}

TEST_P(PanelCancelButtonCase, ByItsAccessKey)
{
    cancelBy(PressWay::AccessKey);
}

std::string panelName(const ::testing::TestParamInfo<OpenPanel>& info)
{
    return info.param.name;
}

std::vector<OpenPanel> panelsWithCancel()
{
    std::vector<OpenPanel> out;
    for (const OpenPanel& p : openPanels())
        if (p.escapeCancels)
            out.push_back(p);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelCancelledTest, ::testing::ValuesIn(panelsWithCancel()), panelName);
INSTANTIATE_TEST_SUITE_P(Panels, PanelClosedTest, ::testing::ValuesIn(openPanels()), panelName);
INSTANTIATE_TEST_SUITE_P(Panels, PanelCancelButtonCase, ::testing::ValuesIn(openPanels()), panelName);

// The picture details have no cancel button: Escape leaves them as they are.
TEST_F(RecordWiringTest, EscapeInThePictureDetailsKeepsWhatIsTyped)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    FmImages w;
    showActive(w);
    clickOn(w.cmdNew);
    ASSERT_EQ(QApplication::focusWidget(), w.TxtCaption);
    type("Side view");
    press(Qt::Key_Escape);
    clickOn(w.TxtComments);
    type("Taken at the show");
    press(Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.frImgDets->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.TxtComments);
    EXPECT_EQ(w.TxtCaption->text(), "Side view");
    EXPECT_EQ(w.TxtComments->toPlainText(), "Taken at the show");
    EXPECT_EQ(msgs.texts(), QStringList{});
}

// A notes box of an edit panel, and the controls before and after it.
struct NotesBox {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<QPlainTextEdit*(QDialog&)> open;  // the panel shown, the box not entered yet
    std::function<QWidget*(QDialog&)> before;
    std::function<QWidget*(QDialog&)> after;
};

void PrintTo(const NotesBox& n, std::ostream* os)
{
    *os << n.name;
}

class NotesTabTest : public RecordWiringTest, public ::testing::WithParamInterface<NotesBox> {};

// Tab and Shift+Tab leave a notes box for the next and the previous control;
// Enter still starts a new line.
TEST_P(NotesTabTest, TabMovesOnAndTypesNothing)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    std::unique_ptr<QDialog> w = GetParam().make();
    showActive(*w);
    QPlainTextEdit* notes = GetParam().open(*w);
    ASSERT_NE(notes, nullptr);
    clickOn(notes->viewport());
    ASSERT_EQ(QApplication::focusWidget(), notes);
    type("Fed hay");
    press(Qt::Key_Return);
    type("Weighed");
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), GetParam().after(*w));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), notes);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), GetParam().before(*w));
    EXPECT_EQ(notes->toPlainText(), "Fed hay\nWeighed");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(msgs.texts(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NotesTabTest,
    ::testing::Values(
        NotesBox{"Diary", [] { return std::make_unique<FmBrNote>(); },
                 [](QDialog& d) {
                     auto& w = static_cast<FmBrNote&>(d);
                     clickOn(w.CmdNew);
                     return w.BrNNotes;
                 },
                 [](QDialog& d) -> QWidget* { return static_cast<FmBrNote&>(d).BRNDate; },
                 [](QDialog& d) -> QWidget* { return static_cast<FmBrNote&>(d).CmdUpdate; }},
        NotesBox{"BulkDiary", [] { return std::make_unique<FmBulkDiary>(); },
                 [](QDialog& d) { return static_cast<FmBulkDiary&>(d).BrNNotes; },
                 [](QDialog& d) -> QWidget* { return static_cast<FmBulkDiary&>(d).BRNDate; },
                 [](QDialog& d) -> QWidget* { return static_cast<FmBulkDiary&>(d).LstStock; }},
        NotesBox{"Awards", [] { return std::make_unique<FmAwards>(); },
                 [](QDialog& d) {
                     auto& w = static_cast<FmAwards&>(d);
                     clickOn(w.CmdNew);
                     return w.AComments;
                 },
                 [](QDialog& d) -> QWidget* { return static_cast<FmAwards&>(d).AShown; },
                 [](QDialog& d) -> QWidget* { return static_cast<FmAwards&>(d).CmdUpdate; }},
        NotesBox{"Images", [] { return std::make_unique<FmImages>(); },
                 [](QDialog& d) {
                     auto& w = static_cast<FmImages&>(d);
                     clickOn(w.cmdNew);
                     return w.TxtComments;
                 },
                 [](QDialog& d) -> QWidget* { return static_cast<FmImages&>(d).ChkDefault; },
                 [](QDialog& d) -> QWidget* { return static_cast<FmImages&>(d).CmdOk; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A click on a heading of the awards list, as the mouse gives it.
void clickHeading(FmAwards& w, const QString& heading)
{
    QHeaderView* header = w.Lv->header();
    int column = -1;
    const QStringList headings = w.headings();
    for (int c = 0; c < headings.size(); ++c)
        if (ListSort::withoutMark(headings[c]) == heading)
            column = c;
    ASSERT_GE(column, 0) << "no heading " << heading.toStdString();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    clickOn(header->viewport(), QPoint(x, header->height() / 2));
}

TEST_F(RecordWiringTest, AwardsHeadingsSortTheListWhenClicked)
{
    const long bea = addAnimal({{"Name", "Bea"}});
    addAward(bea, "2023-01-01", {{"Venue", "Northern"}, {"Award", "1st"}});
    addAward(bea, "2023-06-01", {{"Venue", "Northern"}, {"Award", "BOB"}});
    addAward(bea, "2023-02-01", {{"Venue", "Eastern"}, {"Award", "2nd"}});
    current(bea, "Bea");
    FmAwards w;
    showActive(w);
    ASSERT_EQ(w.headings().first(), "Date v");
    ASSERT_EQ(w.rowTexts(0), (QStringList{"01/01/23", "01/02/23", "01/06/23"}));

    clickHeading(w, "Date");
    EXPECT_EQ(w.headings().first(), "Date ^") << "the list opens ascending by date";
    EXPECT_EQ(w.rowTexts(0), (QStringList{"01/06/2023", "01/02/2023", "01/01/2023"}));

    clickHeading(w, "Club");
    EXPECT_EQ(w.headings(), (QStringList{"Date", "Award", "Judge", "Club v", "Shown"}));
    EXPECT_EQ(w.rowTexts(3), (QStringList{"Eastern", "Northern", "Northern"}));
    clickHeading(w, "Club");
    EXPECT_EQ(w.headings()[3], "Club ^");
    EXPECT_EQ(w.rowTexts(3), (QStringList{"Northern", "Northern", "Eastern"}));

    clickHeading(w, "Award");
    EXPECT_EQ(w.rowTexts(1), (QStringList{"1st", "2nd", "BOB"}));
    EXPECT_EQ(w.Lv->currentItem(), w.Lv->topLevelItem(0));
    EXPECT_TRUE(w.Lv->currentItem()->isSelected());
}

// The list's texts are shown whole, each column as wide as it needs: the
// last column does not take the room the others lack, and a list too narrow
// for its texts scrolls sideways rather than cut them.
TEST_F(RecordWiringTest, AwardsColumnsAreAsWideAsTheirTexts)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addAward(rex, "2023-01-01", {{"Venue", "Northern Counties Fancy Club"}, {"Judge", "Mrs J Hetherington"},
                                 {"Award", "Best Adult Doe"}, {"NoShown", "12"}});
    addAward(rex, "2023-02-01", {{"Venue", "Bury"}, {"Judge", "Ann"}, {"Award", "BOB"}, {"NoShown", "4"}});
    current(rex, "Rex");
    for (bool points : {false, true}) {
        for (bool tooWide : {false, true}) {
            SCOPED_TRACE(std::string(points ? "points on" : "points off") + (tooWide ? ", too wide" : ""));
            app().PointsOn = points;
            app().PointsName = "Stars";
            app().MaxPoints = 5;
            if (tooWide)
                addAward(rex, "2023-03-01", {{"Venue", QString(50, 'W')}, {"Award", QString(45, 'M')}});
            FmAwards w;
            showActive(w);
            clickHeading(w, "Date");  // full dates, the widest the column shows
            QHeaderView* header = w.Lv->header();
            const QFontMetrics fm(w.Lv->font());
            int total = 0;
            for (int c = 0; c < w.Lv->columnCount(); ++c) {
                int widest = 0;
                for (const QString& text : w.rowTexts(c))
                    widest = std::max(widest, fm.horizontalAdvance(text));
                EXPECT_GT(header->sectionSize(c), widest) << w.headings()[c].toStdString() << " is cut";
                total += header->sectionSize(c);
            }
            EXPECT_LT(header->sectionSize(w.Lv->columnCount() - 1), fm.horizontalAdvance("Shown v") * 2)
                << "Shown takes the room of the others";
            if (tooWide) {
                EXPECT_GT(total, w.Lv->viewport()->width());
                EXPECT_GT(w.Lv->horizontalScrollBar()->maximum(), 0) << "the list cannot be scrolled sideways";
                db->exec("DELETE FROM Awards WHERE \"Date\" = '2023-03-01'");
            } else {
                EXPECT_LE(total, w.Lv->viewport()->width()) << "the list scrolls sideways";
            }
        }
    }
}

// Texts pasted longer than their boxes take are cut on the way in; Ok keeps
// the award, judge and club trimmed as a cut text is kept, and the secretary
// only cut. The same whichever way Ok is pressed.
TEST_F(RecordWiringTest, PastedTextsCutToTheirBoxesAreSavedTrimmed)
{
    const long rex = awardsAnimal();
    // Each cut at the limit just after a blank.
    const auto longer = [](QChar c, int limit) { return QString(limit - 1, c) + " " + c; };
    const auto paste = [](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        press(Qt::Key_V, Qt::ControlModifier);
    };
    enum class Ok { Click, AccessKey, Enter };
    int day = 1;
    for (Ok how : {Ok::Click, Ok::AccessKey, Ok::Enter}) {
        SCOPED_TRACE(how == Ok::Click ? "click" : how == Ok::AccessKey ? "access key" : "Enter");
        FmAwards w;
        newAward(w);
        type("0" + QString::number(day) + "032024");
        tabTo(w.AVenue);
        paste(longer('C', 50));
        EXPECT_EQ(w.AVenue->currentText(), QString(49, 'C') + " ") << "cut at the paste";
        tabTo(w.ASecretary);
        paste(longer('S', 20));
        tabTo(w.AJudge);
        paste(longer('J', 20));
        tabTo(w.AAward);
        paste(longer('A', 45));
        EXPECT_EQ(w.AAward->currentText(), QString(44, 'A') + " ");
        switch (how) {
        case Ok::Click: clickOn(w.CmdUpdate); break;
        case Ok::AccessKey: pressAltKey(Qt::Key_O); break;
        case Ok::Enter: press(Qt::Key_Return); break;
        }
        ASSERT_EQ(w.panel(), FmAwards::Panel::List);
        const db::Snapshot row = db->query(
            "SELECT Venue, Secretary, Judge, Award FROM Awards WHERE \"Number\" = ? AND \"Date\" = ?",
            {qlonglong(rex), QStringLiteral("2024-03-0%1").arg(day)});
        ASSERT_EQ(row.recordCount(), 1);
        EXPECT_EQ(row.field(0).toString(), QString(49, 'C'));
        EXPECT_EQ(row.field(1).toString(), QString(19, 'S') + " ") << "the secretary is only cut";
        EXPECT_EQ(row.field(2).toString(), QString(19, 'J'));
        EXPECT_EQ(row.field(3).toString(), QString(44, 'A'));
        ++day;
    }
}

// A club as long as the box takes is shown whole at every size of the
// window: the width it needs is what the list's own delegate asks for its
// text, and when the columns need more than the list has, the list shows its
// sideways scroll bar rather than cut the club.
TEST_F(RecordWiringTest, ALongClubIsNeverCutWithoutAScrollBar)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const long club = addAward(rex, "2023-01-01", {{"Judge", "Mrs J Hetherington"}, {"Award", "Best Adult Doe"},
                                                   {"NoShown", "12"}});
    addAward(rex, "2023-02-01", {{"Venue", "Bury"}, {"Judge", "Ann"}, {"Award", "BOB"}, {"NoShown", "4"}});
    current(rex, "Rex");
    int scrolled = 0, filled = 0;
    for (int length : {50, 20}) {
        db->exec("UPDATE Awards SET Venue = ? WHERE \"Unique\" = ?", {QString(length, 'C'), qlonglong(club)});
        for (bool points : {false, true}) {
            app().PointsOn = points;
            app().PointsName = "Stars";
            app().MaxPoints = 5;
            FmAwards w;
            showActive(w);
            const QSize design = w.size();
            for (const QSize size : {design, QSize(design.width() * 5 / 4, design.height()), design * 3 / 2,
                                     QSize(design.width() * 2, design.height() * 2), design}) {
                SCOPED_TRACE(std::to_string(length) + " letters, " + (points ? "points on" : "points off") + " at " +
                             std::to_string(size.width()) + "x" + std::to_string(size.height()));
                w.resize(size);
                // Laid out once the window has its size and what that posted is handled.
                ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == size; }, vantor::test::kHangMs));
                ASSERT_TRUE(postedHandled(w));
                QHeaderView* header = w.Lv->header();
                int total = 0;
                for (int c = 0; c < w.Lv->columnCount(); ++c) {
                    int need = 0;
                    for (int r = 0; r < w.Lv->topLevelItemCount(); ++r) {
                        const QModelIndex index = w.Lv->model()->index(r, c);
                        QStyleOptionViewItem option;
                        option.initFrom(w.Lv);
                        option.font = w.Lv->font();
                        option.widget = w.Lv;
                        need = std::max(need, w.Lv->itemDelegateForIndex(index)->sizeHint(option, index).width());
                    }
                    EXPECT_GE(header->sectionSize(c), need) << w.headings()[c].toStdString() << " is cut";
                    total += header->sectionSize(c);
                }
                const int viewport = w.Lv->viewport()->width();
                QScrollBar* bar = w.Lv->horizontalScrollBar();
                // The list shows or hides its bar once the range it was given is handled.
                (void)QTest::qWaitFor([&] { return bar->isVisible() == (total > viewport); }, vantor::test::kHangMs);
                if (total > viewport) {
                    ++scrolled;
                    EXPECT_TRUE(bar->isVisible()) << "no scroll bar for " << total << " px in " << viewport;
                    EXPECT_EQ(bar->maximum(), total - viewport);
                } else {
                    ++filled;
                    EXPECT_FALSE(bar->isVisible());
                    EXPECT_EQ(total, viewport) << "the club takes the room left over";
                }
            }
        }
    }
    EXPECT_GT(scrolled, 0);
    EXPECT_GT(filled, 0);
}

// The diary's slots are selected by entering them; the page moving on under
// the focus leaves nothing selected, and the focus coming back from another
// window selects nothing behind the user.
TEST_F(RecordWiringTest, ADiarySlotIsSelectedByEnteringItNotByComingBack)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    addDiary(rex, "2024-01-01", "First");
    addDiary(rex, "2024-01-02", "Second");
    current(rex, "Rex");
    FmBrNote w;
    showActive(w);
    clickOn(w.BrNotes[1]->viewport());
    ASSERT_EQ(w.selectedSlot().value_or(-1), 1);
    pressAltKey(Qt::Key_T);
    ASSERT_FALSE(w.pager().latestFirst()) << "Toggle redrew the page";
    ASSERT_FALSE(w.selectedSlot().has_value());
    ASSERT_EQ(QApplication::focusWidget(), w.BrNotes[1]) << "the access key clicks without taking the focus";

    for (Away away : {Away::MessageBox, Away::OtherProgram}) {
        goAwayAndBack(away, w);
        EXPECT_FALSE(w.selectedSlot().has_value()) << name(away);
    }
    msgs.expect("Nothing Selected", ui::vbInformation, "");
    pressAltKey(Qt::Key_D);
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 2);

    // Shift+Tab into the other slot selects it.
    clickOn(w.BrNotes[1]->viewport());
    ASSERT_EQ(w.selectedSlot().value_or(-1), 1);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w.BrNotes[0]);
    EXPECT_EQ(w.selectedSlot().value_or(-1), 0);
}

}  // namespace
}  // namespace vantor::records
