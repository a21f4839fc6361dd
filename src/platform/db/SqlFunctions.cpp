#include "platform/db/SqlFunctions.h"

#include "platform/db/Database.h"

#include <QChar>
#include <QList>
#include <QVector>

#include <sqlite3.h>

#include <utility>

namespace vantor::db {

namespace {

struct Token {
    enum Kind { Star, One, Digit, Char, Set } kind = Char;
    char32_t c = 0;
    bool negated = false;
    QVector<std::pair<char32_t, char32_t>> ranges;
};

struct Pattern {
    QVector<Token> tokens;
    QString error;
};

char32_t fold(char32_t c) { return QChar::toCaseFolded(c); }
char32_t upper(char32_t c) { return QChar::toUpper(c); }

bool inRange(char32_t c, char32_t lo, char32_t hi, bool exactCase)
{
    if (c >= lo && c <= hi)
        return true;
    if (exactCase)
        return false;
    const char32_t f = fold(c);
    if (f >= fold(lo) && f <= fold(hi))
        return true;
    const char32_t u = upper(c);
    return u >= upper(lo) && u <= upper(hi);
}

Pattern compile(const QString& text)
{
    Pattern out;
    const QList<uint> p = text.toUcs4();
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        Token t;
        if (c == U'*') {
            if (!out.tokens.isEmpty() && out.tokens.last().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == U'?') {
            t.kind = Token::One;
        } else if (c == U'#') {
            t.kind = Token::Digit;
        } else if (c == U'[') {
            qsizetype j = i + 1;
            t.kind = Token::Set;
            if (j < n && p[j] == U'!') {
                t.negated = true;
                ++j;
            }
            bool closed = false;
            while (j < n) {
                const char32_t a = p[j];
                if (a == U']') {
                    closed = true;
                    break;
                }
                if (j + 2 < n && p[j + 1] == U'-' && p[j + 2] != U']') {
                    const char32_t b = p[j + 2];
                    if (b < a) {
                        out.error = QStringLiteral("Invalid pattern string: the range \"%1-%2\" is written backwards.")
                                        .arg(QString::fromUcs4(&a, 1), QString::fromUcs4(&b, 1));
                        return out;
                    }
                    t.ranges.append({a, b});
                    j += 3;
                } else {
                    t.ranges.append({a, a});
                    ++j;
                }
            }
            if (!closed) {
                out.error = QStringLiteral("Invalid pattern string: \"[\" without a closing \"]\".");
                return out;
            }
            i = j;
            if (t.ranges.isEmpty() && !t.negated)
                continue;  // "[]" stands for nothing
        } else {
            t.kind = Token::Char;
            t.c = c;
        }
        out.tokens.append(std::move(t));
    }
    return out;
}

bool matchOne(const Token& t, char32_t c, bool exactCase)
{
    switch (t.kind) {
    case Token::One:
        return true;
    case Token::Digit:
        return c >= U'0' && c <= U'9';
    case Token::Char:
        return c == t.c || (!exactCase && fold(c) == fold(t.c));
    case Token::Set: {
        bool hit = false;
        for (const auto& r : t.ranges)
            if (inRange(c, r.first, r.second, exactCase)) {
                hit = true;
                break;
            }
        return hit != t.negated;
    }
    case Token::Star:
        break;
    }
    return false;
}

// Wildcard match with one backtrack point for the last star: every other
// token takes exactly one character, so this is O(text * pattern) at worst.
bool run(const Pattern& pat, const QString& subject, bool exactCase = false)
{
    const QList<uint> s = subject.toUcs4();
    const auto& tok = pat.tokens;
    const qsizetype n = s.size(), m = tok.size();
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < n) {
        if (p < m && tok[p].kind == Token::Star) {
            starP = p++;
            starT = t;
        } else if (p < m && matchOne(tok[p], s[t], exactCase)) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < m && tok[p].kind == Token::Star)
        ++p;
    return p == m;
}

QString argText(sqlite3_value* v)
{
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(s, sqlite3_value_bytes(v));
}

void ucaseFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray up = argText(argv[0]).toUpper().toUtf8();
    sqlite3_result_text(ctx, up.constData(), int(up.size()), SQLITE_TRANSIENT);
}

void deletePattern(void* p) { delete static_cast<Pattern*>(p); }

void jetLikeFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        auto* pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pat) {
            pat = new Pattern(compile(argText(argv[0])));
            sqlite3_set_auxdata(ctx, 0, pat, deletePattern);
            pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
            if (!pat) {  // not kept (e.g. the pattern is not a constant)
                Pattern once = compile(argText(argv[0]));
                if (!once.error.isEmpty()) {
                    const QByteArray e = once.error.toUtf8();
                    sqlite3_result_error(ctx, e.constData(), int(e.size()));
                    return;
                }
                sqlite3_result_int(ctx, run(once, argText(argv[1])) ? 1 : 0);
                return;
            }
        }
        if (!pat->error.isEmpty()) {
            const QByteArray e = pat->error.toUtf8();
            sqlite3_result_error(ctx, e.constData(), int(e.size()));
            return;
        }
        sqlite3_result_int(ctx, run(*pat, argText(argv[1])) ? 1 : 0);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

}  // namespace

std::optional<QString> jetLikePatternError(const QString& pattern)
{
    const Pattern p = compile(pattern);
    if (p.error.isEmpty())
        return std::nullopt;
    return p.error;
}

bool jetLikeMatch(const QString& pattern, const QString& text, Qt::CaseSensitivity cs)
{
    const Pattern p = compile(pattern);
    if (!p.error.isEmpty())
        throw DbError(p.error);
    return run(p, text, cs == Qt::CaseSensitive);
}

void registerSqlFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ucase", 1, flags, nullptr, ucaseFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_like", 2, flags, nullptr, jetLikeFn, nullptr, nullptr, nullptr);
}

}  // namespace vantor::db
