// The SQL tokenizer and the CHECK constraints it finds in a CREATE TABLE
// statement, on well-made and hostile text.

#include "platform/db/SqlTokens.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vantor::db {
namespace {

// Each token as "<kind letter>:<text>", "!" after the letter when the text
// ends inside it.
QStringList described(const QString& sql)
{
    // Each token's text is taken from sql through the begin and end offsets the tokenizer sets.
    // Blanks and comments produce no token, so they never show up in the list.
    QStringList out;
    SqlTokenizer tokens(sql);
    for (SqlToken t; tokens.next(t);) {
        // t.kind indexes this string. By the cases below: W is a word, N a quoted name, S a
        // string, B a blob, X a number and O an operator.
        static const char kinds[] = "WNSBXO";
        QString d = QChar(kinds[t.kind]);
        if (!t.terminated)
            d += QLatin1Char('!');
        out << d + QLatin1Char(':') + sql.mid(t.begin, t.end - t.begin);
    }
    return out;
}

// By the cases below, normalSqlToken lowercases ASCII letters in words and names, removes the
// quotes around names and undoes doubled quotes, lowercases blobs and numbers, and leaves strings
// as written.
QStringList normals(const QString& sql)
{
    QStringList out;
    SqlTokenizer tokens(sql);
    for (SqlToken t; tokens.next(t);)
        out << normalSqlToken(sql, t);
    return out;
}

TEST(SqlTokens, SplitsTextAsSQLiteDoes)
{
    struct Case {
        const char* what;
        QString sql;
        QStringList tokens;
        QStringList normal;
    };
    // "2e" splits into the number 2 and the word e because an exponent needs digits. "[A b]]" ends
    // at its first bracket. "ÄB" normalizes to "Äb" because only ASCII letters are lowered. A
    // token cut off by the end of the text runs to the end and is marked "!", while an
    // unterminated comment yields nothing.
    const QList<Case> cases = {
        {"nothing", "", {}, {}},
        {"blanks only", " \t\r\n\f", {}, {}},
        {"words in any case", "Check cHECK", {"W:Check", "W:cHECK"}, {"check", "check"}},
        {"quoted name with doubled quotes", R"("a ""b"" c")", {R"(N:"a ""b"" c")"}, {R"(a "b" c)"}},
        {"bracketed name ends at the first bracket", "[A b]]", {"N:[A b]", "O:]"}, {"a b", "]"}},
        {"backtick name", "`X``y`", {"N:`X``y`"}, {"x`y"}},
        {"string with doubled quote", "'It''s'", {"S:'It''s'"}, {"'It''s'"}},
        {"quotes of one kind inside another", R"('a"b' "c'd" [e"f])", {R"(S:'a"b')", R"(N:"c'd")", R"(N:[e"f])"},
         {R"('a"b')", "c'd", R"(e"f)"}},
        {"line comment", "a -- ( ' \" [\nb", {"W:a", "W:b"}, {"a", "b"}},
        {"block comment", "a/* ( ' */b", {"W:a", "W:b"}, {"a", "b"}},
        {"blob", "X'0A1b' x''", {"B:X'0A1b'", "B:x''"}, {"x'0a1b'", "x''"}},
        {"x before a blank is a word", "x 'a'", {"W:x", "S:'a'"}, {"x", "'a'"}},
        {"numbers", "12 1.5 .5 3. 1e-3 1E+3 2e 0x1F",
         {"X:12", "X:1.5", "X:.5", "X:3.", "X:1e-3", "X:1E+3", "X:2", "W:e", "X:0x1F"},
         {"12", "1.5", ".5", "3.", "1e-3", "1e+3", "2", "e", "0x1f"}},
        {"operators one character each", "a<=b||c", {"W:a", "O:<", "O:=", "W:b", "O:|", "O:|", "W:c"},
         {"a", "<", "=", "b", "|", "|", "c"}},
        {"names beyond ASCII keep their case", "Größe \"ÄB\"", {"W:Größe", "N:\"ÄB\""}, {"größe", "Äb"}},
        {"a no-break space is part of a name", QString("a") + QChar(0xA0) + "b", {QString("W:a") + QChar(0xA0) + "b"},
         {QString("a") + QChar(0xA0) + "b"}},
        {"dollar in a name", "$x a$", {"W:$x", "W:a$"}, {"$x", "a$"}},
        // Text that ends inside a token: the token runs to the end.
        {"unterminated string", "a 'b''", {"W:a", "S!:'b''"}, {"a", "'b''"}},
        {"unterminated quoted name", "\"Ab", {"N!:\"Ab"}, {"ab"}},
        {"unterminated bracketed name", "[Ab", {"N!:[Ab"}, {"ab"}},
        {"a quote alone", "\"", {"N!:\""}, {""}},
        {"unterminated blob", "x'0a", {"B!:x'0a"}, {"x'0a"}},
        {"unterminated block comment", "a /* ) b", {"W:a"}, {"a"}},
        {"line comment at the end", "a --", {"W:a"}, {"a"}},
        {"slash and dash alone", "a/b-c", {"W:a", "O:/", "W:b", "O:-", "W:c"}, {"a", "/", "b", "-", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(described(c.sql), c.tokens);
        EXPECT_EQ(normals(c.sql), c.normal);
    }
}

TEST(SqlTokens, FindsEveryCheckConstraintOfATable)
{
    struct Found {
        QString name;
        QString text;
        QString normal;
    };
    struct Case {
        const char* what;
        QString sql;
        QList<Found> checks;
    };
    // The text runs from CONSTRAINT, when the check is named, or from CHECK, to the matching close
    // bracket, with each run of blanks shown as one space; the normal form drops the name.
    // Brackets inside strings, names and comments are not counted. A CHECK that has no bracket
    // after it is skipped, and one cut off by the end of the text runs to the end.
    const QList<Case> cases = {
        {"none", "CREATE TABLE t (a INTEGER NOT NULL, b TEXT)", {}},
        {"column and table constraints in order",
         "CREATE TABLE t (a INTEGER CHECK (a >= 1), b TEXT,\n  CHECK(b <>   a))",
         {{"", "CHECK (a >= 1)", "check ( a > = 1 )"}, {"", "CHECK(b <> a)", "check ( b < > a )"}}},
        {"nested brackets and brackets in strings",
         "CREATE TABLE t (a, CHECK ((a > 0) AND (a IN (1, 2)) OR a <> ')'), b)",
         {{"", "CHECK ((a > 0) AND (a IN (1, 2)) OR a <> ')')",
           "check ( ( a > 0 ) and ( a in ( 1 , 2 ) ) or a < > ')' )"}}},
        {"named constraints",
         R"(CREATE TABLE t (a, CONSTRAINT "Positive ""one""" CHECK (a > 0), constraint [p q] check(a<9), )"
         R"(CONSTRAINT 'r' CHECK (1), CONSTRAINT pk PRIMARY KEY (a)))",
         {{R"(Positive "one")", R"(CONSTRAINT "Positive ""one""" CHECK (a > 0))", "check ( a > 0 )"},
          {"p q", "constraint [p q] check(a<9)", "check ( a < 9 )"},
          {"r", "CONSTRAINT 'r' CHECK (1)", "check ( 1 )"}}},
        {"letter case and quoting even out", R"(CREATE TABLE t ("A" INT cHeCk("A">0)))",
         {{"", R"(cHeCk("A">0))", "check ( a > 0 )"}}},
        {"comments inside", "CREATE TABLE t (a CHECK (a > 0 /* ) */ -- )\n))",
         {{"", "CHECK (a > 0 /* ) */ -- ) )", "check ( a > 0 )"}}},
        {"blobs and numbers inside", "CREATE TABLE t (b, n, CHECK (b <> X'FF' AND n < 1E3))",
         {{"", "CHECK (b <> X'FF' AND n < 1E3)", "check ( b < > x'ff' and n < 1e3 )"}}},
        {"CHECK inside names, strings and comments",
         R"(CREATE TABLE t ("check" INT, [check] (x), `check`(y), a DEFAULT 'CHECK (a)', checks (z), xcheck(w) /* CHECK (v) */))",
         {}},
        // A keyword is matched on ASCII letters alone: with a Kelvin sign
        // the word is a name (here a column's type), not CHECK.
        {"a look-alike of CHECK", QString("CREATE TABLE t (a CHEC") + QChar(0x212A) + "(10))", {}},
        {"CHECK at the end without its expression", "CREATE TABLE t (a CHECK", {}},
        {"unterminated expression", "CREATE TABLE t (a CHECK (", {{"", "CHECK (", "check ("}}},
        {"unterminated string in the expression", "CREATE TABLE t (a CHECK (a > 'x) )",
         {{"", "CHECK (a > 'x) )", "check ( a > 'x) )"}}},
        {"unterminated comment in the expression", "CREATE TABLE t (a CHECK (a /* )",
         {{"", "CHECK (a /* )", "check ( a"}}},
        {"CHECK without its bracket, then one with it", "CREATE TABLE t (a CHECK CHECK (a > 0))",
         {{"", "CHECK (a > 0)", "check ( a > 0 )"}}},
        {"a second CHECK inside the first is part of it", "CREATE TABLE t (a CHECK (a > 0 AND CHECK (1)), b)",
         {{"", "CHECK (a > 0 AND CHECK (1))", "check ( a > 0 and check ( 1 ) )"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<SqlCheck> got = sqlCheckConstraints(c.sql);
        // A wrong count stops the case before the pairs are compared by position.
        ASSERT_EQ(got.size(), c.checks.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.checks[i].name);
            EXPECT_EQ(got[i].text, c.checks[i].text);
            EXPECT_EQ(got[i].normal, c.checks[i].normal);
        }
    }
}

// Two ways of writing one rule compare equal; different rules never do.
TEST(SqlTokens, OneRuleWrittenTwoWaysComparesEqual)
{
    auto normal = [](const QString& column) {
        const QList<SqlCheck> c = sqlCheckConstraints("CREATE TABLE t (" + column + ")");
        // A count other than one gives a text naming the count, so two lookups with the same wrong
        // count would still compare equal.
        return c.size() == 1 ? c.first().normal : QString("(%1 checks)").arg(c.size());
    };
    // The column form and the table form, letter case, quoting, blanks, comments and blob case all
    // normalize alike. Strings keep their case, and so do letters outside ASCII, so "Ä" and "ä"
    // stay apart.
    EXPECT_EQ(normal(R"("Number" INTEGER CHECK ("Number" >= 1))"), normal("Number INTEGER, CHECK(number>=1)"));
    EXPECT_EQ(normal("a, CONSTRAINT x CHECK (a IN (0, 1))"), normal("a check (A in (0,1) -- flags\n)"));
    EXPECT_EQ(normal("b, CHECK (b <> x'0a')"), normal("b, CHECK (b <> X'0A')"));
    EXPECT_NE(normal("a, CHECK (a <> 'x')"), normal("a, CHECK (a <> 'X')"));  // strings compare as written
    EXPECT_NE(normal(R"("Ä", "ä", CHECK ("Ä" > 0))"), normal(R"("Ä", "ä", CHECK ("ä" > 0))"));
}

}  // namespace
}  // namespace vantor::db
