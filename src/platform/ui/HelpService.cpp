#include "platform/ui/HelpService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace vantor::ui {

namespace {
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
    if (!QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace vantor::ui
