#include "platform/ui/AppExit.h"

#include "platform/os/SingleInstance.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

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

// The signals that ask the program to end write their number here; the
// event loop reads it and ends the program as File > Exit does.
int signalPipe[2] = {-1, -1};

extern "C" void noteEndSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Once the display is gone no box can be shown: what the end has to say is
// written to the standard error, and the first button answers.
class NoDisplayMessages : public MessageService {
protected:
    MsgAnswer showMessage(const MessageBoxRequest& box) override
    {
        std::fprintf(stderr, "Vantor: %s: %s\n", qUtf8Printable(box.title), qUtf8Printable(box.text));
        return answersOf(box.style.buttons).front();
    }
    std::optional<QString> showInput(const InputBoxRequest& box) override
    {
        std::fprintf(stderr, "Vantor: %s: %s\n", qUtf8Printable(box.title), qUtf8Printable(box.prompt));
        return std::nullopt;
    }
};

QtMessageHandler earlierMessageHandler = nullptr;

void displayLost()
{
    // An end already under way that lets events in meets the broken
    // connection again: it cannot go on, and the system closes the files
    // and lets go of the lock as it would for a killed program.
    if (ending.load())
        std::_Exit(1);
    static NoDisplayMessages messages;
    MessageService::install(&messages);
    EndProgram(1);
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

bool programEnding() { return ending.load(); }

void noteProgramEnding() { ending = true; }

void installSystemEnds()
{
    if (signalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Vantor: the end on a signal cannot be prepared: %s\n", std::strerror(errno));
        signalPipe[0] = signalPipe[1] = -1;
    } else {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            unsigned char bytes[16];
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            // A second signal while the end runs changes nothing.
            if (ending.load())
                return;
            ending = true;
            // Nobody waits at the screen for what the end has to say.
            static NoDisplayMessages messages;
            MessageService::install(&messages);
            // Jobs under way are asked to stop; the end follows once they
            // have, from the event loop.
            if (!endAfterJobs([] { EndProgram(0); }))
                EndProgram(0);
        });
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
    // (the register closed, the settings written) runs whether or not that
    // reached it. Only then is the lock let go: nothing below unwinds to its
    // owner, and a copy started meanwhile is refused until here.
    ending = true;
    // A job still under way (an end that could not wait for the event loop)
    // is asked to stop, and its stop waited for, before anything closes.
    stopAndWaitForJobs();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    if (std::function<void()> end = std::exchange(programEnd(), {}).run) {
        try {
            end();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Vantor: the end of the program failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Vantor: the end of the program failed\n");
        }
    }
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
