// The merged pedigree saved as a PDF file through LibreOffice, from the Word
// Merge window over the main window, with real keys and clicks through the
// window manager: the save's own file dialog and its question whether to
// replace the file, then Esc while LibreOffice converts. The windows' thread
// goes on throughout and the window shows what it waits for; Esc ends
// LibreOffice with every process it started, and the file chosen
// stays as it was. Then the merge from the Pedigree window with an .odt
// template chosen in the real file dialog: its conversion, stopped the same
// way. Run in en_GB and in de_DE as well (tests/CMakeLists.txt).

#include "ProgramFixture.h"

#include "foundation/FmWordMerge.h"
#include "pedigree/fmPedigree.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "support/ProcessState.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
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

// The windows' thread, watched from a timer of its own every 10 ms while
// the conversion runs: how many times it ran the timer. A thread held by the
// conversion runs it once at most; how long it may go without answering is
// measured by the benchmarks (bench_office), not here.
class AnswerWatch {
public:
    AnswerWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    void start()
    {
        ticks_ = 0;
        timer_.start();
    }
    void stop() { timer_.stop(); }
    int ticks() const { return ticks_; }

private:
    int ticks_ = 0;
    QTimer timer_;
};

// How many LibreOffice processes run below this one, looked at beside the
// windows' thread (reading every process takes a while on a loaded machine).
class LibreOfficeWatch {
public:
    LibreOfficeWatch() = default;
    ~LibreOfficeWatch()
    {
        watching_ = false;
        thread_.join();
    }
    LibreOfficeWatch(const LibreOfficeWatch&) = delete;
    LibreOfficeWatch& operator=(const LibreOfficeWatch&) = delete;
    int running() const { return count_; }

private:
    std::atomic<bool> watching_{true};
    std::atomic<int> count_{0};
    std::thread thread_{[this] {
        while (watching_) {
            count_ = int(libreOfficeProcesses().size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }};
};

// Esc typed once LibreOffice has been at work a while, the window
// `window` gives busy with its job: the job ends, the window's thread having
// gone on meanwhile with the conversion's line, and no LibreOffice process
// is left. `beforeEsc` and `after` check what else the
// test expects then.
Script& escEndsTheConversion(Script& s, std::function<QWidget*()> window, AnswerWatch& answers, QTimer& lineWatch,
                             const QString& line, std::function<void()> beforeEsc, std::function<void()> after)
{
    auto ended = std::make_shared<bool>(false);
    return s.quiet(300, "LibreOffice at work")
        .act("Esc about to go",
             [=] {
                 ASSERT_TRUE(ui::jobRunningFor(window())) << "the conversion ended before the Esc";
                 beforeEsc();
             })
        .key({"Escape"})
        .waitUpTo(15000, "the conversion ended",
                  [=] {
                      *ended = *ended || (window() && !ui::jobRunningFor(window()));
                      return *ended;
                  })
        .act("LibreOffice gone, nothing left of the conversion", [=, &answers, &lineWatch, &line] {
            answers.stop();
            lineWatch.stop();
            ASSERT_TRUE(*ended) << "the Esc did not end the conversion";
            EXPECT_GE(answers.ticks(), 3) << "the windows' thread was held during the conversion";
            EXPECT_EQ(line, "Converting with LibreOffice... (Esc stops)");
            const QStringList left = libreOfficeProcesses();
            EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
            after();
        });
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
    AnswerWatch answers;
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
    LibreOfficeWatch libreOffice;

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
        .act("the window watched", [&] { answers.start(); })
        .waitUpTo(60000, "LibreOffice running", [&] { return libreOffice.running() > 0; })
        .waitFor("the busy window with the keyboard", mergeUp);
    escEndsTheConversion(
        s, [&merge]() -> QWidget* { return merge; }, answers, lineWatch, line, [] {},
        [&] {
            EXPECT_TRUE(lineShown);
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
    delete merge;
    FmWordMerge::Word_Function("Unset");
    app().WordTemplate.clear();
}


// The merge from the Pedigree window with an .odt template typed into the
// real file dialog: LibreOffice converts it while the window keeps
// answering, busy, with the conversion's line in its progress frame; Esc
// ends LibreOffice with every process it started,
// leaves no folder of the conversion behind, says nothing and offers
// nothing, and the window is usable again.
TEST_F(ProgramTest, WordMergeOdtTemplateConvertsWhileThePedigreeWindowAnswersAndEscEndsIt)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    registerRabbits();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The shipped template as the breeder keeps it in LibreOffice's own type.
    const QString odt = folder.filePath("Show Pedigree.odt");
    QString why;
    ASSERT_TRUE(office::LibreOffice::convert(QDir(resourceDir()).filePath("Pedigree.docx"), "odt", odt, &why))
        << why.toStdString();
    const long animal = QString::fromStdString(stored("SELECT Number FROM Stock WHERE Name = 'Meadow Bluebell'")).toLong();
    ASSERT_GT(animal, 0);

    QPointer<pedigree::fmPedigree> ped;
    auto pedUp = [&ped] { return ped && isActive(ped); };
    AnswerWatch answers;
    LibreOfficeWatch libreOffice;
    QString line;
    QTimer lineWatch;
    lineWatch.setInterval(10);
    QObject::connect(&lineWatch, &QTimer::timeout, [&] {
        if (ped && ped->FrmProgress->isVisible())
            line = ped->Lblprogress->text();
    });
    auto mergeFolderEmpty = [] {
        for (const char* purpose : {"Merge", "Conversions"})
            if (!QDir(os::privateTempFolder(purpose)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                return false;
        return true;
    };

    Script s;
    start(s);
    s.act("the pedigree of Meadow Bluebell", [&] {
         app().CurrentStockNo = animal;
         app().CurrentStockName = "Meadow Bluebell";
         app().WordAvailable = true;
         app().WordTemplate.clear();
         ui::ShowModal("fmPedigree", w.get());
     }).waitFor("the pedigree window with the keyboard", [&] {
           ped = activeModal<pedigree::fmPedigree>();
           return pedUp() && ped->CmdMerge->isEnabled();
       })
        .click([&ped] { return ped->CmdMerge; })
        .waitFor("the template's file dialog", [] { return activeModal<QFileDialog>() != nullptr; })
        .waitFor("its name box with the keyboard", [] {
            auto* dialog = activeModal<QFileDialog>();
            return dialog && qobject_cast<QLineEdit*>(QApplication::focusWidget());
        })
        .key({"ctrl+a"})
        .type(odt)
        .act("the window watched from the choice on", [&] {
            lineWatch.start();
            answers.start();
        })
        .key({"Return"})
        .waitUpTo(20000, "the conversion under way", [&] { return ped && ui::jobRunningFor(ped); })
        .waitUpTo(60000, "LibreOffice running", [&] { return libreOffice.running() > 0; })
        .waitFor("the busy pedigree window with the keyboard", pedUp);
    escEndsTheConversion(
        s, [&ped]() -> QWidget* { return ped; }, answers, lineWatch, line, [&] { EXPECT_FALSE(ped->isEnabled()); },
        [&] { EXPECT_TRUE(mergeFolderEmpty()); })
        .quiet(200, "a message the stop might raise")
        .act("no message, nothing offered, the window usable again", [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), ped.data());
            EXPECT_TRUE(ped->isEnabled());
            EXPECT_FALSE(ped->FrmProgress->isVisible());
            EXPECT_FALSE(wordLayer().WordApp) << "the session ended";
        })
        .click([&ped] { return ped->CmdSchResCancel; })
        .waitFor("the main window again", [this] { return isActive(w.get()) && !QApplication::activeModalWidget(); });
    s.run(180000);
    app().WordTemplate.clear();
}

}  // namespace
}  // namespace vantor::test
