// Where the keyboard goes when a window or a panel of the program goes: a
// job's window that hides itself a moment after the breeder clicked into
// another program leaves the keyboard in that program; after a litter's
// last young the main menu takes the keys, and after Escape from Add New
// in Register Database the control the breeder came from.

#include "OtherProgram.h"
#include "ProgramFixture.h"

#include "admin/FmRegister.h"
#include "platform/ui/KeyboardHandback.h"
#include "platform/ui/LongJob.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QThread>

namespace vantor::test {

namespace {

QString focusName()
{
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() + " (" + f->metaObject()->className() + ")" : QStringLiteral("none");
}

}  // namespace

// A window over the main window works on a job and hides itself when the
// job ends. The breeder clicks into another program's window, and the job
// ends as soon as the X server has given that window the keyboard (its work
// waits for that), so the window hides while the toolkit still names it
// active. The keys typed next all reach the other program, none the
// program's name box, which had the keyboard under the job's window.
TEST_F(ProgramTest, AJobsWindowHidingAfterAClickIntoAnotherProgramLeavesItTheKeyboard)
{
    registerRabbits();
    OtherProgramWindow other;
    ASSERT_TRUE(other.made()) << "no window of another program";
    QPointer<QDialog> jobWindow;
    const QString typed = QStringLiteral("keyboard");
    Script s;
    start(s);
    openNewAnimal(s, true);
    s.act("a job's window over the main window, its job under way", [&] {
         auto* d = new QDialog(w.get());
         d->setWindowTitle("Working");
         d->resize(320, 120);
         jobWindow = d;
         d->show();
         d->activateWindow();
         ui::StartJob(
             {d, QStringLiteral("Working")},
             [&other](ui::JobControl& job) {
                 while (!other.hasKeyboard() && !job.stopRequested())
                     QThread::msleep(1);
             },
             [d](ui::JobOutcome, const QString&) { d->hide(); });
     })
        .waitFor("the job's window with the keyboard", [&] { return jobWindow && isActive(jobWindow); })
        .xdotool("a click into the other program's window",
                 [&] { return QStringList{"mousemove", "--window", other.id(), "40", "40", "click", "1"}; })
        .waitFor("the X server giving the other program the keyboard", [&] { return other.hasKeyboard(); })
        .waitFor("the job's window hidden", [&] { return jobWindow && !jobWindow->isVisible(); })
        .waitFor("the keyboard's handback decided", [] { return ui::keyboardHandbacksPending() == 0; })
        .type(typed, 20)
        .waitFor("every key arrived, in the other program or in the name box",
                 [&] { return other.keysReceived() + record().TxtName->text().size() >= typed.size(); })
        .act("every key reached the other program", [&] {
            EXPECT_EQ(record().TxtName->text(), "");
            EXPECT_EQ(other.keysReceived(), typed.size());
            EXPECT_TRUE(other.hasKeyboard());
        });
    s.run();
}

// A litter of two young entered one by one, each saved with Enter; after the
// last the main menu shows, and a button of it has the keyboard: the arrow
// keys move it on and back, and Space presses the button.
TEST_F(ProgramTest, AfterALittersLastYoungTheArrowsAndSpaceActOnTheMainMenu)
{
    registerRabbits();
    QPointer<QAbstractButton> focused;
    bool pressed = false;
    const auto menuButton = [this]() -> QAbstractButton* {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return button && w->frmControl()->isAncestorOf(button) && button->isVisible() ? button : nullptr;
    };
    Script s;
    start(s);
    openNewLitter(s);
    s.key({"alt+o"}).waitFor("the first young's entry",
                             [this] { return newEntry() && record().TxtName->hasFocus() && isActive(w.get()); });
    s.type("Kit A")
        .waitFor("the first name typed", [this] { return record().TxtName->text() == "Kit A"; })
        .key({"Return"})
        .waitFor("the second young's entry",
                 [this] { return newEntry() && animals() == 5 && record().TxtName->hasFocus(); })
        .type("Kit B")
        .waitFor("the second name typed", [this] { return record().TxtName->text() == "Kit B"; })
        .key({"Return"})
        .waitFor("the main menu after the last young", [this] {
            return !newEntry() && animals() == 6 && w->Current_Panel() == shell::FmStock::PanelMainMenu &&
                   isActive(w.get()) && w->isEnabled();
        })
        .act("a button of the main menu has the keyboard", [&] {
            focused = menuButton();
            ASSERT_TRUE(focused) << "the keyboard is in: " << focusName().toStdString();
            QObject::connect(focused, &QAbstractButton::clicked, focused, [&pressed] { pressed = true; });
        })
        .key({"Down"})
        .waitFor("the next button with the keyboard", [&] { return menuButton() && menuButton() != focused; })
        .key({"Up"})
        .waitFor("the first one again", [&] { return focused && menuButton() == focused; })
        .key({"space"})
        .waitFor("Space pressed it, and its panel shows", [&] {
            return pressed && w->Current_Panel() != shell::FmStock::PanelMainMenu && isActive(w.get());
        });
    s.run(120000);
}

// Register Database from the File menu, Add New clicked, and Escape: the
// registration panel shows again with the keyboard on Add New, the control
// the breeder came from, so Enter opens Add New again.
TEST_F(ProgramTest, AfterEscapeFromAddNewInRegisterDatabaseEnterActsOnTheRegistrationPanel)
{
    registerRabbits();
    const auto registration = [] { return activeModal<admin::FmRegister>(); };
    Script s;
    start(s);
    s.key({"alt+f"})
        .waitFor("the File menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); })
        .key({"r"})
        .waitFor("Register Database", [registration] { return registration() != nullptr; })
        .click([registration]() -> QWidget* { return registration() ? registration()->CmdAdd : nullptr; })
        .waitFor("Add New with the keyboard in its first box", [registration] {
            return registration() && registration()->Add_Panel_Shown() && registration()->AStockType->hasFocus();
        })
        .key({"Escape"})
        .waitFor("the registration panel again",
                 [registration] { return registration() && !registration()->Add_Panel_Shown(); })
        .act("Add New has the keyboard", [registration] {
            EXPECT_TRUE(registration()->CmdAdd->hasFocus()) << "the keyboard is in: " << focusName().toStdString();
        })
        .key({"Return"})
        .waitFor("Add New open again",
                 [registration] { return registration() && registration()->Add_Panel_Shown(); })
        .key({"Escape"})
        .waitFor("the registration panel", [registration] { return registration() && !registration()->Add_Panel_Shown(); })
        .key({"Escape"})
        .waitFor("the main window back", [this] { return !QApplication::activeModalWidget() && isActive(w.get()); });
    s.run(120000);
}

}  // namespace vantor::test
