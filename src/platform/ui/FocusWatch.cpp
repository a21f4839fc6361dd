#include "platform/ui/FocusWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>

namespace vantor::ui {

namespace {

// The last time a box was left with a rule to run: the control the focus
// went to and how. A button's press reads it to know that its own press
// left a box.
struct LeaveMark {
    QPointer<QWidget> to;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    quint64 serial = 0;
};

LeaveMark& lastLeave()
{
    static LeaveMark mark;
    return mark;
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
    explicit FocusWatch(QWidget& box) : QObject(&box), box_(box)
    {
        Install_Button_Presses();
        box.installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { moved(old, now); });
    }

    static FocusWatch& of(QWidget& box)
    {
        // Found by its type: the class has no meta-object of its own, so
        // findChild<FocusWatch*> would take any child object of the box.
        for (QObject* child : box.children())
            if (auto* w = dynamic_cast<FocusWatch*>(child))
                return *w;
        return *new FocusWatch(box);
    }

    std::function<void()> entered;
    std::function<void(const FocusMove&)> left;

protected:
    // Only the reason the focus went away with: the focus change that
    // follows the event decides.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            outReason_ = static_cast<QFocusEvent*>(event)->reason();
        return false;
    }

private:
    bool holds(const QWidget* w) const { return w && (w == &box_ || box_.isAncestorOf(w)); }

    void moved(QWidget* old, QWidget*)
    {
        // A rule run earlier for this same change may have moved the focus
        // on again (a refusal sending the user back): the signal's own `now`
        // is then stale, and the watch follows where the focus is.
        QWidget* now = QApplication::focusWidget();
        if (holds(now)) {
            if (!inside_) {
                inside_ = true;
                // A copy runs, as the rule may replace itself.
                if (const auto rule = entered)
                    rule();
            }
            return;
        }
        if (!inside_ || !now || now->window() != box_.window())
            return;
        inside_ = false;
        // The next control already has the focus; the rule may move it back.
        const FocusMove move{now, holds(old) ? outReason_ : Qt::OtherFocusReason};
        if (const auto rule = left) {
            LeaveMark& mark = lastLeave();
            mark.to = now;
            mark.reason = move.reason;
            ++mark.serial;
            rule(move);
        }
    }

    QWidget& box_;
    bool inside_ = false;
    Qt::FocusReason outReason_ = Qt::OtherFocusReason;
};

// How long a button pressed by its access key shows itself down, as the
// platform's own animated click does.
constexpr int kAccessKeyPressMs = 100;

// Whether `b` may still be clicked: shown, enabled, and holding its window's
// focus unless it never takes the focus.
bool stillPressed(const QAbstractButton* b)
{
    return b && b->isVisible() && b->isEnabled() &&
           (b->focusPolicy() == Qt::NoFocus || b->window()->focusWidget() == b);
}

// The application's filter for the ways a button is pressed.
class ButtonPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        if (event->type() == QEvent::Shortcut)
            return accessKey(button, *static_cast<QShortcutEvent*>(event));
        if (event->type() == QEvent::MouseButtonPress)
            return mousePress(button, *static_cast<QMouseEvent*>(event));
        if (event->type() == QEvent::MouseButtonRelease)
            return mouseRelease(button, *static_cast<QMouseEvent*>(event));
        return false;
    }

private:
    // A letter two shown buttons share only moves the focus between them,
    // which the button does itself.
    static bool accessKey(QAbstractButton* button, const QShortcutEvent& event)
    {
        if (event.isAmbiguous() || event.key() != button->shortcut())
            return false;
        if (button->isDown())
            return true;  // still showing the last press
        QPointer<QAbstractButton> b(button);
        if (b->focusPolicy() != Qt::NoFocus && b->window()->focusWidget() != b)
            b->setFocus(Qt::ShortcutFocusReason);  // the box is left; its rule runs now
        if (!stillPressed(b))
            return true;
        b->setDown(true);
        // Clicked when the press has shown, and the rule's own after-effects
        // (a focus sent back once the events are through) have run.
        QTimer::singleShot(kAccessKeyPressMs, b, [b] {
            if (!b->isDown())
                return;  // released meanwhile (a click of its own)
            b->setDown(false);
            if (stillPressed(b))
                b->click();
        });
        return true;
    }

    bool mousePress(QAbstractButton* button, QMouseEvent& event)
    {
        if (event.button() != Qt::LeftButton || !event.spontaneous())
            return false;
        // Only a press that moved the focus here and left a box with a rule.
        const LeaveMark& mark = lastLeave();
        if (mark.to != button || mark.reason != Qt::MouseFocusReason || mark.serial == pressSerial_)
            return false;
        pressSerial_ = mark.serial;
        if (button->focusPolicy() != Qt::NoFocus && button->window()->focusWidget() != button) {
            event.accept();
            return true;  // the rule sent the user elsewhere: the button is not pressed
        }
        // The rule may have run the events meanwhile (a message box, the
        // busy state) and the mouse button's release with them, which the
        // button never got: it is released here once the press is through.
        guarded_ = button;
        const QPointF at = event.position();
        QTimer::singleShot(0, button, [b = QPointer<QAbstractButton>(button), at] {
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
                release(b, at);
        });
        return false;
    }

    // The release of a press that left a box waits, as the access key's
    // click does, for what the rule left to do once the events are through
    // (a focus sent back).
    bool mouseRelease(QAbstractButton* button, QMouseEvent& event)
    {
        if (event.button() != Qt::LeftButton || !event.spontaneous() || guarded_ != button)
            return false;
        guarded_ = nullptr;
        QTimer::singleShot(0, button, [b = QPointer<QAbstractButton>(button), at = event.position()] {
            release(b, at);
        });
        event.accept();
        return true;
    }

    // Released where the mouse let go, or off the button when the focus has
    // gone elsewhere meanwhile, which clicks nothing.
    static void release(const QPointer<QAbstractButton>& b, QPointF at)
    {
        if (!b || !b->isDown())
            return;
        const QPointF where = stillPressed(b) ? at : QPointF(-1, -1);
        QMouseEvent up(QEvent::MouseButtonRelease, where, b->mapToGlobal(where), Qt::LeftButton, Qt::NoButton,
                       QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(b, &up);
    }

    quint64 pressSerial_ = 0;
    QPointer<QAbstractButton> guarded_;  // pressed after leaving a box, its release to come
};

}  // namespace

void Install_Button_Presses()
{
    static QPointer<ButtonPresses> installed;
    if (installed || !qApp)
        return;
    installed = new ButtonPresses(qApp);
    qApp->installEventFilter(installed);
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
