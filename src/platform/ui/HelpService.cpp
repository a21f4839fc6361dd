#include "platform/ui/HelpService.h"

#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <exception>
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

// Openers started whose answer has not come yet.
int g_pendingOpeners = 0;

// The help page's address as the browser is sent to it: every character
// that is not plain in an address percent-encoded, "'" and ";" as well, so
// that nothing reading the page that sends the browser there can take
// them for the address's end.
QString pageAddress(const QUrl& page)
{
    QString address = QString::fromLatin1(page.toEncoded(QUrl::FullyEncoded));
    address.replace(QLatin1Char('\''), QStringLiteral("%27"));
    address.replace(QLatin1Char(';'), QStringLiteral("%3B"));
    return address;
}

// A small page of the program's own that sends the browser on to `page` at
// its section (an address's section is lost by some openers when they hand
// a file to the browser, never a page's own refresh), with a link to it for
// a browser that does not follow a refresh. Well-formed XHTML.
QByteArray forwardingPage(const QUrl& page)
{
    const QString address = pageAddress(page).toHtmlEscaped();
    const QString shown = QDir::toNativeSeparators(page.toLocalFile()).toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\" />\n"
                          "<meta http-equiv=\"refresh\" content=\"0; url=%1\" />\n"
                          "<title>%2</title>\n"
                          "</head>\n"
                          "<body>\n"
                          "<p><a href=\"%1\">%2</a></p>\n"
                          "</body>\n"
                          "</html>\n")
        .arg(address, shown)
        .toUtf8();
}

void sayNotOpened(const QString& page, int context)
{
    try {
        MsgBox(helpNotOpenedText(page, context), vbOKOnly | vbExclamation);
    } catch (const std::exception& e) {
        qWarning("Vantor: the help message could not be shown: %s", e.what());
    }
}

// Hands `page` at its section to the desktop's browser through xdg-open:
// the forwarding page is written into the program's private runtime
// folder and xdg-open is given that. False when there is no xdg-open or the
// forwarding page cannot be written. Otherwise xdg-open runs beside the
// windows, however long it takes, and its answer comes when it ends: any
// but success says the page could not be opened. xdg-open runs in the
// background of a shell that waits for it, so that only the shell ends
// with the program: a browser xdg-open became or started stays open.
bool openInBrowser(const QUrl& page, const QString& asked, int context)
{
    if (!QCoreApplication::instance())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    const QString folder = os::privateTempFolder(QStringLiteral("Help"));
    if (folder.isEmpty())
        return false;
    const QString forward = QDir(folder).filePath(
        QStringLiteral("%1-%2.html").arg(QFileInfo(page.toLocalFile()).completeBaseName()).arg(context));
    if (!os::writeFileUnderName(forwardingPage(page), forward, os::kPrivateFilePermissions))
        return false;

    auto* run = new QProcess;  // (owned by nothing: one still running when the program ends is let be)
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    ++g_pendingOpeners;
    const auto answer = [run, asked, context](bool opened) {
        --g_pendingOpeners;
        run->disconnect();
        run->deleteLater();
        if (!opened)
            sayNotOpened(asked, context);
    };
    QObject::connect(run, &QProcess::finished, run, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(run, &QProcess::errorOccurred, run, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(false);
    });
    run->start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" </dev/null >/dev/null 2>&1 & wait $!"), opener,
                forward});
    return true;
}

}  // namespace

int DesktopHelpService::pendingOpeners() { return g_pendingOpeners; }

bool DesktopHelpService::showHelp(const QString& page, int context)
{
    const QUrl url = helpUrl(resourceFolder(), page, context);
    // Only a regular page is handed to the browser: a pipe or a device in
    // its place would hang whatever reads it.
    if (!os::isReadableRegularFile(url.toLocalFile(), MaxHelpPageBytes))
        return false;
    return openInBrowser(url, page, context);
}

}  // namespace vantor::ui
