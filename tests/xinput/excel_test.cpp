// The Excel copy of the search list stopped by Esc typed straight after
// other keys, as a breeder types ahead: the keys come through the X server
// and the window manager as soon as the results show, and Esc stops the
// copy however the keys before it fell.

#include "ProgramFixture.h"

#include "platform/db/Database.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/Folders.h"
#include "platform/ui/LongJob.h"
#include "support/RecordingOpener.h"

#include <QAbstractButton>
#include <QDate>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantor::test {
namespace {

class ExcelCopyTest : public ProgramTest {
protected:
    // A breeder's register: every column of the list filled.
    void manyAnimals(int count)
    {
        auto db = db::Database::open(registerFile(), false);
        db->exec("BEGIN");
        const char* colours[] = {"Black", "Castor", "Chinchilla", "Blue Otter", "Ruby Eyed White"};
        for (int i = 0; i < count; ++i)
            db->exec("INSERT INTO Stock (Name, RingNo, Sex, Type, Colour, DOB, Archive, Breeder) "
                     "VALUES (?, ?, ?, 'Rex', ?, ?, 'No', ?)",
                     {QString("Hillside %1").arg(i, 6, 10, QChar('0')), QString("R%1").arg(i * 7919 % 1000003),
                      QString(i % 2 ? "Buck" : "Doe"), QString(colours[i % 5]),
                      QDate(2015, 1, 1).addDays(i % 3650).toString(Qt::ISODate), QString("Breeder %1").arg(i % 97)});
        db->exec("COMMIT");
    }
    QAbstractButton* button(const char* name) { return w->findChild<QAbstractButton*>(name); }
};

// Runs xdotool with `args` and waits for it.
void xdotool(const QStringList& args)
{
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
}

using Clock = std::chrono::steady_clock;

// `Alt+E q w e Return Alt+M Esc` at 100 ms a key in the results panel as
// soon as it shows, the list's rows still coming in: Esc stops the copy,
// every time, and nothing is handed over. The register has 200,000 animals,
// so that the copy is still under way when the Esc comes (at 100,000 it may
// end by then on a fast machine).
TEST_F(ExcelCopyTest, EscTypedAfterOtherKeysStopsTheCopyEveryTime)
{
    registerType("Rabbits", {"Ring No"});
    manyAnimals(200000);
    shell::FmStock::Set_Excel_Probe([] { return true; });
    RecordingOpener opener(true);  // a copy run to its end is handed over here

    // The windows' thread looks every 5 ms whether the copy runs, and notes
    // when it was first seen gone (a freeze makes that later, not sooner).
    std::atomic<qint64> escAt{0};  // from the typing thread
    qint64 endedAt = 0;
    bool seenRunning = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w)
            return;
        if (ui::jobRunningFor(w.get()))
            seenRunning = true;
        else if (seenRunning && !endedAt)
            endedAt = Clock::now().time_since_epoch().count();
    });
    std::thread typing;
    auto listed = [this] { return w->findChild<QAbstractItemView*>("lvSList")->model()->rowCount(); };

    constexpr int runs = 5;
    Script s;
    start(s);
    for (int run = 0; run < runs; ++run) {
        s.click([this] { return button("CmdSearch"); })
            .waitFor("the search panel",
                     [this] { return w->Current_Panel() == shell::FmStock::PanelSearch && isActive(w.get()); })
            .act("every Rex asked for", [this] { w->findChild<QComboBox*>("Stype")->setEditText("Rex"); })
            .click([this] { return button("CmdSearchOk"); })
            .waitFor("the results shown while their rows are read",
                     [this] {
                         return w->Current_Panel() == shell::FmStock::PanelSearchResults && isActive(w.get()) &&
                                button("cmdsearchexcel")->isVisible() && button("cmdsearchexcel")->isEnabled();
                     })
            .act("the keys typed at 100 ms a key, Esc last", [&] {
                escAt = 0;
                endedAt = 0;
                seenRunning = false;
                watch.start();
                if (typing.joinable())
                    typing.join();
                typing = std::thread([&escAt] {
                    xdotool({"key", "--delay", "100", "alt+e", "q", "w", "e", "Return", "alt+m"});
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    escAt = Clock::now().time_since_epoch().count();
                    xdotool({"key", "Escape"});
                });
            })
            .waitUpTo(20000, "the copy begun and ended after the Esc",
                      [&] { return escAt != 0 && endedAt != 0 && w->isEnabled(); })
            .quiet(300, "anything a copy run to its end would do")
            .waitUpTo(20000, "a packing left to end by itself ended (it removes its own file)",
                      [] { return office::packingsUnderWay() == 0; })
            .act("the copy stopped, nothing handed over", [&, run] {
                watch.stop();
                if (typing.joinable())
                    typing.join();
                SCOPED_TRACE(testing::Message() << "run " << run + 1);
                EXPECT_TRUE(seenRunning) << "the copy never ran";
                ASSERT_NE(escAt.load(), 0);
                ASSERT_NE(endedAt, 0);
                EXPECT_GE(endedAt, escAt.load()) << "the copy ended before the Esc";
                EXPECT_TRUE(opener.opened().isEmpty()) << "the copy ran to its end";
                EXPECT_EQ(modalShown(), "");
                const QStringList left = QDir(os::privateTempFolder("Exports")).entryList(QDir::Files | QDir::Hidden);
                EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
            })
            .waitFor("the whole list read", [&] { return listed() == 200000; });
        // Back to the main menu for the next run (Alt+M, typed while the
        // window was busy, did nothing).
        s.keyUntil("alt+m", "the main menu",
                   [this] { return w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get()); }, 3);
    }
    s.run(runs * 60000);
    if (typing.joinable())
        typing.join();
}

}  // namespace
}  // namespace vantor::test
