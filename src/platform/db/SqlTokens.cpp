/*
 * Splits SQL text into tokens the way SQLite's own reader sees them, and uses that to pull the
 * CHECK constraints out of a CREATE TABLE statement. SqlTokenizer::next walks the text from its
 * position at_, skips blanks and comments, and hands back one token with its kind and its begin
 * and end offsets into the text. normalSqlToken gives each token a spelling that ignores quoting
 * and ASCII letter case, so two checks written differently compare equal by their normal form.
 * sqlCheckConstraints runs the tokenizer once over the statement and keeps the last two tokens
 * seen, to spot a CONSTRAINT name.
 */
#include "platform/db/SqlTokens.h"

#include <QStringList>

#include <optional>

namespace vantor::db {

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r';
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Characters of a bare name, as SQLite reads them: any character beyond
// ASCII counts as a letter.
bool isWordChar(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// SQLite folds only ASCII letters when it matches keywords and names.
QString asciiLower(QString text)
{
    for (QChar& c : text)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

QString tokenText(const QString& sql, const SqlToken& t) { return sql.mid(t.begin, t.end - t.begin); }

// The text inside a quoted token, with a doubled closing character made
// single (never in a [bracketed] name, where "]" cannot be doubled).
QString unquoted(const QString& sql, const SqlToken& t)
{
    const QString text = tokenText(sql, t);
    if (text.isEmpty())
        return text;
    const QChar open = text.front();
    const QChar close = open == u'[' ? QChar(u']') : open;
    // A token cut off by the end of the text keeps everything after its opening character, since
    // there is no closing one to drop: "'ab" gives "ab".
    QString inner = text.mid(1, text.size() - (t.terminated && text.size() >= 2 ? 2 : 1));
    if (close != u']')
        inner.replace(QString(2, close), QString(close));
    return inner;
}

bool isWord(const QString& sql, const SqlToken& t, QLatin1String word)
{
    // Kind and length are tested before the text is copied and lowered, so most tokens are turned
    // away without a copy.
    return t.kind == SqlToken::Word && t.end - t.begin == word.size() && asciiLower(tokenText(sql, t)) == word;
}

bool isChar(const QString& sql, const SqlToken& t, char16_t c)
{
    // An Other token is always one character long, so its first character is the whole token.
    return t.kind == SqlToken::Other && sql[t.begin] == c;
}

}  // namespace

bool SqlTokenizer::next(SqlToken& token)
{
    const QString& sql = sql_;
    const qsizetype n = sql.size();
    // The end of a run opened at `from` and closed by `close`; a doubled
    // closing character stands for itself where `doubles`. Sets `closed`.
    auto quotedEnd = [&](qsizetype from, QChar close, bool doubles, bool& closed) {
        for (qsizetype j = from + 1; j < n; ++j) {
            if (sql[j] != close)
                continue;
            // With doubling, 'it''s' steps over the pair and ends at the last quote; a bracket
            // never doubles, so [a]]b] ends at the first "]".
            if (doubles && j + 1 < n && sql[j + 1] == close) {
                ++j;
                continue;
            }
            closed = true;
            return j + 1;
        }
        closed = false;
        return n;
    };
    qsizetype& i = at_;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // A line comment runs up to its newline, which the blank test then skips; one at the end
        // of the text ends the scan.
        if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            // An unclosed block comment swallows the rest of the text, so no further token comes.
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            bool closed = false;
            const qsizetype e = quotedEnd(i, c == u'[' ? QChar(u']') : c, c != u'[', closed);
            // Only a single quote makes a string; double quotes, backticks and brackets make a
            // Name. An unclosed one reaches the end of the text with terminated false.
            token = {c == u'\'' ? SqlToken::String : SqlToken::Name, i, e, closed};
        } else if ((c == u'x' || c == u'X') && next == u'\'') {
            bool closed = false;
            // Starting at the quote makes the scan begin just inside it; a blob's hex digits never
            // hold a doubled quote.
            const qsizetype e = quotedEnd(i + 1, QChar(u'\''), false, closed);
            token = {SqlToken::Blob, i, e, closed};
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(next))) {
            qsizetype e = i;
            // "0x" with no hex digit after it is read as the number 0 followed by a word beginning
            // with x.
            if (c == u'0' && (next == u'x' || next == u'X') && i + 2 < n && isHexDigit(sql[i + 2])) {
                e = i + 2;
                while (e < n && isHexDigit(sql[e]))
                    ++e;
            } else {
                while (e < n && isAsciiDigit(sql[e]))
                    ++e;
                if (e < n && sql[e] == u'.') {
                    ++e;
                    while (e < n && isAsciiDigit(sql[e]))
                        ++e;
                }
                // The exponent is taken only when digits follow, so "1e" gives the number 1 and
                // then the word e, while "1e+5" is one number.
                if (e < n && (sql[e] == u'e' || sql[e] == u'E')) {
                    qsizetype x = e + 1;
                    if (x < n && (sql[x] == u'+' || sql[x] == u'-'))
                        ++x;
                    if (x < n && isAsciiDigit(sql[x])) {
                        while (x < n && isAsciiDigit(sql[x]))
                            ++x;
                        e = x;
                    }
                }
            }
            token = {SqlToken::Number, i, e};
        } else if (isWordChar(c)) {
            qsizetype e = i + 1;
            while (e < n && isWordChar(sql[e]))
                ++e;
            token = {SqlToken::Word, i, e};
        } else {
            // Every other character, operators and brackets included, is its own token, so ">="
            // comes out as ">" and "=".
            token = {SqlToken::Other, i, i + 1};
        }
        // at_ moves past the token, so the next call picks up right after it.
        i = token.end;
        return true;
    }
    return false;
}

QString normalSqlToken(const QString& sql, const SqlToken& t)
{
    switch (t.kind) {
    case SqlToken::Name:
        // Quoting and ASCII case of a name are dropped: "Age", [AGE] and `age` all give age.
        return asciiLower(unquoted(sql, t));
    case SqlToken::String:
        // A string literal stays as written, quotes and letter case included.
        return tokenText(sql, t);
    case SqlToken::Word:
    case SqlToken::Blob:
    case SqlToken::Number:
    case SqlToken::Other:
        break;
    }
    // Keywords, numbers and blobs are lowered in ASCII only, so 0X1F becomes 0x1f.
    return asciiLower(tokenText(sql, t));
}

QList<SqlCheck> sqlCheckConstraints(const QString& createTable)
{
    QList<SqlCheck> out;
    const QString& sql = createTable;
    SqlTokenizer tokens(sql);
    // The two tokens before the current one: a CONSTRAINT keyword and the
    // constraint's name.
    std::optional<SqlToken> before2, before1;
    auto passed = [&](const SqlToken& t) {
        before2 = before1;
        before1 = t;
    };
    SqlToken t;
    bool have = tokens.next(t);
    while (have) {
        if (!isWord(sql, t, QLatin1String("check"))) {
            passed(t);
            have = tokens.next(t);
            continue;
        }
        const SqlToken check = t;
        SqlToken open;
        if (!tokens.next(open))
            break;
        if (!isChar(sql, open, u'(')) {
            passed(check);
            t = open;  // looked at in its turn: it may be CHECK itself
            continue;
        }
        SqlCheck found;
        qsizetype first = check.begin;
        // The name may be a bare word, a quoted name or a string token; a bare word keeps its
        // case, the others lose their quotes.
        if (before2 && before1 && isWord(sql, *before2, QLatin1String("constraint")) &&
            before1->kind != SqlToken::Other && before1->kind != SqlToken::Number &&
            before1->kind != SqlToken::Blob) {
            first = before2->begin;
            found.name = before1->kind == SqlToken::Word ? tokenText(sql, *before1) : unquoted(sql, *before1);
        }
        // The expression to its closing bracket, or to the end of the text.
        QString normal = QStringLiteral("check");
        // The first token handled is the "(" itself, lifting depth to 1; its matching ")" brings
        // it back to 0. "CONSTRAINT c1 CHECK (Age >= 0)" gives name c1, that text and normal
        // "check ( age > = 0 )".
        int depth = 0;
        qsizetype end = sql.size();
        SqlToken e = open;
        do {
            normal += QLatin1Char(' ');
            normal += normalSqlToken(sql, e);
            if (isChar(sql, e, u'('))
                ++depth;
            else if (isChar(sql, e, u')') && --depth == 0) {
                end = e.end;
                break;
            }
        } while (tokens.next(e));
        // The text runs from CONSTRAINT (or CHECK) to the closing bracket, with each run of blanks
        // made one space.
        found.text = QStringView(sql).mid(first, end - first).toString().simplified();
        found.normal = std::move(normal);
        out.append(std::move(found));
        // Only the last token of this check is kept, so a CONSTRAINT that names the next check
        // must come after it.
        before2.reset();
        before1 = e;
        have = tokens.next(t);
    }
    return out;
}

}  // namespace vantor::db
