#include "platform/ui/DocumentOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vantor::ui {

namespace {
DesktopDocumentOpener& desktopOpener()
{
    static DesktopDocumentOpener opener;
    return opener;
}
DocumentOpener*& installed()
{
    static DocumentOpener* current = nullptr;
    return current;
}
}  // namespace

DocumentOpener& DocumentOpener::instance()
{
    return installed() ? *installed() : desktopOpener();
}

DocumentOpener* DocumentOpener::install(DocumentOpener* opener)
{
    DocumentOpener* previous = installed();
    installed() = opener;
    return previous;
}

bool DesktopDocumentOpener::canOpen(const QString& mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopDocumentOpener::open(const QString& path, const QString&)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace vantor::ui
