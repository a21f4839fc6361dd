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

#include <algorithm>
#include <cerrno>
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

// Members of process group `group` that are still running (a zombie waits
// only to be reaped and runs no more).
int runningMembers(pid_t group)
{
    int running = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;  // gone meanwhile
        // "pid (name) state ppid pgrp ...": the name may hold blanks and
        // parentheses, so the fields are read after its last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        const char state = fields[0].isEmpty() ? 'Z' : fields[0].at(0);
        if (fields[2].toLongLong() == group && state != 'Z' && state != 'X')
            ++running;
    }
    return running;
}

// Ends every process of the converter's group, and waits (a few seconds at
// most) until none runs. SIGKILL goes again on each round, so a process
// forked while the first one was on its way ends as well.
void endGroup(pid_t group)
{
    if (group <= 1)
        return;
    for (int round = 0; round < 500; ++round) {
        if (::kill(-group, SIGKILL) != 0 && errno == ESRCH)
            return;
        if (runningMembers(group) == 0)
            return;
        ::usleep(10000);
    }
}

// Runs soffice with `args` after the private-profile arguments. Whatever the
// outcome, no process the run started is left running.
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
    if (!p.waitForStarted(30000)) {
        if (p.processId() > 0)
            endGroup(pid_t(p.processId()));
        p.waitForFinished(5000);
        return fail(QStringLiteral("LibreOffice could not be started: %1").arg(p.errorString()));
    }
    // The group is known before the run can end; its id is the leader's.
    const pid_t group = pid_t(p.processId());
    const bool finished = p.waitForFinished(timeoutMs);
    // Anything of the run still going (a helper that outlived the program,
    // or the whole run past its time) ends here with every process in it.
    endGroup(group);
    if (!finished) {
        p.waitForFinished(5000);
        return fail(QStringLiteral("LibreOffice did not finish in time."));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("LibreOffice failed: %1").arg(QString::fromLocal8Bit(p.readAll()).trimmed()));
    return true;
}

}  // namespace

bool LibreOffice::hasSignatureOf(const QString& path, const QString& format)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(128);
    const QString fmt = format.toLower();
    if (fmt == QLatin1String("pdf"))
        return head.startsWith("%PDF-");
    if (fmt == QLatin1String("rtf"))
        return head.startsWith("{\\rtf");
    if (fmt == QLatin1String("doc"))
        return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    if (fmt == QLatin1String("odt"))
        // A package whose first entry is its stored media type.
        return head.startsWith("PK\x03\x04") &&
               head.mid(30).startsWith("mimetypeapplication/vnd.oasis.opendocument.text");
    if (fmt == QLatin1String("docx")) {
        if (!head.startsWith("PK\x03\x04"))
            return false;
        // The package's central directory names the main document part.
        constexpr qint64 kTail = 1 << 20;
        f.seek(std::max<qint64>(0, f.size() - kTail));
        return f.read(kTail).contains("word/document.xml");
    }
    return true;  // plain text carries no signature
}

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
    if (!hasSignatureOf(produced, format)) {
        if (error)
            *error = QStringLiteral("LibreOffice did not produce a %1 file from the document.").arg(format);
        return false;
    }
    return os::copyFileAtomically(produced, QFileInfo(output).absoluteFilePath(), error);
}

bool LibreOffice::print(const QString& input, QString* error, int timeoutMs)
{
    return run({QStringLiteral("-p"), QFileInfo(input).absoluteFilePath()}, error, timeoutMs);
}

}  // namespace vantor::office
