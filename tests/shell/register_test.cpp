// Registering a type of livestock: the first type from the catalogue, a
// second type, the open type registered again, overwriting an existing
// database, refused entries and names, the template copy and its failures,
// the Add New panel and the window's layout.

#include "admin/Backups.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/FmRegister.h"
#include "shell/FmStock.h"
#include "shell/LivestockDatabase.h"
#include "register/RecordPanel.h"
#include "register/ValueLists.h"
#include "admin/Registration.h"
#include "support/ScriptedMessageService.h"
#include "support/KeyDriver.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace vantor::shell {
using namespace vantor::admin;
namespace {

using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;
using settings::SettingList;
using test::AppExitCalled;
using test::ScriptedAppExit;
using test::ScriptedMessageService;
using test::ScriptedWindowLauncher;

// Title of the question box that offers to replace a type's own male and female words; every
// registration that asks it passes this as the caption.
const QString kTerminology = "Sex Terminology";
// Builds that question's text from the catalogue's words, so for rabbits it reads "...uses the
// terminology 'Buck' and 'Doe'..."; the \r\n pairs and the space before the question mark are part
// of the text the scripted box is given.
QString terminologyText(const QString& male, const QString& female)
{
    return "Vantor automatically uses the terminology '" + male + "' and '" + female +
           "'.\r\n\r\nWould you prefer to use 'Male' and 'Female' ?";
}
// The last question of each accepted registration here; a Yes launches the "FmOptions" window, a
// No launches nothing.
const QString kOptionsText =
    "Vantor has a number of options that you can change\r\nto make it work the way you want to work.\r\n\r\n"
    "Do you want to view/set up the options now?";

// Private settings, data and resource folders; the installed catalogue in the
// data folder and the template in the resource folder.
class Registering : public ::testing::Test {
protected:
    // One temporary root holds the config, data and resources folders, and the "share" path of the
    // linked-database case, so each case starts from empty folders that are removed afterwards.
    QTemporaryDir dir;
    // Scripted message boxes: expect() queues a box with its text, buttons, caption and answer, in
    // order, and verify() checks that all queued boxes were shown; answer() only queues replies.
    ScriptedMessageService msgs;
    // Records the names of the windows launched, and onShow() scripts what a named window does and
    // returns when it is shown.
    ScriptedWindowLauncher windows;
    // Turns the program's exit into an AppExitCalled exception and counts the calls, so an exit
    // can be caught with EXPECT_THROW.
    ScriptedAppExit appExit;

    // The order matters: the global state is reset and the config home is set before any setting
    // is saved, and both folders exist before the catalogue and the template are copied into them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        settings::setConfigHome(dir.filePath("config"));
        app().DataFolder = dir.filePath("data");
        app().ResourceFolder = dir.filePath("resources");
        ASSERT_TRUE(QDir().mkpath(app().DataFolder));
        ASSERT_TRUE(QDir().mkpath(app().ResourceFolder));
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/StockTypes.Txt", app().DataFolder + "/StockTypes.Txt"));
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", app().ResourceFolder + "/EmptyStock.mdb"));
        // A list clearer set by a case captures that case's locals by reference; it is cleared
        // here and in TearDown so none is left to run after its locals are gone.
        Registration::Set_Main_List_Clearer(nullptr);
    }
    // Also called part way through a case, followed by SetUp, so it only waits and resets and
    // leaves the fixture able to start again.
    void TearDown() override
    {
        // A rotating backup an opening started ends here, in this test's
        // folders, not in a later test's event loop.
        admin::waitForRotatingBackup();
        Registration::Set_Main_List_Clearer(nullptr);
        // An empty config home hands the settings location back, so no later case reads this
        // case's settings.
        settings::setConfigHome(QString());
    }

    // The first registration's window, shown and active for key presses.
    void showForFirstRegistration(FmRegister& w)
    {
        // RegisterMode 1 with a registration required: in this mode a type that is not registered
        // yet is taken without the "Register New Database?" question.
        app().RegisterMode = 1;
        app().RegistrationRequired = true;
        w.show();
        QApplication::setActiveWindow(&w);
        // The key drivers send their keys to the focused widget, so the window has to be active
        // before any key is pressed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The database file of a type is "<type>.mdb" in the data folder, so "Cavies" gives
    // data/Cavies.mdb.
    QString fileOf(const QString& type) const { return QDir(app().DataFolder).filePath(type + ".mdb"); }
    // "<absent>" is returned for a key that is not stored, which keeps it apart from the empty
    // string each "Databases" entry is stored with.
    QString get(const QString& section, const QString& key) const
    {
        return GetSetting("Vantor", section, key, "<absent>");
    }

    // The state the program is in once `type` is registered and open.
    void registerAndOpen(const QString& type, const QString& stud, const QString& tel)
    {
        // Writes the settings a registration would leave, without running one, and with Male
        // "Male" and Mother "Mum" rather than the catalogue's words, so a later registration shows
        // which values it rewrites; no "Options" section is written.
        ASSERT_TRUE(SaveSetting("Vantor", "Databases", type, ""));
        ASSERT_TRUE(SaveSetting("Vantor", type, "StudName", stud));
        ASSERT_TRUE(SaveSetting("Vantor", type, "Telephone", tel));
        ASSERT_TRUE(SaveSetting("Vantor", type, "Male", "Male"));
        ASSERT_TRUE(SaveSetting("Vantor", type, "Female", "Female"));
        ASSERT_TRUE(SaveSetting("Vantor", type, "Mother", "Mum"));
        // QFile::copy does not overwrite, so any case that calls this twice removes the file
        // first; the permissions set next keep the copy writable whatever the template's own
        // permissions are.
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", fileOf(type)));
        QFile::setPermissions(fileOf(type), QFile::ReadOwner | QFile::WriteOwner);
        app().CurrentDatabase = type;
        app().DatabaseFile = fileOf(type);
        app().StudName = stud;
        app().StudTelephone = tel;
    }

    // The catalogue record in the order the settings show: name, male, female, mother, father and
    // the three identification labels (Id, Id2, Id3).
    static StockTypeRec rabbits()
    {
        return {"Rabbits", "Buck", "Doe", "Dam", "Sire", "Ear Tattoo", "Ring No", "Registration No"};
    }
};

TEST_F(Registering, FirstTypeFromTheCatalogueOnAFreshMachine)
{
    app().RegisterMode = 1;
    app().RegistrationRequired = true;
    FmRegister w;

    // The title keeps its trailing space.
    EXPECT_EQ(w.windowTitle(), "Vantor Registration ");
    // Nothing is registered, so no type is preselected.
    EXPECT_EQ(w.TStockType->currentIndex(), -1);
    EXPECT_EQ(w.TStudName->text(), "");
    EXPECT_EQ(w.TTelNo->text(), "");
    EXPECT_FALSE(w.FrRegistration->isHidden());
    EXPECT_FALSE(w.FrButtons->isHidden());
    EXPECT_TRUE(w.FrAddNew->isHidden());
    EXPECT_TRUE(w.FrAddButtons->isHidden());
    EXPECT_TRUE(w.CmdOkay->isDefault());
    // The list is sorted; each entry points at its own catalogue record.
    QStringList names;
    for (int i = 0; i < w.TStockType->count(); ++i) {
        names << w.TStockType->itemText(i);
        // Each item's data is an index into StockTypes, so the sorted list still finds the right
        // record: the name at that index equals the item's text.
        EXPECT_EQ(w.StockTypes[size_t(w.TStockType->itemData(i).toInt())].name, names.last());
    }
    QStringList sorted = names;
    // The list's order is compared with a case-insensitive sort of its own names.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);

    // Picked during a required registration: accepted without a question.
    ASSERT_TRUE(w.Select_Type("Rabbits"));
    EXPECT_EQ(w.OpenType, "");
    // The stud name is trimmed on both sides, but the telephone is stored as typed, so its leading
    // space gives "Tel: " + " 01234 567", which has two spaces.
    w.TStudName->setText("  Hillside Stud  ");
    w.TTelNo->setText(" 01234 567");
    // No keeps the catalogue's "Buck" and "Doe" as the stored male and female words.
    msgs.expect(terminologyText("Buck", "Doe"), ui::vbQuestion | ui::vbYesNo, kTerminology, ui::vbNo);
    msgs.expect(kOptionsText, ui::vbQuestion | ui::vbYesNo, "Options", ui::vbNo);
    w.CmdOkay_Click();
    msgs.verify();

    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.TStudName->text(), "Hillside Stud");
    // Every registered type is a key in "Databases" with an empty value.
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), (SettingList{{"Rabbits", ""}}));
    // The type's section takes the stud details and, from the catalogue record, the parent, sex
    // and identification labels.
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits"), (SettingList{{"StudName", "Hillside Stud"},
                                                                  {"Telephone", " 01234 567"},
                                                                  {"Mother", "Dam"},
                                                                  {"Father", "Sire"},
                                                                  {"Male", "Buck"},
                                                                  {"Female", "Doe"},
                                                                  {"Id", "Ear Tattoo"},
                                                                  {"Id2", "Ring No"},
                                                                  {"Id3", "Registration No"}}));
    // No genetics file installed: only the telephone header.
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits\\Options"), (SettingList{{"Header_0", "Tel:  01234 567"}}));
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    // The options section of a type is "<type>\Options", here "Rabbits\Options".
    EXPECT_EQ(app().OptionsSection, "Rabbits\\Options");
    EXPECT_EQ(app().MaleTerm, "Buck");
    EXPECT_EQ(app().IdLabel3, "Registration No");
    // A No to the options question launches no window.
    EXPECT_TRUE(windows.launched().isEmpty());

    // A complete, writable database made from the template.
    ASSERT_TRUE(QFile::exists(fileOf("Rabbits")));
    EXPECT_TRUE(QFileInfo(fileOf("Rabbits")).isWritable());
    // The new file opens through the database layer and has the template's tables.
    auto db = db::Database::open(fileOf("Rabbits"));
    EXPECT_TRUE(db->hasTable("Stock"));
    EXPECT_TRUE(db->hasTable("Images"));
}

// Yes to the terminology question stores "Male" and "Female"; an empty Id label is stored as
// "Identification"; and a "<type> Genetics.Gen" file in the resource folder turns genetics on.
TEST_F(Registering, MaleAndFemaleWordsIdentificationAndGenetics)
{
    QFile gen(app().ResourceFolder + "/Rabbits Genetics.Gen");
    ASSERT_TRUE(gen.open(QIODevice::WriteOnly));
    gen.close();
    StockTypeRec rec = rabbits();
    rec.Id.clear();

    msgs.expect(terminologyText("Buck", "Doe"), ui::vbQuestion | ui::vbYesNo, kTerminology, ui::vbYes);
    // This overload checks only the text and gives the answer.
    msgs.expect(kOptionsText, ui::vbNo);
    const auto result = Registration::Register_Type({"Rabbits", rec, "Hillside", "", "", nullptr});
    // A type neither registered nor open: registered, newly, and with its database made from the
    // template.
    EXPECT_TRUE(result.registered && result.newRegistration && result.databaseCreated);

    EXPECT_EQ(get("Rabbits", "Male"), "Male");
    EXPECT_EQ(get("Rabbits", "Female"), "Female");
    EXPECT_EQ(get("Rabbits", "Id"), "Identification");
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits\\Options"),
              (SettingList{{"Genetics", "1"}, {"GeneticsFile", "Rabbits"}, {"Header_0", "Tel: "}}));
}

TEST_F(Registering, GeneticsFileMustMatchTheNameExactly)
{
    // The file's name differs from the type only in letter case, and it does not turn genetics on.
    QFile gen(app().ResourceFolder + "/rabbits Genetics.Gen");
    ASSERT_TRUE(gen.open(QIODevice::WriteOnly));
    gen.close();
    // Two No answers, for the terminology and the options questions.
    msgs.answer(ui::vbNo).answer(ui::vbNo);
    Registration::Register_Type({"Rabbits", rabbits(), "Hillside", "", "", nullptr});
    EXPECT_EQ(get("Rabbits\\Options", "Genetics"), "<absent>");
    EXPECT_EQ(get("Rabbits\\Options", "GeneticsFile"), "<absent>");
}

TEST_F(Registering, SecondTypeWhileAnotherIsOpen)
{
    registerAndOpen("Rabbits", "Hillside Stud", "555");
    bool listsCleared = false;
    // Records whether the registration asked the main window to empty its lists.
    Registration::Set_Main_List_Clearer([&] { listsCleared = true; });
    app().RegisterMode = 1;
    FmRegister w;

    // The open type comes up selected with its stud details.
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    EXPECT_EQ(w.OpenType, "Rabbits");
    EXPECT_EQ(w.TStudName->text(), "Hillside Stud");
    EXPECT_EQ(w.TTelNo->text(), "555");

    // A type not registered while another is open asks first, with "New Database <type>" as the
    // caption.
    msgs.expect("Register New Database?", ui::vbYesNo, "New Database Cavies", ui::vbYes);
    ASSERT_TRUE(w.Select_Type("Cavies"));
    // Yes lets go of the open type and empties its stud details, so the new type does not take
    // Rabbits' stud name or telephone.
    EXPECT_EQ(w.OpenType, "");
    EXPECT_EQ(w.TStudName->text(), "");
    EXPECT_EQ(w.TTelNo->text(), "");

    w.TStudName->setText("Meadow Cavies");
    msgs.expect(terminologyText("Boar", "Sow"), ui::vbNo);
    msgs.expect(kOptionsText, ui::vbYes);
    // The options window is scripted; by the time it shows, the current database and options
    // section are already the new type's.
    windows.onShow("FmOptions", [](QDialog*) {
        // The options window works on the new type's section.
        EXPECT_EQ(app().OptionsSection, "Cavies\\Options");
        EXPECT_EQ(app().CurrentDatabase, "Cavies");
        return int(QDialog::Accepted);
    });
    w.CmdOkay_Click();
    msgs.verify();

    EXPECT_EQ(windows.launched(), QStringList{"FmOptions"});
    EXPECT_TRUE(listsCleared);
    // The new type is added after the open one, and the open type's own settings stay as they
    // were.
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), (SettingList{{"Rabbits", ""}, {"Cavies", ""}}));
    EXPECT_EQ(get("Cavies", "StudName"), "Meadow Cavies");
    EXPECT_EQ(get("Rabbits", "StudName"), "Hillside Stud");
    EXPECT_TRUE(QFile::exists(fileOf("Cavies")));
    EXPECT_TRUE(QFile::exists(fileOf("Rabbits")));
}

TEST_F(Registering, SecondTypeEmptiesTheMainWindowsBreedAndStatusLists)
{
    registerAndOpen("Rabbits", "Hillside Stud", "555");
    shell::FmStock main;
    // The breed, status and colour boxes of the main window's record editor.
    const ValueLists::ValueListBoxes& b = main.Record()->Editor().Value_List_Boxes();
    // Two items in each box, so emptying shows as a count of zero.
    for (QComboBox* box : {b.Rtype, b.RStatus, b.RColour})
        box->addItems({"Rex", "Pet"});
    app().RegisterMode = 1;
    FmRegister w;
    msgs.expect("Register New Database?", ui::vbYesNo, "New Database Cavies", ui::vbYes);
    ASSERT_TRUE(w.Select_Type("Cavies"));
    w.TStudName->setText("Meadow Cavies");
    msgs.expect(terminologyText("Boar", "Sow"), ui::vbNo);
    msgs.expect(kOptionsText, ui::vbYes);
    int breedsShown = -1;
    // The count is taken while the options window is shown, so the breed list has been emptied
    // before the options open.
    windows.onShow("FmOptions", [&](QDialog*) {
        breedsShown = b.Rtype->count();
        return int(QDialog::Accepted);
    });
    w.CmdOkay_Click();
    msgs.verify();
    EXPECT_EQ(breedsShown, 0);
    EXPECT_EQ(b.RStatus->count(), 0);
    EXPECT_EQ(b.RColour->count(), 2) << "the colours stay";
}

TEST_F(Registering, NoToRegisterNewDatabaseBringsBackTheOpenType)
{
    registerAndOpen("Rabbits", "Hillside Stud", "555");
    FmRegister w;
    // No to the question puts back the open type with its stud name and telephone, and writes
    // nothing for "Goats".
    msgs.expect("Register New Database?", ui::vbNo);
    w.Select_Type("Goats");
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    EXPECT_EQ(w.TStudName->text(), "Hillside Stud");
    EXPECT_EQ(w.TTelNo->text(), "555");
    EXPECT_EQ(w.OpenType, "Rabbits");
    EXPECT_EQ(GetAllSettings("Vantor", "Goats"), SettingList{});
}

TEST_F(Registering, OpenTypeRegisteredAgainKeepsItsDatabaseAndWords)
{
    registerAndOpen("Rabbits", "Hillside Stud", "555");
    // The file's modification time before the registration; an unchanged time means the database
    // was not made again.
    const QDateTime before = QFileInfo(fileOf("Rabbits")).lastModified();
    FmRegister w;
    w.TStudName->setText("Hillside Rabbitry");
    // With the open type still selected no question is asked: the stored words "Male" and "Female"
    // stay, the labels go back to the catalogue's (Mum becomes Dam), and no header is written.
    w.CmdOkay_Click();  // no question at all

    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(get("Rabbits", "StudName"), "Hillside Rabbitry");
    EXPECT_EQ(get("Rabbits", "Male"), "Male");      // stored words stay
    EXPECT_EQ(get("Rabbits", "Female"), "Female");
    EXPECT_EQ(get("Rabbits", "Mother"), "Dam");     // labels back to the catalogue's
    EXPECT_EQ(get("Rabbits", "Id"), "Ear Tattoo");
    EXPECT_EQ(get("Rabbits\\Options", "Header_0"), "<absent>");
    EXPECT_EQ(QFileInfo(fileOf("Rabbits")).lastModified(), before);
    EXPECT_TRUE(windows.launched().isEmpty());
}

// A registered type other than the open one: its database file is replaced
// only after two Yes answers, and "Header_0" is written only then.
TEST_F(Registering, ExistingDatabaseIsOverwrittenOnlyAfterTwoYes)
{
    struct Case {
        std::vector<ui::MsgAnswer> answers;
        bool replaced;
    };
    // No at the first question, Yes then No, and Yes then Yes; only the last replaces the file.
    const Case cases[] = {{{ui::vbNo}, false}, {{ui::vbYes, ui::vbNo}, false}, {{ui::vbYes, ui::vbYes}, true}};
    for (const Case& c : cases) {
        // The trace is the number of answers times ten plus the result: 10, 20 and 21.
        SCOPED_TRACE(int(c.answers.size()) * 10 + int(c.replaced));
        // Each round clears what the round before left: the Cavies settings, both files
        // (QFile::copy does not overwrite) and, at the end of the round, the Cavies options.
        settings::DeleteSetting("Vantor", "Cavies");
        QFile::remove(fileOf("Cavies"));
        QFile::remove(fileOf("Rabbits"));
        registerAndOpen("Rabbits", "Hillside Stud", "555");
        // Cavies is registered but not open, so choosing it asks no "Register New Database?"
        // question.
        ASSERT_TRUE(SaveSetting("Vantor", "Databases", "Cavies", ""));
        {
            QFile old(fileOf("Cavies"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // Marker bytes: if they are still there after the registration, the file was not
            // replaced.
            old.write("the breeder's data");
        }

        FmRegister w;
        ASSERT_TRUE(w.Select_Type("Cavies"));  // registered: no question
        EXPECT_EQ(w.OpenType, "Rabbits");
        w.TStudName->setText("Meadow");
        msgs.expect(terminologyText("Boar", "Sow"), ui::vbNo);
        // These questions break their lines with a lone \r; the second is asked only after a Yes
        // to the first.
        msgs.expect("A Database already exists for Cavies\rOverwrite the Existing Database?", ui::vbYesNo,
                    "Database Already Exists", c.answers[0]);
        if (c.answers.size() > 1)
            msgs.expect("This action will lose all data in the Cavies Database\r"
                        "and all Registration Information will be removed\rContinue?",
                        ui::vbYesNo, "Overwrite Existing Database", c.answers[1]);
        // The options question comes whatever the answers were, and the window is accepted either
        // way.
        msgs.expect(kOptionsText, ui::vbNo);
        w.CmdOkay_Click();
        msgs.verify();

        EXPECT_EQ(w.result(), QDialog::Accepted);
        QFile file(fileOf("Cavies"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() != "the breeder's data", c.replaced);
        // Header_0 is written only when the file is replaced.
        EXPECT_EQ(get("Cavies\\Options", "Header_0") != "<absent>", c.replaced);
        // The stud name is saved in every round.
        EXPECT_EQ(get("Cavies", "StudName"), "Meadow");
        settings::DeleteSetting("Vantor", "Cavies\\Options");
    }
}

// A type whose database is kept elsewhere and linked in, with its drive or
// share not mounted: registering it (again, or after its settings were lost)
// names the place that cannot be found and changes nothing, neither the
// link nor the settings; no empty database is put in the breeder's place.
TEST_F(Registering, ATypeWhoseLinkedDatabaseCannotBeFoundIsNamedAndLeftAsItIs)
{
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        // The second round starts again from empty folders, because registerAndOpen's copy and the
        // link would both fail on files the first round left.
        if (!registered) {  // afresh
            TearDown();
            for (const char* folder : {"config", "data", "resources"})
                ASSERT_TRUE(QDir(dir.filePath(folder)).removeRecursively());
            SetUp();
        }
        registerAndOpen("Rabbits", "Hillside Stud", "555");
        if (registered) {
            ASSERT_TRUE(SaveSetting("Vantor", "Databases", "Cavies", ""));
            ASSERT_TRUE(SaveSetting("Vantor", "Cavies", "StudName", "Meadow"));
        }
        // The share folder is never made, so the link below points at nothing.
        const QString share = dir.filePath("share");  // not mounted: not there at all
        const QString kept = share + "/Cavies.mdb";
        ASSERT_TRUE(QFile::link(kept, fileOf("Cavies")));
        // Snapshots of both sections, to show afterwards that neither was touched.
        const SettingList databases = GetAllSettings("Vantor", "Databases");
        const SettingList cavies = GetAllSettings("Vantor", "Cavies");

        app().RegisterMode = 1;
        FmRegister w;
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Only the unregistered round asks the new-database question.
        if (!registered)
            msgs.expect("Register New Database?", ui::vbYesNo, "New Database Cavies", ui::vbYes);
        ASSERT_TRUE(w.Select_Type("Cavies"));
        w.TStudName->setText("Meadow Cavies");
        msgs.expect("The database for Cavies is kept in " + kept + ", which cannot be found.\r\n\r\n"
                    "If it is on a drive or a network share, connect it and try again. Nothing has been changed: "
                    "the database, its link and its settings stay as they are.",
                    ui::vbOKOnly | ui::vbExclamation, "Database Not Found");
        // A real click through the event loop, not a direct call of the handler.
        test::clickOn(w.CmdOkay);
        msgs.verify();

        // The window stays open and rejected, the link still points where it did, and the share
        // was not created by a copy through the link.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(QFile::symLinkTarget(fileOf("Cavies")), kept);
        EXPECT_FALSE(QFileInfo::exists(share));
        EXPECT_EQ(GetAllSettings("Vantor", "Databases"), databases);
        EXPECT_EQ(GetAllSettings("Vantor", "Cavies"), cavies);
        EXPECT_EQ(get("Cavies\\Options", "Header_0"), "<absent>");
        EXPECT_EQ(app().CurrentDatabase, "Rabbits");
        EXPECT_TRUE(windows.launched().isEmpty());
        // Closed here so the next round's window is the only one shown.
        w.close();
    }
}

TEST_F(Registering, RefusedEntriesWriteNothing)
{
    struct Case {
        QString stud;
        QString type;
        QString message;
        Registration::Focus focus;
    };
    // The stud name is checked first: "  ab  " is two characters after trimming, and with both
    // fields empty the stud name message comes; a type name with a path part, a wildcard or a
    // leading dot is refused.
    const Case cases[] = {
        {"  ab  ", "Rabbits", "At Least 3 character Breeder/Stud Name must be entered", Registration::Focus::StudName},
        {"", "", "At Least 3 character Breeder/Stud Name must be entered", Registration::Focus::StudName},
        {"Hillside", "", "Type of Stock must be selected", Registration::Focus::StockType},
        {"Hillside", "../Rabbits", invalidLivestockTypeNameMessage(), Registration::Focus::StockType},
        {"Hillside", "Rab*", invalidLivestockTypeNameMessage(), Registration::Focus::StockType},
        {"Hillside", ".hidden", invalidLivestockTypeNameMessage(), Registration::Focus::StockType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + "/" + c.stud.toStdString());
        // These refusals have an empty caption.
        msgs.expect(c.message, ui::vbExclamation, "");
        QString stud = c.stud;
        // Validate_Registration reports through this pointer which field should take the focus.
        Registration::Focus focus = Registration::Focus::None;
        EXPECT_FALSE(Registration::Validate_Registration(stud, c.type, &focus));
        EXPECT_EQ(focus, c.focus);
        // The stud name is trimmed in place even when it is refused.
        EXPECT_EQ(stud, c.stud.trimmed());
    }
    // "  abc " is three characters after trimming, just enough; the focus pointer is optional.
    QString stud = "  abc ";
    EXPECT_TRUE(Registration::Validate_Registration(stud, "Rabbits"));
    EXPECT_EQ(stud, "abc");

    // A bad name that reaches the registration itself writes nothing.
    StockTypeRec rec = rabbits();
    rec.name = "../../evil";
    // Register_Type checks the name itself, so a bad name refused there writes no setting and no
    // file.
    EXPECT_FALSE(Registration::Register_Type({rec.name, rec, "Hillside", "", "", nullptr}).registered);
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), SettingList{});
    EXPECT_TRUE(QDir(app().DataFolder).entryList({"*.mdb"}, QDir::Files).isEmpty());
}

TEST_F(Registering, WindowRefusalKeepsTheWindowOpen)
{
    app().RegistrationRequired = true;
    FmRegister w;
    w.Select_Type("Rabbits");
    w.TStudName->setText(" ab ");
    msgs.expect("At Least 3 character Breeder/Stud Name must be entered", ui::vbExclamation, "");
    w.CmdOkay_Click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // The refusal leaves the trimmed stud name in its box and the window open.
    EXPECT_EQ(w.TStudName->text(), "ab");
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), SettingList{});
}

TEST_F(Registering, CatalogueLinesWithBadNamesAreNotListed)
{
    QFile cat(app().DataFolder + "/StockTypes.Txt");
    ASSERT_TRUE(cat.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Three catalogue lines, and only the one with a usable file name reaches the list.
    cat.write("\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Ear Tattoo\",\"\",\"\"\r\n"
              "\"../Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Id\",\"\",\"\"\r\n"
              "\"Ca*ts\",\"Queen\",\"Tom\",\"Dam\",\"Sire\",\"Id\",\"\",\"\"\r\n");
    cat.close();
    FmRegister w;
    ASSERT_EQ(w.TStockType->count(), 1);
    EXPECT_EQ(w.TStockType->itemText(0), "Rabbits");
}

TEST_F(Registering, RegisteredInAnotherLetterCaseUsesTheRegisteredSpelling)
{
    ASSERT_TRUE(SaveSetting("Vantor", "Databases", "Rabbits", ""));
    StockTypeRec rec = rabbits();
    rec.name = "rabbits";
    msgs.answer(ui::vbNo).answer(ui::vbNo);
    // "rabbits" matches the registered "Rabbits" regardless of letter case, and the registered
    // spelling is used for the current database, the setting key and the file name.
    Registration::Register_Type({"rabbits", rec, "Hillside", "", "", nullptr});
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), (SettingList{{"Rabbits", ""}}));
    EXPECT_TRUE(QFile::exists(fileOf("Rabbits")));
    EXPECT_FALSE(QFile::exists(fileOf("rabbits")));
}

TEST_F(Registering, MissingTemplateIsReportedAndTheRegistrationStands)
{
    QFile::remove(app().ResourceFolder + "/EmptyStock.mdb");
    // The template is looked for under its exact name.
    ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", app().ResourceFolder + "/emptystock.mdb"));
    msgs.expect(terminologyText("Buck", "Doe"), ui::vbNo);
    // The registration is kept: the "Databases" entry is written, but there is no file and no
    // header.
    msgs.expect("Empty Database Does not Exists - Reinstall Software", ui::vbOKOnly, "");
    msgs.expect(kOptionsText, ui::vbNo);
    const auto result = Registration::Register_Type({"Rabbits", rabbits(), "Hillside", "1", "", nullptr});
    EXPECT_TRUE(result.registered);
    EXPECT_FALSE(result.databaseCreated);
    EXPECT_EQ(get("Databases", "Rabbits"), "");
    EXPECT_FALSE(QFile::exists(fileOf("Rabbits")));
    EXPECT_EQ(get("Rabbits\\Options", "Header_0"), "<absent>");
}

TEST_F(Registering, FailedTemplateCopyEndsTheProgramAndLeavesNoPartialFile)
{
    // A data folder that does not exist, so copying the template fails.
    app().DataFolder = dir.filePath("no such folder");
    msgs.expect(terminologyText("Buck", "Doe"), ui::vbNo);
    ScriptedMessageService::Box failed;
    // The failure box is matched on a prefix, because the error text follows it.
    failed.textContains = "Cannot Copy Empty Database - Reinstall Software\rError : ";
    failed.buttons = ui::vbOKOnly;
    failed.icon = ui::MsgIcon::None;
    msgs.expectBox(failed);
    // After that box the program exits, which the scripted exit turns into AppExitCalled.
    EXPECT_THROW(Registration::Register_Type({"Rabbits", rabbits(), "Hillside", "", "", nullptr}), AppExitCalled);
    // The failed copy does not create the data folder.
    EXPECT_FALSE(QDir(app().DataFolder).exists());
    EXPECT_EQ(get("Rabbits\\Options", "Header_0"), "<absent>");
    EXPECT_EQ(get("Databases", "Rabbits"), "");  // written before the copy, as it stands
}

TEST_F(Registering, AddNewPanelAppendsAndSelectsTheNewType)
{
    app().RegistrationRequired = true;
    FmRegister w;
    w.CmdAdd_Click();
    // The panel replaces the registration frame, its OK button becomes the default, and the parent
    // labels start as "Sire" and "Dam".
    EXPECT_TRUE(w.Add_Panel_Shown());
    EXPECT_TRUE(w.FrRegistration->isHidden());
    EXPECT_TRUE(w.CmdAddOk->isDefault());
    EXPECT_EQ(w.AFather->text(), "Sire");
    EXPECT_EQ(w.AMother->text(), "Dam");
    EXPECT_EQ(w.AStockType->text(), "");

    // A typed name that cannot be a file name is refused; nothing is appended.
    const QByteArray catalogue = [&] {
        QFile f(app().DataFolder + "/StockTypes.Txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w.AStockType->setText("../Axolotls");
    w.AMale->setText("Macho");
    w.AFemale->setText("Hembra");
    msgs.expect(invalidLivestockTypeNameMessage(), ui::vbExclamation, "Validation Error");
    w.CmdAddOk_Click();
    EXPECT_TRUE(w.Add_Panel_Shown());
    {
        QFile f(app().DataFolder + "/StockTypes.Txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), catalogue);
    }

    // The surrounding spaces are trimmed, and the new type is added and selected as "Axolotls".
    w.AStockType->setText(" Axolotls ");
    w.CmdAddOk_Click();  // required registration: accepted without a question
    EXPECT_FALSE(w.Add_Panel_Shown());
    EXPECT_FALSE(w.FrRegistration->isHidden());
    EXPECT_TRUE(w.CmdOkay->isDefault());
    EXPECT_EQ(w.TStockType->currentText(), "Axolotls");

    w.TStudName->setText("Andes");
    msgs.expect(terminologyText("Macho", "Hembra"), ui::vbNo);
    msgs.expect(kOptionsText, ui::vbNo);
    w.CmdOkay_Click();
    // An Id left empty on the panel is stored as "Identification".
    EXPECT_EQ(get("Axolotls", "Id"), "Identification");
    EXPECT_EQ(get("Axolotls", "Father"), "Sire");
    EXPECT_TRUE(QFile::exists(fileOf("Axolotls")));
}

TEST_F(Registering, CancelEscapeAndExit)
{
    app().RegistrationRequired = true;
    FmRegister w;
    w.CmdAdd_Click();
    // On the Add New panel, reject() returns to the registration frame instead of closing the
    // window.
    w.reject();  // Escape on the Add New panel goes back to registration
    EXPECT_FALSE(w.Add_Panel_Shown());
    EXPECT_FALSE(w.FrRegistration->isHidden());
    EXPECT_EQ(w.result(), QDialog::Rejected);

    w.Select_Type("Rabbits");
    msgs.verify();
    // A second reject() closes the window, and nothing is registered.
    w.reject();  // ... and on the registration panel closes, saving nothing
    EXPECT_EQ(GetAllSettings("Vantor", "Databases"), SettingList{});

    // Exit ends the program once.
    EXPECT_THROW(w.CmdExit_Click(), AppExitCalled);
    EXPECT_EQ(appExit.calls(), 1);
}

TEST_F(Registering, OpensWithTheStockTypeToChooseByKeyboard)
{
    FmRegister w;
    showForFirstRegistration(w);
    // The window opens with the focus on the type list and that list's hint in the status bar.
    EXPECT_EQ(QApplication::focusWidget(), w.TStockType);
    EXPECT_EQ(w.SBar->currentMessage(), "Select the type of Stock you breed");

    // Escape with the list open closes the list; the window stays.
    test::press(Qt::Key_F4);
    ASSERT_TRUE(test::listOpen(w.TStockType));
    test::press(Qt::Key_Escape);
    EXPECT_FALSE(test::listOpen(w.TStockType));
    EXPECT_TRUE(w.isVisible());

    // A type chosen in the list with Tab is picked: the stud name is next.
    test::press(Qt::Key_F4);
    test::type("Rabbits");
    // Tab in the open popup picks the typed type and moves on to the stud name.
    test::press(Qt::Key_Tab);
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    EXPECT_EQ(QApplication::focusWidget(), w.TStudName);
    test::type("Hillside");
    EXPECT_EQ(w.TStudName->text(), "Hillside");

    // Escape with no list open is "&Cancel".
    test::press(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(Registering, AWordTypedInTheClosedTypeListStaysThere)
{
    FmRegister w;
    showForFirstRegistration(w);
    ASSERT_EQ(QApplication::focusWidget(), w.TStockType);

    // Typing a type's name in the closed list chooses it as it goes; the
    // focus stays until the list is left, so no letter reaches the stud name.
    test::type("Rabbits");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    EXPECT_EQ(QApplication::focusWidget(), w.TStockType);
    EXPECT_EQ(w.TStudName->text(), "");

    // Enter is "&Ok": it takes the type first (the stud name is emptied for
    // a type not registered yet), so the stud name is asked for and the
    // window stays.
    msgs.expect("At Least 3 character Breeder/Stud Name must be entered", ui::vbExclamation, "");
    // Enter acts as the default button, which takes the typed type first.
    test::press(Qt::Key_Return);
    QCoreApplication::processEvents();
    msgs.verify();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.TStudName);
    test::type("Hillside");
    EXPECT_EQ(w.TStudName->text(), "Hillside");

    // Back in the list, an arrow key and Tab: the type is taken on leaving.
    w.TStockType->setFocus();
    QCoreApplication::processEvents();
    ASSERT_GT(w.TStockType->count(), 1);
    // Down, or Up when the current item is the last one, so the current text changes either way.
    const bool last = w.TStockType->currentIndex() == w.TStockType->count() - 1;
    test::press(last ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_NE(w.TStockType->currentText(), "Rabbits");
    EXPECT_EQ(w.TStudName->text(), "Hillside");  // not taken yet
    test::press(Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.TStudName);
    EXPECT_EQ(w.TStudName->text(), "");  // a newly picked type empties the stud name
}

// Alt with a letter no button has, in the closed type list: it picks no
// type (the list's search would take "Deer"), so no type waits to be
// registered; in the stud name it types nothing.
TEST_F(Registering, AltWithALetterNoButtonHasPicksAndTypesNothing)
{
    FmRegister w;
    showForFirstRegistration(w);
    ASSERT_EQ(QApplication::focusWidget(), w.TStockType);
    test::type("Rabbits");
    ASSERT_EQ(w.TStockType->currentText(), "Rabbits");
    // Alt+D reaches no button here, and the type list's search is not applied.
    test::press(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    test::press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.TStudName);
    test::type("Hillside");
    test::press(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(w.TStudName->text(), "Hillside");
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
    // No message box appears, so no type was taken.
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(Registering, ATypeTypedInTheClosedListIsTakenOnlyWhenTheListIsLeft)
{
    struct Case {
        const char* what;
        std::function<void(FmRegister&)> act;
        bool taken;
    };
    // Tab, Shift+Tab and a click elsewhere leave the list and take the type; an open popup, a
    // message box or another window do not.
    const Case cases[] = {
        {"Tab", [](FmRegister&) { test::press(Qt::Key_Tab); }, true},
        {"Shift+Tab", [](FmRegister&) { test::press(Qt::Key_Backtab, Qt::ShiftModifier); }, true},
        {"a click on the telephone box", [](FmRegister& w) { test::clickOn(w.TTelNo); }, true},
        {"F4 opens the list",
         [](FmRegister& w) {
             test::press(Qt::Key_F4);
             EXPECT_TRUE(test::listOpen(w.TStockType));
         },
         false},
        {"the list opened and closed with Escape",
         [](FmRegister& w) {
             test::press(Qt::Key_F4);
             test::press(Qt::Key_Escape);
             EXPECT_FALSE(test::listOpen(w.TStockType));
             EXPECT_TRUE(w.isVisible());
         },
         false},
        {"a message box",
         [](FmRegister& w) {
             test::answerMessageBox(w);
         },
         false},
        {"another window",
         [](FmRegister& w) {
             {
                 // While another window is active the pending type is not taken; the window's
                 // scope ends before the original is made active again.
                 test::OtherWindow other;
                 EXPECT_EQ(w.TStudName->text(), "Hillside") << "taken behind the user";
             }
             test::activate(w);
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FmRegister w;
        w.TStudName->setText("Hillside");
        showForFirstRegistration(w);
        ASSERT_EQ(QApplication::focusWidget(), w.TStockType);
        test::type("Rabbits");
        ASSERT_EQ(w.TStockType->currentText(), "Rabbits");

        // Each round uses a new window with "Hillside" as the stud name, so a taken type shows as
        // an emptied stud name.
        k.act(w);
        QCoreApplication::processEvents();
        if (k.taken) {
            // The new type empties the breeding name and moves the focus there.
            EXPECT_EQ(w.TStudName->text(), "");
            EXPECT_EQ(QApplication::focusWidget(), w.TStudName);
            continue;
        }
        EXPECT_EQ(w.TStudName->text(), "Hillside");
        EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
        // Still waiting: leaving the list takes it.
        if (test::listOpen(w.TStockType))
            test::press(Qt::Key_Escape);
        // A focus already off the list is reported here, because the Tab that follows could not
        // then leave the list.
        if (QApplication::focusWidget() != w.TStockType) {
            ADD_FAILURE() << "the focus left the list";
            continue;
        }
        test::press(Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.TStudName->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), w.TStudName);
    }
}

// A type typed into the closed list while another type is open, then "&Ok"
// pressed by a click, its access key or Enter, straight from the list: the
// type is taken first (a registered type brings its own stud name and
// telephone, a new one asks "Register New Database?"), and only then does
// "&Ok" register it, on the first press.
TEST_F(Registering, OkTakesATypeTypedInTheListFirst)
{
    enum class Press { Click, AccessKey, Enter };
    struct Case {
        const char* what;
        Press how;
    };
    const Case cases[] = {{"click", Press::Click}, {"access key", Press::AccessKey}, {"Enter", Press::Enter}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each round clears the settings and files of the round before, as QFile::copy in
        // registerAndOpen does not overwrite.
        settings::DeleteSetting("Vantor", "Databases");
        settings::DeleteSetting("Vantor", "Cavies");
        settings::DeleteSetting("Vantor", "Dogs");
        QFile::remove(fileOf("Rabbits"));
        QFile::remove(fileOf("Cavies"));
        registerAndOpen("Rabbits", "Hillside Stud", "555");
        ASSERT_TRUE(SaveSetting("Vantor", "Databases", "Cavies", ""));
        ASSERT_TRUE(SaveSetting("Vantor", "Cavies", "StudName", "Meadow Cavies"));
        ASSERT_TRUE(SaveSetting("Vantor", "Cavies", "Telephone", "777"));
        app().RegisterMode = 1;
        // With no registration required, a new type asks "Register New Database?".
        app().RegistrationRequired = false;
        const auto pressOk = [&k](FmRegister& w) {
            switch (k.how) {
            case Press::Click: test::clickOn(w.CmdOkay); break;
            // O is the access key of "&Ok".
            case Press::AccessKey: test::pressAccessKey(Qt::Key_O); break;
            case Press::Enter: test::press(Qt::Key_Return); break;
            }
            QCoreApplication::processEvents();
        };

        // A registered type: its own stud name and telephone are registered.
        {
            FmRegister w;
            w.show();
            test::activate(w);
            ASSERT_EQ(QApplication::focusWidget(), w.TStockType);
            test::type("Cavies");
            ASSERT_EQ(w.TStockType->currentText(), "Cavies");
            // Cavies is registered, so no new-database question: taking it brings its stored stud
            // name and telephone, and those are what is registered.
            msgs.expect(terminologyText("Boar", "Sow"), ui::vbNo);
            msgs.expect(kOptionsText, ui::vbNo);
            pressOk(w);
            msgs.verify();
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_EQ(get("Cavies", "StudName"), "Meadow Cavies");
            EXPECT_EQ(get("Cavies", "Telephone"), "777");
            EXPECT_EQ(get("Rabbits", "StudName"), "Hillside Stud");
        }

        // A new type: the question comes first; Yes empties the stud name,
        // which "&Ok" then asks for; No brings back the open type. Either
        // way nothing of the new type is written.
        for (const ui::MsgAnswer answer : {ui::vbYes, ui::vbNo}) {
            SCOPED_TRACE(answer == ui::vbYes ? "Yes" : "No");
            QFile::remove(fileOf("Rabbits"));
            registerAndOpen("Rabbits", "Hillside Stud", "555");
            FmRegister w;
            w.show();
            test::activate(w);
            test::type("Dogs");
            ASSERT_EQ(w.TStockType->currentText(), "Dogs");
            msgs.expect("Register New Database?", ui::vbYesNo, "New Database Dogs", answer);
            // Yes empties the stud name, so Ok then refuses it; No restores Rabbits.
            if (answer == ui::vbYes)
                msgs.expect("At Least 3 character Breeder/Stud Name must be entered", ui::vbExclamation, "");
            pressOk(w);
            msgs.verify();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.TStockType->currentText(), answer == ui::vbYes ? "Dogs" : "Rabbits");
            EXPECT_EQ(w.TStudName->text(), answer == ui::vbYes ? "" : "Hillside Stud");
            EXPECT_EQ(GetAllSettings("Vantor", "Dogs"), SettingList{});
            EXPECT_EQ(get("Databases", "Dogs"), "<absent>");
            EXPECT_FALSE(QFile::exists(fileOf("Dogs")));
        }
    }
}

// "Add New" pressed from the list with a new type typed in it: the question
// comes before the panel opens, so the panel stays open whatever the answer.
TEST_F(Registering, AddNewTakesATypeTypedInTheListBeforeItsPanel)
{
    registerAndOpen("Rabbits", "Hillside Stud", "555");
    app().RegisterMode = 1;
    app().RegistrationRequired = false;
    FmRegister w;
    w.show();
    test::activate(w);
    test::type("Dogs");
    // The question comes before the panel opens, so the panel opens even after No, with the open
    // type back in the list.
    msgs.expect("Register New Database?", ui::vbYesNo, "New Database Dogs", ui::vbNo);
    test::clickOn(w.CmdAdd);
    msgs.verify();
    EXPECT_TRUE(w.Add_Panel_Shown());
    EXPECT_TRUE(w.AStockType->isVisible());
    // The panel's type-name box takes the focus.
    EXPECT_EQ(QApplication::focusWidget(), w.AStockType);
    EXPECT_EQ(w.TStockType->currentText(), "Rabbits");
}

TEST_F(Registering, FieldHintsInTheStatusBar)
{
    FmRegister w;
    showForFirstRegistration(w);
    EXPECT_EQ(w.SBar->currentMessage(), "Select the type of Stock you breed");
    test::clickOn(w.TStudName);
    // Each box shows its own hint when it takes the focus.
    EXPECT_EQ(w.SBar->currentMessage(), "Enter your Stud Name or the Name under which you breed");
    test::press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.TTelNo);
    EXPECT_EQ(w.SBar->currentMessage(), "Enter your Telephone Number");
    w.CmdOkay->setFocus(Qt::TabFocusReason);
    // Focus on a command button clears the hint.
    EXPECT_EQ(w.SBar->currentMessage(), "") << "a command button clears the hint";
}

TEST_F(Registering, LayoutAtDesignSizeClipsNothing)
{
    FmRegister w;
    // Integer division gives the expected size: 7335 / 15 = 489 by 5970 / 15 = 398.
    EXPECT_EQ(w.size(), QSize(7335 / 15, 5970 / 15));
    EXPECT_EQ(w.TStudName->maxLength(), 35);
    EXPECT_EQ(w.TTelNo->maxLength(), 18);
    EXPECT_EQ(w.AStockType->maxLength(), 25);
    EXPECT_EQ(w.AId[0]->maxLength(), 16);
    EXPECT_EQ(w.AId[2]->maxLength(), 20);
    EXPECT_EQ(w.CmdAdd->toolTip(), "Add a new stock Type (if not listed)");
    // Every named child whose parent is the window, a group box or a frame is checked, since its
    // geometry is in its parent's coordinates.
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->parentWidget() || c->isWindow() || c->objectName().isEmpty())
            continue;
        if (c->parentWidget() != &w && !qobject_cast<QGroupBox*>(c->parentWidget())
            && !qobject_cast<QFrame*>(c->parentWidget()))
            continue;
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()));
        if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap()) {
            // A label that does not wrap has to be as wide as its text.
            EXPECT_LE(l->sizeHint().width(), l->width());
        }
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            // The button text without its '&' marker, plus 8 pixels, has to fit inside the button.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text().remove('&')) + 8, b->width());
        }
    }
    // The welcome text fits its label.
    EXPECT_LE(w.LblWelcome->heightForWidth(w.LblWelcome->width()), w.LblWelcome->height());
}

// The main window as the database open sees it: records the caption and
// whether the main menu came up.
class OpenHost : public MainWindowHost {
public:
    QString caption;
    int mainMenus = 0;
    void Set_Form_Enabled(bool) override {}
    void Set_Last_Type_Index(int) override {}
    void Show_Main_Menu() override {}
    void Set_Caption(const QString& c) override { caption = c; }
    void Enable_Genetics_Buttons(bool) override {}
    void Set_Display_Enabled(bool) override {}
    void Bind_Record_Panel() override {}
    void Unbind_Record_Panel() override {}
    void Load_Hide_Age_Statuses() override {}
    void Apply_Terminology() override {}
    void Load_Display_Options() override {}
    void Refresh_Lookup_Lists() override {}
    // Each call counts as the main menu coming up.
    void CmdBrowseCancel_Click() override { ++mainMenus; }
    void Clear_Browse_Filters() override {}
    void Focus_Splash() override {}
    void Unload_Splash() override {}
};

// A new user on a fresh machine: the open finds nothing registered, shows
// this window, the user registers "Rabbits" from the catalogue, and the open
// goes on to the new database and the main menu.
TEST_F(Registering, FreshMachineRegistersRabbitsAndTheOpenFindsIt)
{
    // Makes FmRegister creatable by name so the open can launch it; the entry is removed at the
    // end so later cases do not find it.
    FmRegister::registerWindow();
    windows.onShow("FmRegister", [this](QDialog* window) {
        auto* w = dynamic_cast<FmRegister*>(window);
        EXPECT_NE(w, nullptr);
        // Rejected if the window is of another type, so the cast's null pointer is never used.
        if (!w)
            return int(QDialog::Rejected);
        EXPECT_TRUE(app().RegistrationRequired);
        EXPECT_EQ(w->TStockType->currentIndex(), -1);
        w->Select_Type("Rabbits");
        w->TStudName->setText("Hillside Stud");
        w->TTelNo->setText("01234 567");
        msgs.expect(terminologyText("Buck", "Doe"), ui::vbNo);
        msgs.expect(kOptionsText, ui::vbNo);
        w->CmdOkay_Click();
        // The window's result is passed back as the launch's result.
        return w->result();
    });
    OpenHost host;
    // Nothing is registered, so the open launches the window, then opens the new database and
    // shows the main menu.
    Open_Livestock_Database(host);
    msgs.verify();

    EXPECT_EQ(windows.launched(), QStringList{"FmRegister"});
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    // The caption is "Vantor-" + type + two spaces + stud name.
    EXPECT_EQ(host.caption, "Vantor-Rabbits  Hillside Stud");
    EXPECT_EQ(host.mainMenus, 1);
    ASSERT_TRUE(data().StockDatabase);
    EXPECT_TRUE(data().StockDatabase->hasTable("Stock"));
    // Releases the database handle before the temporary folder is removed.
    data().releaseAll();
    ui::WindowRegistry::remove("FmRegister");
}

TEST_F(Registering, ShownByNameThroughTheLauncher)
{
    FmRegister::registerWindow();
    ASSERT_TRUE(ui::WindowRegistry::has("FmRegister"));
    // Created by name with no parent; the returned pointer owns the window.
    auto window = ui::WindowRegistry::create("FmRegister", nullptr);
    EXPECT_NE(dynamic_cast<FmRegister*>(window.get()), nullptr);
    ui::WindowRegistry::remove("FmRegister");
}

}  // namespace
}  // namespace vantor::shell
