#include "platform/ui/StopKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vantor::ui {

StopOnEscape::StopOnEscape()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

StopOnEscape::~StopOnEscape()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool StopOnEscape::eventFilter(QObject* watched, QEvent* event)
{
    // Only a key aimed at a busy (disabled) window, and it goes no
    // further: a window opened meanwhile (a dialog) keeps its keys.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window()->isEnabled())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
        event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                stop_ = true;
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vantor::ui
