// The main window driven from the keyboard as a breeder drives it: keys go
// where the platform sends them (to the open drop-down list while one is
// open, else to the focused control), so Escape and Tab with a list open
// meet the same handling as on the desktop.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "register/LitterPanel.h"
#include "register/RecordPanel.h"
#include "search/SearchPanels.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "shell/MainWindowSearch.h"
#include "MainWindowFixture.h"
#include "support/HangGuard.h"
#include "support/KeyDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::shell;

namespace {

using test::listOpen;
using test::press;
using test::type;

class MainWindowKeyboardTest : public test::MainWindowFixture {
protected:
    QMap<QString, long> ids;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        registerRabbits();
    }

    // Rabbits with a stud name, and a register holding two bucks, two does
    // and two of each breed, colour, breeder and status.
    void registerRabbits()
    {
        const QString type = "Rabbits";
        registerType(type, {"Ear Tattoo", "Ring No", "Registration No"});
        auto db = db::Database::open(registerFile(type), false);
        const char* rows[][7] = {{"Hillside Bracken", "Buck", "Rex", "No", "Black", "Hillside", "Show"},
                                 {"Hillside Ash", "Buck", "Dutch", "No", "Blue", "Hillside", "Pet"},
                                 {"Meadow Bluebell", "Doe", "Rex", "No", "Black", "Meadow", "Show"},
                                 {"Meadow Clover", "Doe", "Dutch", "No", "Blue", "Meadow", "Pet"}};
        const QString genotype = "aa Aa B_ C_ D_ Dudu E_ En_ Si_ V_ W_ Y_ Wb_ Sa_ _";
        for (const auto& r : rows) {
            db->exec("INSERT INTO Stock (Name, Sex, Type, Archive, Colour, Breeder, Status, GenoType) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {QString(r[0]), QString(r[1]), QString(r[2]), QString(r[3]), QString(r[4]), QString(r[5]),
                      QString(r[6]), genotype});
            ids[r[0]] = long(db->lastInsertRowId());
        }
    }

    void start(FmStock& w)
    {
        w.Form_Load(inputs());
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents();
    }

    // "&New Animal" from the main menu, pressed with the space bar.
    void newAnimal(FmStock& w)
    {
        w.frmControl()->CmdNew->setFocus();
        press(Qt::Key_Space);
        ASSERT_EQ(w.Current_Panel(), FmStock::PanelRecord);
        ASSERT_TRUE(w.Record()->State().NewRecordMode);
    }

    // Focus to a box by Tab from the name box, as the user gets there.
    static void tabTo(QWidget* box)
    {
        for (int i = 0; i < 40 && QApplication::focusWidget() != box &&
                        (!box->focusProxy() || QApplication::focusWidget() != box->focusProxy());
             ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
    }
};

}  // namespace

TEST_F(MainWindowKeyboardTest, EscapeWithAListOpenClosesOnlyTheList)
{
    // Each panel whose Escape is its Cancel or Back button, with a
    // selection-only list and a list with a text part.
    struct Case {
        const char* what;
        FmStock::Panel panel;
        std::function<QToolButton*(FmStock&)> opener;
        std::function<QComboBox*(FmStock&)> box;
    };
    auto litter = [](FmStock& w) { return qobject_cast<LitterPanel*>(w.Panel_Widget(FmStock::PanelNewLitter)); };
    const Case cases[] = {
        {"new animal, sire", FmStock::PanelRecord, [](FmStock& w) { return w.frmControl()->CmdNew; },
         [](FmStock& w) { return w.Record()->Controls().RSire; }},
        {"new animal, breed", FmStock::PanelRecord, [](FmStock& w) { return w.frmControl()->CmdNew; },
         [](FmStock& w) { return w.Record()->Controls().Rtype; }},
        {"new litter, dam", FmStock::PanelNewLitter, [](FmStock& w) { return w.frmControl()->CMdNewLit; },
         [litter](FmStock& w) { return litter(w)->Controls().NLDam; }},
        {"new litter, breed", FmStock::PanelNewLitter, [](FmStock& w) { return w.frmControl()->CMdNewLit; },
         [litter](FmStock& w) { return litter(w)->Controls().NlType; }},
        {"search, sire", FmStock::PanelSearch, [](FmStock& w) { return w.frmControl()->CmdSearch; },
         [](FmStock& w) { return w.Search()->Panel().SSire; }},
        {"search, breed", FmStock::PanelSearch, [](FmStock& w) { return w.frmControl()->CmdSearch; },
         [](FmStock& w) { return w.Search()->Panel().Stype; }},
    };
    FmStock w;
    start(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.opener(w)->setFocus();
        press(Qt::Key_Space);
        ASSERT_EQ(w.Current_Panel(), c.panel);
        QComboBox* box = c.box(w);
        tabTo(box);
        if (box->isEditable())
            type("Lop");
        press(Qt::Key_F4);
        ASSERT_TRUE(listOpen(box));

        press(Qt::Key_Escape);
        EXPECT_FALSE(listOpen(box));
        EXPECT_EQ(w.Current_Panel(), c.panel) << "the panel is still open";
        EXPECT_TRUE(box->hasFocus());
        if (box->isEditable()) {
            EXPECT_EQ(box->currentText().toStdString(), "Lop") << "the typed text stays";
        }

        // With no list open Escape is the panel's Cancel or Back again.
        press(Qt::Key_Escape);
        EXPECT_EQ(w.Current_Panel(), FmStock::PanelMainMenu);
    }
    EXPECT_FALSE(w.Record()->State().NewRecordMode);
    w.close();
}

TEST_F(MainWindowKeyboardTest, ANewAnimalSurvivesEscapeInItsOpenSireList)
{
    FmStock w;
    start(w);
    newAnimal(w);
    RecordPanelControls& c = w.Record()->Controls();
    type("Kit");
    tabTo(c.RSire);
    press(Qt::Key_Space);  // a blank on its own opens the list
    ASSERT_TRUE(listOpen(c.RSire));
    press(Qt::Key_Escape);
    EXPECT_TRUE(w.Record()->State().NewRecordMode);
    EXPECT_EQ(c.TxtName->text().toStdString(), "Kit");
    msgs.expectBox(test::containing("Create Pedigree Now?", "New Stock Entered", std::nullopt, ui::MsgAnswer::No));
    press(Qt::Key_Return);  // and it is saved as typed
    msgs.verify();
    EXPECT_FALSE(w.Record()->State().NewRecordMode);
    EXPECT_EQ(vantor::data().Stock.recordset().field("Name").toString().toStdString(), "Kit");
    w.close();
}

TEST_F(MainWindowKeyboardTest, TabLeavesTheParentListsWithTheNameTyped)
{
    FmStock w;
    start(w);
    newAnimal(w);
    RecordPanelControls& c = w.Record()->Controls();
    tabTo(c.RSire);

    // Typed at speed, the blank goes on with the name: no list opens.
    type("Hillside Bracken");
    EXPECT_FALSE(listOpen(c.RSire));
    EXPECT_EQ(c.RSire->currentText().toStdString(), "Hillside Bracken");
    press(Qt::Key_Tab);
    EXPECT_FALSE(c.RSire->hasFocus()) << "Tab moved on";
    EXPECT_EQ(c.RSire->currentText().toStdString(), "Hillside Bracken");

    // With the list open, Tab keeps the entry the typing reached.
    tabTo(c.RDam);
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen(c.RDam));
    type("Meadow C");
    press(Qt::Key_Tab);
    EXPECT_FALSE(listOpen(c.RDam));
    EXPECT_FALSE(c.RDam->hasFocus()) << "Tab moved on";
    EXPECT_EQ(c.RDam->currentText().toStdString(), "Meadow Clover");

    // Shift+Tab goes back the same way.
    tabTo(c.RSire);
    press(Qt::Key_F4);
    press(Qt::Key_Up);  // from Hillside Bracken to the one above
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(listOpen(c.RSire));
    EXPECT_FALSE(c.RSire->hasFocus());
    EXPECT_EQ(c.RSire->currentText().toStdString(), "Hillside Ash");
    w.close();
}

TEST_F(MainWindowKeyboardTest, TabFromAnOpenBreedListKeepsTheTypedText)
{
    FmStock w;
    start(w);
    newAnimal(w);
    RecordPanelControls& c = w.Record()->Controls();
    tabTo(c.Rtype);
    type("Lionhead");
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen(c.Rtype));
    press(Qt::Key_Tab);
    EXPECT_FALSE(listOpen(c.Rtype));
    EXPECT_FALSE(c.Rtype->hasFocus());
    EXPECT_EQ(c.Rtype->currentText().toStdString(), "Lionhead") << "a new breed typed in stays";

    // An entry picked out in the list with the arrow keys is taken instead.
    tabTo(c.Rtype);
    press(Qt::Key_F4);
    press(Qt::Key_Home);
    press(Qt::Key_Tab);
    EXPECT_EQ(c.Rtype->currentText().toStdString(), c.Rtype->itemText(0).toStdString());
    w.close();
}

TEST_F(MainWindowKeyboardTest, ShiftTabFromAnOpenListKeepsTheTypedTextOrTheEntryPicked)
{
    // Shift+Tab as a keyboard sends it: Shift goes down first, while the
    // list is still open, then Backtab.
    struct PanelCase {
        FmStock::Panel panel;
        std::function<QToolButton*(FmStock&)> opener;
        QStringList boxes;
    };
    const PanelCase panels[] = {
        {FmStock::PanelRecord, [](FmStock& w) { return w.frmControl()->CmdNew; },
         {"RSex", "Rtype", "RColour", "RBreeder", "RStatus", "RArchive", "RSire", "RDam"}},
        {FmStock::PanelNewLitter, [](FmStock& w) { return w.frmControl()->CMdNewLit; },
         {"NlType", "NlColour", "NLBreeder", "NlStatus", "NLSire", "NLDam", "NlArchive"}},
        {FmStock::PanelSearch, [](FmStock& w) { return w.frmControl()->CmdSearch; },
         {"SSex", "Stype", "SColour", "SBreeder", "SStatus", "SArchive", "SSire", "SDam"}},
    };
    FmStock w;
    start(w);
    for (const PanelCase& p : panels) {
        p.opener(w)->setFocus();
        press(Qt::Key_Space);
        ASSERT_EQ(w.Current_Panel(), p.panel);
        for (const QString& name : p.boxes) {
            SCOPED_TRACE(name.toStdString());
            auto* box = w.Panel_Widget(p.panel)->findChild<QComboBox*>(name);
            ASSERT_NE(box, nullptr);
            ASSERT_GE(box->count(), 2);
            const QString last = box->itemText(box->count() - 1);

            // An entry picked with a key that moves the highlight is kept.
            tabTo(box);
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(box));
            press(Qt::Key_End);
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_FALSE(listOpen(box));
            EXPECT_FALSE(box->hasFocus()) << "Shift+Tab moved back";
            EXPECT_EQ(box->currentText(), last);
            if (!box->isEditable())
                continue;

            // A new value typed over it stays, though the list opens with
            // the picked entry highlighted.
            tabTo(box);
            type("Lionhead");
            press(Qt::Key_F4);
            ASSERT_TRUE(listOpen(box));
            ASSERT_EQ(box->view()->currentIndex().row(), box->count() - 1);
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_FALSE(listOpen(box));
            EXPECT_FALSE(box->hasFocus());
            EXPECT_EQ(box->currentText().toStdString(), "Lionhead");
        }
        press(Qt::Key_Escape);
        ASSERT_EQ(w.Current_Panel(), FmStock::PanelMainMenu);
    }
    w.close();
}

TEST_F(MainWindowKeyboardTest, ParentSearchIconsAreReachedWithTabAndPressedWithSpaceOrEnter)
{
    QStringList asked;
    launcher.onShow("FmQuickSrch", [&](QDialog*) {
        // The quick search picks the first animal of the sex asked for.
        const QString sex = app().QuickSearchSex;
        asked << sex;
        app().QuickSearchName = sex == "Buck" ? "Hillside Ash" : "Meadow Clover";
        app().QuickSearchNo = ids.value(app().QuickSearchName);
        return int(QDialog::Accepted);
    });
    FmStock w;
    start(w);
    newAnimal(w);
    RecordPanelControls& c = w.Record()->Controls();
    tabTo(c.RSire);
    press(Qt::Key_Tab);
    ASSERT_TRUE(c.pbSire->hasFocus()) << "the sire icon follows the sire list";
    press(Qt::Key_Space);
    EXPECT_EQ(c.RSire->currentText().toStdString(), "Hillside Ash");

    press(Qt::Key_Tab);
    ASSERT_TRUE(c.RDam->hasFocus());
    press(Qt::Key_Tab);
    ASSERT_TRUE(c.pbdam->hasFocus());
    press(Qt::Key_Return);  // Enter presses the icon, not "&Ok"
    EXPECT_EQ(c.RDam->currentText().toStdString(), "Meadow Clover");
    EXPECT_TRUE(w.Record()->State().NewRecordMode) << "nothing saved";
    EXPECT_EQ(asked, (QStringList{"Buck", "Doe"}));
    w.close();
}

// The pixels of a control's caption that are drawn darker than its background.
int darkPixels(const QImage& image, int fromX, int toX)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX && x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 128)
                ++n;
    return n;
}

TEST_F(MainWindowKeyboardTest, TheRecordShowsTheStartOfItsGenotypeAndWholeIdentifierCaptions)
{
    FmStock w;
    start(w);
    w.frmControl()->CmdBrowse->setFocus();
    press(Qt::Key_Space);
    ASSERT_EQ(w.Current_Panel(), FmStock::PanelRecord);
    RecordPanel& r = *w.Record();
    QLineEdit* genotype = r.Controls().RGenotype;
    QLineEdit* boxes[3] = {r.Controls().TxtId1, r.Controls().TxtId2, r.Controls().TxtId3};

    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "designed size");
        if (maximised) {
            w.showMaximized();
            (void)QTest::qWaitFor([&] { return w.isMaximized(); }, vantor::test::kHangMs);
        }
        QCoreApplication::processEvents();
        ASSERT_GT(genotype->fontMetrics().horizontalAdvance(genotype->text()), genotype->width())
            << "the genotype is longer than its box";
        EXPECT_TRUE(genotype->text().startsWith("aa Aa B_"));
        EXPECT_EQ(genotype->cursorPosition(), 0);
        EXPECT_LT(genotype->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), genotype->width() / 10) << "its first genes show";

        for (int i = 0; i < 3; ++i) {
            QLabel* caption = r.LblId[i];
            SCOPED_TRACE(caption->text().toStdString());
            ASSERT_TRUE(caption->isVisible());
            // The caption stands before its box and its text ends before the
            // box begins.
            const QPoint end = caption->mapTo(&w, QPoint(caption->width(), 0));
            EXPECT_LE(end.x(), boxes[i]->mapTo(&w, QPoint(0, 0)).x());
            const QImage image = caption->grab().toImage();
            const int width = image.width();
            EXPECT_GT(darkPixels(image, 0, width), 20) << "the caption is drawn";
            EXPECT_EQ(darkPixels(image, width - 3 * int(image.devicePixelRatio()), width), 0)
                << "no letter reaches the box";
        }
    }
    w.close();
}

TEST_F(MainWindowKeyboardTest, TheRecordsListsKeepWhatIsTyped)
{
    const QString longStatus = "Retired from the show bench 24";
    ASSERT_EQ(longStatus.size(), 30);
    const QString mueller = QString::fromUtf8("Müller");
    {
        auto db = db::Database::open(registerFile("Rabbits"), false);
        db->exec("INSERT INTO Stock (Name, Sex, Archive, Breeder, Status) VALUES (?, ?, ?, ?, ?)",
                 {QString("Old Timer"), QString("Buck"), QString("No"), QString::fromUtf8("Müllerhof"), longStatus});
    }
    FmStock w;
    start(w);
    RecordPanelControls& c = w.Record()->Controls();
    auto saved = [](const char* field) {
        return vantor::data().Stock.recordset().field(field).toString().toStdString();
    };

    // The start of a listed breeder, and a new status typed into the empty
    // box with a 30-character one beginning alike in the list.
    newAnimal(w);
    type("Kit");
    tabTo(c.RBreeder);
    type("Hill");
    press(Qt::Key_Tab);
    EXPECT_FALSE(c.RBreeder->hasFocus());
    EXPECT_EQ(c.RBreeder->currentText().toStdString(), "Hill");
    tabTo(c.RStatus);
    type("Resold");
    EXPECT_EQ(c.RStatus->currentText().toStdString(), "Resold");
    msgs.expectBox(test::containing("Create Pedigree Now?", "New Stock Entered", std::nullopt, ui::MsgAnswer::No));
    press(Qt::Key_Return);
    msgs.verify();
    ASSERT_FALSE(w.Record()->State().NewRecordMode);
    EXPECT_EQ(saved("Breeder"), "Hill");
    EXPECT_EQ(saved("Status"), "Resold");

    // The 30-character status picked with a click, then typed over whole;
    // a breeder with an umlaut; a listed status in small letters and Enter.
    newAnimal(w);
    type("Kat");
    tabTo(c.RBreeder);
    type(mueller);
    tabTo(c.RStatus);
    press(Qt::Key_F4);
    test::clickEntry(c.RStatus, longStatus);
    EXPECT_FALSE(listOpen(c.RStatus));
    EXPECT_EQ(c.RStatus->currentText(), longStatus);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Tab);  // back in, the whole text selected
    ASSERT_TRUE(c.RStatus->hasFocus());
    type("Resold");
    EXPECT_EQ(c.RStatus->currentText().toStdString(), "Resold");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Tab);
    type("pet");
    msgs.expectBox(test::containing("Create Pedigree Now?", "New Stock Entered", std::nullopt, ui::MsgAnswer::No));
    press(Qt::Key_Return);
    msgs.verify();
    ASSERT_FALSE(w.Record()->State().NewRecordMode);
    EXPECT_EQ(saved("Breeder"), mueller.toStdString());
    EXPECT_EQ(saved("Status"), "pet");
    w.close();
}
