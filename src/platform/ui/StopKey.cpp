#include "platform/ui/StopKey.h"

#include <QCoreApplication>
#include <QKeyEvent>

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
    // The key goes no further: the busy window has nothing to do with it.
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
