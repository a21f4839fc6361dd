#include "platform/ui/AppExit.h"

#include "platform/os/SingleInstance.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vantor::ui {

namespace {
AppExit* installed = nullptr;

struct ProgramEnd {
    const void* owner = nullptr;
    std::function<void()> run;
};

ProgramEnd& programEnd()
{
    static ProgramEnd end;
    return end;
}

std::atomic<bool> ending{false};
// An end asked for through requestProgramEnd, with its code.
bool endRequested = false;
int endCode = 0;
// A signal to end came (set by the handler, before the event loop reads the
// pipe).
std::atomic<bool> signalled{false};
// The end that cannot run the event loop again (a lost display) is under way.
bool endingWithoutLoop = false;

// The signals that ask the program to end write their number here; the
// event loop reads it and ends the program as File > Exit does.
int signalPipe[2] = {-1, -1};

extern "C" void noteEndSignal(int signal)
{
    const int saved = errno;
    signalled.store(true);
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Once the display is gone, or the system asked for the end, no box is
// shown: what the end has to say is written to the standard error, and the
// box answers as its Escape would (nobody is there to choose).
class NoDisplayMessages : public MessageService {
protected:
    MsgAnswer showMessage(const MessageBoxRequest& box) override
    {
        std::fprintf(stderr, "Vantor: %s: %s\n", qUtf8Printable(box.title), qUtf8Printable(box.text));
        return escapeAnswer(box.style.buttons);
    }
    std::optional<QString> showInput(const InputBoxRequest& box) override
    {
        std::fprintf(stderr, "Vantor: %s: %s\n", qUtf8Printable(box.title), qUtf8Printable(box.prompt));
        return std::nullopt;
    }
};

QtMessageHandler earlierMessageHandler = nullptr;

// Asks every job of a window to stop; once each has returned (the windows
// painted meanwhile), hides every modal window (its exec returns) and
// leaves every event loop of the windows' thread. No window goes while its
// job still reads it.
void unwindLoops(int code)
{
    stopWindowJobsThen([code] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->isModal())
                    window->hide();
        }
        if (QCoreApplication::instance())
            QCoreApplication::exit(code);
    });
}

// The main window's end (the register closed, the settings written), as
// far as it gets.
void runProgramEnd()
{
    if (std::function<void()> end = std::exchange(programEnd(), {}).run) {
        try {
            end();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Vantor: the end of the program failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Vantor: the end of the program failed\n");
        }
    }
}

void displayLost()
{
    // The end below met the broken connection again (something it ran let
    // events in): it cannot go on, and returning would let the toolkit exit
    // with the lock let go first. The connections go, then the process;
    // the system lets go of the lock with it.
    if (endingWithoutLoop) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    endingWithoutLoop = true;
    ending = true;
    if (!endRequested) {
        endRequested = true;
        endCode = 1;
    }
    static NoDisplayMessages messages;
    MessageService::install(&messages);
    // No event loop runs again: nothing of the frames below unwinds. The
    // main window's end stops every job and waits for it (the rotating copy
    // given its moment to end, as at File > Exit), closes the register and
    // every connection left open, the jobs' own in those frames included;
    // the lock goes last, then the process.
    runProgramEnd();
    stopAndWaitForJobs();
    os::releaseHeldInstanceLocks();
    std::fflush(nullptr);
    std::_Exit(1);
}

// The toolkit says that the connection to the X server broke just before
// it ends the program itself with exit(): the program's own end comes first.
void watchForDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (earlierMessageHandler)
        earlierMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    const QCoreApplication* application = QCoreApplication::instance();
    if (message.startsWith(QLatin1String("The X11 connection broke")) && application &&
        QThread::currentThread() == application->thread())
        displayLost();
}
}  // namespace

bool programEnding() { return ending.load() || signalled.load(); }

void noteProgramEnding() { ending = true; }

void requestProgramEnd(int code)
{
    if (endRequested)
        return;
    endRequested = true;
    endCode = code;
    ending = true;
    unwindLoops(code);
}

int programEndCode() { return endRequested ? endCode : 0; }

namespace {

// What the event loop does with a signal to end: once the main window's
// unload has begun (File > Exit), nothing; else the end that unwinds, with
// nobody at the screen for what it has to say.
void answerEndSignal()
{
    unsigned char bytes[16];
    while (signalPipe[0] >= 0 && ::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (ending.load() || endRequested)
        return;
    static NoDisplayMessages messages;
    MessageService::install(&messages);
    requestProgramEnd(0);
}

}  // namespace

bool takeEndSignal()
{
    if (!signalled.load())
        return false;
    answerEndSignal();
    return true;
}

void resetProgramEnd()
{
    // The loops left by the end run again once the application's own loop
    // has run: a moment of it.
    if (endRequested && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    ending = false;
    endRequested = false;
    endCode = 0;
    signalled = false;
}

void installSystemEnds()
{
    if (signalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Vantor: the end on a signal cannot be prepared: %s\n", std::strerror(errno));
        signalPipe[0] = signalPipe[1] = -1;
    } else {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { answerEndSignal(); });
        struct sigaction action {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }
    earlierMessageHandler = qInstallMessageHandler(watchForDisplayLoss);
}

void setProgramEnd(const void* owner, std::function<void()> end)
{
    programEnd() = {owner, std::move(end)};
}

void clearProgramEnd(const void* owner)
{
    if (programEnd().owner == owner)
        programEnd() = {};
}

AppExit& AppExit::instance()
{
    static QtAppExit real;
    return installed ? *installed : real;
}

AppExit* AppExit::install(AppExit* exit)
{
    return std::exchange(installed, exit);
}

void QtAppExit::terminate(int code)
{
    // The windows close as the user would close them; the main window's end
    // (the register closed, the settings written, every connection left
    // closed) runs whether or not that reached it. Only then is the lock let
    // go: nothing below unwinds to its owner, and a copy started meanwhile is
    // refused until here.
    ending = true;
    // A job still under way is asked to stop, and its stop waited for,
    // before anything closes.
    stopAndWaitForJobs();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    runProgramEnd();
    os::releaseHeldInstanceLocks();
    if (QCoreApplication::instance())
        QCoreApplication::exit(code);
    std::fflush(nullptr);
    std::exit(code);
}

void EndProgram(int code)
{
    AppExit::instance().terminate(code);
    // An AppExit must not return; make sure the program ends anyway.
    std::exit(code);
}

}  // namespace vantor::ui
