// The merged pedigree saved as a PDF file through LibreOffice, from the Word
// Merge window over the main window, with real keys and clicks through the
// window manager: the save's own file dialog and its question whether to
// replace the file, then Esc while LibreOffice converts. The window keeps
// answering throughout and shows what it waits for; Esc ends LibreOffice
// with every process it started within half a second, and the file chosen
// stays as it was. Run in en_GB and in de_DE (tests/CMakeLists.txt).

#include "ProgramFixture.h"

#include "foundation/FmWordMerge.h"
#include "platform/office/LibreOffice.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "support/ProcessState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace vantor::test {
namespace {

// The processes below this one (every process of a run stays below it while
// the run lasts) whose command line names LibreOffice.
QStringList libreOfficeProcesses()
{
    QHash<qint64, qint64> parents;
    QHash<qint64, QByteArray> lines;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || !processRunning(pid))
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2)
            continue;
        parents.insert(pid, fields[1].toLongLong());
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly))
            lines.insert(pid, cmdline.readAll().replace('\0', ' '));
    }
    QStringList found;
    const qint64 self = ::getpid();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!it.value().contains("soffice") && !it.value().contains("oosplash"))
            continue;
        for (qint64 p = parents.value(it.key()); p > 1; p = parents.value(p))
            if (p == self) {
                found << QString::number(it.key()) + " " + QString::fromLocal8Bit(it.value());
                break;
            }
    }
    return found;
}

TEST_F(ProgramTest, WordMergePdfThroughLibreOfficeKeepsTheWindowAnsweringAndEscEndsIt)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    registerRabbits();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("Greenacre.pdf");
    const QByteArray earlier = "%PDF-1.4 the breeder's earlier copy";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    auto targetBytes = [target] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    FmWordMerge* merge = nullptr;
    auto mergeUp = [&merge] { return merge && isActive(merge); };
    // The windows' thread, watched from a timer of its own every 10 ms while
    // the conversion runs: the longest time it went without answering. A
    // plain thread sleeping 10 ms at a time beside it gives the machine's own
    // delay in waking a thread, which a loaded machine adds to any wait.
    qint64 longestGap = 0;
    std::atomic<qint64> machineGap{0};
    std::atomic<bool> measuring{false};
    std::atomic<bool> finished{false};
    std::thread machine([&] {
        QElapsedTimer since;
        since.start();
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const qint64 gap = since.restart();
            if (measuring)
                machineGap = std::max<qint64>(machineGap, gap);
        }
    });
    QElapsedTimer sinceTick;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    bool lineShown = false;
    QString line;
    QTimer lineWatch;
    lineWatch.setInterval(10);
    QObject::connect(&lineWatch, &QTimer::timeout, [&] {
        if (merge && merge->waitingLine->isVisible()) {
            lineShown = true;
            line = merge->waitingLine->text();
        }
    });
    QElapsedTimer sinceEsc;
    qint64 endedAfterEsc = -1;
    // Whether LibreOffice runs, looked at beside the windows' thread (reading
    // every process takes a while on a loaded machine).
    std::atomic<bool> watching{true};
    std::atomic<int> libreOffice{0};
    std::thread processWatch([&] {
        while (watching) {
            libreOffice = int(libreOfficeProcesses().size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    Script s;
    start(s);
    s.act("the Word Merge window with the pedigree template merged", [&] {
        app().WordTemplate = QDir(resourceDir()).filePath("Pedigree.docx");
        ASSERT_TRUE(FmWordMerge::Word_Function("Set"));
        ASSERT_TRUE(FmWordMerge::Word_Function("Open"));
        ASSERT_TRUE(FmWordMerge::Word_Function("Replace", "Header.StudName", "Greenacre Stud"));
        merge = new FmWordMerge(w.get());
        ui::ShowModal("FmWordMerge", *merge);
    });
    s.waitFor("the Word Merge window with the keyboard", mergeUp)
        .click([&merge] { return merge->CmdSave; })
        .waitFor("the save's file dialog", [] { return activeModal<QFileDialog>() != nullptr; })
        .waitFor("its name box with the keyboard", [] {
            auto* dialog = activeModal<QFileDialog>();
            return dialog && qobject_cast<QLineEdit*>(QApplication::focusWidget());
        })
        .key({"ctrl+a"})
        .type(target)
        .key({"Return"});
    waitForBox(s, "already exists");
    s.act("the earlier file to be replaced", [&] { lineWatch.start(); })
        .click([] { return activeModal<QMessageBox>()->button(QMessageBox::Yes); })
        .waitUpTo(20000, "the conversion under way", [&] { return merge && ui::jobRunningFor(merge); })
        .act("the window watched", [&] {
            sinceTick.start();
            watch.start();
            measuring = true;
        })
        .waitUpTo(60000, "LibreOffice running", [&] { return libreOffice > 0; })
        .waitFor("the busy window with the keyboard", mergeUp)
        .quiet(300, "LibreOffice at work")
        .act("Esc about to go", [&] {
            ASSERT_TRUE(ui::jobRunningFor(merge)) << "the conversion ended before the Esc";
            sinceEsc.start();
        })
        .key({"Escape"})
        .waitUpTo(5000, "the conversion ended", [&] {
            if (endedAfterEsc < 0 && merge && !ui::jobRunningFor(merge))
                endedAfterEsc = sinceEsc.elapsed();
            return endedAfterEsc >= 0;
        })
        .act("LibreOffice gone, the file as it was", [&] {
            watch.stop();
            lineWatch.stop();
            measuring = false;
            longestGap = std::max(longestGap, sinceTick.elapsed());
            ASSERT_GE(endedAfterEsc, 0) << "the Esc did not end the conversion";
            EXPECT_LT(endedAfterEsc, 500) << "the conversion ended " << endedAfterEsc << " ms after the Esc";
            EXPECT_LT(longestGap, 100 + machineGap) << "the window did not answer for " << longestGap
                                                     << " ms; a plain thread waited at most " << machineGap << " ms";
            EXPECT_TRUE(lineShown);
            EXPECT_EQ(line, "Converting with LibreOffice... (Esc stops)");
            const QStringList left = libreOfficeProcesses();
            EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
            EXPECT_EQ(targetBytes(), earlier);
            const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(files, QStringList{"Greenacre.pdf"});
        })
        .quiet(200, "a message the stop might raise")
        .act("no message, the window usable again", [&] {
            EXPECT_EQ(modalShown(), "Word Merge");
            EXPECT_TRUE(merge->isEnabled());
            EXPECT_FALSE(merge->waitingLine->isVisible());
        })
        .click([&merge] { return merge->CmdCancel; })
        .waitFor("the main window again", [this] { return isActive(w.get()) && !QApplication::activeModalWidget(); });
    s.run(180000);
    watching = false;
    processWatch.join();
    finished = true;
    machine.join();
    delete merge;
    FmWordMerge::Word_Function("Unset");
    app().WordTemplate.clear();
}

}  // namespace
}  // namespace vantor::test
