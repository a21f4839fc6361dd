// Every window's Cancel pressed from a box whose leave rule would refuse or
// question what it holds: a click, the access key and Escape each put the
// entry away with no message and no window, and leave the keyboard on a
// control that is shown. The scripted services fail on any box or window.

#include "foundation/AppState.h"
#include "pedigree/AncestorCreation.h"
#include "pedigree/fmPedCreate.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DateBox.h"
#include "records/FmAwards.h"
#include "records/FmBrNote.h"
#include "records/FmMatings.h"
#include "register/LitterPanel.h"
#include "register/RecordPanel.h"
#include "search/SearchPanels.h"
#include "shell/MainWindowSearch.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "MainWindowFixture.h"
#include "support/KeyDriver.h"

#include <QApplication>
#include <QGroupBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantor;
using namespace vantor::shell;

namespace {

using test::clickOn;
using test::press;
using test::type;

enum class Way { Click, AccessKey, Escape };

// Gives the name used in the trace. The final return is reached only by a value outside the three
// ways.
const char* name(Way w)
{
    switch (w) {
    case Way::Click: return "click";
    case Way::AccessKey: return "access key";
    case Way::Escape: return "Escape";
    }
    return "";
}

class CancelTest : public test::MainWindowFixture {
protected:
    std::unique_ptr<FmStock> w;
    long bracken = 0;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        registerType("Rabbits", {"Ring No"});
        // Bracken is inserted straight into the register, and the handle is dropped before the
        // window loads the file. The last check of the test expects this single Stock row.
        auto db = db::Database::open(registerFile("Rabbits"), false);
        db->exec("INSERT INTO Stock (Name, Sex, Type, Archive, DOB) VALUES ('Hillside Bracken', 'Buck', 'Rex', 'No', "
                 "'2024-01-05')");
        bracken = long(db->lastInsertRowId());
        db.reset();
        w = std::make_unique<FmStock>();
        w->Form_Load(inputs());
        w->show();
        test::activate(*w);
        // Current stock is set to Bracken so the diary, mating, award and fast-track windows open
        // on an existing animal.
        settings::SaveSetting(app().AppRegName, app().OptionsSection, "Gestation In Days", "31");
        app().CurrentStockNo = bracken;
        app().CurrentStockName = "Hillside Bracken";
    }
    void TearDown() override
    {
        // The window goes before the base TearDown, which waits for the rotating backup and
        // releases the data.
        w.reset();
        MainWindowFixture::TearDown();
    }
    RecordPanelControls& record() { return w->Record()->Controls(); }
    LitterPanel* litterPanel() { return qobject_cast<LitterPanel*>(w->Panel_Widget(FmStock::PanelNewLitter)); }

    // The box clicked and `text` typed into it, as a breeder does.
    static void typeInto(QWidget* box, const QString& text)
    {
        clickOn(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        // Selecting all makes the typed text replace what a line edit already holds. Other boxes
        // get the keys wherever the click put the cursor.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->selectAll();
        type(text);
    }
};

// A window's entry, opened with the keyboard in a box holding what its rule
// would refuse or ask about; the entry's Cancel; whether the entry is open.
struct Case {
    const char* what;
    // The returned window is the one the keyboard must stay in after Cancel.
    std::function<QWidget*()> open;  // the window shown, the box filled and focused
    std::function<QAbstractButton*()> cancel;
    Qt::Key accessKey;  // Qt::Key_unknown: the button has none
    std::function<bool()> entryOpen;
};

}  // namespace

TEST_F(CancelTest, NoCancelRunsTheRuleOfTheBoxItLeaves)
{
    // Owns the dialog a case opens. Resetting it deletes the previous one.
    std::unique_ptr<QWidget> dialog;
    const auto newAnimal = [this] {
        w->frmControl()->CmdNew->click();
        EXPECT_TRUE(w->Record()->State().NewRecordMode);
    };
    const auto update = [this] {
        w->frmControl()->CmdBrowse->click();
        record().CmdBrowseModify->click();
        EXPECT_TRUE(w->Record()->State().EditOpen);
    };
    const auto shown = [&dialog](QWidget* window) {
        dialog.reset(window);
        window->show();
        test::activate(*window);
        return window;
    };
    const Case cases[] = {
        {"New Animal, date of birth",
         [&] {
             newAnimal();
             // "31022024" is 31 February and "45012024" below has day 45, so each date is one the
             // box's rule would refuse.
             typeInto(record().RDOB, "31022024");
             return w.get();
         },
         [this] { return record().CmdNewCancel; }, Qt::Key_unknown,
         [this] { return w->Record()->State().NewRecordMode; }},
        {"New Animal, a name already in the register",
         [&] {
             newAnimal();
             // This name duplicates the row SetUp inserted, which is the kind of entry the rule
             // would question.
             typeInto(record().TxtName, "Hillside Bracken");
             return w.get();
         },
         [this] { return record().CmdNewCancel; }, Qt::Key_unknown,
         [this] { return w->Record()->State().NewRecordMode; }},
        {"Update, date of birth",
         [&] {
             update();
             typeInto(record().RDOB, "31022024");
             return w.get();
         },
         [this] { return record().cmdModifyCancel; }, Qt::Key_C, [this] { return w->Record()->State().EditOpen; }},
        {"Update, date of death",
         [&] {
             update();
             typeInto(record().RDOD, "45012024");
             return w.get();
         },
         [this] { return record().cmdModifyCancel; }, Qt::Key_C, [this] { return w->Record()->State().EditOpen; }},
        {"New Litter, date of birth",
         [&] {
             w->frmControl()->CMdNewLit->click();
             typeInto(litterPanel()->Controls().NLDOB, "31022024");
             return w.get();
         },
         [this] { return litterPanel()->findChild<QPushButton*>("CmdNLCan"); }, Qt::Key_unknown,
         [this] { return w->Current_Panel() == FmStock::PanelNewLitter; }},
        {"Search, date of birth",
         [&] {
             w->frmControl()->CmdSearch->click();
             typeInto(w->Search()->Panel().SDOB, "31022024");
             return w.get();
         },
         [this] { return w->Search()->Panel().CmdSearchCancel; }, Qt::Key_B,
         [this] { return w->Current_Panel() == FmStock::PanelSearch; }},
        {"Fast-track details, a name already in the register",
         [&] {
             // The fast-track state is reset and pointed at Bracken before the dialog is built
             // from it.
             pedigree::fastTrack() = {};
             pedigree::fastTrack().FastTrackChildNo = bracken;
             auto* f = new pedigree::fmPedCreate(w.get());
             shown(f);
             clickOn(f->cmdNew);
             typeInto(f->TxtFName, "Hillside Bracken");
             return f;
         },
         [&dialog] { return static_cast<pedigree::fmPedCreate*>(dialog.get())->CmdCancel; }, Qt::Key_C,
         [&dialog] { return static_cast<pedigree::fmPedCreate*>(dialog.get())->FrmNew->isVisible(); }},
        {"Diary entry, date",
         [&] {
             auto* f = new records::FmBrNote(w.get());
             f->Form_Activate();
             shown(f);
             clickOn(f->CmdNew);
             typeInto(f->BRNDate, "31022024");
             return f;
         },
         [&dialog] { return static_cast<records::FmBrNote*>(dialog.get())->CmdNACancel; }, Qt::Key_C,
         [&dialog] { return static_cast<records::FmBrNote*>(dialog.get())->editing(); }},
        {"Mating, date",
         [&] {
             auto* f = new records::FmMatings(w.get());
             f->Form_Activate();
             shown(f);
             clickOn(f->CmdNew);
             typeInto(f->MMatingDate, "31022024");
             return f;
         },
         [&dialog] { return static_cast<records::FmMatings*>(dialog.get())->CmdNACancel; }, Qt::Key_C,
         [&dialog] { return static_cast<records::FmMatings*>(dialog.get())->editing(); }},
        {"Award, a venue not in the list",
         [&] {
             auto* f = new records::FmAwards(w.get());
             f->Form_Activate();
             shown(f);
             clickOn(f->CmdNew);
             typeInto(f->AVenue, "Nowhere Hall");
             return f;
         },
         [&dialog] { return static_cast<records::FmAwards*>(dialog.get())->CmdNACancel; }, Qt::Key_C,
         [&dialog] {
             return static_cast<records::FmAwards*>(dialog.get())->panel() == records::FmAwards::Panel::Edit;
         }},
    };
    // Every case runs once for each way, and the access key is skipped where the button has none.
    // Each pass opens the entry afresh and must end on the main menu, so the next pass starts from
    // the same place.
    for (const Case& c : cases) {
        for (const Way way : {Way::Click, Way::AccessKey, Way::Escape}) {
            if (way == Way::AccessKey && c.accessKey == Qt::Key_unknown)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name(way));
            QWidget* window = c.open();
            ASSERT_TRUE(c.entryOpen());
            QWidget* box = QApplication::focusWidget();
            ASSERT_NE(box, nullptr);
            // The launch count is taken before Cancel so only windows opened by the press itself
            // are counted.
            const auto launched = launcher.launched().size();

            switch (way) {
            case Way::Click: clickOn(c.cancel()); break;
            case Way::AccessKey: test::pressAccessKey(c.accessKey); break;
            case Way::Escape: press(Qt::Key_Escape); break;
            }
            EXPECT_TRUE(msgs.shown().empty()) << msgs.texts().join(" | ").toStdString();
            EXPECT_EQ(launcher.launched().size(), launched) << "no window opened";
            EXPECT_FALSE(c.entryOpen()) << "the entry is put away";
            QWidget* focus = QApplication::focusWidget();
            // The keyboard must land on a control that is visible and enabled, in the same window
            // that held the entry.
            EXPECT_TRUE(focus && focus->isVisible() && focus->isEnabled() && focus->window() == window)
                << "the keyboard on a shown control, not " << (focus ? focus->objectName().toStdString() : "none");
            // Going on from there checks nothing of what was dropped.
            press(Qt::Key_Tab);
            EXPECT_TRUE(msgs.shown().empty()) << msgs.texts().join(" | ").toStdString();

            // A dialog is closed, deleted and the main window reactivated. Any panel other than
            // the main menu is left through the record's browse Cancel.
            if (dialog) {
                dialog->close();
                dialog.reset();
                test::activate(*w);
            } else if (w->Current_Panel() != FmStock::PanelMainMenu) {
                record().CmdBrowseCancel->click();
            }
            ASSERT_EQ(w->Current_Panel(), FmStock::PanelMainMenu);
        }
    }
    // After every pass, only Bracken remains in Stock and the diary, mating and award tables are
    // empty, so no cancelled entry was saved.
    auto db = db::Database::open(registerFile("Rabbits"), false);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), 1) << "nothing saved";
    for (const char* table : {"BreedNote", "Matings", "Awards"})
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0) << table;
}
