#pragma once
// Message and input boxes. Every box of the program goes through the
// installed MessageService so that tests can script the answers.
//
//   if (ui::MsgBox("Delete this animal?", ui::vbYesNo | ui::vbQuestion) == ui::vbYes) ...
//
// An empty title means the application's title ("Vantor").

#include <QList>
#include <QFont>
#include <QString>
#include <optional>

namespace vantor::ui {

enum class MsgButtons { OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgAnswer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
// Which button is the default one (1 = first, the usual).
enum class MsgDefault { Button1 = 0, Button2 = 256, Button3 = 512 };

// Buttons, icon and default button of one box, combined with `|` as the
// program's code combines them.
struct MsgStyle {
    MsgButtons buttons = MsgButtons::OKOnly;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::Button1;

    constexpr MsgStyle() = default;
    constexpr MsgStyle(MsgButtons b) : buttons(b) {}
    constexpr MsgStyle(MsgIcon i) : icon(i) {}
    constexpr MsgStyle(MsgDefault d) : defaultButton(d) {}
    friend constexpr bool operator==(const MsgStyle&, const MsgStyle&) = default;
};
constexpr MsgStyle operator|(MsgStyle a, MsgStyle b)
{
    MsgStyle r = a;
    if (b.buttons != MsgButtons::OKOnly) r.buttons = b.buttons;
    if (b.icon != MsgIcon::None) r.icon = b.icon;
    if (b.defaultButton != MsgDefault::Button1) r.defaultButton = b.defaultButton;
    return r;
}
constexpr MsgStyle operator|(MsgButtons a, MsgIcon b) { return MsgStyle(a) | MsgStyle(b); }
constexpr MsgStyle operator|(MsgIcon a, MsgButtons b) { return MsgStyle(a) | MsgStyle(b); }
constexpr MsgStyle operator|(MsgButtons a, MsgDefault b) { return MsgStyle(a) | MsgStyle(b); }
constexpr MsgStyle operator|(MsgIcon a, MsgDefault b) { return MsgStyle(a) | MsgStyle(b); }

// The program's own names for the styles and answers.
inline constexpr MsgButtons vbOKOnly = MsgButtons::OKOnly;
inline constexpr MsgButtons vbOKCancel = MsgButtons::OKCancel;
inline constexpr MsgButtons vbAbortRetryIgnore = MsgButtons::AbortRetryIgnore;
inline constexpr MsgButtons vbYesNoCancel = MsgButtons::YesNoCancel;
inline constexpr MsgButtons vbYesNo = MsgButtons::YesNo;
inline constexpr MsgButtons vbRetryCancel = MsgButtons::RetryCancel;
inline constexpr MsgIcon vbCritical = MsgIcon::Critical;
inline constexpr MsgIcon vbQuestion = MsgIcon::Question;
inline constexpr MsgIcon vbExclamation = MsgIcon::Exclamation;
inline constexpr MsgIcon vbInformation = MsgIcon::Information;
inline constexpr MsgDefault vbDefaultButton1 = MsgDefault::Button1;
inline constexpr MsgDefault vbDefaultButton2 = MsgDefault::Button2;
inline constexpr MsgDefault vbDefaultButton3 = MsgDefault::Button3;
inline constexpr MsgAnswer vbOK = MsgAnswer::OK;
inline constexpr MsgAnswer vbCancel = MsgAnswer::Cancel;
inline constexpr MsgAnswer vbAbort = MsgAnswer::Abort;
inline constexpr MsgAnswer vbRetry = MsgAnswer::Retry;
inline constexpr MsgAnswer vbIgnore = MsgAnswer::Ignore;
inline constexpr MsgAnswer vbYes = MsgAnswer::Yes;
inline constexpr MsgAnswer vbNo = MsgAnswer::No;

// The application's title, used for boxes shown without one.
QString appTitle();  // "Vantor"

// The answers a box with these buttons can give, in button order.
QList<MsgAnswer> answersOf(MsgButtons buttons);
// What Escape answers in a box with these buttons: Cancel where there is
// one, else No, else Abort; OK for a box that has only OK. A box that the
// program's end closes, and every box asked once the end has begun,
// answers this: nobody chose its other buttons.
MsgAnswer escapeAnswer(MsgButtons buttons);
QString toString(MsgButtons b);
QString toString(MsgIcon i);
QString toString(MsgAnswer a);

struct MessageBoxRequest {
    QString text;
    QString title;  // never empty once it reaches a service
    MsgStyle style;
};

struct InputBoxRequest {
    QString prompt;
    QString title;  // never empty once it reaches a service
    QString defaultText;
};

class MessageService {
public:
    virtual ~MessageService() = default;

    // Show a box; an empty title becomes appTitle() before the box is shown.
    // Once the program's end has begun (programEnding()) the box answers
    // its escapeAnswer, whatever was clicked.
    MsgAnswer message(MessageBoxRequest box);
    // Ask for a line of text; nullopt when cancelled, and once the program's
    // end has begun.
    std::optional<QString> input(InputBoxRequest box);

    // The installed service (the Qt one when none was installed).
    static MessageService& instance();
    // Install `service` (nullptr: the Qt one); returns what was installed before.
    static MessageService* install(MessageService* service);

protected:
    virtual MsgAnswer showMessage(const MessageBoxRequest& box) = 0;
    virtual std::optional<QString> showInput(const InputBoxRequest& box) = 0;
};

// QMessageBox / QInputDialog over the active window.
class QtMessageService : public MessageService {
protected:
    MsgAnswer showMessage(const MessageBoxRequest& box) override;
    std::optional<QString> showInput(const InputBoxRequest& box) override;
};

// The program's calls.
// The text a message box shows: CR LF and a bare CR become line breaks.
QString messageDisplayText(QString text);

// The width a window needs so that its title shows whole in the title bar,
// with room for the title bar's buttons.
int titleBarWidth(const QString& title, const QFont& windowFont);

MsgAnswer MsgBox(const QString& text, MsgStyle style = {}, const QString& title = {});
// The typed text, or "" when cancelled (as the program reads it).
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});
// The typed text, or nullopt when cancelled.
std::optional<QString> InputBoxOpt(const QString& prompt, const QString& title = {}, const QString& defaultText = {});

}  // namespace vantor::ui
