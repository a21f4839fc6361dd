// The program's start on a large register, timed to the first record shown:
//
//   vantor_start_time HOME REGISTER   set HOME up (settings, and the data folder with
//                                     REGISTER copied in as the "Rabbits" type), then end
//   /usr/bin/time -v vantor_start_time HOME
//                                     start as the program starts, with XDG_CONFIG_HOME
//                                     and XDG_DATA_HOME in HOME; press Browse on the main
//                                     menu as soon as the window is usable; print the
//                                     times, wait for the rotating copy the opening
//                                     makes (with the options never saved, as on a
//                                     fresh profile) and end
//
// The program's own wiring and start-up run unchanged; messages are printed
// and answered OK, so that no box waits for a hand.
#include "BenchMainWindow.h"

#include "admin/Backups.h"
#include "app/Wiring.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "register/RecordPanel.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>
#include <exception>

using namespace vantor;

namespace {

// Processor time used so far (user and system), in milliseconds: on a busy
// machine the wall clock also counts the waits for a processor.
long long cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return (long long)t.tv_sec * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int prepare(const QString& home, const QString& registerFile)
{
    const QString dataFolder = home + QStringLiteral("/data/Vantor");
    if (!QDir().mkpath(dataFolder) || !QDir().mkpath(home + QStringLiteral("/config"))) {
        std::fprintf(stderr, "cannot make the folders under %s\n", qPrintable(home));
        return 1;
    }
    const QString target = dataFolder + QStringLiteral("/Rabbits.mdb");
    QFile::remove(target);
    if (!QFile::copy(registerFile, target)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(registerFile));
        return 1;
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    settings::setConfigHome(home + QStringLiteral("/config"));
    const QString app = QStringLiteral("Vantor");
    bench::registerRabbits(app, QStringLiteral("Rabbits"));
    // Office programs are looked for once, at the first start; not timed.
    settings::SaveSetting(app, "Options", "WordDetected", "0");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [REGISTER]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    QApplication app(argc, argv);
    if (argc > 2)
        return prepare(home, QString::fromLocal8Bit(argv[2]));

    try {
        QApplication::setApplicationName(QStringLiteral("Vantor"));
        QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        app::wireProgram();
        bench::PrintingMessages messages;
        ui::MessageService::install(&messages);
        shell::FmStock::Set_Excel_Probe([] { return false; });

        shell::FmStock window;
        shell::StartupInputs inputs;
        inputs.programFolder = QApplication::applicationDirPath();
        inputs.currentFolder = os::resourceFolder();
        window.Form_Load(inputs);
        window.show();
        while (!window.Activated) {
            QApplication::processEvents();
            QThread::usleep(200);
        }
        QApplication::processEvents();
        const qint64 usable = sinceStart.elapsed();

        window.frmControl()->CmdBrowse->click();
        QApplication::processEvents();
        window.repaint();
        const qint64 shown = sinceStart.elapsed();
        std::printf("window usable after %lld ms; first record \"%s\" shown after %lld ms (%lld ms of processor "
                    "time)\n",
                    usable, qPrintable(window.Record()->Controls().TxtName->text()), shown, cpuMilliseconds());
        const bool copying = admin::rotatingBackupRunning();
        admin::waitForRotatingBackup();
        std::printf("%s after %lld ms (%lld ms of processor time)\n",
                    copying ? "rotating copy ended" : "rotating copy ended before that; now", sinceStart.elapsed(),
                    cpuMilliseconds());
        window.close();
        ui::MessageService::install(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
