#include "platform/ui/FocusWatch.h"

#include "platform/ui/ListKeys.h"
#include "platform/ui/XKeys.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QShortcutEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vantor::ui {

namespace {

// How long a button pressed by its access key shows itself down, as the
// platform's own animated click does.
constexpr int kAccessKeyPressMs = 100;

// How long a key held for a window waits for that window, or the message
// box over it, to be given the keyboard by the window manager before it is
// typed into it all the same.
constexpr int kActivationWaitMs = 300;

// How often a click whose release never came looks at the mouse button.
constexpr int kReleasePollMs = 50;

// The Alt keys a box handles itself (a list of key codes).
constexpr char kOwnAltKeys[] = "vantorOwnAltKeys";

// Whether `b` may still be clicked: shown, enabled, and holding its window's
// focus unless it never takes the focus.
bool stillPressed(const QAbstractButton* b)
{
    return b && b->isVisible() && b->isEnabled() &&
           (b->focusPolicy() == Qt::NoFocus || b->window()->focusWidget() == b);
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool isKey(QEvent::Type type) { return type == QEvent::KeyPress || type == QEvent::KeyRelease; }

bool isLeftRelease(const QEvent& e)
{
    return e.type() == QEvent::MouseButtonRelease && static_cast<const QMouseEvent&>(e).button() == Qt::LeftButton;
}

// Alt with a character: a letter, a digit or anything else that would be
// typed (Alt+Space, the window menu, and AltGr, which is not Alt, are not).
bool isAltCharacter(const QKeyEvent& k)
{
    const Qt::KeyboardModifiers mods = k.modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const int key = k.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return true;
    return key != Qt::Key_Space && !k.text().isEmpty() && k.text().at(0).isPrint();
}

// Whether `widget` (or a box it is part of) handles the Alt key itself.
bool handlesAltKey(const QWidget* widget, int key)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kOwnAltKeys).value<QList<int>>().contains(key))
            return true;
    return false;
}

// Gives the focus as a click on `w` gives it.
void giveClickFocus(QWidget* w)
{
    for (QWidget* f = w; f; f = f->isWindow() ? nullptr : f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            if (!f->hasFocus())
                f->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

// Whether `upper` is a window opened over `window`: a message box or a
// dialog whose owner is in it, at any depth.
bool isOver(const QWidget* upper, const QWidget* window)
{
    for (const QWidget* w = upper ? upper->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w->window() == window)
            return true;
    return false;
}

// The modal window that keeps the user from `window`, if any: one opened
// over it, or one that is not its own.
QWidget* blockingModal(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window && !isOver(window, modal) ? modal : nullptr;
}

QWidget* windowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* handle = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
    }
    return nullptr;
}

// The application's filter for the presses of buttons (the state machine the
// header describes), for the input held while one is under way, and for Alt
// keys no control takes.
class ButtonPresses : public QObject {
public:
    using QObject::QObject;

    // The states of a press, as the header's table has them.
    enum class State { Leaving, Showing, Awaiting, Settling, Clicking };

    // A click has given `button` the focus and left a box whose rule runs
    // now: the press is under way from here.
    void clickBegins(QAbstractButton* button)
    {
        if (!pressOf(button->window()))
            begin(button, true);
    }

    // The rules of a focus change in `window` are through: a click that
    // began with them and whose mouse press never reached its button (it
    // went away meanwhile) ends once the events waiting now are through.
    void rulesDone(const QWidget* window)
    {
        Press* p = pressOf(window);
        if (!p || !p->byMouse || p->state != State::Leaving || p->endCheckPosted)
            return;
        p->endCheckPosted = true;
        QTimer::singleShot(0, this, [this, id = p->id] {
            if (Press* q = find(id); q && q->state == State::Leaving)
                end(id);
        });
    }

    // A modal window that has the keyboard closes: the window under it takes
    // the keyboard back at once, before the window manager moves it, so the
    // keys typed meanwhile are not lost. A key still sent to the closed
    // window once the toolkit has forgotten it goes to the window under it.
    void handKeyboardBack(QObject* watched)
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || !w->isModal() || !w->isVisible() || QApplication::activeWindow() != w ||
            !w->parentWidget())
            return;
        QWidget* under = w->parentWidget()->window();
        if (!under->isVisible())
            return;
        X_Give_Keyboard(*under);
        closedHandle_ = w->internalWinId();
        underClosed_ = under;
    }

    // The window under the modal window closed last, when `handle` is that
    // closed window's.
    QWidget* underClosed(WId handle) const
    {
        return handle && handle == closedHandle_ && underClosed_ && underClosed_->isVisible() ? underClosed_.data()
                                                                                               : nullptr;
    }

    // A key the platform would drop, `window` being covered by a modal
    // window that has not got the keyboard yet: held for `window` in turn.
    void holdCovered(QWidget* window, const QKeyEvent& key)
    {
        const std::unique_ptr<QEvent> copy(key.clone());
        keep(window, window, copy.get());
        deliverSoon();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut) {
            isOverrideOfReplay(event);
            auto* button = qobject_cast<QAbstractButton*>(watched);
            return button && accessKey(button, *static_cast<QShortcutEvent*>(event));
        }
        if (type == QEvent::WindowActivate && !held_.empty())
            deliverSoon();
        if (type == QEvent::Close)
            handKeyboardBack(watched);
        if (!isInput(type) || sent_.contains(event))
            return false;
        const bool replayed = replayed_.contains(event) || isOverrideOfReplay(event);
        QWidget* window = windowOf(watched);
        if (!window)
            return false;
        dropGone();
        if (qobject_cast<QWindow*>(watched))
            return !replayed && (keyAfterClose(window, event) || windowMouse(watched, window, event));
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::MouseButtonPress && (event->spontaneous() || replayed)) {
            Press* p = pressOf(window);
            if (p && p->byMouse && p->state == State::Leaving && p->button == widget)
                return claim(p, *static_cast<QMouseEvent*>(event));
        }
        if (!replayed && (pressOf(window) || holdsFor(window)))
            return hold(widget, window, event);
        if (type == QEvent::KeyPress)
            return altKey(widget, *static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    struct Press {
        quint64 id = 0;
        QPointer<QAbstractButton> button;
        QPointer<QWidget> window;
        bool byMouse = false;
        State state = State::Leaving;
        bool endCheckPosted = false;
        bool released = false;  // (click, Leaving) its release came meanwhile
        QPointF releasedAt;     // where, on the screen
        QPointF pressedAt;      // (click, Awaiting) where on the button
    };
    // Input that came for a window while a press was under way in it.
    struct Held {
        QPointer<QObject> receiver;  // a control, or the window's handle
        QPointer<QWidget> window;    // the window it was meant for
        std::unique_ptr<QEvent> event;
        bool spontaneous = false;
        QElapsedTimer since;
        QPointer<QWidget> target;  // (a key, when given out) where it goes
    };

    // --- the presses ---------------------------------------------------

    Press* begin(QAbstractButton* button, bool byMouse)
    {
        auto p = std::make_unique<Press>();
        p->id = ++lastId_;
        p->button = button;
        p->window = button->window();
        p->byMouse = byMouse;
        presses_.push_back(std::move(p));
        return presses_.back().get();
    }

    Press* find(quint64 id) const
    {
        for (const auto& p : presses_)
            if (p->id == id)
                return p.get();
        return nullptr;
    }

    Press* pressOf(const QWidget* window) const
    {
        for (const auto& p : presses_)
            if (p->window == window)
                return p.get();
        return nullptr;
    }

    // The press is over: the input its window held goes on.
    void end(quint64 id)
    {
        presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                      [id](const std::unique_ptr<Press>& p) { return p->id == id; }),
                       presses_.end());
        deliverNext();
    }

    // A press whose button or window went away ends.
    void dropGone()
    {
        for (const auto& p : presses_)
            if (!p->button || !p->window) {
                end(p->id);
                return dropGone();
            }
    }

    // Access key: Leaving, then Showing, then Clicking.
    bool accessKey(QAbstractButton* button, const QShortcutEvent& event)
    {
        if (event.isAmbiguous() || event.key() != button->shortcut())
            return false;  // a letter two buttons share only moves the focus
        if (button->isDown() || pressOf(button->window()))
            return true;  // a press of its own, or of the window, under way
        const QPointer<QAbstractButton> b(button);
        const quint64 id = begin(button, false)->id;
        if (b->focusPolicy() != Qt::NoFocus && b->window()->focusWidget() != b)
            b->setFocus(Qt::ShortcutFocusReason);  // the box is left; its rule runs now
        Press* p = find(id);
        if (!p || !stillPressed(b)) {
            end(id);
            return true;
        }
        p->state = State::Showing;
        b->setDown(true);
        QTimer::singleShot(kAccessKeyPressMs, this, [this, id] { shown(id); });
        return true;
    }

    // The access key's button has shown itself pressed, and the rule's own
    // after-effects (a focus sent back once the events are through) have
    // run meanwhile.
    void shown(quint64 id)
    {
        Press* p = find(id);
        if (!p)
            return;
        const QPointer<QAbstractButton> b = p->button;
        const bool down = b && b->isDown();
        if (b)
            b->setDown(false);
        if (!down || !stillPressed(b))
            return end(id);
        p->state = State::Clicking;
        takeInputWaiting();
        if (b)
            b->click();
        end(id);
    }

    // Click: the mouse press reaches the button whose focus the click gave
    // it, after the box's rule (Leaving). Returns whether the press is taken
    // here rather than going on to the button.
    bool claim(Press* p, QMouseEvent& event)
    {
        QAbstractButton* button = p->button;
        if (event.button() != Qt::LeftButton)
            return false;
        if (button->focusPolicy() != Qt::NoFocus && button->window()->focusWidget() != button) {
            // The rule sent the user elsewhere: the button is not pressed.
            end(p->id);
            event.accept();
            return true;
        }
        if (!p->released && (QGuiApplication::mouseButtons() & Qt::LeftButton) && !takeHeldRelease(p)) {
            p->state = State::Awaiting;
            p->pressedAt = event.position();
            awaitRelease(p->id);
            return false;  // its release is to come
        }
        // The rule ran the events meanwhile (a message box, the busy state)
        // and the mouse button's release with them, which the button never
        // got: pressed here, and released where the mouse let go.
        const QPointF at = p->released ? button->mapFromGlobal(p->releasedAt) : event.position();
        QMouseEvent down(QEvent::MouseButtonPress, event.position(), event.globalPosition(), Qt::LeftButton,
                         Qt::LeftButton, event.modifiers());
        const quint64 id = p->id;
        sendOwn(button, &down);
        if (Press* q = find(id))
            settle(q, at);
        return true;
    }

    // A release the button never gets (the platform gave it to another
    // window) must not hold the input for ever: once the mouse button is up
    // the click is made as the release would have made it.
    void awaitRelease(quint64 id)
    {
        QTimer::singleShot(kReleasePollMs, this, [this, id] {
            Press* p = find(id);
            if (!p || p->state != State::Awaiting)
                return;
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                awaitRelease(id);
            else
                settle(p, p->pressedAt);
        });
    }

    // The click's release among the input held (a replayed click).
    bool takeHeldRelease(Press* p)
    {
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (it->receiver.data() == p->button.data() && isLeftRelease(*it->event)) {
                p->released = true;
                p->releasedAt = static_cast<QMouseEvent&>(*it->event).globalPosition();
                held_.erase(it);
                return true;
            }
        }
        return false;
    }

    // The click's release came: once the events waiting now are through
    // (what the rule left to do, as with the access key), the button is
    // released where the mouse let go, or off the button when the focus has
    // gone elsewhere meanwhile, which clicks nothing.
    void settle(Press* p, QPointF at)
    {
        p->state = State::Settling;
        QTimer::singleShot(0, this, [this, id = p->id, at] {
            Press* q = find(id);
            if (!q)
                return;
            const QPointer<QAbstractButton> b = q->button;
            if (!b || !b->isDown())
                return end(id);
            const QPointF where = stillPressed(b) ? at : QPointF(-1, -1);
            QMouseEvent up(QEvent::MouseButtonRelease, where, b->mapToGlobal(where), Qt::LeftButton, Qt::NoButton,
                           QGuiApplication::keyboardModifiers());
            q->state = State::Clicking;
            takeInputWaiting();
            if (b)
                sendOwn(b, &up);
            end(id);
        });
    }

    // --- the input held --------------------------------------------------

    // Before the click runs, the input already typed (waiting in the event
    // queue) is taken in and held: a message box the click shows takes the
    // window's keyboard, and the platform drops keys sent to a window a
    // modal box covers before the window manager has moved the keyboard.
    static void takeInputWaiting() { QCoreApplication::processEvents(); }

    // Input to a window whose press is under way waits; the release of the
    // click itself goes on with the click.
    bool hold(QWidget* widget, QWidget* window, QEvent* event)
    {
        Press* p = pressOf(window);
        if (p && isLeftRelease(*event) && p->byMouse && !holdsPress(window)) {
            // The click's own release, wherever the platform sent it; off
            // the button, it is made where the button was pressed, as once
            // the mouse button is found up.
            const auto& up = static_cast<const QMouseEvent&>(*event);
            if (p->state == State::Awaiting) {
                settle(p, p->button == widget ? up.position() : p->pressedAt);
            } else if (p->state == State::Leaving) {
                p->released = true;
                p->releasedAt = up.globalPosition();
            }
            return true;  // (later, the handling has released the button itself)
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut acts now: the key press follows, and waits.
            event->accept();
            return true;
        }
        if (QWidget* under = isKey(event->type()) && !pressOf(window) ? heldUnder(window) : nullptr)
            keep(under, under, event);  // typed ahead with what waits there: it goes where that goes
        else
            keep(widget, window, event);
        return true;
    }

    // The window under `window` (a message box) whose input waits to be
    // given out, if any. A key that comes for the box behind it was typed
    // ahead with that input, before the box appeared, and goes where the
    // keyboard is when its turn comes: to the box while it is open, to the
    // window under it once it has closed.
    QWidget* heldUnder(const QWidget* window) const
    {
        for (const Held& h : held_)
            if (h.window && h.window->isVisible() && isOver(window, h.window))
                return h.window;
        return nullptr;
    }

    // Whether input for `window`, or for a window under it, waits to be
    // given out: what comes for it now goes behind, so all acts in order.
    bool holdsFor(const QWidget* window) const
    {
        return std::any_of(held_.begin(), held_.end(), [window](const Held& h) {
            return h.window && h.window->isVisible() && (h.window == window || isOver(window, h.window));
        });
    }

    // Whether a mouse press for `window` waits among the input held: a
    // release that comes now is that click's, not the press's under way.
    bool holdsPress(const QWidget* window) const
    {
        return std::any_of(held_.begin(), held_.end(), [window](const Held& h) {
            return h.window == window && (h.event->type() == QEvent::MouseButtonPress ||
                                          h.event->type() == QEvent::MouseButtonDblClick);
        });
    }

    void keep(QObject* receiver, QWidget* window, QEvent* event)
    {
        Held h{receiver, window, std::unique_ptr<QEvent>(event->clone()), event->spontaneous(), {}, {}};
        h.since.start();
        held_.push_back(std::move(h));
    }

    // A key the platform still sends to a window just closed (a message box
    // answered a moment ago, before the window manager has given the
    // keyboard back) was typed for the window under it: it goes there, in
    // turn.
    bool keyAfterClose(QWidget* window, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if ((!isKey(type) && type != QEvent::ShortcutOverride) || window->isVisible() || !window->parentWidget())
            return false;
        QWidget* under = window->parentWidget()->window();
        if (!under->isVisible())
            return false;
        if (type == QEvent::ShortcutOverride)
            event->accept();  // no shortcut acts now: the key press follows
        else
            keep(under, under, event);
        deliverSoon();
        return true;
    }

    // A click reaches the window's handle first, which gives the focus to
    // the control clicked before the control hears of it: a click that
    // comes while a press is under way waits there. The release of the
    // click under way goes on to its button.
    bool windowMouse(QObject* handle, QWidget* window, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
            return false;
        const Press* p = pressOf(window);
        if (!p && !holdsFor(window))
            return false;
        if (p && isLeftRelease(*event) && p->byMouse && (p->state == State::Leaving || p->state == State::Awaiting) &&
            !holdsPress(window))
            return false;
        keep(handle, window, event);
        return true;
    }

    void deliverSoon()
    {
        if (held_.empty() || deliveryPosted_)
            return;
        deliveryPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            deliveryPosted_ = false;
            deliverNext();
        });
    }

    // The input held, in order. It goes out at once while nothing changes
    // under it, and one item each turn of the event loop once something did
    // (a key answered a message box: the next goes to the window under it
    // once the box has closed and its caller has gone on):
    // - input for a window that has closed is dropped;
    // - input for a window whose press is under way waits for it, but while
    //   its button's click has a window open over it;
    // - a key goes to where the keyboard is in its window, or in the window
    //   opened over it, through the shortcuts;
    // - a click on a window a modal window now covers is dropped, as the
    //   click itself would be.
    void deliverNext()
    {
        if (delivering_)
            return deliverSoon();
        delivering_ = true;
        dropGone();
        const QWidget* const modal = QApplication::activeModalWidget();
        const QWidget* const active = QApplication::activeWindow();
        while (std::optional<Held> next = takeNext()) {
            const QPointer<QWidget> window = next->window;
            if (isKey(next->event->type()))
                replay(next->target, next->event.get());
            else if (!blockingModal(window))
                deliverMouse(*next);
            if (QApplication::activeModalWidget() != modal || QApplication::activeWindow() != active ||
                (window && pressOf(window))) {
                deliverSoon();
                break;
            }
        }
        delivering_ = false;
    }

    // The first input held that may go out now, with where a key goes.
    std::optional<Held> takeNext()
    {
        // Windows whose next input must wait; input for a window over one of
        // them, or under it, waits behind it.
        QSet<const QWidget*> waiting;
        for (auto it = held_.begin(); it != held_.end();) {
            QWidget* window = it->window;
            if (!window || !window->isVisible() || !it->receiver) {
                it = held_.erase(it);
                continue;
            }
            const bool key = isKey(it->event->type());
            const bool behind = std::any_of(waiting.begin(), waiting.end(), [window](const QWidget* w) {
                return w == window || isOver(window, w) || isOver(w, window);
            });
            QWidget* to = nullptr;
            if (!behind) {
                const Press* p = pressOf(window);
                if (!p || (p->state == State::Clicking && isOver(QApplication::activeModalWidget(), window)))
                    to = key ? keyTarget(window, it->since.elapsed() >= kActivationWaitMs) : window;
            }
            if (!to) {
                // Resumed when the press ends or a window is given the
                // keyboard; a young key looks again soon, as it may go
                // without waiting for the window manager any more.
                if (key && !pressOf(window) && it->since.elapsed() < kActivationWaitMs)
                    retrySoon();
                waiting.insert(window);
                ++it;
                continue;
            }
            Held next = std::move(*it);
            held_.erase(it);
            next.target = to;
            return next;
        }
        return std::nullopt;
    }

    void retrySoon()
    {
        if (!retryPosted_) {
            retryPosted_ = true;
            QTimer::singleShot(10, this, [this] {
                retryPosted_ = false;
                deliverNext();
            });
        }
    }

    // Where a key held for `window` goes: the open list of a box there, or
    // the focused control of the window or of the window opened over it,
    // once the window manager has given that window the keyboard (or,
    // `late`, without waiting for it any more).
    static QWidget* keyTarget(QWidget* window, bool late)
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return isOver(popup, window) ? (popup->focusWidget() ? popup->focusWidget() : popup) : nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* top = modal && isOver(modal, window) ? modal : window;
        if (blockingModal(top))
            return nullptr;
        if (QApplication::activeWindow() != top && !late)
            return nullptr;
        return top->focusWidget() ? top->focusWidget() : top;
    }

    void replay(QObject* to, QEvent* event)
    {
        replayed_.insert(event);
        if (event->type() == QEvent::KeyPress)
            overrideOf_ = static_cast<const QKeyEvent*>(event);
        QCoreApplication::sendEvent(to, event);
        overrideOf_ = nullptr;
        replayed_.remove(event);
    }

    // The shortcut override Qt sends ahead of a key press given out again
    // (to the focused control, then to the controls around it) is that
    // key's, not new input. Its time ends when the key press itself arrives
    // or a shortcut takes the key, before any handler runs.
    bool isOverrideOfReplay(const QEvent* event)
    {
        if (!overrideOf_)
            return false;
        if (event == overrideOf_ || event->type() == QEvent::Shortcut) {
            overrideOf_ = nullptr;
            return false;
        }
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* k = static_cast<const QKeyEvent*>(event);
        return k->key() == overrideOf_->key() && k->modifiers() == overrideOf_->modifiers();
    }

    void deliverMouse(Held& h)
    {
        QEvent* e = h.event.get();
        if (e->type() == QEvent::MouseButtonPress && h.spontaneous) {
            if (auto* w = qobject_cast<QWidget*>(h.receiver.data()))
                giveClickFocus(w);  // the focus as the platform gives it on a click
        }
        if (h.receiver)
            replay(h.receiver, e);
    }

    void sendOwn(QObject* to, QEvent* event)
    {
        sent_.insert(event);
        QCoreApplication::sendEvent(to, event);
        sent_.remove(event);
    }

    // --- Alt keys ----------------------------------------------------------

    // Alt with a character that reached a control: nothing took it, since
    // the window's shortcuts (the access keys of buttons, labels, tabs,
    // group boxes, menus) act before a key reaches a control.
    bool altKey(QWidget* widget, QKeyEvent& key)
    {
        if (!isAltCharacter(key))
            return false;
        if (widget->window()->windowType() == Qt::Popup)
            return listAltKey(widget, key);
        if (handlesAltKey(widget, key.key()))
            return false;
        if (&key == retry_)
            retryTaken_ = false;
        QApplication::beep();
        return true;
    }

    // With a box's list open the window's shortcuts are asleep: the list is
    // closed as a click outside it closes it, keeping the typed text, and
    // the key goes to the box as it would with the list closed. A key that
    // nothing takes then opens the list again.
    bool listAltKey(QWidget* widget, const QKeyEvent& key)
    {
        QComboBox* box = Open_List_Box();
        if (!box || box->view()->window() != widget->window())
            return false;  // a menu's own letters
        QKeyEvent again(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
        const QPointer<QComboBox> guard(box);
        box->hidePopup();
        QWidget* to = QApplication::focusWidget();
        if (!to)
            to = guard;
        retry_ = &again;
        retryTaken_ = true;
        if (to)
            QCoreApplication::sendEvent(to, &again);
        retry_ = nullptr;
        if (!retryTaken_ && guard && guard->isVisible() && guard->hasFocus())
            guard->showPopup();
        return true;
    }

    std::vector<std::unique_ptr<Press>> presses_;
    std::deque<Held> held_;
    WId closedHandle_ = 0;
    QPointer<QWidget> underClosed_;
    quint64 lastId_ = 0;
    bool deliveryPosted_ = false;
    bool delivering_ = false;  // deliverNext is running (it does not nest)
    bool retryPosted_ = false;
    // The events this filter sends itself, by identity: its own press and
    // release of a button pass untouched, and input it replays is not held
    // again. Events the receivers send on while handling them are others.
    QSet<const QEvent*> sent_, replayed_;
    const QKeyEvent* overrideOf_ = nullptr;  // a key press being given out again
    const QKeyEvent* retry_ = nullptr;       // an Alt key sent on from an open list
    bool retryTaken_ = false;
};

QPointer<ButtonPresses>& installedPresses()
{
    static QPointer<ButtonPresses> installed;
    return installed;
}

// Under X, the toolkit sends a key to the window that has the X keyboard
// and drops it there when a modal window covers it. A message box is shown,
// and covers its window, a moment before the window manager gives it the
// keyboard; the keys typed ahead that reach the program in that moment (and
// those typed while the click that shows it ran) are taken here, before the
// toolkit sees them, and held for the covered window: they go to the box
// once it has the keyboard, in order with the rest.
class CoveredXKeys : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !installedPresses())
            return false;
        const quint32 xWindow = X_Key_Window(message);
        if (!xWindow)
            return false;
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->handle() && w->winId() == xWindow)
                    target = w;
        }
        // The toolkit sends a key to the window with the keyboard, else to
        // the window it came for; it drops it there if a modal window covers
        // that window, or if that window is one it has forgotten (a message
        // box closed a moment ago).
        QWidget* window = windowOf(target);
        QWidget* holder = window && window->isVisible() && blockingModal(window) ? window : nullptr;
        if (!target)
            holder = installedPresses()->underClosed(xWindow);
        if (!holder)
            return false;
        const std::unique_ptr<QKeyEvent> key = X_Key_Event(message);
        if (!key)
            return false;
        installedPresses()->holdCovered(holder, *key);
        return true;
    }
};

// One watch per box, holding both rules and whether the user is in the box.
//
// The visit follows where the application's focus goes, not the box's own
// focus events: opening the box's list hands the focus to the list with an
// ordinary reason, and the program may move the focus on while a message box
// or another window has the keyboard, which the box never hears of. So the
// box is entered when the focus arrives in it from outside it, and left when
// the focus arrives at another control of its window; the focus going to a
// pop-up, a message box or another program, and coming back from there, is
// neither.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(QWidget& box);

    static FocusWatch& of(QWidget& box)
    {
        // Found by its type: the class has no meta-object of its own, so
        // findChild<FocusWatch*> would take any child object of the box.
        for (QObject* child : box.children())
            if (auto* w = dynamic_cast<FocusWatch*>(child))
                return *w;
        return *new FocusWatch(box);
    }

    bool holds(const QWidget* w) const { return w && (w == &box_ || box_.isAncestorOf(w)); }
    QWidget& box() const { return box_; }

    std::function<void()> entered;
    std::function<void(const FocusMove&)> left;
    bool inside = false;
    Qt::FocusReason outReason = Qt::OtherFocusReason;

protected:
    // Only the reason the focus went away with: the focus change that
    // follows the event decides.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            outReason = static_cast<QFocusEvent*>(event)->reason();
        return false;
    }

private:
    QWidget& box_;
};

// Runs the rules of every watched box for each change of the focus: first
// the rule of a box the focus left, then that of a box it entered. A rule
// that moves the focus on (a refusal sending the user back) ends the round:
// the next round starts from where the focus is then, so a box the focus
// no longer is in is not entered. A change that comes while a window's
// rules run (a message box shown and answered, a focus sent back) is taken
// up when they are through.
// The text box of a control the keyboard entered by Tab or an access key,
// where the toolkit selects the whole text so that typing replaces it; none
// for a masked box, which puts the cursor on its first blank instead.
QLineEdit* selectedOnEntry(QWidget* now, Qt::FocusReason reason)
{
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
        return nullptr;
    auto* edit = qobject_cast<QLineEdit*>(now);
    if (auto* box = qobject_cast<QComboBox*>(now))
        edit = box->lineEdit();
    return edit && edit->inputMask().isEmpty() ? edit : nullptr;
}

class Dispatcher : public QObject {
public:
    explicit Dispatcher(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { changed(old, now); });
    }

    void add(FocusWatch* watch) { watches_.emplace_back(watch); }

private:
    void changed(QWidget* old, QWidget* now)
    {
        lastOld_ = old;
        lastNow_ = now;
        if (QWidget* focus = QApplication::focusWidget())
            settle(focus->window());
    }

    void settle(QWidget* window)
    {
        if (busy_.contains(window)) {
            again_.insert(window);
            return;
        }
        busy_.insert(window);
        bool more = true;
        while (more) {
            again_.remove(window);
            more = round(window);
        }
        busy_.remove(window);
        again_.remove(window);
        if (installedPresses())
            installedPresses()->rulesDone(window);
    }

    // One round of rules; true when a rule moved the focus on.
    bool round(QWidget* window)
    {
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != window)
            return false;
        watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                      [](const QPointer<FocusWatch>& w) { return w.isNull(); }),
                       watches_.end());
        const std::vector<QPointer<FocusWatch>> watches = watches_;
        const auto movedOn = [&] { return QApplication::focusWidget() != now || again_.contains(window); };
        for (const QPointer<FocusWatch>& w : watches) {
            if (!w || !w->inside || w->holds(now) || w->box().window() != window)
                continue;
            w->inside = false;
            // The next control already has the focus; the rule may move it back.
            const FocusMove move{now, lastNow_ == now && w->holds(lastOld_) ? w->outReason : Qt::OtherFocusReason};
            if (const auto rule = w->left) {
                if (auto* button = qobject_cast<QAbstractButton*>(now); button && move.byMouse() && installedPresses())
                    installedPresses()->clickBegins(button);
                // A rule that fills the box Tab entered leaves its text
                // selected, as the entry did, so typing still replaces it.
                const QPointer<QLineEdit> entered = selectedOnEntry(now, move.reason);
                const QString before = entered ? entered->text() : QString();
                rule(move);  // a copy runs, as the rule may replace itself
                if (entered && QApplication::focusWidget() == now && entered->text() != before)
                    entered->selectAll();
                if (movedOn())
                    return true;
            }
        }
        for (const QPointer<FocusWatch>& w : watches) {
            if (!w || w->inside || !w->holds(now))
                continue;
            w->inside = true;
            if (const auto rule = w->entered) {
                rule();
                if (movedOn())
                    return true;
            }
        }
        return false;
    }

    std::vector<QPointer<FocusWatch>> watches_;
    QSet<QWidget*> busy_;   // windows whose rules are running
    QSet<QWidget*> again_;  // ... and whose focus changed meanwhile
    QPointer<QWidget> lastOld_, lastNow_;
};

Dispatcher& dispatcher()
{
    static QPointer<Dispatcher> d;
    if (!d)
        d = new Dispatcher(qApp);
    return *d;
}

FocusWatch::FocusWatch(QWidget& box) : QObject(&box), box_(box)
{
    Install_Button_Presses();
    box.installEventFilter(this);
    dispatcher().add(this);
}

}  // namespace

void Install_Button_Presses()
{
    if (installedPresses() || !qApp)
        return;
    installedPresses() = new ButtonPresses(qApp);
    qApp->installEventFilter(installedPresses());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static CoveredXKeys covered;
        qApp->installNativeEventFilter(&covered);
    }
}

void Hold_Covered_Key(QWidget& window, const QKeyEvent& key)
{
    Install_Button_Presses();
    if (installedPresses())
        installedPresses()->holdCovered(window.window(), key);
}

void Let_Alt_Keys(QWidget& box, const QList<int>& keys)
{
    box.setProperty(kOwnAltKeys, QVariant::fromValue(keys));
}

bool Is_Visit_Change(const QFocusEvent& event)
{
    // Opening a list gives the focus to the list with an ordinary reason,
    // once the list is the active pop-up.
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason &&
           !QApplication::activePopupWidget();
}

void On_Enter(QWidget& box, std::function<void()> entered)
{
    FocusWatch::of(box).entered = std::move(entered);
}

void On_Leave(QWidget& box, std::function<void(const FocusMove&)> left)
{
    FocusWatch::of(box).left = std::move(left);
}

}  // namespace vantor::ui
