// Criteria as data: their text form and what their SQL finds.

#include "foundation/AppState.h"
#include "search/Criteria.h"
#include "search/StockQuery.h"
#include "support/DataFixture.h"

#include <cstring>
#include <gtest/gtest.h>

#include <functional>

namespace vantor::search {
namespace {

// Tests Criteria, which collects column clauses and renders them two ways: text() gives the form
// the user reads, and where() gives SQL with ? placeholders whose values it appends to a list. The
// first tests check the text form and the refusal of unknown columns without running a query.
// CriteriaQueryTest then adds animals to table Stock and runs criteria through runStockQuery, or
// through where() directly, to check what patterns match: * and ? as wildcards, % and _ as plain
// characters, and letter case folded in any script. It also checks that values without a leading
// wildcard use an index.
TEST(CriteriaText, ClausesAsTheUserReadsThem)
{
    struct Case {
        const char* what;
        std::function<void(Criteria&)> build;
        QString text;
    };
    // Text values are trimmed and upper-cased with quotes doubled, a lone * shows as **, and a
    // blank value adds no clause. Dates show as day numbers: 25 Dec 1999 gives 36519, seven less
    // than the 36526 of 1 Jan 2000.
    const Case cases[] = {
        {"quote doubled, upper case", [](Criteria& c) { c.addText("Name", "*O'Neil*"); }, "Name Like '*O''NEIL*'"},
        {"blanks inside the stars stay", [](Criteria& c) { c.addText("Name", "* ab*"); }, "Name Like '* AB*'"},
        {"outer blanks trimmed", [](Criteria& c) { c.addText("Type", "  rex "); }, "Type Like 'REX'"},
        {"lone star doubled", [](Criteria& c) { c.addText("Type", "*"); }, "Type Like '**'"},
        {"empty adds nothing", [](Criteria& c) { c.addText("Type", "   "); }, ""},
        {"joined by And",
         [](Criteria& c) {
             c.addText("Type", "rex");
             c.addText("Colour", "black");
         },
         "Type Like 'REX' And Colour Like 'BLACK'"},
        {"date as day number", [](Criteria& c) { c.addDate("DOB", QDate(2000, 1, 1), Op::Less); }, "DOB < 36526"},
        {"date range end", [](Criteria& c) { c.addDate("Date", QDate(1999, 12, 25), Op::GreaterEqual); },
         "Date >= 36519"},
        {"number", [](Criteria& c) { c.addNumber("Sire", 12); }, "Sire = 12"},
        {"unicode upper-cased", [](Criteria& c) { c.addText("Name", "élan"); }, "Name Like 'ÉLAN'"},
        {"percent and underscore kept", [](Criteria& c) { c.addText("Name", "5%_a"); }, "Name Like '5%_A'"},
        {"text equality", [](Criteria& c) { c.addText("Sex", "doe", Op::Equal); }, "Sex = 'DOE'"},
    };
    // Each case builds into a fresh Criteria, so no clause carries over from the one before.
    for (const Case& k : cases) {
        Criteria c;
        k.build(c);
        EXPECT_EQ(c.text(), k.text) << k.what;
    }
}

TEST(CriteriaText, ColumnsComeFromAFixedList)
{
    Criteria c;
    // A column outside the fixed list throws std::invalid_argument before any SQL is built;
    // knownColumn answers without throwing.
    EXPECT_THROW(c.addText("Name; DROP TABLE Stock", "x"), std::invalid_argument);
    EXPECT_FALSE(Criteria::knownColumn("Weight"));
}

TEST(CriteriaText, TypedValuesAreBoundNeverSpliced)
{
    Criteria c;
    c.addText("Name", "x') OR 1=1 --");
    QVariantList params;
    // where() puts a ? in the SQL for each typed value and appends the values to params in the
    // same order.
    const QString sql = c.where(params);
    EXPECT_FALSE(sql.contains("OR 1=1"));
    EXPECT_EQ(sql.count('?'), params.size());
    ASSERT_FALSE(params.isEmpty());
    // The bound value is the whole upper-cased text, passed as data.
    EXPECT_EQ(params.back().toString(), "X') OR 1=1 --");
}

class CriteriaQueryTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        openStockData();
    }
    // Names found by one clause, in name order.
    QStringList found(const Criteria& c)
    {
        StockQuery q;
        q.stock = c;
        QueryResult r = runStockQuery(*db, q);
        EXPECT_FALSE(r.failed) << r.error.toStdString();
        QStringList names;
        for (const ResultRow& row : r.rows)
            names << row.Name;
        return names;
    }
    QStringList like(const char* column, const QString& value)
    {
        Criteria c;
        c.addText(column, value);
        return found(c);
    }
};

TEST_F(CriteriaQueryTest, PatternsFindWhatTheyMean)
{
    addAnimal({{"Name", "O'Neil"}, {"Type", "Rex"}});
    addAnimal({{"Name", "50% Lop"}, {"Type", ""}});
    addAnimal({{"Name", "A_B"}});
    addAnimal({{"Name", "Élan"}, {"Type", QVariant()}});
    addAnimal({{"Name", "AXB"}, {"Type", "Lop"}});

    EXPECT_EQ(like("Name", "*o'neil*"), QStringList{"O'Neil"});
    EXPECT_EQ(like("Name", "*%*"), QStringList{"50% Lop"});   // % is no wildcard
    EXPECT_EQ(like("Name", "A_B"), QStringList{"A_B"});       // nor is _
    // ? matches exactly one character, here _ and X.
    EXPECT_EQ(like("Name", "A?B"), (QStringList{"A_B", "AXB"}));
    EXPECT_EQ(like("Name", "élan"), QStringList{"Élan"});     // letter case of any script
    EXPECT_EQ(like("Type", "*"), (QStringList{"AXB", "O'Neil"}));  // an empty breed is no breed
}

TEST_F(CriteriaQueryTest, LetterCaseFoldsFully)
{
    addAnimal({{"Name", "Hauptstraße"}, {"Colour", "Weiß"}});
    addAnimal({{"Name", "STRASSENKIND"}, {"Colour", "weiss"}});
    addAnimal({{"Name", "Strand"}, {"Colour", "Weis"}});
    // ß and SS match each other both ways, in names and in a whole-value colour match.
    EXPECT_EQ(like("Name", "*straße*"), (QStringList{"Hauptstraße", "STRASSENKIND"}));
    EXPECT_EQ(like("Name", "*STRASSE*"), (QStringList{"Hauptstraße", "STRASSENKIND"}));
    EXPECT_EQ(like("Colour", "weiss"), (QStringList{"Hauptstraße", "STRASSENKIND"}));
    EXPECT_EQ(like("Colour", "weiß"), (QStringList{"Hauptstraße", "STRASSENKIND"}));
    // wei? takes one character after wei, so Weiß and Weis match but the five-letter weiss does
    // not.
    EXPECT_EQ(like("Colour", "wei?"), (QStringList{"Hauptstraße", "Strand"}));
}

// The indexed forms of a value find exactly what the pattern test alone finds.
TEST_F(CriteriaQueryTest, IndexedFormsFindWhatThePatternFinds)
{
    // Breeds with case folding, ligatures, long s, dotted and dotless i, brackets, and characters
    // next to letters in code order, plus an empty breed and a null breed.
    const char* breeds[] = {"Rex", "REX", "rex ", "Rexy", "Weiß", "weiss", "Straße", "STRASSE", "ßaa", "Saa",
                            "S", "Müller", "Mx", "@X", "[A", "AZ", "Blue", "bl", "Black", "blÜ", "", "Ab", "a1",
                            "Élevage", "élevage", "Elevage", "Kılıç", "KILIÇ", "İpek", "ipek", "ſaa", "Ka",
                            "ﬁne", "Fine", "Σοφία", "σοφία", "Соня", "соня", "\uFEFFRex", "\uFEFF"};
    // A leading U+FEFF is a character of the text, as typed and as stored.
    const auto text = [](const char* t) { return db::storedText(t, qsizetype(std::strlen(t))); };
    for (const char* b : breeds)
        addAnimal({{"Name", text(b) + " name"}, {"Type", text(b)}});
    addAnimal({{"Name", "no breed"}, {"Type", QVariant()}});
    const char* values[] = {"rex", "REX", "weiss", "weiß", "straße", "s", "s*", "ss*", "sa*", "bl*", "BL?",
                            "blü", "m*", "mü*", "@*", "[[]*", "a?", "a#", "*", "**", "r*x", "#", "b*e", "az", "x",
                            "élevage", "ÉLEVAGE", "él*", "kılıç", "KILIC", "ki*", "i*", "ipek", "ka", "k*", "fine",
                            "f*", "fi*", "σοφία", "ΣΟ*", "соня", "с*", "\uFEFFrex", "\uFEFF*", "\uFEFF"};
    for (const char* v : values) {
        Criteria c;
        c.addText("Type", text(v));
        QVariantList params;
        const QString where = c.where(params);
        const auto names = [&](const QString& condition, const QVariantList& values) {
            // Rows in number order, so the two lists compare item by item.
            const db::Snapshot s = db->query("SELECT Name FROM Stock WHERE " + condition + " ORDER BY \"Number\"", values);
            QStringList out;
            for (const QVariantList& r : s.rows())
                out << r.value(0).toString();
            return out;
        };
        // The full condition from where(), including any indexed forms it adds.
        const QStringList indexed = names(where, params);
        // The reference: jet_like alone on the first clause's value, with an empty breed turned
        // into NULL.
        const QStringList pattern = names("jet_like(?, NULLIF(\"Type\", ''))", {c.clauses().front().value});
        EXPECT_EQ(indexed, pattern) << v << " as " << where.toStdString();
    }
    // The marked breeds only, listed with their names as stored.
    Criteria marked;
    marked.addText("Type", text("\uFEFF*"));
    // Only the two breeds that start with U+FEFF match, so the character is kept in both the value
    // and the stored text.
    EXPECT_EQ(found(marked), (QStringList{text("\uFEFF name"), text("\uFEFFRex name")}));
}

TEST_F(CriteriaQueryTest, ValuesWithoutLeadingWildcardsUseTheIndexes)
{
    struct Case {
        const char* column;
        const char* value;
        const char* index;  // empty: a scan is right
    } const cases[] = {
        {"Type", "rex", "Stock_TypeKey"},   {"Colour", "bl*", "Stock_ColourKey"},
        {"Name", "Rex", "Stock_PrimaryKey"}, {"Breeder", "jo?n", "Stock_BreederKey"},
        {"Colour", "weiss", "Stock_ColourKey"}, {"Breeder", "élevage", "Stock_BreederKey"},
        {"Status", "sold*", "Stock_StatusKey"}, {"Name", "*rex*", ""},
    };
    for (const Case& k : cases) {
        Criteria c;
        c.addText(k.column, k.value);
        QVariantList params;
        // EXPLAIN QUERY PLAN lists the steps SQLite would take; the fourth column holds each
        // step's text.
        const QString sql = "EXPLAIN QUERY PLAN SELECT \"Number\" FROM Stock WHERE " + c.where(params);
        QString plan;
        const db::Snapshot s = db->query(sql, params);
        for (const QVariantList& r : s.rows())
            plan += r.value(3).toString() + "\n";
        // An empty index name stands for a leading wildcard, where the plan must begin with a full
        // scan.
        if (*k.index)
            EXPECT_TRUE(plan.contains(QString(" INDEX ") + k.index + " (")) << k.value << ": " << plan.toStdString();
        else
            EXPECT_TRUE(plan.startsWith("SCAN")) << k.value << ": " << plan.toStdString();
    }
}

// A value spelt in another letter case than the stored one finds it, in
// every alphabet; "=" as well as Like.
TEST_F(CriteriaQueryTest, EitherSpellingFindsBoth)
{
    addAnimal({{"Name", "One"}, {"Breeder", "Élevage du Val"}, {"Colour", "Kılıç"}});
    addAnimal({{"Name", "Two"}, {"Breeder", "élevage du val"}, {"Colour", "KILIÇ"}});
    addAnimal({{"Name", "Three"}, {"Breeder", "Elevage du Val"}, {"Colour", "Kilic"}});
    // The accented forms differ from the plain Elevage, so only One and Two match, even for *É*.
    for (const char* v : {"élevage du val", "Élevage du Val", "ÉLEVAGE DU VAL", "élevage*", "*É*"})
        EXPECT_EQ(like("Breeder", QString::fromUtf8(v)), (QStringList{"One", "Two"})) << v;
    for (const char* v : {"kılıç", "Kılıç", "KILIÇ"})
        EXPECT_EQ(like("Colour", QString::fromUtf8(v)), (QStringList{"One", "Two"})) << v;
    Criteria equal;
    equal.addText("Breeder", "élevage du val", Op::Equal);
    EXPECT_EQ(found(equal), (QStringList{"One", "Two"}));
}

TEST_F(CriteriaQueryTest, DatesAndNumbersCompareAsValues)
{
    addAnimal({{"Name", "Old"}, {"DOB", "1999-12-31"}, {"Sire", 7}});
    addAnimal({{"Name", "New"}, {"DOB", "2000-01-01"}});
    // An animal with no date and no sire matches none of the clauses.
    addAnimal({{"Name", "None"}});
    Criteria before;
    before.addDate("DOB", QDate(2000, 1, 1), Op::Less);
    EXPECT_EQ(found(before), QStringList{"Old"});
    Criteria on;
    // Op::Equal on a date finds only that day.
    on.addDate("DOB", QDate(2000, 1, 1), Op::Equal);
    EXPECT_EQ(found(on), QStringList{"New"});
    Criteria sire;
    sire.addNumber("Sire", 7);
    EXPECT_EQ(found(sire), QStringList{"Old"});
}

TEST_F(CriteriaQueryTest, MalformedPatternFailsTheRunOnly)
{
    addAnimal({{"Name", "Rex"}});
    Criteria c;
    c.addText("Name", "[abc");
    // The unclosed bracket is reported by patternError before any query runs.
    EXPECT_FALSE(c.patternError().isEmpty());
    StockQuery q;
    q.stock = c;
    const QueryResult r = runStockQuery(*db, q);
    // The run is marked failed and returns no rows instead of throwing.
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.rows.empty());
    // The connection is still usable.
    EXPECT_EQ(like("Name", "r*"), QStringList{"Rex"});
}

}  // namespace
}  // namespace vantor::search
