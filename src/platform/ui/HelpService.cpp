#include "platform/ui/HelpService.h"

#include "platform/os/RegularFile.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

namespace vantor::ui {

namespace {
// The largest help page offered: far beyond any page of the help.
constexpr qint64 MaxHelpPageBytes = 16LL << 20;

HelpService* installed = nullptr;
QString& folderSetting()
{
    static QString folder;
    return folder;
}
}  // namespace

HelpService& HelpService::instance()
{
    static DesktopHelpService desktop;
    return installed ? *installed : desktop;
}

HelpService* HelpService::install(HelpService* service)
{
    return std::exchange(installed, service);
}

QUrl helpUrl(const QString& resourceFolder, const QString& page, int context)
{
    // Only the page's own name counts: "Helpfile.hlp", "C:\x\Helpfile.hlp" and
    // "../Helpfile" all mean help/Helpfile.html.
    QString name = page;
    name.replace('\\', '/');
    name = QFileInfo(name).completeBaseName();
    if (name.isEmpty() || name == "." || name == "..")
        name = QStringLiteral("Helpfile");
    QUrl url = QUrl::fromLocalFile(QDir(resourceFolder).filePath(QStringLiteral("help/%1.html").arg(name)));
    if (context != 0)
        url.setFragment(QString::number(context));
    return url;
}

QString helpNotOpenedText(const QString& page, int context)
{
    const QString path = helpUrl(DesktopHelpService::resourceFolder(), page, context).toLocalFile();
    return QStringLiteral("The help page could not be opened:\r\n\r\n") + QDir::toNativeSeparators(path) +
           QStringLiteral("\r\n\r\nOpen it in a web browser, or install one.");
}

namespace {

class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier || !w)
            return false;
        const QVariant context = w->window()->property("HelpContextID");
        if (!context.isValid())
            return false;  // the window's own help (the main window's Help menu)
        Show_Help(QStringLiteral("Helpfile.hlp"), context.toInt());
        return true;
    }
};

}  // namespace

void Install_Help_Key()
{
    static QPointer<HelpKey> filter;
    if (filter || !qApp)
        return;
    filter = new HelpKey(qApp);
    qApp->installEventFilter(filter);
}

void Set_Help_Context(QWidget& window, int context)
{
    window.setProperty("HelpContextID", context);
}

int Help_Context(const QWidget& window)
{
    return window.property("HelpContextID").toInt();
}

bool Show_Help(const QString& page, int context)
{
    if (HelpService::instance().showHelp(page, context))
        return true;
    MsgBox(helpNotOpenedText(page, context), vbOKOnly | vbExclamation);
    return false;
}

void DesktopHelpService::setResourceFolder(const QString& folder)
{
    folderSetting() = folder;
}

QString DesktopHelpService::resourceFolder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/vantor")));
}

namespace {

// How long xdg-open is given to say whether it found a program for the
// page: it ends at once when there is none, and stays while a browser it
// started in its place runs (one still running has taken the page).
constexpr int VerdictMs = 2000;

// The page handed to the desktop's browser through xdg-open, run apart from
// this program (a browser it starts outlives the program) by a shell that
// writes xdg-open's exit status, a line, into a file of a private folder. False when
// there is no xdg-open, or it ended saying it could not open the page.
bool openInBrowser(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString status = folder.filePath(QStringLiteral("status"));
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" >/dev/null 2>&1; { echo $? >\"$2\"; } 2>/dev/null"),
                                  opener, url.toString(QUrl::FullyEncoded), status}))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < VerdictMs) {
        // The windows are painted meanwhile; what is typed waits.
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        const std::optional<QByteArray> code = os::readRegularFile(status, 64);
        if (code && code->endsWith('\n'))  // written whole
            return code->trimmed() == "0";
    }
    return true;  // (its status, written later, has no folder to go to)
}

}  // namespace

bool DesktopHelpService::showHelp(const QString& page, int context)
{
    const QUrl url = helpUrl(resourceFolder(), page, context);
    // Only a regular page is handed to the browser: a pipe or a device in
    // its place would hang whatever reads it.
    if (!os::isReadableRegularFile(url.toLocalFile(), MaxHelpPageBytes))
        return false;
    return openInBrowser(url);
}

}  // namespace vantor::ui
