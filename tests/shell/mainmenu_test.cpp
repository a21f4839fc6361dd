// Main-menu commands: each reaches its window through the launcher with the
// busy state and the return to the main menu; File commands close and reopen
// the database around their window; help opens the page of the current
// context; and the main window's panel switching and menu enabling.

#include "foundation/AppState.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/WindowLauncher.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::shell;

namespace {

// Records what the commands ask of the main window; windows shown through
// the scripted launcher are logged in the same list as "show <name>".
struct RecordingHost : MainMenuHost {
    // Every expectation compares against this one list, so its order is the order in which a
    // command called the host; windows shown through the scripted launcher land here too.
    QStringList log;
    // What Ensure_Genetics_Loaded reports; set to false to take the path where the genetics window
    // is never shown.
    bool geneticsLoads = true;
    // The value Help_Context returns, so the help test can choose the context a command sees;
    // reading it adds nothing to the log.
    int context = 10;

    void Leave_Main_Menu() override { log << "Leave_Main_Menu"; }
    void Show_Main_Menu() override { log << "Show_Main_Menu"; }
    // Logged as "busy" or "enable", so a test can see the main window disabled before a window and
    // enabled after it, including when the window ends early or throws.
    void Set_Form_Enabled(bool enabled) override { log << (enabled ? "enable" : "busy"); }
    // Windows launched in these tests get a null parent.
    QWidget* Launch_Parent() override { return nullptr; }
    bool Ensure_Genetics_Loaded() override
    {
        log << "Ensure_Genetics_Loaded";
        return geneticsLoads;
    }
    void Fill_Sire_Lists() override { log << "Fill_Sire_Lists"; }
    void Fill_Dam_Lists() override { log << "Fill_Dam_Lists"; }
    void Close_Databases() override { log << "Close_Databases"; }
    void Open_Livestock_Database() override { log << "Open_Livestock_Database"; }
    void Apply_Options() override { log << "Apply_Options"; }
    void Select_Livestock_Type() override { log << "Select_Livestock_Type"; }
    int Help_Context() const override { return context; }
    // Both Cancel and Exit end here, which is why OtherMenuCommands expects two Unload_Form
    // entries.
    void Unload_Form() override { log << "Unload_Form"; }
};

// Each test gets a fresh host and scripted launcher; the launcher's replies decide how far a
// command runs.
class MainMenuTest : public ::testing::Test {
protected:
    RecordingHost host;
    test::ScriptedWindowLauncher launcher;
    // Every window the commands here open. SetUp scripts each one to log "show <name>" and return
    // Accepted, so a command runs its whole path unless a test scripts that window again.
    // "fmAbout" keeps its lower-case f because it must match the name the launcher is asked for.
    QStringList names = {"FmArchive", "FmGenCheck", "FmGenetics", "FmLabels", "FmBulkDiary", "FmReports",
                         "FmTestMate", "FmRegister", "FmDatabaseUtil", "FmImpExp", "FmOptions", "fmAbout"};

    void SetUp() override
    {
        // Resetting in both SetUp and TearDown keeps app() fields, such as RegisterMode, from
        // passing between tests.
        resetAppState();
        for (const QString& n : names)
            launcher.onShow(n, [this, n](QDialog*) {
                host.log << "show " + n;
                return int(QDialog::Accepted);
            });
    }
    void TearDown() override
    {
        resetAppState();
        // Clears the ending flag that noteProgramEnding sets, so later tests run their commands to
        // the end.
        ui::resetProgramEnd();
    }
};

}  // namespace

// The program's end begins while a command's window is up (a signal closes
// it): the command goes no further, neither back to the main menu nor to
// the register opened again, and the window is made usable again.
TEST_F(MainMenuTest, AWindowClosedByTheEndEndsItsCommand)
{
    // The window whose handler is replaced, the command to run, and the whole log expected up to
    // the point where the end stops it.
    struct Case {
        const char* window;
        std::function<void(MainMenuHost&)> command;
        QStringList log;
    };
    // Compared with the normal paths: Archive stops before the list refills and Show_Main_Menu,
    // Utilities before Open_Livestock_Database, Options before Apply_Options, and Genetics before
    // Show_Main_Menu. Where a case went busy, "enable" still follows.
    const Case cases[] = {
        {"FmArchive", MainMenu::CmdArchive_Click, {"Leave_Main_Menu", "busy", "show FmArchive", "enable"}},
        {"FmDatabaseUtil", MainMenu::Utilities_Click, {"Close_Databases", "show FmDatabaseUtil"}},
        {"FmOptions", MainMenu::Options_Click, {"show FmOptions"}},
        {"FmGenetics", MainMenu::CmdGenetic_Click,
         {"Leave_Main_Menu", "Ensure_Genetics_Loaded", "busy", "show FmGenetics", "enable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // The previous case's handler set the ending flag, so it is cleared before each case.
        ui::resetProgramEnd();
        host.log.clear();
        // Replaces the SetUp handler for this window only. It marks the program as ending from
        // inside the window, then returns Rejected, as a window closed by the end would.
        launcher.onShow(c.window, [this, name = QString(c.window)](QDialog*) {
            host.log << "show " + name;
            ui::noteProgramEnding();
            return int(QDialog::Rejected);
        });
        // The static command functions convert to std::function, and the host is passed as its
        // MainMenuHost base.
        c.command(host);
        EXPECT_EQ(host.log, c.log);
    }
}

TEST_F(MainMenuTest, WindowCommandsFollowThePattern)
{
    struct Case {
        void (*command)(MainMenuHost&);
        QString window;
    };
    const Case cases[] = {
        {MainMenu::CmdLabels_Click, "FmLabels"},
        {MainMenu::CmdMassDiary_Click, "FmBulkDiary"},
        {MainMenu::CmdReports_Click, "FmReports"},
        {MainMenu::CmdTestMate_Click, "FmTestMate"},
    };
    for (const Case& c : cases) {
        host.log.clear();
        c.command(host);
        // The main menu returns before the form is enabled again; both come after the window.
        EXPECT_EQ(host.log, QStringList({"Leave_Main_Menu", "busy", "show " + c.window, "Show_Main_Menu", "enable"}))
            << c.window.toStdString();
    }
}

TEST_F(MainMenuTest, AutoArchiveRefillsTheParentListsBeforeTheMainMenu)
{
    MainMenu::CmdArchive_Click(host);
    // The sire and dam lists are refilled after the window and before the main menu returns.
    EXPECT_EQ(host.log, QStringList({"Leave_Main_Menu", "busy", "show FmArchive", "Fill_Sire_Lists",
                                     "Fill_Dam_Lists", "Show_Main_Menu", "enable"}));
}

TEST_F(MainMenuTest, AutoCheckStaysOnTheMainMenu)
{
    MainMenu::CmdAutoGenetics_Click(host);
    // Auto Check neither leaves nor returns to the main menu; it only goes busy around its window.
    EXPECT_EQ(host.log, QStringList({"busy", "show FmGenCheck", "enable"}));
}

TEST_F(MainMenuTest, GeneticsOpensOnlyWhenTheDefinitionsLoad)
{
    MainMenu::CmdGenetic_Click(host);
    // The definitions load after leaving the main menu and before going busy.
    EXPECT_EQ(host.log, QStringList({"Leave_Main_Menu", "Ensure_Genetics_Loaded", "busy", "show FmGenetics",
                                     "Show_Main_Menu", "enable"}));

    host.log.clear();
    host.geneticsLoads = false;
    MainMenu::CmdGenetic_Click(host);
    // When loading fails, the command goes straight back to the main menu: no busy state, no
    // enabling, and no window.
    EXPECT_EQ(host.log, QStringList({"Leave_Main_Menu", "Ensure_Genetics_Loaded", "Show_Main_Menu"}));
}

TEST_F(MainMenuTest, AWindowThatFailsLeavesTheMainWindowUsable)
{
    // Logs the show and then throws, as a window that fails while open would.
    launcher.onShow("FmReports", [this](QDialog*) -> int {
        host.log << "show FmReports";
        throw std::runtime_error("report failed");
    });
    // The exception leaves the command, yet the last log entry is still "enable", so enabling also
    // happens on the way out of a throw.
    EXPECT_THROW(MainMenu::CmdReports_Click(host), std::runtime_error);
    EXPECT_EQ(host.log.last(), QString("enable"));
}

TEST_F(MainMenuTest, FileCommandsReopenTheDatabaseAroundTheirWindow)
{
    struct Case {
        void (*command)(MainMenuHost&);
        QString window;
    };
    const Case cases[] = {
        {MainMenu::mnuRegister_Click, "FmRegister"},
        {MainMenu::Utilities_Click, "FmDatabaseUtil"},
        {MainMenu::mnuImpExp_Click, "FmImpExp"},
    };
    // A handler of these windows could report Rejected, but the SetUp handlers all accept, so the
    // database is reopened after each one.
    for (const Case& c : cases) {
        host.log.clear();
        c.command(host);
        // Neither busy nor leaving the main menu: the open does both itself.
        EXPECT_EQ(host.log, QStringList({"Close_Databases", "show " + c.window, "Open_Livestock_Database"}))
            << c.window.toStdString();
    }
    // After the three commands RegisterMode reads 1. The next test shows that Register_Database on
    // its own leaves the mode as the caller set it.
    EXPECT_EQ(app().RegisterMode, 1);
}

TEST_F(MainMenuTest, RegisterDatabaseKeepsTheCallersMode)
{
    // The caller sets 0 first; if Register_Database changed the mode, this expectation would catch
    // it.
    app().RegisterMode = 0;
    MainMenu::Register_Database(host);
    EXPECT_EQ(app().RegisterMode, 0);
    // The launcher lists the names of the windows asked for, in order; here exactly one.
    EXPECT_EQ(launcher.launched(), QStringList({"FmRegister"}));
}

TEST_F(MainMenuTest, OptionsAreAppliedAfterTheOptionsWindow)
{
    // The Rejected reply shows that Apply_Options runs whatever the window returns.
    launcher.onShow("FmOptions", [this](QDialog*) {
        host.log << "show FmOptions";
        return int(QDialog::Rejected);  // Cancel too
    });
    MainMenu::Options_Click(host);
    EXPECT_EQ(host.log, QStringList({"show FmOptions", "Apply_Options"}));
}

TEST_F(MainMenuTest, OtherMenuCommands)
{
    MainMenu::AboutVantor_Click(host);
    MainMenu::Sel_Database_Click(host);
    MainMenu::CmdCancel_Click(host);
    MainMenu::Exit_Click(host);
    // About shows its window, Select asks the host for a livestock type, and both Cancel and Exit
    // unload the form, all without leaving the main menu.
    EXPECT_EQ(host.log, QStringList({"show fmAbout", "Select_Livestock_Type", "Unload_Form", "Unload_Form"}));

    // Printer set-up is the print dialog, on the main menu and elsewhere.
    host.log.clear();
    // The dialog service is scripted to cancel. The printer command must make exactly one request,
    // of kind Printer, and call nothing on the host.
    test::ScriptedDialogService dialogs;
    dialogs.cancel();
    MainMenu::MnuPrinter_Click(host);
    dialogs.verify();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, test::ScriptedDialogService::Kind::Printer);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(MainMenuTest, HelpOpensTheCurrentContextOrTheContents)
{
    // Records each help page shown, in order, with its page name and context.
    test::ScriptedHelpService help;
    host.context = 10;
    MainMenu::MnuVantor_Help_Click(host);
    host.context = 130;
    MainMenu::MnuVantor_Help_Click(host);
    // Contents is shown with context 0 even though the host now reports 130, so 0 here stands for
    // the contents.
    MainMenu::mnuContents_Click(host);
    ASSERT_EQ(help.shown().size(), 3u);
    EXPECT_EQ(help.shown()[0].page, QString("Helpfile.hlp"));
    EXPECT_EQ(help.shown()[0].context, 10);
    EXPECT_EQ(help.shown()[1].context, 130);
    EXPECT_EQ(help.shown()[2].context, 0);
}

// ---- on the main window --------------------------------------------------------------

class FmStockMenuTest : public ::testing::Test {
protected:
    // A fresh folder for settings, so what FmStock reads or saves never touches a real
    // configuration. TearDown points settings back to an empty path.
    QTemporaryDir tmp;
    void SetUp() override
    {
        settings::setConfigHome(tmp.path());
        resetAppState();
    }
    void TearDown() override
    {
        settings::setConfigHome(QString());
        resetAppState();
    }
};

TEST_F(FmStockMenuTest, MainMenuPanelHasItsButtonsAndMenus)
{
    FmStock w;
    FrmControl* m = w.frmControl();
    // Each button with its caption, where & marks the mnemonic letter, and its tool tip.
    const std::vector<std::tuple<QAbstractButton*, QString, QString>> buttons = {
        {m->CmdNew, "&New Animal", "Enter details of new animal"},
        {m->CMdNewLit, "New &Litter", "Enter details of new offspring"},
        {m->CmdMassDiary, "&Diary", "Enter Diary Entry for a number of animals"},
        {m->CmdBrowse, "&Browse", "Browse Livestock in alphabetic order"},
        {m->CmdSearch, "&Search", "Search for animals"},
        {m->CmdGenetic, "&Genetics", "Genetics functions"},
        {m->CmdTestMate, "&Test Mate", "Produce Pedigree for a Test Mating"},
        {m->CmdLabels, "Lab&els", "Print hutch/cage Labels"},
        {m->CmdReports, "&Reports", "Report Options"},
        {m->CmdArchive, "&Auto Archive", "Automatically Archive according to Status"},
        {m->CmdAutoGenetics, "Auto &Check",
         "Automatically Check Genetics of Entire Database and Update if Applicable"},
        {m->CmdCancel, "E&xit", "Exit Vantor"},
    };
    for (const auto& [b, caption, tip] : buttons) {
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->toolTip(), tip);
    }
    // The whole-register check sits beside Auto Archive, inside its group,
    // and is usable exactly while genetics is on.
    EXPECT_FALSE(m->CmdAutoGenetics->isHidden());
    EXPECT_EQ(m->CmdAutoGenetics->parentWidget(), m->FraUtility);
    // Lying inside the group's rectangle and starting past Auto Archive's right edge places the
    // button beside Auto Archive, within FraUtility.
    EXPECT_TRUE(m->FraUtility->rect().contains(m->CmdAutoGenetics->geometry()));
    EXPECT_GT(m->CmdAutoGenetics->x(), m->CmdArchive->geometry().right());
    // A new window starts with genetics off. Enable_Genetics_Buttons switches both buttons
    // together, in either direction.
    EXPECT_FALSE(m->CmdGenetic->isEnabled());  // genetics off
    EXPECT_FALSE(m->CmdAutoGenetics->isEnabled());
    w.Enable_Genetics_Buttons(true);
    EXPECT_TRUE(m->CmdGenetic->isEnabled());
    EXPECT_TRUE(m->CmdAutoGenetics->isEnabled());
    w.Enable_Genetics_Buttons(false);
    EXPECT_FALSE(m->CmdAutoGenetics->isEnabled());

    QStringList file;
    // Separators are written as "-", so the grouping of the entries is checked along with their
    // order.
    for (QAction* a : w.File->actions())
        file << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(file, QStringList({"&Select Type of Livestock", "-", "&Options", "-", "&Register Database",
                                 "Database &Utilities", "-", "Printer Set&up", "-", "Import/Export Database(s)",
                                 "-", "E&xit"}));
    QStringList filter;
    for (QAction* a : w.BrowseFilterMenu->actions())
        filter << a->text();
    EXPECT_EQ(filter, QStringList({"&Archived Only", "&Unarchived Only", "&Male Only", "&Female Only"}));
    QStringList help;
    for (QAction* a : w.mnuHelp->actions())
        help << (a->isSeparator() ? QString("-") : a->text());
    // The trailing space is part of the help entry's caption as built.
    EXPECT_EQ(help, QStringList({"Vantor Livestock Management &Help ", "-", "&Contents and Index", "-",
                                 "&About Vantor Livestock Management System"}));
    EXPECT_EQ(w.MnuVantor_Help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(w.windowTitle(), QString("Vantor"));
}

TEST_F(FmStockMenuTest, FileEntriesFollowTheMainMenu)
{
    FmStock w;
    struct Case {
        int lastTypeIndex;
        bool selectEnabled;
    };
    // Show_Main_Menu enables Select Type when LastTypeIndex is -1 or 1, and disables it when it is
    // 0.
    for (const Case& c : {Case{-1, true}, Case{0, false}, Case{1, true}}) {
        w.LastTypeIndex = c.lastTypeIndex;
        // This state is set on each pass so the resets made by Show_Main_Menu show: browsing off,
        // the status hint cleared, help context back to 10, the main-menu panel current, and
        // CmdCancel as the cancel button.
        w.Record()->State().BrowseActive = true;
        w.Set_Status_Hint("Enter Date Of Birth");
        w.Set_Help_Context(30);
        w.Show_Main_Menu();
        EXPECT_EQ(w.Sel_Database->isEnabled(), c.selectEnabled) << c.lastTypeIndex;
        EXPECT_TRUE(w.mnuRegister->isEnabled());
        EXPECT_TRUE(w.Utilities->isEnabled());
        EXPECT_FALSE(w.Record()->State().BrowseActive);
        EXPECT_TRUE(w.Status_Hint().isEmpty());
        EXPECT_EQ(w.Help_Context(), 10);
        EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelMainMenu));
        EXPECT_EQ(w.Cancel_Button(), w.frmControl()->CmdCancel);

        // Leaving the main menu disables Select, Register and Utilities. Options, Printer,
        // Import/Export and Exit stay usable.
        w.Leave_Main_Menu();
        EXPECT_FALSE(w.Sel_Database->isEnabled());
        EXPECT_FALSE(w.mnuRegister->isEnabled());
        EXPECT_FALSE(w.Utilities->isEnabled());
        EXPECT_TRUE(w.Options->isEnabled());
        EXPECT_TRUE(w.MnuPrinter->isEnabled());
        EXPECT_TRUE(w.mnuImpExp->isEnabled());
        EXPECT_TRUE(w.Exit->isEnabled());
    }
}

TEST_F(FmStockMenuTest, ClickedCommandReturnsToTheMainMenuWithTheLaunchersMessage)
{
    // Passing nullptr puts back the real launcher and returns the one installed before, which is
    // restored at the end of the test.
    ui::WindowLauncher* previous = ui::WindowLauncher::install(nullptr);  // the real launcher
    test::ScriptedMessageService msgs;
    // With the real launcher, clicking Labels shows this OK-only message titled "Vantor" instead
    // of a window.
    msgs.expect("Hutch Labels is not available in this version.", ui::vbOKOnly, "Vantor");
    {
        FmStock w;
        // LastTypeIndex 1 is a value for which Show_Main_Menu enables Select Type, so the checks
        // below expect it enabled after the return.
        w.LastTypeIndex = 1;
        w.show();
        QTest::mouseClick(w.frmControl()->CmdLabels, Qt::LeftButton);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelMainMenu));
        EXPECT_TRUE(w.mnuRegister->isEnabled());
        EXPECT_TRUE(w.Utilities->isEnabled());
        EXPECT_TRUE(w.Sel_Database->isEnabled());

        // A panel command runs the command set for it.
        int search = 0;
        // Set_Command binds a callback to the button with that name; one click must run it exactly
        // once.
        w.Set_Command("CmdSearch", [&] { ++search; });
        QTest::mouseClick(w.frmControl()->CmdSearch, Qt::LeftButton);
        EXPECT_EQ(search, 1);
    }
    // Checked after the window is destroyed, so the message must have been shown during the click.
    msgs.verify();
    ui::WindowLauncher::install(previous);
}

TEST_F(FmStockMenuTest, HelpKeyOpensTheCurrentContext)
{
    test::ScriptedHelpService help;
    FmStock w;
    w.show();
    w.activateWindow();
    // The first trigger uses context 10, which a new window has before any panel sets another.
    w.MnuVantor_Help->trigger();
    w.Set_Help_Context(130);
    w.MnuVantor_Help->trigger();
    w.mnuContents->trigger();
    ASSERT_EQ(help.shown().size(), 3u);
    EXPECT_EQ(help.shown()[0].context, 10);
    EXPECT_EQ(help.shown()[1].context, 130);
    EXPECT_EQ(help.shown()[2].context, 0);
}

TEST_F(FmStockMenuTest, PanelsSwitchAndAcceptTheirWidgets)
{
    FmStock w;
    // Panels 1 to 4 each have a widget, and Show_Panel makes each of them current in turn.
    for (int p = 1; p <= 4; ++p) {
        ASSERT_NE(w.Panel_Widget(p), nullptr);
        w.Show_Panel(p);
        EXPECT_EQ(w.Current_Panel(), p);
    }
    QStringList names;
    // Panel 0 is the main-menu panel, FrmControl.
    for (int p = 0; p <= 4; ++p)
        names << w.Panel_Widget(p)->objectName();
    EXPECT_EQ(names, QStringList({"FrmControl", "frmStock", "SearchPanel", "SearchResultsPanel", "LitterPanel"}));
    // Panels 2 to 4 are containers that hold their forms as children.
    EXPECT_NE(w.Panel_Widget(2)->findChild<QWidget*>("FrmSearch"), nullptr);
    EXPECT_NE(w.Panel_Widget(3)->findChild<QWidget*>("FrmSearchRes"), nullptr);
    EXPECT_NE(w.Panel_Widget(4)->findChild<QWidget*>("FrmNewLit"), nullptr);

    // The record panel is the register's own.
    EXPECT_EQ(w.Panel_Widget(1), w.Record());

    // A subsystem plugs in its search panel while it is shown.
    w.Show_Panel(2);
    auto* search = new QLabel("search");
    // Replacing the widget of the panel being shown keeps that panel current.
    w.Set_Panel_Widget(2, search);
    EXPECT_EQ(w.Panel_Widget(2), search);
    EXPECT_EQ(w.Current_Panel(), 2);
    // Panel 1 is shown before connecting, so the next Show_Panel(1) repeats the current panel.
    w.Show_Panel(1);
    int shown = 0;
    QObject::connect(&w, &FmStock::panelShown, [&](int) { ++shown; });
    w.Show_Panel(1);  // already showing: nothing happens
    EXPECT_EQ(shown, 0);
    w.Show_Panel(3);
    // panelShown fires once, and only on a real change of panel.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w.Current_Panel(), 3);
    w.Show_Panel(7);  // no such panel: none shows
    EXPECT_EQ(w.Current_Panel(), -1);
}

TEST_F(FmStockMenuTest, EscapePressesTheCancelButton)
{
    FmStock w;
    w.show();
    // Made the active window so the Escape key events reach it.
    QApplication::setActiveWindow(&w);
    int exits = 0;
    // A child of the panel-2 widget, so it is shown with that panel and is destroyed with it.
    auto* back = new QPushButton("&Back", w.Panel_Widget(2));
    QObject::connect(back, &QPushButton::clicked, [&] { ++exits; });
    w.Show_Panel(2);
    // Escape clicks the button set here; after nullptr is set, Escape clicks nothing, so the count
    // stays at 1.
    w.Set_Cancel_Button(back);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    w.Set_Cancel_Button(nullptr);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
}
