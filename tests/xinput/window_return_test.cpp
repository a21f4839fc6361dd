// Coming back to a window: after Export to a folder and its message the
// main window has the keyboard again, its access keys acting without a
// click; a date box that kept its window's keyboard while another program
// had it selects its date on the click that brings the window back, so the
// date typed replaces it whole. And the Test Mate list shows its
// percentages with the regional decimal separator (run once more under
// de_DE), sorted by the number.

#include "OtherProgram.h"
#include "ProgramFixture.h"

#include "admin/FmImpExp.h"
#include "foundation/AppState.h"
#include "genetics/FmGenetics.h"
#include "genetics/MGenes.h"
#include "genetics/ResultListModel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QStyleHints>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

namespace vantor::test {

// The export's message answered with Enter closes Import/Export; the main
// window has the keyboard at once, and Alt+A acts: Auto Archive says that
// no animal has a status yet, and once that is answered the main window
// has the keyboard again.
TEST_F(ProgramTest, AfterExportAndItsMessageTheMainWindowsAccessKeysActWithoutAClick)
{
    registerRabbits();
    QTemporaryDir stick;
    ASSERT_TRUE(stick.isValid());
    const auto impExp = [] { return activeModal<admin::FmImpExp>(); };
    Script s;
    start(s);
    s.act("Import/Export from the File menu", [this] { w->mnuImpExp->trigger(); })
        .waitFor("Import/Export with the keyboard", [impExp] { return impExp() != nullptr; })
        .act("the stick as the export's drive",
             [impExp, &stick] { admin::FmImpExp::Add_Drive(impExp()->drvexp, "Stick", stick.path()); })
        .click([impExp] { return impExp() ? impExp()->cmdexport : nullptr; });
    waitForBox(s, "have been exported");
    s.key({"Return"})
        .waitFor("Import/Export closed", [] { return !QApplication::activeModalWidget(); })
        .waitUpTo(15000, "the main window with the keyboard", [this] { return isActive(w.get()); })
        .act("the main window has the keyboard",
             [this] { ASSERT_TRUE(isActive(w.get())) << "active: " << QApplication::activeWindow(); })
        .key({"alt+a"});
    // Auto Archive answers for a register with no status given yet.
    waitForBox(s, "No animals with a Status have been entered");
    s.key({"Return"}).waitUpTo(15000, "the main window with the keyboard again", [this] { return isActive(w.get()); });
    s.act("the main window has the keyboard again",
          [this] { EXPECT_TRUE(isActive(w.get())) << "active: " << QApplication::activeWindow(); });
    s.run();
    EXPECT_TRUE(QFileInfo::exists(stick.filePath("Rabbits.mdb")));
}

// The date of birth holds a date and keeps the keyboard of the main window
// while another program is active; the click in the middle of the box that
// brings the window back selects the date, and 11122026 typed replaces it
// whole. A second click places the cursor. Twice over.
TEST_F(ProgramTest, TheClickThatBringsTheWindowBackSelectsTheDateInTheBox)
{
    registerRabbits();
    OtherProgramWindow other;
    ASSERT_TRUE(other.made()) << "no window of another program";
    const auto dob = [this] { return record().RDOB; };
    Script s;
    start(s);
    openNewAnimal(s, true);
    s.click(dob, QPoint(4, 8))
        .waitFor("the date of birth with the keyboard", [dob] { return dob()->hasFocus(); })
        .type("01012020", 30)
        .waitFor("the first date typed", [dob] { return !dob()->isEmpty() && dob()->firstEmptyPosition() == dob()->text().size(); });
    for (int run = 1; run <= 2; ++run) {
        // Apart from the last click by more than a double click's interval:
        // the click back is a click of its own, never the second of a pair.
        s.quiet(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100, "no double click with the last click")
            .command("xdotool", {"windowactivate", "--sync", other.id()}, "the other program activated")
            .waitFor("the program without the keyboard", [this] { return !QApplication::activeWindow(); })
            .click(dob)
            .waitFor("the window back with the date box's keyboard",
                     [this, dob] { return isActive(w.get()) && dob()->hasFocus(); })
            .quiet(150, "the click taken up")
            .act(QString("the date selected whole (run %1)").arg(run),
                 [dob] { EXPECT_EQ(dob()->selectedText().toStdString(), dob()->text().toStdString()); })
            .type("11122026", 30)
            .waitUpTo(15000, "the date typed", [dob] { return dob()->text() == typedDate(); })
            .act(QString("the date as typed (run %1)").arg(run),
                 [dob] { EXPECT_EQ(dob()->text().toStdString(), typedDate().toStdString()); })
            .click(dob)
            .quiet(150, "the second click taken up")
            .act(QString("the second click places the cursor (run %1)").arg(run), [dob] {
                EXPECT_FALSE(dob()->hasSelectedText());
                EXPECT_TRUE(dob()->hasFocus());
            });
    }
    s.run();
}

// The Test Mate list of two rabbits with genes: every percentage shown with
// the regional decimal separator ("25,00%" in de_DE, "25.00%" in en_GB);
// a click on its heading sorts the list by the number.
TEST_F(ProgramTest, TestMatePercentagesShownInTheRegionalForm)
{
    registerRabbits();
    {
        auto db = db::Database::open(registerFile(), false);
        auto number = [&](const char* name) {
            return db->scalar("SELECT \"Number\" FROM Stock WHERE Name = ?", {QString(name)}).toLongLong();
        };
        const qlonglong sire = number("Hillside Bracken"), dam = number("Meadow Bluebell");
        db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 1, 1, 3), (?, 4, 1, 2), (?, 1, 2, 3), "
                 "(?, 4, 1, 2)",
                 {sire, sire, dam, dam});
    }
    const bool german = qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE"));
    const QString point = german ? QStringLiteral(",") : QStringLiteral(".");
    const auto genetics = [] { return activeModal<genetics::FmGenetics>(); };
    const auto percents = [genetics] {
        QStringList texts;
        QTableView* list = genetics()->Lv[0];
        for (int r = 0; r < list->model()->rowCount(); ++r)
            texts << list->model()->index(r, 2).data(Qt::DisplayRole).toString();
        return texts;
    };
    Script s;
    start(s);
    s.act("colour genetics on", [] {
        ASSERT_TRUE(app().GeneticsOn);
        genetics::MGenes::Ensure_Genetics_Loaded();
    });
    s.key({"alt+g"})
        .waitFor("the genetics window", [genetics] { return genetics() != nullptr; })
        .key({"alt+t"})
        .waitFor("the Test Mate panel", [genetics] { return genetics() && genetics()->CmbSire->isVisible(); })
        .act("the sire and the dam", [genetics] {
            genetics::FmGenetics* g = genetics();
            g->CmbSire->setCurrentIndex(g->CmbSire->findText("Hillside Bracken"));
            g->CmbDam->setCurrentIndex(g->CmbDam->findText("Meadow Bluebell"));
        })
        .key({"alt+c"})
        .waitUpTo(15000, "the results", [genetics] {
            return genetics() && genetics()->Lv[0]->isVisible() && genetics()->Lv[0]->model()->rowCount() > 1;
        })
        .act("the percentages shown", [genetics, percents, point, german] {
            ASSERT_NE(genetics(), nullptr) << "shown: " << modalShown();
            if (german) {
                EXPECT_EQ(QLocale().decimalPoint(), ",") << "the de_DE run is not in a comma locale";
            }
            const QRegularExpression shown("^\\d{1,3}" + QRegularExpression::escape(point) + "\\d\\d%$");
            const QStringList texts = percents();
            ASSERT_GT(texts.size(), 1);
            for (const QString& t : texts)
                EXPECT_TRUE(shown.match(t).hasMatch()) << t.toStdString();
        });
    const auto percentHeading = [genetics]() -> QPoint {
        QHeaderView* h = genetics() ? genetics()->Lv[0]->horizontalHeader() : nullptr;
        return h ? h->mapToGlobal(QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2))
                 : QPoint(-1, -1);
    };
    const auto byNumber = [percents, point](bool ascending) {
        std::vector<double> numbers;
        for (QString t : percents())
            numbers.push_back(t.chopped(1).replace(point, ".").toDouble());
        return ascending ? std::is_sorted(numbers.begin(), numbers.end())
                         : std::is_sorted(numbers.rbegin(), numbers.rend());
    };
    for (const bool ascending : {true, false}) {
        s.quiet(QApplication::doubleClickInterval() + 100, "no double click")
            .clickAt(percentHeading)
            .waitUpTo(15000, "sorted by the percentage",
                      [genetics, ascending] {
                          return genetics() && genetics()->resultModel(0)->sortColumn() == 2 &&
                                 genetics()->resultModel(0)->ascending() == ascending;
                      })
            .act(ascending ? "sorted up by the number" : "sorted down by the number", [byNumber, ascending, percents] {
                EXPECT_TRUE(byNumber(ascending)) << percents().join(" ").toStdString();
            });
    }
    s.act("the genetics window closed", [genetics] {
        if (genetics())
            genetics()->reject();
    });
    s.run();
}

}  // namespace vantor::test
