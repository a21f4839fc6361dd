#include "platform/db/SqlTokens.h"

#include <QStringList>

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
    QString inner = text.mid(1, text.size() - (t.terminated && text.size() >= 2 ? 2 : 1));
    if (close != u']')
        inner.replace(QString(2, close), QString(close));
    return inner;
}

bool isWord(const QString& sql, const SqlToken& t, QLatin1String word)
{
    return t.kind == SqlToken::Word && t.end - t.begin == word.size() && asciiLower(tokenText(sql, t)) == word;
}

bool isChar(const QString& sql, const SqlToken& t, char16_t c)
{
    return t.kind == SqlToken::Other && sql[t.begin] == c;
}

}  // namespace

QList<SqlToken> sqlTokens(const QString& sql)
{
    QList<SqlToken> out;
    const qsizetype n = sql.size();
    // The end of a run opened at `from` and closed by `close`; a doubled
    // closing character stands for itself where `doubles`. Sets `closed`.
    auto quotedEnd = [&](qsizetype from, QChar close, bool doubles, bool& closed) {
        for (qsizetype j = from + 1; j < n; ++j) {
            if (sql[j] != close)
                continue;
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
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (isBlank(c)) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            bool closed = false;
            const qsizetype e = quotedEnd(i, c == u'[' ? QChar(u']') : c, c != u'[', closed);
            out.append({c == u'\'' ? SqlToken::String : SqlToken::Name, i, e, closed});
            i = e;
        } else if ((c == u'x' || c == u'X') && next == u'\'') {
            bool closed = false;
            const qsizetype e = quotedEnd(i + 1, QChar(u'\''), false, closed);
            out.append({SqlToken::Blob, i, e, closed});
            i = e;
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(next))) {
            qsizetype e = i;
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
            out.append({SqlToken::Number, i, e});
            i = e;
        } else if (isWordChar(c)) {
            qsizetype e = i + 1;
            while (e < n && isWordChar(sql[e]))
                ++e;
            out.append({SqlToken::Word, i, e});
            i = e;
        } else {
            out.append({SqlToken::Other, i, i + 1});
            ++i;
        }
    }
    return out;
}

QString normalSqlToken(const QString& sql, const SqlToken& t)
{
    switch (t.kind) {
    case SqlToken::Name:
        return asciiLower(unquoted(sql, t));
    case SqlToken::String:
        return tokenText(sql, t);
    case SqlToken::Word:
    case SqlToken::Blob:
    case SqlToken::Number:
    case SqlToken::Other:
        break;
    }
    return asciiLower(tokenText(sql, t));
}

QList<SqlCheck> sqlCheckConstraints(const QString& createTable)
{
    QList<SqlCheck> out;
    const QString& sql = createTable;
    const QList<SqlToken> t = sqlTokens(sql);
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (!isWord(sql, t[i], QLatin1String("check")) || !isChar(sql, t[i + 1], u'('))
            continue;
        SqlCheck check;
        qsizetype first = i;
        if (i >= 2 && isWord(sql, t[i - 2], QLatin1String("constraint")) && t[i - 1].kind != SqlToken::Other &&
            t[i - 1].kind != SqlToken::Number && t[i - 1].kind != SqlToken::Blob) {
            first = i - 2;
            check.name = t[i - 1].kind == SqlToken::Word ? tokenText(sql, t[i - 1]) : unquoted(sql, t[i - 1]);
        }
        int depth = 0;
        qsizetype j = i + 1;
        QStringList normal{QStringLiteral("check")};
        for (; j < t.size(); ++j) {
            normal << normalSqlToken(sql, t[j]);
            if (isChar(sql, t[j], u'('))
                ++depth;
            else if (isChar(sql, t[j], u')') && --depth == 0)
                break;
        }
        const qsizetype end = j < t.size() ? t[j].end : sql.size();
        check.text = sql.mid(t[first].begin, end - t[first].begin).simplified();
        check.normal = normal.join(QLatin1Char(' '));
        out.append(check);
        i = j;
    }
    return out;
}

}  // namespace vantor::db
