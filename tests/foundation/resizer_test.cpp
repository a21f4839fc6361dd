/*
 * Exercises ClsResizer, which records the placed controls of a window and, on each later Resize,
 * scales their geometry, font sizes, frame line widths and list column widths by how far the
 * window has moved from its recorded size. Most tests build a TestWindow designed at 400 x 300,
 * call Initialise, resize the window and then call Resize, comparing pixel rectangles worked out
 * by hand. Other tests cover the PreResize signal, minimum sizes given in twips, Attach, and
 * MStock::Init_Form_Resizer, which sizes a form from the main window. The fixture clears any main
 * window a test registers.
 */
#include "foundation/ClsResizer.h"
#include "foundation/NumberedList.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/VbError.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <memory>

using namespace vantor;

namespace {

// Starts from the application font so that only the point size differs; tests then compare
// pointSizeF, never the family.
QFont fontOf(double points)
{
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    return f;
}

// A window laid out as designed at 400 x 300 pixels.
struct TestWindow {
    // Owns the whole tree: every control below is created with the window, or the group, as
    // parent, so destroying the window at the end of a test deletes them all.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label;
    // Creation order is the order ClsResizer::Controls reports, so whether a date box comes before
    // or after the single-line box decides which height it gets in
    // EntryBoxesKeepTheirNaturalHeight.
    ui::DateBox* earlyDate;  // before any single-line box
    QLineEdit* text;
    ui::DateBox* lateDate;   // after it
    QGroupBox* group;
    QPushButton* inGroup;
    QTreeWidget* list;
    QFrame* box;
    QComboBox* combo;

    // All geometry is in pixels of the 400 x 300 design. Controls lists children in creation
    // order, with a container's children straight after it, which is why the expected list in
    // RecordsThePlacedControlsOnly runs group, inGroup, list.
    TestWindow()
    {
        QWidget* w = window.get();
        w->resize(400, 300);
        label = new QLabel("Name", w);
        label->setGeometry(20, 10, 100, 20);
        // 9.75 points gives scaled sizes with fractions to round down, for example 9.75 x 1.5 =
        // 14.625, which becomes 14.
        label->setFont(fontOf(9.75));
        earlyDate = new ui::DateBox(w);
        earlyDate->setGeometry(240, 10, 100, 21);
        text = new QLineEdit(w);
        text->setGeometry(20, 40, 200, 21);
        lateDate = new ui::DateBox(w);
        lateDate->setGeometry(20, 70, 100, 21);
        group = new QGroupBox("Parents", w);
        group->setGeometry(200, 100, 180, 150);
        inGroup = new QPushButton("Sire", group);
        inGroup->setGeometry(10, 20, 80, 30);
        list = new QTreeWidget(w);
        list->setGeometry(20, 120, 150, 100);
        // Two columns of 90 and 60 fill the 150-pixel width exactly, and with the last section not
        // stretching the widths stay as set, so ListColumnsKeepTheirShare can check a 60 to 40
        // split.
        list->setColumnCount(2);
        list->header()->setStretchLastSection(false);
        list->header()->resizeSection(0, 90);
        list->header()->resizeSection(1, 60);
        box = new QFrame(w);
        box->setFrameShape(QFrame::Box);
        // A line width of 3 is recorded as the frame's BorderWidth; controls without a frame
        // record 0.
        box->setLineWidth(3);
        box->setGeometry(20, 240, 60, 40);
        combo = new QComboBox(w);
        combo->setGeometry(240, 40, 100, 21);
    }
};

// A sire or dam list that counts the texts read from it.
class CountingList : public NumberedListModel {
public:
    using NumberedListModel::NumberedListModel;
    // Mutable because data() is const; tests reset it before a Resize and read it afterwards.
    mutable int textsRead = 0;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only text reads are counted, so a Resize that merely asks a model for sizes or flags
        // adds nothing.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            ++textsRead;
        return NumberedListModel::data(index, role);
    }
};

class Resizer : public ::testing::Test {
protected:
    // EntryBoxesKeepTheirNaturalHeight registers a window that lives on its stack as the main
    // window; clearing it here keeps a dangling pointer from reaching later tests.
    void TearDown() override { MStock::Set_Main_Window(nullptr); }
};

}  // namespace

TEST_F(Resizer, RecordsThePlacedControlsOnly)
{
    TestWindow t;
    auto* page = new QWidget;
    auto* onPage = new QLabel("On a page", page);
    onPage->setGeometry(5, 5, 50, 20);
    // A tab page is placed by its tab widget, yet the label on it is still listed; a button inside
    // a layout is not listed, though its container, placed by hand, is.
    auto* tabs = new QTabWidget(t.window.get());
    tabs->addTab(page, "Details");
    auto* laidOut = new QWidget(t.window.get());
    auto* inLayout = new QPushButton("In a layout", laidOut);
    auto* rowLayout = new QHBoxLayout(laidOut);
    rowLayout->addWidget(inLayout);

    // Controls returns the children depth first in creation order, the same order Initialise
    // records them in.
    const QList<QWidget*> controls = ClsResizer::Controls(t.window.get());
    const QList<QWidget*> expected{t.label, t.earlyDate, t.text,  t.lateDate, t.group, t.inGroup,
                                   t.list,  t.box,       t.combo, tabs,       onPage,  laidOut};
    EXPECT_EQ(controls, expected);
    // Not the combo's line edit, the list's scroll bars, the tab page itself or
    // a widget a layout places.
    EXPECT_FALSE(controls.contains(t.combo->lineEdit()));
    EXPECT_FALSE(controls.contains(page));
    EXPECT_FALSE(controls.contains(inLayout));

    // Sizes holds one record per listed control, in the same order: 0 is the label, 1 the early
    // date box, 2 the line edit, 6 the tree and 7 the framed box.
    ClsResizer r;
    r.Initialise(t.window.get());
    ASSERT_EQ(r.ControlCount(), expected.size());
    const auto& sizes = r.Sizes();
    EXPECT_EQ(sizes[0].kind, ClsResizer::Other);
    EXPECT_EQ(sizes[1].kind, ClsResizer::MaskedEdit);
    EXPECT_EQ(sizes[2].kind, ClsResizer::SingleLineText);
    EXPECT_EQ(sizes[6].kind, ClsResizer::ReportList);
    EXPECT_EQ(sizes[7].BorderWidth, 3);
    EXPECT_EQ(sizes[0].BorderWidth, 0);
    EXPECT_DOUBLE_EQ(sizes[0].FontSize, 9.75);
}

TEST_F(Resizer, ResizeBeforeInitialiseOnlyRecords)
{
    TestWindow t;
    ClsResizer r;
    // A new resizer needs initialising. The first Resize takes the window as it stands, 800 x 600,
    // as its baseline and moves nothing, so the label keeps its design rectangle and font.
    EXPECT_TRUE(r.NeedsInit());
    t.window->resize(800, 600);
    r.Resize(t.window.get());
    EXPECT_FALSE(r.NeedsInit());
    EXPECT_EQ(t.label->geometry(), QRect(20, 10, 100, 20));
    EXPECT_DOUBLE_EQ(t.label->font().pointSizeF(), 9.75);
}

TEST_F(Resizer, ControlsKeepTheirPlaceInProportion)
{
    TestWindow t;
    ClsResizer r;
    r.Initialise(t.window.get());
    // Against the 400 x 300 design the label (20, 10, 100, 20) becomes (40, 15, 200, 30); the
    // button keeps its offsets inside the group, doubled across and multiplied by one and a half
    // down.
    t.window->resize(800, 450);  // x 2, y 1.5
    r.Resize(t.window.get());

    EXPECT_EQ(t.label->geometry(), QRect(40, 15, 200, 30));
    EXPECT_EQ(t.group->geometry(), QRect(400, 150, 360, 225));
    EXPECT_EQ(t.inGroup->geometry(), QRect(20, 30, 160, 45));  // in its container's units
    EXPECT_EQ(t.list->geometry(), QRect(40, 180, 300, 150));
    // Fonts scale with the smaller factor, rounded down to whole points.
    EXPECT_DOUBLE_EQ(t.label->font().pointSizeF(), 14.0);  // 9.75 x 1.5 = 14.6
}

TEST_F(Resizer, FontSizesAreWholePointsOfTheSmallerFactor)
{
    // Expected sizes from the label's 9.75 points: factor 1.0 gives 9; 600 x 360 takes the smaller
    // 1.2, giving 11.7, so 11; 200 x 300 takes 0.5, giving 4.875, so 4; 20 x 15 gives 0.4875,
    // which rounds to 0 and is refused.
    const struct {
        int width, height;
        double points;
    } cases[] = {
        {400, 300, 9},   // factor 1.0
        {600, 360, 11},  // x 1.5, y 1.2
        {200, 300, 4},   // x 0.5
        {20, 15, 9},     // below one point: refused, the font stays as it was
    };
    for (const auto& c : cases) {
        TestWindow t;
        ClsResizer r;
        r.Initialise(t.window.get());
        // A Resize at the recorded size does nothing, so without this step the 400 x 300 case
        // would leave 9.75. This first change already sets 9 points (smaller factor 1.0), which is
        // also what the refused 20 x 15 case keeps.
        t.window->resize(401, 300);  // a first size change, then the one tested
        r.Resize(t.window.get());
        t.window->resize(c.width, c.height);
        r.Resize(t.window.get());
        EXPECT_DOUBLE_EQ(t.label->font().pointSizeF(), c.points) << c.width << "x" << c.height;
    }
}

TEST_F(Resizer, BorderWidthsScaleAndStayVisible)
{
    // Both factors are equal in each case: 1.5 turns 3 into 4.5, rounded to 5; 0.4 turns 1 into
    // 0.4, rounded to 0 and raised to 1 so the border is still drawn; 2 turns 2 into 4.
    const struct {
        int width, height, lineWidth, expected;
    } cases[] = {
        {600, 450, 3, 5},  // 3 x 1.5 = 4.5 -> 5
        {160, 120, 1, 1},  // 1 x 0.4 -> 0 -> 1
        {800, 600, 2, 4},
    };
    for (const auto& c : cases) {
        TestWindow t;
        t.box->setLineWidth(c.lineWidth);
        ClsResizer r;
        r.Initialise(t.window.get());
        t.window->resize(c.width, c.height);
        r.Resize(t.window.get());
        EXPECT_EQ(t.box->lineWidth(), c.expected) << c.width << "x" << c.height;
    }
}

TEST_F(Resizer, EntryBoxesKeepTheirNaturalHeight)
{
    TestWindow t;
    // A line edit named TxtSizeDummy on the registered main window supplies the height, 33, given
    // to date boxes that come before any single-line box.
    QWidget main;
    auto* dummy = new QLineEdit(&main);
    dummy->setObjectName("TxtSizeDummy");
    dummy->setGeometry(0, 0, 50, 33);
    MStock::Set_Main_Window(&main);

    ClsResizer r;
    r.Initialise(t.window.get());
    // Factors are 2 across and 3 down. The line edit's top of 40 becomes 120, but its height is
    // its size hint rather than 63; the group, a container, takes the full 150 x 3 = 450.
    t.window->resize(800, 900);  // y 3
    r.Resize(t.window.get());

    const int natural = t.text->sizeHint().height();
    EXPECT_EQ(t.text->height(), natural);
    EXPECT_LT(natural, 63);  // not 21 x 3
    EXPECT_EQ(t.text->y(), 120);
    EXPECT_EQ(t.lateDate->height(), natural);  // after the single-line box: its height
    EXPECT_EQ(t.earlyDate->height(), 33);      // before it: the main window's sizing box
    EXPECT_EQ(t.combo->height(), t.combo->sizeHint().height());
    EXPECT_EQ(t.group->height(), 450);
}

// Any model with many rows that counts the texts read from it.
class CountingRows : public QAbstractListModel {
public:
    CountingRows(int rows, QObject* parent) : QAbstractListModel(parent), rows_(rows) {}
    mutable int textsRead = 0;
    // Only the root has rows, as a flat list model should.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        ++textsRead;
        // Row texts vary in length with the row, so the widest entry can only be found by
        // measuring all of them.
        return QStringLiteral("Bramble ") + QString(index.row() % 23, QChar('w')) + QString::number(index.row());
    }

private:
    int rows_;
};

// A box showing thousands of names, from a sire list or from any other long
// model, is laid out without reading them: its height is still the one the
// toolkit finds by measuring every row.
TEST_F(Resizer, BoxWithALongListTakesItsNaturalHeightWithoutReadingIt)
{
    // The first entry is blank with data -1, followed by 2000 names whose lengths vary the same
    // way as in CountingRows.
    auto names = std::make_shared<NumberedList>();
    names->append(QString(), -1);
    for (int i = 0; i < 2000; ++i)
        names->append(QStringLiteral("Bramble ") + QString(i % 23, QChar('w')) + QString::number(i), i);
    // Four runs: the numbered list and a plain model, each with the combo read-only and then
    // editable.
    for (const bool numbered : {true, false})
        for (const bool editable : {false, true}) {
            SCOPED_TRACE(std::string(numbered ? "numbered list" : "other model") + (editable ? ", editable" : ""));
            TestWindow t;
            t.combo->setFont(fontOf(10));
            t.combo->setEditable(editable);
            std::function<int&()> textsRead;
            if (numbered) {
                auto* model = new CountingList(t.combo);
                t.combo->setModel(model);
                NumberedListModel::Of(*t.combo).setList(names);
                // textsRead reaches the counter of whichever model was installed, so the loop
                // below can reset and read it the same way.
                textsRead = [model]() -> int& { return model->textsRead; };
            } else {
                // LongList + 1000 rows puts the model past the resizer's long-list threshold.
                auto* model = new CountingRows(ClsResizer::LongList + 1000, t.combo);
                t.combo->setModel(model);
                textsRead = [model]() -> int& { return model->textsRead; };
            }
            ClsResizer r;
            r.Initialise(t.window.get());
            // From a 10-point font: 1.5 gives 15; 1.55 gives 15.5, so 15; 2.25 gives 22.5, so 22;
            // 1.25 gives 12.5, so 12. The second step keeps the same size, yet the height is still
            // checked.
            const struct {
                QSize size;
                double points;
            } steps[] = {{{600, 450}, 15}, {{620, 465}, 15}, {{900, 675}, 22}, {{500, 375}, 12}};
            for (const auto& step : steps) {
                t.window->resize(step.size);
                textsRead() = 0;
                r.Resize(t.window.get());
                // Fewer than ten reads per Resize, against 2000 or more rows, shows that the rows
                // are not read one by one, while the height check below still matches the combo's
                // own size hint.
                EXPECT_LT(textsRead(), 10) << step.size.width();
                ASSERT_EQ(t.combo->font().pointSizeF(), step.points);
                EXPECT_EQ(t.combo->height(), t.combo->sizeHint().height()) << step.size.width();
            }
        }
}

TEST_F(Resizer, UnchangedSizeLaysOutNothing)
{
    TestWindow t;
    ClsResizer r;
    r.Initialise(t.window.get());
    // Moving the label by hand and calling Resize at the unchanged 400 x 300 shows that nothing is
    // laid out again.
    t.label->move(1, 1);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(1, 1));

    t.window->resize(800, 600);
    r.Resize(t.window.get());
    // Positions come from the recorded design, not the current ones: (20, 10) doubled is (40, 20).
    EXPECT_EQ(t.label->pos(), QPoint(40, 20));
    // 800 x 600 is now the last size laid out, so a further Resize at it leaves the hand-moved
    // label alone.
    t.label->move(1, 1);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(1, 1));
}

TEST_F(Resizer, DisabledResizerRemembersTheSizeOnly)
{
    TestWindow t;
    ClsResizer r;
    r.Initialise(t.window.get());
    // While disabled, Resize only remembers 800 x 600.
    r.setResizeEnabled(false);
    t.window->resize(800, 600);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(20, 10));

    r.setResizeEnabled(true);
    r.Resize(t.window.get());  // same size as remembered
    EXPECT_EQ(t.label->pos(), QPoint(20, 10));

    // Scaling is measured from the design, not from the remembered 800 x 600: a factor of 1.5
    // moves (20, 10) to (30, 15), where 0.75 from the remembered size would have given (15, 7.5).
    t.window->resize(600, 450);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(30, 15));
}

TEST_F(Resizer, NormalWindowSnapsBackToItsMinimum)
{
    TestWindow t;
    ClsResizer r;
    // 9600 x 7200 twips is 640 x 480 pixels at 15 twips a pixel, the same rate as the 1500-twip
    // date box width of 100 pixels.
    r.setMinWidth(9600);
    r.setMinHeight(7200);
    r.Initialise(t.window.get());
    int layouts = 0;
    // Counts how often the label is offered for layout, to show that the snap back lays out only
    // once.
    QObject::connect(&r, &ClsResizer::PreResize, [&](QWidget* c, bool&) {
        if (c == t.label)
            ++layouts;
    });
    t.window->resize(300, 200);
    r.Resize(t.window.get());
    EXPECT_EQ(t.window->size(), QSize(640, 480));
    EXPECT_EQ(layouts, 1);
    // Laid out at 640 x 480, a factor of 1.6, so (20, 10, 100, 20) becomes (32, 16, 160, 32).
    EXPECT_EQ(t.label->geometry(), QRect(32, 16, 160, 32));

    // A maximised window is not held to the minimum.
    t.window->resize(500, 400);
    t.window->setWindowState(Qt::WindowMaximized);
    // Makes sure that setting the maximised state did not change the size by itself, so the next
    // check sees only what Resize does.
    ASSERT_EQ(t.window->size(), QSize(500, 400));
    r.Resize(t.window.get());
    EXPECT_EQ(t.window->size(), QSize(500, 400));
    EXPECT_EQ(layouts, 2);
}

TEST_F(Resizer, MinimisedWindowIsLaidOutWhenRestored)
{
    TestWindow t;
    ClsResizer r;
    r.Initialise(t.window.get());
    t.window->setWindowState(Qt::WindowMinimized);
    t.window->resize(800, 600);
    // The label moves only after the window is restored, so the 800 x 600 seen while minimised was
    // not taken as already laid out.
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(20, 10));

    t.window->setWindowState(Qt::WindowNoState);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->pos(), QPoint(40, 20));
}

TEST_F(Resizer, PreResizeCanExcludeAControl)
{
    TestWindow t;
    ClsResizer r;
    r.Initialise(t.window.get());
    // Setting cancel for the label keeps it out of this layout, geometry and font alike; the group
    // still doubles from (200, 100, 180, 150) to (400, 200, 360, 300).
    QObject::connect(&r, &ClsResizer::PreResize, [&](QWidget* c, bool& cancel) {
        if (c == t.label)
            cancel = true;
    });
    t.window->resize(800, 600);
    r.Resize(t.window.get());
    EXPECT_EQ(t.label->geometry(), QRect(20, 10, 100, 20));
    EXPECT_DOUBLE_EQ(t.label->font().pointSizeF(), 9.75);
    EXPECT_EQ(t.group->geometry(), QRect(400, 200, 360, 300));
}

TEST_F(Resizer, ListColumnsKeepTheirShare)
{
    TestWindow t;
    // The grid's columns, 100 + 50 + 40 = 190, need not fill its 200 pixels; each still scales by
    // the width factor 2 to 200, 100 and 80, just as the tree's 90 and 60 become 180 and 120.
    auto* grid = new QTableWidget(2, 3, t.window.get());
    grid->setGeometry(200, 10, 200, 80);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 50);
    grid->setColumnWidth(2, 40);
    ClsResizer r;
    r.Initialise(t.window.get());
    t.window->resize(800, 300);
    r.Resize(t.window.get());

    EXPECT_EQ(t.list->width(), 300);
    EXPECT_EQ(t.list->header()->sectionSize(0), 180);  // 60%
    EXPECT_EQ(t.list->header()->sectionSize(1), 120);  // 40%
    EXPECT_EQ(grid->columnWidth(0), 200);
    EXPECT_EQ(grid->columnWidth(1), 100);
    EXPECT_EQ(grid->columnWidth(2), 80);
}

TEST_F(Resizer, MainWindowScalesWithItsCentralArea)
{
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    auto* central = new QWidget;
    main.setCentralWidget(central);
    auto* label = new QLabel("Name", central);
    main.resize(400, 300);
    main.show();
    const QSize area = central->size();
    // Placed halfway down the central widget, whose height is the window's height less the menu
    // bar.
    label->setGeometry(0, area.height() / 2, 100, 20);

    ClsResizer r;
    r.Initialise(&main);
    main.resize(800, 600);
    // Vertical scaling follows the central widget's height, so the label stays halfway down it,
    // while its width doubles from 100 to 200 with the window.
    r.Resize(&main);
    // The label stays in the middle of the area below the menu bar.
    EXPECT_NEAR(label->y(), central->height() / 2, 1);
    EXPECT_EQ(label->width(), 200);
}

TEST_F(Resizer, AttachedResizerFollowsTheWindowsResizeEvents)
{
    TestWindow t;
    // Parented to the window so that it is deleted with it. After Attach, the window's own resize
    // event drives the layout, with no Resize call made.
    auto* r = new ClsResizer(t.window.get());
    r->Initialise(t.window.get());
    r->Attach(t.window.get());
    t.window->show();
    t.window->resize(800, 600);
    EXPECT_EQ(t.label->pos(), QPoint(40, 20));
}

TEST_F(Resizer, InitFormResizerScalesToTheMainWindow)
{
    QWidget main;
    main.resize(640, 480);  // 9600 x 7200 twips
    {
        TestWindow t;
        // With a design size of 0 x 0, the minimum taken is 6000 x 4500 twips, the form's own 400
        // x 300. A main window of 640 x 480 leaves the form at its design size and layout.
        ClsResizer* r = MStock::Init_Form_Resizer(*t.window, 0, 0, &main);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->parent(), t.window.get());
        EXPECT_EQ(r->MinWidth(), 6000);
        EXPECT_EQ(r->MinHeight(), 4500);
        EXPECT_EQ(t.window->size(), QSize(400, 300));
        EXPECT_EQ(t.label->geometry(), QRect(20, 10, 100, 20));
    }
    main.resize(960, 720);  // one and a half
    {
        TestWindow t;
        MStock::Init_Form_Resizer(*t.window, 0, 0, &main);
        // A main window one and a half times 640 x 480 scales the form to 600 x 450 and the label
        // to (30, 15, 150, 30).
        EXPECT_EQ(t.window->size(), QSize(600, 450));
        EXPECT_EQ(t.label->geometry(), QRect(30, 15, 150, 30));
    }
}

TEST_F(Resizer, InitFormResizerCutsTheSizeToTheScreen)
{
    QWidget main;
    main.resize(1280, 960);  // 19200 x 14400 twips: twice the design size
    TestWindow t;
    const QSize screen = t.window->screen()->geometry().size();
    // The 6000 x 4500 twip design, 400 x 300 pixels, doubles with the main window to 800 x 600 and
    // is then cut to the screen in each direction.
    MStock::Init_Form_Resizer(*t.window, 6000, 4500, &main);
    EXPECT_EQ(t.window->width(), qMin(800, screen.width()));
    EXPECT_EQ(t.window->height(), qMin(600, screen.height()));

    // The main window found by its name, design size given in twips.
    main.setObjectName("FmStock");
    TestWindow u;
    u.window->resize(10, 10);
    // No main window is passed, so the one named FmStock is used. 3000 x 1500 twips is 200 x 100
    // pixels, doubled to 400 x 200; the starting size of 10 x 10 is replaced.
    MStock::Init_Form_Resizer(*u.window, 3000, 1500);
    EXPECT_EQ(u.window->size(), QSize(qMin(400, screen.width()), qMin(200, screen.height())));
}

TEST_F(Resizer, InitialiseWithoutAWindowRaisesTheLayoutError)
{
    ClsResizer r;
    try {
        r.Initialise(nullptr);
        FAIL() << "no error raised";
    } catch (const VbError& e) {
        // A null window is reported as a VbError carrying the resizer's error number and source.
        EXPECT_EQ(e.number, ClsResizer::ErrResizeAll);
        EXPECT_EQ(e.source, "clsResizer.ResizeAll");
    }
}
