#include "platform/ui/FocusWatch.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>

namespace vantor::ui {

namespace {

const char* const kName = "vantorFocusWatch";

// One watch per box, holding both rules and whether the user is in the box.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(QWidget& box) : QObject(&box)
    {
        setObjectName(kName);
        box.installEventFilter(this);
    }

    static FocusWatch& of(QWidget& box)
    {
        for (QObject* child : box.children())
            if (child->objectName() == kName)
                if (auto* w = dynamic_cast<FocusWatch*>(child))
                    return *w;
        return *new FocusWatch(box);
    }

    std::function<void()> entered;
    std::function<void(const FocusMove&)> left;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (!inside_) {
                inside_ = true;
                if (const auto rule = entered)
                    rule();
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto* fe = static_cast<QFocusEvent*>(event);
            // The box is left for another control of its own window. Focus
            // that goes into a pop-up (a list sets the focus on its view as
            // it opens) stays in the box; focus that goes nowhere is a box or
            // its window being taken down (or the focus cleared on purpose),
            // and a rule run then would reach a window part way through its
            // destruction.
            QWidget* next = QApplication::focusWidget();
            const auto* box = static_cast<QWidget*>(watched);
            if (inside_ && Is_Visit_Change(*fe) && next && next->window() == box->window()) {
                inside_ = false;
                // Qt has already made the next control the focus widget; the
                // rule may move the focus back. A copy runs, as the rule may
                // replace itself.
                if (const auto rule = left)
                    rule(FocusMove{next, fe->reason()});
            }
        }
        return false;
    }

private:
    bool inside_ = false;
};

}  // namespace

bool Is_Visit_Change(const QFocusEvent& event)
{
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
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
