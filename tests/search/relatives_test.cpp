// The relatives tab: siblings, half siblings and offspring with Null and -1
// parents, the short pedigree, the filters and the Show choice.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "search/Relatives.h"
#include "search/RelativesPanel.h"
#include "support/DataFixture.h"
#include "support/ScriptedServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vantor::search {
namespace {

// The terms are set before Apply_Terminology so that the labels, the Show list and the box texts
// such as " Sire (Buck)" use them.
class RelativesTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        openStockData();
        AppState& a = app();
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.SireTerm = "Sire";
        a.DamTerm = "Dam";
        a.IdLabel1 = "Ring No";
        a.IdLabel2 = "Tattoo";
        a.WeightUnit = "lbs";
        a.DateFormat = "dd/MM/yyyy";
        a.StartupDone = true;
        panel.Apply_Terminology();
    }
    // Sire and Dam are always written, and an empty QVariant stores a null parent. The given name
    // overrides any Name in more.
    long animal(const QString& name, const QVariant& sire = {}, const QVariant& dam = {}, QVariantMap more = {})
    {
        more.insert("Name", name);
        more.insert("Sire", sire);
        more.insert("Dam", dam);
        return addAnimal(more);
    }
    // Reads the loaded data, not the screen. List 0 holds the full siblings, 1 the half siblings
    // and 2 the offspring.
    QStringList names(int list)
    {
        QStringList out;
        for (const RelativeRec& r : panel.Data().lists[std::size_t(list)])
            out << r.Name;
        return out;
    }
    // Reads what the tree shows, which follows the filters and the sort order, unlike names().
    QStringList shown(int list, int column = 0)
    {
        QStringList out;
        QTreeWidget* lv = panel.lvrels[list];
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(column);
        return out;
    }
    // Selecting by text alone does not run the handler, so the handler is called as a user's
    // choice would call it.
    void show(const QString& choice)
    {
        panel.cmbbrshow->setCurrentIndex(panel.cmbbrshow->findText(choice));
        panel.cmbbrshow_Click();
    }
    RelativesPanel panel;
};

TEST_F(RelativesTest, BothParentsUnknownStillListsOffspring)
{
    test::ScriptedWindowLauncher launcher;
    const long me = animal("Me", {}, {}, {{"Sex", "Buck"}});
    // Two null parents do not make Me and Other siblings.
    animal("Other");  // also without parents: no sibling of mine
    animal("Kid b", qlonglong(me));
    animal("kid a", qlonglong(me));
    animal("Not mine", {}, qlonglong(me));  // names me as dam: a buck's offspring go by Sire
    panel.Load_Relatives(me);
    EXPECT_TRUE(names(0).isEmpty());
    EXPECT_TRUE(names(1).isEmpty());
    EXPECT_EQ(names(2), (QStringList{"kid a", "Kid b"}));
    // Every pedigree box is blank; the click on an empty box that follows must open no summary.
    for (QLabel* box : panel.lblbrrel) {
        EXPECT_EQ(box->text(), " ");
        box->setProperty("unused", true);
    }
    panel.lblbrrel_Click(0);
    EXPECT_TRUE(launcher.launched().isEmpty());
}

TEST_F(RelativesTest, SireOnlyAndDamMinusOne)
{
    const long gs = animal("Grandsire", {}, {}, {{"Sex", "Buck"}});
    const long gd = animal("Granddam", {}, {}, {{"Sex", "Doe"}});
    const long sire = animal("Sire", qlonglong(gs), qlonglong(gd), {{"Sex", "Buck"}});
    const long dam = animal("Dam", {}, {}, {{"Sex", "Doe"}});
    // A dam of -1 counts as unknown, like a null: Me gets no full siblings.
    const long me = animal("Me", qlonglong(sire), -1, {{"Sex", "Doe"}});
    animal("Half with dam", qlonglong(sire), qlonglong(dam));
    animal("Half unknown dam", qlonglong(sire));
    animal("Kid", {}, qlonglong(me));
    panel.Load_Relatives(me);
    EXPECT_TRUE(names(0).isEmpty());
    // The half siblings through the sire take in those with a known dam and those with a null dam,
    // in name order.
    EXPECT_EQ(names(1), (QStringList{"Half unknown dam", "Half with dam"}));  // never Me
    EXPECT_EQ(names(2), QStringList{"Kid"});
    // With Show left at Sex, each filled box gives the animal's sex in brackets.
    EXPECT_EQ(panel.lblbrrel[0]->text(), " Sire (Buck)");
    EXPECT_EQ(panel.lblbrrel[2]->text(), " Grandsire (Buck)");
    EXPECT_EQ(panel.lblbrrel[3]->text(), " Granddam (Doe)");
    EXPECT_EQ(panel.lblbrrel[1]->text(), " ");
    EXPECT_EQ(panel.lblbrrel[4]->text(), " ");

    test::ScriptedWindowLauncher launcher;
    long summary = 0;
    launcher.onShow("fmStockenq", [&](QDialog*) {
        summary = app().CurrentStockNo;
        return 0;
    });
    // Clicking box 2 opens the summary of the animal in it, the grandsire.
    panel.lblbrrel_Click(2);
    EXPECT_EQ(summary, gs);
    // Row 1 of the name-sorted half list is "Half with dam"; clicking it leaves that animal as
    // CurrentStockNo.
    panel.lvrels[1]->setCurrentItem(panel.lvrels[1]->topLevelItem(1));
    panel.lvrels_Click(1);
    EXPECT_EQ(app().CurrentStockNo, db->scalar("SELECT \"Number\" FROM Stock WHERE Name = 'Half with dam'").toLongLong());
}

TEST_F(RelativesTest, FullSiblingsAndFilters)
{
    const long s = animal("S", {}, {}, {{"Sex", "Buck"}});
    const long d = animal("D", {}, {}, {{"Sex", "Doe"}});
    const long me = animal("Me", qlonglong(s), qlonglong(d));
    animal("Zed", qlonglong(s), qlonglong(d), {{"Sex", "Buck"}, {"Archive", "Yes"}});
    animal("Amy", qlonglong(s), qlonglong(d), {{"Sex", "Doe"}, {"Archive", ""}});
    animal("Nosex", qlonglong(s), qlonglong(d), {{"Sex", ""}});
    panel.Load_Relatives(me);
    EXPECT_EQ(names(0), (QStringList{"Amy", "Nosex", "Zed"}));
    // Archive "Yes" is hidden by default, while an empty Archive counts as not archived.
    EXPECT_EQ(shown(0), (QStringList{"Amy", "Nosex"}));  // archived hidden, empty archive shown

    panel.chkbrarchive->setChecked(true);
    panel.chkbrarchive_Click();
    EXPECT_EQ(shown(0), (QStringList{"Amy", "Nosex", "Zed"}));
    // Choice 1 shows only bucks and choice 2 only does. Nosex, with an empty sex, matches neither.
    panel.optbrsex[1]->setChecked(true);
    panel.optbrsex_Click(1);
    EXPECT_EQ(shown(0), QStringList{"Zed"});
    panel.optbrsex[2]->setChecked(true);
    panel.optbrsex_Click(2);
    EXPECT_EQ(shown(0), QStringList{"Amy"});

    // A new animal shown resets the filters.
    panel.Load_Relatives(me);
    EXPECT_FALSE(panel.chkbrarchive->isChecked());
    EXPECT_TRUE(panel.optbrsex[0]->isChecked());
    EXPECT_EQ(panel.cmbbrshow->currentText(), "Sex");

    // The list already stands in name order, so the first click leaves Amy first; the second
    // reverses it.
    panel.lvrels_ColumnClick(0, 0);
    EXPECT_EQ(shown(0), (QStringList{"Amy", "Nosex"}));
    panel.lvrels_ColumnClick(0, 0);
    EXPECT_EQ(shown(0), (QStringList{"Nosex", "Amy"}));
    panel.Load_Relatives(me);  // the order lasts through a refill
    EXPECT_EQ(shown(0), (QStringList{"Nosex", "Amy"}));
}

TEST_F(RelativesTest, ShowChoiceDetails)
{
    const long s = animal("S", {}, {}, {{"Sex", "Buck"}, {"Weight", 3.5}, {"Id2", "T-7"}, {"GenoType", "Aa Bb"}});
    const long me = animal("Me", qlonglong(s));
    animal("Light", qlonglong(s), {}, {{"DOB", "2005-02-01"}});
    animal("Heavy", qlonglong(s), {}, {{"Weight", 3.5}, {"Id2", "T-9"}});
    panel.Load_Relatives(me);

    show("Weight");
    // Heavy comes before Light by name. Heavy's 3.5 gives "3.50 lbs", and Light, with no weight,
    // gives the bare unit.
    EXPECT_EQ(shown(1, 1), (QStringList{"3.50 lbs", "lbs"}));
    EXPECT_EQ(panel.lvrels[1]->headerItem()->text(1), "Weight");
    EXPECT_EQ(panel.lblbrrel[0]->text(), " S (3.50 lbs)");

    show("Date of Birth");
    // Birth dates in the rows use the locale's short format; a missing date gives an empty text.
    EXPECT_EQ(shown(1, 1), (QStringList{"", QLocale().toString(QDate(2005, 2, 1), QLocale::ShortFormat)}));
    show("Tattoo");
    // The Tattoo choice shows Id2, the field IdLabel2 names.
    EXPECT_EQ(shown(1, 1), (QStringList{"T-9", ""}));
    EXPECT_EQ(panel.lblbrrel[0]->text(), " S (T-7)");
    show("Genotype");
    EXPECT_EQ(panel.lblbrrel[0]->text(), " S (Aa Bb)");
}

// Each text of a relative's row and of a pedigree box comes from its own
// column: every column holds a value of its own.
TEST_F(RelativesTest, EveryTextFromItsOwnColumn)
{
    // Every field of the sire holds its own value, so a text read from the wrong column would
    // show.
    const QVariantMap sireFields{{"Sex", "Buck"},      {"RingNo", "R-1"},    {"Id2", "T-1"},        {"Id3", "X-1"},
                                 {"Type", "Rex"},      {"Colour", "Black"},  {"Breeder", "Hill"},   {"Status", "Stud"},
                                 {"Archive", "Yes"},   {"DOB", "2003-04-05"}, {"DOD", "2009-01-01"}, {"GenoType", "aa"},
                                 {"Weight", 4.25},     {"Health", "Fine"},   {"Notes", "Calm"},     {"BestAward", "BOB"}};
    const long s = animal("Sire", {}, {}, sireFields);
    const long me = animal("Me", qlonglong(s));
    QVariantMap halfFields = sireFields;
    halfFields["Sex"] = "Doe";
    halfFields["RingNo"] = "R-2";
    halfFields["Id2"] = "T-2";
    halfFields["Id3"] = "X-2";
    halfFields["Type"] = "Lop";
    halfFields["Colour"] = "Blue";
    halfFields["Breeder"] = "Dale";
    halfFields["Archive"] = "No";
    halfFields["DOB"] = "2006-07-08";
    halfFields["GenoType"] = "Aa";
    halfFields["Weight"] = 2.5;
    halfFields["BestAward"] = "BIS";
    const long half = animal("Half", qlonglong(s), {}, halfFields);
    panel.Load_Relatives(me);

    // pedigree[0] is the sire's box, and the single half sibling is the only row of list 1.
    const RelativeRec& box = panel.Data().pedigree[0];
    ASSERT_EQ(panel.Data().lists[1].size(), 1u);
    const RelativeRec& row = panel.Data().lists[1][0];
    // The expected texts follow the test's locale. The box writes its birth date with DateFormat
    // (05/04/2003) and its weight with the locale's decimal point. The row writes its date in the
    // locale's short format and its weight with a fixed point.
    const QLocale locale;
    const struct {
        const char* what;
        QString got, wanted;
    } cases[] = {
        {"box number", box.Number, QString::number(s)},
        {"box name", box.Name, "Sire"},
        {"box sex", box.Sex, "Buck"},
        {"box ring", box.RingNo, "R-1"},
        {"box id2", box.Id2, "T-1"},
        {"box id3", box.Id3, "X-1"},
        {"box breed", box.Type, "Rex"},
        {"box colour", box.Colour, "Black"},
        {"box breeder", box.Breeder, "Hill"},
        {"box archive (left empty)", box.Archive, ""},
        {"box birth", box.DOB, "05/04/2003"},
        {"box genotype", box.GenoType, "aa"},
        {"box weight", box.WeightText, "4" + locale.decimalPoint() + "25 lbs"},
        {"box award", box.BestAward, "BOB"},
        {"row number", row.Number, QString::number(half)},
        {"row name", row.Name, "Half"},
        {"row sex", row.Sex, "Doe"},
        {"row ring", row.RingNo, "R-2"},
        {"row id2", row.Id2, "T-2"},
        {"row id3", row.Id3, "X-2"},
        {"row breed", row.Type, "Lop"},
        {"row colour", row.Colour, "Blue"},
        {"row breeder", row.Breeder, "Dale"},
        {"row archive", row.Archive, "No"},
        {"row birth", row.DOB, locale.toString(QDate(2006, 7, 8), QLocale::ShortFormat)},
        {"row genotype", row.GenoType, "Aa"},
        {"row weight", row.WeightText, "2.50 lbs"},
        {"row award", row.BestAward, "BIS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.wanted) << c.what;
}

// Weights written once are kept from load to load; a change of the unit
// or of the default locale writes them anew.
TEST_F(RelativesTest, KeptWeightsFollowTheUnitAndTheLocale)
{
    // The default locale is saved so that it can be restored at the end.
    const QLocale before;
    const long s = animal("Sire", {}, {}, {{"Sex", "Buck"}, {"Weight", 4.25}});
    const long me = animal("Me", qlonglong(s));
    animal("Half", qlonglong(s), {}, {{"Weight", 2.5}});
    const auto weights = [&] {
        panel.Load_Relatives(me);
        return QStringList{panel.Data().pedigree[0].WeightText, panel.Data().lists[1].at(0).WeightText};
    };
    // Under the C locale, the box and the row both write 4.25 and 2.50 with a point.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(weights(), (QStringList{"4.25 lbs", "2.50 lbs"}));
    // A new unit rewrites the weight texts kept from the earlier load.
    app().WeightUnit = "kg";
    EXPECT_EQ(weights(), (QStringList{"4.25 kg", "2.50 kg"}));
    // A German default gives the box "4,25", while the row keeps its point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(weights(), (QStringList{"4,25 kg", "2.50 kg"})) << "the rows keep the form ###0.00";
    QLocale::setDefault(before);
}

// The sire's and dam's boxes give their names for the record's parent
// lists, an empty one too, and nothing for an animal in no such box.
TEST_F(RelativesTest, ParentNameFromTheLoadedBoxes)
{
    const long s = animal("Old Sire", {}, {}, {{"Sex", "Buck"}});
    // An animal with an empty name gives "", not nullopt, as the first case of the next lines
    // shows.
    const long d = animal("", {}, {}, {{"Sex", "Doe"}});
    const long grand = animal("Grandsire", {}, {}, {{"Sex", "Buck"}});
    // The grandsire becomes the sire's sire only after the sire exists.
    db->exec("UPDATE Stock SET Sire = ?1 WHERE \"Number\" = ?2", {qlonglong(grand), qlonglong(s)});
    const long me = animal("Me", qlonglong(s), qlonglong(d));
    // Before any load there are no boxes to answer from.
    EXPECT_EQ(panel.Parent_Name(s), std::nullopt) << "nothing loaded yet";
    panel.Load_Relatives(me);
    EXPECT_EQ(panel.Parent_Name(s), std::optional<QString>("Old Sire"));
    EXPECT_EQ(panel.Parent_Name(d), std::optional<QString>(""));
    EXPECT_EQ(panel.Parent_Name(grand), std::nullopt) << "a grandparent is no parent";
    EXPECT_EQ(panel.Parent_Name(me), std::nullopt);
    EXPECT_EQ(panel.Parent_Name(0), std::nullopt);
}

TEST_F(RelativesTest, ListColumnsFitTheirTextsWhenInView)
{
    const long s = animal("S", {}, {}, {{"Sex", "Buck"}});
    const long me = animal("Me", qlonglong(s));
    const QString longName = "Champion Long-Eared Silver Fox of Hillside Farm";
    animal(longName, qlonglong(s));
    panel.resize(panel.size());
    panel.Setup_Relatives_Columns();
    panel.Load_Relatives(me);  // loaded out of sight, as the record display does
    panel.show();
    QTreeWidget* half = panel.lvrels[1];
    // Once the panel is in view, the name column of the half list is at least as wide as the long
    // name.
    EXPECT_GE(half->header()->sectionSize(0), QFontMetrics(half->font()).horizontalAdvance(longName));
    // An empty list keeps its share of the width.
    QTreeWidget* full = panel.lvrels[0];
    // Column 0 of the empty full-sibling list keeps 55% of the list's width.
    EXPECT_EQ(full->header()->sectionSize(0), int(full->width() * 0.55));

    // In view, a redraw is measured at once: the detail column takes the widest weight text.
    db->exec("UPDATE Stock SET Weight = 12345.5 WHERE Name = ?", {longName});
    panel.Load_Relatives(me);
    show("Weight");
    EXPECT_GE(half->header()->sectionSize(1), QFontMetrics(half->font()).horizontalAdvance("12345.50 lbs"));
    panel.hide();
}

TEST_F(RelativesTest, OnAPageOutOfViewFilledWhenThePageComesForward)
{
    const long s = animal("S", {}, {}, {{"Sex", "Buck"}});
    const long d = animal("D", {}, {}, {{"Sex", "Doe"}});
    const long first = animal("First", qlonglong(s), qlonglong(d));
    const long second = animal("Second", qlonglong(s), qlonglong(d));
    animal("Third", qlonglong(s), qlonglong(d));
    animal("Half", qlonglong(s));

    // The panel is placed on the second tab, so the loads below happen while it is out of view.
    QTabWidget tabs;
    tabs.addTab(new QWidget, "Details");
    auto* page = new RelativesPanel;
    tabs.addTab(page, "Breeding");
    tabs.show();
    const auto listed = [page](int list) {
        QStringList out;
        for (int i = 0; i < page->lvrels[list]->topLevelItemCount(); ++i)
            out << page->lvrels[list]->topLevelItem(i)->text(0);
        return out;
    };

    // Brought forward, the page shows the last animal loaded behind it.
    page->Load_Relatives(first);
    page->Load_Relatives(second);
    tabs.setCurrentIndex(1);
    // Second was loaded last, so its full siblings are First and Third.
    EXPECT_EQ(listed(0), (QStringList{"First", "Third"}));
    EXPECT_EQ(listed(1), QStringList{"Half"});
    EXPECT_EQ(page->lblbrrel[0]->text(), " S (Buck)");

    // A litter-mate in view: the half siblings are the same rows, the list
    // is left as a new fill would leave it, nothing chosen.
    page->lvrels[1]->setCurrentItem(page->lvrels[1]->topLevelItem(0));
    page->Load_Relatives(first);
    EXPECT_EQ(listed(0), (QStringList{"Second", "Third"}));
    EXPECT_EQ(listed(1), QStringList{"Half"});
    EXPECT_EQ(page->lvrels[1]->currentItem(), nullptr);
    EXPECT_TRUE(page->lvrels[1]->selectedItems().isEmpty());

    // Behind the Details page again, the next animal (one with offspring
    // and no parents) reaches the boxes and lists when they come forward.
    tabs.setCurrentIndex(0);
    // s has no parents, so the boxes are blank and the full list is empty; its four offspring come
    // in name order.
    page->Load_Relatives(s);
    tabs.setCurrentIndex(1);
    EXPECT_EQ(listed(0), QStringList{});
    EXPECT_EQ(listed(2), (QStringList{"First", "Half", "Second", "Third"}));
    EXPECT_EQ(page->lblbrrel[0]->text(), " ");
}

TEST_F(RelativesTest, ShowListRebuiltOnceEachAndNothingBeforeALoad)
{
    // Applied twice more, the Show list keeps one entry for each choice, in alphabetical order,
    // using "Ring No" and "Tattoo" from the terms.
    panel.Apply_Terminology();
    panel.Apply_Terminology();
    QStringList items;
    for (int i = 0; i < panel.cmbbrshow->count(); ++i)
        items << panel.cmbbrshow->itemText(i);
    EXPECT_EQ(items, (QStringList{"Best Award", "Breed", "Breeder", "Colour", "Date of Birth", "Genotype", "Ring No",
                                  "Sex", "Tattoo", "Weight"}));
    show("Breed");  // nothing loaded yet: nothing to redraw, the window stays usable
    EXPECT_FALSE(panel.Loaded());
    EXPECT_EQ(panel.lblbrrel[0]->text(), " ");
}

// The record shown by the Stock control gives the subject without a second
// read; what it shows while an edit is pending, or another animal, does not.
TEST_F(RelativesTest, ShownRecordGivesTheSameRelativesAsAReadByNumber)
{
    // The Stock holding is bound to the test database so that its recordset can stand on a record,
    // as the Stock control does.
    DataHolding::bind(data().Stock, db);
    const long sire = animal("Sire", {}, {}, {{"Sex", "Buck"}});
    const long dam = animal("Dam", {}, {}, {{"Sex", "Doe"}});
    const long me = animal("Me", qlonglong(sire), qlonglong(dam), {{"Sex", "Buck"}});
    animal("Full", qlonglong(sire), qlonglong(dam));
    animal("Half", qlonglong(sire));
    animal("Kid", qlonglong(me));
    // Other's sire field holds Dam's number.
    const long other = animal("Other", qlonglong(dam), {});
    db::Recordset& rs = data().Stock.recordset();
    // The NumberKey index lets seek find an animal by its number.
    rs.setIndex("NumberKey");
    const auto same = [this](long number) {
        panel.Load_Relatives(number);
        const RelativesData read = Read_Relatives(*db, number);
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(panel.Data().lists[k].size(), read.lists[k].size());
            for (std::size_t i = 0; i < read.lists[k].size(); ++i)
                EXPECT_EQ(panel.Data().lists[k][i].Name, read.lists[k][i].Name);
        }
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(panel.Data().pedigree[i].Name, read.pedigree[i].Name);
    };
    rs.seek("=", qlonglong(me));
    same(me);
    EXPECT_EQ(names(0), QStringList{"Full"});
    EXPECT_EQ(names(2), QStringList{"Kid"});
    // The recordset stands on Me, so loading Other must read Other itself.
    same(other);  // the control stands on another animal
    // An edit not yet saved moves nobody's relatives.
    rs.edit();
    rs.setField("Sire", QVariant());
    rs.setField("Sex", "Doe");
    same(me);
    EXPECT_EQ(names(0), QStringList{"Full"});
    EXPECT_EQ(names(2), QStringList{"Kid"});
    // The pending edit is dropped so that the fixture's teardown meets no edit in progress.
    rs.cancelUpdate();
}

}  // namespace
}  // namespace vantor::search
