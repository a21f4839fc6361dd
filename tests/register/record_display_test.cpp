// The record display: dates, age, weight, parents with their temporary
// entries, the Litter and Matings buttons; the browse filter and its walk;
// the skip-once guards around every programmatic move.

#include "record_fixture.h"

#include "platform/settings/Settings.h"
#include "platform/ui/DateBox.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace vantor::test {
namespace {

using RecordDisplay::Calc_Age;

// ---- age, weight, filter test --------------------------------------------------

TEST(RecordAgeText, ByDayCount)
{
    // Each case pairs a span in days with its age text. The digit after the point counts leftover
    // days, not a fraction of a week. For example, 10 days is 1 week 3 days, so it reads "1.3 Wks"
    // rather than 1.43, and 38 reads "5.3". Spans up to 365 days stay in weeks, so 365 reads "52.1
    // Wks". From 366 on, whole 365-day years come off first and the rest is whole weeks with the
    // odd days dropped: 450 − 365 = 85 = 12 weeks 1 day, giving "1 Yr 12 Wks". Zero and negative
    // spans give an empty text.
    const struct {
        long days;
        const char* text;
    } cases[] = {
        {-3, ""},           {0, ""},           {1, "0.1 Wks"},     {6, "0.6 Wks"},         {7, "1 Wks"},
        {10, "1.3 Wks"},    {35, "5 Wks"},     {38, "5.3 Wks"},    {364, "52 Wks"},        {365, "52.1 Wks"},
        {366, "1 Yr 0 Wks"}, {450, "1 Yr 12 Wks"}, {729, "1 Yr 52 Wks"}, {730, "2 Yrs 0 Wks"}, {1095, "3 Yrs 0 Wks"},
    };
    // Any day number serves here; only the differences from it matter.
    const long dob = 40000;
    for (const auto& c : cases) {
        // The arguments are birth day, status, death day (0 for none), hidden statuses and today.
        // The second call ends the span at a death day and passes a today only five days after
        // birth, so the age must run to the death and ignore today.
        EXPECT_EQ(Calc_Age(dob, "", 0, {}, dob + c.days), QString::fromLatin1(c.text)) << c.days << " days";
        // The same span up to a date of death.
        EXPECT_EQ(Calc_Age(dob, "", dob + c.days, {}, dob + 5), QString::fromLatin1(c.text)) << c.days << " days";
    }
}

TEST(RecordAgeText, YearTypedAs1900GivesTheFullAge)
{
    // These 120 calendar years span 43,830 days, 30 of them leap days from 1904 to 2020. Taking
    // off 120 years of 365 days leaves 30 days, which is 4 whole weeks, so the result is "120 Yrs
    // 4 Wks" with no special handling of 1900.
    const long dob = RecordDisplay::Day_Number(QDate(1900, 3, 1));
    const long today = RecordDisplay::Day_Number(QDate(2020, 3, 1));
    EXPECT_EQ(Calc_Age(dob, "", 0, {}, today), "120 Yrs 4 Wks");
    // Day numbers count so that 31 Dec 1899 is day 1.
    EXPECT_EQ(RecordDisplay::Day_Number(QDate(1899, 12, 31)), 1);
}

TEST(RecordAgeText, HiddenStatusWithoutDateOfDeath)
{
    // A hidden status blanks the age only while no death date is set, and the status is matched
    // without regard to letter case.
    const QStringList hidden = {"Sold", "Dead"};
    EXPECT_EQ(Calc_Age(40000, "Sold", 0, hidden, 40035), "");
    EXPECT_EQ(Calc_Age(40000, "SOLD", 0, hidden, 40035), "") << "in any letter case";
    EXPECT_EQ(Calc_Age(40000, "Sold", 40014, hidden, 40035), "2 Wks") << "age at death is shown";
    // An empty hidden list hides nothing, so 35 days reads "5 Wks".
    EXPECT_EQ(Calc_Age(40000, "Sold", 0, {}, 40035), "5 Wks");
}

TEST(RecordWeightText, TwoDecimals)
{
    // Weight_Text rounds to two places with no digit grouping: 0.004 gives "0.00" and 12345.678
    // gives "12345.68". A null value gives an empty text, not "0.00".
    EXPECT_EQ(RecordDisplay::Weight_Text(3.5), "3.50");
    EXPECT_EQ(RecordDisplay::Weight_Text(12), "12.00");
    EXPECT_EQ(RecordDisplay::Weight_Text(0.004), "0.00");
    EXPECT_EQ(RecordDisplay::Weight_Text(12345.678), "12345.68");
    EXPECT_EQ(RecordDisplay::Weight_Text(QVariant()), "");
}

TEST(RecordBrowseFilter, EntriesAndNulls)
{
    using T = RecordDisplay::BrowseFilterTicks;
    // The lambda fixes the sex words as "Buck" and "Doe". The cases show the rules: with no tick
    // everything passes, nulls included; tick 0 wants the archive value exactly "Yes"; tick 2
    // wants "Buck" and tick 3 wants "Doe"; a null sex fails either of those two.
    auto pass = [](QVariant archive, QVariant sex, T t) {
        return RecordDisplay::Passes_Browse_Filter(archive, sex, t, "Buck", "Doe");
    };
    EXPECT_TRUE(pass("No", "Doe", T{}));
    EXPECT_TRUE(pass(QVariant(), QVariant(), T{}));
    EXPECT_TRUE(pass("Yes", "Buck", T{true, false, false, false}));
    EXPECT_FALSE(pass("No", "Buck", T{true, false, false, false}));
    EXPECT_FALSE(pass("yes", "Buck", T{true, false, false, false})) << "exact comparison";
    EXPECT_FALSE(pass(QVariant(), "Buck", T{true, false, false, false}));
    // The ticks combine: a doe still fails tick 2 when tick 1 is also set.
    EXPECT_TRUE(pass("No", "Buck", T{false, true, true, false}));
    EXPECT_FALSE(pass("No", "Doe", T{false, true, true, false}));
    EXPECT_FALSE(pass("No", QVariant(), T{false, false, true, false}));
    EXPECT_FALSE(pass("No", QVariant(), T{false, false, false, true}));
    EXPECT_TRUE(pass("No", "Doe", T{false, false, false, true}));
}

TEST(RecordBrowseFilter, TickingUnticksThePartnerOnly)
{
    using T = RecordDisplay::BrowseFilterTicks;
    // Ticks 2 and 3 are partners, so ticking 2 clears 3. Tick 0 leaves tick 2 as it is, and
    // ticking 0 a second time clears it.
    EXPECT_EQ(RecordDisplay::Toggle_Browse_Filter(T{false, false, false, true}, 2), (T{false, false, true, false}));
    EXPECT_EQ(RecordDisplay::Toggle_Browse_Filter(T{false, false, true, false}, 0), (T{true, false, true, false}));
    EXPECT_EQ(RecordDisplay::Toggle_Browse_Filter(T{true, false, true, false}, 0), (T{false, false, true, false}));
    // Move 2 steps to the previous record and move 4 to the last. From there, failing records are
    // skipped towards the start, while moves 3 and 9 walk forwards.
    EXPECT_TRUE(RecordDisplay::Walks_Backwards(2));
    EXPECT_TRUE(RecordDisplay::Walks_Backwards(4));
    EXPECT_FALSE(RecordDisplay::Walks_Backwards(3));
    EXPECT_FALSE(RecordDisplay::Walks_Backwards(9));
}

// ---- the display on the record panel -----------------------------------------------

// Counts the displays through the relatives tab, which each display loads once.
struct CountingRelatives : RelativesTab {
    // Holds one entry per display, in order, so a test can count displays and see which animal
    // each one showed.
    QList<long> loaded;
    // Left empty, so the tab needs no columns.
    void Setup_Relatives_Columns() override {}
    void Load_Relatives(long number) override { loaded << number; }
};

class RecordDisplayTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        // Installs the counting tab after the base setup, so displays are counted from the start
        // of each test.
        panel->Set_Relatives_Tab(&relatives, nullptr);
    }
    // Returns the text of every entry in list order, so a list can be compared before and after
    // its temporary entries.
    QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Lives as long as the fixture; the panel records each display's load into it.
    CountingRelatives relatives;
};

TEST_F(RecordDisplayTest, DatesAgeWeightAndNotes)
{
    // Today is pinned, so 1 Jan to 1 Mar 2024 is 31 + 29 = 60 days, which is 8 weeks 4 days and
    // shows as "8.4 Wks".
    FixedClock clock(QDate(2024, 3, 1));
    const long n = add({{"Name", "Bluebell"}, {"DOB", "2024-01-01"}, {"Weight", 3.5}, {"Sex", "Doe"},
                        {"Notes", "   first line\nsecond"}, {"Status", "Breeding"}});
    // Clover has nulls for both dates and the weight, to check the empty display of each.
    const long m = add({{"Name", "Clover"}, {"DOB", QVariant()}, {"DOD", QVariant()}, {"Weight", QVariant()}});
    showAnimal(n);
    EXPECT_EQ(c().TxtName->text(), "Bluebell");
    EXPECT_EQ(c().RDOB->text(), "01/01/2024");
    // A missing date shows the date box's empty mask rather than a blank.
    EXPECT_EQ(c().RDOD->text(), "__/__/____");
    EXPECT_EQ(c().TxtAge->text(), "8.4 Wks");  // 60 days
    EXPECT_EQ(c().RWeight->text(), "3.50");
    // The leading spaces of the notes are dropped, while the inner line break stays.
    EXPECT_EQ(c().RNotes->toPlainText(), "first line\nsecond");
    // After a display the tab set is on its first page.
    EXPECT_EQ(c().tbsstock->currentIndex(), 0);

    // "Breeding" is now hidden and Bluebell has no death date, so her age goes blank on the next
    // display.
    state().AgeHiddenList = {"Breeding"};
    showAnimal(n);
    EXPECT_EQ(c().TxtAge->text(), "");

    showAnimal(m);
    EXPECT_EQ(c().RDOB->text(), "__/__/____");
    EXPECT_EQ(c().TxtAge->text(), "");
    EXPECT_EQ(c().RWeight->text(), "");
    // The display records the bookmark of the record it shows.
    EXPECT_EQ(state().LastBookmark, rs().bookmark());
}

// The date boxes write each date in the form of the moment, also one shown
// before in another form.
TEST_F(RecordDisplayTest, DateBoxesFollowAChangeOfTheDateForm)
{
    // Dates first show day first, in the form in use when the test starts.
    const long n = add({{"Name", "Bluebell"}, {"DOB", "2024-02-01"}, {"DOD", "2024-03-05"}});
    const long m = add({{"Name", "Clover"}, {"DOB", "2024-02-01"}});
    showAnimal(n);
    EXPECT_EQ(c().RDOB->text(), "01/02/2024");
    EXPECT_EQ(c().RDOD->text(), "05/03/2024");
    // Only the form string changes here; the boxes pick it up at the next display.
    app().DateFormat = QStringLiteral("MM/dd/yyyy");
    showAnimal(m);
    EXPECT_EQ(c().RDOB->text(), "02/01/2024");
    // Clover has no death date, so the mask shows instead of Bluebell's earlier date.
    EXPECT_EQ(c().RDOD->text(), "__/__/____");
    showAnimal(n);
    // The death date shown before as day first now reads month first.
    EXPECT_EQ(c().RDOD->text(), "03/05/2024");
}

TEST_F(RecordDisplayTest, ParentsByItemDataWithTemporaryEntries)
{
    // Oakley is a current buck and so is in the sire list. Tansy is archived and so is missing
    // from the dam list.
    const long sire = animal("Oakley", "Buck");
    const long oldDam = animal("Tansy", "Doe", "Yes");  // archived: not in the dam list
    const long kid = add({{"Name", "Kit"}, {"Sire", qlonglong(sire)}, {"Dam", qlonglong(oldDam)}});
    // A sire of 9999 names no animal, and a dam of 0 names none.
    const long orphan = add({{"Name", "Stray"}, {"Sire", 9999}, {"Dam", 0}});
    panel->Refresh_Lookup_Lists();
    // Takes a copy of the dam list without any temporary entry, to check later that the list
    // returns to it.
    const QStringList dams = items(c().RDam);

    // The listed sire is selected by item data and leaves TempSireIndex at -1. The archived dam
    // gets an appended entry, and its index goes into TempDamIndex.
    showAnimal(kid);
    EXPECT_EQ(c().RSire->currentText(), "Oakley");
    EXPECT_EQ(c().RSire->currentData().toLongLong(), sire);
    EXPECT_EQ(state().TempSireIndex, -1);
    EXPECT_EQ(c().RDam->currentText(), "Tansy");
    EXPECT_EQ(c().RDam->currentData().toLongLong(), oldDam);
    EXPECT_EQ(state().TempDamIndex, c().RDam->currentIndex());
    EXPECT_TRUE(c().pbSire->isVisibleTo(panel.get()));
    EXPECT_TRUE(c().pbdam->isVisibleTo(panel.get()));

    // The dam of 0 leaves the dam list unselected with its icon hidden, while sire 9999 gets a
    // "Not Found" entry.
    showAnimal(orphan);
    EXPECT_EQ(items(c().RDam), dams) << "the temporary dam went at the next move";
    EXPECT_EQ(c().RDam->currentIndex(), -1);
    EXPECT_FALSE(c().pbdam->isVisibleTo(panel.get()));
    EXPECT_EQ(c().RSire->currentText(), "Not Found");
    EXPECT_FALSE(c().pbSire->isVisibleTo(panel.get())) << "no icon for a missing animal in view mode";

    // A displayed move to the first record takes the "Not Found" entry out again.
    rs().moveFirst();
    EXPECT_EQ(items(c().RSire).count("Not Found"), 0);
}

// Knows the parents of the animal it loaded last, under names of its own:
// a name asked for before the shown animal's load is not known to it.
struct PedigreeRelatives : CountingRelatives {
    // Maps an animal's number to the parent numbers the test fills in for it.
    QHash<long, QList<long>> parentsOf;
    // Gives a name only for a parent of the animal loaded last. It prefixes the name with
    // "Loaded", so the test can tell it from a name read from the table.
    std::optional<QString> Loaded_Parent_Name(long number) const override
    {
        if (loaded.isEmpty() || !parentsOf.value(loaded.last()).contains(number))
            return std::nullopt;
        return QStringLiteral("Loaded %1").arg(number);
    }
};

// A parent not in its list is named from the relatives' pedigree, read for
// the shown animal before its parents are shown; one the tab did not read
// is looked up by number.
TEST_F(RecordDisplayTest, TemporaryParentNamedFromTheLoadedPedigree)
{
    // This local tab replaces the fixture's one for this test.
    PedigreeRelatives tab;
    panel->Set_Relatives_Tab(&tab, nullptr);
    const long sire = animal("Oakley", "Buck");
    const long oldDam = animal("Tansy", "Doe", "Yes");
    const long oldSire = animal("Bruno", "Buck", "Yes");
    const long kid = add({{"Name", "Kit"}, {"Sire", qlonglong(sire)}, {"Dam", qlonglong(oldDam)}});
    const long other = add({{"Name", "Other"}, {"Sire", qlonglong(oldSire)}, {"Dam", qlonglong(oldDam)}});
    // Only Kit has a pedigree here; Other has none.
    tab.parentsOf[kid] = {sire, oldDam};
    panel->Refresh_Lookup_Lists();

    // Other's parents are not in the tab's pedigree, so its archived sire and dam are named by
    // looking up their numbers.
    showAnimal(other);
    EXPECT_EQ(c().RSire->currentText(), "Bruno");
    EXPECT_EQ(c().RDam->currentText(), "Tansy");
    // Kit's relatives are loaded before its parents are shown, so the archived dam's entry takes
    // the pedigree name. The listed sire keeps its own list entry and name.
    showAnimal(kid);
    EXPECT_EQ(c().RDam->currentText(), QStringLiteral("Loaded %1").arg(oldDam));
    EXPECT_EQ(c().RDam->currentData().toLongLong(), oldDam);
    EXPECT_EQ(state().TempDamIndex, c().RDam->currentIndex());
    EXPECT_EQ(c().RSire->currentText(), "Oakley");
    EXPECT_EQ(state().TempSireIndex, -1);
    EXPECT_EQ(tab.loaded.last(), kid);
    // Puts the fixture's tab back before the local one is destroyed at the end of the test.
    panel->Set_Relatives_Tab(&relatives, nullptr);
}

TEST_F(RecordDisplayTest, OneTemporaryEntryPerList)
{
    // A separate list with a blank entry whose data is -1 and Oakley with data 1.
    QComboBox box;
    box.addItem("", -1);
    box.addItem("Oakley", 1);
    animal("Oakley");
    const long a = animal("Archie", "Buck", "Yes");
    int temp = -1;
    // Archie is archived and not in the list, so an entry is appended and its index, 2, goes into
    // temp.
    StockRecordDisplay::Show_Parent(box, qlonglong(a), temp);
    EXPECT_EQ(box.currentText(), "Archie");
    // 4242 names no animal, so Archie's entry is removed before "Not Found" is appended, and the
    // count stays 3.
    StockRecordDisplay::Show_Parent(box, 4242, temp);
    EXPECT_EQ(box.count(), 3) << "the earlier temporary entry was removed first";
    EXPECT_EQ(box.currentText(), "Not Found");
    // Data 1 matches Oakley's listed entry, so the temporary entry is removed, temp returns to -1
    // and two entries remain.
    StockRecordDisplay::Show_Parent(box, 1, temp);
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(temp, -1);
    EXPECT_EQ(box.currentText(), "Oakley");
}

TEST_F(RecordDisplayTest, ParentsFoundAfterTemporaryEntriesCameAndWent)
{
    // Listed sires on both sides of where the archived ones sort.
    const long amos = animal("Amos");
    const long bruno = animal("Bruno");
    const long milo = animal("Milo");
    const long zeke = animal("Zeke");
    // Ben and Yuri are archived, so only a temporary entry can show them.
    const long oldBen = animal("Ben", "Buck", "Yes");
    const long oldYuri = animal("Yuri", "Buck", "Yes");
    QList<long> kits;
    // The sires mix listed and unlisted ones, repeat Ben, include the unknown 9999 and end on a
    // listed sire, so temporary entries come and go many times.
    for (long sire : {oldBen, milo, oldYuri, zeke, amos, oldBen, bruno, 9999L, zeke})
        kits << add({{"Name", "Kit"}, {"Sire", qlonglong(sire)}});
    panel->Refresh_Lookup_Lists();
    const QStringList sires = items(c().RSire);

    // Runs two rounds, so the second starts from whatever state the first left behind.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kits.size(); ++i) {
            showAnimal(kits[i]);
            const qlonglong wanted = rs().field("Sire").toLongLong();
            ASSERT_EQ(c().RSire->currentData().toLongLong(), wanted) << "kit " << i;
            // Ben, Yuri and 9999 have no listed entry and so need a temporary one.
            const bool listed = wanted != oldBen && wanted != oldYuri && wanted != 9999;
            EXPECT_EQ(state().TempSireIndex, listed ? -1 : c().RSire->currentIndex()) << "kit " << i;
            // While a temporary entry is in use, the list is the copy plus exactly one row, never
            // more.
            EXPECT_EQ(c().RSire->count(), sires.size() + (listed ? 0 : 1)) << "kit " << i;
        }
    }
    // The last kit's sire, Zeke, is listed, so no temporary entry remains.
    EXPECT_EQ(c().RSire->currentText(), "Zeke");
    EXPECT_EQ(items(c().RSire), sires);
}

// Litter-mates shown in turn keep their archived parent's entry: no row of
// the list goes or comes, and the selection stays. The entry still follows
// the parent's name, and goes for another parent or a move not shown.
TEST_F(RecordDisplayTest, LitterMatesShareTheirParentsTemporaryEntry)
{
    const long sire = animal("Oakley", "Buck");
    const long oldDam = animal("Tansy", "Doe", "Yes");
    const long otherDam = animal("Rosa", "Doe", "Yes");
    QList<long> kits;
    // The first two kits share the archived dam Tansy, and the third has the archived Rosa.
    for (long dam : {oldDam, oldDam, otherDam})
        kits << add({{"Name", "Kit"}, {"Sire", qlonglong(sire)}, {"Dam", qlonglong(dam)}});
    panel->Refresh_Lookup_Lists();
    const QStringList dams = items(c().RDam);
    // A seek by number is a real record move, so each show goes through the same move handling as
    // navigation does.
    rs().setIndex("NumberKey");
    const auto show = [this](long number) { rs().seek("=", qlonglong(number)); };

    show(kits[0]);
    // Index of Tansy's temporary entry after the first kit is shown.
    const int entry = state().TempDamIndex;
    ASSERT_NE(entry, -1);
    // These spies count row changes in the dam list's model, and selection changes, during the
    // next show.
    QSignalSpy removed(c().RDam->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(c().RDam->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy selected(c().RDam, &QComboBox::currentIndexChanged);
    show(kits[1]);
    EXPECT_EQ(c().RDam->currentText(), "Tansy");
    EXPECT_EQ(state().TempDamIndex, entry);
    EXPECT_EQ(c().RDam->currentIndex(), entry);
    // The dam is the same, so the entry is reused as it was, with no change of row or selection.
    EXPECT_EQ(removed.count() + inserted.count() + selected.count(), 0) << "the entry stayed as it was";
    EXPECT_TRUE(c().pbdam->isVisibleTo(panel.get()));

    // Renamed meanwhile: the entry takes the name it has now.
    data().currentDatabase()->exec("UPDATE Stock SET Name = 'Tansy Two' WHERE \"Number\" = ?1", {qlonglong(oldDam)});
    // The rename writes straight into the table. Showing the kit again reads the current name into
    // the entry, still with one extra row and without the old name.
    show(kits[0]);
    EXPECT_EQ(c().RDam->currentText(), "Tansy Two");
    EXPECT_EQ(c().RDam->count(), dams.size() + 1);
    EXPECT_EQ(items(c().RDam).count("Tansy"), 0);

    // Rosa replaces Tansy in the single temporary entry.
    show(kits[2]);
    EXPECT_EQ(c().RDam->currentText(), "Rosa");
    EXPECT_EQ(c().RDam->currentData().toLongLong(), otherDam);
    EXPECT_EQ(c().RDam->count(), dams.size() + 1);

    // A move that is not shown leaves no entry behind.
    app().RepositionEnabled = false;
    // With the reposition guard cleared, this move is not displayed. The guard re-arms after this
    // one move, and the temporary entry is removed all the same.
    show(kits[2]);
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_EQ(items(c().RDam), dams);
    EXPECT_EQ(state().TempDamIndex, -1);
}

TEST_F(RecordDisplayTest, LitterAndMatingsButtons)
{
    const long buck = animal("Oakley", "Buck");
    // This animal's sex is written in lower case.
    const long lower = animal("Odd", "buck");
    const long none = animal("Nobody", QVariant());
    add({{"Name", "Kit"}, {"Sire", qlonglong(buck)}});
    // An exact "Buck" enables both buttons. The lower-case word disables both, and a null sex
    // disables Matings.
    showAnimal(buck);
    EXPECT_TRUE(c().CmdLitter->isEnabled());
    EXPECT_TRUE(c().CmdMatings->isEnabled());
    showAnimal(lower);
    EXPECT_FALSE(c().CmdLitter->isEnabled());
    EXPECT_FALSE(c().CmdMatings->isEnabled()) << "the sex word compares exactly";
    showAnimal(none);
    EXPECT_FALSE(c().CmdMatings->isEnabled());
}

TEST_F(RecordDisplayTest, HiddenAgeStatusesComeFromTheOptionsSection)
{
    // Statuses are read from this section, and the value "Don't Show Age" marks a status as
    // hidden.
    app().OptionsSection = QStringLiteral("Rabbits\\Options");
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Sold", "Don't Show Age");
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Dead", "Don't Show Age");
    panel->Load_Hide_Age_Statuses();
    EXPECT_EQ(state().AgeHiddenList, (QStringList{"Sold", "Dead"}));
    // Deleting the section and reloading empties the list, so nothing is kept from the earlier
    // load.
    settings::DeleteSetting(app().AppRegName, app().OptionsSection);
    panel->Load_Hide_Age_Statuses();
    EXPECT_TRUE(state().AgeHiddenList.isEmpty());
}

TEST_F(RecordDisplayTest, AStatusTickedInAnotherLetterCaseHidesTheAge)
{
    // The options list each status once, as the register first spells it:
    // here "SOLD", while this animal's status reads "Sold".
    FixedClock clock(QDate(2024, 3, 1));
    // 1 Jan to 1 Mar is 60 days, which would read "8.4 Wks" if the age were not hidden.
    const long n = add({{"Name", "Bluebell"}, {"DOB", "2024-01-01"}, {"Status", "Sold"}});
    app().OptionsSection = QStringLiteral("Rabbits\\Options");
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "SOLD", "Don't Show Age");
    // The saved "SOLD" hides the age of a "Sold" animal because the status is compared without
    // regard to letter case.
    panel->Load_Hide_Age_Statuses();
    showAnimal(n);
    EXPECT_EQ(c().TxtAge->text(), "");
}

TEST_F(RecordDisplayTest, ALongBreederShowsItsBeginning)
{
    const QString breeder = QStringLiteral("Westmoor and Meadowbank Rabbitry UK");  // 35 characters
    const long n = add({{"Name", "Bluebell"}, {"Breeder", breeder}});
    const long m = add({{"Name", "Clover"}, {"Breeder", "Smith"}});
    panel->Refresh_Lookup_Lists();
    // The panel is shown and exposed so the box has its real width and font for the measurements
    // below.
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QLineEdit* box = c().RBreeder->lineEdit();
    // Shows Bluebell, then Clover, then Bluebell again, so the second Bluebell checks the box
    // after a short name has been in it.
    for (const long shown : {n, m, n}) {
        showAnimal(shown);
        // Lets queued events run before the box is read.
        QCoreApplication::processEvents();
        if (shown == m)
            continue;
        ASSERT_EQ(c().RBreeder->currentText(), breeder);
        // A precondition: the name must overflow the box, or a cursor at the start would prove
        // nothing.
        ASSERT_GT(box->fontMetrics().horizontalAdvance(breeder), box->width()) << "longer than its box";
        EXPECT_EQ(box->cursorPosition(), 0);
        // The cursor's rectangle lies in the first tenth of the box, so the text is scrolled to
        // its beginning and not to its end.
        EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), box->width() / 10)
            << "the start of the name shows";
    }
}

TEST_F(RecordDisplayTest, NothingShownWhileDisplayDisabled)
{
    const long n = animal("Bluebell");
    // With the display turned off, a move shows nothing: no relatives are loaded and no bookmark
    // is recorded.
    panel->Set_Display_Enabled(false);
    showAnimal(n);
    EXPECT_TRUE(relatives.loaded.isEmpty());
    EXPECT_FALSE(state().LastBookmark.has_value());
}

// ---- browsing and the filter walk ------------------------------------------------------

class BrowseTest : public RecordDisplayTest {
protected:
    void SetUp() override
    {
        RecordDisplayTest::SetUp();
        // Name order: A Doe, B Buck, C Doe, D Doe, E Buck, F Doe, G (no sex)
        for (auto [name, sex] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"A", "Doe"}, {"B", "Buck"}, {"C", "Doe"}, {"D", "Doe"}, {"E", "Buck"}, {"F", "Doe"}, {"G", QVariant()}})
            numbers[name] = animal(name, sex);
        // Creates four checkable actions with the filter captions, owned by the host form.
        for (int i = 0; i < 4; ++i) {
            actions[i] = new QAction(RecordDisplay::BrowseFilterCaptions[i], &host.form);
            actions[i]->setCheckable(true);
        }
        // Attach_Menus hands the filter actions and the import/export action to the panel.
        impExp = new QAction("Import/Export Database(s)", &host.form);
        panel->Attach_Menus(actions, impExp);
    }
    // trigger flips the check and emits the action's signals, as a menu click would.
    void tick(int i) { actions[i]->trigger(); }
    // Every browse operation must leave both guards armed again.
    void expectGuardsSet()
    {
        EXPECT_TRUE(app().RepositionEnabled);
        EXPECT_TRUE(app().ValidateEnabled);
    }
    std::map<std::string, long> numbers;
    // Filled in SetUp; the form owns the actions.
    std::array<QAction*, 4> actions{};
    QAction* impExp = nullptr;
};

TEST_F(BrowseTest, StartsAtTheFirstNameWithOneDisplay)
{
    // Browsing opens at the first name in name order.
    panel->CmdBrowse_Click();
    EXPECT_EQ(shownName(), "A");
    EXPECT_EQ(relatives.loaded, QList<long>{numbers["A"]}) << "refresh and index change are not shown";
    EXPECT_TRUE(state().BrowseActive);
    // The host records the panel, help topic and cancel button that the browse set up.
    EXPECT_EQ(host.panel, 1);
    EXPECT_EQ(host.help, 30);
    EXPECT_EQ(host.cancel, c().CmdBrowseCancel);
    EXPECT_TRUE(RecordDisplay::Is_Locked(c().TxtName));
    EXPECT_TRUE(host.form.isEnabled());
    expectGuardsSet();

    // Cancel returns the host to panel 0 and ends browsing.
    panel->CmdBrowseCancel_Click();
    EXPECT_EQ(host.panel, 0);
    EXPECT_FALSE(state().BrowseActive);
}

TEST_F(BrowseTest, WalkKeepsTheDirectionOfTheMove)
{
    // Male Only is on before browsing, so the start walks past A to the first buck, B.
    tick(2);  // Male Only
    EXPECT_TRUE(state().FilterOn);
    panel->CmdBrowse_Click();
    EXPECT_EQ(shownName(), "B");
    relatives.loaded.clear();
    // Move 3 goes forward: C and D fail the filter and are skipped, landing on E with a single
    // display.
    panel->Navigate(3);
    EXPECT_EQ(shownName(), "E") << "C and D skipped forwards";
    EXPECT_EQ(relatives.loaded, QList<long>{numbers["E"]}) << "one display for the whole walk";
    expectGuardsSet();

    relatives.loaded.clear();
    // From E forward, F and G fail and the table ends, so the walk returns to E, which is
    // displayed once.
    panel->Navigate(3);
    EXPECT_EQ(shownName(), "E") << "nothing passes after E: back to the record shown";
    EXPECT_EQ(relatives.loaded.size(), 1);
    expectGuardsSet();

    // Backward moves mirror this: from E the walk passes D and C to reach B, and from B it meets
    // the start of the table and stays.
    panel->Navigate(2);
    EXPECT_EQ(shownName(), "B") << "D and C skipped backwards";
    panel->Navigate(2);
    EXPECT_EQ(shownName(), "B") << "A fails and the table begins: stays on B";
    panel->Navigate(4);
    EXPECT_EQ(shownName(), "E") << "G and F skipped backwards from the last record";
    panel->Navigate(1);
    EXPECT_EQ(shownName(), "B");
    expectGuardsSet();
}

TEST_F(BrowseTest, FilterChangeWhileBrowsingRestartsFromTheFirstRecord)
{
    panel->CmdBrowse_Click();
    // Unfiltered, two forward moves from A reach C.
    panel->Navigate(3);
    panel->Navigate(3);
    EXPECT_EQ(shownName(), "C");
    // A filter change while browsing restarts from the first passing record, A, not from C.
    tick(3);  // Female Only
    EXPECT_EQ(shownName(), "A");
    tick(2);  // Male Only unticks Female Only
    EXPECT_FALSE(actions[3]->isChecked());
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_EQ(shownName(), "B");
    // Unticking the only tick turns the filter off and restarts at A. Move 4 then reaches G, whose
    // null sex no filter now rejects.
    tick(2);  // nothing ticked: unfiltered again from the first record
    EXPECT_FALSE(state().FilterOn);
    EXPECT_EQ(shownName(), "A");
    panel->Navigate(4);
    EXPECT_EQ(shownName(), "G");
}

TEST_F(BrowseTest, FilterThatNothingPassesEndsBrowsingSilently)
{
    tick(0);  // Archived Only: every animal here is current stock
    // Records any message shown; none is expected here.
    ScriptedMessageService msgs;
    panel->CmdBrowse_Click();
    // No record passes, so browsing ends without a message and the host stays on panel 0.
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(host.panel, 0);
    EXPECT_FALSE(state().BrowseActive);
    EXPECT_FALSE(state().FilterMatch);
    EXPECT_TRUE(host.form.isEnabled());
    expectGuardsSet();
}

TEST_F(BrowseTest, OpeningADatabaseUnticksTheFilter)
{
    tick(1);
    EXPECT_TRUE(state().FilterOn);
    // setChecked does not emit triggered, so the panel must follow the actions' checked state and
    // not only their clicks.
    for (QAction* a : actions)
        a->setChecked(false);  // what the main window does on open
    EXPECT_FALSE(state().FilterOn);
    // All four ticks are false in the panel's state as well.
    EXPECT_EQ(state().BrowseFilter, (RecordDisplay::BrowseFilterTicks{}));
}

TEST_F(RecordDisplayTest, EmptyTableHasNoRecordsToBrowse)
{
    ScriptedMessageService msgs;
    // The only message expected: this text with the OK-only and information flags.
    msgs.expect("No Records to Browse", ui::vbOKOnly | ui::vbInformation, "");
    panel->CmdBrowse_Click();
    msgs.verify();
    // Browsing never starts, and the guards and form are left usable.
    EXPECT_EQ(host.panel, 0);
    EXPECT_FALSE(state().BrowseActive);
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_TRUE(host.form.isEnabled());
}

// ---- guards -------------------------------------------------------------------------------

TEST_F(RecordDisplayTest, ClearedGuardSwallowsExactlyOneEvent)
{
    // B is archived, so showing K puts a temporary dam entry in the list.
    const long a = animal("A", "Doe");
    const long b = animal("B", "Doe", "Yes");
    const long k = add({{"Name", "K"}, {"Dam", qlonglong(b)}});
    panel->Refresh_Lookup_Lists();
    showAnimal(k);
    ASSERT_NE(state().TempDamIndex, -1);
    relatives.loaded.clear();

    // A silent validate keeps the temporary entry and the move action.
    state().BrowseActive = true;
    // Sets a last move action of 2, to see whether the swallowed move changes it.
    state().LastMoveAction = 2;
    // Both guards are cleared, so the next record move is skipped once by each.
    app().ValidateEnabled = false;
    app().RepositionEnabled = false;
    // The move to A raises the events: each guard re-arms as it skips its event, and no display
    // runs, so the action, the temporary entry and the relatives log stay as they were.
    rs().seek("=", qlonglong(a));
    EXPECT_TRUE(app().ValidateEnabled);
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_EQ(state().LastMoveAction, 2);
    EXPECT_NE(state().TempDamIndex, -1);
    EXPECT_TRUE(relatives.loaded.isEmpty());

    // The next move is handled again.
    rs().seek("=", qlonglong(k));
    // With the guards armed, the move back to K is handled: the action becomes a find and K is
    // displayed once.
    EXPECT_EQ(state().LastMoveAction, db::DataActionFind);
    EXPECT_EQ(relatives.loaded, QList<long>{k});

    // Stock_Validate clears the save flag even for a plain next move.
    bool save = true;
    panel->Display().Stock_Validate(db::DataActionMoveNext, save);
    EXPECT_FALSE(save) << "the control never saves on its own";
}

TEST_F(RecordDisplayTest, GuardedMoveRestoresGuardsWhenNoEventCame)
{
    // When the call raises no record event, both guards end armed after Guarded_Move.
    RecordDisplay::Guarded_Move([] {}, true);
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_TRUE(app().ValidateEnabled);
    // A move that throws passes its DbError on and still leaves both guards armed.
    EXPECT_THROW(RecordDisplay::Guarded_Move([] { throw db::DbError("gone"); }, true), db::DbError);
    EXPECT_TRUE(app().RepositionEnabled);
    EXPECT_TRUE(app().ValidateEnabled);
}

}  // namespace
}  // namespace vantor::test
