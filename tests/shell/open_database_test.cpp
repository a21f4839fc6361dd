// Opening and closing the livestock database of the current type: the choice
// of type, the terms and switches read, the probes of the file and each of
// their paths, and the data controls bound and released.

#include "admin/Backups.h"
#include "admin/DatabaseUtil.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "shell/FmSelDatabase.h"
#include "shell/LivestockDatabase.h"
#include "support/JobEnd.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include "platform/ui/HelpService.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::shell {
namespace {

using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;
using test::AppExitCalled;
using test::ScriptedAppExit;
using test::ScriptedMessageService;
using test::ScriptedWindowLauncher;

// Records what the open asks of the main window.
class FakeHost : public MainWindowHost {
public:
    // Each host call is appended in the order made, so a test can compare the whole sequence (as
    // the one-type test does) or look for single entries. Set_Form_Enabled shows as "Disable" or
    // "Enable", and Set_Last_Type_Index shows with its number.
    QStringList calls;
    // Starts at -2, a value no shown open passes. The open does pass -1 while nothing is
    // registered (the empty-registry test looks for "LastTypeIndex -1"), so a test can tell a call
    // with -1 from no call at all.
    int lastTypeIndex = -2;
    // Keeps only the last caption, whose form is "Vantor-" plus the type, two spaces and the stud
    // name, for example "Vantor-Rabbits  Hillside Stud".
    QString caption;
    // Holds the last value passed. The genetics test first sets it to the opposite of the expected
    // result, so the check fails if the open never calls Enable_Genetics_Buttons.
    bool geneticsButtons = false;

    // The open logs "Disable" first, and "Enable" once the open is done. The damaged-file test
    // expects exactly one of each, even though that run goes through the utilities before it
    // opens.
    void Set_Form_Enabled(bool enabled) override { calls << (enabled ? "Enable" : "Disable"); }
    // Both stores and logs the index. That lets the empty-registry test check the final 0 and also
    // the -1 passed earlier.
    void Set_Last_Type_Index(int i) override
    {
        lastTypeIndex = i;
        calls << "LastTypeIndex " + QString::number(i);
    }
    void Show_Main_Menu() override { calls << "Show_Main_Menu"; }
    void Set_Caption(const QString& c) override
    {
        caption = c;
        calls << "Caption";
    }
    void Enable_Genetics_Buttons(bool on) override
    {
        geneticsButtons = on;
        calls << "GeneticsButtons";
    }
    // On and off are logged as separate entries, so the expected sequence shows "DisplayOff" and
    // then "DisplayOn" ahead of "Bind".
    void Set_Display_Enabled(bool on) override { calls << (on ? "DisplayOn" : "DisplayOff"); }
    void Bind_Record_Panel() override { calls << "Bind"; }
    // Close_Databases logs this entry only when something is open; with nothing open it logs no
    // call at all.
    void Unbind_Record_Panel() override { calls << "Unbind"; }
    void Load_Hide_Age_Statuses() override { calls << "Load_Hide_Age_Statuses"; }
    void Apply_Terminology() override { calls << "Apply_Terminology"; }
    void Load_Display_Options() override { calls << "Load_Display_Options"; }
    void Refresh_Lookup_Lists() override { calls << "Refresh_Lookup_Lists"; }
    // Only logged. The open asks for it after binding, and the one-type test pins its place
    // between Refresh_Lookup_Lists and Clear_Browse_Filters.
    void CmdBrowseCancel_Click() override { calls << "CmdBrowseCancel_Click"; }
    void Clear_Browse_Filters() override { calls << "Clear_Browse_Filters"; }
    // Appears only when the app state marks the splash as shown; the several-types test sets
    // SplashShown and looks for it.
    void Focus_Splash() override { calls << "Focus_Splash"; }
    // Last entry of a successful open. It is also logged before the program is ended when the
    // registration window registers nothing.
    void Unload_Splash() override { calls << "Unload_Splash"; }
};

// Private settings and data folders, a fresh shared state and nothing open.
class OpenDatabase : public ::testing::Test {
protected:
    // Holds the config, data and resource folders of one test. The folders go away with the
    // fixture, so every test starts with no settings and no files.
    QTemporaryDir dir;
    // Answers message boxes with scripted replies and records the boxes shown. Tests check them
    // afterwards with verify() or shown().
    ScriptedMessageService msgs;
    // Records the name of each window launched, and runs the handler set with onShow instead of
    // showing the dialog.
    ScriptedWindowLauncher windows;
    // Tests that expect the program to end look for AppExitCalled thrown out of the open. The
    // scripted exit is held for the whole test beside the other scripted services.
    ScriptedAppExit appExit;
    FakeHost host;

    // The loop tests call this again between cases, so every step must also work on a fixture that
    // has already been used.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The app state is shared by the whole process. Without a reset, terms, the selected type
        // or the genetics switches left by one test would leak into the next.
        resetAppState();
        // Unbinds every data control and drops the stock database. Without it a control left bound
        // by an earlier test or loop case would make allBound and noneBound report the wrong
        // state.
        data().releaseAll();
        // Points GetSetting and SaveSetting at the temporary folder, so the user's own settings
        // are never read or written.
        settings::setConfigHome(dir.filePath("config"));
        app().DataFolder = dir.filePath("data");
        app().ResourceFolder = dir.filePath("resources");
        // Both folders must exist up front: QFile::copy in registerType and the genetics file
        // writes do not create missing folders.
        QDir().mkpath(app().DataFolder);
        QDir().mkpath(app().ResourceFolder);
    }
    // Waits for any rotating backup before releasing the data and resetting the config home. A
    // copy still running could otherwise be reading files while the folder is removed.
    void TearDown() override
    {
        admin::waitForRotatingBackup();
        data().releaseAll();
        // An empty path hands settings back to the default config home for any later test.
        settings::setConfigHome(QString());
    }

    // The opening, and the rotating copy it starts made to its end.
    void openAndCopy()
    {
        // The open starts a rotating backup that may still be running when it returns. Waiting
        // here makes the BackUpCycle setting and the Rabbits_N.mdb copies settled before the test
        // checks them.
        Open_Livestock_Database(host);
        admin::waitForRotatingBackup();
    }

    // For example "Goats" gives <data folder>/Goats.mdb, the file the open looks for.
    QString fileOf(const QString& type) const { return QDir(app().DataFolder).filePath(type + ".mdb"); }
    // The "<absent>" default tells a missing key from an empty one. A registered type holds ""
    // under Databases, and a removed one reads "<absent>".
    QString get(const QString& section, const QString& key, const QString& def = "<absent>") const
    {
        return GetSetting("Vantor", section, key, def);
    }
    void put(const QString& section, const QString& key, const QString& value)
    {
        // A failed save stops only this helper, but it still marks the test as failed.
        ASSERT_TRUE(SaveSetting("Vantor", section, key, value));
    }

    // A registered type with its stud and terms, and its database file.
    void registerType(const QString& type, const QString& stud = "Hillside Stud", bool withFile = true)
    {
        // Registration is the key under Databases with an empty value; the other keys are what the
        // open reads into the stud name, the telephone and the terms.
        put("Databases", type, "");
        put(type, "StudName", stud);
        put(type, "Telephone", "01234 567");
        put(type, "Female", "Doe");
        put(type, "Male", "Buck");
        put(type, "Mother", "Dam");
        put(type, "Father", "Sire");
        // Only Id is written, so the open reads IdLabel2 and IdLabel3 as empty.
        put(type, "Id", "Ear Tattoo");
        // With withFile false the type is registered but has no file, which drives the not-found
        // paths.
        if (withFile) {
            // QFile::copy does not overwrite an existing file, so any earlier or damaged copy is
            // removed first.
            QFile::remove(fileOf(type));
            ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", fileOf(type)));
            // Makes the copy readable and writable by its owner, whatever permissions the copy
            // carried over from the resource file.
            QFile::setPermissions(fileOf(type), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    void alter(const QString& type, const QString& sql)
    {
        // Opens the file on a handle of its own, apart from the data controls, to change its
        // schema before the open under test runs.
        auto db = db::Database::open(fileOf(type));
        db->exec(sql);
    }

    // Answers the type selection with `type`.
    void chooseInSelection(const QString& type)
    {
        // The handler stands in for showing the dialog; what it returns is taken as the dialog's
        // result.
        windows.onShow("FmSelDatabase", [type](QDialog* w) {
            // The launched window must be the type selection. Otherwise the failure is recorded
            // and Rejected is returned, rather than calling into a wrong type.
            auto* sel = dynamic_cast<FmSelDatabase*>(w);
            EXPECT_NE(sel, nullptr);
            if (!sel)
                return int(QDialog::Rejected);
            // If the type is not listed, findText gives -1, which clears the choice before OK is
            // clicked.
            sel->Cmbdatabases->setCurrentIndex(sel->Cmbdatabases->findText(type));
            sel->CmdOk->click();
            // Returns the result the OK click set, so the open sees what a real user's accept
            // would give.
            return sel->result();
        });
    }

    // True only when every listed control is open and bound to the one StockDatabase.
    static bool allBound()
    {
        DataHolding& d = data();
        for (db::DataControl* c : {&d.Stock, &d.StockUtil, &d.Parent, &d.Awards, &d.AwardsDyn, &d.BRNot,
                                   &d.NotesDyn, &d.Matings, &d.DbGene, &d.dbImages})
            if (!c->isOpen() || c->database() != d.StockDatabase)
                return false;
        // Controls that are all open but whose database() is null would pass the loop while no
        // database exists; this final test rejects that case.
        return d.StockDatabase != nullptr;
    }
    // Not the negation of allBound. A half-bound state, with one control still open, fails both
    // checks.
    static bool noneBound()
    {
        DataHolding& d = data();
        for (db::DataControl* c : {&d.Stock, &d.StockUtil, &d.Parent, &d.Awards, &d.AwardsDyn, &d.BRNot,
                                   &d.NotesDyn, &d.Matings, &d.DbGene, &d.dbImages})
            if (c->isOpen() || c->database())
                return false;
        return d.StockDatabase == nullptr;
    }
};

TEST_F(OpenDatabase, OneRegisteredTypeOpensWithoutAskingAndReadsItsTerms)
{
    registerType("Rabbits");
    // Set to true beforehand, so the check further down shows that the open clears it.
    app().GeneticsLoaded = true;
    // The reposition that binding Stock causes must find the skip-once guard
    // set, so that the record display ignores it.
    QList<bool> guardAtReposition;
    // Records RepositionEnabled at each reposition of Stock while the open runs. The record
    // display is meant to ignore the reposition that binding causes.
    const QMetaObject::Connection watch = QObject::connect(
        &data().Stock, &db::DataControl::reposition, [&] { guardAtReposition << app().RepositionEnabled; });

    openAndCopy();
    // The lambda captures a local list by reference, and Stock outlives the test. The connection
    // must go before the list does.
    QObject::disconnect(watch);
    // Exactly one reposition, seen with the guard still false.
    EXPECT_EQ(guardAtReposition, QList<bool>{false});

    // With a single registered type no window is shown, neither the selection nor the
    // registration.
    EXPECT_TRUE(windows.launched().isEmpty());
    EXPECT_EQ(host.lastTypeIndex, 0);
    EXPECT_EQ(host.caption, "Vantor-Rabbits  Hillside Stud");
    const AppState& a = app();
    EXPECT_EQ(a.CurrentDatabase, "Rabbits");
    EXPECT_EQ(a.DatabaseList, QStringList{"Rabbits"});
    EXPECT_EQ(a.OptionsSection, "Rabbits\\Options");
    EXPECT_EQ(a.DatabaseFile, fileOf("Rabbits"));
    EXPECT_EQ(a.StudName, "Hillside Stud");
    EXPECT_EQ(a.StudTelephone, "01234 567");
    EXPECT_EQ(QStringList({a.FemaleTerm, a.MaleTerm, a.DamTerm, a.SireTerm}),
              QStringList({"Doe", "Buck", "Dam", "Sire"}));
    // Only Id was registered, so the second and third labels come out empty.
    EXPECT_EQ(QStringList({a.IdLabel1, a.IdLabel2, a.IdLabel3}), QStringList({"Ear Tattoo", "", ""}));
    EXPECT_FALSE(a.GeneticsLoaded);
    EXPECT_FALSE(a.RegistrationRequired);
    EXPECT_TRUE(allBound());
    // After binding, Parent and NotesDyn are read-only while the other controls are not checked.
    EXPECT_TRUE(data().Parent.readOnly());
    EXPECT_TRUE(data().NotesDyn.readOnly());
    EXPECT_EQ(data().StockDatabase->path(), fileOf("Rabbits"));

    // The full order of host calls for a plain open. Focus_Splash is missing because SplashShown
    // is not set here.
    const QStringList expected = {
        "Disable", "LastTypeIndex 0", "Show_Main_Menu", "Caption", "GeneticsButtons", "DisplayOff", "DisplayOn",
        "Bind", "Load_Hide_Age_Statuses", "Apply_Terminology", "Load_Display_Options", "Refresh_Lookup_Lists",
        "CmdBrowseCancel_Click", "Clear_Browse_Filters", "Enable", "Unload_Splash"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(OpenDatabase, EmptyRegistryShowsTheRegistrationWindowThenOpensWhatItRegistered)
{
    // Stands in for the registration form. It checks the mode the open set, then writes a
    // registration as the form would, and accepts.
    windows.onShow("FmRegister", [this](QDialog*) {
        EXPECT_EQ(app().RegisterMode, 1);
        EXPECT_TRUE(app().RegistrationRequired);
        registerType("Cavies", "Glen Stud");
        return int(QDialog::Accepted);
    });

    openAndCopy();

    EXPECT_EQ(windows.launched(), QStringList{"FmRegister"});
    EXPECT_EQ(host.calls.first(), "Disable");
    // -1 is passed while the type list is still empty; after the registration the list holds
    // Cavies, so the final index is 0.
    EXPECT_TRUE(host.calls.contains("LastTypeIndex -1"));
    EXPECT_EQ(host.lastTypeIndex, 0);
    EXPECT_EQ(app().CurrentDatabase, "Cavies");
    // The flag set for the registration window is cleared once a type has been registered and
    // opened.
    EXPECT_FALSE(app().RegistrationRequired);
    EXPECT_TRUE(allBound());
}

TEST_F(OpenDatabase, TypeWithoutStudNameMustBeRegistered)
{
    // A stud name that is empty is treated like a missing registration, so the registration window
    // opens even though the type is listed.
    registerType("Rabbits", "");
    windows.onShow("FmRegister", [this](QDialog*) {
        // The handler only fills in the stud name; the rest of the registration is already there,
        // and the caption shows the new name.
        put("Rabbits", "StudName", "Late Stud");
        return int(QDialog::Accepted);
    });
    openAndCopy();
    EXPECT_EQ(windows.launched(), QStringList{"FmRegister"});
    EXPECT_EQ(host.caption, "Vantor-Rabbits  Late Stud");
    EXPECT_TRUE(allBound());
}

TEST_F(OpenDatabase, RegistrationWindowThatRegistersNothingEndsTheProgram)
{
    // Without this the program would ask for a registration for ever.
    EXPECT_THROW(Open_Livestock_Database(host), AppExitCalled);
    // With no handler the registration window registers nothing, and the open ends the program on
    // that window alone.
    EXPECT_EQ(windows.launched(), QStringList{"FmRegister"});
    // Before ending, the open still enables the form and unloads the splash.
    EXPECT_TRUE(host.calls.endsWith("Unload_Splash"));
    EXPECT_TRUE(host.calls.contains("Enable"));
}

TEST_F(OpenDatabase, SeveralTypesAskForTheTypeAndLaterOpensKeepTheSelectedOne)
{
    registerType("Rabbits");
    registerType("Goats", "Hill Goats");
    // With the splash marked as shown, the open calls Focus_Splash before it asks for the type.
    app().SplashShown = true;
    chooseInSelection("Goats");

    openAndCopy();
    EXPECT_EQ(windows.launched(), QStringList{"FmSelDatabase"});
    // The index of Goats in the list the open built from the two registrations.
    EXPECT_EQ(host.lastTypeIndex, 1);
    EXPECT_TRUE(host.calls.contains("Focus_Splash"));
    EXPECT_EQ(app().CurrentDatabase, "Goats");
    // The chosen type is saved as LastDatabase. SelectedDatabase stays empty because only the
    // menu's choice sets it.
    EXPECT_EQ(get("General", "LastDatabase"), "Goats");
    EXPECT_EQ(app().SelectedDatabase, "");

    // File > Select Type of Livestock: the choice holds for every later open.
    chooseInSelection("Rabbits");
    // The menu shows the selection window again (the second launch) and reopens with the chosen
    // type. It also records that type in SelectedDatabase.
    Sel_Database_Click(host);
    EXPECT_EQ(app().SelectedDatabase, "Rabbits");
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    EXPECT_EQ(windows.launched().size(), 2);
    EXPECT_TRUE(allBound());
    EXPECT_EQ(data().StockDatabase->path(), fileOf("Rabbits"));

    // Reopening with SelectedDatabase set opens Rabbits without asking, so the launch count stays
    // at 2.
    Close_Databases(host);
    openAndCopy();
    EXPECT_EQ(windows.launched().size(), 2);
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");

    // Once the selected type is removed the remaining one opens.
    Close_Databases(host);
    // With the selected type's registration removed, the open clears SelectedDatabase. Only Goats
    // is left, so it opens without a selection window.
    settings::DeleteSetting("Vantor", "Databases", "Rabbits");
    openAndCopy();
    EXPECT_EQ(app().SelectedDatabase, "");
    EXPECT_EQ(app().CurrentDatabase, "Goats");
    EXPECT_EQ(windows.launched().size(), 2);
    EXPECT_TRUE(allBound());
}

TEST_F(OpenDatabase, SelectingTheOpenTypeAgainClosesAndOpensIt)
{
    registerType("Rabbits");
    registerType("Goats");
    chooseInSelection("Rabbits");
    openAndCopy();
    // Kept only to compare pointers; the reopened database must be a new object.
    const auto first = data().StockDatabase;
    host.calls.clear();

    Sel_Database_Click(host);

    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    EXPECT_NE(data().StockDatabase, first);
    // Reselecting the open type closes it first, so the first host call is the unbinding.
    EXPECT_TRUE(host.calls.startsWith("Unbind"));
    EXPECT_TRUE(host.calls.contains("Refresh_Lookup_Lists"));
    EXPECT_TRUE(host.calls.contains("Clear_Browse_Filters"));
}

TEST_F(OpenDatabase, MissingFileOrGenesTableAsksToRegisterAgain)
{
    // Both cases share one fixture. The loop calls SetUp and TearDown itself so that the second
    // case starts afresh, and SCOPED_TRACE names the case in any failure.
    for (const bool missingFile : {true, false}) {
        SCOPED_TRACE(missingFile ? "file missing" : "table Genes missing");
        SetUp();
        registerType("Rabbits");
        registerType("Goats");
        put("General", "LastDatabase", "Rabbits");
        // Turns off the backup reminder, so the not-found box is the only box the script expects.
        put("Options", "RemindBackup", "0");
        if (missingFile)
            QFile::remove(fileOf("Rabbits"));
        else
            alter("Rabbits", "DROP TABLE Genes");
        // Makes the open try Rabbits directly, without the selection window.
        app().SelectedDatabase = "Rabbits";

        // A file without a Genes table gets the same not-found question as a missing file. Yes
        // removes the registration.
        msgs.expect("The database for Rabbits has not been found\r\n\r\nDo you wish to Register the database again?",
                    ui::vbYesNo, "Database Not Found", ui::vbYes);
        openAndCopy();
        msgs.verify();

        // The registration went; the file, if any, stays; the other type opens.
        EXPECT_EQ(get("Databases", "Rabbits"), "<absent>");
        EXPECT_EQ(get("Rabbits", "StudName"), "<absent>");
        EXPECT_EQ(get("General", "LastDatabase"), "<absent>");
        // Dropping the registration leaves the file alone: it stays in the dropped-table case, and
        // nothing is created in the missing-file case.
        EXPECT_EQ(QFile::exists(fileOf("Rabbits")), !missingFile);
        EXPECT_EQ(app().CurrentDatabase, "Goats");
        EXPECT_TRUE(allBound());
        TearDown();
    }
}

TEST_F(OpenDatabase, MissingFileAnsweredNoEndsTheProgram)
{
    registerType("Rabbits", "Hillside Stud", false);
    msgs.expect("The database for Rabbits has not been found\r\n\r\nDo you wish to Register the database again?",
                ui::vbNo);
    EXPECT_THROW(Open_Livestock_Database(host), AppExitCalled);
    // Answering No keeps the registration (still the empty value), binds nothing and ends the
    // program.
    EXPECT_EQ(get("Databases", "Rabbits"), "");
    EXPECT_TRUE(noneBound());
}

// A register kept on a drive or network share and linked in: while the share
// is not mounted the link names a file that cannot be found. The open names
// that file; the type is never registered again (which would delete its
// settings and put an empty register in the breeder's place).
class ShareComesBack : public ScriptedMessageService {
public:
    // A one-shot hook run after the first box is answered. Here it brings the share back between
    // the box and the Retry.
    std::function<void()> afterFirstBox;

protected:
    // Gets the scripted answer first and then runs the hook, so the files the hook makes exist by
    // the time the open acts on Retry.
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        const ui::MsgAnswer answer = ScriptedMessageService::showMessage(box);
        // std::exchange empties the hook before calling it, so it runs once even if later boxes
        // show.
        if (afterFirstBox)
            std::exchange(afterFirstBox, {})();
        return answer;
    }
};

TEST_F(OpenDatabase, ALinkedDatabaseThatCannotBeFoundIsNamedAndTheTypeStaysRegistered)
{
    // Retry runs first and creates the share. The cancel case, reusing the same temporary folder,
    // has to remove it again at the start.
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry once the share is back" : "Cancel");
        SetUp();
        registerType("Rabbits", "Hillside Stud", false);
        registerType("Goats");
        app().SelectedDatabase = "Rabbits";
        put("Options", "AutoBackup", "0");
        put("Options", "RemindBackup", "0");
        // A type option the test checks afterwards, showing that neither answer touches the type's
        // settings.
        put("Rabbits\\Options", "Prefix", "H");
        const QString share = dir.filePath("share");  // not mounted: not there at all
        const QString kept = share + "/Rabbits.mdb";
        // Clears the share left by the retry case, so the link dangles again.
        QDir(share).removeRecursively();
        // QFile::link does not replace an existing file, so the registered file is removed before
        // the link is made.
        QFile::remove(fileOf("Rabbits"));
        ASSERT_TRUE(QFile::link(kept, fileOf("Rabbits")));

        ShareComesBack boxes;
        boxes.expect("The database for Rabbits is kept in " + kept + ", which cannot be found.\r\n\r\n"
                     "If it is on a drive or a network share, connect it and click Retry. Cancel ends Vantor; "
                     "the database and its settings stay as they are.",
                     ui::vbRetryCancel | ui::vbExclamation, "Database Not Found", retry ? ui::vbRetry : ui::vbCancel);
        if (retry) {
            // Makes the share and a register with 5 animals in it after the first box. The Retry
            // then finds the linked file.
            boxes.afterFirstBox = [&] {
                ASSERT_TRUE(QDir().mkpath(share));
                test::makeDatabase(kept, 5);
            };
            openAndCopy();
            EXPECT_TRUE(allBound());
            EXPECT_EQ(app().CurrentDatabase, "Rabbits");
            // 5 rows prove that the linked register was opened, and not a fresh or different file.
            EXPECT_EQ(data().StockDatabase->scalar("SELECT count(*) FROM Stock").toInt(), 5);
        } else {
            EXPECT_THROW(Open_Livestock_Database(host), AppExitCalled);
            EXPECT_TRUE(noneBound());
            // On Cancel the open creates nothing at the link target; the share folder still does
            // not exist.
            EXPECT_FALSE(QFileInfo::exists(share));
        }
        boxes.verify();
        EXPECT_TRUE(windows.launched().isEmpty());
        EXPECT_EQ(get("Databases", "Rabbits"), "");
        EXPECT_EQ(get("Rabbits", "StudName"), "Hillside Stud");
        EXPECT_EQ(get("Rabbits\\Options", "Prefix"), "H");
        // The link itself is left pointing where it did.
        EXPECT_EQ(QFile::symLinkTarget(fileOf("Rabbits")), kept);
        TearDown();
    }
}

// A register kept in a folder whose name is not valid UTF-8 (an old drive or
// share may name it in Latin-1) and linked in is found and opened.
TEST_F(OpenDatabase, ALinkedDatabaseInAFolderNamedInAnotherEncodingOpens)
{
    registerType("Rabbits", "Hillside Stud", false);
    app().SelectedDatabase = "Rabbits";
    put("Options", "AutoBackup", "0");
    put("Options", "RemindBackup", "0");
    // Built as raw bytes, so the folder name reaches the file system exactly as written, without
    // Qt's file name encoding.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Na\xefve";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // The register is made under a plain name and then renamed, because the helper takes a QString
    // path.
    test::makeDatabase(dir.filePath("made.mdb"), 5);
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("made.mdb")).constData(), (folder + "/Rabbits.mdb").constData()),
              0);
    QFile::remove(fileOf("Rabbits"));
    // The link is made with the raw bytes of the target, so the open must follow a link to a path
    // that is not valid UTF-8.
    ASSERT_EQ(::symlink((folder + "/Rabbits.mdb").constData(), QFile::encodeName(fileOf("Rabbits")).constData()), 0);

    Open_Livestock_Database(host);
    msgs.verify();
    EXPECT_TRUE(allBound());
    EXPECT_EQ(app().CurrentDatabase, "Rabbits");
    EXPECT_EQ(data().StockDatabase->scalar("SELECT count(*) FROM Stock").toInt(), 5);
    // Closes before deleting, so the file is not in use. remove_all with an error code reports
    // failure instead of throwing.
    Close_Databases(host);
    std::error_code ec;
    std::filesystem::remove_all(folder.toStdString(), ec);
}

TEST_F(OpenDatabase, LastTypeRemovedLeadsToTheRegistrationWindow)
{
    // The only type is registered but its file is missing. Answering Yes removes it and leaves
    // nothing registered, which leads to the registration window.
    registerType("Rabbits", "Hillside Stud", false);
    msgs.expect("The database for Rabbits has not been found\r\n\r\nDo you wish to Register the database again?",
                ui::vbYes);
    windows.onShow("FmRegister", [this](QDialog*) {
        registerType("Rabbits", "New Stud");
        return int(QDialog::Accepted);
    });
    openAndCopy();
    EXPECT_EQ(windows.launched(), QStringList{"FmRegister"});
    EXPECT_EQ(app().StudName, "New Stud");
    EXPECT_TRUE(allBound());
}

TEST_F(OpenDatabase, DamagedFileGoesToTheUtilitiesAndOpensWhatTheyLeave)
{
    registerType("Rabbits");
    {
        // 4096 'x' bytes replace the register, so the file cannot be opened at all.
        QFile f(fileOf("Rabbits"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    ScriptedMessageService::Box box;
    // Only the start of the error text is matched; what follows "Error:" is not checked.
    box.textContains = "Cannot Open Database : Rabbits.mdb\rError:";
    box.title = "Error Opening Database";
    box.buttons = ui::vbOKOnly;
    box.icon = ui::MsgIcon::None;
    msgs.expectBox(box);
    // A good rotating copy from an earlier opening (backups are on from
    // the start).
    put("Rabbits", "BackUpCycle", "2");
    QFile::copy(test::resourceDir() + "/EmptyStock.mdb", QDir(app().DataFolder).filePath("Rabbits_2.mdb"));
    windows.onShow("FmDatabaseUtil", [this](QDialog*) {
        // At the time the utilities are shown, nothing is bound.
        EXPECT_TRUE(noneBound());  // the utilities work on a closed file
        // The damaged file was not copied: no backup message, no copy made.
        EXPECT_EQ(QDir(app().DataFolder).entryList({"Rabbits_*"}), QStringList{"Rabbits_2.mdb"});
        // Replaces the damaged file with a clean one, as a restore in the utilities would.
        registerType("Rabbits");    // a restored copy
        return int(QDialog::Accepted);
    });

    openAndCopy();

    msgs.verify();
    EXPECT_EQ(windows.launched(), QStringList{"FmDatabaseUtil"});
    EXPECT_TRUE(allBound());
    // The restored file opened, and only it was copied.
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "3");
    EXPECT_EQ(QDir(app().DataFolder).entryList({"Rabbits_*"}), QStringList({"Rabbits_2.mdb", "Rabbits_3.mdb"}));
    // The failed attempt and the retried open together disable and enable the form once each.
    EXPECT_EQ(host.calls.count("Disable"), 1);
    EXPECT_EQ(host.calls.count("Enable"), 1);
}

TEST_F(OpenDatabase, UtilitiesThatChangeNothingEndTheProgramInsteadOfAskingAgain)
{
    registerType("Rabbits");
    {
        QFile f(fileOf("Rabbits"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a database at all, but long enough to be read as a header of one....");
    }
    // Answers the error box without matching its text; this test checks only the window and the
    // exit.
    msgs.answer(ui::vbOK);
    // Utilities that are rejected change nothing, and the open ends the program instead of showing
    // them again.
    windows.onShow("FmDatabaseUtil", [](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_THROW(Open_Livestock_Database(host), AppExitCalled);
    EXPECT_EQ(windows.launched(), QStringList{"FmDatabaseUtil"});
    EXPECT_TRUE(noneBound());
}

TEST_F(OpenDatabase, DatabaseWithoutImagesTableNeedsTheUpgrade)
{
    registerType("Rabbits");
    alter("Rabbits", "DROP TABLE Images");
    ScriptedMessageService::Box box;
    box.textContains =
        "You have installed the latest 1.6 Version without\r\nupgrading your database to the latest version.\r\n"
        "\r\nYou will need to download and install the free Upgrade\r\n";
    box.title = "Upgrade Required";
    box.buttons = ui::vbOKOnly;
    box.icon = ui::vbCritical;
    msgs.expectBox(box);
    EXPECT_THROW(Open_Livestock_Database(host), AppExitCalled);
    EXPECT_TRUE(msgs.shown().back().text.endsWith(" before continuing."));
    // The address named is the help page's section, which is there.
    const QString text = msgs.shown().back().text;
    // Works out the local file behind the help URL for Helpfile.hlp. The message must name that
    // path, with native separators, followed by "#upgrade".
    const QString page = ui::helpUrl(ui::DesktopHelpService::resourceFolder(), "Helpfile.hlp", 0).toLocalFile();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(page) + "#upgrade")) << text.toStdString();
    QFile help(test::resourceDir() + "/help/Helpfile.html");
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    // The help page really holds the anchor that the message points to.
    EXPECT_TRUE(help.readAll().contains("id=\"upgrade\""));
    EXPECT_TRUE(noneBound());
}

// A file the program could open but not read (a table or a field missing)
// never locks the user out: the utilities come up, and what they leave is
// opened.
TEST_F(OpenDatabase, FileLackingATableOrAFieldGoesToTheUtilitiesInsteadOfEnding)
{
    // Three damages to the schema: a missing table, a missing column, and a column renamed. Each
    // leads to the utilities rather than to an exit.
    for (const char* sql : {"DROP TABLE Matings", "ALTER TABLE Stock DROP COLUMN Notes",
                            "ALTER TABLE Awards RENAME COLUMN Judge TO Referee"}) {
        SCOPED_TRACE(sql);
        // Each case releases the data controls and copies the register afresh, since the fixture's
        // SetUp runs only once for the loop.
        data().releaseAll();
        registerType("Rabbits");
        alter("Rabbits", sql);
        ScriptedMessageService::Box box;
        box.textContains = "Cannot Open Database : Rabbits.mdb\rError:26  The file is not a livestock database:";
        box.title = "Error Opening Database";
        box.buttons = ui::vbOKOnly;
        box.icon = ui::MsgIcon::None;
        msgs.expectBox(box);
        windows.onShow("FmDatabaseUtil", [this](QDialog*) {
            EXPECT_TRUE(noneBound());
            registerType("Rabbits");  // a restored copy
            return int(QDialog::Accepted);
        });
        openAndCopy();
        msgs.verify();
        EXPECT_TRUE(allBound());
        // Notes is present only in a clean copy, so this proves the restored file was opened and
        // not the altered one.
        EXPECT_TRUE(data().StockDatabase->columns("Stock").contains("Notes"));
    }
    // One visit to the utilities per case, 3 in all.
    EXPECT_EQ(windows.launched().count("FmDatabaseUtil"), 3);
}

// Names are matched with letter case not counting, as the program reads
// them: a file whose table and fields are spelt in other case opens.
TEST_F(OpenDatabase, TablesAndFieldsSpeltInOtherCaseStillOpen)
{
    struct Case {
        const char* sql;
        const char* matingsTable;  // as the bound control names it: the file's own spelling
    };
    for (const Case& c : {Case{"ALTER TABLE Awards RENAME COLUMN Judge TO JUDGE", "Matings"},
                          Case{"ALTER TABLE Matings RENAME TO Kept|ALTER TABLE Kept RENAME TO MATINGS", "MATINGS"},
                          Case{"ALTER TABLE Stock RENAME COLUMN Notes TO notes", "Matings"}}) {
        SCOPED_TRACE(c.sql);
        data().releaseAll();
        registerType("Rabbits");
        // Each case holds one or more statements separated by '|', run in order.
        for (const QString& one : QString::fromLatin1(c.sql).split('|'))
            alter("Rabbits", one);
        openAndCopy();
        // A difference in case alone brings up no box and no window.
        EXPECT_TRUE(msgs.shown().empty());
        EXPECT_TRUE(windows.launched().isEmpty());
        EXPECT_TRUE(allBound());
        // The bound Matings recordset names its table as the file spells it, for example MATINGS
        // in the second case.
        EXPECT_EQ(data().Matings.recordset().table(), c.matingsTable);
    }
}

// A trigger, a view, a CHECK constraint or an index on an expression or with
// a WHERE clause is never part of a register: the open names it and leads to
// the utilities, whose Repair copies the records into a register without it
// (leaving out a row the register refuses). A table of the file's own is
// tolerated, as in older files. The program's own SQL functions in an index
// make the file unreadable where they are registered: it is named all the
// same.
TEST_F(OpenDatabase, RegisterCarryingATriggerOrViewIsRefusedAndRepairedInTheUtilities)
{
    // Puts an empty register in the resource folder, for the Repair the utilities handler runs.
    ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb",
                            QDir(app().ResourceFolder).filePath("EmptyStock.mdb")));
    struct Case {
        const char* sql;    // statements apart by "|"
        const char* named;  // empty: the file opens as it is
    };
    // In the fourth case the CHECK on Number is removed and a row with Number 0 is written. Repair
    // drops that row, so Bella plus the Rex inserted below gives 2. The Ledger table is tolerated
    // and opens as it is.
    const Case cases[] = {
        {"CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END", "It has a trigger \"Wipe\"."},
        {"CREATE VIEW Champions AS SELECT Name FROM Stock", "It has a view \"Champions\"."},
        {"CREATE TABLE Ledger (x)", ""},
        {"CREATE TRIGGER Log AFTER INSERT ON Stock BEGIN SELECT 1; END|PRAGMA writable_schema = ON|"
         "UPDATE sqlite_master SET sql = replace(sql, 'CHECK (\"Number\" >= 1)', '') WHERE name = 'Stock'|"
         "PRAGMA ignore_check_constraints = ON|INSERT INTO Stock (\"Number\", Name) VALUES (0, 'Ghost')",
         "It has a trigger \"Log\"."},
        {"PRAGMA writable_schema = ON|UPDATE sqlite_master SET sql = replace(sql, 'Notes      TEXT DEFAULT ''''', "
         "'Notes TEXT DEFAULT '''' CHECK (Name NOT LIKE ''%x%'')') WHERE name = 'Stock'",
         "Its table \"Stock\" has a CHECK constraint of its own: CHECK (Name NOT LIKE '%x%')"},
        {"CREATE INDEX Stock_Odd ON Stock (jet_like('*x*', Name))",
         "It has an index \"Stock_Odd\" on an expression of its own."},
        {"CREATE INDEX Stock_Few ON Stock (Name) WHERE Name LIKE '%x%'",
         "It has an index \"Stock_Few\" with a WHERE clause of its own."},
    };
    // Captured by reference in the handler. It is reset per case, so each case counts its own
    // visits.
    int utilities = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        utilities = 0;
        data().releaseAll();
        registerType("Rabbits");
        // One animal and one award that must survive the repair. The later insert of Rex would set
        // off the Wipe trigger if it were still there, and the Awards check would catch that.
        alter("Rabbits", "INSERT INTO Stock (Name) VALUES ('Bella')");
        alter("Rabbits", "INSERT INTO Awards (\"Number\", \"Date\", Award) VALUES (1, '2025-06-01', 'First')");
        // The statements are applied to the file by another program, not through the program's own
        // connection.
        test::alterAsAnotherProgram(fileOf("Rabbits"), QString::fromUtf8(c.sql).split('|'));
        const bool refused = *c.named != '\0';
        if (refused) {
            ScriptedMessageService::Box box;
            box.textContains = "Cannot Open Database : Rabbits.mdb\r\n\r\n"
                               "It holds objects that are never part of a livestock database:\r\n" +
                               QString(c.named);
            box.title = "Error Opening Database";
            box.buttons = ui::vbOKOnly;
            box.icon = ui::MsgIcon::None;
            msgs.expectBox(box);
            windows.onShow("FmDatabaseUtil", [&](QDialog*) {
                ++utilities;
                EXPECT_TRUE(noneBound());
                // Queued answers, Yes and then OK, for the boxes the Repair shows.
                msgs.answer(ui::vbYes);
                msgs.answer(ui::vbOK);
                EXPECT_TRUE(test::repairNow("Rabbits"));
                return int(QDialog::Accepted);
            });
        }
        openAndCopy();
        msgs.verify();
        // A refused file visits the utilities exactly once; a tolerated one never does.
        EXPECT_EQ(utilities, refused ? 1 : 0);
        ASSERT_TRUE(allBound());
        db::Database& db = *data().StockDatabase;
        // After the open no trigger or view is left, whether or not the case went through a
        // repair.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").toInt(), 0);
        db.exec("INSERT INTO Stock (Name) VALUES ('Rex')");
        EXPECT_EQ(db.scalar("SELECT count(*) FROM Stock").toInt(), 2);
        EXPECT_EQ(db.scalar("SELECT Award FROM Awards").toString(), "First");
    }
}

TEST_F(OpenDatabase, OpeningRunsTheRotatingBackupOfTheClosedFile)
{
    registerType("Rabbits");
    // With automatic backup on, the first open makes the copy Rabbits_2.mdb and records 2 as the
    // cycle.
    put("Options", "AutoBackup", "1");
    openAndCopy();
    ASSERT_TRUE(allBound());
    EXPECT_EQ(get("Rabbits", "BackUpCycle"), "2");
    auto copy = db::Database::open(QDir(app().DataFolder).filePath("Rabbits_2.mdb"), true);
    // The copy is a full register, with the Genes table in it.
    EXPECT_TRUE(copy->hasTable("Genes"));
}

TEST_F(OpenDatabase, OlderImagesCommentFieldIsRenamedAtOpen)
{
    registerType("Rabbits");
    alter("Rabbits", "DROP TABLE Images");
    // The older layout of Images names the field Comment rather than Comments.
    alter("Rabbits",
          "CREATE TABLE Images (\"Number\" INTEGER NOT NULL, imageno INTEGER NOT NULL, Caption TEXT, "
          "Comment TEXT, \"Default\" INTEGER NOT NULL DEFAULT 0, Path TEXT)");
    alter("Rabbits", "INSERT INTO Images VALUES (1, 1, 'Side', 'Best side', 1, '/x.jpg')");

    openAndCopy();

    ASSERT_TRUE(allBound());
    auto& db = *data().StockDatabase;
    EXPECT_TRUE(db.columns("Images").contains("Comments"));
    EXPECT_FALSE(db.columns("Images").contains("Comment"));
    // The rename keeps the data: 'Best side' can be read under the new name.
    EXPECT_EQ(db.scalar("SELECT Comments FROM Images").toString(), "Best side");

    // A second open finds nothing to rename.
    Close_Databases(host);
    openAndCopy();
    EXPECT_TRUE(data().StockDatabase->columns("Images").contains("Comments"));
}

TEST_F(OpenDatabase, IdentifierLabelsOfTheOptionsSectionMoveToTheTypeOnce)
{
    registerType("Rabbits");
    // Older placement of the labels under the options section. The open moves them to the type's
    // own section and deletes them from the options.
    put("Rabbits\\Options", "Id", "Tattoo");
    put("Rabbits\\Options", "Id2", "Ring");
    put("Rabbits\\Options", "Id3", "");

    openAndCopy();
    EXPECT_EQ(QStringList({app().IdLabel1, app().IdLabel2, app().IdLabel3}), QStringList({"Tattoo", "Ring", ""}));
    EXPECT_EQ(get("Rabbits", "Id"), "Tattoo");
    EXPECT_EQ(get("Rabbits", "Id2"), "Ring");
    // An empty Id3 is moved as an empty value and is not dropped.
    EXPECT_EQ(get("Rabbits", "Id3"), "");
    for (const char* key : {"Id", "Id2", "Id3"})
        EXPECT_EQ(get("Rabbits\\Options", key), "<absent>") << key;

    // A second open moves nothing and reads the labels where they now lie.
    Close_Databases(host);
    // The second open reads Id2 from the type's section, so the changed "Ring No" shows.
    put("Rabbits", "Id2", "Ring No");
    openAndCopy();
    EXPECT_EQ(app().IdLabel2, "Ring No");
}

TEST_F(OpenDatabase, CloseReleasesEverythingAndDoesNothingWhenNothingIsOpen)
{
    // With nothing open, closing makes no host call.
    Close_Databases(host);
    EXPECT_TRUE(host.calls.isEmpty());

    registerType("Rabbits");
    openAndCopy();
    ASSERT_TRUE(allBound());
    // Set to true to show that closing clears it.
    app().RepositionEnabled = true;
    host.calls.clear();

    Close_Databases(host);
    // Closing an open database makes only the unbinding call.
    EXPECT_EQ(host.calls, QStringList{"Unbind"});
    EXPECT_FALSE(app().RepositionEnabled);
    EXPECT_TRUE(noneBound());
    EXPECT_FALSE(data().isOpen());

    host.calls.clear();
    Close_Databases(host);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(OpenDatabase, BoundControlsReadTheOpenFile)
{
    registerType("Rabbits");
    alter("Rabbits", "INSERT INTO Stock (Name, Sex) VALUES ('Bella', 'Doe')");
    alter("Rabbits", "INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (1, 2, 3, 4)");
    openAndCopy();

    auto& util = data().StockUtil.recordset();
    // Looks up animal 1, the first row inserted, through the NumberKey index.
    util.setIndex("NumberKey");
    util.seek("=", 1);
    ASSERT_FALSE(util.noMatch());
    EXPECT_EQ(util.field("Name").toString(), "Bella");
    auto& genes = data().DbGene.recordset();
    genes.setIndex("PrimaryKey");
    // Looks up the gene row by its two key values, StockNo 1 and Id 2.
    genes.seek("=", 1, 2);
    ASSERT_FALSE(genes.noMatch());
    EXPECT_EQ(genes.field("allele2").toInt(), 4);
    EXPECT_EQ(data().StockDatabase->scalar("SELECT count(*) FROM Stock").toInt(), 1);
}

// ---- points system and genetics switches ----------------------------------

struct PointsCase {
    const char* type;
    // The three setting fields are each left out of the options section when null; the last three
    // fields give the expected result.
    const char* pointsSystem;  // nullptr: absent
    const char* pointsName;
    const char* maxPoints;
    bool on;
    const char* name;
    int max;
};

TEST_F(OpenDatabase, PointsSystemOfTheOpenType)
{
    // Rabbits with nothing set gets Stars with 5 points, but "rabbits" in lower case and Cavies
    // get nothing. "0" turns points off even with a name and a maximum. A MaxPoints of "" reads as
    // 0 and "12_" as 12, while "2" is off.
    const PointsCase cases[] = {
        {"Rabbits", nullptr, nullptr, nullptr, true, "Stars", 5},
        {"rabbits", nullptr, nullptr, nullptr, false, "", 0},
        {"Cavies", nullptr, nullptr, nullptr, false, "", 0},
        {"Rabbits", "0", "Stars", "5", false, "", 0},
        {"Cavies", "1", "Points", "", true, "Points", 0},
        {"Cavies", "1", "Points", "12_", true, "Points", 12},
        {"Rabbits", "2", "Points", "3", false, "", 0},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.type, c.pointsSystem ? c.pointsSystem : "-",
                                             c.maxPoints ? c.maxPoints : "-").toStdString());
        resetAppState();
        // Deletes the whole options section, so only the keys this case writes exist.
        settings::DeleteSetting("Vantor", QString(c.type) + "\\Options");
        app().CurrentDatabase = c.type;
        app().OptionsSection = QString(c.type) + "\\Options";
        // Stale values opposite to the expected ones, so every result checked must have been
        // written by the load.
        app().PointsOn = !c.on;
        app().PointsName = "stale";
        app().MaxPoints = 99;
        if (c.pointsSystem)
            put(app().OptionsSection, "PointsSystem", c.pointsSystem);
        if (c.pointsName)
            put(app().OptionsSection, "PointsName", c.pointsName);
        if (c.maxPoints)
            put(app().OptionsSection, "MaxPoints", c.maxPoints);

        Load_Points_System();

        EXPECT_EQ(app().PointsOn, c.on);
        EXPECT_EQ(app().PointsName, c.name);
        EXPECT_EQ(app().MaxPoints, c.max);
        // The never-set default is never saved.
        if (!c.pointsSystem) {
            EXPECT_EQ(get(app().OptionsSection, "PointsSystem"), "<absent>");
        }
    }
}

struct GeneticsCase {
    const char* genetics;      // nullptr: absent
    const char* geneticsFile;  // nullptr: absent
    bool fileInstalled;
    bool on;
    const char* savedGenetics;  // what "Genetics" holds afterwards
};

TEST_F(OpenDatabase, GeneticsSwitchesOfTheOpenType)
{
    // With nothing set and the file installed, genetics turns on and saves "1" and GeneticsFile
    // "Rabbits". Without the file nothing is saved. "0" stays off, and "1" with an empty
    // GeneticsFile and no file is off. "1" with "Lops" turns on.
    const GeneticsCase cases[] = {
        {nullptr, nullptr, true, true, "1"},
        {nullptr, nullptr, false, false, "<absent>"},
        {"0", nullptr, true, false, "0"},
        {"1", "", false, false, "1"},
        {"1", "Lops", false, true, "1"},
    };
    for (const GeneticsCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.genetics ? c.genetics : "-", c.geneticsFile ? c.geneticsFile : "-")
                         .arg(c.fileInstalled)
                         .toStdString());
        settings::DeleteSetting("Vantor", "Rabbits\\Options");
        app().CurrentDatabase = "Rabbits";
        app().OptionsSection = "Rabbits\\Options";
        // The file looked for is "<type> Genetics.Gen" in the resource folder.
        const QString genFile = QDir(app().ResourceFolder).filePath("Rabbits Genetics.Gen");
        QFile::remove(genFile);
        if (c.fileInstalled) {
            // Opening for writing creates an empty file, which is enough for the check.
            QFile f(genFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (c.genetics)
            put("Rabbits\\Options", "Genetics", c.genetics);
        if (c.geneticsFile)
            put("Rabbits\\Options", "GeneticsFile", c.geneticsFile);
        // Preset to the opposite, so the check fails if the load does not set the genetics
        // buttons.
        host.geneticsButtons = !c.on;

        Load_Genetics_Options(host);

        EXPECT_EQ(app().GeneticsOn, c.on);
        EXPECT_EQ(host.geneticsButtons, c.on);
        EXPECT_EQ(get("Rabbits\\Options", "Genetics"), c.savedGenetics);
        if (!c.genetics && c.fileInstalled) {
            EXPECT_EQ(get("Rabbits\\Options", "GeneticsFile"), "Rabbits");
        }
        if (c.on) {
            EXPECT_EQ(app().GeneticsFile, c.geneticsFile ? c.geneticsFile : "Rabbits");
        }
    }
}

TEST_F(OpenDatabase, GeneticsFileNameMustMatchExactly)
{
    app().CurrentDatabase = "Rabbits";
    app().OptionsSection = "Rabbits\\Options";
    // The same name in lower case is not accepted. Genetics stays off, and nothing is saved.
    QFile f(QDir(app().ResourceFolder).filePath("rabbits genetics.gen"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Load_Genetics_Options(host);
    EXPECT_FALSE(app().GeneticsOn);
    EXPECT_EQ(get("Rabbits\\Options", "Genetics"), "<absent>");
}

TEST_F(OpenDatabase, GeneticsModeAndColourMatching)
{
    app().CurrentDatabase = "Rabbits";
    app().OptionsSection = "Rabbits\\Options";
    // With no settings, the mode is advanced and MatchColour is 0.
    Load_Genetics_Options(host);
    EXPECT_TRUE(app().GeneticsAdvanced);
    EXPECT_EQ(app().MatchColour, 0);

    // The text "False" reads as false for the advanced switch.
    put("Rabbits\\Options", "GeneticsAdv", "False");
    put("Rabbits\\Options", "MatchColour", "1");
    Load_Genetics_Options(host);
    EXPECT_FALSE(app().GeneticsAdvanced);
    EXPECT_EQ(app().MatchColour, 1);
}

}  // namespace
}  // namespace vantor::shell
