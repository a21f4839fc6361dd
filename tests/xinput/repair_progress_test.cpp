// Repair of a register of 300,000 animals from the database utilities,
// started by a click and the question answered by a key: the status line's
// percentage moves while the integrity check walks every page of the file
// (one step of SQLite's program), never goes back, and shows 100% before
// the report comes; Esc in the walk stops the repair.

#include "ProgramFixture.h"

#include "admin/FmDatabaseUtil.h"
#include "platform/ui/LongJob.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace vantor::test {
namespace {

class RepairProgress : public ProgramTest {
protected:
    // 300,000 animals, their indexes filled: the check's walk takes a
    // second or more.
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const QString why = missingLocale(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    void largeRegister()
    {
        registerType("Rabbits", {"Ring No"});
        db::Database::open(registerFile())
            ->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                   "INSERT INTO Stock (Name, Sex, Type, Archive, Status, Breeder, Colour, Sire, Dam, Notes) "
                   "SELECT 'Hillside ' || i, CASE i % 2 WHEN 0 THEN 'Doe' ELSE 'Buck' END, 'Rex', 'No', "
                   "'S' || (i % 9), 'Breeder ' || (i % 97), 'Col' || (i % 20), i / 3, i / 4, "
                   "hex(randomblob(20)) FROM n");
    }
    static admin::FmDatabaseUtil* utilities() { return activeModal<admin::FmDatabaseUtil>(); }
    // The utilities window once shown (busy while the repair runs).
    QPointer<admin::FmDatabaseUtil> util;

    // File > Database Utilities (the menu opened by its key, the entry
    // clicked), Rabbits chosen, Repair clicked and its question answered
    // Yes by its key.
    void startRepair(Script& s)
    {
        start(s);
        s.key({"alt+f"})
            .waitFor("the File menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); })
            .clickAt([this] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QAction* entry = w->findChild<QAction*>("Utilities");
                return menu && entry ? menu->mapToGlobal(menu->actionGeometry(entry).center()) : QPoint(-1, -1);
            })
            .waitFor("the database utilities", [] { return utilities() != nullptr; })
            .act("Rabbits chosen", [this] {
                util = utilities();
                util->Cmbdatabases->setCurrentIndex(0);
            })
            .click([this] { return util->CmdRepair; });
        waitForBox(s, "Are you sure you want to repair the Rabbits Database?");
        s.key({"alt+y"});
    }
};

// The percentage of a job's line, or -1 for another text.
int percentOf(const QString& line)
{
    static const QRegularExpression re(QStringLiteral("^Please Wait - Repairing Database: (\\d+)%"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(RepairProgress, TheLineMovesThroughTheCheckWalkAndShowsAHundredPercentBeforeTheReport)
{
    largeRegister();
    // What the status line said, each change once, read every 5 ms; and
    // what it said when the report came.
    QStringList lines;
    QString atReport;
    bool reportSeen = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (reportSeen)
            return;
        auto* box = activeModal<QMessageBox>();
        if (box && box->text().contains("No faults were found in the Rabbits Database")) {
            reportSeen = true;
            atReport = lines.isEmpty() ? QString() : lines.last();
            return;
        }
        if (!util)
            return;
        const QString now = util->Sb->currentMessage();
        if (lines.isEmpty() || lines.last() != now)
            lines << now;
    });
    watch.start();

    Script s;
    startRepair(s);
    // A step of a script lasts at most 30 s: the repair's time is waited
    // for in several.
    for (int i = 0; i < 6; ++i)
        s.waitUpTo(19000, "the report", [&] { return reportSeen; });
    s.act("the lines shown up to the report", [&] {
            EXPECT_TRUE(reportSeen);
            EXPECT_EQ(atReport, "Please Wait - Repairing Database: 100%") << lines.join(" | ").toStdString();
            QList<int> percents;
            for (const QString& line : lines)
                if (const int p = percentOf(line); p >= 0)
                    percents << p;
            ASSERT_FALSE(percents.isEmpty()) << lines.join(" | ").toStdString();
            for (int i = 1; i < percents.size(); ++i)
                EXPECT_LE(percents[i - 1], percents[i]) << lines.join(" | ").toStdString();
            // The line moved on from the start, by small steps, through the
            // walk's tenth of the check's part of the bar (0 to 40%); the
            // walk may be over within a few of the line's tenths of a second.
            EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p <= 4; }))
                << lines.join(" | ").toStdString();
        });
    waitForBox(s, "No faults were found in the Rabbits Database");
    s.key({"Return"}).waitFor("the report answered", [] { return utilities() != nullptr; });
    s.act("the utilities closed", [this] { util->reject(); })
        .waitFor("the main window", [this] { return isActive(w.get()); });
    s.run(240000);
    watch.stop();
}

// Esc while the check walks the file's pages: the repair returns as
// stopped and its line says so; the register is as it was.
TEST_F(RepairProgress, EscInTheCheckWalkStopsTheRepair)
{
    largeRegister();
    const QByteArray before = test::fileBytes(registerFile());

    Script s;
    startRepair(s);
    s.waitFor("the walk under way (the line at 1%)",
              [this] { return util && ui::jobRunningFor(util) && percentOf(util->Sb->currentMessage()) >= 1; })
        .key({"Escape"})
        .waitFor("the repair stopped", [this] { return util && !ui::jobRunningFor(util); })
        .act("it stopped and said so", [&] {
            EXPECT_EQ(util->Sb->currentMessage(), "Repair stopped - the database has not been changed");
            EXPECT_EQ(modalShown(), util->windowTitle().toStdString());
        });
    s.act("the utilities closed", [this] { util->reject(); })
        .waitFor("the main window", [this] { return isActive(w.get()); });
    s.run(240000);
    EXPECT_EQ(test::fileBytes(registerFile()), before);
    EXPECT_FALSE(QFile::exists(data + "/C_Rabbits.mdb"));
}

}  // namespace
}  // namespace vantor::test
