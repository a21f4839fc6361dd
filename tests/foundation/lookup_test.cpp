// Look-ups of the shared module on a fresh livestock database: names by
// number, an animal as display texts, award points, the distinct awards and
// judges, the current stock pick list, default images and the per-type
// pedigree and image options.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"

#include <QComboBox>
#include <QListWidget>
#include <QVariantMap>
#include <QLocale>
#include <gtest/gtest.h>

namespace vantor::MStock {
namespace {

// The template database opened and bound as the main window binds it.
class LookupTest : public test::StockDataTest {
protected:
    // Runs before each test and resets the shared application state, so flags one test sets
    // (PointsOn, PointsName, ColourTerm, StartupDone) cannot reach the next. Start-up is marked
    // done so the look-ups query the database.
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        a.StartupDone = true;
        a.CurrentDatabase = QStringLiteral("Rabbits");
        a.OptionsSection = QStringLiteral("Rabbits\\Options");
        a.DateFormat = QStringLiteral("dd/MM/yyyy");
        a.EmptyDateMask = QStringLiteral("__/__/____");
        a.WeightUnit = QStringLiteral("lbs");
        // Deleting the options section makes every default-setting test below start with nothing
        // stored.
        settings::DeleteSetting(a.AppRegName, a.OptionsSection);
        DataHolding& d = data();
        // Binds the awards, parent, utility, image and stock controls to the freshly opened
        // template copy before any look-up runs.
        openStockData({&d.Awards, &d.Parent, &d.StockUtil, &d.dbImages, &d.Stock});
    }
    // Inserts one award row for an animal. A null QVariant stores NULL, which the tests use for
    // missing dates, awards, judges and stars.
    void addAward(long number, const QVariant& award, const QVariant& judge, const QVariant& ccStars,
                  const QVariant& date = QVariant())
    {
        db->exec("INSERT INTO Awards (\"Number\", \"Date\", Award, Judge, CCStars) VALUES (?, ?, ?, ?, ?)",
                 {qint64(number), date, award, judge, ccStars});
    }
    // Collects the item texts in order, so one assertion checks both which entries appear and how
    // they are sorted.
    static QStringList items(const QComboBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }
};

// Numbers 0 and -1 both give empty text. A positive number with no matching row gives "Not Found".
// Once StartupDone is cleared, every number gives empty text, found or not.
TEST_F(LookupTest, StockNameByNumber)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const long blank = addAnimal({{"Name", ""}});
    EXPECT_EQ(Get_Stock_Name(rex), "Rex");
    EXPECT_EQ(Get_Stock_Name(blank), "");
    EXPECT_EQ(Get_Stock_Name(0), "");   // no parent
    EXPECT_EQ(Get_Stock_Name(-1), "");  // ancestor created without parents
    EXPECT_EQ(Get_Stock_Name(rex + 100), "Not Found");

    // During start-up the database is not asked at all.
    app().StartupDone = false;
    EXPECT_EQ(Get_Stock_Name(rex), "");
    EXPECT_EQ(Get_Stock_Name(rex + 100), "");
}

TEST_F(LookupTest, StockNameWhileTheDatabaseOpensAndAfterItCloses)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    // The controls are bound before StockDatabase is set.
    data().StockDatabase.reset();
    // The name still comes back after StockDatabase is cleared, so this look-up reads through the
    // bound controls. It gives empty text only after releaseAll.
    EXPECT_EQ(Get_Stock_Name(rex), "Rex");
    data().releaseAll();
    EXPECT_EQ(Get_Stock_Name(rex), "");
}

// A failed read returns false and also clears fields left from an earlier read. Texts become empty
// and both parents become -1, the same value a null parent gets on a successful read.
TEST_F(LookupTest, ReadStockRecordOfMissingAnimalResetsEverything)
{
    StockRecordText rec;
    rec.name = "left over";
    rec.pointsText = "9 Points";
    rec.sire = 12;
    rec.dam = 13;
    EXPECT_FALSE(Read_Stock_Record(999, rec));
    EXPECT_TRUE(rec.name.isEmpty());
    EXPECT_TRUE(rec.pointsText.isEmpty());
    EXPECT_EQ(rec.sire, -1);
    EXPECT_EQ(rec.dam, -1);
}

TEST_F(LookupTest, ReadStockRecordGivesDisplayTexts)
{
    const long n = addAnimal({{"Name", "Rex"},
                              {"RingNo", "R1"},
                              {"Id2", "T2"},
                              {"Id3", "M3"},
                              {"Sex", "Buck"},
                              {"Type", "Rex"},
                              {"Colour", "Black"},
                              {"Breeder", "Smith"},
                              {"GenoType", "aa Bb"},
                              {"Weight", 12.5},
                              {"DOB", "2003-12-25"},
                              {"DOD", QVariant()},
                              {"Sire", QVariant()},
                              {"Dam", 7},
                              {"BestAward", "BIS"}});
    // The stored ISO date 2003-12-25 becomes 25/12/2003 through DateFormat. Weight gets two
    // decimals and the WeightUnit. A null DOD is empty, a null Sire becomes -1, and "Type" lands
    // in rec.breed. Points text stays empty because PointsOn is off.
    StockRecordText rec;
    ASSERT_TRUE(Read_Stock_Record(n, rec));
    EXPECT_EQ(rec.name, "Rex");
    EXPECT_EQ(rec.ringNo, "R1");
    EXPECT_EQ(rec.id2, "T2");
    EXPECT_EQ(rec.id3, "M3");
    EXPECT_EQ(rec.sex, "Buck");
    EXPECT_EQ(rec.breed, "Rex");
    EXPECT_EQ(rec.colour, "Black");
    EXPECT_EQ(rec.breeder, "Smith");
    EXPECT_EQ(rec.genotype, "aa Bb");
    EXPECT_EQ(rec.weightText, "12.50 lbs");
    EXPECT_EQ(rec.dob, "25/12/2003");
    EXPECT_EQ(rec.dod, "");
    EXPECT_EQ(rec.sire, -1);
    EXPECT_EQ(rec.dam, 7);
    EXPECT_EQ(rec.bestAward, "BIS");
    EXPECT_EQ(rec.pointsText, "");
}

TEST_F(LookupTest, ReadStockRecordWeightAndPoints)
{
    const long none = addAnimal({{"Name", "A"}, {"Weight", QVariant()}});
    const long zero = addAnimal({{"Name", "B"}, {"Weight", 0.0}, {"Sire", 0}});
    const long heavy = addAnimal({{"Name", "C"}, {"Weight", 1234.567}});
    // Once points are on, these two rows add up to 3 + 2 = 5. The number at the start of "2 stars"
    // is what counts.
    addAward(heavy, "CC", "Jones", "3");
    addAward(heavy, "CC", "Jones", "2 stars");
    StockRecordText rec;
    ASSERT_TRUE(Read_Stock_Record(none, rec));
    EXPECT_EQ(rec.weightText, "");
    ASSERT_TRUE(Read_Stock_Record(zero, rec));
    EXPECT_EQ(rec.weightText, "");
    // Unlike a null parent, a stored 0 is not turned into -1.
    EXPECT_EQ(rec.sire, 0);  // a stored 0 is passed on as it is

    // Points system off: no points text even with stars.
    ASSERT_TRUE(Read_Stock_Record(heavy, rec));
    EXPECT_EQ(rec.weightText, "1234.57 lbs");
    EXPECT_EQ(rec.pointsText, "");
    // The default locale's decimal point and digits, never a group separator.
    const QLocale before;
    // The Arabic expectation is built from that locale's own formatting with its group separator
    // removed. The test therefore follows the locale's digits without spelling them out.
    for (const auto& [locale, text] : {std::pair{QLocale(QLocale::German, QLocale::Germany), QString("1234,57 lbs")},
                                       {QLocale(QLocale::Arabic, QLocale::Egypt),
                                        QLocale(QLocale::Arabic, QLocale::Egypt).toString(1234.567, 'f', 2)
                                                .remove(QLocale(QLocale::Arabic, QLocale::Egypt).groupSeparator()) +
                                            " lbs"}}) {
        QLocale::setDefault(locale);
        ASSERT_TRUE(Read_Stock_Record(heavy, rec));
        EXPECT_EQ(rec.weightText, text) << qPrintable(locale.name());
    }
    // The default locale is process-wide. Restoring it keeps the "1234.57 lbs" expectations here
    // and in later tests valid.
    QLocale::setDefault(before);
    ASSERT_TRUE(Read_Stock_Record(heavy, rec));
    EXPECT_EQ(rec.weightText, "1234.57 lbs");

    // With points on, the text is the total, a space and PointsName, so 3 + 2 gives "5 Stars". A
    // total of 0 still gives empty text.
    app().PointsOn = true;
    app().PointsName = "Stars";
    ASSERT_TRUE(Read_Stock_Record(heavy, rec));
    EXPECT_EQ(rec.pointsText, "5 Stars");
    ASSERT_TRUE(Read_Stock_Record(none, rec));
    EXPECT_EQ(rec.pointsText, "");  // total 0
}

TEST_F(LookupTest, TotalAwardPointsCountsOnlyThisAnimal)
{
    const long a = addAnimal({{"Name", "A"}});
    const long b = addAnimal({{"Name", "B"}});
    const long c = addAnimal({{"Name", "C"}});
    addAward(a, "CC", "J", "2", "2004-01-01");
    addAward(a, "CC", "J", " 3 stars", QVariant());  // Null date still counts
    addAward(a, "CC", "J", QVariant());
    addAward(a, "CC", "J", "");
    addAward(a, "CC", "J", "none");
    addAward(b, "CC", "J", "40");
    addAward(c, "CC", "J", QVariant());
    addAward(c, "CC", "J", "");
    // Each CCStars value counts by its leading number, even after spaces: "2" plus " 3 stars"
    // makes 5. NULL, "" and "none" add nothing, and a null award date does not drop the row.
    EXPECT_EQ(Total_Award_Points(a), 5);
    EXPECT_EQ(Total_Award_Points(b), 40);
    EXPECT_EQ(Total_Award_Points(c), 0);
    // b's 40 never reaches a's total, and a number with no awards totals 0.
    EXPECT_EQ(Total_Award_Points(c + 1), 0);
}

TEST_F(LookupTest, AwardAndJudgeListsHoldEachValueOnce)
{
    QComboBox awards, judges;
    awards.addItem("stale");
    Fill_Award_Combo(awards);
    // Filling clears earlier items even when there are no awards to add.
    EXPECT_EQ(awards.count(), 0);

    const long a = addAnimal({{"Name", "A"}});
    addAward(a, "BEST IN SHOW", "smith", "");
    addAward(a, "Best in Show", "Smith", "");
    addAward(a, "Adult", QVariant(), "");
    addAward(a, QVariant(), "", "");
    addAward(a, "", "Brown", "");
    addAward(a, "Young", "brown", "");
    Fill_Award_Combo(awards);
    Fill_Judge_Combo(judges);
    // Duplicates differing only in case appear once; here the kept spelling is the one inserted
    // first. NULL and empty values are dropped, the sort ignores case ("Brown" before "smith"),
    // and no item is selected.
    EXPECT_EQ(items(awards), QStringList({"Adult", "BEST IN SHOW", "Young"}));
    EXPECT_EQ(items(judges), QStringList({"Brown", "smith"}));
    EXPECT_EQ(awards.currentIndex(), -1);
    EXPECT_EQ(judges.currentIndex(), -1);
}

TEST_F(LookupTest, DefaultImagePath)
{
    const long a = addAnimal({{"Name", "A"}});
    const long b = addAnimal({{"Name", "B"}});
    const long c = addAnimal({{"Name", "C"}});
    // The numbered parameters ?1 to ?3 let a, b and c be reused across several rows.
    db->exec("INSERT INTO Images (\"Number\", imageno, \"Default\", Path) VALUES "
             "(?1, 1, 0, '/pics/a1.jpg'), (?1, 2, 1, '/pics/a2.jpg'), (?2, 1, 0, '/pics/b1.jpg'), "
             "(?3, 1, 1, NULL)",
             {qint64(a), qint64(b), qint64(c)});
    // Only a row flagged Default counts. b has only a non-default image and gives empty text. c's
    // default row has a NULL Path and also gives empty text, as does a number with no images.
    EXPECT_EQ(Get_Default_Image_Path(a), "/pics/a2.jpg");
    EXPECT_EQ(Get_Default_Image_Path(b), "");
    EXPECT_EQ(Get_Default_Image_Path(c), "");
    EXPECT_EQ(Get_Default_Image_Path(c + 1), "");
}

TEST_F(LookupTest, StockListHoldsExactlyTheCurrentStock)
{
    const long doe = addAnimal({{"Name", "Zoe"}, {"Sex", "Doe"}, {"Archive", "No"}});
    const long buckB = addAnimal({{"Name", "bert"}, {"Sex", "Buck"}, {"Archive", "No"}});
    addAnimal({{"Name", "Arch"}, {"Sex", "Buck"}, {"Archive", "Yes"}});
    // A case variant of "No" sorts among the current stock: it is passed
    // over, and the animals after it still come.
    addAnimal({{"Name", "Bill"}, {"Sex", "Buck"}, {"Archive", "no"}});
    const long buckC = addAnimal({{"Name", "Carl"}, {"Sex", "Buck"}, {"Archive", "No"}});
    const long unsexed = addAnimal({{"Name", "Ned"}, {"Sex", ""}, {"Archive", "No"}});

    // No messages are scripted, so any message box raised while filling fails the test.
    test::ScriptedMessageService msgs;  // any box would fail the test
    QListWidget list;
    list.addItem("stale");
    Fill_Stock_ListBox(list);
    QStringList names;
    QList<long> numbers;
    for (int i = 0; i < list.count(); ++i) {
        names << list.item(i)->text();
        numbers << long(list.item(i)->data(Qt::UserRole).toLongLong());
    }
    // By sex (empty, Buck, Doe), then by name.
    EXPECT_EQ(names, QStringList({"Ned", "bert", "Carl", "Zoe"}));
    EXPECT_EQ(numbers, QList<long>({unsexed, buckB, buckC, doe}));
    EXPECT_EQ(list.currentRow(), 0);
}

TEST_F(LookupTest, StockListOfArchivedStockIsEmpty)
{
    addAnimal({{"Name", "Arch"}, {"Sex", "Buck"}, {"Archive", "Yes"}});
    test::ScriptedMessageService msgs;
    QListWidget list;
    Fill_Stock_ListBox(list);
    EXPECT_EQ(list.count(), 0);
    // With no current stock, no row is selected.
    EXPECT_EQ(list.currentRow(), -1);
}

TEST_F(LookupTest, StockListFailureShowsItsMessage)
{
    addAnimal({{"Name", "A"}});
    // Dropping the Stock table makes the list query fail, which is how the failure path is
    // reached.
    db->exec("DROP TABLE Stock");
    test::ScriptedMessageService msgs;
    // The failure shows this exclamation box with OK only and the title "Error". The list stays
    // empty.
    msgs.expect("Too Many Livestock Items\rArchive Some Stock!", ui::vbExclamation | ui::vbOKOnly, "Error");
    QListWidget list;
    Fill_Stock_ListBox(list);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(LookupTest, DefaultGenerations)
{
    const AppState& a = app();
    // With nothing stored the default is 5. In the table, "0", "1" and "2" give 3, 4 and 5, and
    // "3" to "5" stay as they are. "abc" gives the same 3 as "0", "7x" keeps its leading 7, and
    // "300" falls back to 5.
    EXPECT_EQ(Get_Default_Generations(), 5);  // nothing stored
    const std::pair<const char*, int> cases[] = {
        {"0", 3}, {"1", 4}, {"2", 5}, {"3", 3}, {"4", 4}, {"5", 5}, {"abc", 3}, {"7x", 7}, {"300", 5},
    };
    for (const auto& [stored, expected] : cases) {
        settings::SaveSetting(a.AppRegName, a.OptionsSection, "Default Generations", stored);
        EXPECT_EQ(Get_Default_Generations(), expected) << stored;
    }
}

TEST_F(LookupTest, PedigreeStyleCombo)
{
    const AppState& a = app();
    QComboBox box;
    // The five fixed styles carry item data 1 to 5, and the return value is the selected item's
    // data. With nothing stored it is 1.
    EXPECT_EQ(Fill_Pedigree_Style_Combo(box), 1);  // nothing stored
    ASSERT_EQ(box.count(), 5);
    EXPECT_EQ(box.itemText(0), "Colour Based");
    EXPECT_EQ(box.itemText(1), "Name Based");
    EXPECT_EQ(box.itemText(2), "Name Based Without ID");
    EXPECT_EQ(box.itemText(3), "Colour Based Without ID");
    EXPECT_EQ(box.itemText(4), "Genotype and Name");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box.itemData(i).toInt(), i + 1);

    // Values outside 1 to 5, or with no number, select style 1. Refilling keeps the count at 5, so
    // items are never appended twice.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"9", 1}, {"abc", 1}, {"3", 3}, {"5", 5}};
    for (const auto& [stored, expected] : cases) {
        settings::SaveSetting(a.AppRegName, a.OptionsSection, "Default Pedigree Type", stored);
        EXPECT_EQ(Fill_Pedigree_Style_Combo(box), expected) << stored;
        EXPECT_EQ(box.count(), 5);
        EXPECT_EQ(box.currentData().toInt(), expected) << stored;
    }
    settings::SaveSetting(a.AppRegName, a.OptionsSection, "Default Pedigree Type", "3");
    Fill_Pedigree_Style_Combo(box);
    EXPECT_EQ(box.currentText(), "Name Based Without ID");

    // ColourTerm replaces "Colour" in the two colour-based entries.
    app().ColourTerm = "Color";
    Fill_Pedigree_Style_Combo(box);
    EXPECT_EQ(box.itemText(0), "Color Based");
    EXPECT_EQ(box.itemText(3), "Color Based Without ID");
}

TEST_F(LookupTest, ImageFolder)
{
    AppState& a = app();
    a.DataFolder = copy.dir.path();
    bool usedDefault = false;
    // With nothing stored, the folder is DataFolder, a slash, CurrentDatabase and " Images", and
    // usedDefault is set.
    EXPECT_EQ(Get_Image_Folder(usedDefault), copy.dir.path() + "/Rabbits Images");
    EXPECT_TRUE(usedDefault);

    settings::SaveSetting(a.AppRegName, a.OptionsSection, "Default Image Folder", "/no/such/folder");
    // A stored folder is returned as stored, even if it does not exist, and usedDefault is
    // cleared.
    EXPECT_EQ(Get_Image_Folder(usedDefault), "/no/such/folder");
    EXPECT_FALSE(usedDefault);
}

}  // namespace
}  // namespace vantor::MStock
