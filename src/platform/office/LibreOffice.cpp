#include "platform/office/LibreOffice.h"

#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vantor::office {

namespace {

QString& programSetting()
{
    static QString path;
    return path;
}

// Runs soffice with `args` after the private-profile arguments.
bool run(const QStringList& args, QString* error, int timeoutMs)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString soffice = LibreOffice::program();
    if (soffice.isEmpty())
        return fail(QStringLiteral("LibreOffice is needed for this and was not found."));
    const QString profile = os::privateTempFolder(QStringLiteral("LibreOffice profile"));
    if (profile.isEmpty())
        return fail(QStringLiteral("No private folder for LibreOffice could be made."));
    QStringList all{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                    QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                    QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck")};
    all << args;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that a run past its time ends with every
    // process it started.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(soffice, all);
    if (!p.waitForStarted(30000))
        return fail(QStringLiteral("LibreOffice could not be started: %1").arg(p.errorString()));
    if (!p.waitForFinished(timeoutMs)) {
        if (p.processId() > 0)
            ::kill(-pid_t(p.processId()), SIGKILL);
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("LibreOffice did not finish in time."));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("LibreOffice failed: %1").arg(QString::fromLocal8Bit(p.readAll()).trimmed()));
    return true;
}

}  // namespace

QString LibreOffice::program()
{
    if (!programSetting().isEmpty())
        return QFileInfo(programSetting()).isExecutable() ? programSetting() : QString();
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void LibreOffice::setProgram(const QString& path) { programSetting() = path; }

bool LibreOffice::convert(const QString& input, const QString& format, const QString& output, QString* error,
                          int timeoutMs)
{
    // soffice names its output after the input: convert a private copy with
    // a plain name in a private folder, then put the result in place.
    const QString base = os::privateTempFolder(QStringLiteral("Conversions"));
    if (base.isEmpty()) {
        if (error)
            *error = QStringLiteral("No private folder for the conversion could be made.");
        return false;
    }
    QTemporaryDir work(base + QStringLiteral("/XXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("No private folder for the conversion could be made.");
        return false;
    }
    const QString suffix = QFileInfo(input).suffix().toLower();
    const QString source = work.filePath(QStringLiteral("document.") + (suffix.isEmpty() ? QStringLiteral("docx") : suffix));
    if (!QFile::copy(QFileInfo(input).absoluteFilePath(), source)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be read.").arg(input);
        return false;
    }
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QString filter = format;
    if (format == QLatin1String("txt"))
        filter = QStringLiteral("txt:Text (encoded):UTF8");
    if (!run({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, source}, error, timeoutMs))
        return false;
    const QString produced = QDir(outDir).filePath(QStringLiteral("document.") + format);
    if (!QFileInfo::exists(produced)) {
        if (error)
            *error = QStringLiteral("LibreOffice could not convert the document to %1.").arg(format);
        return false;
    }
    return os::copyFileAtomically(produced, QFileInfo(output).absoluteFilePath(), error);
}

bool LibreOffice::print(const QString& input, QString* error, int timeoutMs)
{
    return run({QStringLiteral("-p"), QFileInfo(input).absoluteFilePath()}, error, timeoutMs);
}

}  // namespace vantor::office
