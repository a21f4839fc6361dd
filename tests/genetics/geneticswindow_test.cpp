/*
 * Tests the genetics window by calling its click and activate handlers directly and checking which
 * panels show, what the result lists hold and which messages and windows it asks for. The fixture
 * puts named bucks and does with gene pairs into the test database and sets the sire and dam terms
 * the headers use. The scripted message service checks the messages the window raises, and the
 * launcher records the windows it opens. Because a calculation may run as a job beside the window,
 * `calculate` waits for that job to end before a test reads the lists. One test rebuilds a colour
 * search directly from `findColourMatings` and requires the window's lines to match it row for
 * row.
 */
#include "GeneticsDb.h"

#include "foundation/MStockText.h"
#include "genetics/ColourMatings.h"
#include "genetics/FmGenetics.h"
#include "genetics/GenePicture.h"
#include "genetics/ResultListModel.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/os/Folders.h"
#include "support/AltKeys.h"
#include "support/RecordingOpener.h"
#include "support/XlsxReadBack.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numeric>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;

namespace {

class GeneticsWindow : public GeneticsDbTest {
protected:
    // The terms set here are what the expected headers ("Sire", "Dam") and messages ("...for Dam")
    // are built from, so the base set-up must run first.
    void SetUp() override
    {
        GeneticsDbTest::SetUp();
        app().SireTerm = "Sire";
        app().DamTerm = "Dam";
        app().ExcelAvailable = true;
    }
    // Adds a non-archived Rex buck by default and stores its gene pairs. Returns the stock number,
    // which tests use to check the ids the window carries.
    long buck(const QString& name, std::initializer_list<std::pair<int, int>> genes, const QString& breed = "Rex",
              const QString& archive = "No")
    {
        // An empty gene list still creates the animal; it then has no Genes rows, which some tests
        // rely on ("Bare", "Bare Buck").
        const long n = addAnimal({{"Name", name}, {"Sex", "Buck"}, {"Type", breed}, {"Archive", archive}});
        putGenes(n, genes);
        return n;
    }
    // Same as `buck` but for a doe, so each animal lands in the dam list instead of the sire list.
    long doe(const QString& name, std::initializer_list<std::pair<int, int>> genes, const QString& breed = "Rex",
             const QString& archive = "No")
    {
        const long n = addAnimal({{"Name", name}, {"Sex", "Doe"}, {"Type", breed}, {"Archive", archive}});
        putGenes(n, genes);
        return n;
    }
    // "&Calculate" clicked, and the search it may start beside the window
    // waited for.
    static void calculate(FmGenetics& w)
    {
        // A click with nothing to search starts no job, so the wait below then succeeds at once.
        w.CmdCalculate_Click();
        // A fatal assertion inside a helper returns only from the helper, and the calling test
        // carries on with its next checks.
        ASSERT_TRUE(spinUntil([&w] { return !ui::jobRunningFor(&w); }));
    }
    // Picks an entry by its exact text. A missing entry fails with the text in the message instead
    // of silently selecting index -1.
    static void choose(QComboBox* c, const QString& text)
    {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    // Reads one column of the model as displayed, in the model's current sort order, so
    // comparisons see sorting as well as content.
    static QStringList column(const ResultListModel* m, int col)
    {
        QStringList l;
        for (int r = 0; r < m->rowCount(); ++r)
            l << m->text(r, col);
        return l;
    }
    // Which bars and panels show, as a word each.
    static QString state(const FmGenetics& w)
    {
        // `isVisibleTo(&w)` answers from the widgets' own visibility flags, so this works on a
        // window that was never shown. The names are joined in the fixed order of `parts`, which
        // makes the result comparable as a single string.
        QStringList s;
        const std::pair<const char*, QWidget*> parts[] = {
            {"menu", w.PbMenu},        {"work", w.PbProcess}, {"mateBar", w.pbTestMate}, {"colourBar", w.pbcolres},
            {"mate", w.FrmMate},       {"colour", w.FrmColour}, {"list0", w.Lv[0]},      {"list1", w.Lv[1]},
            {"excel0", w.cmdexcel[0]}, {"excel1", w.cmdexcel[1]}};
        for (auto [name, widget] : parts)
            if (widget->isVisibleTo(&w))
                s << name;
        return s.join(' ');
    }
    // Expectations are queued on `msgs` before the action that should raise them, as `msgs.expect`
    // calls do throughout.
    vantor::test::ScriptedMessageService msgs;
    // Records the names of windows the form asks to open, so the pedigree test can check them
    // without opening a real window.
    vantor::test::ScriptedWindowLauncher launcher;
};

}  // namespace

TEST_F(GeneticsWindow, StatesOfATestMating)
{
    // Both parents are the same; the expected symbols "AaBBDD" later show how these pairs are
    // written.
    buck("Bucky", {{1, 3}, {1, 1}, {1, 1}});
    doe("Doris", {{1, 3}, {1, 1}, {1, 1}});
    // A doe with no genes is still listed as a dam, which gives the dam combo three entries.
    // Choosing her must produce the "No Genetic Information" message.
    doe("Bare", {});
    FmGenetics w;
    w.Form_Activate();
    EXPECT_EQ(state(w), "menu");
    // Index 0 of each combo is blank; the tests rely on this when they skip item 0.
    EXPECT_EQ(w.CmbSire->count(), 2);  // blank + Bucky
    EXPECT_EQ(w.CmbDam->count(), 3);

    w.CmdTestMate_Click();
    EXPECT_EQ(state(w), "work mate");
    EXPECT_TRUE(w.ChkColOnly->isChecked());
    w.CmdCalculate_Click();  // nothing chosen: nothing happens
    EXPECT_EQ(state(w), "work mate");

    choose(w.CmbSire, "Bucky");
    choose(w.CmbDam, "Bare");
    msgs.expect("No Genetic Information for Dam", ui::vbExclamation, "Not Found");
    // The calculation must stop at the message: state stays "work mate" and no list appears.
    calculate(w);
    EXPECT_EQ(state(w), "work mate");

    choose(w.CmbDam, "Doris");
    calculate(w);
    // A successful run swaps the work bar for the mate result bar and shows list 0 with its Excel
    // button. The sire combo is marked locked through a dynamic property, not through being
    // disabled.
    EXPECT_EQ(state(w), "mateBar mate list0 excel0");
    EXPECT_TRUE(w.cmdexcel[0]->isEnabled());
    EXPECT_TRUE(w.CmbSire->property("locked").toBool());
    EXPECT_EQ(w.PbGeneCode[0]->symbols().join(""), "AaBBDD");
    // Colours only: Castor 75%, Black 25%; sorted on the colour column.
    const ResultListModel* m = w.resultModel(0);
    // Sorted on colour, "Any" comes before "Black" and "Castor". The shares are half the 75%/25%
    // of the comment above, with the other half (50%) on "Any"; the Blue test further down shows
    // the same halving.
    EXPECT_EQ(column(m, 0), QStringList({"Any", "Black", "Castor"}));
    EXPECT_EQ(column(m, 2), QStringList({"50.00%", "12.50%", "37.50%"}));
    EXPECT_EQ(column(m, 1), QStringList({"_ _ _ _ _ _", "aa B _ D _", "A _ B _ D _"}));
    EXPECT_EQ(w.LblTotal[0]->text(), "Total Possible Colours : 3");

    w.ChkColOnly->setChecked(false);
    w.ChkColOnly_Click();
    // Turning Colours Only off lists each genotype on its own row, giving six rows here.
    EXPECT_EQ(w.LblTotal[0]->text(), "Total Possible Genotypes : 6");
    // One genotype appears under both Black and Any, so a genotype can be counted more than once
    // across colours.
    EXPECT_EQ(column(m, 1).count("aa BB DD"), 2);  // Black and Any
    // Toggling back must restore exactly the earlier percents. The checkbox is set first and the
    // handler then called by hand, as the window's handler reads the box.
    w.ChkColOnly->setChecked(true);
    w.ChkColOnly_Click();
    EXPECT_EQ(column(m, 2), QStringList({"50.00%", "12.50%", "37.50%"}));

    // Cancel on panel 0 returns to the menu. Re-entering must show cleared, unlocked combos, so
    // the previous selection and lock do not survive a cancel.
    w.CmdTMCancel_Click(0);
    EXPECT_EQ(state(w), "menu");
    w.CmdTestMate_Click();
    EXPECT_EQ(state(w), "work mate");
    EXPECT_EQ(w.CmbSire->currentIndex(), -1);
    EXPECT_FALSE(w.CmbSire->property("locked").toBool());
}

TEST_F(GeneticsWindow, EveryButtonOfABarHasAnAltKeyOfItsOwn)
{
    FmGenetics w;
    // Every widget that directly holds push buttons is treated as a bar. `sharedAltKeys` lists Alt
    // shortcuts used by more than one button, and the expected empty string means no clash. The
    // bar's object name is printed on failure.
    for (const QWidget* bar : w.findChildren<QWidget*>()) {
        if (bar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        EXPECT_EQ(vantor::test::sharedAltKeys(bar).join("; ").toStdString(), "") << bar->objectName().toStdString();
    }
}

TEST_F(GeneticsWindow, SortMarksAndNumericPercentOrder)
{
    // Four sires, each with one mating of one dam that can give Blue.
    for (const char* name : {"b", "a", "c", "d"})
        buck(name, {{3, 3}, {1, 1}, {2, 2}});
    // One doe and four identical sires give four rows that differ only in the sire name, so the
    // sire sort order is fully determined.
    doe("x", {{3, 3}, {1, 1}, {2, 2}});
    FmGenetics w;
    w.Form_Activate();
    w.CmdColour_Click();
    choose(w.CmbColour, "Blue");
    calculate(w);
    ResultListModel* m = w.resultModel(1);
    ASSERT_EQ(m->rowCount(), 4);
    // On these headers "v" marks ascending, as the a..d order after the first sire click shows. A
    // first click sorts ascending, each repeat click on the same column flips the direction, and
    // only the sorted column carries a mark.
    w.Lv_ColumnClick(1, 1);
    EXPECT_EQ(m->headers(), QStringList({"Sire", "Dam v", "Genetic Code", "Percent"}));
    w.Lv_ColumnClick(1, 1);
    EXPECT_EQ(m->headers()[1], "Dam ^");
    w.Lv_ColumnClick(1, 1);
    EXPECT_EQ(m->headers()[1], "Dam v");
    // Clicking a new column removes the mark from the old one and starts the new column ascending.
    w.Lv_ColumnClick(1, 0);
    EXPECT_EQ(m->headers(), QStringList({"Sire v", "Dam", "Genetic Code", "Percent"}));
    EXPECT_EQ(column(m, 0), QStringList({"a", "b", "c", "d"}));
    w.Lv_ColumnClick(1, 0);
    EXPECT_EQ(column(m, 0), QStringList({"d", "c", "b", "a"}));
}

TEST_F(GeneticsWindow, PercentColumnSortsByNumber)
{
    // With two heterozygous genes the genotype view has shares such as 12.50% and 6.25%, which
    // sort the other way as text ("1" < "6"), so this data tells a numeric sort from a text sort.
    buck("Bucky", {{1, 2}, {1, 2}, {1, 1}});
    doe("Doris", {{1, 2}, {1, 2}, {1, 1}});
    FmGenetics w;
    w.Form_Activate();
    w.CmdTestMate_Click();
    choose(w.CmbSire, "Bucky");
    choose(w.CmbDam, "Doris");
    w.ChkColOnly->setChecked(false);
    calculate(w);
    const ResultListModel* m = w.resultModel(0);
    w.Lv_ColumnClick(0, 2);
    QStringList p = column(m, 2);
    EXPECT_EQ(m->headers()[2], "Percent v");
    for (int i = 1; i < p.size(); ++i)
        EXPECT_LE(p[i - 1].chopped(1).toDouble(), p[i].chopped(1).toDouble()) << p.join(' ').toStdString();
    // Guards that the data really holds a pair whose text order differs from its numeric order.
    EXPECT_TRUE(p.contains("12.50%") && p.contains("6.25%"));
    w.Lv_ColumnClick(0, 2);
    p = column(m, 2);
    EXPECT_GE(p.first().chopped(1).toDouble(), p.last().chopped(1).toDouble());

    // The colour column both ways; rows of one colour keep the engine's order.
    const QStringList codes = column(m, 1);
    // The first click on the colour column gives ascending order and the second gives descending,
    // hence "Colour ^" after two clicks.
    w.Lv_ColumnClick(0, 0);
    const QStringList up = column(m, 0), upCodes = column(m, 1);
    w.Lv_ColumnClick(0, 0);
    const QStringList down = column(m, 0), downCodes = column(m, 1);
    EXPECT_EQ(m->headers()[0], "Colour ^");
    ASSERT_EQ(up.size(), codes.size());
    for (int i = 1; i < up.size(); ++i) {
        // Colours are compared without regard to case, matching how the list sorts text columns.
        EXPECT_LE(up[i - 1].compare(up[i], Qt::CaseInsensitive), 0);
        EXPECT_GE(down[i - 1].compare(down[i], Qt::CaseInsensitive), 0);
    }
    // Within a colour both directions list the rows in the same order.
    for (const QString& c : QSet<QString>(up.begin(), up.end())) {
        QStringList a, b;
        for (int i = 0; i < up.size(); ++i) {
            if (up[i] == c)
                a << upCodes[i];
            if (down[i] == c)
                b << downCodes[i];
        }
        EXPECT_EQ(a, b) << c.toStdString();
    }
}

TEST_F(GeneticsWindow, SingleAnimalModeForAnArchivedDoe)
{
    buck("Bucky", {{1, 1}});
    // The doe is archived; the other tests show archived animals are left out of the lists, yet in
    // single-animal mode she must still be offered.
    const long old = doe("Old Doe", {{3, 3}}, "Rex", "Yes");
    // These shared-state flags must be set before `Form_Activate`, which reads them to open
    // straight into the mate panel with the animal fixed.
    geneticsState().TestMateFromStock = true;
    geneticsState().TestMateAnimal = old;
    FmGenetics w;
    w.Form_Activate();
    EXPECT_EQ(state(w), "work mate");
    EXPECT_EQ(w.CmbDam->currentText(), "Old Doe");
    // The combo item carries the stock number as its data, and later code reads that to identify
    // the animal.
    EXPECT_EQ(w.CmbDam->currentData().toLongLong(), old);
    EXPECT_FALSE(w.CmbDam->isEnabled());
    EXPECT_TRUE(w.CmbSire->isEnabled());
    w.CmdNACancel_Click();
    // `CmdNACancel_Click` ends the dialog with Accepted, not Rejected.
    EXPECT_EQ(w.result(), QDialog::Accepted);  // every Cancel closes
}

TEST_F(GeneticsWindow, PedigreeOfTheTestMating)
{
    const long s = buck("Bucky", {{1, 1}});
    const long d = doe("Doris", {{1, 1}});
    FmGenetics w;
    w.Form_Activate();
    w.CmdTestMate_Click();
    // With no pair chosen the click opens nothing and leaves the launcher's record empty.
    w.CmdPedigree_Click();  // nothing chosen: nothing
    EXPECT_TRUE(launcher.launched().isEmpty());
    choose(w.CmbSire, "Bucky");
    choose(w.CmbDam, "Doris");
    // Set to a non-zero value so the later check can show the click clears it to 0.
    app().CurrentStockNo = 42;
    w.CmdPedigree_Click();
    // The pedigree window gets the pair through the app-wide `TestMateSireNo` and `TestMateDamNo`
    // and the `PedigreeFromGenetics` flag, so these must be set by the click.
    EXPECT_EQ(launcher.launched(), QStringList({"fmPedigree"}));
    EXPECT_EQ(app().TestMateSireNo, s);
    EXPECT_EQ(app().TestMateDamNo, d);
    EXPECT_EQ(app().CurrentStockNo, 0);
    EXPECT_TRUE(app().PedigreeFromGenetics);
}

TEST_F(GeneticsWindow, MatingsForAColourWithBreedFilter)
{
    buck("Rex Buck", {{1, 3}, {1, 1}, {1, 2}}, "Rex");
    buck("Lop Buck", {{3, 3}, {1, 1}, {2, 2}}, "Lop");
    buck("Old Buck", {{3, 3}, {1, 1}, {2, 2}}, "Rex", "Yes");  // archived: not in the list
    buck("Bare Buck", {}, "Rex");                               // no alleles: passed over
    doe("Rex Doe", {{1, 3}, {1, 1}, {1, 2}}, "Rex");
    doe("Lop Doe", {{3, 3}, {1, 1}, {2, 2}}, "Lop");
    FmGenetics w;
    w.Form_Activate();
    w.CmdColour_Click();
    EXPECT_EQ(state(w), "work colour");
    // The breed combo starts with an empty entry, which means no breed filter.
    EXPECT_EQ(w.CmbBreed->itemText(0), "");
    choose(w.CmbColour, "Blue");
    calculate(w);
    EXPECT_EQ(state(w), "colourBar colour list1 excel1");
    // Panel 2's gene picture shows the colour's own code with "_" for the allele left open.
    EXPECT_EQ(w.PbGeneCode[2]->symbols().join(""), "aaB_dd");
    const ResultListModel* m = w.resultModel(1);
    // Colour view: one line per pair, the colour's own code, the pair's share.
    EXPECT_EQ(column(m, 0), QStringList({"Lop Buck", "Lop Buck", "Rex Buck", "Rex Buck"}));
    EXPECT_EQ(column(m, 1), QStringList({"Lop Doe", "Rex Doe", "Lop Doe", "Rex Doe"}));
    EXPECT_EQ(column(m, 3).mid(0, 3), QStringList({"50.00%", "12.50%", "12.50%"}));
    // Built with the same formatting call rather than written out, so the check holds however
    // 'f',2 rounds 3.125.
    EXPECT_EQ(column(m, 3).last(), QString::number(3.125, 'f', 2) + "%");
    EXPECT_EQ(column(m, 2).first(), "aa B _ dd");

    // Genotype view of the same search: one line per offspring genotype.
    w.ChkColColOnly->setChecked(false);
    w.ChkColColOnly_Click();
    EXPECT_EQ(m->rowCount(), 4);
    // Only one Blue genotype arises from each pair here, so the genotype view keeps four rows,
    // each with the full code.
    EXPECT_EQ(column(m, 2), QStringList({"aa BB dd", "aa BB dd", "aa BB dd", "aa BB dd"}));

    // Only Rex: Rex Buck x Rex Doe.
    w.CmdTMCancel_Click(1);
    w.CmdColour_Click();
    choose(w.CmbColour, "Blue");
    choose(w.CmbBreed, "Rex");
    calculate(w);
    EXPECT_EQ(column(m, 0), QStringList({"Rex Buck"}));
    EXPECT_EQ(column(m, 3), QStringList({QString::number(3.125, 'f', 2) + "%"}));
}

// The matings are sought beside the window, from the reading of the
// animals to the lines made: Esc aimed at it, its close and the program's
// end each stop the search while it reads the animals, as its walk begins
// and as it makes the lines (the search held at that point until the stop
// has come). The window shows how far the search is meanwhile; nothing is
// shown after the stop and no message comes. After Esc the colour can be
// chosen again; the close closes the window once the search has returned;
// the end hands the window nothing (it goes with the program).
TEST_F(GeneticsWindow, TheMatingsSearchStopsOnEscTheWindowsCloseAndTheEndAtEveryStage)
{
    buck("Rex Buck", {{1, 3}, {1, 1}, {1, 2}}, "Rex");
    buck("Lop Buck", {{1, 3}, {1, 1}, {1, 2}}, "Lop");
    doe("Rex Doe", {{1, 3}, {1, 1}, {1, 2}}, "Rex");
    // The three ways to stop a running search. Esc and close are posted, not sent, so they reach
    // the window through its event loop while the search runs.
    const std::vector<std::pair<const char*, std::function<void(FmGenetics&)>>> stops = {
        {"Esc", [](FmGenetics& w) {
             QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"close", [](FmGenetics& w) { QCoreApplication::postEvent(&w, new QCloseEvent); }},
        {"end", [](FmGenetics&) { ui::requestProgramEnd(0); }},
    };
    // One point at which the search is held: a stage, a step within it, and the caption the
    // progress panel should show while held there.
    struct Stage {
        ColourSearchStage stage;
        long step;            // the point of the stage held
        const char* caption;  // the progress panel's title meanwhile
    };
    // While reading, at the second animal of the lists.
    const Stage stages[] = {{ColourSearchStage::Reading, 1, "Reading the animals: "},
                            {ColourSearchStage::Walking, 0, "Finding the matings: "},
                            {ColourSearchStage::Listing, 0, "Listing the matings: "}};
    // Clears the global search hook on every way out of the test, fatal assertions included, so
    // later tests run an unhooked search.
    struct Unhook {
        ~Unhook() { setColourSearchHook({}); }
    } unhook;
    for (const Stage& at : stages) {
        for (const auto& [name, stop] : stops) {
            SCOPED_TRACE(std::string(at.caption) + name);
            // The stages the search came to, and whether it is held.
            std::atomic<int> reached{-1};
            std::atomic<bool> held{false}, holding{true};
            // Runs on the search's side. It waits only at the chosen (stage, step), and
            // `exchange(false)` makes that happen once even if the point recurs. It waits until
            // the window asks the search to stop.
            setColourSearchHook([&](ColourSearchStage stage, long step, const std::atomic<bool>& stopAsked) {
                reached = std::max(reached.load(), int(stage));
                if (stage != at.stage || step != at.step || !holding.exchange(false))
                    return;
                held = true;
                // Until the stop comes (a guard against a hang).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!stopAsked && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            FmGenetics w;
            // Shown, unlike most tests, because the progress panel must really paint and the
            // window must receive posted key and close events.
            w.show();
            w.Form_Activate();
            w.CmdColour_Click();
            choose(w.CmbColour, "Blue");
            w.CmdCalculate_Click();
            // Waits until the search is actually parked at the chosen point before looking at the
            // progress caption.
            ASSERT_TRUE(spinUntil([&] { return held.load(); }));
            // The window is painted and shows the stage the search is at.
            const auto title = [&w] { return static_cast<QGroupBox*>(w.FrmProgress)->title(); };
            ASSERT_TRUE(spinUntil([&] { return title().startsWith(at.caption); })) << title().toStdString();
            EXPECT_TRUE(w.FrmProgress->isVisible());
            EXPECT_TRUE(ui::jobRunningFor(&w));
            stop(w);
            // The stop must make the job end; the hook's wait ends when `stopAsked` turns true.
            ASSERT_TRUE(spinUntil([&] { return !ui::jobRunningFor(&w); }));
            // Stopped where it was held: no later stage was begun.
            EXPECT_EQ(reached, int(at.stage));
            EXPECT_EQ(w.resultModel(1)->rowCount(), 0);
            // After a program-end request the window is left as it was, still visible. The request
            // is reset so the next iteration's search is not stopped at once.
            if (std::string(name) == "end") {
                EXPECT_TRUE(w.isVisible());
                ui::resetProgramEnd();
                continue;
            }
            EXPECT_FALSE(w.FrmProgress->isVisible());
            EXPECT_FALSE(w.CmbColour->property("locked").toBool());
            EXPECT_TRUE(w.isEnabled());
            // Lets the posted close take effect: after "close" the window is hidden, after Esc it
            // stays up.
            QCoreApplication::processEvents();
            EXPECT_EQ(w.isVisible(), std::string(name) != "close");
            if (!w.isVisible())
                continue;
            // Asked again, the search runs to its end.
            calculate(w);
            EXPECT_EQ(state(w), "colourBar colour list1 excel1");
            // Two rows: Rex Buck and Lop Buck each with Rex Doe, merged per pair in Colours Only.
            EXPECT_EQ(w.resultModel(1)->rowCount(), 2);
        }
    }
}

// The lines of a search are those the window made on its own thread before
// the search was a job: the animals of its lists read one by one, the pairs
// walked, one line per pair (Colours Only) or per offspring genotype, sorted
// on the list's column with a stable sort (percents as shown, equal ones by
// sire). Names that differ only in letter case, equal percents, a breed, an
// archived buck and an unknown gene (told once, however often the animal is
// read) are among them; each sort column both ways, after the search, after
// Colours Only is changed and after a header's click.
TEST_F(GeneticsWindow, TheLinesFoundAreThoseOfThePlainSearchInTheSameOrder)
{
    buck("Bucky", {{1, 3}, {1, 1}, {1, 2}});
    // Differs from "Bucky" only in case, so stable ordering of names that compare equal is
    // exercised.
    buck("bucky", {{3, 3}, {1, 2}, {2, 2}});
    buck("Abel", {{1, 3}, {1, 2}, {1, 2}});
    buck("Zed", {{3, 3}, {1, 1}, {2, 2}}, "Lop");
    // Archived, so it must be dropped both by the window and by the rebuilt search below.
    buck("Old", {{3, 3}, {1, 1}, {2, 2}}, "Rex", "Yes");
    doe("Dora", {{1, 3}, {1, 1}, {1, 2}});
    doe("dora", {{3, 3}, {1, 2}, {2, 2}});
    doe("Cleo", {{3, 3}, {1, 1}, {1, 2}});
    const long odd = doe("Odd", {{2, 3}, {1, 1}, {2, 2}});
    // Gene id 9 is added straight into the table. The expected message is queued once, while the
    // window reads Odd in each of the 32 searches, which checks that the unknown gene is reported
    // only once.
    db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, 9, 1, 1)", {qlonglong(odd)});
    msgs.expect("Unknown Gene Number 9 in the genes of Odd", ui::vbOKOnly, "");

    FmGenetics w;
    w.show();
    w.Form_Activate();
    const Definition& d = MGenes::def();
    const int blue = 1;
    ASSERT_EQ(d.Colours[blue].Name, "Blue");
    // The search done plainly: the lines' texts in the list's order.
    const auto plain = [&](const QString& breed, bool coloursOnly, int column, bool ascending) {
        std::array<std::vector<MatingCandidate>, 2> candidates;
        for (int list = 0; list < 2; ++list) {
            const QComboBox* box = list == 0 ? w.CmbSire : w.CmbDam;
            // Starts at 1 to skip the blank entry; stock numbers come from the item data, as the
            // window's combos hold them.
            for (int i = 1; i < box->count(); ++i) {
                const long n = long(box->itemData(i).toLongLong());
                const auto a = db->query("SELECT Name, \"Type\", Archive FROM Stock WHERE \"Number\" = ?", {qlonglong(n)});
                const QVariantList& row = a.rows().at(0);
                // The breed matches without regard to case, an empty breed matches all, and only
                // Archive "No" passes.
                if ((!breed.isEmpty() && row[1].toString().compare(breed, Qt::CaseInsensitive) != 0) ||
                    row[2].toString() != "No")
                    continue;
                MatingCandidate c{n, row[0].toString(), {}};
                bool any = false;
                const db::Snapshot genes =
                    db->query("SELECT Id, allele1, allele2 FROM Genes WHERE StockNo = ?", {qlonglong(n)});
                for (const QVariantList& g : genes.rows()) {
                    const int k = d.geneIndexOfId(g[0].toInt());
                    // Genes whose id the definition does not know are skipped, not fatal.
                    if (k < 0)
                        continue;
                    c.genes[std::size_t(k)] = {std::uint8_t(g[1].toInt()), std::uint8_t(g[2].toInt())};
                    any = true;
                }
                // An animal with no known gene is not a candidate, as "Bare Buck" showed earlier.
                if (any)
                    candidates[std::size_t(list)].push_back(c);
            }
        }
        const auto& sires = candidates[0];
        const auto& dams = candidates[1];
        // Sets the current genotype to Blue's so `Genotype_Text` yields the colour's own code,
        // which every Colours Only line shows.
        MGenes::CurGenotype() = d.Colours[blue].Genes;
        const QString colourCode = MGenes::Genotype_Text();
        std::vector<ColourLine> lines;
        const ColourMating* previous = nullptr;
        for (const ColourMating& m : findColourMatings(d, blue, sires, dams)) {
            const bool samePair = previous && previous->sire == m.sire && previous->dam == m.dam;
            previous = &m;
            // Matings of one pair are taken to arrive one after another. Colours Only sums their
            // shares into the pair's line, so pairs are merged by index and not by name (as the
            // "Dora" test requires).
            if (coloursOnly && samePair) {
                lines.back().percent += m.Percent;
                continue;
            }
            lines.push_back({sires[std::size_t(m.sire)].name, dams[std::size_t(m.dam)].name,
                             coloursOnly ? colourCode : MGenes::genotypeText(d, m.genotype), m.Percent});
        }
        const auto text = [&](const ColourLine& l, int c) {
            return c == 0 ? l.sire : c == 1 ? l.dam : c == 2 ? l.code : MStock::percentText(l.percent);
        };
        std::vector<int> order(lines.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts indices stably, so rows that compare equal keep the order they were found in.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const ColourLine &x = lines[std::size_t(a)], &y = lines[std::size_t(b)];
            int c = 0;
            if (column == 3) {
                // Percents are compared after scaling by 100 and rounding, so shares that differ
                // only beyond that count as equal and are then ordered by sire name. Other columns
                // compare their text without regard to case.
                const double p = std::round(x.percent * 100), q = std::round(y.percent * 100);
                c = p < q ? -1 : p > q ? 1 : x.sire.compare(y.sire, Qt::CaseInsensitive);
            } else {
                c = text(x, column).compare(text(y, column), Qt::CaseInsensitive);
            }
            return ascending ? c < 0 : c > 0;
        });
        QList<QStringList> rows;
        for (int i : order)
            rows << QStringList{text(lines[std::size_t(i)], 0), text(lines[std::size_t(i)], 1),
                                text(lines[std::size_t(i)], 2), text(lines[std::size_t(i)], 3)};
        return rows;
    };
    ResultListModel* m = w.resultModel(1);
    const auto shown = [m] {
        QList<QStringList> rows;
        for (int r = 0; r < m->rowCount(); ++r)
            rows << QStringList{m->text(r, 0), m->text(r, 1), m->text(r, 2), m->text(r, 3)};
        return rows;
    };
    // Guards that the data really produced equal percents and the lower-case "bucky" in the same
    // list, so the tie rules were tested.
    bool equalPercents = false, namesOfOneSpelling = false;
    // 2 breeds x 2 views x 4 columns x 2 directions gives 32 searches, each compared after the
    // search, after the view change and after a header click.
    for (const QString breed : {"", "Rex"}) {
        for (const bool coloursOnly : {true, false}) {
            for (int column = 0; column < 4; ++column) {
                for (const bool ascending : {true, false}) {
                    SCOPED_TRACE(QString("breed '%1', colours only %2, column %3 %4")
                                     .arg(breed)
                                     .arg(coloursOnly)
                                     .arg(column)
                                     .arg(ascending ? "up" : "down")
                                     .toStdString());
                    w.CmdTMCancel_Click(1);
                    w.CmdColour_Click();
                    choose(w.CmbColour, "Blue");
                    if (!breed.isEmpty())
                        choose(w.CmbBreed, breed);
                    w.ChkColColOnly->setChecked(coloursOnly);
                    // The sort is set on the model before the search so the new rows arrive in
                    // that order; the third argument is passed as the tests require.
                    m->setSort(column, ascending, true);
                    calculate(w);
                    const QList<QStringList> rows = plain(breed, coloursOnly, column, ascending);
                    ASSERT_GT(rows.size(), 1);
                    EXPECT_EQ(shown(), rows);
                    for (int i = 1; i < rows.size(); ++i) {
                        equalPercents = equalPercents || rows[i][3] == rows[i - 1][3];
                        namesOfOneSpelling = namesOfOneSpelling || rows[i][0] == "bucky";
                    }
                    // The other view, and the next column clicked (ascending).
                    w.ChkColColOnly->setChecked(!coloursOnly);
                    w.ChkColColOnly_Click();
                    EXPECT_EQ(shown(), plain(breed, !coloursOnly, column, ascending));
                    const int next = (column + 1) % 4;
                    w.Lv_ColumnClick(1, next);
                    // A click on a different column sorts it ascending, whatever the direction
                    // before.
                    EXPECT_EQ(shown(), plain(breed, !coloursOnly, next, true));
                }
            }
        }
    }
    EXPECT_TRUE(equalPercents);
    EXPECT_TRUE(namesOfOneSpelling);
}

TEST_F(GeneticsWindow, CopyToExcelGivesTheSharesAsPercentagesAndTheRestAsText)
{
    // A name made only of digits; the sheet's title shows it as text.
    buck("1066", {{1, 3}, {1, 1}, {1, 1}});  // a name of digits stays a name
    doe("Doris", {{1, 3}, {1, 1}, {1, 1}});
    FmGenetics w;
    w.show();
    w.Form_Activate();
    w.CmdTestMate_Click();
    choose(w.CmbSire, "1066");
    choose(w.CmbDam, "Doris");
    calculate(w);
    ASSERT_TRUE(w.cmdexcel[0]->isVisible());

    QTemporaryDir dir;
    // The workbook is written under this temporary folder. The `Reset` guard clears the setting
    // afterwards, even on a fatal assertion.
    os::setTempFolder(dir.filePath("tmp"));
    struct Reset {
        ~Reset() { os::setTempFolder(QString()); }
    } reset;
    // Stands in for the system's file opener and records the paths it is asked to open.
    vantor::test::RecordingOpener opener(true);
    QTest::mouseClick(w.cmdexcel[0], Qt::LeftButton);
    // The copy ends from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&opener] { return !opener.opened().isEmpty(); }, 20000));
    ASSERT_EQ(opener.opened().size(), 1);
    const auto sheet = vantor::test::readXlsx(opener.opened().first());
    // Row 1 is the title, row 3 the headers and the data starts at row 4.
    EXPECT_EQ(sheet.text("A1"), "Testmate Results : 1066 and Doris");
    // Sorted on the colour: Any 50%, Black 12.5%, Castor 37.5%.
    const std::pair<const char*, const char*> shares[] = {{"C4", "0.5"}, {"C5", "0.125"}, {"C6", "0.375"}};
    for (const auto& [address, value] : shares) {
        const auto cell = sheet.cells.value(address);
        EXPECT_FALSE(cell.isString) << address;
        EXPECT_EQ(cell.text, value) << address;
        EXPECT_EQ(cell.numberFormat, "0.00%") << address;
    }
    EXPECT_EQ(sheet.text("A5"), "Black");
    EXPECT_TRUE(sheet.cells["A5"].isString);
    EXPECT_TRUE(sheet.cells["B5"].isString);
    EXPECT_TRUE(sheet.cells["C3"].isString);  // the header
}

TEST_F(GeneticsWindow, NoMatingsForTheColourAndEmptyLists)
{
    // The parents carry only the alleles shown first in each gene, so no offspring can be
    // Chocolate.
    buck("Bucky", {{1, 1}, {1, 1}, {1, 1}});
    doe("Doris", {{1, 1}, {1, 1}, {1, 1}});
    FmGenetics w;
    w.Form_Activate();
    w.CmdColour_Click();
    choose(w.CmbColour, "Chocolate");
    msgs.expect("No Matings Found for Colour Selected", ui::vbInformation, "No Match");
    calculate(w);
    // After the message the window stays on the colour panel, with the colour combo unlocked for
    // another choice.
    EXPECT_EQ(state(w), "work colour");
    EXPECT_FALSE(w.CmbColour->property("locked").toBool());
}

TEST_F(GeneticsWindow, ColourViewMergesRowsOfOnePairNotOfOneName)
{
    // aa BB Dd x aa BB Dd: a quarter dd, shared between Blue and Any.
    buck("Bucky", {{3, 3}, {1, 1}, {1, 2}});
    // Two does with the same name but different stock numbers must give two lines, not one merged
    // line of 25%.
    doe("Dora", {{3, 3}, {1, 1}, {1, 2}});
    doe("Dora", {{3, 3}, {1, 1}, {1, 2}});
    FmGenetics w;
    w.Form_Activate();
    w.CmdColour_Click();
    choose(w.CmbColour, "Blue");
    calculate(w);
    const ResultListModel* m = w.resultModel(1);
    EXPECT_EQ(column(m, 1), QStringList({"Dora", "Dora"}));
    EXPECT_EQ(column(m, 3), QStringList({"12.50%", "12.50%"}));
}

TEST_F(GeneticsWindow, BreedFilterIgnoresLetterCaseAsTheBreedListDoes)
{
    buck("Big Buck", {{3, 3}, {1, 1}, {2, 2}}, "Dutch");
    // Breeds spelled in three cases ("Dutch", "dutch", "DUTCH") form one breed entry and one
    // filter.
    buck("Small Buck", {{3, 3}, {1, 1}, {2, 2}}, "dutch");
    buck("Lop Buck", {{3, 3}, {1, 1}, {2, 2}}, "Lop");
    doe("Dora", {{3, 3}, {1, 1}, {2, 2}}, "DUTCH");
    FmGenetics w;
    w.Form_Activate();
    w.CmdColour_Click();
    // The empty entry, one Dutch spelling and Lop. Which spelling is kept is not assumed; it is
    // found case-insensitively below.
    ASSERT_EQ(w.CmbBreed->count(), 3);  // empty entry, one spelling of Dutch, Lop
    // `MatchFixedString` matches without regard to case, so any kept spelling is found.
    const int dutch = w.CmbBreed->findText("dutch", Qt::MatchFixedString);
    ASSERT_GT(dutch, 0);
    w.CmbBreed->setCurrentIndex(dutch);
    choose(w.CmbColour, "Blue");
    calculate(w);
    const ResultListModel* m = w.resultModel(1);
    // Both bucks and the "DUTCH" doe pass, while Lop Buck does not.
    EXPECT_EQ(column(m, 0), QStringList({"Big Buck", "Small Buck"}));
    EXPECT_EQ(column(m, 1), QStringList({"Dora", "Dora"}));
}

TEST_F(GeneticsWindow, HintsUntilResultsAndColumnsFitTheirContent)
{
    buck("Bucky", {{1, 2}, {1, 2}, {1, 2}});
    doe("Doris", {{1, 3}, {1, 2}, {1, 2}});
    FmGenetics w;
    w.Form_Activate();
    // `isVisibleTo` is used because this window is never shown on screen.
    auto shown = [&w](QWidget* x) { return x->isVisibleTo(&w); };
    EXPECT_TRUE(shown(w.LblHint));
    EXPECT_TRUE(w.LblHint->text().contains("choose a Sire and a Dam"));
    w.CmdTestMate_Click();
    EXPECT_FALSE(shown(w.LblHint));
    EXPECT_TRUE(shown(w.LblListHint[0]));
    choose(w.CmbSire, "Bucky");
    choose(w.CmbDam, "Doris");
    w.ChkColOnly->setChecked(false);
    calculate(w);
    EXPECT_FALSE(shown(w.LblListHint[0]));

    // Every text of the list fits its column, and the columns fit the list.
    QTableView* v = w.Lv[0];
    const ResultListModel* m = w.resultModel(0);
    int total = 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        // Each column must be wider than "100.00%" and than each of its texts. The code column (2)
        // is held only to the "100.00%" width, since its texts need not fit in full.
        int widest = v->fontMetrics().horizontalAdvance("100.00%");
        for (int r = 0; r < m->rowCount(); ++r)
            widest = std::max(widest, c == 2 ? 0 : v->fontMetrics().horizontalAdvance(m->text(r, c)));
        EXPECT_GT(v->columnWidth(c), widest) << c;
        total += v->columnWidth(c);
    }
    // The columns together must fit the list's width, so there is no horizontal scrolling.
    EXPECT_LE(total, v->width());

    w.CmdTMCancel_Click(0);
    EXPECT_TRUE(shown(w.LblHint));
    w.CmdColour_Click();
    EXPECT_TRUE(shown(w.LblListHint[1]));
}

TEST_F(GeneticsWindow, NamesStayWholeWhenTheCodeCouldBeWiderThanTheList)
{
    // Each gene has a long symbol no animal carries: the widest code any line
    // could show is far wider than the list, the codes shown are short.
    Definition d = threeGenes();
    // Pre-increments `alleleCount` and writes the new symbol at that slot.
    for (GeneRec& g : d.GeneTable)
        g.Allele[std::size_t(++g.alleleCount)] = QStringLiteral("a-symbol-long-enough-that-no-list-could-show-it-whole");
    MGenes::setDefinition(d);
    buck("Hillside Bracken of Longmeadow", {{3, 3}, {1, 1}, {2, 2}});
    doe("Dora", {{3, 3}, {1, 1}, {2, 2}});
    FmGenetics w;
    w.show();
    w.Form_Activate();
    w.CmdColour_Click();
    choose(w.CmbColour, "Blue");
    calculate(w);
    const ResultListModel* m = w.resultModel(1);
    ASSERT_EQ(m->rowCount(), 1);
    QTableView* v = w.Lv[1];
    // Every column, names included, is wider than its one shown text, so names are not cut short
    // to make room for a possible long code.
    for (int c = 0; c < m->columnCount(); ++c)
        EXPECT_GT(v->columnWidth(c), v->fontMetrics().horizontalAdvance(m->text(0, c))) << c;
    int total = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        total += v->columnWidth(c);
    // The columns still fit within the list's width.
    EXPECT_LE(total, v->width());
}
