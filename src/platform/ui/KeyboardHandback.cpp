#include "platform/ui/KeyboardHandback.h"

#include "platform/ui/AppExit.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vantor::ui {

namespace {

constexpr int kHandbackDelayMs = 150;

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
    QTimer::singleShot(kHandbackDelayMs, qApp, [closed = QPointer<QWidget>(closed)] {
        if (programEnding())
            return;
        QWidget* active = QApplication::activeWindow();
        if (active && active != closed && canTakeKeyboard(active))
            return;
        if (closed && closed->isVisible())
            return;  // shown again meanwhile
        if (QWidget* under = windowUnder(closed)) {
            under->raise();
            under->activateWindow();
        }
    });
}

}  // namespace vantor::ui
