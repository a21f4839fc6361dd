// The shared queries on a small register: animals and their parents,
// offspring, siblings, ancestors, value lists, an animal's records and the
// cascade delete.

#include "stock/Queries.h"
#include "stock_fixture.h"

#include <QRegularExpression>

namespace vantor::stock::test {
namespace {

using Numbers = std::vector<long>;

// ---- Animals ----

TEST_F(StockTest, AnimalKeepsEveryFieldAndNulls)
{
    // Every column the Animal row carries is set here, with a Sire of -1 and a Dam of 7, so the
    // read-back below shows how raw parent numbers come back.
    const long full = add("Stock", {{"Name", "Rex"},         {"RingNo", "R1"},     {"Id2", "I2"},
                                    {"Id3", "I3"},           {"Sex", "Buck"},      {"Type", "Dutch"},
                                    {"Colour", "Black"},     {"Breeder", "Own"},   {"Status", "Stud"},
                                    {"Archive", "No"},       {"DOB", "2024-03-01"}, {"DOD", "2025-01-31"},
                                    {"Sire", -1},            {"Dam", 7},           {"GenoType", "aa"},
                                    {"Weight", 2.5},         {"Health", "Good"},   {"Notes", "n"},
                                    {"BestAward", "BIS"}});
    const std::optional<Animal> a = animalByNumber(*db, full);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Number, full);
    EXPECT_EQ(QStringList({a->Name, a->RingNo, a->Id2, a->Id3, a->Sex, a->Type, a->Colour, a->Breeder, a->Status,
                           a->Archive, a->GenoType, a->Health, a->Notes, a->BestAward}),
              QStringList({"Rex", "R1", "I2", "I3", "Buck", "Dutch", "Black", "Own", "Stud", "No", "aa", "Good", "n",
                           "BIS"}));
    EXPECT_EQ(a->DOB, QDate(2024, 3, 1));
    EXPECT_EQ(a->DOD, QDate(2025, 1, 31));
    // The stored -1 comes back in Sire as it stands, while sireNo() turns it into 0, the number
    // that means no known parent; a real number such as the Dam's 7 passes through damNo()
    // unchanged.
    EXPECT_EQ(a->Sire, std::optional<long>(-1));
    EXPECT_EQ(a->sireNo(), 0);
    EXPECT_EQ(a->damNo(), 7);
    EXPECT_EQ(a->Weight, std::optional<double>(2.5));

    // A row of Nulls: null dates, empty optionals, null texts.
    const long bare = add("Stock", {{"Name", "Bare"}, {"RingNo", QVariant()}, {"Notes", ""}});
    // Only Name, RingNo and Notes are set, so every other field shows how an unset column reads
    // back.
    const std::optional<Animal> b = animalByNumber(*db, bare);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->DOB.isNull());
    EXPECT_FALSE(b->Sire);
    EXPECT_FALSE(b->Weight);
    // A Null RingNo becomes a null QString, but the empty Notes text stays a non-null empty
    // string, so the reader keeps Null and "" apart.
    EXPECT_TRUE(b->RingNo.isNull());
    EXPECT_FALSE(b->Notes.isNull());
    EXPECT_TRUE(b->Notes.isEmpty());

    // The number after the last row added names no animal, so the lookup gives an empty optional
    // rather than throwing.
    EXPECT_FALSE(animalByNumber(*db, bare + 1));
}

// Stored date texts read as the ISO rule reads them: the stored form, a
// text with blanks round it, impossible days, other separators, short forms
// and numbers that are no dates.
TEST_F(StockTest, StoredDateTextsReadAsTheIsoRule)
{
    // Leap days real and false, extreme years, months 0 and 13, padding, other separators, short
    // fields, a compact form, empty text, numbers and fullwidth digits are all stored as given.
    const QVariant texts[] = {"2024-02-29", "2023-02-29", "1899-12-30", "0000-01-01", "9999-12-31", "2024-13-01",
                              "2024-00-10", " 2024-03-01 ", "2024/03/01", "2024-3-01", "2024-03-1x", "20240301",
                              "", "not a date", 45000, 2.5, "２０２４-03-01", "2024-03-01T10:00"};
    for (const QVariant& text : texts) {
        SCOPED_TRACE(text.toString().toStdString());
        // DOB and DOD get the same text so one expected value checks both date readers.
        const long number = add("Stock", {{"Name", "D"}, {"DOB", text}, {"DOD", text}});
        const std::optional<Animal> a = animalByNumber(*db, number);
        ASSERT_TRUE(a);
        // The expected date is built from what the column holds after storing, not from the input,
        // so the test does not rest on how the database converts numbers.
        const QString stored = db->scalar("SELECT DOB FROM Stock WHERE \"Number\" = ?1", {qlonglong(number)}).toString();
        const QString t = stored.trimmed();
        // Only a trimmed ten-character text is parsed. " 2024-03-01 " trims to ten and reads as 1
        // March 2024, "2024-3-01" has nine and gives a null date, and "2023-02-29" is ten long but
        // fails the ISO parse, so it is null too.
        const QDate expected = t.size() == 10 ? QDate::fromString(t, Qt::ISODate) : QDate();
        EXPECT_EQ(a->DOB, expected);
        EXPECT_EQ(a->DOD, expected);
    }
}

TEST_F(StockTest, AnimalsByNumbersKeepTheOrderGivenAndNamesLookUp)
{
    // The three animals are added in order, so their numbers rise a, b, c and the request below is
    // deliberately out of that order.
    const long a = animal("A"), b = animal("B"), c = animal("C");
    std::vector<long> got;
    for (const Animal& x : animalsByNumbers(*db, {c, 999, a, b, -1}))
        got.push_back(x.Number);
    // 999 and -1 match no row and are dropped silently; the rest keep the order asked for (c, a,
    // b), not number order.
    EXPECT_EQ(got, (Numbers{c, a, b}));

    EXPECT_EQ(nameOf(*db, b), std::optional<QString>("B"));
    // A missing row, 0 and -1 all give an empty optional, so callers need no separate check for
    // the "no parent" numbers.
    EXPECT_FALSE(nameOf(*db, 999));
    EXPECT_FALSE(nameOf(*db, 0));
    EXPECT_FALSE(nameOf(*db, -1));
}

TEST_F(StockTest, ParentsFoundOnlyForRealNumbers)
{
    const long sire = animal("Sire");
    const long child = animal("Child", n(sire), -1);
    const long orphan = animal("Orphan", n(999), QVariant());  // the sire's row is gone
    // The child's Dam is -1, so only the sire is found.
    const Parents p = parentsOf(*db, *animalByNumber(*db, child));
    ASSERT_TRUE(p.sire);
    EXPECT_EQ(p.sire->Name, "Sire");
    EXPECT_FALSE(p.dam);
    // The sire 999 names no row and the dam is Null; both come back empty.
    const Parents q = parentsOf(*db, *animalByNumber(*db, orphan));
    EXPECT_FALSE(q.sire);
    EXPECT_FALSE(q.dam);
}

// ---- Offspring and siblings ----

TEST_F(StockTest, OffspringSireGroupThenDamGroupEachInNumberOrder)
{
    const long odd = animal("Odd"), other = animal("Other");
    const long d1 = animal("D1", n(other), n(odd));
    const long s1 = animal("S1", n(odd), n(other));
    // Next names odd + 1 as both parents, a near number that must not be mistaken for Odd.
    animal("Next", n(odd + 1), n(odd + 1));
    const long s2 = animal("S2", n(odd));
    const long d2 = animal("D2", QVariant(), n(odd));
    // All sire-side young come first, then all dam-side young, each group in number order, so S2
    // precedes D1 although D1 was added first.
    EXPECT_EQ(offspringOf(*db, odd), (Numbers{s1, s2, d1, d2}));
    // The pair is ordered: first argument as sire, second as dam. Swapping them picks D1 instead
    // of S1.
    EXPECT_EQ(offspringOfPair(*db, odd, other), (Numbers{s1}));
    EXPECT_EQ(offspringOfPair(*db, other, odd), (Numbers{d1}));
    EXPECT_TRUE(hasOffspring(*db, odd));
    EXPECT_FALSE(hasOffspring(*db, s1));

    // Rows naming 0 and -1 as parents exist, yet neither number is ever treated as a parent below.
    animal("NoParents", 0, 0);
    animal("Unknown", -1, -1);
    EXPECT_TRUE(offspringOf(*db, 0).empty());
    EXPECT_TRUE(offspringOf(*db, -1).empty());
    EXPECT_FALSE(hasOffspring(*db, 0));
    EXPECT_FALSE(hasOffspring(*db, -1));
}

TEST_F(StockTest, RelativeRowsAreTheSiblingsAndOffspringWholeInNameOrder)
{
    const long s = animal("S"), d = animal("D"), d2 = animal("D2"), s2 = animal("S2");
    const long me = animal("Me", n(s), n(d));
    const long zed = animal("zed", n(s), n(d));
    const long amy = add("Stock", {{"Name", "Amy"}, {"Sire", n(s)}, {"Dam", n(d)}, {"Colour", "Black"},
                                   {"DOB", "2024-05-01"}});
    // "Amy" and "amy" compare equal when case is ignored, so their order falls back to Number,
    // putting the earlier Amy first; "zed" sorts last despite its lower case.
    const long amy2 = animal("amy", n(s), n(d));  // the same name in other letters: by Number
    const long halfSire = animal("Half", n(s), n(d2));
    const long sireOnly = animal("Bob", n(s), QVariant());
    const long halfDam = animal("Carl", n(s2), n(d));
    const long damOnly = animal("dora", -1, n(d));
    const long stranger = animal("Stranger", n(s2), n(d2));

    // Reduces whole rows to their numbers so the orders can be compared.
    const auto numbers = [](const std::vector<Animal>& rows) {
        Numbers out;
        for (const Animal& a : rows)
            out.push_back(a.Number);
        return out;
    };
    const Animal subject = *animalByNumber(*db, me);
    // Full siblings share both sire and dam with the subject and exclude the subject itself.
    const std::vector<Animal> full = fullSiblingRows(*db, subject);
    EXPECT_EQ(numbers(full), (Numbers{amy, amy2, zed}));
    EXPECT_EQ(full.front().Colour, "Black");
    EXPECT_EQ(full.front().DOB, QDate(2024, 5, 1));
    // Half siblings share exactly one parent. Ignoring case, Bob, Carl, dora and Half give this
    // order; Stranger shares neither parent and is absent.
    EXPECT_EQ(numbers(halfSiblingRows(*db, subject)), (Numbers{sireOnly, halfDam, damOnly, halfSire}));

    // One parent unknown (-1 or Null): no full siblings; every other animal
    // with the known parent is a half sibling.
    const Animal lone = *animalByNumber(*db, damOnly);
    // With the sire -1, no other animal can match both parents.
    EXPECT_TRUE(fullSiblingRows(*db, lone).empty());
    // Every other animal whose Dam is D appears, in name order: Amy, amy, Carl, Me, zed. Half,
    // whose dam is D2, does not.
    EXPECT_EQ(numbers(halfSiblingRows(*db, lone)), (Numbers{amy, amy2, halfDam, me, zed}));
    // S has no parents, so animals that also lack parents are not counted as its siblings.
    EXPECT_TRUE(halfSiblingRows(*db, *animalByNumber(*db, s)).empty());

    // Offspring by the side asked for; an animal naming itself as its
    // parent is not its own offspring.
    EXPECT_EQ(numbers(offspringRows(*db, s, true)), (Numbers{amy, amy2, sireOnly, halfSire, me, zed}));
    EXPECT_TRUE(offspringRows(*db, s, false).empty());
    EXPECT_EQ(numbers(offspringRows(*db, d2, false)), (Numbers{halfSire, stranger}));
    // Making S2 its own sire checks that self-parentage does not add S2 to its own offspring list.
    setParents(s2, n(s2), QVariant());
    EXPECT_EQ(numbers(offspringRows(*db, s2, true)), (Numbers{halfDam, stranger}));
    // -1 is never matched as a parent, even though Dora names it.
    EXPECT_TRUE(offspringRows(*db, -1, true).empty());
}

// ---- Ancestors ----

TEST_F(StockTest, AncestorsByPosition)
{
    // Built bottom-up so each parent exists before the child naming it.
    const long ss = animal("SS"), sd = animal("SD"), ds = animal("DS");
    const long sire = animal("Sire", n(ss), n(sd));
    const long gone = animal("Gone");
    const long dam = animal("Dam", n(ds), n(gone));
    const long subject = animal("Subject", n(sire), n(dam));
    // Deleting Gone leaves Dam pointing at a number with no row.
    db->exec("DELETE FROM Stock WHERE \"Number\" = ?1", {n(gone)});
    setParents(ss, -1, n(ds));  // one side unknown, the other a known animal

    // Depth 3 gives generations 0 to 3. Generation g has 2^g slots, and slot i's sire and dam sit
    // at 2i and 2i+1.
    const AncestorTable t = ancestorsOf(*db, subject, 3);
    ASSERT_EQ(t.generations.size(), 4u);
    EXPECT_EQ(t.generations[0], (Numbers{subject}));
    EXPECT_EQ(t.generations[1], (Numbers{sire, dam}));
    // Slots 0 to 3 are the sire's sire and dam, then the dam's sire and dam. The deleted Gone
    // becomes 0.
    EXPECT_EQ(t.generations[2], (Numbers{ss, sd, ds, 0}));  // the deleted parent is unknown
    // Only SS, in slot 0, has parents here: its -1 sire becomes 0 and its dam DS fills slot 1.
    // Every other slot is 0.
    EXPECT_EQ(t.generations[3], (Numbers{0, ds, 0, 0, 0, 0, 0, 0}));
    // at() counts positions from 1, so position 3 of generation 2 is index 2, which holds DS.
    EXPECT_EQ(t.at(2, 3), ds);
    // Out-of-range positions, generations past the depth, and negative generations all read 0
    // instead of failing.
    EXPECT_EQ(t.at(2, 5), 0);
    EXPECT_EQ(t.at(4, 1), 0);
    EXPECT_EQ(t.at(-1, 1), 0);

    // An unknown subject still gives the full shape, 1, 2 and 4 slots, all zero.
    EXPECT_EQ(ancestorsOf(*db, 999, 2).generations, (std::vector<Numbers>{{0}, {0, 0}, {0, 0, 0, 0}}));
    // Depth 0 holds just the subject.
    EXPECT_EQ(ancestorsOf(*db, subject, 0).generations, (std::vector<Numbers>{{subject}}));
}

TEST_F(StockTest, AncestorLoopEndsAtTheRepeatedAnimal)
{
    const long a = animal("A"), b = animal("B", n(a));
    setParents(a, n(b), QVariant());  // A is B's sire and B is A's sire
    // Depth 4 is asked for so the zeros past the loop show it does not keep expanding.
    const AncestorTable t = ancestorsOf(*db, a, 4);
    EXPECT_EQ(t.generations[1], (Numbers{b, 0}));
    // An animal already on its own line of descent is shown again, but its parents are not
    // followed, so every later slot is 0.
    EXPECT_EQ(t.generations[2], (Numbers{a, 0, 0, 0}));  // A again, its parents left unknown
    EXPECT_EQ(t.generations[3], Numbers(8, 0));

    const long self = animal("Self");
    setParents(self, n(self), n(self));
    const AncestorTable u = ancestorsOf(*db, self, 2);
    // Self appears as both its parents, and neither copy is expanded further.
    EXPECT_EQ(u.generations[1], (Numbers{self, self}));
    EXPECT_EQ(u.generations[2], Numbers(4, 0));
}

TEST_F(StockTest, AncestorSharedByBothSidesKeepsItsParentsOnEach)
{
    const long top = animal("Top"), grand = animal("Grand", n(top));
    const long sire = animal("Sire", n(grand)), dam = animal("Dam", n(grand));
    // Grand appears on both sides here. Because repeats are judged along one line of descent, not
    // across the whole table, each copy keeps its own parents.
    const AncestorTable t = ancestorsOfPair(*db, sire, dam, 3);
    // The pair form has no subject, so generation 0 is a single 0.
    EXPECT_EQ(t.generations[0], (Numbers{0}));
    EXPECT_EQ(t.generations[1], (Numbers{sire, dam}));
    EXPECT_EQ(t.generations[2], (Numbers{grand, 0, grand, 0}));
    EXPECT_EQ(t.generations[3], (Numbers{top, 0, 0, 0, top, 0, 0, 0}));

    // Neither -1 nor a missing number gives ancestors, but the table keeps its shape.
    EXPECT_EQ(ancestorsOfPair(*db, -1, 999, 1).generations, (std::vector<Numbers>{{0}, {0, 0}}));
}

// ---- Value lists ----

TEST_F(StockTest, DistinctValuesIgnoreCaseAndKeepTheFirstSpelling)
{
    add("Stock", {{"Name", "1"}, {"Colour", "black"}, {"Sex", "Doe"}});
    add("Stock", {{"Name", "2"}, {"Colour", "Agouti"}, {"Sex", "buck"}});
    add("Stock", {{"Name", "3"}, {"Colour", "BLACK"}, {"Sex", "Buck"}});
    add("Stock", {{"Name", "4"}, {"Colour", ""}, {"Sex", QVariant()}});
    add("Stock", {{"Name", "5"}, {"Colour", QVariant()}, {"Sex", ""}});
    add("Stock", {{"Name", "6"}, {"Colour", "blue"}, {"Sex", "DOE"}});
    // A value with an invisible leading U+FEFF is a value of its own, read
    // back as stored (the list goes on past it).
    const QString marked = QChar(0xFEFF) + QStringLiteral("Black");
    add("Stock", {{"Name", "7"}, {"Colour", marked}});
    // Case is ignored when merging, and the first stored spelling wins: "black" from row 1 over
    // "BLACK". Empty and Null values are dropped. The marked value stays separate and ends the
    // list.
    EXPECT_EQ(distinctStockValues(*db, "Colour"), QStringList({"Agouti", "black", "blue", marked}));
    // "Doe" comes from row 1 and "buck" from row 2, and the list is ordered ignoring case, so buck
    // comes first.
    EXPECT_EQ(distinctStockValues(*db, "Sex"), QStringList({"buck", "Doe"}));
    // No row sets Archive, yet "No" is listed: the value every added row holds without setting it.
    EXPECT_EQ(distinctStockValues(*db, "Archive"), QStringList({"No"}));
    // A column with no values gives an empty list, not an error.
    EXPECT_TRUE(distinctStockValues(*db, "Breeder").isEmpty());
    // Name is not among the columns this function accepts, so it throws DbError.
    EXPECT_THROW(distinctStockValues(*db, "Name"), db::DbError);
    // A column text carrying further SQL is refused with DbError rather than run.
    EXPECT_THROW(distinctStockValues(*db, "Colour FROM Stock; --"), db::DbError);
}

TEST_F(StockTest, DistinctValuesOfAwardsAndTheTablesKnown)
{
    const long me = animal("Me");
    add("Awards", {{"Number", n(me)}, {"Judge", "smith"}, {"Award", "1st"}});
    add("Awards", {{"Number", n(me)}, {"Judge", "Jones"}, {"Award", ""}});
    add("Awards", {{"Number", n(me)}, {"Judge", "SMITH"}});
    EXPECT_EQ(distinctValues(*db, "Awards", "Judge"), QStringList({"Jones", "smith"}));
    // The empty Award and the Null one are both left out.
    EXPECT_EQ(distinctValues(*db, "Awards", "Award"), QStringList({"1st"}));
    add("Stock", {{"Name", "T"}, {"Type", "Rex"}});
    // The column may be given quoted; it is accepted and read the same way.
    EXPECT_EQ(distinctValues(*db, "Stock", "\"Type\""), QStringList({"Rex"}));
    // Only known table and column pairs are accepted; Awards.Comments and any BreedNote column
    // throw.
    EXPECT_THROW(distinctValues(*db, "Awards", "Comments"), db::DbError);
    EXPECT_THROW(distinctValues(*db, "BreedNote", "Notes"), db::DbError);
}

// ---- Pick lists ----

TEST_F(StockTest, AnimalsOfOneSexByNameWithTheWordAndArchiveExact)
{
    // Adds a row with only name, sex and archive flag, and returns its number.
    const auto row = [&](const char* name, const QVariant& sex, const char* archive) {
        return add("Stock", {{"Name", name}, {"Sex", sex}, {"Archive", archive}});
    };
    const long zed = row("Zed", "Buck", "No");
    const long abe = row("abe", "Buck", "No");
    row("Lower", "buck", "No");               // the sex word differs in case
    const long old = row("Old", "Buck", "Yes");
    const long noLower = row("NoLower", "Buck", "no");  // the archive flag differs in case
    row("Doe", "Doe", "No");
    row("Unknown", QVariant(), "No");
    const long abe2 = row("Abe", "Buck", "No");

    using Items = std::vector<NamedNumber>;
    // Sex must match exactly and, with true, Archive must be exactly "No". Names sort ignoring
    // case, with ties by Number, so abe precedes Abe.
    EXPECT_EQ(animalsOfSex(*db, "Buck", true), (Items{{"abe", abe}, {"Abe", abe2}, {"Zed", zed}}));
    // With false, the archive flag is not checked, so Old ("Yes") and NoLower ("no") join, still
    // in name order.
    const Items all = animalsOfSex(*db, "Buck", false);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], (NamedNumber{"abe", abe}));
    EXPECT_EQ(all[2], (NamedNumber{"NoLower", noLower}));
    EXPECT_EQ(all[3], (NamedNumber{"Old", old}));
    // An empty sex word matches nothing, not even the row with a Null sex.
    EXPECT_TRUE(animalsOfSex(*db, "", true).empty());
    EXPECT_TRUE(animalsOfSex(*db, "", false).empty());

    // The current stock: Archive exactly "No", by sex (as stored, so "buck"
    // after "Doe"), then name.
    std::vector<QString> names;
    // Only rows whose Archive is exactly "No" are kept, so Old and NoLower are left out.
    for (const NamedNumber& x : currentStock(*db))
        names.push_back(x.name);
    // The Null sex sorts first, then the stored words in case-sensitive order (Buck, Doe, buck),
    // then names ignoring case within each sex.
    EXPECT_EQ(names, (std::vector<QString>{"Unknown", "abe", "Abe", "Zed", "Doe", "Lower"}));
}

TEST_F(StockTest, DefaultImageIsTheFirstMarkedOne)
{
    const long a = animal("A"), b = animal("B");
    // A's images go in out of imageno order.
    add("Images", {{"Number", n(a)}, {"imageno", 3}, {"Default", 1}, {"Path", "/p/a3.jpg"}});
    add("Images", {{"Number", n(a)}, {"imageno", 2}, {"Default", 1}, {"Path", "/p/a2.jpg"}});
    add("Images", {{"Number", n(a)}, {"imageno", 1}, {"Default", 0}, {"Path", "/p/a1.jpg"}});
    add("Images", {{"Number", n(b)}, {"imageno", 1}, {"Default", 1}, {"Path", QVariant()}});
    // Among images marked Default, the lowest imageno wins, so image 2 beats image 3, although 3
    // was added first.
    EXPECT_EQ(defaultImagePath(*db, a), std::optional<QString>("/p/a2.jpg"));
    // B's only default image has a Null Path, which gives an empty optional just as no image
    // would.
    EXPECT_FALSE(defaultImagePath(*db, b));
    EXPECT_FALSE(defaultImagePath(*db, b + 1));
}

// ---- An animal's records ----

TEST_F(StockTest, RecordListsInTheirOrder)
{
    const long me = animal("Me"), mate = animal("Mate");
    const long later = add("BreedNote", {{"Number", n(me)}, {"Date", "2024-05-01"}, {"Notes", "later"}});
    const long undated = add("BreedNote", {{"Number", n(me)}, {"Notes", "undated"}});
    const long early = add("BreedNote", {{"Number", n(me)}, {"Date", "2024-01-01"}, {"Notes", "early"}});
    const long sameDay = add("BreedNote", {{"Number", n(me)}, {"Date", "2024-01-01"}, {"Notes", "same day"}});
    add("BreedNote", {{"Number", n(mate)}, {"Date", "2020-01-01"}});
    std::vector<long> diary;
    for (const DiaryEntry& e : diaryOf(*db, me))
        diary.push_back(e.Unique);
    // The undated note sorts first, then dates rise; the two 1 January notes keep Unique order.
    // Mate's note is excluded.
    EXPECT_EQ(diary, (Numbers{undated, early, sameDay, later}));
    EXPECT_EQ(diaryOf(*db, me).back().Date, QDate(2024, 5, 1));
    EXPECT_EQ(diaryOf(*db, me).back().Notes, "later");

    // Me is the dam in this mating and the sire in the next, so both sides are gathered.
    const long m2 = add("Matings", {{"Sire", n(mate)}, {"Dam", n(me)}, {"MatingDate", "2024-02-01"}});
    const long m1 = add("Matings", {{"Sire", n(me)}, {"Dam", n(mate)}, {"MatingDate", "2024-01-01"},
                                    {"Birthdate", "2024-02-01"}});
    add("Matings", {{"Sire", n(mate)}, {"Dam", n(mate)}, {"MatingDate", "2023-01-01"}});
    // The Mate × Mate mating names Me on neither side and is excluded. The rest are sorted by
    // MatingDate, putting m1 first.
    const std::vector<Mating> matings = matingsOf(*db, me);
    ASSERT_EQ(matings.size(), 2u);
    EXPECT_EQ(matings[0].Unique, m1);
    EXPECT_EQ(matings[0].Birthdate, QDate(2024, 2, 1));
    EXPECT_EQ(matings[1].Unique, m2);
    EXPECT_EQ(matings[1].Sire, std::optional<long>(mate));
    EXPECT_TRUE(matings[1].Birthdate.isNull());
    EXPECT_TRUE(matingsOf(*db, -1).empty());

    // Added before a1 but dated later, so the date order must put it second.
    const long a2 = add("Awards", {{"Number", n(me)}, {"Date", "2024-06-01"}, {"Award", "1st"}, {"CCStars", "5"}});
    const long a1 = add("Awards", {{"Number", n(me)}, {"Date", "2024-03-01"}, {"Judge", "J"}});
    const std::vector<Award> awards = awardsOf(*db, me);
    ASSERT_EQ(awards.size(), 2u);
    EXPECT_EQ(awards[0].Unique, a1);
    EXPECT_EQ(awards[0].Judge, "J");
    // An unset CCStars comes back as a null text.
    EXPECT_TRUE(awards[0].CCStars.isNull());
    EXPECT_EQ(awards[1].Unique, a2);
    EXPECT_EQ(awards[1].CCStars, "5");

    add("Images", {{"Number", n(me)}, {"imageno", 2}, {"Path", "/p/2.jpg"}, {"Default", 1}});
    add("Images", {{"Number", n(me)}, {"imageno", 1}, {"Caption", "one"}});
    // Images are ordered by imageno, and an unset Default reads false.
    const std::vector<ImageRow> images = imagesOf(*db, me);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].imageno, 1);
    EXPECT_FALSE(images[0].Default);
    EXPECT_EQ(images[1].Path, "/p/2.jpg");
    EXPECT_TRUE(images[1].Default);

    // The row with Id 9 is added first; the list sorts by Id, and an unset allele2 reads 0.
    add("Genes", {{"StockNo", n(me)}, {"Id", 9}, {"allele1", 1}, {"allele2", 2}});
    add("Genes", {{"StockNo", n(me)}, {"Id", 3}, {"allele1", 4}});
    const std::vector<GeneRow> genes = genesOf(*db, me);
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].Id, 3);
    EXPECT_EQ(genes[0].allele2, 0);
    EXPECT_EQ(genes[1].Id, 9);
    EXPECT_EQ(genes[1].allele2, 2);
}

// ---- The cascade delete ----

class CascadeTest : public StockTest {
protected:
    // Gives Me and Other one row in each side table, two matings between them, and a Child of
    // both, so every cascade path has something to remove.
    void SetUp() override
    {
        StockTest::SetUp();
        me = animal("Me");
        other = animal("Other");
        child = animal("Child", n(me), n(other));
        for (long who : {me, other}) {
            add("BreedNote", {{"Number", n(who)}, {"Notes", "x"}});
            add("Awards", {{"Number", n(who)}, {"Award", "1st"}});
            add("Genes", {{"StockNo", n(who)}, {"Id", 1}, {"allele1", 1}});
            add("Images", {{"Number", n(who)}, {"imageno", 1}});
        }
        add("Matings", {{"Sire", n(me)}, {"Dam", n(other)}});
        add("Matings", {{"Sire", n(other)}, {"Dam", n(me)}});
    }
    // Rows about `who` in each table, and the matings naming it on either side.
    std::vector<int> rowsAbout(long who)
    {
        // Each count is a row count in one table; rows are keyed by Number in most tables, by
        // StockNo in Genes, and by Sire and Dam in Matings.
        const QString k = QString::number(who);
        return {count("Stock", "\"Number\" = " + k),   count("BreedNote", "\"Number\" = " + k),
                count("Awards", "\"Number\" = " + k),  count("Genes", "StockNo = " + k),
                count("Images", "\"Number\" = " + k), count("Matings", "Sire = " + k),
                count("Matings", "Dam = " + k)};
    }
    // Set afresh by every SetUp call.
    long me = 0, other = 0, child = 0;
};

TEST_F(CascadeTest, RemovesTheAnimalAndItsRowsOnly)
{
    CascadeCounts c;
    const WriteResult r = deleteAnimalCascade(*db, me, MatingSide::Both, &c);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rowsAbout(me), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    // Other keeps its own rows, but both its matings named Me, so none remain.
    EXPECT_EQ(rowsAbout(other), (std::vector<int>{1, 1, 1, 1, 1, 0, 0}));  // its matings were with Me
    // The counts report what was removed: one row per table and both matings.
    EXPECT_EQ(std::vector<int>({c.stock, c.diary, c.awards, c.genes, c.images, c.matings}),
              std::vector<int>({1, 1, 1, 1, 1, 2}));
    // The offspring keeps the parent's number.
    EXPECT_EQ(animalByNumber(*db, child)->Sire, std::optional<long>(me));
}

TEST_F(CascadeTest, MatingsGoByTheSideGiven)
{
    struct Case {
        MatingSide side;
        int asSire, asDam;  // matings naming Me left afterwards
    };
    // Sire removes only the matings where Me is sire, Dam only those where it is dam, and None
    // keeps both.
    for (const Case& k : {Case{MatingSide::Sire, 0, 1}, Case{MatingSide::Dam, 1, 0}, Case{MatingSide::None, 1, 1}}) {
        // Each case reruns SetUp, so me names a freshly added animal with its own two matings.
        SetUp();
        ASSERT_TRUE(deleteAnimalCascade(*db, me, k.side).ok);
        EXPECT_EQ(count("Matings", "Sire = " + QString::number(me)), k.asSire) << int(k.side);
        EXPECT_EQ(count("Matings", "Dam = " + QString::number(me)), k.asDam) << int(k.side);
    }
}

TEST_F(CascadeTest, AFailureChangesNothing)
{
    const std::vector<int> before = rowsAbout(me);
    // The last step, the Stock row, fails after every other table was done.
    db->exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON Stock BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The temporary trigger aborts the Stock delete, the last step, after every other table was
    // done.
    const WriteResult r = deleteAnimalCascade(*db, me);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("refused")) << r.error.toStdString();
    // All earlier deletes are rolled back with it, so every count matches the one taken before.
    EXPECT_EQ(rowsAbout(me), before);
    // The failed call leaves no transaction open for the next write.
    EXPECT_FALSE(db->inTransaction());
}

}  // namespace
}  // namespace vantor::stock::test

namespace vantor::stock::test {
namespace {

// ---- A litter ----

TEST_F(StockTest, LitterNamesEachYoungByItsNumberAndSharesTheRest)
{
    const long sire = animal("Sire");
    LitterSpec litter;
    litter.young = 3;
    litter.namePrefix = "A";
    litter.Type = "Rex";
    litter.Colour = "Black";
    litter.Archive = "No";
    litter.DOB = QDate(2025, 4, 3);
    litter.Sire = sire;
    litter.Dam = -1;
    std::vector<long> numbers;
    ASSERT_TRUE(addLitter(*db, litter, &numbers).ok);
    // Young get consecutive numbers after the last row added, here Sire, and are returned in that
    // order.
    ASSERT_EQ(numbers, (Numbers{sire + 1, sire + 2, sire + 3}));
    for (long young : numbers) {
        const Animal a = *animalByNumber(*db, young);
        // Each name is the prefix followed by the young's own number.
        EXPECT_EQ(a.Name, "A" + QString::number(young));
        EXPECT_EQ(QStringList({a.Type, a.Colour, a.Archive, a.Sex}), QStringList({"Rex", "Black", "No", ""}));
        EXPECT_EQ(a.DOB, QDate(2025, 4, 3));
        EXPECT_EQ(a.Sire, std::optional<long>(sire));
        EXPECT_EQ(a.Dam, std::optional<long>(-1));
    }
    // The young become the sire's offspring, in the same order.
    EXPECT_EQ(offspringOf(*db, sire), numbers);

    // No date and no parents chosen: Nulls.
    litter.young = 1;
    // A null date and reset parents are stored as Nulls, not as 0 or -1.
    litter.DOB = QDate();
    litter.Sire.reset();
    litter.Dam.reset();
    ASSERT_TRUE(addLitter(*db, litter, &numbers).ok);
    // The vector is replaced, not appended to: its first entry is now the new young.
    const Animal lone = *animalByNumber(*db, numbers.front());
    EXPECT_TRUE(lone.DOB.isNull());
    EXPECT_FALSE(lone.Sire);
}

TEST_F(StockTest, FailedLitterKeepsNoYoung)
{
    // Two inserts succeed, then the third is aborted, so the litter fails partway.
    db->exec("CREATE TEMP TRIGGER full_hutch BEFORE INSERT ON Stock "
             "WHEN (SELECT count(*) FROM Stock) >= 2 BEGIN SELECT RAISE(ABORT, 'no room'); END");
    LitterSpec litter;
    litter.young = 3;
    litter.namePrefix = "A";
    std::vector<long> numbers{99};
    const WriteResult r = addLitter(*db, litter, &numbers);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("no room")) << r.error.toStdString();
    // Both young already inserted are rolled back.
    EXPECT_EQ(count("Stock"), 0);
    // On failure the output vector is left untouched, still holding the 99 placed in it
    // beforehand.
    EXPECT_EQ(numbers, (Numbers{99}));  // left as it was
    // The failed litter leaves no transaction open.
    EXPECT_FALSE(db->inTransaction());
}

}  // namespace
}  // namespace vantor::stock::test
