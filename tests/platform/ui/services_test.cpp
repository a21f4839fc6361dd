/*
 * Tests the window services: the busy state that disables a form under a wait cursor, the
 * replaceable clock and exit, the registry that builds and runs windows modally, and the help page
 * addresses. Each test-double service replaces the real one while it lives. WindowRegistry and
 * DesktopHelpService's resource folder are shared static state, so every test that changes them
 * restores them before it ends.
 */
#include "platform/ui/AppExit.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/VbError.h"
#include "platform/ui/WindowLauncher.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::ui;
using namespace vantor::test;

TEST(BusyState, DisablesWithWaitCursorAndRestores)
{
    QWidget form;
    // Disabling the form also sets an application-wide wait cursor.
    MStock::Set_Form_Enabled(&form, false);
    EXPECT_FALSE(form.isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    MStock::Set_Form_Enabled(&form, false);  // twice busy, once back
    MStock::Set_Form_Enabled(&form, true);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyState, GuardEnablesTheFormEvenWhenAnErrorLeavesTheScope)
{
    QWidget form;
    try {
        // The guard's destructor runs during unwinding, which re-enables the form and drops the
        // cursor.
        BusyGuard busy(&form);
        EXPECT_FALSE(form.isEnabled());
        throw VbError(3021, "No current record.");
    } catch (const VbError& e) {
        EXPECT_EQ(e.number, 3021);
    }
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Clock, FixedClockIsUsedWhileInstalled)
{
    {
        // While installed, Today() and Now() read this fixed time, and set() moves it.
        FixedClock clock(QDate(2024, 2, 29));
        EXPECT_EQ(Today(), QDate(2024, 2, 29));
        clock.set(QDateTime(QDate(2025, 1, 1), QTime(8, 30)));
        EXPECT_EQ(Now(), QDateTime(QDate(2025, 1, 1), QTime(8, 30)));
    }
    // Once the fixed clock goes, Now() follows the real clock again, checked within five seconds.
    EXPECT_LE(qAbs(Now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(AppExit, ScriptedExitThrowsWithTheCode)
{
    // While it lives, EndProgram throws AppExitCalled with the code instead of ending the process,
    // and counts the calls.
    ScriptedAppExit exit;
    try {
        EndProgram(3);
        FAIL() << "EndProgram returned";
    } catch (const AppExitCalled& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(exit.calls(), 1);
}

namespace {
// Its own type lets the tests find the launched window with dynamic_cast.
class TestWindow : public QDialog {
public:
    using QDialog::QDialog;
};
}  // namespace

TEST(WindowLauncher, UnregisteredWindowSaysItIsNotAvailable)
{
    // A name declared without a factory only gives a caption for the not-available message.
    WindowRegistry::declare("FmTestUnbuilt", "Stud Statistics");
    ScriptedMessageService msgs;
    msgs.expect("Stud Statistics is not available in this version.", vbOKOnly, "Vantor");
    EXPECT_EQ(ShowModal("FmTestUnbuilt"), QDialog::Rejected);
    WindowRegistry::remove("FmTestUnbuilt");
}

TEST(WindowLauncher, RegisteredWindowRunsModallyAndGivesItsResult)
{
    // The factory is given the parent passed to ShowModal.
    WindowRegistry::add("FmTestWindow", "Test", [](QWidget* p) { return new TestWindow(p); });
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<TestWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // The value passed to done() is what ShowModal returns.
        w->done(7);
    });
    EXPECT_EQ(ShowModal("FmTestWindow"), 7);
    WindowRegistry::remove("FmTestWindow");
}

TEST(WindowLauncher, WindowOverABusyParentTakesInput)
{
    WindowRegistry::add("FmTestWindow", "Test", [](QWidget* p) { return new TestWindow(p); });
    QWidget parent;
    // The window must take input even though its parent is disabled, and the parent stays disabled
    // afterwards.
    BusyGuard busy(&parent);
    bool enabled = false;
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<TestWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        enabled = w->isEnabled();
        w->done(1);
    });
    EXPECT_EQ(ShowModal("FmTestWindow", &parent), 1);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(parent.isEnabled());
    WindowRegistry::remove("FmTestWindow");
}

TEST(WindowLauncher, ScriptedLauncherRecordsAndRunsTheHandlerInsteadOfExec)
{
    WindowRegistry::add("FmTestWindow", "Test", [](QWidget* p) { return new TestWindow(p); });
    ScriptedWindowLauncher launcher;
    bool madeTheWindow = false;
    // The handler gets the built window and its return stands in for exec's result.
    launcher.onShow("FmTestWindow", [&](QDialog* w) {
        madeTheWindow = dynamic_cast<TestWindow*>(w) != nullptr;
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ShowModal("FmTestWindow"), QDialog::Accepted);
    EXPECT_TRUE(madeTheWindow);
    // Unregistered names are still recorded, and no box is asked for them.
    EXPECT_EQ(ShowModal("FmNotRegistered"), QDialog::Rejected);  // no handler, no message
    TestWindow own;
    // The overload that takes an existing window is recorded under the given name.
    EXPECT_EQ(ShowModal("FmOwn", own), QDialog::Rejected);
    EXPECT_EQ(launcher.launched(), QStringList({"FmTestWindow", "FmNotRegistered", "FmOwn"}));
    WindowRegistry::remove("FmTestWindow");
}

TEST(Help, PageAddressKeepsToTheHelpFolder)
{
    struct Case {
        const char* page;
        int context;
        const char* url;
    } cases[] = {
        {"Helpfile.hlp", 10, "file:///res/help/Helpfile.html#10"},
        {"Helpfile", 0, "file:///res/help/Helpfile.html"},
        {"C:\\Program Files\\x\\Helpfile.hlp", 130, "file:///res/help/Helpfile.html#130"},
        {"../../etc/passwd", 1, "file:///res/help/passwd.html#1"},
        {"", 1, "file:///res/help/Helpfile.html#1"},
    };
    // Only the file name is kept: folders, drive letters and "../" are dropped, the extension
    // becomes .html, and an empty page means Helpfile. The context is added as a fragment only
    // when it is nonzero, so "../../etc/passwd" with 1 gives /res/help/passwd.html#1.
    for (const Case& c : cases)
        EXPECT_EQ(helpUrl("/res", c.page, c.context).toString().toStdString(), c.url) << c.page;
}

TEST(Help, MissingPageIsReportedNotOpened)
{
    QTemporaryDir dir;
    // An empty temporary folder, so the page file does not exist.
    DesktopHelpService::setResourceFolder(dir.path());
    EXPECT_FALSE(DesktopHelpService().showHelp("Helpfile.hlp", 10));
    DesktopHelpService::setResourceFolder({});
}

TEST(Help, PageThatCannotBeOpenedIsReportedWithItsPath)
{
    QTemporaryDir dir;
    DesktopHelpService::setResourceFolder(dir.path());
    ScriptedHelpService help;
    // Makes showHelp fail, so Show_Help must tell the user.
    help.result = false;  // no page, or no browser to show it
    ScriptedMessageService msgs;
    ScriptedMessageService::Box box;
    // The box must contain the page's full path in native separators.
    box.textContains = QDir::toNativeSeparators(dir.filePath("help/Helpfile.html"));
    box.icon = MsgIcon::Exclamation;
    msgs.expectBox(box);
    EXPECT_FALSE(Show_Help("Helpfile.hlp", 40));
    // Checks that the scripted box was shown before the passing call is made.
    msgs.verify();
    help.result = true;
    EXPECT_TRUE(Show_Help("Helpfile.hlp", 40));
    // A successful call adds no box, so the count stays at one.
    EXPECT_EQ(msgs.shown().size(), 1u);
    DesktopHelpService::setResourceFolder({});
}

TEST(Help, ScriptedHelpRecordsPageAndContext)
{
    ScriptedHelpService help;
    // The scripted help service stands in as HelpService::instance() and records each call.
    EXPECT_TRUE(HelpService::instance().showHelp("Helpfile.hlp", 40));
    ASSERT_EQ(help.shown().size(), 1u);
    EXPECT_EQ(help.shown()[0].page, "Helpfile.hlp");
    EXPECT_EQ(help.shown()[0].context, 40);
}
