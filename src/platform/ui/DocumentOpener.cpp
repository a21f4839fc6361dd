/*
 * Keeps one process-wide opener: a replaceable pointer that falls back to a function-local desktop
 * opener, which asks xdg-mime for a type's default program and hands files to QDesktopServices.
 */
#include "platform/ui/DocumentOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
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
    // A null pointer, as after install(nullptr), selects the desktop opener.
    return installed() ? *installed() : desktopOpener();
}

DocumentOpener* DocumentOpener::install(DocumentOpener* opener)
{
    DocumentOpener* previous = installed();
    installed() = opener;
    return previous;
}

bool DesktopDocumentOpener::canOpen(const QString& mimeType, const std::atomic<bool>* stop)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    auto stopped = [stop] { return stop && stop->load(); };
    if (stopped())
        return false;
    QProcess query;
    // Gives xdg-mime empty input rather than the program's own.
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Looked at every 10 ms: the stop ends the query at once.
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    // Each pass waits up to 10 ms; breaking for the stop or the 5000 ms limit leaves finished
    // false.
    while (!(finished = query.waitForFinished(10)) && query.state() != QProcess::NotRunning) {
        if (stopped() || clock.elapsed() >= 5000)
            break;
    }
    if (!finished) {
        if (query.state() != QProcess::NotRunning) {
            query.kill();
            query.waitForFinished(1000);
        }
        return false;
    }
    // Success needs a normal exit, code 0 and non-blank output naming the default program.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopDocumentOpener::open(const QString& path, const QString&)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace vantor::ui
