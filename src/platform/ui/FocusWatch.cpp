#include "platform/ui/FocusWatch.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>

namespace vantor::ui {

namespace {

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

    void moved(QWidget* old, QWidget* now)
    {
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
        if (const auto rule = left)
            rule(FocusMove{now, holds(old) ? outReason_ : Qt::OtherFocusReason});
    }

    QWidget& box_;
    bool inside_ = false;
    Qt::FocusReason outReason_ = Qt::OtherFocusReason;
};

}  // namespace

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
