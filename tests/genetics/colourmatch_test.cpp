/*
 * Checks the colour-match dialog and the colour list window against a small two-gene definition
 * that each test starts from. SetUp clears the app state, installs a definition with two colour
 * names, two coat type names and only a blank pattern name, switches genetics on and seeds the
 * text to be matched. The dialog tests pick entries through the combo boxes, press OK or Cancel,
 * and read the answer back from geneticsState(). The list test shows the window and clicks the
 * column headings with the mouse to check sorting. TearDown installs an empty definition so that
 * no later test sees this one.
 */
#include "GeneticsFixture.h"

#include "foundation/AppState.h"
#include "genetics/FmColourMatch.h"
#include "genetics/FmListColours.h"
#include "genetics/MGenes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantor;
using namespace vantor::genetics;
using namespace vantor::genetics::test;

namespace {

class ColourMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppState();
        Definition d;
        d.GeneTable = {gene(1, "A", {"A", "a"}), gene(2, "B", {"B", "b"})};
        // Index 0 of each name list is blank; the dialog lists only the named entries, sorted, so
        // "Black" comes before "White".
        d.ColourNames = {"", "White", "Black"};
        // With only the blank pattern name there is no pattern to pick, and the pattern combo and
        // its label stay hidden.
        d.PatternNames = {""};
        d.CoatTypeNames = {"", "Rex", "Normal"};
        MGenes::setDefinition(d);
        app().GeneticsOn = true;
        app().GeneticsLoaded = true;
        // A fresh GeneticsState each time, so no earlier test's answer or save flag carries over.
        geneticsState() = GeneticsState{};
        geneticsState().MatchColourText = "Jet";
    }
    void TearDown() override { MGenes::setDefinition(Definition{}); }
    // findText gives -1 for text not in the list, which leaves the combo with nothing chosen.
    static void choose(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }
};

}  // namespace

TEST_F(ColourMatch, ListsSortedAndOnlyTheKindsTheFileHas)
{
    FmColourMatch w;
    EXPECT_EQ(w.LblColour->text(), "Jet");
    ASSERT_EQ(w.CmbGColour->count(), 2);
    EXPECT_EQ(w.CmbGColour->itemText(0), "Black");
    // Nothing is chosen until the user picks.
    EXPECT_EQ(w.CmbGColour->currentIndex(), -1);
    EXPECT_FALSE(w.CmbGPattern->isVisibleTo(&w));
    EXPECT_FALSE(w.LblGPattern->isVisibleTo(&w));
    EXPECT_TRUE(w.CmbGCoatType->isVisibleTo(&w));
    EXPECT_TRUE(w.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(ColourMatch, Answers)
{
    struct Case {
        const char* colour;
        const char* coat;
        bool save;
        QString expected;
    };
    const Case cases[] = {
        {"Black", "Rex", true, "Black  Rex"},  // no pattern list: two blanks remain
        {"Black", nullptr, false, "Black"},
        {nullptr, "Rex", true, "Rex"},
        {nullptr, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Reset before each case so that the later check of SaveColourMatch against c.save proves
        // the dialog wrote it.
        geneticsState().SaveColourMatch = false;
        FmColourMatch w;
        if (c.colour)
            choose(w.CmbGColour, c.colour);
        if (c.coat)
            choose(w.CmbGCoatType, c.coat);
        w.ChkColMatch->setChecked(c.save);
        // The OK handler is called directly; the answer is written before the dialog is accepted.
        w.CmdOk_Click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(geneticsState().MatchColourText, c.expected);
        EXPECT_EQ(geneticsState().SaveColourMatch, c.save);
    }
}

TEST_F(ColourMatch, CancelAndEscapeAnswerNothing)
{
    for (bool escape : {false, true}) {
        // Reset on each round, because the round before has cleared it.
        geneticsState().MatchColourText = "Jet";
        FmColourMatch w;
        choose(w.CmbGColour, "Black");
        // reject() is what Esc does to a QDialog.
        escape ? w.reject() : w.CmdCancel_Click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(geneticsState().MatchColourText, "");
        EXPECT_FALSE(geneticsState().SaveColourMatch);
    }
}

TEST_F(ColourMatch, ColourListShowsEveryCombinedColourWithItsCode)
{
    Definition d = MGenes::def();
    // Rows are sorted by name, so Zebra is the last row. Its pairs (1,0) and (2,2) are spelled "A
    // _ bb", and "_" stands for an allele that is not there.
    d.Colours = {colour("Zebra", {{1, 0}, {2, 2}}), colour("Any", {}), colour("A much longer colour name here", {{2, 2}})};
    MGenes::setDefinition(d);
    // The title uses the configured spelling, but the column heading keeps "Colour".
    app().ColourTerm = "Color";
    FmListColours w;
    EXPECT_EQ(w.windowTitle(), "Possible Colors in Database (Total 3)");
    EXPECT_EQ(w.lv->headerItem()->text(0), "Colour");
    ASSERT_EQ(w.lv->topLevelItemCount(), 3);
    EXPECT_EQ(w.lv->topLevelItem(0)->text(0), "A much longer colour name here");
    EXPECT_EQ(w.lv->topLevelItem(1)->text(1), "_ _ _ _");
    EXPECT_EQ(w.lv->topLevelItem(2)->text(1), "A _ bb");
    EXPECT_GT(w.lv->columnWidth(0), w.lv->columnWidth(1));

    // A click on a heading, as the mouse gives it.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHeaderView* header = w.lv->header();
    // Clicks the middle of the given heading, in header viewport coordinates.
    auto clickHeading = [header](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    auto column = [&w](int c) {
        QStringList out;
        for (int i = 0; i < w.lv->topLevelItemCount(); ++i)
            out << w.lv->topLevelItem(i)->text(c);
        return out;
    };
    QStringList byCode = column(1);
    std::sort(byCode.begin(), byCode.end());
    // Without this check, a list that already started in code order would pass the sort test
    // without sorting anything.
    ASSERT_NE(column(1), byCode) << "the list starts in the order of the names";
    clickHeading(1);
    EXPECT_EQ(column(1), byCode);
    EXPECT_EQ(column(1).first(), "A _ bb");
    clickHeading(1);  // always ascending
    EXPECT_EQ(column(1), byCode);
    clickHeading(0);
    EXPECT_EQ(column(0), (QStringList{"A much longer colour name here", "Any", "Zebra"}));
}
