#include "platform/office/LibreOffice.h"

#include "platform/office/ZipPackage.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/ProcessTree.h"
#include "platform/os/RegularFile.h"
#include "platform/print/PdfCheck.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::office {

namespace {

QString& programSetting()
{
    static QString path;
    return path;
}

// The largest document handed to or taken from LibreOffice.
constexpr qint64 kMaxDocumentBytes = ZipLimits{}.maxFile;

// The last lines of what the run wrote to its output and error channels.
QString runOutput(const QString& log)
{
    QFile f;
    if (!os::openRegularFile(f, log, os::NoSizeLimit, nullptr, os::LinkPolicy::Refuse))
        return QString();
    constexpr qint64 kTail = 4096;
    f.seek(std::max<qint64>(0, f.size() - kTail));
    return QString::fromLocal8Bit(f.read(kTail)).trimmed();
}

bool stopSet(const std::atomic<bool>* stop) { return stop && stop->load(); }

enum class RunEnd { Ended, TimedOut, Stopped };

// Waits until `leader` has ended, at most `timeoutMs`, without reaping it:
// while it waits to be reaped its id stays taken, and so does the id of the
// process group it leads. Looks at `stop` at least every 20 ms.
RunEnd waitForEnd(pid_t leader, int timeoutMs, const std::atomic<bool>* stop)
{
    QElapsedTimer clock;
    clock.start();
    for (int pause = 1;; pause = std::min(pause * 2, 20)) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            return RunEnd::Ended;  // not ours to wait for any more: nothing to wait for
        }
        if (info.si_pid == leader)
            return RunEnd::Ended;
        if (stopSet(stop))
            return RunEnd::Stopped;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return RunEnd::TimedOut;
        ::usleep(useconds_t(std::min<qint64>(pause, left)) * 1000);
    }
}

// LibreOffice listens on a socket of its own for each profile, named from
// the profile's address (the MD5 of its UTF-16 text, each byte in hex with
// no leading zero) in /tmp, or /var/tmp where /tmp cannot be written to. It
// removes the socket as it ends; a run that was killed leaves it behind.
// The name belongs to our private profile alone, so once the run is over a
// socket of this user by that name is the run's leftover and goes.
void removeLeftSocket(const QString& profileUrl)
{
    const QByteArray text(reinterpret_cast<const char*>(profileUrl.utf16()), profileUrl.size() * 2);
    QByteArray hex;
    for (const char byte : QCryptographicHash::hash(text, QCryptographicHash::Md5))
        hex += QByteArray::number(uchar(byte), 16);
    const uid_t user = ::getuid();
    const QByteArray name = "OSL_PIPE_" + QByteArray::number(user) + "_SingleOfficeIPC_" + hex;
    for (const char* folder : {"/tmp/", "/var/tmp/"}) {
        const QByteArray path = folder + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == user)
            ::unlink(path.constData());
    }
}

// Runs soffice with `args` after the private-profile arguments. Whatever the
// outcome, no process the run started is left running. Runs on a job's
// worker: `stop` ends it, with every process it started.
bool run(const QStringList& args, QString* error, int timeoutMs, const std::atomic<bool>* stop)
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
    const QString runs = os::privateTempFolder(QStringLiteral("Conversions"));
    if (profile.isEmpty() || runs.isEmpty())
        return fail(QStringLiteral("No private folder for LibreOffice could be made."));
    QTemporaryDir logFolder(runs + QStringLiteral("/run-XXXXXX"));
    if (!logFolder.isValid())
        return fail(QStringLiteral("No private folder for LibreOffice could be made."));
    const QString log = logFolder.filePath(QStringLiteral("output.txt"));
    const QString profileUrl = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    QStringList all{QStringLiteral("-env:UserInstallation=") + profileUrl,
                    QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                    QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck")};
    all << args;

    // No other program of ours starts while the run is under way (the guard
    // would take it for one of the run's).
    const std::unique_lock<std::timed_mutex> turn = os::takeRunTurn(stop);
    if (!turn.owns_lock() || stopSet(stop))
        return fail(LibreOffice::stoppedText());
    // Every process of the run stays below the program, whatever group or
    // session it moves to; the guard ends what is left when it goes.
    os::ProcessTreeGuard tree;
    QProcess p;
    // Output goes to a file rather than a pipe: nothing reads a pipe while
    // the run is waited for below, and a full one would stall the run.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(log);
    // Its own process group, so that one signal reaches every process that
    // stays in it.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(soffice, all);
    QElapsedTimer starting;
    starting.start();
    bool started = false;
    bool stopped = false;
    while (!(started = p.waitForStarted(20)) && p.state() != QProcess::NotRunning) {
        if ((stopped = stopSet(stop)) || starting.elapsed() >= 30000)
            break;
    }
    if (!started) {
        // Still starting after all that time, or stopped meanwhile: it ends
        // with what it started. (One that could not start at all is reaped
        // already and started nothing.)
        if (p.state() != QProcess::NotRunning && p.processId() > 0) {
            ::kill(-pid_t(p.processId()), SIGKILL);
            tree.endAll(pid_t(p.processId()));
        }
        p.waitForFinished(5000);
        removeLeftSocket(profileUrl);
        if (stopped)
            return fail(LibreOffice::stoppedText());
        return fail(QStringLiteral("LibreOffice could not be started: %1").arg(p.errorString()));
    }
    const pid_t leader = pid_t(p.processId());
    // The wait does not go through QProcess, which reaps the program as soon
    // as it sees it end: the group is signalled first, while the unreaped
    // leader still holds its id, so the signal cannot reach a group of the
    // same number made by some unrelated process later. Only then does
    // QProcess reap the leader. (QProcess holds its child by a process
    // descriptor and reaps it only in its own waits and event handling,
    // neither of which runs in between.)
    const RunEnd end = waitForEnd(leader, timeoutMs, stop);
    ::kill(-leader, SIGKILL);
    // Then whatever of the run went elsewhere: a helper that outlived the
    // program, one in a group or session of its own, or the whole run past
    // its time.
    tree.endAll(leader);
    p.waitForFinished(5000);
    removeLeftSocket(profileUrl);
    if (end == RunEnd::Stopped)
        return fail(LibreOffice::stoppedText());
    if (end == RunEnd::TimedOut)
        return fail(QStringLiteral("LibreOffice did not finish in time."));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("LibreOffice failed: %1").arg(runOutput(log)));
    return true;
}

// What LibreOffice wrote as `produced` in the output folder, when it is a
// whole file of `format`; nullopt with a reason otherwise. Only the file
// itself is taken, through the folder held since it was made: a link in its
// place or a second name of another file would hand over that file, the
// folder swapped for a link would hand over what another folder holds, a
// pipe would never end.
std::optional<QByteArray> takeOutput(const os::HeldFolder& folder, const QString& produced, const QString& format,
                                     QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    os::FileRefusal refusal;
    const std::optional<QByteArray> bytes = folder.readFile(produced, kMaxDocumentBytes, &refusal);
    if (!bytes) {
        switch (refusal.kind) {
        case os::FileRefusal::Missing:
            return fail(QStringLiteral("LibreOffice could not convert the document to %1.").arg(format));
        case os::FileRefusal::TooLarge:
            return fail(QStringLiteral("The %1 file LibreOffice wrote is too large.").arg(format));
        default:
            return fail(QStringLiteral("The %1 file LibreOffice wrote cannot be taken: %2.").arg(format, refusal.reason));
        }
    }
    if (!LibreOffice::hasSignatureOf(*bytes, format))
        return fail(QStringLiteral("LibreOffice did not produce a %1 file from the document.").arg(format));
    const QString fmt = format.toLower();
    if (fmt == QLatin1String("pdf")) {
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QString why;
        if (!print::pdfIsWhole(buffer, &why))
            return fail(QStringLiteral("The %1 file LibreOffice wrote is not whole: %2.").arg(format, why));
        // A PDF of no page converted nothing.
        if (!print::pdfHasPages(*bytes))
            return fail(QStringLiteral("The %1 file LibreOffice wrote has no page.").arg(format));
    } else if (fmt == QLatin1String("docx") || fmt == QLatin1String("odt")) {
        ZipPackage package;
        if (!package.parse(*bytes, produced))
            return fail(QStringLiteral("The %1 file LibreOffice wrote is damaged.").arg(format));
    }
    return bytes;
}

}  // namespace

bool LibreOffice::hasSignatureOf(const QByteArray& bytes, const QString& format)
{
    const QByteArray head = bytes.left(128);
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
    if (fmt == QLatin1String("docx"))
        // The package's central directory names the main document part.
        return head.startsWith("PK\x03\x04") && bytes.right(1 << 20).contains("word/document.xml");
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

QString LibreOffice::stoppedText() { return QStringLiteral("LibreOffice was stopped."); }

bool LibreOffice::convert(const QString& input, const QString& format, const QString& output, QString* error,
                          int timeoutMs, const std::atomic<bool>* stop)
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
    // Only a regular file is copied: the document may have been replaced by
    // a pipe or a device since it was chosen.
    os::FileRefusal refusal;
    const std::optional<QByteArray> document = os::readRegularFile(input, kMaxDocumentBytes, &refusal);
    if (!document) {
        if (error)
            *error = refusal.kind == os::FileRefusal::TooLarge
                         ? QStringLiteral("The file \"%1\" is too large.").arg(input)
                         : QStringLiteral("The file \"%1\" cannot be read: %2.").arg(input, refusal.reason);
        return false;
    }
    if (!os::writeFileAtomically(*document, source, error))
        return false;
    os::HeldFolder outDir;
    if (!outDir.make(work.filePath(QStringLiteral("out")))) {
        if (error)
            *error = QStringLiteral("No private folder for the conversion could be made.");
        return false;
    }
    QString filter = format;
    if (format == QLatin1String("txt"))
        filter = QStringLiteral("txt:Text (encoded):UTF8");
    if (!run({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir.path(), source}, error,
             timeoutMs, stop))
        return false;
    const std::optional<QByteArray> converted = takeOutput(outDir, QStringLiteral("document.") + format, format, error);
    if (!converted)
        return false;
    // Stopped once the run was over: the chosen file stays as it was.
    if (stopSet(stop)) {
        if (error)
            *error = stoppedText();
        return false;
    }
    // Written beside the chosen file and renamed over it once complete.
    return os::writeFileAtomically(*converted, QFileInfo(output).absoluteFilePath(), error);
}

bool LibreOffice::print(const QString& input, QString* error, int timeoutMs, const std::atomic<bool>* stop)
{
    return run({QStringLiteral("-p"), QFileInfo(input).absoluteFilePath()}, error, timeoutMs, stop);
}

}  // namespace vantor::office
