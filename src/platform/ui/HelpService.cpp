#include "platform/ui/HelpService.h"

#include "platform/os/RegularFile.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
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
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/vantor"));
}

bool DesktopHelpService::showHelp(const QString& page, int context)
{
    const QUrl url = helpUrl(resourceFolder(), page, context);
    // Only a regular page is handed to the browser: a pipe or a device in
    // its place would hang whatever reads it.
    if (!os::isReadableRegularFile(url.toLocalFile(), MaxHelpPageBytes))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace vantor::ui
