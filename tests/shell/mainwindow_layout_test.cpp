// The main window as laid out for its size: the resizer scales every panel
// with the window (fonts by the smaller factor), the identifier row follows
// the open type's labels through every resize, and the captions that name
// the type's words are set on every panel.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/settings/Settings.h"
#include "register/LitterPanel.h"
#include "register/RecordPanel.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "MainWindowFixture.h"
#include "support/HangGuard.h"

#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace vantor;
using namespace vantor::shell;

namespace {

class MainWindowLayoutTest : public test::MainWindowFixture {
protected:
    // A started main window, shown and activated.
    void start(FmStock& w)
    {
        try {
            w.Form_Load(inputs());
        } catch (const test::AppExitCalled&) {
            for (const auto& box : msgs.shown())
                ADD_FAILURE() << box.text.toStdString();
            throw;
        }
        w.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.Activated);
    }

    // A started main window showing its record panel.
    RecordPanel& startOnRecord(FmStock& w)
    {
        start(w);
        w.Show_Panel(FmStock::PanelRecord);
        QCoreApplication::processEvents();
        return *w.Record();
    }

    static void resizeTo(FmStock& w, QSize size)
    {
        w.resize(size);
        (void)QTest::qWaitFor([&] { return w.size() == size; }, vantor::test::kHangMs);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), size);
    }

    static QWidget* central(FmStock& w) { return w.centralWidget(); }
};

// The geometry of a control relative to the panel area, to compare scaled.
QRect inPanels(QWidget* control, QWidget* panels)
{
    return QRect(control->mapTo(panels, QPoint(0, 0)), control->size());
}

void expectNear(const QRect& actual, const QRect& expected, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(actual.left() - expected.left()), tolerance) << what;
    EXPECT_LE(std::abs(actual.top() - expected.top()), tolerance) << what;
    EXPECT_LE(std::abs(actual.width() - expected.width()), tolerance) << what;
}

TEST_F(MainWindowLayoutTest, ResizedToTwiceAndBackThePanelsScaleWithTheWindow)
{
    registerType("Rabbits", {"Ear No"});
    FmStock w;
    start(w);
    RecordPanel& record = *w.Record();
    auto* litter = qobject_cast<LitterPanel*>(w.Panel_Widget(FmStock::PanelNewLitter));
    ASSERT_NE(litter, nullptr);
    QWidget* panels = central(w);

    // Controls of every panel, hidden ones too.
    QWidget* probes[] = {w.frmControl()->FraView, w.frmControl()->CmdCancel, w.frmControl()->CmdNew,
                         record.Controls().frmStock, record.Controls().Rtype, record.Controls().RWeight,
                         record.Controls().FrmParents, litter->Controls().FrmNewLit, litter->Controls().NlColour};
    std::vector<QRect> design;
    std::vector<double> designFonts;
    // Fonts as recorded by the resizer (the window's 9.75 points).
    auto recordedFont = [&w](QWidget* c) {
        for (const ClsResizer::ControlSizeRec& r : w.fResize()->Sizes())
            if (r.control == c)
                return r.FontSize;
        ADD_FAILURE() << c->objectName().toStdString() << " not recorded";
        return 0.0;
    };
    for (QWidget* c : probes) {
        design.push_back(c->geometry());
        designFonts.push_back(recordedFont(c));
    }
    const QSize designPanels = panels->size();
    EXPECT_EQ(designPanels, QSize(w.fResize()->InitScaleWidth(), w.fResize()->InitScaleHeight()));
    const QSize designSize = w.size();

    resizeTo(w, designSize * 2);
    const double x = double(panels->width()) / designPanels.width();
    const double y = double(panels->height()) / designPanels.height();
    ASSERT_GT(x, 1.9);
    ASSERT_GT(y, 1.9);
    const double m = std::min(x, y);
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        QWidget* c = probes[i];
        const QRect d = design[i];
        const QRect expected(int(std::lround(d.x() * x)), int(std::lround(d.y() * y)), int(std::lround(d.width() * x)),
                             0);
        expectNear(c->geometry(), expected, 1, c->objectName().toUtf8().constData());
        EXPECT_EQ(c->font().pointSizeF(), std::floor(designFonts[i] * m)) << c->objectName().toStdString();
    }
    // The panels fill the larger window: the record frame reaches its right
    // part, the main menu its lower part.
    EXPECT_GT(inPanels(record.Controls().frmStock, panels).right(), panels->width() * 9 / 10);
    EXPECT_GT(inPanels(w.frmControl()->CmdCancel, panels).bottom(), panels->height() * 2 / 3);

    resizeTo(w, designSize);
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        QWidget* c = probes[i];
        expectNear(c->geometry(), design[i], 1, c->objectName().toUtf8().constData());
        // Fonts by the whole points of the factor 1.
        EXPECT_EQ(c->font().pointSizeF(), std::floor(designFonts[i])) << c->objectName().toStdString();
    }
    w.close();
}

// Maximised, the panels fill the screen. With VANTOR_GRAB set to a folder
// the screen is saved there at the designed size and maximised (run under a
// desktop with a window manager to see the window as a breeder does).
TEST_F(MainWindowLayoutTest, MaximisedThePanelsFillTheWindow)
{
    registerType("Rabbits", {"Ear No", "Tattoo"});
    FmStock w;
    start(w);
    const QString grab = qEnvironmentVariable("VANTOR_GRAB");
    auto shot = [&](const QString& name) {
        if (grab.isEmpty())
            return;
        QTest::qWait(300);
        w.screen()->grabWindow(0).save(grab + "/" + name + ".png");
    };
    shot("main_design");
    const QSize design = w.size();
    w.showMaximized();
    (void)QTest::qWaitFor([&] { return w.size() != design; }, vantor::test::kHangMs);
    QCoreApplication::processEvents();
    ASSERT_NE(w.size(), design);
    QWidget* panels = central(w);
    EXPECT_GT(inPanels(w.frmControl()->FraView, panels).right(), panels->width() * 3 / 4);
    EXPECT_GT(inPanels(w.frmControl()->CmdCancel, panels).bottom(), panels->height() * 2 / 3);
    shot("main_maximised");
    w.Show_Panel(FmStock::PanelRecord);
    QCoreApplication::processEvents();
    RecordPanel& record = *w.Record();
    EXPECT_GT(inPanels(record.Controls().frmStock, panels).right(), panels->width() * 9 / 10);
    EXPECT_GT(inPanels(record.Controls().frmStock, panels).bottom(), panels->height() * 9 / 10);
    EXPECT_GT(inPanels(record.Controls().RGenotype, panels).right(), panels->width() * 4 / 5);
    shot("record_maximised");
    w.Show_Panel(FmStock::PanelNewLitter);
    shot("litter_maximised");
    w.showNormal();
    (void)QTest::qWaitFor([&] { return w.size() == design; }, vantor::test::kHangMs);
    w.Show_Panel(FmStock::PanelRecord);
    shot("record_design");
    w.close();
}

TEST_F(MainWindowLayoutTest, IdentifierRowFollowsTheLabelsThroughEveryResize)
{
    registerType("Rabbits", {"Registration No", "Tattoo", "Registration Number"});
    FmStock w;
    RecordPanel& record = startOnRecord(w);
    RecordPanelControls& c = record.Controls();
    QLabel* labId = record.LblId[0];
    QLabel* labid3 = record.LblId[2];

    // Three identifiers: the name box narrows and the main identifier moves
    // onto the name row, right of it; the second starts the next row and the
    // third keeps its place beside it.
    auto expectThreeIds = [&] {
        EXPECT_EQ(labId->y(), record.LblName->y());
        EXPECT_GT(labId->x(), c.TxtName->geometry().right());
        EXPECT_EQ(c.TxtId1->y(), c.TxtName->y());
        EXPECT_EQ(c.TxtId2->x(), c.TxtName->x());
        EXPECT_GT(c.TxtId3->x(), c.TxtId2->geometry().right());
        EXPECT_TRUE(c.TxtId3->isVisibleTo(&record));
    };
    // No control of the details page overlaps another or leaves the page.
    auto expectNoOverlap = [&] {
        QWidget* page = record.frmtbsstock[0];
        const QList<QWidget*> details = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* a : details) {
            if (a->isHidden())
                continue;
            EXPECT_TRUE(page->rect().contains(a->geometry())) << a->objectName().toStdString();
            for (QWidget* b : details) {
                if (a != b && !b->isHidden()) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
                }
            }
        }
    };
    expectThreeIds();
    expectNoOverlap();
    // The long main label takes its room from the name box, which stays
    // wide enough for a name; the long third label takes the free room
    // before its box. Both keep the standard size.
    const int narrow = c.TxtName->width();
    EXPECT_LT(narrow, 4500 / 15);
    EXPECT_GE(narrow, 3000 / 15);
    const int standard = record.LblGenotype->font().pointSize();
    EXPECT_EQ(labId->font().pointSize(), standard);
    EXPECT_EQ(labid3->font().pointSize(), standard);
    EXPECT_LT(labId->geometry().right(), c.TxtId1->x());

    // Twice the size and back: the resizer's recorded places do not undo the
    // identifier row, and the captions are fitted again at each size.
    const QSize designSize = w.size();
    resizeTo(w, designSize * 2);
    expectThreeIds();
    expectNoOverlap();
    EXPECT_GT(c.TxtName->width(), narrow * 3 / 2);
    const int bigStandard = record.LblGenotype->font().pointSize();
    EXPECT_GT(bigStandard, standard);
    EXPECT_EQ(labId->font().pointSize(), bigStandard);
    EXPECT_EQ(labid3->font().pointSize(), bigStandard);
    resizeTo(w, designSize);
    expectThreeIds();
    expectNoOverlap();
    EXPECT_NEAR(c.TxtName->width(), narrow, 1);
    EXPECT_EQ(labId->font().pointSize(), standard);
    EXPECT_EQ(labid3->font().pointSize(), standard);

    // A main label too long even for the name box's room: the narrowest
    // name box, and 2 points less.
    app().IdLabel1 = "Registration Number of the Club";
    w.Apply_Options();
    expectThreeIds();
    expectNoOverlap();
    EXPECT_NEAR(c.TxtName->width(), 3000 / 15, 1);
    EXPECT_EQ(labId->font().pointSize(), standard - 2);

    // The third label removed in the options: the name box spans the row
    // again and the main identifier starts the next row. Its long label
    // moves its box to the right, into the free room before the second
    // label, and is made smaller only for what that room cannot give.
    app().IdLabel3.clear();
    w.Apply_Options();
    EXPECT_NEAR(c.TxtName->width(), 7875 / 15, 1);
    EXPECT_GT(labId->y(), record.LblName->y());
    const auto expectTwoIds = [&] {
        EXPECT_GT(c.TxtId1->x(), c.TxtName->x());
        EXPECT_LT(labId->geometry().right(), c.TxtId1->x());
        EXPECT_LT(c.TxtId1->geometry().right(), record.LblId[1]->x());
        EXPECT_EQ(c.TxtId2->x(), c.RGenotype->x());
        EXPECT_FALSE(c.TxtId3->isVisibleTo(&record));
        expectNoOverlap();
    };
    expectTwoIds();
    EXPECT_EQ(labId->font().pointSize(), standard - 2);
    resizeTo(w, designSize * 2);
    expectTwoIds();
    // A label that fits: the box back under the name box.
    app().IdLabel1 = "Ring No";
    w.Apply_Options();
    EXPECT_EQ(c.TxtId1->x(), c.TxtName->x());
    EXPECT_EQ(labId->font().pointSize(), record.LblGenotype->font().pointSize());
    w.close();
}

// The columns of a caption's image that hold ink, and the rows between its
// first and last inked row.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() >= 128)
                continue;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
            ink.right = std::max(ink.right, x);
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

// The caption's ink: its whole text at its font, on one line, clear of its
// right end.
void expectDrawnWholeOnOneLine(QLabel& caption)
{
    const int advance = caption.fontMetrics().horizontalAdvance(caption.text());
    const QImage image = caption.grab().toImage();
    const double ratio = image.devicePixelRatio();
    const Ink ink = inkOf(image);
    ASSERT_GE(ink.left, 0) << "the caption is drawn";
    EXPECT_GE((ink.right - ink.left + 1) / ratio, advance * 9 / 10) << "not shrunk or cut";
    EXPECT_LE((ink.bottom - ink.top + 1) / ratio, caption.fontMetrics().height()) << "one line";
    EXPECT_LT(ink.right / ratio, caption.width() - 3) << "no letter reaches the box";
}

TEST_F(MainWindowLayoutTest, ALongIdentifierCaptionMatchesItsNeighboursOnOneLine)
{
    registerType("Rabbits", {"Ear Tattoo", "Ring No", "Registration No"});
    FmStock w;
    RecordPanel& record = startOnRecord(w);
    RecordPanelControls& c = record.Controls();
    const QSize designSize = w.size();
    ASSERT_EQ(designSize, w.minimumSize());

    // The caption in the genotype column: "Registration No" as the third
    // label, then as the second of two (the third removed in the options).
    struct Case {
        int caption;
        QLineEdit* box;
        int neighbour;
    };
    for (const Case& k : {Case{2, c.TxtId3, 1}, Case{1, c.TxtId2, 0}}) {
        if (k.caption == 1) {
            app().IdLabel2 = "Registration No";
            app().IdLabel3.clear();
            w.Apply_Options();
        }
        QLabel* caption = record.LblId[k.caption];
        ASSERT_EQ(caption->text(), QString("Registration No"));
        // The designed size (the smallest the window allows), larger,
        // stretched only in width (fonts keep their size while the row
        // widens), and back.
        const QSize sizes[] = {designSize, designSize * 3 / 2, QSize(designSize.width() * 2, designSize.height()),
                               designSize};
        for (const QSize size : sizes) {
            SCOPED_TRACE(caption->objectName().toStdString() + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            resizeTo(w, size);
            const double neighbour = record.LblId[k.neighbour]->font().pointSizeF();
            EXPECT_EQ(caption->font().pointSizeF(), neighbour);
            EXPECT_NEAR(record.LblGenotype->font().pointSizeF(), neighbour, 0.5);

            // Drawn whole on one line, clear of its box and of the box before it.
            EXPECT_LT(caption->geometry().right(), k.box->x());
            for (QLineEdit* other : {c.TxtName, c.TxtId1, c.TxtId2, c.TxtId3}) {
                if (other != k.box && !other->isHidden()) {
                    EXPECT_FALSE(caption->geometry().intersects(other->geometry())) << other->objectName().toStdString();
                }
            }
            expectDrawnWholeOnOneLine(*caption);
        }
    }
    w.close();
}

// "Registration No" as the main identifier: Dogs have a third identifier, so
// it stands on the name row; Cats have two, so it starts the second row. Both
// keep the standard font, drawn whole on one line clear of every box, at
// every size of the window. (The identifiers as data/StockTypes.Txt gives them.)
struct IdTerms {
    const char* type;
    QStringList ids;
    bool onNameRow;
};

class MainIdentifierCaptionTest : public MainWindowLayoutTest, public ::testing::WithParamInterface<IdTerms> {};

TEST_P(MainIdentifierCaptionTest, KeepsTheStandardFontOnOneLine)
{
    registerType(GetParam().type, GetParam().ids);
    FmStock w;
    RecordPanel& record = startOnRecord(w);
    RecordPanelControls& c = record.Controls();
    QLabel* caption = record.LblId[0];
    ASSERT_EQ(caption->text(), QString("Registration No"));
    EXPECT_EQ(caption->y() == record.LblName->y(), GetParam().onNameRow);
    const QSize designSize = w.size();
    const QSize sizes[] = {designSize, designSize * 3 / 2, QSize(designSize.width() * 2, designSize.height()),
                           designSize * 2, designSize};
    for (const QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        resizeTo(w, size);
        const double standard = record.LblGenotype->font().pointSizeF();
        EXPECT_EQ(caption->font().pointSizeF(), standard);
        EXPECT_EQ(caption->font().pointSizeF(), record.LblName->font().pointSizeF());
        EXPECT_LT(caption->geometry().right(), c.TxtId1->x());
        for (QWidget* other : std::initializer_list<QWidget*>{c.TxtName, c.TxtId1, c.TxtId2, c.TxtId3,
                                                              record.LblId[1], record.LblId[2]}) {
            if (!other->isHidden()) {
                EXPECT_FALSE(caption->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
        for (QWidget* other : std::initializer_list<QWidget*>{record.LblId[1], record.LblId[2], c.TxtId2, c.TxtId3}) {
            if (!other->isHidden()) {
                EXPECT_FALSE(c.TxtId1->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
        EXPECT_GE(c.TxtId1->width(), c.TxtId2->width()) << "the box keeps its room";
        expectDrawnWholeOnOneLine(*caption);
    }
    w.close();
}

INSTANTIATE_TEST_SUITE_P(Types, MainIdentifierCaptionTest,
                         ::testing::Values(IdTerms{"Cats", {"Registration No", "Microchip"}, false},
                                           IdTerms{"Dogs", {"Registration No", "Microchip", "Tattoo"}, true}),
                         [](const auto& info) { return std::string(info.param.type); });

TEST_F(MainWindowLayoutTest, ColourSpellingReachesRecordAndLitterCaptions)
{
    registerType("Rabbits", {"Ear No"});
    settings::SaveSetting("Vantor", "Rabbits\\Options", "Colour Spelling", "1");
    FmStock w;
    start(w);
    auto* litter = qobject_cast<LitterPanel*>(w.Panel_Widget(FmStock::PanelNewLitter));
    ASSERT_NE(litter, nullptr);
    EXPECT_EQ(w.Record()->LblColour->text(), QString("Color"));
    EXPECT_EQ(litter->Controls().LblNLColour->text(), QString("Color"));

    // Changed in the options: both follow when the options window closes.
    settings::SaveSetting("Vantor", "Rabbits\\Options", "Colour Spelling", "0");
    w.Apply_Options();
    EXPECT_EQ(w.Record()->LblColour->text(), QString("Colour"));
    EXPECT_EQ(litter->Controls().LblNLColour->text(), QString("Colour"));
    w.close();
}

}  // namespace

namespace {

// At its designed size the status bar shows the CAPS, NUM and INS boxes
// whole: inside the bar, clear of the size grip, each as wide as its text
// needs.
TEST_F(MainWindowLayoutTest, StatusBoxesShowWholeAtTheDesignedSize)
{
    registerType("Rabbits", {"Ear No"});
    FmStock w;
    start(w);
    QStatusBar* bar = w.SBar();
    if (const QString grab = qEnvironmentVariable("VANTOR_GRAB"); !grab.isEmpty())
        bar->grab().save(grab + "/statusbar_design.png");
    int right = 0;
    for (const char* key : {"CAPS", "NUM", "INS"}) {
        SCOPED_TRACE(key);
        auto* box = bar->findChild<QLabel*>(QString("SBar") + key);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        const QRect place(box->mapTo(bar, QPoint(0, 0)), box->size());
        EXPECT_GE(place.left(), right);
        EXPECT_GE(box->width(), box->sizeHint().width());
        EXPECT_LE(place.right(), bar->width() - 1);
        right = place.right();
    }
    w.close();
}

}  // namespace
