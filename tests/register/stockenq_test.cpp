// The animal summary window: the identifier chooser, the parents by name,
// an animal that is gone, and the main window's record left alone.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/ui/DateBox.h"
#include "register/StockEnquiry.h"
#include "register/fmStockenq.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "foundation/ClsResizer.h"
#include <gtest/gtest.h>

namespace vantor {
namespace {

// Each test starts from a reset app state where only the first identifier label is set, with
// parent terms "Buck" and "Doe", the colour term "Color" and a day-first date format, and then
// opens the stock data. Tests that need a second or third identifier label set them before
// building the window.
class StockEnquiryTest : public test::StockDataTest {
protected:
    // As fixture members, the scripted message service and window launcher last for the whole
    // test, so any message a window shows lands in `msgs`. The gone-animal test reads it to prove
    // no message appeared.
    test::ScriptedMessageService msgs;
    test::ScriptedWindowLauncher windows;

    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        a.StartupDone = true;
        a.IdLabel1 = "Ring No";
        a.SireTerm = "Buck";
        a.DamTerm = "Doe";
        a.ColourTerm = "Color";
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        openStockData();
    }
    // Adds a record with only a name and the two parent fields and returns its number, which the
    // tests assign to CurrentStockNo. The default empty QVariant stores a null parent.
    long add(const QString& name, const QVariant& sire = QVariant(), const QVariant& dam = QVariant())
    {
        return addAnimal({{"Name", name}, {"Sire", sire}, {"Dam", dam}});
    }
};

// An empty second label hides the list and leaves the first label alone, whatever the third holds,
// as "Ignored" shows. Two or three labels fill the list in order. Identifier_Field maps the
// chooser's index 0, 1 and 2 to the stock columns, and any other index, such as -1 for nothing
// chosen, to an empty name.
TEST_F(StockEnquiryTest, IdentifierChoiceFollowsTheLabels)
{
    using StockEnquiry::Identifier_Choice;
    auto one = Identifier_Choice("Ring No", "", "Ignored");
    EXPECT_FALSE(one.listShown);
    EXPECT_EQ(one.label, "Ring No");
    auto two = Identifier_Choice("Ring No", "Tattoo", "");
    EXPECT_TRUE(two.listShown);
    EXPECT_EQ(two.entries, (QStringList{"Ring No", "Tattoo"}));
    auto three = Identifier_Choice("Ring No", "Tattoo", "Chip");
    EXPECT_EQ(three.entries, (QStringList{"Ring No", "Tattoo", "Chip"}));

    EXPECT_EQ(StockEnquiry::Identifier_Field(0), "RingNo");
    EXPECT_EQ(StockEnquiry::Identifier_Field(1), "Id2");
    EXPECT_EQ(StockEnquiry::Identifier_Field(2), "Id3");
    EXPECT_EQ(StockEnquiry::Identifier_Field(-1), "");
}

TEST_F(StockEnquiryTest, ParentsShownByNameOrNotFound)
{
    const long sire = add("Big Buck");
    const long gone = add("Gone Doe");
    // Deleting with plain SQL after `add` leaves a number that was once a record and now finds
    // none. That is the case that gives "Not Found" rather than an empty text.
    data().StockDatabase->exec("DELETE FROM Stock WHERE \"Number\" = ?", {qlonglong(gone)});

    struct Case {
        QVariant parent;
        QString text;
    };
    // Only a number that finds a record gives its name. Zero, negative numbers and a null parent
    // all give an empty text, while a positive number with no record gives "Not Found".
    const Case cases[] = {
        {qlonglong(sire), "Big Buck"},
        {qlonglong(gone), "Not Found"},  // deleted
        {qlonglong(0), ""},
        {qlonglong(-1), ""},
        {qlonglong(-7), ""},
        {QVariant(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent.toString().toStdString());
        EXPECT_EQ(StockEnquiry::Parent_Text(c.parent), c.text);
    }

    // The same texts reach the window: a sire of 0 shows blank, the deleted dam shows "Not Found",
    // and the captions take SireTerm and DamTerm from the app state.
    const long child = add("Kit", qlonglong(0), qlonglong(gone));
    app().CurrentStockNo = child;
    fmStockenq w;
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_EQ(w.RSire->text(), "");
    EXPECT_EQ(w.RDam->text(), "Not Found");
    EXPECT_EQ(w.LblFather->text(), "Buck");
    EXPECT_EQ(w.LblMother->text(), "Doe");

    // A null dam shows blank, just as 0 does.
    const long child2 = add("Kit 2", qlonglong(sire), QVariant());
    app().CurrentStockNo = child2;
    fmStockenq w2;
    ASSERT_TRUE(w2.Form_Activate());
    EXPECT_EQ(w2.RSire->text(), "Big Buck");
    EXPECT_EQ(w2.RDam->text(), "");
}

TEST_F(StockEnquiryTest, ShowsTheRecordWithOneIdentifierLabel)
{
    // The row is inserted with SQL so each shown field has a known value. DOB is stored as
    // "2024-03-05" and must come out as "05/03/2024" through the fixture's dd/MM/yyyy format, and
    // the NULL DOD must leave its date box empty.
    data().StockDatabase->exec(
        "INSERT INTO Stock (Name, RingNo, Id2, Sex, \"Type\", Colour, Breeder, Status, Archive, DOB, DOD, GenoType, "
        "Health, Notes) VALUES ('Flopsy', 'R1', 'T2', 'Doe', 'Rex', 'Black', 'Jones', 'Show', 'No', '2024-03-05', "
        "NULL, 'aa Bb', 'Line one\nLine two', 'Kept indoors')");
    app().CurrentStockNo = long(data().StockDatabase->lastInsertRowId());

    fmStockenq w;
    // These checks come before Form_Activate, so the title, the absent close button, the colour
    // caption from ColourTerm and the frame title are all set when the window is built.
    EXPECT_EQ(w.windowTitle(), "Stock Enquiry");
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.LblCol->text(), "Color");
    EXPECT_EQ(w.FrmParents->title(), "Parents");
    ASSERT_TRUE(w.Form_Activate());
    // With one identifier label, the chooser is hidden and the plain label carries the label text,
    // while Rid shows the RingNo column.
    EXPECT_FALSE(w.CmbSid->isVisibleTo(&w));
    EXPECT_TRUE(w.LabsId->isVisibleTo(&w));
    EXPECT_EQ(w.LabsId->text(), "Ring No");
    EXPECT_EQ(w.Rid->text(), "R1");

    EXPECT_EQ(w.RName->text(), "Flopsy");
    EXPECT_EQ(w.RSex->text(), "Doe");
    EXPECT_EQ(w.RBreed->text(), "Rex");
    EXPECT_EQ(w.RColour->text(), "Black");
    EXPECT_EQ(w.RBREEDER->text(), "Jones");
    EXPECT_EQ(w.TxtStatus->text(), "Show");
    EXPECT_EQ(w.RGenotype->text(), "aa Bb");
    EXPECT_EQ(w.Rarchive->text(), "No");
    EXPECT_EQ(w.RDOB->text(), "05/03/2024");
    EXPECT_TRUE(w.RDOD->isEmpty());
    EXPECT_EQ(w.Text1->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(w.Text2->toPlainText(), "Kept indoors");
    // Every line edit of the window must be read-only. The one whose parent is CmbSid is the
    // chooser's own editor and is skipped.
    for (QLineEdit* b : w.findChildren<QLineEdit*>()) {
        if (b->parent() == w.CmbSid)
            continue;
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->isReadOnly());
    }
    EXPECT_TRUE(w.Text1->isReadOnly());
    EXPECT_TRUE(w.Text2->isReadOnly());
}

TEST_F(StockEnquiryTest, ChooserShowsEachIdentifier)
{
    app().IdLabel2 = "Tattoo";
    app().IdLabel3 = "Chip";
    // Id3 is left NULL so that the third choice tests an empty value.
    data().StockDatabase->exec("INSERT INTO Stock (Name, RingNo, Id2, Id3) VALUES ('Flopsy', 'R1', 'T2', NULL)");
    app().CurrentStockNo = long(data().StockDatabase->lastInsertRowId());

    fmStockenq w;
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_TRUE(w.CmbSid->isVisibleTo(&w));
    EXPECT_FALSE(w.LabsId->isVisibleTo(&w));
    ASSERT_EQ(w.CmbSid->count(), 3);
    EXPECT_EQ(w.CmbSid->itemText(2), "Chip");
    EXPECT_EQ(w.CmbSid->currentIndex(), 0);
    EXPECT_EQ(w.Rid->text(), "R1");
    // Choosing an entry rewrites Rid from the matching column: 1 gives Id2's "T2", and 2 gives an
    // empty text for the NULL Id3.
    w.CmbSid->setCurrentIndex(1);
    EXPECT_EQ(w.Rid->text(), "T2");
    w.CmbSid->setCurrentIndex(2);
    EXPECT_EQ(w.Rid->text(), "");  // Null
    w.CmbSid->setCurrentIndex(-1);
    EXPECT_EQ(w.Rid->text(), "");  // nothing chosen: unchanged
    w.CmbSid->setCurrentIndex(0);
    EXPECT_EQ(w.Rid->text(), "R1");

    // Two labels only: two entries.
    app().IdLabel3.clear();
    // Each new window reads the labels again, so clearing IdLabel3 changes only w2.
    fmStockenq w2;
    ASSERT_TRUE(w2.Form_Activate());
    EXPECT_EQ(w2.CmbSid->count(), 2);
}

// No record has number 4242, so Form_Activate reports failure. exec must then end at once with
// Rejected instead of waiting for the user, the window never becomes visible, and no message is
// shown.
TEST_F(StockEnquiryTest, AnimalThatIsGoneClosesWithoutShowing)
{
    add("Flopsy");
    app().CurrentStockNo = 4242;
    fmStockenq w;
    EXPECT_FALSE(w.Form_Activate());
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));  // returns at once
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(StockEnquiryTest, MainWindowRecordIsLeftAlone)
{
    add("Alpha");
    const long beta = add("Beta");
    const long gamma = add("Gamma");
    // The shared Stock data control is bound, placed on Beta through the PrimaryKey index, and its
    // bookmark saved. This lets the test show that the enquiry window reads Gamma without moving
    // it.
    DataHolding::bind(data().Stock, data().StockDatabase);
    auto& rs = data().Stock.recordset();
    rs.setIndex("PrimaryKey");
    rs.seek("=", "Beta");
    ASSERT_FALSE(rs.noMatch());
    const db::Bookmark before = rs.bookmark();

    // Every validate or reposition signal from the shared data control adds one to `moves`, so a
    // count of 0 means the window never moved it.
    int moves = 0;
    QObject counter;  // the connections end with it, before `moves` goes
    QObject::connect(&data().Stock, &db::DataControl::validate, &counter, [&](int, bool&) { ++moves; });
    QObject::connect(&data().Stock, &db::DataControl::reposition, &counter, [&] { ++moves; });

    app().CurrentStockNo = gamma;
    {
        fmStockenq w;
        ASSERT_TRUE(w.Form_Activate());
        EXPECT_EQ(w.RName->text(), "Gamma");
    }
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(rs.index(), "PrimaryKey");
    EXPECT_EQ(rs.bookmark(), before);
    EXPECT_EQ(rs.field("Number").toLongLong(), beta);
    // A record count of 3 shows the window added no row either.
    EXPECT_EQ(data().StockDatabase->scalar("SELECT count(*) FROM Stock").toInt(), 3);
}

// The enquiry window's date boxes take their width from the box named RDOB in the window given to
// Set_Main_Window. 137 differs from a default size, so matching it shows the width was copied.
TEST_F(StockEnquiryTest, DateBoxesTakeTheMainWindowsDateBoxWidth)
{
    add("Alpha");
    QWidget main;
    main.setObjectName("FmStock");
    main.resize(640, 480);
    auto* rdob = new ui::DateBox(&main);
    rdob->setObjectName("RDOB");
    rdob->resize(137, 21);
    MStock::Set_Main_Window(&main);
    {
        fmStockenq w(&main);
        EXPECT_EQ(w.RDOB->width(), 137);
        EXPECT_EQ(w.RDOD->width(), 137);
    }
    // Cleared because `main` is a local that ends with this test, and later tests must not reach
    // it.
    MStock::Set_Main_Window(nullptr);
}

TEST_F(StockEnquiryTest, BackAndEscapeClose)
{
    app().CurrentStockNo = add("Flopsy");
    // Removing first lets registerWindow register afresh, and create must then build an fmStockenq
    // under that name.
    ui::WindowRegistry::remove("fmStockenq");
    fmStockenq::registerWindow();
    auto created = ui::WindowRegistry::create("fmStockenq", nullptr);
    ASSERT_NE(dynamic_cast<fmStockenq*>(created.get()), nullptr);

    fmStockenq w;
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_EQ(w.CmdExit->text(), "&Back");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Escape hides the shown window. After that, the Back button hides it too, and the dialog's
    // result is Rejected.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.CmdExit->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

}  // namespace
}  // namespace vantor
