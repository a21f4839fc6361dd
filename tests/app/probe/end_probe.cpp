// A copy of the program for the tests of its start and end: the real
// start-up, main window, windows and end, with the boxes written to the
// standard output (and answered) instead of shown. Once the end has begun it
// waits, as it closes the register, for a line on its standard input, so a
// test can start another copy while this one is ending.
//
//   vantor_end_probe start      starts, says "started", ends through Exit
//   vantor_end_probe close      starts, ends through the main menu's Exit
//   vantor_end_probe utilities  starts, ends through Database Utilities' Exit Program
//   vantor_end_probe register   starts, ends through the registration window's Exit
//   vantor_end_probe fatal      the start ends the program (the register is missing
//                               and the breeder will not register it again)
//   vantor_end_probe wait       starts and runs until the system ends it (a signal,
//                               the display gone); a rotating copy made at the start
//                               says "copying" and is held until the end has begun
//   vantor_end_probe failingcopy the same with the toolkit's own message boxes, and the
//                               copy fails once the end has begun (another file took
//                               its name meanwhile)
//   vantor_end_probe excel      starts, lists every Rex in the search and copies the
//                               list to Excel; says "busy" once the window is busy with
//                               it, and "opened <file>" if a workbook is handed over
//                               With VANTOR_PROBE_PACKING set it says "packing" once the
//                               workbook's packing has begun.
//                               With VANTOR_PROBE_SAVE set there is no program for
//                               workbooks: the workbook is saved as the file named in
//                               VANTOR_PROBE_PDF, copied in pieces held until the end has
//                               begun, and "saving" is said once that copy is under way
//   vantor_end_probe printout   the same, printing the list to the PDF file named in
//                               VANTOR_PROBE_PDF (the file asked for when printing into a
//                               file is that one)
//   vantor_end_probe genetics   starts, opens the Genetics window from the main menu, test
//                               mates the first sire and dam listed (every genotype, not
//                               only the colours) and copies the result list to Excel; says
//                               "busy" once the Genetics window is busy with the copy
//   vantor_end_probe findcolour starts, opens the Genetics window from the main menu and
//                               finds the matings for its first colour; says "reading" as
//                               the search reads the first animal of the lists, whose
//                               reading then waits until the search is asked to stop
//   vantor_end_probe archive    starts, opens Auto Archive from the main menu and updates
//                               the archive status as the window offers it; says "busy"
//                               once the Auto Archive window is busy with it
//   vantor_end_probe runjob     starts, then a job of the main window reads the register
//                               on a connection of its caller's (as an archive run holds
//                               one) until it is stopped; says "working" once it reads
//   vantor_end_probe startjob   the same with a job that returns at once (StartJob), its
//                               connection held by what it hands to its caller
//   vantor_end_probe wordmerge  starts, opens the Word Merge window over the main window
//                               with the shipped pedigree template and saves the merged
//                               document as the PDF file named in VANTOR_PROBE_PDF through
//                               the converter named in VANTOR_PROBE_SOFFICE; says
//                               "converting" once the window is busy with it
//   vantor_end_probe opening    the toolkit's own boxes; says "box: <title>" once the
//                               opening shows one (the backup reminder, the register
//                               open meanwhile) and goes on only once it is answered
//   vantor_end_probe nodevice   the backup reminder at the opening is answered OK and
//                               starts the device backup; its "No Backup Device
//                               Detected" question is said and then answered OK as the
//                               signal to end comes (it waits for one)
// In these three the register takes a tenth of a second to close at the end.
//
// Once the end has begun it says "end <code>" (before "ending"); a job the
// program started for the main window that ends by itself before the end
// says "work ended before the end". After the window's unload and
// destruction it lets go of the lock, last.

#include "app/Run.h"
#include "app/Wiring.h"
#include "app/probe/MergeProbe.h"
#include "genetics/ColourMatings.h"
#include "platform/db/Database.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/ByteCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "shell/FmStock.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace vantor;

bool pauseAtEnd = false;
// The register takes a moment to close at the end, as a large one does.
bool slowClose = false;
bool endSaid = false;

void say(const QString& line)
{
    QString shown = line;
    shown.replace(QLatin1String("\r\n"), QLatin1String(" / ")).replace(QLatin1Char('\n'), QLatin1String(" / "));
    std::printf("%s\n", shown.toUtf8().constData());
    std::fflush(stdout);
}

void sayEnd(int code)
{
    if (endSaid)
        return;
    endSaid = true;
    say(QStringLiteral("end %1").arg(code));
}

class ProbeWindow : public shell::FmStock {
public:
    void Close_Databases() override
    {
        if (ui::programEnding()) {
            sayEnd(ui::programEndCode());
            if (pauseAtEnd) {
                pauseAtEnd = false;
                say(QStringLiteral("ending"));
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    say(QStringLiteral("no word to go on"));
            }
            if (slowClose)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FmStock::Close_Databases();
    }
};

// The real end after a fatal message, noted as it begins.
class NotedExit : public ui::AppExit {
public:
    void terminate(int code) override
    {
        sayEnd(code);
        real_.terminate(code);
    }

private:
    ui::QtAppExit real_;
};

class PrintedMessages : public ui::MessageService {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        say(QStringLiteral("box: ") + box.title + QStringLiteral(": ") + box.text);
        if (box.title == QLatin1String("Database Not Found"))
            return ui::vbNo;
        return ui::answersOf(box.style.buttons).front();
    }
    std::optional<QString> showInput(const ui::InputBoxRequest& box) override
    {
        say(QStringLiteral("input: ") + box.title + QStringLiteral(": ") + box.prompt);
        return std::nullopt;
    }
};

// The breeder who answers OK to the device question just as the system
// asks the program to end: the question waits, once said, for the signal.
class DeviceQuestionAnsweredAtTheEnd : public PrintedMessages {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        const ui::MsgAnswer answer = PrintedMessages::showMessage(box);
        if (!box.text.startsWith(QLatin1String("No Backup Device Detected")))
            return answer;
        while (!ui::programEnding())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ui::vbOK;
    }
};

// The main window's close was asked for (CloseWatch below sees it).
std::atomic<bool> mainWindowCloseAsked{false};

// Put before every other filter of the application again (a job started
// later installs its own, which takes a close first and keeps it).
std::function<void()> closeWatchFirst;

// Says what would be handed to the desktop's program, and hands nothing.
// With VANTOR_PROBE_SAVE set, there is no program for any file.
class SaidOpener : public ui::DocumentOpener {
public:
    bool canOpen(const QString&, const std::atomic<bool>*) override
    {
        return !qEnvironmentVariableIsSet("VANTOR_PROBE_SAVE");
    }
    bool open(const QString& path, const QString&) override
    {
        say(QStringLiteral("opened ") + path);
        return true;
    }
};

// Says what was asked; a file to save is the one named in VANTOR_PROBE_PDF,
// every other dialog is cancelled.
class SaidDialogs : public ui::DialogService {
public:
    std::optional<ui::FileDialogResult> openFile(const ui::FileDialogRequest& r) override { return asked(r.title); }
    std::optional<ui::FileDialogResult> saveFile(const ui::FileDialogRequest& r) override
    {
        say(QStringLiteral("dialog: ") + r.title);
        const QString file = qEnvironmentVariable("VANTOR_PROBE_PDF");
        if (file.isEmpty())
            return std::nullopt;
        if (qEnvironmentVariableIsSet("VANTOR_PROBE_SAVE")) {
            // The byte copies from here on are the save's.
            os::setByteCopyPieceCap(16 << 10);
            os::setByteCopyHook([](qint64) {
                static std::atomic<bool> said{false};
                if (!said.exchange(true)) {
                    // The save's job runs: the close is seen before its
                    // filter takes it.
                    QMetaObject::invokeMethod(qApp, [] { closeWatchFirst(); }, Qt::QueuedConnection);
                    say(QStringLiteral("saving"));
                }
                // The save goes no further until the main window's close or
                // the end has come, however long the test's key or signal
                // takes to arrive (a minute at most).
                for (int i = 0; i < 3000 && !ui::programEnding() && !mainWindowCloseAsked; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Then each piece is slow, as a stick is.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
        }
        return ui::FileDialogResult{{file}, 0};
    }
    std::optional<QString> chooseFolder(const ui::FolderDialogRequest& r) override { return asked(r.title); }
    std::optional<QColor> chooseColor(const ui::ColorDialogRequest&) override { return asked(QStringLiteral("colour")); }
    std::optional<ui::FontDialogResult> chooseFont(const ui::FontDialogRequest&) override
    {
        return asked(QStringLiteral("font"));
    }
    std::optional<ui::PrinterChoice> choosePrinter(const ui::PrinterDialogRequest&) override
    {
        return asked(QStringLiteral("printer"));
    }

private:
    static std::nullopt_t asked(const QString& what)
    {
        say(QStringLiteral("dialog: ") + what);
        return std::nullopt;
    }
};

// Clicks the button `name` of `window` once it is there and usable, then
// runs `next`.
void clickWhenReady(QWidget* window, const QString& name, std::function<void()> next = {})
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, window, name, next] {
        auto* b = window->findChild<QAbstractButton*>(name);
        if (!b || !b->isVisible() || !b->isEnabled() || QApplication::activeModalWidget())
            return;
        timer->stop();
        timer->deleteLater();
        say(QStringLiteral("pressed ") + name);
        if (next)
            QTimer::singleShot(0, next);
        b->click();
    });
    timer->start(20);
}

// Clicks the button `name` of the modal window named `window` once that
// window is the one on top and the button is there and usable, then runs
// `next` with the window.
void clickInModalWhenReady(const QString& window, const QString& name, std::function<void(QWidget*)> next = {})
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, window, name, next] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != window)
            return;
        auto* b = modal->findChild<QAbstractButton*>(name);
        if (!b || !b->isVisible() || !b->isEnabled())
            return;
        timer->stop();
        timer->deleteLater();
        say(QStringLiteral("pressed ") + name);
        if (next)
            QTimer::singleShot(0, modal, [next, modal] { next(modal); });
        b->click();
    });
    timer->start(20);
}

// Presses the control `name` (a button, or a menu entry) of the modal window
// once it is up.
void pressInModalWindow(const QString& name)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* b = modal->findChild<QAbstractButton*>(name)) {
            timer->stop();
            b->click();
        } else if (auto* a = modal->findChild<QAction*>(name)) {
            timer->stop();
            a->trigger();
        }
    });
    timer->start(20);
}

// Notes a close aimed at a window (and lets it through).
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QWidget* window) : window_(window) {}
    bool asked = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == window_) {
            asked = true;
            mainWindowCloseAsked = true;
        }
        return false;
    }

private:
    QWidget* window_;
};

// A job of the main window that reads the register until it is stopped;
// the connection goes with what the job hands over.
void readUntilStopped(shell::FmStock& window)
{
    auto held = std::make_shared<std::shared_ptr<db::Database>>();
    ui::StartJob(
        {&window, QStringLiteral("Reading")},
        [held](ui::JobControl& job) {
            *held = db::Database::open(os::dataFolder() + QStringLiteral("/Rabbits.mdb"));
            bool said = false;
            while (!job.stopRequested()) {
                (*held)->scalar(QStringLiteral("SELECT count(*) FROM Stock"));
                if (!said) {
                    said = true;
                    say(QStringLiteral("working"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        },
        [held](ui::JobOutcome, const QString&) { say(QStringLiteral("handed over")); });
}

}  // namespace

int main(int argc, char** argv)
{
    // Let go of last, as the program does.
    std::unique_ptr<os::SingleInstanceLock> lock;
    int code = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Vantor"));
        ui::installSystemEnds();
        const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("start");
        const bool excel = mode == QLatin1String("excel");
        const bool printout = mode == QLatin1String("printout");
        const bool startJob = mode == QLatin1String("startjob");
        const bool opening = mode == QLatin1String("opening");
        const bool noDevice = mode == QLatin1String("nodevice");
        const bool wordMerge = mode == QLatin1String("wordmerge");
        const bool genetics = mode == QLatin1String("genetics");
        const bool findColour = mode == QLatin1String("findcolour");
        const bool archive = mode == QLatin1String("archive");
        // The window closed during the work ends the program without a pause.
        pauseAtEnd = mode != QLatin1String("start") && !excel && !printout && !startJob && !opening && !noDevice &&
                     !wordMerge;
        slowClose = startJob || opening;
        const bool failingCopy = mode == QLatin1String("failingcopy");
        if (mode == QLatin1String("wait") || failingCopy) {
            // The copy is put in place only once the end has begun.
            os::setReplacementCheckHook([failingCopy](const QString& target) {
                if (!target.endsWith(QLatin1String("_2.mdb")))
                    return;
                say(QStringLiteral("copying"));
                while (!ui::programEnding())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (failingCopy) {
                    QFile other(target);
                    if (other.open(QIODevice::WriteOnly))
                        other.write("another program's file");
                }
            });
        }

        app::wireProgram();
        PrintedMessages messages;
        DeviceQuestionAnsweredAtTheEnd deviceQuestion;
        if (noDevice)
            ui::MessageService::install(&deviceQuestion);
        else if (!failingCopy && !opening)
            ui::MessageService::install(&messages);
        NotedExit exits;
        ui::AppExit::install(&exits);
        SaidOpener opener;
        ui::DocumentOpener::install(&opener);
        SaidDialogs dialogs;
        ui::DialogService::install(&dialogs);
        shell::FmStock::Set_Word_Probe([] { return false; });
        shell::FmStock::Set_Excel_Probe([excel, genetics] { return excel || genetics; });
        if (excel && qEnvironmentVariableIsSet("VANTOR_PROBE_PACKING"))
            office::setPackingHook([] { say(QStringLiteral("packing")); });
        if (findColour)
            genetics::setColourSearchHook(
                [](genetics::ColourSearchStage stage, long step, const std::atomic<bool>& stop) {
                    if (stage != genetics::ColourSearchStage::Reading || step != 0)
                        return;
                    say(QStringLiteral("reading"));
                    while (!stop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                });
        if (printout)
            print::setPrinter(print::QtPrintSurface::forPdf(qEnvironmentVariable("VANTOR_PROBE_PDF")));

        ProbeWindow window;
        shell::StartupInputs inputs;
        inputs.programFolder = QApplication::applicationDirPath();
        inputs.currentFolder = test::resourceDir();

        // A box of the opening, named once it is up.
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.stop();
                say(QStringLiteral("box: ") + box->windowTitle());
            }
        });
        if (opening)
            boxes.start(5);

        // The work of the main window (or of the modal window it is done
        // in): "busy" once it runs for the window, and a word if it ends by
        // itself, before the window was closed or the end began.
        QTimer busy;
        bool working = false;
        CloseWatch closes(&window);
        closeWatchFirst = [&] {
            application.removeEventFilter(&closes);
            application.installEventFilter(&closes);
        };
        QPointer<QWidget> busyWindow(&window);
        QObject::connect(&busy, &QTimer::timeout, [&] {
            if (!busyWindow) {
                // The window went: its work is over.
                busy.stop();
                if (working && !ui::programEnding())
                    say(QStringLiteral("work ended before the end"));
                return;
            }
            const bool running = ui::jobRunningFor(busyWindow);
            if (!working && running && !busyWindow->isEnabled()) {
                working = true;
                // Installed after the job's own filter, so it sees the close
                // first.
                application.installEventFilter(&closes);
                say(QStringLiteral("busy"));
            } else if (working && !running) {
                busy.stop();
                if (!closes.asked && !ui::programEnding())
                    say(QStringLiteral("work ended before the end"));
            }
        });

        code = app::runProgram(window, inputs, [&] {
            say(QStringLiteral("started"));
            QTimer::singleShot(50, &window, [&] {
                if (mode == QLatin1String("wait") || failingCopy || noDevice)
                    return;
                if (startJob) {
                    readUntilStopped(window);
                    return;
                }
                if (mode == QLatin1String("wordmerge")) {
                    probe::saveMergeDuringEnd(&window, [](const QString& line) { say(line); },
                                              [](const QString& name) { pressInModalWindow(name); });
                    return;
                }
                if (excel || printout) {
                    // Every animal listed, then the list copied or printed.
                    clickWhenReady(&window, QStringLiteral("CmdSearch"), [&] {
                        if (auto* type = window.findChild<QComboBox*>(QStringLiteral("Stype")))
                            type->setEditText(QStringLiteral("Rex"));
                        clickWhenReady(&window, QStringLiteral("CmdSearchOk"), [&] {
                            clickWhenReady(&window,
                                           excel ? QStringLiteral("cmdsearchexcel")
                                                 : QStringLiteral("CmdSearchResPrint"),
                                           [&] { busy.start(2); });
                        });
                    });
                    return;
                }
                if (genetics) {
                    // A test mating listed in full, then copied.
                    clickWhenReady(&window, QStringLiteral("CmdGenetic"), [&] {
                        const QString name = QStringLiteral("FmGenetics");
                        clickInModalWhenReady(name, QStringLiteral("CmdTestMate"), [&, name](QWidget* w) {
                            for (const char* parent : {"CmbSire", "CmbDam"})
                                if (auto* box = w->findChild<QComboBox*>(QLatin1String(parent)); box && box->count() > 1)
                                    box->setCurrentIndex(1);
                            if (auto* colours = w->findChild<QAbstractButton*>(QStringLiteral("ChkColOnly")))
                                colours->setChecked(false);
                            clickInModalWhenReady(name, QStringLiteral("CmdCalculate"), [&, name](QWidget*) {
                                clickInModalWhenReady(name, QStringLiteral("cmdexcel_0"), [&](QWidget* w) {
                                    busyWindow = w;
                                    busy.start(2);
                                });
                            });
                        });
                    });
                    return;
                }
                if (findColour) {
                    clickWhenReady(&window, QStringLiteral("CmdGenetic"), [&] {
                        const QString name = QStringLiteral("FmGenetics");
                        clickInModalWhenReady(name, QStringLiteral("CmdColour"), [&, name](QWidget* w) {
                            if (auto* colours = w->findChild<QComboBox*>(QStringLiteral("CmbColour")))
                                colours->setCurrentIndex(0);
                            clickInModalWhenReady(name, QStringLiteral("CmdCalculate"), [&](QWidget* w) {
                                busyWindow = w;
                                busy.start(2);
                            });
                        });
                    });
                    return;
                }
                if (archive) {
                    clickWhenReady(&window, QStringLiteral("CmdArchive"), [&] {
                        clickInModalWhenReady(QStringLiteral("FmArchive"), QStringLiteral("CmdUpdate"),
                                              [&](QWidget* w) {
                                                  busyWindow = w;
                                                  busy.start(2);
                                              });
                    });
                    return;
                }
                if (mode == QLatin1String("utilities")) {
                    pressInModalWindow(QStringLiteral("Exitprogram"));
                    window.findChild<QAction*>(QStringLiteral("Utilities"))->trigger();
                } else if (mode == QLatin1String("register")) {
                    pressInModalWindow(QStringLiteral("CmdExit"));
                    window.findChild<QAction*>(QStringLiteral("mnuRegister"))->trigger();
                } else {
                    window.findChild<QAbstractButton*>(QStringLiteral("CmdCancel"))->click();
                }
            });
        });
        say(QStringLiteral("left the event loop"));
        lock = window.Take_Instance_Lock();
    }
    lock.reset();
    return code;
}
