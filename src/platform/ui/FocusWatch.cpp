#include "platform/ui/FocusWatch.h"

#include "platform/ui/DateBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShortcutEvent>
#include <QToolButton>

#include <algorithm>
#include <utility>
#include <vector>

namespace vantor::ui {

namespace {

// The Alt keys a box handles itself (a list of key codes).
constexpr char kOwnAltKeys[] = "vantorOwnAltKeys";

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

// A button's access key clicks it at once, rather than after the toolkit
// has shown it pressed for a moment: keys typed after it then go to what the
// click opened (a message box) or to the window as the click left it,
// never ahead of the click. A letter two controls share only moves the
// focus, as the toolkit has it.
bool accessKey(QAbstractButton* button, const QShortcutEvent& event)
{
    if (!button || event.isAmbiguous() || event.key() != button->shortcut())
        return false;
    if (button->isVisible() && button->isEnabled())
        button->click();
    return true;
}

// Whether `k` is Enter (the main key or the keypad's) with no modifier
// other than the keypad's.
bool isEnter(const QKeyEvent& k)
{
    return (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) && !(k.modifiers() & ~Qt::KeypadModifier);
}

// Three rules for keys:
// - A button's access key clicks it at once (above).
// - Alt with a character: no shortcut took it, since the window's shortcuts
//   (the access keys of buttons, labels, tabs, group boxes, menus) act
//   before a key reaches a control. It is swallowed, in a drop-down list or
//   a completion list as well; a menu keeps its own letters.
// - Enter on a push button that has the focus presses it, as a dialog's
//   auto-default button does, also where the button is no auto-default one
//   (the main window's panels, a dialog whose Enter has no button of its
//   own).
class KeyRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut)
            return accessKey(qobject_cast<QAbstractButton*>(watched), *static_cast<QShortcutEvent*>(event));
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (auto* button = qobject_cast<QPushButton*>(widget); button && isEnter(key) && button->hasFocus()) {
            if (button->isVisible() && button->isEnabled())
                button->click();
            return true;
        }
        if (!widget || !isAltCharacter(key) || handlesAltKey(widget, key.key()))
            return false;
        if (qobject_cast<QMenu*>(widget->window()))
            return false;  // a menu's own letters
        QApplication::beep();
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
// the focus arrives at another control of its window that ends a visit; the
// focus going to a pop-up, a message box or another program, and coming back
// from there, is neither.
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

bool isPushButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// The text box of a control the keyboard entered by Tab or an access key,
// where the toolkit selects the whole text so that typing replaces it; none
// for a masked box, which puts the cursor on its first blank instead, but
// for a date box that selects its date on entry, by a click as well.
QLineEdit* selectedOnEntry(QWidget* now, Qt::FocusReason reason)
{
    const bool byKey =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (auto* date = qobject_cast<DateBox*>(now); date && date->selectsOnEntry())
        return byKey || reason == Qt::MouseFocusReason ? date : nullptr;
    if (!byKey)
        return nullptr;
    auto* edit = qobject_cast<QLineEdit*>(now);
    if (auto* box = qobject_cast<QComboBox*>(now))
        edit = box->lineEdit();
    return edit && edit->inputMask().isEmpty() ? edit : nullptr;
}

// Runs the rules of every watched box for each change of the focus: first
// the rule of a box the focus left, then that of a box it entered. A rule
// that moves the focus on (a refusal sending the user back) ends the round:
// the next round starts from where the focus is then, so a box the focus
// no longer is in is not entered. A change that comes while a window's
// rules run (a message box shown and answered, a focus sent back) is taken
// up when they are through.
class Dispatcher : public QObject {
public:
    explicit Dispatcher(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { changed(old, now); });
        qApp->installEventFilter(this);
    }

    void add(FocusWatch* watch) { watches_.emplace_back(watch); }

protected:
    // The reason the focus came with: the toolkit sends the focus events
    // before it tells of the change.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // (The style gets a copy of each, which is no control.)
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            focusIn_ = static_cast<QWidget*>(watched);
            inReason_ = static_cast<QFocusEvent*>(event)->reason();
        }
        return false;
    }

private:
    // Whether the focus arriving at `now` ends the visit of another box: any
    // control but a push button does; a push button only when Tab or
    // Shift+Tab took the keyboard to it (the user going on from the box),
    // not a click on it, nor the program giving it the focus.
    bool endsVisits(const QWidget* now) const
    {
        return !isPushButton(now) ||
               (focusIn_ == now && (inReason_ == Qt::TabFocusReason || inReason_ == Qt::BacktabFocusReason));
    }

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
        const bool ends = endsVisits(now);
        for (const QPointer<FocusWatch>& w : watches) {
            if (!w || !w->inside || w->holds(now) || w->box().window() != window)
                continue;
            if (!ends && !isPushButton(&w->box()))
                continue;  // the box stays in use while a push button has the focus
            w->inside = false;
            // A box put away (hidden or locked) while the user was in it:
            // what put it away has used its text (an action checks it
            // first) or dropped it (a Cancel puts its form away first). The
            // visit ends with nothing to check.
            if (!(w->box().isVisible() && w->box().isEnabled()))
                continue;
            // The next control already has the focus; the rule may move it back.
            const FocusMove move{now, lastNow_ == now && w->holds(lastOld_) ? w->outReason : Qt::OtherFocusReason};
            if (const auto rule = w->left) {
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
    QPointer<QWidget> focusIn_;  // the control the last focus-in event was for
    Qt::FocusReason inReason_ = Qt::OtherFocusReason;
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
    Install_Key_Rules();
    box.installEventFilter(this);
    dispatcher().add(this);
}

}  // namespace

void Install_Key_Rules()
{
    static QPointer<KeyRules> installed;
    if (installed || !qApp)
        return;
    installed = new KeyRules(qApp);
    qApp->installEventFilter(installed);
}

void Let_Alt_Keys(QWidget& box, const QList<int>& keys)
{
    box.setProperty(kOwnAltKeys, QVariant::fromValue(keys));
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
