// The shared validation of an animal's entry: every refusal with its
// message, title and focus; names tidied and the automatic name; breeds,
// colours, breeders and statuses typed for the first time confirmed and
// added to the record and search lists; dates, parents and weight written
// into the record; the short form used by the litter and ancestor creation;
// the validation installed behind the record panel's "&Ok".

#include "record_fixture.h"

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/ListKeys.h"
#include "register/Validation.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <QLocale>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantor::test {
namespace {

using Validation::Outcome;

// Refusals use the exclamation style with OK. First-time values are asked with Yes/No and the
// question icon, and each `expect` gives the answer the scripted service returns.
const ui::MsgStyle Warn = ui::vbExclamation;
const ui::MsgStyle Ask = ui::vbYesNo | ui::vbQuestion;

// Builds the exact first-time prompt for a field word such as "Breed". The tests expect it with
// the typed value as its title.
QString question(const QString& word)
{
    return "This is the first time this " + word + " has been entered\r\n\r\nCreate it?";
}

// Builds the entry's controls on a standalone form rather than the record panel, over a copy of
// the template database holding Oakley, Tansy and a newly added record whose number is `self`.
// Each test fills some boxes and calls `check`, which writes into that new record.
class ValidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.AutoPrefix = "A";
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        form = std::make_unique<QWidget>();
        db = db::Database::open(copy.path);
        for (const char* name : {"Oakley", "Tansy"})
            db->exec("INSERT INTO Stock (Name) VALUES (?)", {QString(name)});
        rs = std::make_unique<db::Recordset>(db, "Stock");
        // addNew gives the new record its number before any save. That number is `self`, carried
        // by the "Myself" entry in both parent lists, so choosing it trips the own-parent refusal.
        rs->addNew();
        self = long(rs->field("Number").toLongLong());

        // Each box starts editable, with its items in order and no current entry, so its text
        // stays empty until a test sets it. The parent lists are made non-editable.
        auto combo = [&](std::initializer_list<const char*> items, bool editable = true) {
            auto* b = new QComboBox(form.get());
            b->setEditable(editable);
            for (const char* i : items)
                b->addItem(i);
            b->setCurrentIndex(-1);
            return b;
        };
        c.TxtName = new QLineEdit("Bramble", form.get());
        c.Rtype = combo({"Lop", "Rex"});
        c.RColour = combo({"Black", "Blue"});
        c.RBreeder = combo({"Smith"});
        c.RStatus = combo({"Young"});
        c.RArchive = combo({"Yes", "No"});
        // Archive starts at "No" so that the fixture's default entry passes the Yes/No rule.
        c.RArchive->setEditText("No");
        c.RSex = combo({"", "Buck", "Doe"});
        c.RDOB = new ui::DateBox("##/##/####", form.get());
        c.RDOD = new ui::DateBox("##/##/####", form.get());
        c.RSire = combo({}, false);
        // The item data is the number written to the record: -1 for the blank entry, which is
        // stored as null; 1 and 2 for the named parents; and `self` for the refused entry.
        c.RSire->addItem("", -1);
        c.RSire->addItem("Oakley", 1);
        c.RSire->addItem("Myself", qlonglong(self));
        c.RDam = combo({}, false);
        c.RDam->addItem("", -1);
        c.RDam->addItem("Tansy", 2);
        c.RDam->addItem("Myself", qlonglong(self));
        c.RHealth = new QPlainTextEdit(form.get());
        c.RNotes = new QPlainTextEdit(form.get());
        c.RWeight = new QLineEdit(form.get());

        // The record lists are the entry's own boxes; the search lists apart.
        lists.Rtype = c.Rtype;
        lists.RColour = c.RColour;
        lists.RBreeder = c.RBreeder;
        lists.RStatus = c.RStatus;
        // The search lists are separate boxes with the same items, so a test can see a confirmed
        // value reach both the record list and the search list.
        lists.Stype = combo({"Lop", "Rex"});
        lists.SColour = combo({"Black", "Blue"});
        lists.SBreeder = combo({"Smith"});
        lists.SStatus = combo({"Young"});
        // The form is shown and made active so that the focus the check gives a refused box is
        // what QApplication::focusWidget reports.
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
    }
    // The recordset is released before the database handle. The controls struct is cleared before
    // the form goes, since every box is a child of the form and the pointers would otherwise
    // outlive it.
    void TearDown() override
    {
        rs.reset();
        c = RecordControls();
        form.reset();
        resetAppState();
    }

    // A number of 0 means the new record's own number. So `check(true, 123)` makes the automatic
    // name from 123, while `check()` uses `self`.
    Outcome check(bool autoName = false, long number = 0)
    {
        Validation::Targets t;
        t.lists = &lists;
        t.record = rs.get();
        return Validation::Check_Stock(StockEntry{c, autoName, number ? number : self}, t);
    }
    // Returns the item texts in list order, used to compare each list after an insert.
    QStringList items(const QComboBox* b)
    {
        QStringList out;
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    }

    // Declared first, the template copy is destroyed last, after the database and recordset that
    // use its file.
    TemplateCopy copy;
    std::shared_ptr<db::Database> db;
    std::unique_ptr<db::Recordset> rs;
    long self = 0;
    std::unique_ptr<QWidget> form;
    RecordControls c;
    ValueLists::ValueListBoxes lists;
};

TEST_F(ValidationTest, EachRefusalShowsItsMessageAndFocusesItsControl)
{
    // Each case sets one wrong entry, then names the warning's text and title and the control that
    // must get the keyboard.
    struct Case {
        const char* what;
        std::function<void(RecordControls&)> enter;
        QString text, title;
        std::function<QWidget*(RecordControls&)> focus;
    };
    // The date refusals carry this title rather than a field name.
    const QString date = "Vantor";
    // Archive and sex are matched in exact letter case, so "yes" and "buck" are refused.
    // 12/13/2024 fails because the day-first format reads 13 as the month.
    const std::vector<Case> cases = {
        {"empty name", [](RecordControls& c) { c.TxtName->setText(""); }, "A Name must be entered", "Invalid Name",
         [](RecordControls& c) { return c.TxtName; }},
        {"blank name", [](RecordControls& c) { c.TxtName->setText("   "); }, "A Name must be entered",
         "Invalid Name", [](RecordControls& c) { return c.TxtName; }},
        {"archive in lower case", [](RecordControls& c) { c.RArchive->setEditText("yes"); }, "Must be Yes or No",
         "Invalid Archive", [](RecordControls& c) { return c.RArchive; }},
        {"archive empty", [](RecordControls& c) { c.RArchive->setEditText(""); }, "Must be Yes or No",
         "Invalid Archive", [](RecordControls& c) { return c.RArchive; }},
        {"sex in lower case", [](RecordControls& c) { c.RSex->setEditText("buck"); },
         "Must be Buck, Doe or Nothing", "Invalid Sex", [](RecordControls& c) { return c.RSex; }},
        {"date of birth", [](RecordControls& c) { c.RDOB->setText("31/02/2024"); },
         "Date: 31/02/2024 is not valid", date, [](RecordControls& c) { return c.RDOB; }},
        {"date of death", [](RecordControls& c) { c.RDOD->setText("12/13/2024"); },
         "Date: 12/13/2024 is not valid", date, [](RecordControls& c) { return c.RDOD; }},
        {"own sire", [](RecordControls& c) { c.RSire->setCurrentIndex(2); }, "Animal cannot be its own Sire",
         "Invalid Sire", [](RecordControls& c) { return c.RSire; }},
        {"own dam", [](RecordControls& c) { c.RDam->setCurrentIndex(2); }, "Animal cannot be its own Dam",
         "Invalid Dam", [](RecordControls& c) { return c.RDam; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // SetUp runs again for each case so that it starts from fresh controls and app state, and
        // TearDown ends it. The fixture's own SetUp and TearDown still run around the whole test.
        SetUp();
        k.enter(c);
        ScriptedMessageService msgs;
        msgs.expect(k.text, Warn, k.title);
        const Outcome r = check();
        EXPECT_FALSE(r.ok);
        // The refused box is both returned in the outcome and given the keyboard.
        EXPECT_EQ(r.focus, k.focus(c));
        EXPECT_EQ(QApplication::focusWidget(), k.focus(c));
        TearDown();
    }
}

TEST_F(ValidationTest, OnlyDigitsWithOneDecimalPointMakeAWeight)
{
    // Signs, commas, exponents, hex, units, a second point or a lone point are each refused, and
    // the record's Weight stays null.
    for (const char* bad : {"-1", "1-2", "abc", "1,5", "1,000", "1e3", "1.2.3", "+2", "0x10", ".", "2 kg"}) {
        SCOPED_TRACE(bad);
        c.RWeight->setText(bad);
        ScriptedMessageService msgs;
        msgs.expect("Must be a valid weight", Warn, "Invalid Weight");
        const Outcome r = check();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.focus, c.RWeight);
        EXPECT_TRUE(rs->field("Weight").isNull());
    }
    struct Good {
        const char* text;
        double value;
        const char* shown;
    };
    // Accepted weights are trimmed and may start or end with the point. The box is then rewritten
    // in its shortest form: "0007.25" reads as 7.25 and shows "7.25", and "3." shows "3".
    for (const Good& g : {Good{"2.50", 2.5, "2.5"}, Good{" 12 ", 12, "12"}, Good{".5", 0.5, "0.5"},
                          Good{"3.", 3, "3"}, Good{"0007.25", 7.25, "7.25"}}) {
        SCOPED_TRACE(g.text);
        c.RWeight->setText(g.text);
        ASSERT_TRUE(check().ok);
        EXPECT_DOUBLE_EQ(rs->field("Weight").toDouble(), g.value);
        EXPECT_EQ(c.RWeight->text(), g.shown);
    }
    // A blank weight passes and stores null.
    c.RWeight->setText("   ");
    ASSERT_TRUE(check().ok);
    EXPECT_TRUE(rs->field("Weight").isNull());
}

TEST_F(ValidationTest, WritesDatesParentsAndWeightIntoTheRecord)
{
    // Name, archive and sex are written back to their boxes trimmed. The record's earlier Dam and
    // DOD are overwritten, because the blank dam entry and the empty date box both write null.
    c.TxtName->setText("  Bramble  ");
    c.RArchive->setEditText(" Yes ");
    c.RSex->setEditText(" Doe ");
    c.RDOB->setText("05/03/2024");
    c.RSire->setCurrentIndex(1);
    c.RDam->setCurrentIndex(0);
    c.RWeight->setText("2.50");
    rs->setField("Dam", 2);
    rs->setField("DOD", "2020-01-01");

    ScriptedMessageService msgs;
    const Outcome r = check();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.focus, nullptr);
    EXPECT_EQ(c.TxtName->text(), "Bramble");
    EXPECT_EQ(c.RArchive->currentText(), "Yes");
    EXPECT_EQ(c.RSex->currentText(), "Doe");
    // The day-first "05/03/2024" is stored in ISO form as "2024-03-05".
    EXPECT_EQ(rs->field("DOB").toString(), "2024-03-05");
    EXPECT_TRUE(rs->field("DOD").isNull());  // the empty date box
    EXPECT_EQ(rs->field("Sire").toLongLong(), 1);
    EXPECT_TRUE(rs->field("Dam").isNull());  // the blank entry
    EXPECT_DOUBLE_EQ(rs->field("Weight").toDouble(), 2.5);
    EXPECT_TRUE(msgs.shown().empty());

    // Nothing chosen at all counts as the blank entry.
    c.RSire->setCurrentIndex(-1);
    ASSERT_TRUE(check().ok);
    EXPECT_TRUE(rs->field("Sire").isNull());
}

TEST_F(ValidationTest, ValuesTypedForTheFirstTimeAreConfirmedAndListed)
{
    // None of the listed items matches any of these four values, so each is asked about in the
    // order breed, colour, breeder, status, with the value as the question's title.
    c.Rtype->setEditText("Dutch");
    c.RColour->setEditText("Agouti");
    c.RBreeder->setEditText("Jones");
    c.RStatus->setEditText("Sold");
    ScriptedMessageService msgs;
    msgs.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
    msgs.expect(question("Colour"), Ask, "Agouti", ui::vbYes);
    msgs.expect(question("Breeder"), Ask, "Jones", ui::vbYes);
    msgs.expect(question("Status"), Ask, "Sold", ui::vbYes);
    ASSERT_TRUE(check().ok);
    // After Yes, each value is in both its record list and its search list, placed in sorted
    // order, e.g. "Dutch" before "Lop".
    EXPECT_EQ(items(lists.Rtype), QStringList({"Dutch", "Lop", "Rex"}));
    EXPECT_EQ(items(lists.Stype), QStringList({"Dutch", "Lop", "Rex"}));
    EXPECT_EQ(items(lists.SColour), QStringList({"Agouti", "Black", "Blue"}));
    EXPECT_EQ(items(lists.RBreeder), QStringList({"Jones", "Smith"}));
    EXPECT_EQ(items(lists.SStatus), QStringList({"Sold", "Young"}));
    // What the boxes show is what was typed.
    EXPECT_EQ(c.Rtype->currentText(), "Dutch");
    EXPECT_EQ(c.RColour->currentText(), "Agouti");
    EXPECT_EQ(c.RBreeder->currentText(), "Jones");
    EXPECT_EQ(c.RStatus->currentText(), "Sold");
    // The search box gets the new item but does not select it, so its text stays empty.
    EXPECT_EQ(lists.Stype->currentText(), "");
}

TEST_F(ValidationTest, ListedEmptyOrFirstEverValuesAskNothing)
{
    // No question is asked in three cases: a value listed in another letter case, including
    // non-ASCII letters as with "élevage" against "Élevage"; a value that is empty after trimming;
    // or a list with no items at all. In the last case the value is added to both lists without
    // asking.
    c.Rtype->setEditText("rex");     // listed, in another letter case
    c.RColour->setEditText("   ");   // empty after trimming
    c.RStatus->addItem(QString::fromUtf8("\u00c9levage"));
    c.RStatus->setEditText(QString::fromUtf8("\u00e9LEVAGE"));  // beyond ASCII too
    c.RBreeder->clear();              // the very first breeder of the register
    lists.SBreeder->clear();
    c.RBreeder->setEditText("Jones");
    ScriptedMessageService msgs;
    ASSERT_TRUE(check().ok);
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(items(c.RBreeder), QStringList({"Jones"}));
    EXPECT_EQ(items(lists.SBreeder), QStringList({"Jones"}));
    EXPECT_EQ(c.RBreeder->currentText(), "Jones");
    EXPECT_EQ(items(lists.SColour), QStringList({"Black", "Blue"}));
    EXPECT_EQ(items(lists.Stype), QStringList({"Lop", "Rex"}));
    EXPECT_EQ(c.Rtype->currentText(), "rex") << "the text stays as typed";
}

TEST_F(ValidationTest, DecliningANewValueRefusesButKeepsEarlierConfirmations)
{
    c.Rtype->setEditText("Dutch");
    c.RColour->setEditText("Agouti");
    ScriptedMessageService msgs;
    msgs.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
    // Answering No refuses, puts the keyboard in that box and leaves its value unlisted. The breed
    // confirmed before it stays in the search list.
    msgs.expect(question("Colour"), Ask, "Agouti", ui::vbNo);
    const Outcome r = check();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus, c.RColour);
    EXPECT_EQ(QApplication::focusWidget(), c.RColour);
    EXPECT_EQ(items(lists.Stype), QStringList({"Dutch", "Lop", "Rex"}));
    EXPECT_EQ(items(lists.SColour), QStringList({"Black", "Blue"}));

    // A confirmed value stays listed when a later check fails.
    SetUp();
    c.Rtype->setEditText("Dutch");
    c.RArchive->setEditText("maybe");
    ScriptedMessageService again;
    again.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
    again.expect("Must be Yes or No", Warn, "Invalid Archive");
    EXPECT_FALSE(check().ok);
    EXPECT_TRUE(items(lists.Stype).contains("Dutch"));
}

TEST_F(ValidationTest, LongTextsAreCutBeforeTheListTest)
{
    // Breeds are cut to 30 characters and breeders to 35, after trimming. The 42-character "  "
    // plus breed40 trims to 40 and is cut to breed40.left(30); that cut text is what the question
    // shows and the box keeps.
    const QString breed40 = QString("Continental Giant Extra Large Coloured X").left(40);
    ASSERT_EQ(breed40.size(), 40);
    c.Rtype->setEditText("  " + breed40);
    c.RBreeder->setEditText(QString(40, 'b'));
    ScriptedMessageService msgs;
    msgs.expect(question("Breed"), Ask, breed40.left(30), ui::vbYes);
    msgs.expect(question("Breeder"), Ask, QString(35, 'b'), ui::vbYes);
    ASSERT_TRUE(check().ok);
    EXPECT_EQ(c.Rtype->currentText(), breed40.left(30));
    EXPECT_EQ(c.RBreeder->currentText(), QString(35, 'b'));
}

TEST_F(ValidationTest, AnEmptyNameGetsTheAutomaticNameReportedLast)
{
    // With autoName set, a blank name becomes AutoPrefix followed by the number, so "A" and 123
    // give "A123". Its plain OK notice, with no icon, comes after the breed question.
    c.TxtName->setText("  ");
    c.Rtype->setEditText("Dutch");
    ScriptedMessageService msgs;
    msgs.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
    msgs.expect("Automatic Name Assigned : A123", ui::vbOKOnly, "");
    const Outcome r = check(true, 123);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.autoName, "A123");
    EXPECT_EQ(c.TxtName->text(), "A123");
    EXPECT_EQ(msgs.shown().back().icon, ui::MsgIcon::None);

    // A refusal after the automatic name reports no name.
    SetUp();
    // The name "KIT-7" is put in the box before the sex refusal, and no notice is shown for it.
    app().AutoPrefix = "KIT-";
    c.TxtName->clear();
    c.RSex->setEditText("Hen");
    ScriptedMessageService again;
    again.expect("Must be Buck, Doe or Nothing", Warn, "Invalid Sex");
    EXPECT_FALSE(check(true, 7).ok);
    EXPECT_EQ(c.TxtName->text(), "KIT-7");

    // A given name is never replaced.
    SetUp();
    ScriptedMessageService none;
    // With a name given, autoName stays empty and the name is kept.
    const Outcome kept = check(true, 9);
    EXPECT_TRUE(kept.ok);
    EXPECT_TRUE(kept.autoName.isEmpty());
    EXPECT_EQ(c.TxtName->text(), "Bramble");
}

TEST_F(ValidationTest, WithoutSexControlsOnlyNameListsAndArchiveAreChecked)
{
    // The litter's own boxes; the main window's lists are other boxes.
    RecordControls litter;
    // The litter's RecordControls gets only the name, list and archive boxes. Its other controls
    // stay null, so Validate_Stock checks no sex, dates, parents or weight.
    QLineEdit dummy("Dummy");
    QComboBox type, colour, breeder, status, archive;
    for (QComboBox* b : {&type, &colour, &breeder, &status, &archive})
        b->setEditable(true);
    type.addItem("Lop");
    type.setEditText("Dutch");
    archive.addItems({"Yes", "No"});
    archive.setEditText("No");
    litter.TxtName = &dummy;
    litter.Rtype = &type;
    litter.RColour = &colour;
    litter.RBreeder = &breeder;
    litter.RStatus = &status;
    litter.RArchive = &archive;
    // The record list shows "Rex", which lets the test see that inserting "Dutch" does not change
    // what it shows.
    c.Rtype->setCurrentIndex(1);  // the record panel shows "Rex"
    rs->setField("DOB", "2001-01-01");
    rs->setField("Sire", 2);

    // `lists` holds the fixture's boxes, so a new breed goes into `lists.Rtype`, which is
    // `c.Rtype`, and into `lists.Stype`, not into the litter's own `type` box.
    Validation::Targets t{&lists, rs.get()};
    ScriptedMessageService msgs;
    msgs.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
    EXPECT_TRUE(Validation::Validate_Stock(StockEntry{litter, false, 0}, t));
    EXPECT_EQ(items(lists.Rtype), QStringList({"Dutch", "Lop", "Rex"}));
    EXPECT_EQ(c.Rtype->currentText(), "Rex");  // the record list shows what it showed
    EXPECT_EQ(items(&type), QStringList({"Lop"}));
    // The DOB and Sire set before the call are unchanged, because this form writes nothing into
    // the record.
    EXPECT_EQ(rs->field("DOB").toString(), "2001-01-01");  // nothing written
    EXPECT_EQ(rs->field("Sire").toLongLong(), 2);

    // An ancestor with an empty name gets the automatic name.
    dummy.clear();
    // "Lop" is already listed, so no breed question comes before the notice for "A55".
    type.setEditText("Lop");
    ScriptedMessageService anc;
    anc.expect("Automatic Name Assigned : A55", ui::vbOKOnly, "");
    EXPECT_TRUE(Validation::Validate_Stock(StockEntry{litter, true, 55}, t));

    // The archive word is still checked.
    dummy.setText("Dummy");
    // Lower-case "no" is refused here, as in the full check.
    archive.setEditText("no");
    ScriptedMessageService bad;
    bad.expect("Must be Yes or No", Warn, "Invalid Archive");
    EXPECT_FALSE(Validation::Validate_Stock(StockEntry{litter, false, 0}, t));
}

TEST_F(ValidationTest, TheFirstAbsentControlEndsTheCheck)
{
    // No date of death box: the date of birth is written, nothing after it.
    c.RDOB->setText("01/02/2023");
    // With RDOD null, the check stops after writing the date of birth and still succeeds. The
    // own-sire choice and the weight "abc" would each be refused but are never reached, so Sire
    // stays null.
    c.RDOD = nullptr;
    c.RSire->setCurrentIndex(2);  // would be refused
    c.RWeight->setText("abc");
    ScriptedMessageService msgs;
    ASSERT_TRUE(check().ok);
    EXPECT_EQ(rs->field("DOB").toString(), "2023-02-01");
    EXPECT_TRUE(rs->field("Sire").isNull());
}

// Behind the record panel: the update's "&Ok" runs the installed validation
// with the panel's own lists.
class InstalledValidationTest : public RecordPanelTest {
protected:
    // The kit is stored with a weight of 1.5 and breed "Rex". The panel gets `stype` as its search
    // box and reads its lists, and the validation is installed with the editor's own list boxes
    // before the kit is opened for update.
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        kit = add({{"Name", "Kit"}, {"Sex", "Buck"}, {"Type", "Rex"}, {"Archive", "No"}, {"Weight", 1.5}});
        search.Stype = &stype;
        panel->Set_Search_Boxes(search);
        stype.setEditable(true);
        panel->Refresh_Lookup_Lists();
        Validation::Install(editor().Value_List_Boxes());
        panel->CmdBrowse_Click();
        showAnimal(kit);
        editor().CmdBrowseModify_Click();
    }
    void TearDown() override
    {
        // Clearing the installed validation keeps it from reaching later tests.
        RecordEdit::Set_Validate_Stock(nullptr);
        RecordPanelTest::TearDown();
    }
    // Reads the kit's field straight from the database, so it shows what the save wrote rather
    // than what the panel shows.
    QVariant stored(const char* field)
    {
        return db->scalar(QStringLiteral("SELECT \"%1\" FROM Stock WHERE \"Number\" = ?").arg(field), {qlonglong(kit)});
    }
    // With `listed` in the register and the lists read again, the kit shown
    // for update in the active panel; then `text` typed over what `box`
    // shows, as a breeder types it.
    void retypeListedValue(const QVariantMap& listed, QComboBox* RecordControls::*box, const QString& text)
    {
        ui::Install_List_Keys();  // as the main window does
        // The update is cancelled first so that the new record is added and the lists read again
        // outside of editing.
        editor().cmdModifyCancel_Click();
        add(listed);
        panel->Refresh_Lookup_Lists();
        showAnimal(kit);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        clickOn(c().CmdBrowseModify);
        // After clicking into the combo's editor, Ctrl+A selects its text and `type` replaces it,
        // as a user would.
        clickOn((c().*box)->lineEdit());
        press(Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
    long kit = 0;
    QComboBox stype;
    ValueLists::ValueListBoxes search;
};

TEST_F(InstalledValidationTest, TheUpdateIsCheckedAndNewBreedsReachBothLists)
{
    // A refused weight blocks the save, and the stored weight stays 1.5.
    c().RWeight->setText("1e3");
    {
        ScriptedMessageService msgs;
        msgs.expect("Must be a valid weight", Warn, "Invalid Weight");
        EXPECT_FALSE(editor().CmdModifyOK_Click());
    }
    EXPECT_DOUBLE_EQ(stored("Weight").toDouble(), 1.5);

    c().RWeight->setText("2.25");
    c().Rtype->setEditText("Dutch");
    {
        ScriptedMessageService msgs;
        // After Yes, both the weight and the new breed are saved, and "Dutch" is found in the
        // record list and in `stype`.
        msgs.expect(question("Breed"), Ask, "Dutch", ui::vbYes);
        EXPECT_TRUE(editor().CmdModifyOK_Click());
    }
    EXPECT_DOUBLE_EQ(stored("Weight").toDouble(), 2.25);
    EXPECT_EQ(stored("Type").toString(), "Dutch");
    EXPECT_GE(c().Rtype->findText("Dutch"), 0);
    EXPECT_GE(stype.findText("Dutch"), 0);
}

TEST_F(InstalledValidationTest, AValueTypedInAnotherLetterCaseIsTheListedOneAtEverySave)
{
    ScriptedMessageService msgs;  // any question fails the test
    // "Black" is already listed for Jet, so typing "black" asks nothing and is stored as typed.
    retypeListedValue({{"Name", "Jet"}, {"Colour", "Black"}}, &RecordControls::RColour, "black");
    EXPECT_EQ(c().RColour->currentText(), "black") << "typed";
    clickOn(c().CmdModifyOK);
    EXPECT_EQ(stored("Colour").toString(), "black");
    EXPECT_EQ(c().RColour->currentText(), "black");

    // Saved again, the record's colour is still the listed one.
    clickOn(c().CmdBrowseModify);
    // A second update saved without changes also asks nothing. The hidden OK button shows the save
    // finished.
    clickOn(c().CmdModifyOK);
    EXPECT_FALSE(c().CmdModifyOK->isVisible()) << "the save went through";
    EXPECT_EQ(stored("Colour").toString(), "black");
    EXPECT_TRUE(msgs.shown().empty());
}

// The same for letters outside ASCII: "élevage" typed where "Élevage" is
// listed is that entry; saved as typed, the lists read again still hold one
// entry (a search for either spelling finds both animals: see the search's
// criteria tests).
TEST_F(InstalledValidationTest, AnAccentedValueInAnotherLetterCaseIsOneEntryAfterTheListsAreRead)
{
    ScriptedMessageService msgs;  // any question fails the test
    // "élevage du val" matches the listed "Élevage du Val" in another case, so nothing is asked
    // and it is stored as typed.
    retypeListedValue({{"Name", "Jet"}, {"Breeder", "Élevage du Val"}}, &RecordControls::RBreeder, "élevage du val");
    clickOn(c().CmdModifyOK);
    EXPECT_FALSE(c().CmdModifyOK->isVisible()) << "the save went through";
    EXPECT_EQ(stored("Breeder").toString(), "élevage du val");
    EXPECT_TRUE(msgs.shown().empty());

    // Read again from two records, one spelled each way, the list holds a single entry that keeps
    // the spelling "Élevage du Val".
    panel->Refresh_Lookup_Lists();
    QStringList listed;
    for (int i = 0; i < c().RBreeder->count(); ++i)
        listed << c().RBreeder->itemText(i);
    EXPECT_EQ(listed, QStringList{"Élevage du Val"});
}

// Run under C and under a comma-decimal locale (ctest runs the
// "LocaleRoundTrip" tests under de_DE.UTF-8 too): the weight the panel shows
// is the weight the check reads.
TEST_F(InstalledValidationTest, LocaleRoundTripUnchangedWeightSavesAsItWas)
{
    // The test is skipped whenever missingLocale gives a reason.
    if (const QString why = missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString dp = QLocale().decimalPoint();
    // The panel shows 1.5 with two decimals and the locale's separator. Saving it unchanged stores
    // 1.5 and leaves the text as it was.
    EXPECT_EQ(c().RWeight->text(), "1" + dp + "50");
    ScriptedMessageService msgs;
    EXPECT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_DOUBLE_EQ(stored("Weight").toDouble(), 1.5);
    EXPECT_EQ(c().RWeight->text(), "1" + dp + "50");

    // A changed weight in the regional form is stored as typed.
    editor().CmdBrowseModify_Click();
    // A weight typed with the regional separator, such as "2,75" under a comma locale, is stored
    // as 2.75.
    c().RWeight->setText("2" + dp + "75");
    EXPECT_TRUE(editor().CmdModifyOK_Click());
    EXPECT_DOUBLE_EQ(stored("Weight").toDouble(), 2.75);
}

TEST(LocaleRoundTrip, WeightTextsReadBackAndSeparatorsAreChecked)
{
    if (const QString why = missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString dp = QLocale().decimalPoint();
    const QString group = QLocale().groupSeparator();
    // Read_Weight accepts the point in every locale and the locale's own separator too. It gives
    // no value for group separators, a second separator, exponents, signs or a lone separator.
    const struct {
        QString text;
        std::optional<double> weight;
    } cases[] = {
        {"3.5", 3.5},                    // the point always
        {"3" + dp + "5", 3.5},           // the regional separator
        {dp + "5", 0.5},
        {"12", 12.0},
        {"1" + group + "234" + dp + "5", std::nullopt},  // thousands separators refused
        {"1" + dp + "2" + dp + "3", std::nullopt},
        {"1e3", std::nullopt},
        {"-1", std::nullopt},
        {dp, std::nullopt},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Validation::Read_Weight(k.text), k.weight) << k.text.toStdString();
    // Written out and read again.
    for (double w : {0.25, 3.5, 12.0, 1234.5})
        EXPECT_EQ(Validation::Read_Weight(Validation::Weight_Text(w)), w) << w;
    // Weights written by Validation::Weight_Text read back exactly, and so does the record
    // display's text for 3.5.
    EXPECT_EQ(Validation::Read_Weight(RecordDisplay::Weight_Text(QVariant(3.5))), 3.5);
}

}  // namespace
}  // namespace vantor::test
