/*
 * Shared helpers for the record-book windows. guarded runs a slot body, turns any std::exception
 * into a critical box titled with the window, and then re-enables that window. makeStatusBar
 * builds a stretching hint panel followed by three fixed keyboard panels. rereadControl refreshes
 * a data control only when it is bound. closeBoxCloses gives the dialog an event filter that ends
 * it as rejected when its close box is used.
 */
#include "records/WindowKit.h"

#include "foundation/DataHolding.h"
#include "platform/db/DataControl.h"
#include "platform/ui/MessageService.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include <exception>

namespace vantor::records {

void guarded(QWidget* window, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, window ? window->windowTitle() : QString());
        // Re-enabled because the action may have disabled the window before it threw; with a null
        // window the box simply has no title.
        if (window)
            window->setEnabled(true);
    }
}

db::Database& openDb()
{
    return data().openDatabase();
}

QStatusBar* makeStatusBar(QWidget* parent, QLabel** hintPanel)
{
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(QStringLiteral("SBar"));
    bar->setSizeGripEnabled(false);
    // Panels drawn as the main window draws its own: sunken, the keyboard
    // panels as live as the window.
    auto* hint = new QLabel(bar);
    hint->setObjectName(QStringLiteral("SBarPanel1"));
    hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(hint, 1);
    for (const char* text : {"CAPS", "NUM", "INS"}) {
        auto* l = new QLabel(QString::fromLatin1(text), bar);
        l->setObjectName(QStringLiteral("SBar%1").arg(QString::fromLatin1(text)));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        // Each keyboard panel is as wide as the text CAPS plus 16 pixels, so the three panels
        // share one width.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("CAPS")) + 16);
        bar->addPermanentWidget(l);
    }
    if (hintPanel)
        *hintPanel = hint;
    return bar;
}

void rereadControl(db::DataControl& control)
{
    if (control.isOpen())
        control.refresh();
}

namespace {

class CloseBox : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Ended before the dialog's own close handling, which would call its
        // reject() and so cancel an open panel instead of closing.
        if (event->type() == QEvent::Close)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        // The event is never swallowed; it still reaches the dialog after done() has run.
        return false;
    }
};

}  // namespace

void closeBoxCloses(QDialog& dialog)
{
    // The filter is parented to the dialog and so is destroyed with it.
    dialog.installEventFilter(new CloseBox(&dialog));
}

}  // namespace vantor::records
