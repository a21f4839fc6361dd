// The writes of the record books: exact keys, date changes that replace a
// row, one transaction per save, and the rules of points and best award.

#include "records/DiaryPager.h"
#include "records/ListSort.h"
#include "records/RecordBooks.h"
#include "records_fixture.h"

namespace vantor::records {
namespace {

using test::RecordsTest;

class RecordBooksTest : public RecordsTest {};

// An amendment that keeps its date works on the row in place, while one that changes the date
// gives the entry a new Unique. The two checks below cover each case.
TEST_F(RecordBooksTest, DiaryAmendKeepsUniqueOnSameDateAndReplacesRowOnNewDate)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const long first = addDiary(rex, "2024-01-05", "Weaned");
    const long later = addDiary(rex, "2024-02-01", "Shown");

    // Same date, 2024-01-05: the row keeps Unique `first` and only its notes change, so there are
    // still two rows and the first is still the January one.
    ASSERT_EQ(saveDiaryEntry(*db, rex, DiaryKey{QDate(2024, 1, 5), first}, QDate(2024, 1, 5), "Weaned early"),
              WriteStatus::Done);
    auto rows = diaryRows(*db, rex);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].unique, first);
    EXPECT_EQ(rows[0].notes, "Weaned early");

    // The entry moves to 2024-02-01, where `later` already sits. The January row is gone, so the
    // count stays two, and both rows now share one date.
    ASSERT_EQ(saveDiaryEntry(*db, rex, DiaryKey{QDate(2024, 1, 5), first}, QDate(2024, 2, 1), "Moved"), WriteStatus::Done);
    rows = diaryRows(*db, rex);
    ASSERT_EQ(rows.size(), 2u);
    // The moved entry has a new Unique and comes after the one already held for its date.
    EXPECT_EQ(rows[0].unique, later);
    EXPECT_GT(rows[1].unique, later);
    EXPECT_EQ(rows[1].notes, "Moved");
}

TEST_F(RecordBooksTest, GoneEntryIsNotFoundAndTheNextRowOfAnotherAnimalIsUntouched)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const long bea = addAnimal({{"Name", "Bea"}});
    const long gone = addDiary(rex, "2024-01-05", "Old");
    addDiary(bea, "2024-01-06", "Bea's entry");
    // Rex's entry is removed directly, so the key handed to the functions below names a row that
    // no longer exists.
    db->exec("DELETE FROM BreedNote WHERE \"Unique\" = ?", {qlonglong(gone)});

    // The delete and the amend both report NotFound. Bea's row for 2024-01-06 is the next row in
    // the table, and the count of one plus her unchanged notes show neither call removed it or
    // rewrote it.
    EXPECT_EQ(deleteDiaryEntry(*db, rex, {QDate(2024, 1, 5), gone}), WriteStatus::NotFound);
    EXPECT_EQ(saveDiaryEntry(*db, rex, DiaryKey{QDate(2024, 1, 5), gone}, QDate(2024, 1, 9), "x"), WriteStatus::NotFound);
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 1);
    EXPECT_EQ(diaryRows(*db, bea).at(0).notes, "Bea's entry");

    // The same for awards: a gone key never reaches the next animal's award.
    const long award = addAward(rex, "2024-01-05");
    addAward(bea, "2024-01-05");
    // As with the diary, the award is removed directly, so deleteAward gets a key for a row
    // already gone; Bea's award on the same date must survive.
    db->exec("DELETE FROM Awards WHERE \"Unique\" = ?", {qlonglong(award)});
    EXPECT_EQ(deleteAward(*db, rex, {QDate(2024, 1, 5), award}), WriteStatus::NotFound);
    EXPECT_EQ(count("SELECT count(*) FROM Awards WHERE \"Number\" = ?", {qlonglong(bea)}), 1);
}

TEST_F(RecordBooksTest, AwardDateChangeGivesNewUniqueInOneStep)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    const long u = addAward(rex, "2024-01-05", {{"Award", "1st"}, {"CCStars", "2"}});
    AwardRow row;
    row.date = QDate(2024, 1, 5);
    row.award = "BIS";
    // The date is unchanged, so the row is updated in place and keeps Unique u; AwardRow's ccStars
    // is left unset here.
    ASSERT_EQ(saveAward(*db, rex, AwardKey{QDate(2024, 1, 5), u}, row), WriteStatus::Done);
    EXPECT_EQ(awardRows(*db, rex).at(0).unique, u);
    EXPECT_FALSE(awardRows(*db, rex).at(0).ccStars.has_value()) << "points off stores Null";

    // A new date replaces the row: exactly one row remains, dated 2024-02-05, with a Unique other
    // than u.
    row.date = QDate(2024, 2, 5);
    ASSERT_EQ(saveAward(*db, rex, AwardKey{QDate(2024, 1, 5), u}, row), WriteStatus::Done);
    const auto rows = awardRows(*db, rex);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].unique, u);
    EXPECT_EQ(rows[0].date, QDate(2024, 2, 5));
}

TEST_F(RecordBooksTest, NewMatingWritesTwoDiaryRowsAndAFailedWriteLeavesNothing)
{
    const long buck = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});
    const long doe = addAnimal({{"Name", "Bea"}, {"Sex", "Doe"}});
    // Each animal's number is paired with the text for its own diary: the buck's text names the
    // doe and the doe's names the buck.
    MatingDiary diary{buck, matingDiaryText("Bea", "11/04/2024"), doe, matingDiaryText("Rex", "11/04/2024")};
    // std::nullopt as the key makes this a new mating. Both diary rows take the mating date,
    // 2024-03-10, not the due date.
    ASSERT_EQ(saveMating(*db, std::nullopt, buck, doe, QDate(2024, 3, 10), QDate(2024, 4, 11), diary), WriteStatus::Done);
    EXPECT_EQ(matingRows(*db, buck, true).size(), 1u);
    EXPECT_EQ(matingRows(*db, doe, false).size(), 1u);
    // The two spaces before the dash are part of the text matingDiaryText builds, so the stored
    // notes match it exactly.
    EXPECT_EQ(diaryRows(*db, buck).at(0).notes, "Mated to Bea  - Due 11/04/2024");
    EXPECT_EQ(diaryRows(*db, doe).at(0).notes, "Mated to Rex  - Due 11/04/2024");
    EXPECT_EQ(diaryRows(*db, doe).at(0).date, QDate(2024, 3, 10));

    // Key 999 names no mating, so the amendment reports NotFound. The two diary rows from the
    // first save are still the only ones.
    EXPECT_EQ(saveMating(*db, 999, buck, doe, QDate(2024, 3, 10), QDate(2024, 4, 11), diary), WriteStatus::NotFound);
    EXPECT_EQ(count("SELECT count(*) FROM BreedNote"), 2) << "the amendment of a gone mating wrote no diary rows";
}

TEST_F(RecordBooksTest, ImagesNumberFromTheHighestAndKeepOneDefault)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    // Images 1, 2 and 5 are stored with a gap at 3 and 4, and image 2 is the default.
    for (int n : {1, 2, 5})
        db->exec("INSERT INTO Images (\"Number\", imageno, Caption, Path, \"Default\") VALUES (?, ?, 'c', 'p', ?)",
                 {qlonglong(rex), n, n == 2 ? 1 : 0});
    ImageRow row{rex, 0, "New", "", "/x.png", true};
    // An imageno of 0 means a new image. It is numbered one past the highest held (5 + 1 = 6), not
    // by filling the gap, and the number is written back into row.
    ASSERT_EQ(saveImage(*db, row, {2}), WriteStatus::Done);
    EXPECT_EQ(row.imageno, 6);
    // Only one default remains, and it is image 6, so image 2 lost the flag in the same save.
    EXPECT_EQ(count("SELECT count(*) FROM Images WHERE \"Default\" = 1"), 1);
    EXPECT_EQ(count("SELECT imageno FROM Images WHERE \"Default\" = 1"), 6);

    // After 6 is deleted the highest is 5 again, so the next image is again numbered 6: the number
    // comes from the current maximum, not from a running counter.
    ASSERT_EQ(deleteImage(*db, rex, 6), WriteStatus::Done);
    ImageRow again{rex, 0, "Again", "", "/y.png", false};
    saveImage(*db, again, {});
    EXPECT_EQ(again.imageno, 6);

    // imageno 42 names no row, so the save is NotFound. No image is default after 6 was deleted,
    // and the count of zero shows the failed save set no flag.
    ImageRow gone{rex, 42, "Gone", "", "/z.png", true};
    EXPECT_EQ(saveImage(*db, gone, {1}), WriteStatus::NotFound);
    EXPECT_EQ(count("SELECT count(*) FROM Images WHERE \"Default\" = 1"), 0) << "nothing changed by the failed save";
}

TEST_F(RecordBooksTest, BulkEntryIsOneRowPerAnimalInOneTransaction)
{
    const long a = addAnimal({{"Name", "Twin"}});
    const long b = addAnimal({{"Name", "Twin"}});
    // The two animals share a name but have separate numbers, so each gets one row and the call
    // returns 2.
    EXPECT_EQ(addDiaryEntries(*db, {a, b}, QDate(2024, 3, 10), "Vaccinated"), 2);
    // A second call for a alone adds a second row with the same date and text; same-day duplicates
    // are not merged.
    addDiaryEntries(*db, {a}, QDate(2024, 3, 10), "Vaccinated");
    EXPECT_EQ(diaryRows(*db, a).size(), 2u);
    EXPECT_EQ(diaryRows(*db, b).size(), 1u);
    // A row that cannot be written leaves none of the others.
    db->exec("CREATE TRIGGER refuse BEFORE INSERT ON BreedNote WHEN NEW.\"Number\" = 77 BEGIN SELECT RAISE(ABORT, 'no'); END");
    // DbError reaches the caller, and a still has only its two earlier rows, so the new row
    // written for a in this call was rolled back with the rest.
    EXPECT_THROW(addDiaryEntries(*db, {a, 77}, QDate(2024, 3, 11), "x"), db::DbError);
    EXPECT_EQ(diaryRows(*db, a).size(), 2u);
}

TEST(RecordRules, TypedTextsAreCutOnlyPastTheirLimit)
{
    // Text is cut only when it is longer than the limit, and spaces left at the cut end are then
    // dropped. For example, 49 'a' + "  x" is 52 long; cut to 50 it is 49 'a' + " ", which becomes
    // 49 'a'. Text within its limit keeps its spaces, as " Club " does.
    struct Case {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {QString(50, 'a'), 50, QString(50, 'a')},
        {QString(49, 'a') + "  x", 50, QString(49, 'a')},
        {" Club ", 50, " Club "},
        {QString(46, 'b'), 45, QString(45, 'b')},
        {QString(19, 'j') + " k", 20, QString(19, 'j')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutToLimit(c.text, c.limit), c.expected) << c.text.toStdString();
}

TEST(RecordRules, ChallengeCertificateWordsCopyTheShowPoints)
{
    // From these cases, the rule applies only when points are on, a stars value is given, and the
    // award is a CC word as a whole. " CC" with a leading space and "CC and BOB" do not count. An
    // award equal to onEntry does not apply again.
    struct Case {
        bool pointsOn;
        QString stars, award, onEntry;
        bool applies;
    } cases[] = {
        {true, "3", "c.c.", "", true},
        {true, "2", "Challenge", "CC", true},
        {true, "3", "challenge certificate", "", true},
        {true, "3", "CC and BOB", "", false},
        {true, "3", " CC", "", false},
        {true, "3", "CC", "CC", false},
        {true, "", "CC", "", false},
        {false, "3", "CC", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(challengeRuleApplies(c.pointsOn, c.stars, c.award, c.onEntry), c.applies) << c.award.toStdString();
}

TEST(RecordRules, StarsTotalAndBestAwardChoices)
{
    // Row 2's ccStars is left unset and row 3's award is left empty.
    std::vector<AwardRow> rows(4);
    rows[0].ccStars = "2";
    rows[1].ccStars = "";
    rows[3].ccStars = "3x";
    rows[0].award = "BOB";
    rows[1].award = "bob";
    rows[2].award = "BOB";
    // The total is 5, from "2" + "" + unset + "3x". So "3x" counts as its leading 3, while empty
    // and unset values add nothing.
    EXPECT_EQ(totalCcStars(rows), 5);
    // The current best comes first, then each award once: "BOB" and "bob" are both kept because
    // the check is case-sensitive, the second "BOB" is dropped, and row 3's empty award is
    // skipped.
    EXPECT_EQ(bestAwardChoices(QString("BIS"), rows), (QStringList{"BIS", "BOB", "bob"}));
    // With no current best and no rows there are no choices at all, not a list holding one empty
    // string.
    EXPECT_EQ(bestAwardChoices(std::nullopt, {}), QStringList());
}

TEST(RecordRules, SortMarksToggleOnTheSameColumnAndMoveToAnother)
{
    ListSort sort;
    QStringList heads{"Mating Date v", "Birth Date", "Dam"};
    // The first click on the column already marked 'v' turns its mark to '^'.
    sort.click(0, heads);
    EXPECT_EQ(heads, (QStringList{"Mating Date ^", "Birth Date", "Dam"}));
    // Clicking another column removes the mark from column 0 and gives the new column 'v'.
    sort.click(1, heads);
    EXPECT_EQ(heads, (QStringList{"Mating Date", "Birth Date v", "Dam"}));
    sort.click(1, heads);
    EXPECT_EQ(heads, (QStringList{"Mating Date", "Birth Date ^", "Dam"}));
    // After the second click on column 1 its mark is '^' and ascending() is false, so here '^'
    // goes with descending order.
    EXPECT_FALSE(sort.ascending());
}

TEST(RecordRules, GestationNumbersRoundHalvesToEven)
{
    // leadingValue skips surrounding spaces and any trailing text such as "days". Halves go to the
    // even neighbour: 30.5 gives 30 and 31.5 gives 32. Empty text reads as 0.
    EXPECT_EQ(roundHalfEven(leadingValue(" 30.5 ")), 30);
    EXPECT_EQ(roundHalfEven(leadingValue("31.5days")), 32);
    EXPECT_EQ(roundHalfEven(leadingValue("-3")), -3);
    EXPECT_EQ(roundHalfEven(leadingValue("")), 0);
}

// ---- Diary pages ---------------------------------------------------------------

std::vector<DiaryRow> entries(int n)
{
    std::vector<DiaryRow> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({1, QDate(2024, 1, 1).addDays(i), i, QString("entry %1").arg(i)});
    return out;
}

TEST(DiaryPages, AtMostFifteenSlotsAndBackwardShowsPagesAsFirstDrawn)
{
    // Every notes box measures 240. A frame of 100000 is so tall that only the cap of fifteen
    // slots ends a page, so 40 entries shown oldest first make pages starting at 1, 16 and 31, the
    // last holding 10.
    DiaryPager pager(100000, [](const QString&) { return 240; });
    pager.setEntries(entries(40));
    pager.setLatestFirst(false);
    pager.showFirst();
    EXPECT_EQ(pager.pageSlots().size(), 15u) << "a page never holds more than 15";
    EXPECT_FALSE(pager.canBackward());
    pager.forward();
    pager.forward();
    EXPECT_EQ(pager.pageSlots().front().ordinal, 31);
    EXPECT_EQ(pager.pageSlots().size(), 10u);
    EXPECT_FALSE(pager.canForward());
    // Going back returns to the same page starts, 16 and then 1, and ends on page number 0.
    pager.backward();
    EXPECT_EQ(pager.pageSlots().front().ordinal, 16);
    pager.backward();
    EXPECT_EQ(pager.pageSlots().front().ordinal, 1);
    EXPECT_EQ(pager.pageNumber(), 0);
}

TEST(DiaryPages, SlotsStackUntilTheFrameIsFullAndLatestFirstReverses)
{
    // Frame 1500: slots at 315, 705 and 1095 (each 340 high) end by 1485; a fourth at 1485 would not.
    DiaryPager pager(1500, [](const QString&) { return 240; });
    pager.setEntries(entries(5));
    pager.showFirst();
    ASSERT_EQ(pager.pageSlots().size(), 3u);
    EXPECT_EQ(pager.pageSlots()[2].top, 1095);
    EXPECT_TRUE(pager.canForward());
    // at() counts from 1. Latest first is the order a new pager starts in, so slot 1 shows entry
    // 5, the latest.
    EXPECT_EQ(pager.at(1).notes, "entry 5") << "latest first";
    pager.setLatestFirst(false);
    pager.showFirst();
    EXPECT_EQ(pager.at(1).notes, "entry 1");
}

TEST(DiaryPages, NotesBoxIsOneToFiveLines)
{
    // The height is given in line units of 195: 8 lines are capped at 5, 2.5 lines round half to
    // even and give 2, and 0 lines still give 1 line.
    EXPECT_EQ(notesBoxHeight(8 * 195, 195), 5 * 195);
    EXPECT_EQ(notesBoxHeight(2.5 * 195, 195), 2 * 195) << "halves to even";
    EXPECT_EQ(notesBoxHeight(0, 195), 195);
}

}  // namespace
}  // namespace vantor::records
