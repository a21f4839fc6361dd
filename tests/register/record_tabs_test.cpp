// The record tabs while a box of the shown page has the keyboard: the page
// changes only once the box has been left, and a box whose rule refuses
// keeps its page, with the keyboard in it.

#include "record_fixture.h"

#include "platform/ui/DateBox.h"
#include "register/NewAnimal.h"
#include "support/KeyDriver.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace vantor::test {
namespace {

class RecordTabsTest : public RecordPanelTest {
public:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        n = add({{"Name", "Bluebell"}, {"Sex", "Doe"}, {"DOB", "2024-01-01"}, {"Status", "Breeding"}});
        showAnimal(n);
        panel->show();
        activate(*panel);
        state().BrowseActive = true;
        editor().CmdBrowseModify_Click();
    }
    QTabWidget* tabs() { return c().tbsstock; }
    void clickTab(int i)
    {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        QCoreApplication::processEvents();
    }
    // The keyboard is in a control the user can see.
    static void expectFocusShown()
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " is hidden";
    }

    long n = 0;
};

struct TabWay {
    const char* name;
    int page;  // the page asked for
    std::function<void(RecordTabsTest&)> ask;
};

// Each way the user asks for another page from the date of birth.
std::vector<TabWay> tabWays()
{
    return {
        {"click on Notes", 1, [](RecordTabsTest& t) { t.clickTab(1); }},
        {"click on Breeding", 3, [](RecordTabsTest& t) { t.clickTab(3); }},
        {"Alt+N", 1, [](RecordTabsTest&) { press(Qt::Key_N, Qt::AltModifier); }},
        {"Alt+H", 2, [](RecordTabsTest&) { press(Qt::Key_H, Qt::AltModifier); }},
        {"Alt+B", 3, [](RecordTabsTest&) { press(Qt::Key_B, Qt::AltModifier); }},
        {"Ctrl+Tab", 1, [](RecordTabsTest&) { press(Qt::Key_Tab, Qt::ControlModifier); }},
    };
}

}  // namespace

// An invalid date of birth and another tab: one message each time, the
// Details page stays shown and the keyboard stays in the date. Once the
// date is valid, the same way changes the page, and the keyboard goes to
// the new page's box (or stays on the tabs), never to a hidden control.
TEST_F(RecordTabsTest, AnInvalidDateKeepsTheDetailsPage)
{
    for (const TabWay& way : tabWays()) {
        SCOPED_TRACE(way.name);
        tabs()->setCurrentIndex(0);
        clickOn(c().RDOB);
        c().RDOB->selectAll();
        type("31022024");
        ASSERT_EQ(c().RDOB->text(), "31/02/2024");
        {
            ScriptedMessageService msgs;
            msgs.expect("Date: 31/02/2024 is not valid", ui::vbOKOnly | ui::vbExclamation, "");
            way.ask(*this);
            msgs.verify();
            EXPECT_EQ(msgs.shown().size(), 1u) << "one message for one leave";
        }
        EXPECT_EQ(tabs()->currentIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), c().RDOB);
        expectFocusShown();

        // Mended, the same way changes the page.
        c().RDOB->selectAll();
        type("28022024");
        ScriptedMessageService quiet;
        way.ask(*this);
        EXPECT_EQ(tabs()->currentIndex(), way.page);
        expectFocusShown();
        if (way.page == 1) {
            EXPECT_EQ(QApplication::focusWidget(), c().RNotes);
        } else if (way.page == 2) {
            EXPECT_EQ(QApplication::focusWidget(), c().RHealth);
        }
    }
}

// A new animal whose name is a possible duplicate, then another tab: the
// warning comes once, before the page changes; "No" keeps the entry as
// typed on its page, the keyboard back in the name; "Yes" changes the page.
TEST_F(RecordTabsTest, ADuplicateNameIsCheckedBeforeThePageChanges)
{
    editor().cmdModifyCancel_Click();
    NewAnimalEntry entry(host, *panel);
    entry.CmdNew_Click();
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "Yes" : "No");
        if (!state().NewRecordMode)
            entry.CmdNew_Click();
        ASSERT_EQ(QApplication::focusWidget(), c().TxtName);
        type("bluebell");
        ScriptedMessageService msgs;
        ScriptedWindowLauncher windows;
        windows.onShow("FmDuplicate", [goOn](QDialog* w) {
            w->findChild<QPushButton*>(goOn ? "CmdYesNo_0" : "CmdYesNo_1")->click();
            return 0;
        });
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});
        EXPECT_TRUE(state().NewRecordMode);
        if (goOn) {
            EXPECT_EQ(tabs()->currentIndex(), 1);
            EXPECT_EQ(QApplication::focusWidget(), c().RNotes);
        } else {
            EXPECT_EQ(tabs()->currentIndex(), 0);
            EXPECT_EQ(QApplication::focusWidget(), c().TxtName);
            EXPECT_EQ(c().TxtName->text(), "bluebell");
            entry.CmdNewCancel_Click();
        }
    }
}

}  // namespace vantor::test
