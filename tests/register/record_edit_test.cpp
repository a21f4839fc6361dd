// Updating the shown animal: begin, accept under the validation, cancel;
// the value lists refilled after a save; the genetics call; the parent icons
// with the quick search and the summary; the pedigree and print buttons;
// leaving a record opened from the search results.

#include "record_fixture.h"

#include "platform/ui/DateBox.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vantor::test {
namespace {

// Each test starts browsing with Kit displayed. Kit's sire is stored as -1, its dam is the current
// doe Tansy and its colour is empty.
class RecordEditTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        sire = animal("Oakley", "Buck");
        dam = animal("Tansy", "Doe");
        kit = add({{"Name", "Kit"}, {"Sex", "Buck"}, {"Sire", -1}, {"Dam", qlonglong(dam)}, {"DOB", "2024-01-01"},
                   {"Weight", 2.5}, {"Type", "Rex"}, {"Colour", ""}, {"Status", "Young"}});
        panel->Refresh_Lookup_Lists();
        // These actions are not checkable here; the tests only look at whether they are enabled.
        for (int i = 0; i < 4; ++i)
            actions[i] = new QAction(RecordDisplay::BrowseFilterCaptions[i], &host.form);
        impExp = new QAction("Import/Export Database(s)", &host.form);
        panel->Attach_Menus(actions, impExp);
        panel->CmdBrowse_Click();
        showAnimal(kit);
    }
    // The hooks are set through static setters, and the test lambdas capture locals by reference,
    // so they are cleared before another test could call them.
    void TearDown() override
    {
        RecordEdit::Set_Validate_Stock(nullptr);
        RecordEdit::Set_Check_Stock_Genetics(nullptr);
        RecordPanelTest::TearDown();
    }
    // Reads a column straight from the table, so the tests see what was saved and not what the
    // panel shows.
    QVariant stored(const char* field, long number)
    {
        return db->scalar(QStringLiteral("SELECT \"%1\" FROM Stock WHERE \"Number\" = ?").arg(field), {qlonglong(number)});
    }
    // Marks the lists so that a refill shows.
    void markLists()
    {
        // A refill rebuilds a list without the marker entry, so its absence tells a refilled list
        // from one left alone.
        for (QComboBox* b : {c().RSire, c().RDam, c().Rtype, c().RColour, c().RBreeder, c().RStatus})
            b->addItem("~marker~");
    }
    bool refilled(QComboBox* b) { return b->findText("~marker~") < 0; }

    // Numbers of the three animals made in SetUp.
    long sire = 0, dam = 0, kit = 0;
    std::array<QAction*, 4> actions{};
    QAction* impExp = nullptr;
};

TEST_F(RecordEditTest, BeginUnlocksAndGuardsTheEntry)
{
    // Opening the update unlocks the entry fields, swaps the browse buttons and navigator for the
    // update ones, and makes OK the default button.
    editor().CmdBrowseModify_Click();
    EXPECT_FALSE(RecordDisplay::Is_Locked(c().TxtName));
    EXPECT_FALSE(RecordDisplay::Is_Locked(c().RSire));
    EXPECT_TRUE(c().PbModify->isVisibleTo(panel.get()));
    EXPECT_FALSE(c().PbBrowse->isVisibleTo(panel.get()));
    EXPECT_FALSE(c().Navigator->isVisibleTo(panel.get()));
    EXPECT_TRUE(c().LblArchive->isVisibleTo(panel.get()));
    EXPECT_EQ(editor().Default_Button(), c().CmdModifyOK);
    EXPECT_EQ(host.cancel, c().cmdModifyCancel);
    EXPECT_EQ(host.help, 40);
    EXPECT_TRUE(c().pbSire->isVisibleTo(panel.get()));
    EXPECT_EQ(c().pbSire->toolTip(), "Search for Sire");
    // The open update cannot be abandoned through the menus.
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(impExp->isEnabled());
    // A filter click while the update is open does nothing: the filter stays off and the same
    // record stays shown.
    editor().BrowseFilter_Click(2);
    EXPECT_FALSE(state().FilterOn);
    EXPECT_TRUE(state().EditOpen);
    EXPECT_EQ(shownName(), "Kit");
}

TEST_F(RecordEditTest, GenotypeStaysLockedWhileGeneticsIsOn)
{
    // With genetics on, the genotype stays locked during the update while the colour opens.
    app().GeneticsOn = true;
    editor().CmdBrowseModify_Click();
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().RGenotype));
    EXPECT_FALSE(RecordDisplay::Is_Locked(c().RColour));
}

TEST_F(RecordEditTest, AcceptSavesEveryFieldInOneUpdate)
{
    // Records what the validation hook receives and returns true, letting the save go ahead.
    QList<std::pair<bool, long>> calls;
    RecordEdit::Set_Validate_Stock([&](const StockEntry& e) {
        calls << std::make_pair(e.AutoNameAllowed, e.EditStockNo);
        return true;
    });
    editor().CmdBrowseModify_Click();
    c().TxtName->setText("Kit Two");
    c().TxtId1->setText("R12");
    // Typed day first and stored as year-month-day: "02/01/2024" becomes 2024-01-02.
    c().RDOB->setText("02/01/2024");
    // An empty death date is saved as null.
    c().RDOD->setText("");
    c().RWeight->setText("3.25");
    c().RNotes->setPlainText("good\nbuck");
    c().RSire->setCurrentIndex(c().RSire->findText("Oakley"));
    // Entry 0 is the blank one, which is saved as no dam.
    c().RDam->setCurrentIndex(0);
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    // The hook ran once, for Kit, with auto-naming not allowed.
    EXPECT_EQ(calls, (QList<std::pair<bool, long>>{{false, kit}}));
    EXPECT_EQ(stored("Name", kit).toString(), "Kit Two");
    EXPECT_EQ(stored("RingNo", kit).toString(), "R12");
    EXPECT_EQ(stored("DOB", kit).toString(), "2024-01-02");
    EXPECT_TRUE(stored("DOD", kit).isNull());
    EXPECT_DOUBLE_EQ(stored("Weight", kit).toDouble(), 3.25);
    EXPECT_EQ(stored("Notes", kit).toString(), "good\nbuck");
    EXPECT_EQ(stored("Sire", kit).toLongLong(), sire);
    EXPECT_TRUE(stored("Dam", kit).isNull()) << "the blank entry gives no dam";
    EXPECT_FALSE(state().EditOpen);
    // After the save the panel is back in browse state, with menus enabled and guards armed, and
    // it shows the saved values.
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().TxtName));
    EXPECT_TRUE(c().PbBrowse->isVisibleTo(panel.get()));
    EXPECT_TRUE(c().Navigator->isVisibleTo(panel.get()));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(impExp->isEnabled());
    EXPECT_EQ(host.cancel, c().CmdBrowseCancel);
    EXPECT_EQ(shownName(), "Kit Two");
    EXPECT_EQ(c().RWeight->text(), "3.25");
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_TRUE(app().ValidateEnabled);
}

TEST_F(RecordEditTest, NegativeParentBecomesNullAndRefusedValidationKeepsTheEdit)
{
    // A hook that refuses keeps the update open and writes nothing.
    RecordEdit::Set_Validate_Stock([](const StockEntry&) { return false; });
    editor().CmdBrowseModify_Click();
    c().TxtName->setText("Changed");
    EXPECT_FALSE(editor().CmdModifyOK_Click());
    EXPECT_TRUE(state().EditOpen);
    EXPECT_EQ(stored("Name", kit).toString(), "Kit");

    // With no hook the save goes through. The sire of -1, never touched in the form, is saved as
    // null, while the dam is kept.
    RecordEdit::Set_Validate_Stock(nullptr);
    c().TxtName->setText("Kit");
    EXPECT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_TRUE(stored("Sire", kit).isNull()) << "a sire of -1 is saved as none";
    EXPECT_EQ(stored("Dam", kit).toLongLong(), dam);
}

TEST_F(RecordEditTest, CancelShowsTheStoredRecordAgain)
{
    const QStringList sires = [&] {
        QStringList l;
        for (int i = 0; i < c().RSire->count(); ++i)
            l << c().RSire->itemText(i);
        return l;
    }();
    editor().CmdBrowseModify_Click();
    c().TxtName->setText("Typed");
    c().RDOB->setText("05/05/2023");
    c().RWeight->setText("9");
    c().RDam->setCurrentIndex(0);
    c().RSire->setCurrentIndex(c().RSire->findText("Oakley"));
    // Cancel throws away every typed value and shows the stored record again; the table is left
    // untouched.
    editor().cmdModifyCancel_Click();
    EXPECT_FALSE(state().EditOpen);
    EXPECT_EQ(c().TxtName->text(), "Kit");
    EXPECT_EQ(c().RDOB->text(), "01/01/2024");
    EXPECT_EQ(c().RWeight->text(), "2.50");
    EXPECT_EQ(c().RDam->currentText(), "Tansy");
    // The stored sire of -1 matches no entry, so nothing is selected.
    EXPECT_EQ(c().RSire->currentIndex(), -1);
    EXPECT_EQ(stored("Name", kit).toString(), "Kit");
    EXPECT_EQ(stored("Sire", kit).toLongLong(), -1) << "nothing written";
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().TxtName));
    EXPECT_TRUE(impExp->isEnabled());
}

TEST_F(RecordEditTest, OnlyChangedListsAreRefilled)
{
    editor().CmdBrowseModify_Click();
    markLists();
    // A weight change alone refills no list.
    c().RWeight->setText("4");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    for (QComboBox* b : {c().RSire, c().RDam, c().Rtype, c().RColour, c().RBreeder, c().RStatus})
        EXPECT_FALSE(refilled(b)) << b->objectName().toStdString();

    editor().CmdBrowseModify_Click();
    markLists();
    // Changing Kit's sex from buck to doe refills both parent lists, and the type change refills
    // the type list. Colour and status were not changed and keep their markers.
    c().RSex->setEditText("Doe");
    c().Rtype->setEditText("Dutch");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_TRUE(refilled(c().RSire));
    EXPECT_TRUE(refilled(c().RDam));
    EXPECT_TRUE(refilled(c().Rtype));
    EXPECT_FALSE(refilled(c().RColour));
    EXPECT_FALSE(refilled(c().RStatus));
    EXPECT_GE(c().RDam->findText("Kit"), 0) << "now a current doe";

    showAnimal(dam);
    editor().CmdBrowseModify_Click();
    markLists();
    // Renaming a doe refills the dam list only.
    c().TxtName->setText("Tansy Two");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_FALSE(refilled(c().RSire));
    EXPECT_TRUE(refilled(c().RDam));
}

TEST_F(RecordEditTest, FirstColourCallsTheGeneticsCheck)
{
    QStringList calls;
    // Records each call's colour, breed, number and sex, joined by "|".
    RecordEdit::Set_Check_Stock_Genetics([&](const QString& colour, const QString& breed, long number, const QString& sex) {
        calls << QStringLiteral("%1|%2|%3|%4").arg(colour, breed).arg(number).arg(sex);
    });
    app().GeneticsOn = true;
    editor().CmdBrowseModify_Click();
    // Kit's colour was empty, so this is its first colour, and the check runs with the type "Rex"
    // as the breed.
    c().RColour->setEditText("Black");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_EQ(calls, QStringList{QStringLiteral("Black|Rex|%1|Buck").arg(kit)});
    editor().CmdBrowseModify_Click();
    // Replacing a colour that was already set does not call the check.
    c().RColour->setEditText("Blue");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_EQ(calls.size(), 1) << "changing a colour is no first colour";
}

TEST_F(RecordEditTest, ParentIconsOpenTheSummaryOrTheQuickSearch)
{
    ScriptedWindowLauncher windows;
    long asked = 0;
    bool busyMeanwhile = false;
    // Notes which animal the summary was asked for, and whether the form was disabled while the
    // summary was open.
    windows.onShow("fmStockenq", [&](QDialog*) {
        asked = app().CurrentStockNo;
        busyMeanwhile = !host.form.isEnabled();
        return 0;
    });
    // In browse mode the dam icon opens the summary for the shown dam.
    editor().pbdam_Click();
    EXPECT_EQ(asked, dam);
    EXPECT_TRUE(busyMeanwhile) << "the window stays busy around the summary";
    EXPECT_TRUE(host.form.isEnabled());

    // Edit mode: the sire box holds Oakley only; pick an archived buck.
    const long old = animal("Archibald", "Buck", "Yes");
    editor().CmdBrowseModify_Click();
    QString sex;
    // The quick search reads the sex wanted, returns Archibald's number and name, and accepts with
    // 1.
    windows.onShow("FmQuickSrch", [&](QDialog*) {
        sex = RecordEdit::QuickSearchSex();
        busyMeanwhile = !host.form.isEnabled();
        app().QuickSearchNo = old;
        app().QuickSearchName = "Archibald";
        return 1;
    });
    const int before = c().RSire->count();
    busyMeanwhile = false;
    // The pick is archived, so it appears through a temporary sire entry.
    editor().pbSire_Click();
    EXPECT_EQ(sex, "Buck");
    EXPECT_TRUE(busyMeanwhile) << "and around the quick search";
    EXPECT_TRUE(host.form.isEnabled());
    EXPECT_EQ(c().RSire->currentText(), "Archibald");
    EXPECT_EQ(state().TempSireIndex, c().RSire->currentIndex());
    // Picking Archibald again reuses his temporary entry, so the list grows by one row only.
    editor().pbSire_Click();
    EXPECT_EQ(c().RSire->count(), before + 1) << "the same pick is found, not added twice";

    // A listed buck picked this way is simply selected. Saving stores him, and the move after the
    // save removes the temporary entry.
    windows.onShow("FmQuickSrch", [&](QDialog*) {
        app().QuickSearchNo = sire;
        return 1;
    });
    editor().pbSire_Click();
    EXPECT_EQ(c().RSire->currentText(), "Oakley");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_EQ(stored("Sire", kit).toLongLong(), sire);
    EXPECT_EQ(c().RSire->findText("Archibald"), -1) << "the temporary entry went with the next move";
}

TEST_F(RecordEditTest, DisabledEmptySireBoxTakesAQuickSearchPick)
{
    // Archiving every buck leaves the sire list with only its blank entry, so the box is disabled
    // during the update while its icon still shows.
    db->exec("UPDATE Stock SET Archive = 'Yes' WHERE Sex = 'Buck'");
    panel->Refresh_Lookup_Lists();
    showAnimal(kit);
    editor().CmdBrowseModify_Click();
    ASSERT_EQ(c().RSire->count(), 1);
    EXPECT_FALSE(c().RSire->isEnabled());
    EXPECT_TRUE(c().pbSire->isVisibleTo(panel.get()));
    ScriptedWindowLauncher windows;
    windows.onShow("FmQuickSrch", [&](QDialog*) {
        app().QuickSearchNo = sire;
        app().QuickSearchName = "Oakley";
        return 1;
    });
    // The pick enables the box and selects Oakley, and saving stores him.
    editor().pbSire_Click();
    EXPECT_TRUE(c().RSire->isEnabled());
    EXPECT_EQ(c().RSire->currentText(), "Oakley");
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_EQ(stored("Sire", kit).toLongLong(), sire);
}

TEST_F(RecordEditTest, CancelledQuickSearchChangesNothing)
{
    ScriptedWindowLauncher windows;
    // Returning 0 cancels the search.
    windows.onShow("FmQuickSrch", [](QDialog*) { return 0; });
    editor().CmdBrowseModify_Click();
    c().RSire->setCurrentIndex(0);
    const int count = c().RSire->count();
    editor().pbSire_Click();
    EXPECT_EQ(c().RSire->count(), count);
    EXPECT_EQ(c().RSire->currentIndex(), 0);
}

TEST_F(RecordEditTest, PedigreeRefreshesListsAndShowsTheAnimalAgain)
{
    ScriptedWindowLauncher windows;
    long subject = 0;
    // Inside the pedigree window a new grandsire is made and set as Kit's sire, and StockChanged
    // is raised.
    windows.onShow("fmPedigree", [&](QDialog*) {
        subject = app().CurrentStockNo;
        const long created = animal("Grandsire", "Buck");
        db->exec("UPDATE Stock SET Sire = ? WHERE \"Number\" = ?", {qlonglong(created), qlonglong(kit)});
        app().StockChanged = true;
        return 0;
    });
    // Routes the host's list refresh to the panel, so the new buck enters the sire list.
    host.onRefreshLists = [this] { panel->Refresh_Lookup_Lists(); };
    editor().CmdPedigree_Click();
    // The pedigree was asked for Kit, both by number and by name.
    EXPECT_EQ(subject, kit);
    EXPECT_EQ(app().CurrentStockName, "Kit");
    // After the window closes, the changed stock has refreshed the lists and redisplayed Kit with
    // the new sire, and the form is enabled again.
    EXPECT_TRUE(host.calls.contains("Refresh_Lookup_Lists"));
    EXPECT_EQ(shownName(), "Kit");
    EXPECT_EQ(c().RSire->currentText(), "Grandsire");
    EXPECT_TRUE(host.form.isEnabled());

    // The print button opens the print window.
    editor().CmdPrint_Click();
    EXPECT_EQ(windows.launched().last(), "FmPrint");
}

TEST_F(RecordEditTest, BackFromASearchResult)
{
    // With the results marked as changed and a search count of 0, leaving shows panel 3, runs the
    // search again and then shows the main menu. Search mode ends and a return to the results is
    // flagged.
    state().SearchMode = true;
    state().ResultsChanged = true;
    app().SearchCount = 0;
    editor().CmdBrowseCancel_Click();
    EXPECT_EQ(host.calls.mid(host.calls.indexOf("Show_Panel 3")),
              (QStringList{"Show_Panel 3", "Run_Stock_Search", "Show_Main_Menu"}));
    EXPECT_FALSE(state().SearchMode);
    EXPECT_TRUE(state().ReturnToResults);

    // Unchanged results are shown again without running a new search.
    state().SearchMode = true;
    state().ResultsChanged = false;
    host.calls.clear();
    editor().CmdBrowseCancel_Click();
    EXPECT_EQ(host.calls, (QStringList{"Show_Panel 3", "Show_Stock_Search_Results"}));

    // A save while a result is shown marks the results as changed.
    state().ResultsChanged = false;
    // A save during search mode marks the results as changed, and the data search button shows.
    editor().CmdBrowseModify_Click();
    ASSERT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_TRUE(state().ResultsChanged);
    EXPECT_TRUE(c().pbDataSearch->isVisibleTo(panel.get()));
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

// A locked combo box, editable or a plain list, shows the same read-only
// background as a locked text box; unlocked, the text box and the editable
// combo show the window background again.
TEST(LockedControls, ComboBoxesLookLikeLockedTextBoxes)
{
    // Three controls, each 120 by 24, stacked 30 pixels apart in one form.
    QWidget form;
    auto* text = new QLineEdit(&form);
    auto* editable = new QComboBox(&form);
    editable->setEditable(true);
    auto* list = new QComboBox(&form);
    int y = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{text, editable, list}) {
        w->setGeometry(0, y, 120, 24);
        y += 30;
    }
    form.resize(140, y);
    form.show();
    // The middle of an empty field, away from the frame and the arrow.
    auto fieldColour = [](QWidget* w) { return w->grab().toImage().pixelColor(30, w->height() / 2); };

    // Each control is sampled at a pixel 30 from its left edge at half height, inside the empty
    // field and clear of the frame and the combo's arrow. A locked control uses the button-face
    // colour, and an unlocked one uses the window background.
    for (const bool lock : {true, false}) {
        const QColor background = lock ? RecordEdit::Button_Face() : RecordEdit::Window_Background();
        for (QWidget* w : std::initializer_list<QWidget*>{text, editable, list})
            RecordEdit::Lock_Control(w, lock, background);
        SCOPED_TRACE(lock ? "locked" : "unlocked");
        EXPECT_EQ(fieldColour(text), background);
        EXPECT_EQ(fieldColour(editable), fieldColour(text));
        // When unlocked, only the text box and the editable combo are compared; the plain list is
        // not checked.
        if (lock) {
            EXPECT_EQ(fieldColour(list), fieldColour(text));
        }
    }
}

}  // namespace
}  // namespace vantor::test
