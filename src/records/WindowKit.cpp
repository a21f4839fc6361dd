#include "records/WindowKit.h"

#include "foundation/DataHolding.h"
#include "platform/db/DataControl.h"
#include "platform/ui/MessageService.h"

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
    auto* hint = new QLabel(bar);
    hint->setObjectName(QStringLiteral("SBarPanel1"));
    bar->addWidget(hint, 1);
    for (const char* text : {"CAPS", "NUM", "INS"}) {
        auto* l = new QLabel(QString::fromLatin1(text), bar);
        l->setEnabled(false);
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

}  // namespace vantor::records
