#include "platform/ui/MessageService.h"

#include "platform/ui/AppExit.h"

#include <QApplication>
#include <QInputDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QWindow>
#include <utility>

namespace vantor::ui {

namespace {
MessageService* installed = nullptr;

QMessageBox::StandardButton toQt(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

QString appTitle()
{
    return QStringLiteral("Vantor");
}

QList<MsgAnswer> answersOf(MsgButtons buttons)
{
    using A = MsgAnswer;
    switch (buttons) {
    case MsgButtons::OKOnly: return {A::OK};
    case MsgButtons::OKCancel: return {A::OK, A::Cancel};
    case MsgButtons::AbortRetryIgnore: return {A::Abort, A::Retry, A::Ignore};
    case MsgButtons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case MsgButtons::YesNo: return {A::Yes, A::No};
    case MsgButtons::RetryCancel: return {A::Retry, A::Cancel};
    }
    return {A::OK};
}

MsgAnswer escapeAnswer(MsgButtons buttons)
{
    using A = MsgAnswer;
    switch (buttons) {
    case MsgButtons::OKOnly: return A::OK;
    case MsgButtons::OKCancel: return A::Cancel;
    case MsgButtons::AbortRetryIgnore: return A::Abort;
    case MsgButtons::YesNoCancel: return A::Cancel;
    case MsgButtons::YesNo: return A::No;
    case MsgButtons::RetryCancel: return A::Cancel;
    }
    return A::Cancel;
}

QString toString(MsgButtons b)
{
    switch (b) {
    case MsgButtons::OKOnly: return "vbOKOnly";
    case MsgButtons::OKCancel: return "vbOKCancel";
    case MsgButtons::AbortRetryIgnore: return "vbAbortRetryIgnore";
    case MsgButtons::YesNoCancel: return "vbYesNoCancel";
    case MsgButtons::YesNo: return "vbYesNo";
    case MsgButtons::RetryCancel: return "vbRetryCancel";
    }
    return "?";
}

QString toString(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return "no icon";
    case MsgIcon::Critical: return "vbCritical";
    case MsgIcon::Question: return "vbQuestion";
    case MsgIcon::Exclamation: return "vbExclamation";
    case MsgIcon::Information: return "vbInformation";
    }
    return "?";
}

QString toString(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::OK: return "vbOK";
    case MsgAnswer::Cancel: return "vbCancel";
    case MsgAnswer::Abort: return "vbAbort";
    case MsgAnswer::Retry: return "vbRetry";
    case MsgAnswer::Ignore: return "vbIgnore";
    case MsgAnswer::Yes: return "vbYes";
    case MsgAnswer::No: return "vbNo";
    }
    return "?";
}

// Once the program's end has begun nobody answers for the breeder: a box
// the end closed, and every box asked after it, answers as its Escape
// would, whichever service showed it; an input box is cancelled.
MsgAnswer MessageService::message(MessageBoxRequest box)
{
    if (box.title.isEmpty())
        box.title = appTitle();
    const MsgAnswer answer = showMessage(box);
    return programEnding() ? escapeAnswer(box.style.buttons) : answer;
}

std::optional<QString> MessageService::input(InputBoxRequest box)
{
    if (box.title.isEmpty())
        box.title = appTitle();
    std::optional<QString> text = showInput(box);
    if (programEnding())
        return std::nullopt;
    return text;
}

MessageService& MessageService::instance()
{
    static QtMessageService qt;
    return installed ? *installed : qt;
}

MessageService* MessageService::install(MessageService* service)
{
    return std::exchange(installed, service);
}

// Messages keep the program's own line breaks (CR LF, or a bare CR); a Qt
// label breaks lines only at LF.
int titleBarWidth(const QString& title, const QFont& windowFont)
{
    return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) +
           QFontMetrics(windowFont).horizontalAdvance(title) / 4 + 120;
}

namespace {

// The answer keys of a box from the moment it shows. Until the window
// manager gives the box the keyboard, the keys typed for it (an answer
// typed straight after the key that raised the box) still reach the window
// under it, which the box blocks: there the toolkit hands a key only to a
// shortcut that works throughout the program. So until the box has the
// keyboard its buttons' access keys, Enter (its default button) and Escape
// (its escape button) are such shortcuts of the box; once it has it, its
// buttons' own keys answer, as ever.
class AnswerKeys : public QObject {
public:
    explicit AnswerKeys(QMessageBox& box) : QObject(&box)
    {
        const auto add = [&](const QKeySequence& key, QAbstractButton* button) {
            if (key.isEmpty() || !button)
                return;
            auto* s = new QShortcut(key, &box);
            s->setContext(Qt::ApplicationShortcut);
            s->setAutoRepeat(false);
            connect(s, &QShortcut::activated, button, [button] {
                if (button->isVisible() && button->isEnabled())
                    button->click();
            });
            keys_ << s;
        };
        for (QAbstractButton* b : box.buttons())
            add(b->shortcut(), b);
        add(QKeySequence(Qt::Key_Return), box.defaultButton());
        add(QKeySequence(Qt::Key_Enter), box.defaultButton());
        add(QKeySequence(Qt::Key_Escape), box.escapeButton());
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
            const bool active = event->type() == QEvent::WindowActivate;
            for (QShortcut* s : std::as_const(keys_))
                s->setEnabled(!active);
        }
        return false;
    }

private:
    QList<QShortcut*> keys_;
};

}  // namespace

QString messageDisplayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

MsgAnswer QtMessageService::showMessage(const MessageBoxRequest& box)
{
    QMessageBox mb(toQt(box.style.icon), box.title, messageDisplayText(box.text), QMessageBox::NoButton,
                   QApplication::activeWindow());
    const QList<MsgAnswer> answers = answersOf(box.style.buttons);
    for (MsgAnswer a : answers)
        mb.addButton(toQt(a));
    const int def = box.style.defaultButton == MsgDefault::Button3   ? 2
                    : box.style.defaultButton == MsgDefault::Button2 ? 1
                                                                     : 0;
    mb.setDefaultButton(toQt(answers.value(def, answers.first())));
    // Escape gives the box's escape answer (Cancel where there is one), as
    // the program expects.
    mb.setEscapeButton(toQt(escapeAnswer(box.style.buttons)));
    // The box is never narrower than its title (with room for the title
    // bar's buttons), so the title is not cut.
    if (auto* grid = qobject_cast<QGridLayout*>(mb.layout())) {
        const int titleWidth = titleBarWidth(box.title, mb.font());
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    new AnswerKeys(mb);
    // Answered, the box lets go of its window at once: one answered before
    // the window manager got round to giving it the keyboard is not given
    // the keyboard after it has gone, taking the keys typed meanwhile with it.
    QObject::connect(&mb, &QDialog::finished, &mb, [&mb] {
        if (QWindow* window = mb.windowHandle())
            window->destroy();
    });
    const int r = mb.exec();
    for (MsgAnswer a : answers)
        if (r == toQt(a))
            return a;
    // A box the program's end hid, or one whose loop the end had left
    // already, returns without a button: nobody answered it.
    return escapeAnswer(box.style.buttons);
}

std::optional<QString> QtMessageService::showInput(const InputBoxRequest& box)
{
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), box.title, box.prompt, QLineEdit::Normal,
                                         box.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

namespace {

// A signal to end that came before the event loop saw it is taken first:
// nobody is at the screen for a box raised meanwhile, so what it says goes
// where the end's messages go, never to a box the end would close unread.
void takeSignalBeforeABox()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        takeEndSignal();
}

}  // namespace

MsgAnswer MsgBox(const QString& text, MsgStyle style, const QString& title)
{
    takeSignalBeforeABox();
    return MessageService::instance().message({text, title, style});
}

std::optional<QString> InputBoxOpt(const QString& prompt, const QString& title, const QString& defaultText)
{
    takeSignalBeforeABox();
    return MessageService::instance().input({prompt, title, defaultText});
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return InputBoxOpt(prompt, title, defaultText).value_or(QString());
}

}  // namespace vantor::ui
