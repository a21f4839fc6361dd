#include "platform/ui/KeyboardHandback.h"

#include "platform/ui/AppExit.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vantor::ui {

namespace {

constexpr int kHandbackDelayMs = 150;

// Handbacks whose moment has not come yet.
int pendingHandbacks = 0;

// ---- who has the keyboard, as the X server says -----------------------------
//
// The toolkit keeps naming its active window for a moment after the keyboard
// went to another program (it waits for a focus coming back), so the X
// server is asked at the handback's moment. One query, no events read.

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

enum class KeyboardHolder {
    Unknown,         // no X connection (the offscreen platform)
    Nobody,          // no window, the root, or the window manager's own
    Program,         // a window of this program
    AnotherProgram,  // a window of another program
};

xcb_atom_t existingAtom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a property of the root names (None when it names none).
xcb_window_t rootWindowProperty(xcb_connection_t* c, xcb_window_t root, const char* name)
{
    const xcb_atom_t atom = existingAtom(c, name);
    if (atom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

class XWindows {
public:
    explicit XWindows(xcb_connection_t* c) : c_(c)
    {
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            roots_.push_back(it.data->root);
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle())
                ours_.push_back(xcb_window_t(w->winId()));
    }

    bool isRoot(xcb_window_t w) const { return std::find(roots_.begin(), roots_.end(), w) != roots_.end(); }
    xcb_window_t root() const { return roots_.empty() ? xcb_window_t(XCB_WINDOW_NONE) : roots_.front(); }

    // Whether `w` is a window of this program or inside one (the focus may
    // be on a window of its own inside a top-level window).
    bool ours(xcb_window_t w) const
    {
        for (int depth = 0; w != XCB_WINDOW_NONE && !isRoot(w) && depth < 64; ++depth) {
            if (std::find(ours_.begin(), ours_.end(), w) != ours_.end())
                return true;
            const Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!r)
                return false;
            w = r->parent;
        }
        return false;
    }

private:
    xcb_connection_t* c_;
    std::vector<xcb_window_t> roots_;
    std::vector<xcb_window_t> ours_;
};

KeyboardHolder keyboardHolder()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return KeyboardHolder::Unknown;
    const Reply<xcb_get_input_focus_reply_t> focusReply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focusReply)
        return KeyboardHolder::Unknown;
    const xcb_window_t focus = focusReply->focus;
    const XWindows windows(c);
    if (windows.ours(focus))
        return KeyboardHolder::Program;
    // The window manager names the window it made active (openbox does):
    // one of ours when it puts the focus on its frame, another program's
    // that took the keyboard, none when nothing has it.
    xcb_window_t active = rootWindowProperty(c, windows.root(), "_NET_ACTIVE_WINDOW");
    if (active != XCB_WINDOW_NONE && !viewable(c, active))
        active = XCB_WINDOW_NONE;  // a window gone meanwhile
    const bool activeOurs = active != XCB_WINDOW_NONE && windows.ours(active);
    // With nothing focused the window manager puts the focus on a window of
    // its own (openbox: the one that names it, _NET_SUPPORTING_WM_CHECK).
    const bool noWindow = focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || windows.isRoot(focus) ||
                          focus == rootWindowProperty(c, windows.root(), "_NET_SUPPORTING_WM_CHECK");
    if (noWindow)
        return active == XCB_WINDOW_NONE || activeOurs ? KeyboardHolder::Nobody : KeyboardHolder::AnotherProgram;
    return activeOurs ? KeyboardHolder::Program : KeyboardHolder::AnotherProgram;
}

// A window that takes and gives up the keyboard as a window does: not a
// pop-up (a list, a menu), a tool tip or the splash screen.
bool isKeyboardWindow(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

bool canTakeKeyboard(const QWidget* w)
{
    return isKeyboardWindow(w) && w->isVisible() && !w->isMinimized();
}

class Handback : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window minimised by the window manager is hidden spontaneously:
        // the breeder put it away, and the keyboard went with that.
        if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType())
            return false;
        // The window had the keyboard: the toolkit's focus is still in it
        // (hiding it has already taken its active state), or in a window
        // closed just before it (a message box answered, and its window
        // closed straight after) and the keyboard has not moved on.
        auto* w = static_cast<QWidget*>(watched);
        const QWindow* focus = QGuiApplication::focusWindow();
        if (isKeyboardWindow(w) && (QApplication::activeWindow() == w ||
                                    (focus && (focus == w->windowHandle() || !focus->isVisible()))))
            handBackKeyboard(w);
        return false;
    }
};

}  // namespace

void installKeyboardHandback()
{
    static QPointer<Handback> installed;
    if (installed || !qApp)
        return;
    installed = new Handback(qApp);
    qApp->installEventFilter(installed);
}

QWidget* windowUnder(const QWidget* closed)
{
    // A modal window still open has the keyboard whatever closed.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != closed && canTakeKeyboard(modal))
        return modal;
    for (QWidget* p = closed ? closed->parentWidget() : nullptr; p; p = p->parentWidget()) {
        QWidget* window = p->window();
        if (window != closed && canTakeKeyboard(window))
            return window;
        p = window;
    }
    QWidget* any = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == closed || !canTakeKeyboard(top))
            continue;
        if (qobject_cast<QMainWindow*>(top))
            return top;
        if (!any)
            any = top;
    }
    return any;
}

void handBackKeyboard(QWidget* closed)
{
    if (!qApp || programEnding())
        return;
    // Looked at once the hide has been taken up and the window manager has
    // had its moment to give the keyboard back itself: where it does, the
    // program leaves the keyboard as it has it.
    ++pendingHandbacks;
    QTimer::singleShot(kHandbackDelayMs, qApp, [closed = QPointer<QWidget>(closed)] {
        --pendingHandbacks;
        if (programEnding())
            return;
        QWidget* active = QApplication::activeWindow();
        if (active && active != closed && canTakeKeyboard(active))
            return;
        if (closed && closed->isVisible())
            return;  // shown again meanwhile
        // The breeder went on in another program: the keyboard stays there.
        if (keyboardHolder() == KeyboardHolder::AnotherProgram)
            return;
        if (QWidget* under = windowUnder(closed)) {
            under->raise();
            under->activateWindow();
        }
    });
}

int keyboardHandbacksPending() { return pendingHandbacks; }

}  // namespace vantor::ui
