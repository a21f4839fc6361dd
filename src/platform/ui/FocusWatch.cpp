#include "platform/ui/FocusWatch.h"

#include "platform/ui/EventPump.h"
#include "platform/ui/ListKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace vantor::ui {

namespace {

// How long a button pressed by its access key shows itself down, as the
// platform's own animated click does.
constexpr int kAccessKeyPressMs = 100;

// The Alt keys a box handles itself (a list of key codes).
constexpr char kOwnAltKeys[] = "vantorOwnAltKeys";

// Lets the events waiting run (a rule's after-effects: a focus sent back
// once the events are through, a repaint) for `ms`, leaving the user's input
// queued for after the press.
void runAfterEffects(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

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

QKeySequence sequenceOf(const QKeyEvent& k)
{
    const Qt::KeyboardModifiers mods =
        k.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(mods, Qt::Key(k.key())));
}

// Whether a shown, enabled button, a label of a box, a menu or a shortcut of
// `window` takes the key.
bool takesKey(const QWidget& window, const QKeySequence& key)
{
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->shortcut() == key)
            return true;
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy() && l->isVisible() && l->buddy()->isEnabled() && QKeySequence::mnemonic(l->text()) == key)
            return true;
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* a : bar->actions())
            if (bar->isVisible() && a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == key)
                return true;
    for (const QShortcut* s : window.findChildren<QShortcut*>())
        if (s->isEnabled() && s->keys().contains(key))
            return true;
    for (const QAction* a : window.findChildren<QAction*>())
        if (a->isEnabled() && a->shortcuts().contains(key))
            return true;
    return false;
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

// The application's filter for the ways a button is pressed, for the input
// that waits while a press is under way, and for Alt keys no button takes.
class ButtonPresses : public QObject {
public:
    using QObject::QObject;

    // A click has given `button` the focus and left a box whose rule runs
    // now: the press is under way from here.
    void clickBegins(QAbstractButton* button)
    {
        if (!mouseOn(button))
            begin(button, true);
    }

    // The rules of a focus change in `window` are through: a click that
    // began with them and never reached its button (it went away meanwhile)
    // ends. (A message box a rule shows has rules of its own, which end
    // before the rule does.)
    void rulesDone(const QWidget* window)
    {
        for (const auto& p : presses_) {
            if (!p->byMouse || p->claimed || p->checkScheduled || p->window != window)
                continue;
            p->checkScheduled = true;
            QTimer::singleShot(0, this, [this, serial = p->serial] {
                for (const auto& q : presses_)
                    if (q->serial == serial && !q->claimed) {
                        end(q.get());
                        replay();
                        return;
                    }
            });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (own_)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            return button && accessKey(button, *static_cast<QShortcutEvent*>(event));
        }
        if (!isInput(type))
            return false;
        if (presses_.empty() && held_.empty() && !qobject_cast<QWidget*>(watched))
            return false;
        dropGone();
        if (auto* handle = qobject_cast<QWindow*>(watched))
            return windowMouse(handle, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (type == QEvent::MouseButtonPress) {
            // The press of a click whose focus change began it comes first.
            auto* button = qobject_cast<QAbstractButton*>(widget);
            const Press* p = mouseOn(widget);
            if (button && (!holding(widget->window()) || (p && !p->claimed)))
                return mousePress(button, *static_cast<QMouseEvent*>(event));
        }
        if (holding(widget->window()))
            return hold(widget, event);
        if (type == QEvent::KeyPress)
            return altKey(widget, *static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    struct Press {
        QPointer<QAbstractButton> button;
        QPointer<QWidget> window;
        bool byMouse = false;
        bool claimed = false;         // the click's press has reached the button
        bool released = false;        // its release came meanwhile and was kept
        bool checkScheduled = false;
        quint64 serial = 0;
        QPointF releasedAt;           // where, on the screen
        QPointF pressedAt;            // where on the button it was pressed
        InputHold hold;               // DoEvents leaves the input queued
    };
    // Input that came while a press was under way in its window.
    struct Held {
        QPointer<QObject> receiver;  // a control, or the window's handle
        QPointer<QWidget> window;
        std::unique_ptr<QEvent> event;
        bool spontaneous = false;
    };

    Press* begin(QAbstractButton* button, bool byMouse)
    {
        auto p = std::make_unique<Press>();
        p->button = button;
        p->window = button->window();
        p->byMouse = byMouse;
        p->serial = ++serial_;
        presses_.push_back(std::move(p));
        return presses_.back().get();
    }

    void end(Press* p)
    {
        presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                      [p](const std::unique_ptr<Press>& q) { return q.get() == p; }),
                       presses_.end());
    }

    // A press whose button or window went away ends; the input it held goes on.
    void dropGone()
    {
        const auto gone = [](const std::unique_ptr<Press>& p) { return !p->button || !p->window; };
        if (std::none_of(presses_.begin(), presses_.end(), gone))
            return;
        presses_.erase(std::remove_if(presses_.begin(), presses_.end(), gone), presses_.end());
        replay();
    }

    bool holding(const QWidget* window) const
    {
        return std::any_of(presses_.begin(), presses_.end(),
                           [window](const std::unique_ptr<Press>& p) { return p->window == window; });
    }

    Press* mouseOn(const QWidget* button) const
    {
        for (const auto& p : presses_)
            if (p->byMouse && p->button == button)
                return p.get();
        return nullptr;
    }

    static bool isLeftRelease(const QEvent& e)
    {
        return e.type() == QEvent::MouseButtonRelease &&
               static_cast<const QMouseEvent&>(e).button() == Qt::LeftButton;
    }

    // Input to a window whose press is under way waits; the release of the
    // click itself completes the click.
    bool hold(QWidget* widget, QEvent* event)
    {
        if (isLeftRelease(*event)) {
            if (Press* p = mouseOn(widget)) {
                const auto& up = static_cast<const QMouseEvent&>(*event);
                if (p->claimed) {
                    completeClick(p, up.position());
                } else {
                    p->released = true;
                    p->releasedAt = up.globalPosition();
                }
                return true;
            }
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut acts now: the key press follows, and waits.
            event->accept();
            return true;
        }
        held_.push_back(Held{widget, widget->window(), std::unique_ptr<QEvent>(event->clone()), event->spontaneous()});
        return true;
    }

    // A click reaches the window's handle first, which gives the focus to
    // the control clicked before the control hears of it: a click that
    // comes while a press is under way waits there. The release of the
    // click under way goes on to its button.
    bool windowMouse(QWindow* handle, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                window = w;
        if (!window || !holding(window))
            return false;
        if (isLeftRelease(*event) &&
            std::any_of(presses_.begin(), presses_.end(),
                        [window](const std::unique_ptr<Press>& p) { return p->byMouse && p->window == window; }))
            return false;
        held_.push_back(Held{handle, window, std::unique_ptr<QEvent>(event->clone()), event->spontaneous()});
        return true;
    }

    // The input held, in order, up to the first that must wait for a press
    // still under way in its window.
    void replay()
    {
        while (!held_.empty()) {
            const Held& next = held_.front();
            if (next.window && holding(next.window) &&
                !(isLeftRelease(*next.event) && mouseOn(qobject_cast<QWidget*>(next.receiver.data())) &&
                  mouseOn(qobject_cast<QWidget*>(next.receiver.data()))->claimed))
                return;
            Held h = std::move(held_.front());
            held_.pop_front();
            deliver(h);
        }
    }

    void deliver(Held& h)
    {
        QEvent* e = h.event.get();
        if (isKey(e->type())) {
            // A key goes where the keyboard is now, through the shortcuts.
            QWidget* to = QApplication::focusWidget();
            if (to)
                QCoreApplication::sendEvent(to, e);
            return;
        }
        if (!h.receiver || !h.window || !h.window->isVisible())
            return;
        if (e->type() == QEvent::MouseButtonPress && h.spontaneous) {
            // The focus as the platform gives it on a click.
            auto* w = qobject_cast<QWidget*>(h.receiver.data());
            if (!w)
                w = h.window->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            giveClickFocus(w ? w : h.window.data());
        }
        if (!h.receiver)
            return;
        ++replaying_;
        QCoreApplication::sendEvent(h.receiver, e);
        --replaying_;
    }

    // A letter two shown buttons share only moves the focus between them,
    // which the button does itself.
    bool accessKey(QAbstractButton* button, const QShortcutEvent& event)
    {
        if (event.isAmbiguous() || event.key() != button->shortcut())
            return false;
        if (button->isDown())
            return true;  // a press of its own under way
        QPointer<QAbstractButton> b(button);
        Press* p = begin(button, false);
        if (b->focusPolicy() != Qt::NoFocus && b->window()->focusWidget() != b)
            b->setFocus(Qt::ShortcutFocusReason);  // the box is left; its rule runs now
        bool clicks = false;
        if (stillPressed(b)) {
            b->setDown(true);
            // Clicked when the press has shown, and the rule's own
            // after-effects (a focus sent back once the events are through)
            // have run.
            runAfterEffects(kAccessKeyPressMs);
            clicks = b && b->isDown();
            if (b)
                b->setDown(false);
            clicks = clicks && stillPressed(b);
        }
        end(p);
        if (clicks)
            b->click();
        replay();
        return true;
    }

    bool mousePress(QAbstractButton* button, QMouseEvent& event)
    {
        if (event.button() != Qt::LeftButton || (!event.spontaneous() && !replaying_))
            return false;
        // Only a press that moved the focus here and left a box with a rule.
        Press* p = mouseOn(button);
        if (!p || p->claimed)
            return false;
        p->claimed = true;
        if (button->focusPolicy() != Qt::NoFocus && button->window()->focusWidget() != button) {
            // The rule sent the user elsewhere: the button is not pressed.
            end(p);
            replay();
            event.accept();
            return true;
        }
        if (!p->released && (QGuiApplication::mouseButtons() & Qt::LeftButton) && !takeHeldRelease(p)) {
            p->pressedAt = event.position();
            awaitRelease(button);
            return false;  // its release is to come
        }
        // The rule ran the events meanwhile (a message box, the busy state)
        // and the mouse button's release with them, which the button never
        // got: pressed and released here, where the mouse let go.
        const QPointF at = p->released ? button->mapFromGlobal(p->releasedAt) : event.position();
        QMouseEvent down(QEvent::MouseButtonPress, event.position(), event.globalPosition(), Qt::LeftButton,
                         Qt::LeftButton, event.modifiers());
        ++own_;
        QCoreApplication::sendEvent(button, &down);
        --own_;
        completeClick(p, at);
        return true;
    }

    // A release the button never gets (the platform gave it to another
    // window) must not hold the input for ever: once the mouse button is up
    // the click is made as the release would have made it.
    void awaitRelease(QAbstractButton* button)
    {
        QTimer::singleShot(50, this, [this, b = QPointer<QAbstractButton>(button)] {
            Press* p = mouseOn(b);
            if (!p || !p->claimed)
                return;
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                awaitRelease(b);
            else
                completeClick(p, p->pressedAt);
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

    // The release of a click that left a box waits, as the access key's
    // click does, for what the rule left to do once the events are through.
    void completeClick(Press* p, QPointF at)
    {
        const QPointer<QAbstractButton> b = p->button;
        runAfterEffects(0);
        end(p);
        release(b, at);
        replay();
    }

    // Released where the mouse let go, or off the button when the focus has
    // gone elsewhere meanwhile, which clicks nothing.
    void release(const QPointer<QAbstractButton>& b, QPointF at)
    {
        if (!b || !b->isDown())
            return;
        const QPointF where = stillPressed(b) ? at : QPointF(-1, -1);
        QMouseEvent up(QEvent::MouseButtonRelease, where, b->mapToGlobal(where), Qt::LeftButton, Qt::NoButton,
                       QGuiApplication::keyboardModifiers());
        ++own_;
        QCoreApplication::sendEvent(b, &up);
        --own_;
    }

    // Alt with a character that reached a control: no button, label or menu
    // took it.
    bool altKey(QWidget* widget, const QKeyEvent& key)
    {
        if (!isAltCharacter(key))
            return false;
        if (widget->window()->windowType() == Qt::Popup) {
            QComboBox* box = Open_List_Box();
            if (!box || box->view()->window() != widget->window())
                return false;  // a menu's own letters
            if (!takesKey(*box->window(), sequenceOf(key))) {
                QApplication::beep();
                return true;
            }
            // Closed as a click outside it closes it, keeping the typed
            // text; the key then acts as it does in the box.
            QKeyEvent again(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
            QPointer<QComboBox> guard(box);
            box->hidePopup();
            QWidget* to = QApplication::focusWidget();
            if (!to && guard)
                to = guard;
            if (to)
                QCoreApplication::sendEvent(to, &again);
            return true;
        }
        if (handlesAltKey(widget, key.key()))
            return false;
        QApplication::beep();
        return true;
    }

    std::vector<std::unique_ptr<Press>> presses_;
    std::deque<Held> held_;
    quint64 serial_ = 0;
    int own_ = 0;        // events this filter sends itself
    int replaying_ = 0;  // a held click is being handled
};

QPointer<ButtonPresses>& installedPresses()
{
    static QPointer<ButtonPresses> installed;
    return installed;
}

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
