#include "platform/office/LibreOffice.h"

#include "platform/office/ZipPackage.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"
#include "platform/print/PdfCheck.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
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

// Runs of LibreOffice take turns: they share the private profile, and a
// second soffice on a profile in use hands its work to the first one's
// process and ends. Waits for the turn, looking at `stop` every few
// milliseconds: the lock comes back not owning the turn when `stop` was set
// first.
std::unique_lock<std::timed_mutex> takeProfileTurn(const std::atomic<bool>* stop)
{
    static std::timed_mutex turn;
    std::unique_lock<std::timed_mutex> lock(turn, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(5)))
        if (stopSet(stop))
            return lock;
    return lock;
}

// The supervisor's exit statuses (src/helpers/run/main.cpp).
constexpr int kRunNotSetUp = 125;
constexpr int kRunCannotStart = 126;
constexpr int kRunNotFound = 127;

// Runs soffice with `args` after the private-profile arguments, under the
// run's own supervisor (vantor-run): it is the subreaper of the run alone,
// gives the run a private TMPDIR, and once soffice ends or the supervisor is
// told to stop, ends every process of the run, removes that folder and the
// profile's lock. The program itself never takes in a process of the run,
// so nothing else it started (a document opened for the breeder) is ever
// reached. Runs on a job's worker: `stop` ends it, with every process it
// started.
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
    const QString supervisor = os::helperProgram(QStringLiteral("vantor-run"));
    if (supervisor.isEmpty())
        return fail(QStringLiteral("LibreOffice cannot be run: the program's helper vantor-run is missing from "
                                   "its installation."));
    const QString profile = os::privateTempFolder(QStringLiteral("LibreOffice profile"));
    const QString runs = os::privateTempFolder(QStringLiteral("Conversions"));
    if (profile.isEmpty() || runs.isEmpty())
        return fail(QStringLiteral("No private folder for LibreOffice could be made."));
    QTemporaryDir runFolder(runs + QStringLiteral("/run-XXXXXX"));
    if (!runFolder.isValid())
        return fail(QStringLiteral("No private folder for LibreOffice could be made."));
    const QString log = runFolder.filePath(QStringLiteral("output.txt"));
    const QString profileUrl = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    QStringList all{QStringLiteral("--parent"), QString::number(::getpid()),
                    // The run's TMPDIR is made in the run's own folder.
                    QStringLiteral("--tmp-in"), QFileInfo(runFolder.path()).absoluteFilePath(),
                    QStringLiteral("--lock"), QDir(profile).absoluteFilePath(QStringLiteral(".lock")),
                    QStringLiteral("--"), QFileInfo(soffice).absoluteFilePath(),
                    QStringLiteral("-env:UserInstallation=") + profileUrl,
                    QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                    QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck")};
    all << args;

    const std::unique_lock<std::timed_mutex> turn = takeProfileTurn(stop);
    if (!turn.owns_lock() || stopSet(stop))
        return fail(LibreOffice::stoppedText());
    QProcess p;
    // Output goes to a file rather than a pipe: nothing reads a pipe while
    // the run is waited for below, and a full one would stall the run.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(log);
    p.start(supervisor, all);
    QElapsedTimer starting;
    starting.start();
    bool started = false;
    while (!(started = p.waitForStarted(20)) && p.state() != QProcess::NotRunning) {
        if (stopSet(stop) || starting.elapsed() >= 30000)
            break;
    }
    if (!started) {
        // Still starting after all that time, or stopped meanwhile: told to
        // stop, the supervisor ends whatever it started (killed only as the
        // last resort).
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(20000))
                p.kill();
        }
        p.waitForFinished(5000);
        if (stopSet(stop))
            return fail(LibreOffice::stoppedText());
        return fail(QStringLiteral("LibreOffice could not be started: %1").arg(p.errorString()));
    }
    const pid_t supervisorPid = pid_t(p.processId());
    // The wait does not go through QProcess, which reaps the supervisor as
    // soon as it sees it end: until it is reaped here its id stays its own,
    // so the stop below cannot reach some other process that took the
    // number. (QProcess reaps only in its own waits and event handling,
    // neither of which runs in between.)
    const RunEnd end = waitForEnd(supervisorPid, timeoutMs, stop);
    if (end != RunEnd::Ended) {
        // The supervisor ends the run, and then itself, when told to stop;
        // one that does not answer is killed as the last resort.
        ::kill(supervisorPid, SIGTERM);
        if (waitForEnd(supervisorPid, 20000, nullptr) != RunEnd::Ended)
            ::kill(supervisorPid, SIGKILL);
    }
    p.waitForFinished(5000);
    removeLeftSocket(profileUrl);
    if (end == RunEnd::Stopped)
        return fail(LibreOffice::stoppedText());
    if (end == RunEnd::TimedOut)
        return fail(QStringLiteral("LibreOffice did not finish in time."));
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (p.exitStatus() == QProcess::NormalExit &&
        (p.exitCode() == kRunNotSetUp || p.exitCode() == kRunCannotStart || p.exitCode() == kRunNotFound))
        return fail(QStringLiteral("LibreOffice could not be started: %1").arg(runOutput(log)));
    return fail(QStringLiteral("LibreOffice failed: %1").arg(runOutput(log)));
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
