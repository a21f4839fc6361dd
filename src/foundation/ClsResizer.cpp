#include "foundation/ClsResizer.h"

#include "foundation/NumberedList.h"

#include "platform/ui/VbError.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBox>
#include <QTreeView>

#include <cmath>
#include <exception>

namespace vantor {

namespace {

constexpr const char* kSourceGetMySizes = "clsResizer.GetMySizes";
constexpr const char* kSourceResizeAll = "clsResizer.ResizeAll";

bool layoutContains(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == w)
            return true;
        if (layoutContains(item->layout(), w))
            return true;
    }
    return false;
}

// Widgets whose children are their own business.
bool isCompound(const QWidget* w)
{
    static const char* const compound[] = {
        "QAbstractScrollArea", "QComboBox",    "QAbstractSpinBox", "QLineEdit",  "QAbstractButton",
        "QLabel",              "QTabBar",      "QMenuBar",         "QStatusBar", "QToolBar",
        "QDialogButtonBox",    "QCalendarWidget", "QProgressBar",  "QAbstractSlider", "QDockWidget",
        "QKeySequenceEdit",    "QSizeGrip",    "QRubberBand",      "QFocusFrame",
    };
    for (const char* name : compound)
        if (w->inherits(name))
            return true;
    return false;
}

void collect(QWidget* container, QList<QWidget*>& out);

// A container whose pages are placed by the container itself: the pages are
// not moved, their controls are.
void collectPages(QWidget* w, QList<QWidget*>& out)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            collect(tabs->widget(i), out);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            collect(stack->widget(i), out);
    } else if (auto* toolBox = qobject_cast<QToolBox*>(w)) {
        for (int i = 0; i < toolBox->count(); ++i)
            collect(toolBox->widget(i), out);
    } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (scroll->widget())
            collect(scroll->widget(), out);
    } else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        for (int i = 0; i < splitter->count(); ++i)
            collect(splitter->widget(i), out);
    } else if (!isCompound(w)) {
        collect(w, out);
    }
}

bool hasPages(const QWidget* w)
{
    return qobject_cast<const QTabWidget*>(w) || qobject_cast<const QStackedWidget*>(w) ||
           qobject_cast<const QToolBox*>(w) || qobject_cast<const QScrollArea*>(w) ||
           qobject_cast<const QSplitter*>(w);
}

void collect(QWidget* container, QList<QWidget*>& out)
{
    if (!container)
        return;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        if (layoutContains(container->layout(), w)) {
            // Placed by a layout: not ours to move, but its controls may be.
            if (!isCompound(w) || hasPages(w))
                collectPages(w, out);
            continue;
        }
        out.append(w);
        collectPages(w, out);
    }
}

// The area whose size the layout scales with: a main window's central widget,
// otherwise the window itself.
QWidget* scaleArea(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (QWidget* central = main->centralWidget()) {
            // A hidden window's layout has not followed its size yet. Run it
            // whole: the menu bar's height is only taken into account there.
            if (!window->isVisible() && window->layout()) {
                window->layout()->invalidate();
                window->layout()->activate();
            }
            return central;
        }
    }
    return window;
}

bool isNormalState(const QWidget* window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QHeaderView* columnHeader(QWidget* w, ClsResizer::Kind kind)
{
    if (kind == ClsResizer::ReportList) {
        if (auto* tree = qobject_cast<QTreeView*>(w))
            return tree->header();
    } else if (kind == ClsResizer::Grid) {
        if (auto* table = qobject_cast<QTableView*>(w))
            return table->horizontalHeader();
    }
    return nullptr;
}

ClsResizer::Kind kindOf(QWidget* w)
{
    if (auto* tree = qobject_cast<QTreeView*>(w))
        return tree->isHeaderHidden() ? ClsResizer::Other : ClsResizer::ReportList;
    if (qobject_cast<QTableView*>(w))
        return ClsResizer::Grid;
    if (w->inherits("vantor::ui::DateBox"))
        return ClsResizer::MaskedEdit;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->inputMask().isEmpty() ? ClsResizer::SingleLineText : ClsResizer::MaskedEdit;
    return ClsResizer::Other;
}

int borderWidthOf(const QWidget* w)
{
    auto* frame = qobject_cast<const QFrame*>(w);
    if (!frame)
        return 0;
    switch (frame->frameShape()) {
    case QFrame::Box:
    case QFrame::Panel:
    case QFrame::WinPanel:
    case QFrame::HLine:
    case QFrame::VLine:
        return frame->lineWidth();
    default:
        return 0;
    }
}

// A combo box whose rows are many: a numbered list, or any model with more
// than LongList rows.
bool longList(const QComboBox& box)
{
    return NumberedListModel::Find(box) || box.count() > ClsResizer::LongList;
}

// Height of the main window's hidden sizing box, which date boxes take when
// no single-line box came before them.
int dummyTextHeight()
{
    if (QWidget* main = MStock::Main_Window())
        if (auto* dummy = main->findChild<QWidget*>(QStringLiteral("TxtSizeDummy")))
            return dummy->height();
    return 0;
}

QPointer<QWidget>& registeredMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

ClsResizer::ClsResizer(QObject* parent) : QObject(parent) {}

ClsResizer::~ClsResizer()
{
    if (attached_)
        attached_->removeEventFilter(this);
}

QList<QWidget*> ClsResizer::Controls(QWidget* window)
{
    QList<QWidget*> out;
    if (!window)
        return out;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (main->centralWidget())
            collectPages(main->centralWidget(), out);
        return out;
    }
    collect(window, out);
    return out;
}

void ClsResizer::Initialise(QWidget* window)
{
    if (!window)
        throw VbError(ErrResizeAll, QStringLiteral("No window to record"), QString::fromLatin1(kSourceResizeAll));
    const QWidget* area = scaleArea(window);
    initScaleWidth_ = area->width();
    initScaleHeight_ = area->height();
    lastWidth_ = window->width();
    lastHeight_ = window->height();
    sizes_.clear();
    const QList<QWidget*> controls = Controls(window);
    sizes_.reserve(std::size_t(controls.size()));
    for (QWidget* c : controls)
        StoreControl(c);
    needsInit_ = false;
}

void ClsResizer::StoreControl(QWidget* control)
{
    ControlSizeRec r;
    if (!control) {
        // Nothing to record: keep the slot so later controls keep their places.
        sizes_.push_back(r);
        return;
    }
    try {
        const QRect g = control->geometry();
        r.Left = g.x();
        r.Top = g.y();
        r.Width = g.width();
        r.Height = g.height();
        r.kind = kindOf(control);
        const qreal points = control->font().pointSizeF();
        r.FontSize = points > 0 ? points : 0;
        r.BorderWidth = borderWidthOf(control);
        r.control = control;
    } catch (const VbError&) {
        throw;
    } catch (const std::exception& e) {
        throw VbError(ErrGetMySizes, QString::fromLocal8Bit(e.what()), QString::fromLatin1(kSourceGetMySizes));
    }
    sizes_.push_back(r);
}

void ClsResizer::Resize(QWidget* window)
{
    if (!window)
        return;
    if (needsInit_) {
        Initialise(window);
        return;
    }
    if (busy_)
        return;
    busy_ = true;
    struct ClearBusy {
        bool& flag;
        ~ClearBusy() { flag = false; }
    } clearBusy{busy_};

    if (isNormalState(window)) {
        const int minW = int(std::ceil(double(minWidth_) / TwipsPerPixel));
        const int minH = int(std::ceil(double(minHeight_) / TwipsPerPixel));
        if (minW > window->width())
            window->resize(minW, window->height());
        if (minH > window->height())
            window->resize(window->width(), minH);
    }
    // A minimised window keeps its size here; it is laid out again for the
    // size it has when it comes back.
    if (window->isMinimized())
        return;
    if (window->width() == lastWidth_ && window->height() == lastHeight_)
        return;
    lastWidth_ = window->width();
    lastHeight_ = window->height();
    if (!resizeEnabled_)
        return;
    const QWidget* area = scaleArea(window);
    if (area->width() < 1 || area->height() < 1 || initScaleWidth_ < 1 || initScaleHeight_ < 1)
        return;
    const double x = double(area->width()) / initScaleWidth_;
    const double y = double(area->height()) / initScaleHeight_;
    layOut(window, x, y);
}

void ClsResizer::layOut(QWidget* window, double x, double y)
{
    const double m = x < y ? x : y;
    // One paint for the whole layout, once it is done.
    const bool updates = window->updatesEnabled();
    window->setUpdatesEnabled(false);
    struct Restore {
        QWidget* window;
        bool updates;
        ~Restore() { window->setUpdatesEnabled(updates); }
    } restore{window, updates};

    int textHeight = 0;
    try {
        for (const ControlSizeRec& r : sizes_) {
            if (!r.control)
                continue;  // gone since it was recorded
            bool cancel = false;
            emit PreResize(r.control, cancel);
            if (cancel || !r.control)
                continue;
            layOutControl(r, x, y, m, textHeight);
        }
    } catch (const VbError&) {
        throw;
    } catch (const std::exception& e) {
        throw VbError(ErrResizeAll, QString::fromLocal8Bit(e.what()), QString::fromLatin1(kSourceResizeAll));
    }
}

void ClsResizer::layOutControl(const ControlSizeRec& r, double x, double y, double m, int& textHeight)
{
    QWidget* c = r.control;

    // A box with a long list shows one line of text a row: its open list
    // sizes one row for all, where a new font would have it measure every
    // row again.
    if (auto* box = qobject_cast<QComboBox*>(c); box && longList(*box))
        if (auto* view = qobject_cast<QListView*>(box->view()); view && !view->uniformItemSizes())
            view->setUniformItemSizes(true);

    // Font first: natural heights below depend on it. A size below one point
    // is refused, as the toolkit would, and the font stays as it is. Most
    // steps of a drag keep the whole points: a font set again would have a
    // box with a long list measure all its rows once more.
    if (r.FontSize > 0) {
        const double points = std::floor(r.FontSize * m);
        if (points >= 1 && c->font().pointSizeF() != points) {
            QFont f = c->font();
            f.setPointSizeF(points);
            c->setFont(f);
        }
    }

    const int oldWidth = c->width();
    const int left = int(std::lround(r.Left * x));
    const int top = int(std::lround(r.Top * y));
    const int width = int(std::lround(r.Width * x));
    int height = int(std::lround(r.Height * y));
    switch (r.kind) {
    case SingleLineText:
        height = c->sizeHint().height();
        textHeight = height;
        break;
    case MaskedEdit:
        if (textHeight != 0)
            height = textHeight;
        else if (const int dummy = dummyTextHeight(); dummy > 0)
            height = dummy;
        else
            height = c->sizeHint().height();
        break;
    default:
        // A combo box keeps the natural height of its font.
        if (auto* box = qobject_cast<QComboBox*>(c))
            height = comboHeight(*box);
        break;
    }
    c->setGeometry(left, top, qMax(width, 0), qMax(height, 0));

    if (QHeaderView* header = columnHeader(c, r.kind); header && oldWidth > 0) {
        const int newWidth = c->width();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const double share = double(header->sectionSize(i)) / oldWidth;
            header->resizeSection(i, int(std::lround(newWidth * share)));
        }
    }

    if (r.BorderWidth != 0) {
        if (auto* frame = qobject_cast<QFrame*>(c)) {
            const int b = int(std::floor(r.BorderWidth * m + 0.5));
            frame->setLineWidth(b < 1 ? 1 : b);
        }
    }
}

int ClsResizer::comboHeight(QComboBox& box)
{
    // The toolkit finds a box's natural height by measuring every row's text
    // (only an icon among them could make it taller). A numbered list's rows
    // are texts alone, and any long list is taken to be texts alone, one
    // line high each, as its open list shows them: such a box takes the
    // height of an empty box set up as it is, and its rows are not read.
    if (!longList(box) || box.style() != QApplication::style() || !box.styleSheet().isEmpty())
        return box.sizeHint().height();
    if (!emptyBox_)
        emptyBox_ = std::make_unique<QComboBox>();
    QComboBox& empty = *emptyBox_;
    if (empty.isEditable() != box.isEditable())
        empty.setEditable(box.isEditable());
    if (empty.hasFrame() != box.hasFrame())
        empty.setFrame(box.hasFrame());
    if (empty.font() != box.font())
        empty.setFont(box.font());
    return empty.sizeHint().height();
}

void ClsResizer::Attach(QWidget* window)
{
    if (attached_)
        attached_->removeEventFilter(this);
    attached_ = window;
    if (window)
        window->installEventFilter(this);
}

bool ClsResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == attached_.data())
        Resize(attached_);
    return QObject::eventFilter(watched, event);
}

namespace MStock {

QWidget* Main_Window()
{
    if (QWidget* w = registeredMainWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FmStock"))
            return w;
    return nullptr;
}

void Set_Main_Window(QWidget* window) { registeredMainWindow() = window; }

ClsResizer* Init_Form_Resizer(QWidget& window, int designWidthTwips, int designHeightTwips, QWidget* mainWindow)
{
    constexpr int px = ClsResizer::TwipsPerPixel;
    if (designWidthTwips > 0 && designHeightTwips > 0)
        window.resize(int(std::lround(double(designWidthTwips) / px)),
                      int(std::lround(double(designHeightTwips) / px)));

    if (!mainWindow)
        mainWindow = Main_Window();
    long mainWidth = 9600, mainHeight = 7200;
    if (mainWindow && mainWindow != &window) {
        mainWidth = long(mainWindow->width()) * px;
        mainHeight = long(mainWindow->height()) * px;
    }

    auto* resizer = new ClsResizer(&window);
    const long width = long(window.width()) * px;
    const long height = long(window.height()) * px;
    resizer->setMinHeight(height);
    resizer->setMinWidth(width);
    resizer->Initialise(&window);
    resizer->Attach(&window);

    long newWidth = std::lround(double(mainWidth) / 9600.0 * double(width));
    long newHeight = std::lround(double(mainHeight) / 7200.0 * double(height));
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        newWidth = qMin(newWidth, long(s.width()) * px);
        newHeight = qMin(newHeight, long(s.height()) * px);
    }
    window.resize(int(std::lround(double(newWidth) / px)), int(std::lround(double(newHeight) / px)));
    // A visible window was laid out by its resize event already; a hidden one
    // is laid out now, so it shows at its new size.
    resizer->Resize(&window);
    return resizer;
}

}  // namespace MStock

}  // namespace vantor
