/*
 * Tests the about window, the gathering of system facts, the window that shows those facts, and
 * the anchors of the help pages. Fakes stand in for the machine. store() answers machine-wide
 * look-ups from a map keyed "key|name". Starter records every program StartSysInfo tries to start
 * and returns a chosen result. ProcFolder writes cpuinfo and meminfo files into a temporary
 * folder, which systemInformation reads in place of /proc. Scripted message and window services
 * catch the boxes and windows that appear, so each test can check which path StartSysInfo took: a
 * program started, a message shown, or the system's own facts shown.
 */
#include "admin/fmAbout.h"

#include "admin/SystemInfo.h"
#include "admin/SystemInfoWindow.h"

#include "foundation/ClsResizer.h"
#include "platform/ui/HelpService.h"
#include "support/HangGuard.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantor;
using vantor::admin::fmAbout;
using vantor::admin::SystemFact;

namespace {

// The two machine-wide keys StartSysInfo looks in, and the message it shows when it can neither
// start a program nor show any facts.
const QString MsInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QString LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const QString Unavailable = "System Information Is Unavailable At This Time";

// A machine-wide store holding the given values ("key|value" -> text).
fmAbout::MachineValueReader store(QMap<QString, QString> values)
{
    // The map is captured by value, so the reader stays valid after the argument is gone. A pair
    // missing from the map reads as absent.
    return [values](const QString& key, const QString& name) -> std::optional<QString> {
        const auto it = values.find(key + "|" + name);
        if (it == values.end())
            return std::nullopt;
        return *it;
    };
}

// Records each program it is asked to start and answers with result, so a test can see what was
// tried and can make the start fail. The returned function holds this, so the Starter must outlive
// it.
struct Starter {
    QStringList started;
    bool result = true;
    fmAbout::ProgramStarter fn()
    {
        return [this](const QString& program) {
            started << program;
            return result;
        };
    }
};

// A system that tells nothing about itself.
QList<SystemFact> noFacts(const QWidget*) { return {}; }

// A /proc folder holding the given files.
struct ProcFolder {
    QTemporaryDir dir;
    explicit ProcFolder(const QMap<QString, QByteArray>& files)
    {
        // Each entry becomes a file named by its key, inside a folder that is removed along with
        // the object. A file that cannot be opened fails the test without stopping it.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile f(dir.filePath(it.key()));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
    }
};

QString valueOf(const QList<SystemFact>& facts, const QString& label)
{
    for (const SystemFact& f : facts)
        if (f.label == label)
            return f.value;
    return "<none>";
}

// Two processors sharing one model name, expected as "Test CPU @ 2.00GHz (2 processors)".
const QByteArray X86CpuInfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 2.00GHz\n"
                              "flags\t\t: fpu vme\n\nprocessor\t: 1\nmodel name\t: Test CPU @ 2.00GHz\n";
// 16777216 kB is 16 GiB and 8388608 kB is 8 GiB, expected as "16.0 GB, 8.0 GB available"; MemFree
// does not appear in the result.
const QByteArray MemInfo = "MemTotal:       16777216 kB\nMemFree:         1000000 kB\nMemAvailable:    8388608 kB\n";

}  // namespace

// Version parts are read as numbers. Leading zeros are dropped ("1.07.08" gives 1.7.8), missing
// parts count as 0 ("2" gives 2.0.0), and a part above 9 stays whole.
TEST(AboutTexts, CaptionAndVersion)
{
    EXPECT_EQ(fmAbout::Caption_Text("Vantor"), "About Vantor");
    EXPECT_EQ(fmAbout::Version_Text(1, 7, 8), "Version 1.7.8");
    EXPECT_EQ(fmAbout::Version_Text("1.07.08"), "Version 1.7.8");
    EXPECT_EQ(fmAbout::Version_Text("2"), "Version 2.0.0");
    EXPECT_EQ(fmAbout::Version_Text("10.0.12"), "Version 10.0.12");
}

TEST(AboutSysInfo, GetKeyValueReadsOnlyValuesThatFitTheBuffer)
{
    // A failed read empties the output, so no earlier value survives it.
    QString val = "left over";
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({})));
    EXPECT_EQ(val, "");

    // 1023 characters are read and 1024 are refused.
    const QString fits(1023, 'a'), tooLong(1024, 'a');
    EXPECT_TRUE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({{MsInfoKey + "|PATH", fits}})));
    EXPECT_EQ(val, fits);
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({{MsInfoKey + "|PATH", tooLong}})));
    EXPECT_EQ(val, "");

    // A value that ends in a NUL character is cut off at that character.
    EXPECT_TRUE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val,
                                     store({{MsInfoKey + "|PATH", QString("/opt/msinfo") + QChar(0)}})));
    EXPECT_EQ(val, "/opt/msinfo");
}

TEST(AboutSysInfo, NothingToStartAndNothingReadShowsTheMessage)
{
    // Without a reader, the default one is used, and it finds nothing on the machine running the
    // tests.
    QString val = "x";
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val));
    test::ScriptedMessageService msgs;
    msgs.expect(Unavailable, ui::vbOKOnly, "");  // the application's title
    Starter starter;
    // With no program and no facts, nothing is started and the message appears, titled with the
    // application's name and shown without an icon.
    EXPECT_FALSE(fmAbout::StartSysInfo(fmAbout::Machine_Value, starter.fn(), noFacts));
    EXPECT_TRUE(starter.started.isEmpty());
    EXPECT_EQ(msgs.shown().at(0).title, "Vantor");
    EXPECT_EQ(msgs.shown().at(0).icon, ui::MsgIcon::None);
}

TEST(AboutSysInfo, FirstKeyWinsOverTheSecond)
{
    // The empty MSINFO32.EXE makes the second key usable as well, so only the order of the keys
    // decides; the first key's path is the one started.
    QTemporaryDir folder;
    QFile exe(folder.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    test::ScriptedMessageService msgs;  // no box
    Starter starter;
    EXPECT_TRUE(fmAbout::StartSysInfo(
        store({{MsInfoKey + "|PATH", "/opt/tools/msinfo"}, {LocationKey + "|MSINFO", folder.path()}}), starter.fn()));
    EXPECT_EQ(starter.started, QStringList{"/opt/tools/msinfo"});
}

TEST(AboutSysInfo, SecondKeyNeedsTheProgramInItsFolder)
{
    QTemporaryDir folder;
    // One Starter serves both halves, so the last check also shows that the first half started
    // nothing.
    Starter starter;
    {
        // This inner scope ends the first scripted service before the second is made. A folder
        // without MSINFO32.EXE counts as no program.
        test::ScriptedMessageService msgs;
        msgs.expect(Unavailable, ui::vbOKOnly, "");
        EXPECT_FALSE(
            fmAbout::StartSysInfo(store({{LocationKey + "|MSINFO", folder.path()}}), starter.fn(), noFacts));
        EXPECT_TRUE(starter.started.isEmpty());
    }
    // Once the file exists, its full path inside the folder is what gets started.
    QFile exe(folder.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    test::ScriptedMessageService msgs;
    EXPECT_TRUE(fmAbout::StartSysInfo(store({{LocationKey + "|MSINFO", folder.path()}}), starter.fn()));
    EXPECT_EQ(starter.started, QStringList{exe.fileName()});
}

TEST(AboutSysInfo, ProgramThatFailsToStartShowsTheMessage)
{
    test::ScriptedMessageService msgs;
    msgs.expect(Unavailable, ui::vbOKOnly, "");
    Starter starter;
    // The start is attempted once; with no facts to fall back on, the message follows.
    starter.result = false;
    EXPECT_FALSE(fmAbout::StartSysInfo(store({{MsInfoKey + "|PATH", "/no/such/program"}}), starter.fn(), noFacts));
    EXPECT_EQ(starter.started.size(), 1);
}

// Without the program, or when it cannot start, the system's own facts are
// shown in a window of their own and no message comes.
TEST(AboutSysInfo, WithoutTheProgramTheSystemsOwnFactsAreShown)
{
    test::ScriptedMessageService msgs;  // no box
    test::ScriptedWindowLauncher launcher;
    QStringList shown;
    // Stands in for showing the window: it reads the text, checks that the text is read-only and
    // reports the window as accepted.
    launcher.onShow("SystemInfoWindow", [&](QDialog* w) {
        const auto* info = w->findChild<QPlainTextEdit*>("txtInfo");
        EXPECT_TRUE(info && info->isReadOnly());
        shown << (info ? info->toPlainText() : QString());
        return int(QDialog::Accepted);
    });
    const auto facts = [](const QWidget*) {
        return QList<SystemFact>{{"Kernel", "linux 6.1.0"}, {"Memory", "16.0 GB, 8.0 GB available"}};
    };
    Starter starter;
    starter.result = false;
    // Both calls end in the window. The empty store finds no program, and the second store finds
    // one that fails to start; only the second reaches the starter.
    EXPECT_TRUE(fmAbout::StartSysInfo(store({}), starter.fn(), facts));
    EXPECT_TRUE(fmAbout::StartSysInfo(store({{MsInfoKey + "|PATH", "/no/such/program"}}), starter.fn(), facts));
    EXPECT_EQ(starter.started, QStringList{"/no/such/program"});
    EXPECT_EQ(launcher.launched(), QStringList({"SystemInfoWindow", "SystemInfoWindow"}));
    // Each fact is written as label, colon, tab, value; facts are joined by newlines, with none
    // after the last.
    const QString text = "Kernel:\tlinux 6.1.0\nMemory:\t16.0 GB, 8.0 GB available";
    EXPECT_EQ(shown, QStringList({text, text}));
}

TEST(SystemInfo, EveryFactInItsPlace)
{
    ProcFolder proc({{"cpuinfo", X86CpuInfo}, {"meminfo", MemInfo}});
    QTemporaryDir data;
    admin::SystemSources src;
    src.procFolder = proc.dir.path();
    src.osName = "Debian GNU/Linux 12 (bookworm)";
    src.kernel = "linux 6.1.0-18-amd64";
    src.architecture = "x86_64";
    src.display = QSize(1920, 1080);
    src.programVersion = "1.7.8";
    src.qtVersion = "6.4.2";
    src.sqliteVersion = "3.40.1";
    src.dataFolder = data.path();
    src.settingsFolder = "/home/breeder/.config/Vantor";
    QList<SystemFact> facts = admin::systemInformation(src);
    // Twelve facts come in a fixed order, and index 10 is the free room on the data folder's disk.
    ASSERT_EQ(facts.size(), 12);
    // The room on the disk is this machine's own.
    ASSERT_EQ(facts[10].label, "Data folder's disk");
    // That room comes from the real disk, so only its form is checked (for example "12.5 GB free
    // of 100 GB"). It is then replaced by a fixed text for the comparison.
    EXPECT_TRUE(QRegularExpression(R"(^\d[\d.]* \w+ free of \d[\d.]* \w+$)").match(facts[10].value).hasMatch())
        << facts[10].value.toStdString();
    facts[10].value = "<room>";
    EXPECT_EQ(admin::systemInformationText(facts), "Operating system:\tDebian GNU/Linux 12 (bookworm)\n"
                                                   "Kernel:\tlinux 6.1.0-18-amd64\n"
                                                   "Architecture:\tx86_64\n"
                                                   "Processor:\tTest CPU @ 2.00GHz (2 processors)\n"
                                                   "Memory:\t16.0 GB, 8.0 GB available\n"
                                                   "Display:\t1920 x 1080 pixels\n"
                                                   "Vantor version:\t1.7.8\n"
                                                   "Qt version:\t6.4.2\n"
                                                   "SQLite version:\t3.40.1\n"
                                                   "Data folder:\t" + data.path() + "\n"
                                                   "Data folder's disk:\t<room>\n"
                                                   "Settings folder:\t/home/breeder/.config/Vantor");
}

TEST(SystemInfo, ProcessorAndMemoryAsEachMachineNamesThem)
{
    struct Case {
        const char* what;
        QMap<QString, QByteArray> files;
        QString processor;
        QString memory;
    };
    // The board has no "model name" lines, so its Model line names it. Its 3884376 kB is about
    // 3.70 GiB, shown as "3.7 GB", and with no MemAvailable there is no "available" part. A single
    // processor gets no count, and unnamed processors are only counted. A MemTotal that is not a
    // number gives no memory fact, even beside a readable MemAvailable.
    const QList<Case> cases = {
        {"a PC", {{"cpuinfo", X86CpuInfo}, {"meminfo", MemInfo}}, "Test CPU @ 2.00GHz (2 processors)",
         "16.0 GB, 8.0 GB available"},
        {"a board named by its model",
         {{"cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n\nprocessor\t: 1\n"
                      "BogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n"},
          {"meminfo", "MemTotal:        3884376 kB\n"}},
         "Raspberry Pi 4 Model B Rev 1.4 (2 processors)", "3.7 GB"},
        {"one processor", {{"cpuinfo", "processor : 0\nmodel name : Solo\n"}}, "Solo", "<none>"},
        {"processors without a name", {{"cpuinfo", "processor\t: 0\nprocessor\t: 1\nprocessor\t: 2\n"}},
         "3 processors", "<none>"},
        {"unreadable numbers", {{"cpuinfo", "vendor_id : x\n"}, {"meminfo", "MemTotal: lots\nMemAvailable: 5 kB\n"}},
         "<none>", "<none>"},
        {"nothing there", {}, "<none>", "<none>"},
    };
    // Each case gets a fresh folder. The kernel is set so the list is not emptied for want of a
    // system fact, as the next test shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcFolder proc(c.files);
        admin::SystemSources src;
        src.procFolder = proc.dir.path();
        src.kernel = "linux 6.1.0";
        const QList<SystemFact> facts = admin::systemInformation(src);
        EXPECT_EQ(valueOf(facts, "Processor"), c.processor);
        EXPECT_EQ(valueOf(facts, "Memory"), c.memory);
    }
}

// The versions of the program and its libraries and its folders alone are
// no system information: without one fact of the system there is none.
TEST(SystemInfo, WithoutAnyFactOfTheSystemThereIsNone)
{
    ProcFolder proc({});
    admin::SystemSources src;
    src.procFolder = proc.dir.path();
    src.architecture = "x86_64";
    src.programVersion = "1.7.8";
    src.qtVersion = "6.4.2";
    src.sqliteVersion = "3.40.1";
    src.settingsFolder = "/home/breeder/.config/Vantor";
    // The architecture, versions and settings folder are set, but still no fact counts as one of
    // the system, so the list is empty. A display size alone brings the facts back.
    EXPECT_TRUE(admin::systemInformation(src).isEmpty());
    src.display = QSize(800, 600);
    EXPECT_EQ(valueOf(admin::systemInformation(src), "Display"), "800 x 600 pixels");
}

// The text can be selected and copied, not changed; "Copy" copies it whole;
// Enter and Escape close the window.
TEST(SystemInfoWindow, TextIsSelectedAndCopiedNotChanged)
{
    const QList<SystemFact> facts{{"Kernel", "linux 6.1.0"}, {"Memory", "16.0 GB"}};
    const QString text = "Kernel:\tlinux 6.1.0\nMemory:\t16.0 GB";
    admin::SystemInfoWindow w(facts);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The text must hold the keyboard, or the key presses below would go elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), w.txtInfo) << "the text has the keyboard";
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::keyClicks(w.txtInfo, "typed");
    QTest::keyClick(w.txtInfo, Qt::Key_Delete);
    EXPECT_EQ(w.txtInfo->toPlainText(), text);
    // Down moves to the second line, and Shift+End then selects that line before Ctrl+C.
    QTest::keyClick(w.txtInfo, Qt::Key_Down);
    QTest::keyClick(w.txtInfo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(w.txtInfo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "Memory:\t16.0 GB");
    QTest::keyClick(w.txtInfo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.txtInfo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text);

    // Clearing the clipboard first keeps an earlier copy from passing the check.
    clipboard->clear();
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), text);
    clipboard->clear();
    // An access key shows the button pressed for a moment, then acts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    // The access key acts only after the button has shown as pressed, so the clipboard is polled
    // for up to kHangMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text() == text; }, vantor::test::kHangMs));
    EXPECT_TRUE(w.isVisible());

    // Focus goes back to the text before Return. The window closes as accepted, and once shown
    // again it also closes on Escape.
    w.txtInfo->setFocus();
    QTest::keyClick(w.txtInfo, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(AboutWindow, ShowsItsCaptionsAtTheDesignedPlaces)
{
    // The version is set only while the window is built and is restored at once, so other tests
    // see the old version.
    const QString previousVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("1.7.8");
    fmAbout w;
    QCoreApplication::setApplicationVersion(previousVersion);
    EXPECT_EQ(w.windowTitle(), "About Vantor");
    EXPECT_EQ(w.lblTitle->text(), "Vantor Livestock Management System");
    EXPECT_EQ(w.lblVersion->text(), "Version 1.7.8");
    EXPECT_EQ(w.lblDescription->text(), "For Linux");
    // The legal warning under the separator, left of the buttons, whole.
    EXPECT_TRUE(w.lblDisclaimer->text().startsWith("Warning: "));
    // Line1[0] is the white line. The disclaimer lies below it, ends left of OK, and is tall
    // enough for its wrapped text.
    EXPECT_GT(w.lblDisclaimer->y(), w.Line1[0]->geometry().bottom());
    EXPECT_LT(w.lblDisclaimer->geometry().right(), w.cmdOK->x());
    EXPECT_GE(w.lblDisclaimer->height(), w.lblDisclaimer->heightForWidth(w.lblDisclaimer->width()));
    EXPECT_EQ(w.cmdOK->text(), "OK");
    EXPECT_EQ(w.cmdSysInfo->text(), "&System Info...");
    EXPECT_TRUE(w.cmdOK->isDefault());
    EXPECT_EQ(w.size(), QSize(379, 160));
    EXPECT_EQ(w.pbicon->geometry(), QRect(4, 4, 141, 53));
    EXPECT_EQ(w.cmdOK->geometry(), QRect(287, 100, 84, 23));
    EXPECT_EQ(w.cmdSysInfo->geometry(), QRect(287, 127, 83, 23));
    EXPECT_FALSE(w.pbicon->pixmap().isNull());
    // The grey line lies just above the white one: a sunken separator.
    EXPECT_LT(w.Line1[1]->geometry().top(), w.Line1[0]->geometry().top());
}

// "System Info..." shows this system's facts by a click, its access key
// and Enter; the about window stays open. OK closes it.
TEST(AboutWindow, ButtonsCloseOrShowTheSystemInformation)
{
    test::ScriptedMessageService msgs;  // no box
    test::ScriptedWindowLauncher launcher;
    QStringList shown;
    launcher.onShow("SystemInfoWindow", [&](QDialog* w) {
        shown << w->findChild<QPlainTextEdit*>("txtInfo")->toPlainText();
        return int(QDialog::Accepted);
    });
    fmAbout w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A click shows the window at once. The access key shows it only after a short pressed state,
    // so the wait covers both. Enter on the focused button then shows it a third time without any
    // wait.
    QTest::mouseClick(w.cmdSysInfo, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, vantor::test::kHangMs));  // pressed for a moment first
    w.cmdSysInfo->setFocus();
    QTest::keyClick(w.cmdSysInfo, Qt::Key_Return);
    ASSERT_EQ(shown.size(), 3);
    // No store or facts are injected here, so the texts come from the running system: they hold
    // the running Qt version and a kernel line.
    for (const QString& text : shown) {
        EXPECT_TRUE(text.contains("\nQt version:\t" + QString(qVersion()) + "\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nKernel:\t")) << text.toStdString();
    }
    EXPECT_TRUE(w.isVisible());  // the window stays open
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());

    fmAbout w2;
    w2.show();
    QTest::mouseClick(w2.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w2.isVisible());
    EXPECT_EQ(w2.result(), QDialog::Accepted);
}

TEST(AboutWindow, OpensLargerBesideALargerMainWindowWithTheLogoAtItsDesignPlace)
{
    QWidget main;
    // Twice 640 by 480, that is 1280 by 960.
    main.resize(2 * 9600 / 15, 2 * 7200 / 15);
    MStock::Set_Main_Window(&main);
    fmAbout w;
    w.show();
    // Lets the pending events of show run while the larger main window is still set. The main
    // window is cleared afterwards so that later tests do not see it.
    QCoreApplication::processEvents();
    MStock::Set_Main_Window(nullptr);
    // The window grows beyond its design size of 379 by 160 and the OK button moves right, while
    // the logo keeps its design place and size.
    EXPECT_GT(w.width(), 379);
    EXPECT_GT(w.height(), 160);
    EXPECT_EQ(w.pbicon->geometry(), QRect(4, 4, 141, 53));
    EXPECT_GT(w.cmdOK->geometry().left(), 287);
}

// The help pages open at an anchor for every help context the windows set.
TEST(HelpPages, EveryHelpContextHasItsTopic)
{
    const int contexts[] = {10, 20, 30, 40, 50, 52, 54, 60, 70, 80, 90, 93, 97, 110, 120, 130, 140, 147, 160, 165,
                            190, 210, 220, 230, 240};
    for (int context : contexts) {
        // Each context maps to a local page whose URL fragment is the context number. The page
        // must hold exactly one element with that id, so the link lands in one place.
        const QUrl url = ui::helpUrl(test::resourceDir(), "Helpfile.hlp", context);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        const QString anchor = QString("id=\"%1\"").arg(context);
        EXPECT_EQ(html.count(anchor), 1) << context;
        EXPECT_EQ(url.fragment(), QString::number(context));
    }
}
