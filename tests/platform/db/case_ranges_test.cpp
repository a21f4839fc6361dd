// Seeking texts on a NOCASE index by the program's letter-case rule: the
// parts of the index found hold every text the rule finds, for any
// alphabet, and SQLite seeks them on the index.

#include "platform/db/CaseRanges.h"
#include "platform/db/Database.h"
#include "platform/db/SqlFunctions.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vantor::db {
namespace {

// A UTF-8 literal as the program reads it from the register (a leading
// U+FEFF kept).
QString utf8(const char* s) { return storedText(s, qsizetype(std::strlen(s))); }

// Every character outside ASCII is among the variants of the first
// character of its ucase(): the variants are complete (the ICU property
// sets they are taken from agree with the ucase() this program computes).
TEST(CaseRanges, EveryCharacterIsAVariantOfItsLetterCaseForm)
{
    int missing = 0;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QList<uint> up = upperCaseFolded(QStringView(QChar::fromUcs4(c)).toString()).toUcs4();
        ASSERT_FALSE(up.isEmpty()) << std::hex << uint(c);
        const std::vector<char32_t> v = caseVariants(char32_t(up.front()));
        if (!std::binary_search(v.begin(), v.end(), c) && ++missing < 10)
            ADD_FAILURE() << "U+" << std::hex << uint(c) << " is missing from the variants of U+" << up.front();
    }
    EXPECT_EQ(missing, 0);
    // What the rule holds alike, for the record.
    EXPECT_EQ(caseVariants(U'I'), (std::vector<char32_t>{0x130, 0x131}));  // İ ı
    EXPECT_EQ(caseVariants(U'K'), (std::vector<char32_t>{0x212A}));        // Kelvin sign
    EXPECT_EQ(caseVariants(U'É'), (std::vector<char32_t>{U'É', U'é'}));
    EXPECT_TRUE(caseVariants(U'B').empty());
}

class CaseRangesQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(copy.path);
        const char* names[] = {
            "Rex",     "REX",      "rex ",     "Rexy",    "Élevage",  "élevage", "ÉLEVAGE",  "Elevage",
            "Weiß",    "WEISS",    "weiss",    "Weis",    "Straße",   "STRASSE", "Strasse",  "ßaa",
            "Saa",     "ſaa",      "Kılıç",    "KILIÇ",   "Kiliç",    "kılıç",   "İpek",     "Ipek",
            "ipek",    "Kelvin",   "\u212Aelvin", "ﬁfi",  "FIFI",     "fifi",    "Σοφία",    "ΣΟΦΙΑ",
            "σοφία",   "Соня",     "СОНЯ",     "соня",    "O'Neil",   "o'neil",  "50% Lop",  "50% lop",
            "A_B",     "a_b",      "AXB",      "a*b?",    "A*B?",     "#1 [x]",  "#1 [X]",   "",
            "@X",      "[A",       "`a",       "Zoë",     "ZOË",      "zoe",     "Mississippi",
            "MIſſISSIPPI", "mississippi", "Ærø",  "ærø",     "\u007Fx",  "x\u007F",  "\uFEFFRex",
            "\uFEFF",  "R\uFEFFex",
        };
        for (const char* n : names)
            db->exec("INSERT INTO Stock (Name) VALUES (?)", {utf8(n)});
    }
    QStringList rows(const QString& condition, const QVariantList& params)
    {
        QStringList out;
        const Snapshot s = db->query("SELECT Name FROM Stock WHERE " + condition + " ORDER BY \"Number\"", params);
        for (const QVariantList& r : s.rows())
            out << r.value(0).toString();
        return out;
    }
    test::TemplateCopy copy;
    std::shared_ptr<Database> db;
};

// The seeks find exactly what testing every row finds, for equality by
// ucase() and for a leading part of a pattern.
TEST_F(CaseRangesQuery, TheSeeksFindWhatTheRuleFinds)
{
    const char* texts[] = {"rex",    "REX",     "élevage", "ELEVAGE", "weiß",   "weiss",   "STRASSE", "straße",
                           "ss",     "s",       "kılıç",   "KILIC",   "kiliç",  "ipek",    "İPEK",    "kelvin",
                           "fifi",   "ﬁ",       "σοφία",   "ΣΟΦΊΑ",   "соня",   "o'neil",  "50% LOP", "a_b",
                           "A*B?",   "#1 [x]",  "@x",      "[a",      "`A",     "zoë",     "ZOE",     "mississippi",
                           "ærø",    "\u007Fx", "x",       "nothing", "I",      "F",       "é",       "Σ",
                           "\uFEFFrex", "\uFEFF", "r\uFEFFEX"};
    for (const char* t : texts) {
        const QString text = utf8(t);
        SCOPED_TRACE(t);
        QVariantList params;
        const std::vector<NocaseRange> whole = caseRanges(text, CaseMatch::Whole);
        ASSERT_FALSE(whole.empty());
        const QString cond = caseRangeCondition("Name", whole, params) + " AND ucase(Name) = ucase(?)";
        EXPECT_EQ(rows(cond, params + QVariantList{text}), rows("ucase(Name) = ucase(?)", {text})) << cond.toStdString();

        // A leading part, as "text*" asks for it.
        QVariantList prefixParams;
        const std::vector<NocaseRange> prefix = caseRanges(text, CaseMatch::Prefix);
        ASSERT_FALSE(prefix.empty());
        QString pattern = text;
        pattern.replace("[", "[[]").replace("*", "[*]").replace("?", "[?]").replace("#", "[#]");
        pattern += "*";
        const QString pcond = caseRangeCondition("Name", prefix, prefixParams) + " AND jet_like(?, Name)";
        EXPECT_EQ(rows(pcond, prefixParams + QVariantList{pattern}), rows("jet_like(?, Name)", {pattern}))
            << pcond.toStdString();
    }
    // Spot checks of the rule itself.
    EXPECT_EQ(rows("ucase(Name) = ucase(?)", {"élevage"}), (QStringList{"Élevage", "élevage", "ÉLEVAGE"}));
    EXPECT_EQ(rows("ucase(Name) = ucase(?)", {"kılıç"}), (QStringList{"Kılıç", "KILIÇ", "Kiliç", "kılıç"}));
    EXPECT_EQ(rows("ucase(Name) = ucase(?)", {"MISSISSIPPI"}),
              (QStringList{"Mississippi", "MIſſISSIPPI", "mississippi"}));
    // A leading U+FEFF is a character of the text like any other, read back
    // as stored.
    EXPECT_EQ(rows("ucase(Name) = ucase(?)", {utf8("\uFEFFrex")}), (QStringList{utf8("\uFEFFRex")}));
    EXPECT_EQ(rows("jet_like(?, Name)", {utf8("\uFEFF*")}), (QStringList{utf8("\uFEFFRex"), utf8("\uFEFF")}));
}

// An ASCII text is one seek on the index (and one for each I, S, K or F in
// it, finding what a keyboard never types); other texts seek the case forms
// of their first letter outside ASCII. None reads the whole table.
TEST_F(CaseRangesQuery, SQLiteSeeksThePartsOnTheIndex)
{
    for (const char* t : {"Rex", "Sam", "Mississippi", "Élevage", "Σοφία", "x'; --", "Fifi", "Kelvin"}) {
        SCOPED_TRACE(t);
        QVariantList params;
        const QString cond = caseRangeCondition("Name", caseRanges(QString::fromUtf8(t), CaseMatch::Whole), params) +
                             " AND ucase(Name) = ucase(?)";
        params << QString::fromUtf8(t);
        QString plan;
        const Snapshot s =
            db->query("EXPLAIN QUERY PLAN SELECT * FROM Stock WHERE " + cond + " ORDER BY \"Number\"", params);
        for (const QVariantList& r : s.rows())
            plan += r.value(3).toString() + "\n";
        EXPECT_TRUE(plan.contains("SEARCH Stock USING INDEX Stock_PrimaryKey (Name")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN")) << plan.toStdString();
    }
    EXPECT_EQ(caseRanges("Rex", CaseMatch::Whole).size(), 1u);
    EXPECT_TRUE(caseRanges("", CaseMatch::Prefix).empty());
    EXPECT_TRUE(caseRanges(QString(200, QLatin1Char('S')), CaseMatch::Whole).empty()) << "too many parts";
}

// ucase() and jet_like() in SQL give what the program computes, for every
// character at the start, inside and at the end of a text (the bytes SQLite
// hands over are read as they are stored), and the character reads back
// from the register as itself.
TEST_F(CaseRangesQuery, SqlAndTheProgramReadEveryCharacterAlike)
{
    RowReader r(*db,
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1114111) "
                "SELECT x, char(x), ucase(char(x) || 'é' || char(x)), jet_like(char(x) || '*', char(x) || 'b'), "
                "jet_like('?' || char(x), 'a' || char(x)) FROM c WHERE x NOT BETWEEN 55296 AND 57343 AND x <> 91");  // "[" alone is no pattern
    int checked = 0, differing = 0;
    while (r.next()) {
        const char32_t x = char32_t(r.integer(0));
        const QString c = QStringView(QChar::fromUcs4(x)).toString();
        const bool same = r.text(1) == c && r.text(2) == upperCaseFolded(c + u'é' + c) &&
                          (r.integer(3) != 0) == jetLikeMatch(c + u'*', c + u'b') &&
                          (r.integer(4) != 0) == jetLikeMatch(u'?' + c, u'a' + c);
        if (!same && ++differing < 10)
            ADD_FAILURE() << "U+" << std::hex << uint(x) << " reads otherwise in SQL";
        ++checked;
    }
    EXPECT_EQ(checked, 0x10FFFF - 2048 - 1);
    EXPECT_EQ(differing, 0);
}

// Bytes that are no UTF-8 (a damaged file) read alike in the program and in
// SQL: each byte of a sequence cut short or malformed is one U+FFFD, in the
// text read back, in ucase() and in what jet_like() matches ("?" takes one
// character).
TEST_F(CaseRangesQuery, BytesThatAreNoUtf8ReadAlikeInSqlAndTheProgram)
{
    const QChar bad(0xFFFD);
    struct Case {
        QByteArray bytes;
        QString read;
    } const cases[] = {
        {"a\xE2\x82" "b", QStringLiteral("a") + bad + bad + "b"},     // a three-byte sequence cut short
        {"\xF0\x9F\x98" "x", QString(3, bad) + "x"},                   // a four-byte one
        {"\xC3", QString(bad)},                                           // cut short by the text's end
        {"\xC0\xAF", QString(2, bad)},                                   // too long a form of "/"
        {"\xED\xA0\x80", QString(3, bad)},                              // half of a surrogate pair
        {"\xF4\x90\x80\x80", QString(4, bad)},                         // past U+10FFFF
        {"\x80\x80z", QString(2, bad) + "z"},                            // continuation bytes alone
        {"\xFF\xFE", QString(2, bad)},
        {"\xEF\xBB\xBF\xC3" "a", QString(QChar(0xFEFF)) + bad + "a"},  // after a byte-order mark
        {"\xEF\xBF\xBE\xC3\xA9", QString(QChar(0xFFFE)) + QChar(0xE9)},  // well formed after all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(storedText(c.bytes.constData(), c.bytes.size()), c.read);
        const QString any = QString(c.read.size(), QLatin1Char('?'));
        const Snapshot s = db->query(
            "SELECT CAST(?1 AS TEXT), ucase(CAST(?1 AS TEXT)), jet_like(?2, CAST(?1 AS TEXT)), "
            "jet_like(?3, CAST(?1 AS TEXT)), jet_like(?4, CAST(?1 AS TEXT))",
            {c.bytes, any, any + "?", c.read});
        ASSERT_EQ(s.rows().size(), 1);
        const QVariantList& r = s.rows().front();
        EXPECT_EQ(r.value(0).toString(), c.read);
        EXPECT_EQ(r.value(1).toString(), upperCaseFolded(c.read));
        EXPECT_EQ(r.value(2).toInt(), 1) << "one character for each U+FFFD";
        EXPECT_EQ(r.value(3).toInt(), 0);
        EXPECT_EQ(r.value(4).toInt(), 1) << "the text as the program reads it";
    }
}

TEST(CaseRules, PatternsAndUcaseFollowOneRule)
{
    // Capitals of a small letter that has no capital of its own ("ı") meet
    // the letter again: what a search upper-cases still finds it.
    EXPECT_TRUE(jetLikeMatch("KILIÇ", "Kılıç"));
    EXPECT_TRUE(jetLikeMatch("kılıç", "KILIÇ"));
    EXPECT_TRUE(jetLikeMatch("ÉLEVAGE", "élevage"));
    EXPECT_TRUE(jetLikeMatch("STRASSE", "Straße"));
    EXPECT_TRUE(jetLikeMatch("*ſ*", "s"));
    EXPECT_FALSE(jetLikeMatch("ELEVAGE", "élevage"));  // accents count
    EXPECT_EQ(upperCaseFolded("Kılıç Straße ﬁ"), "KILIÇ STRASSE FI");
}

}  // namespace
}  // namespace vantor::db
