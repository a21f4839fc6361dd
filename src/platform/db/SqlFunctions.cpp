#include "platform/db/SqlFunctions.h"

#include "platform/db/Database.h"

#include <QChar>
#include <QList>
#include <QVector>

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <utility>
#include <vector>

namespace vantor::db {

namespace {

struct Token {
    enum Kind { Star, One, Digit, Char, Set } kind = Char;
    char32_t c = 0;  // Char: the character in its letter-case form (ucaseOf) unless exact case
    bool negated = false;
    QVector<std::pair<char32_t, char32_t>> ranges;
};

struct Pattern {
    QVector<Token> tokens;
    QString error;
    bool exactCase = false;
};

char32_t fold(char32_t c) { return QChar::toCaseFolded(c); }
char32_t upper(char32_t c) { return QChar::toUpper(c); }

// The full case folding of one character (Unicode CaseFolding, statuses C
// and F): one to three characters, "ß" -> "ss", "ﬁ" -> "fi".
int foldFull(char32_t c, char32_t out[3])
{
    if (c < 0x80) {
        out[0] = (c >= U'A' && c <= U'Z') ? c + 32 : c;
        return 1;
    }
    UChar src[2];
    int32_t srcLen = 0;
    U16_APPEND_UNSAFE(src, srcLen, UChar32(c));
    UChar dst[8];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = u_strFoldCase(dst, 8, src, srcLen, U_FOLD_CASE_DEFAULT, &err);
    if (U_FAILURE(err) || len <= 0) {
        out[0] = c;
        return 1;
    }
    int n = 0;
    for (int32_t i = 0; i < len && n < 3;) {
        UChar32 cp;
        U16_NEXT_UNSAFE(dst, i, cp);
        out[n++] = char32_t(cp);
    }
    return n;
}

// The program's letter-case form of one character: its full case folding
// in capitals ("ß" -> "SS", "ı" -> "I", "é" -> "É"). No character of a full
// case folding has a capital of more than one character, so this is the
// upper case of the folding taken character by character.
int ucaseOf(char32_t c, char32_t out[3])
{
    if (c < 0x80) {
        out[0] = (c >= U'a' && c <= U'z') ? c - 32 : c;
        return 1;
    }
    const int k = foldFull(c, out);
    for (int i = 0; i < k; ++i)
        out[i] = upper(out[i]);
    return k;
}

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

Pattern compile(const QString& text, bool exactCase)
{
    Pattern out;
    out.exactCase = exactCase;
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
        } else if (exactCase) {
            t.kind = Token::Char;
            t.c = c;
        } else {
            // A literal compares in its letter-case form (ucaseOf), one
            // character of that form each.
            char32_t f[3];
            const int k = ucaseOf(c, f);
            for (int x = 0; x < k; ++x) {
                Token lit;
                lit.kind = Token::Char;
                lit.c = f[x];
                out.tokens.append(std::move(lit));
            }
            continue;
        }
        out.tokens.append(std::move(t));
    }
    return out;
}

// The text being matched, in the form the pattern compares with: its
// characters in their letter-case form, ucaseOf (or as they stand for exact
// case). Each of the text's own characters is a unit of one to three
// characters of that form (called folded below);
// "?", "#" and a list take a whole unit and test the character itself, a
// literal takes one folded character, a star any run of them.
struct Subject {
    std::vector<char32_t> f;        // folded characters
    std::vector<char32_t> orig;     // at a unit's first folded character: the character itself
    std::vector<unsigned char> len; // at a unit's first folded character: the unit's length; else 0

    void clear()
    {
        f.clear();
        orig.clear();
        len.clear();
    }
    void add(char32_t c, bool exactCase)
    {
        char32_t out[3];
        const int k = exactCase ? (out[0] = c, 1) : ucaseOf(c, out);
        for (int i = 0; i < k; ++i) {
            f.push_back(out[i]);
            orig.push_back(i == 0 ? c : 0);
            len.push_back(i == 0 ? (unsigned char)k : 0);
        }
    }
};

void fillSubject(Subject& s, const QString& text, bool exactCase)
{
    s.clear();
    const QList<uint> u = text.toUcs4();
    for (const uint c : u)
        s.add(char32_t(c), exactCase);
}

// Decodes UTF-8 as SQLite hands text over. Well-formed text is decoded here
// directly; text with bytes that are no UTF-8 is read as the program reads
// it (storedText), so SQL and the program see the same characters.
void fillSubject(Subject& s, const unsigned char* p, int n, bool exactCase)
{
    s.clear();
    int i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            s.add(b, exactCase);
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) {
            fillSubject(s, storedText(reinterpret_cast<const char*>(p), n), exactCase);
            return;
        }
        s.add(char32_t(c), exactCase);
    }
}

bool stepToken(const Token& t, const Subject& s, std::size_t& at, bool exactCase)
{
    if (t.kind == Token::Char) {
        if (s.f[at] != t.c)
            return false;
        ++at;
        return true;
    }
    const unsigned char k = s.len[at];
    if (k == 0)
        return false;  // inside a unit
    const char32_t c = s.orig[at];
    bool hit = false;
    switch (t.kind) {
    case Token::One:
        hit = true;
        break;
    case Token::Digit:
        hit = c >= U'0' && c <= U'9';
        break;
    case Token::Set: {
        for (const auto& r : t.ranges)
            if (inRange(c, r.first, r.second, exactCase)) {
                hit = true;
                break;
            }
        hit = hit != t.negated;
        break;
    }
    case Token::Char:
    case Token::Star:
        break;
    }
    if (hit)
        at += k;
    return hit;
}

// Wildcard match with one backtrack point, the last star: every other
// token takes a fixed part of the text from where it starts, so this is
// O(text * pattern) at worst.
bool run(const Pattern& pat, const Subject& s)
{
    const auto& tok = pat.tokens;
    const std::size_t n = s.f.size(), m = std::size_t(tok.size());
    std::size_t t = 0, p = 0, starT = 0;
    bool star = false;
    std::size_t starP = 0;
    for (;;) {
        if (p < m && tok[qsizetype(p)].kind == Token::Star) {
            star = true;
            starP = p++;
            starT = t;
            if (p == m)
                return true;  // a trailing star takes the rest
            continue;
        }
        if (p == m && t == n)
            return true;
        if (p < m && t < n && stepToken(tok[qsizetype(p)], s, t, pat.exactCase)) {
            ++p;
            continue;
        }
        if (star && starT < n) {
            p = starP + 1;
            t = ++starT;
            continue;
        }
        return false;
    }
}

Subject& scratchSubject()
{
    thread_local Subject s;
    return s;
}

QString argText(sqlite3_value* v)
{
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return storedText(s, sqlite3_value_bytes(v));
}

void ucaseFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray up = upperCaseFolded(argText(argv[0])).toUtf8();
    sqlite3_result_text(ctx, up.constData(), int(up.size()), SQLITE_TRANSIENT);
}

void deletePattern(void* p) { delete static_cast<Pattern*>(p); }

bool matchArg(const Pattern& pat, sqlite3_value* text)
{
    Subject& s = scratchSubject();
    const auto* p = sqlite3_value_text(text);
    fillSubject(s, p, sqlite3_value_bytes(text), pat.exactCase);
    return run(pat, s);
}

void jetLikeFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        auto* pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pat) {
            pat = new Pattern(compile(argText(argv[0]), false));
            sqlite3_set_auxdata(ctx, 0, pat, deletePattern);
            pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
            if (!pat) {  // not kept (e.g. the pattern is not a constant)
                const Pattern once = compile(argText(argv[0]), false);
                if (!once.error.isEmpty()) {
                    const QByteArray e = once.error.toUtf8();
                    sqlite3_result_error(ctx, e.constData(), int(e.size()));
                    return;
                }
                sqlite3_result_int(ctx, matchArg(once, argv[1]) ? 1 : 0);
                return;
            }
        }
        if (!pat->error.isEmpty()) {
            const QByteArray e = pat->error.toUtf8();
            sqlite3_result_error(ctx, e.constData(), int(e.size()));
            return;
        }
        sqlite3_result_int(ctx, matchArg(*pat, argv[1]) ? 1 : 0);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

}  // namespace

QString upperCaseFolded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> u = text.toUcs4();
    for (const uint c : u) {
        if (c < 0x80) {
            out += QChar(char16_t(c >= 'a' && c <= 'z' ? c - 32 : c));
            continue;
        }
        char32_t f[3];
        const int k = ucaseOf(char32_t(c), f);
        for (int i = 0; i < k; ++i)
            out += QStringView(QChar::fromUcs4(f[i]));  // (fromUcs4 of a text would drop a U+FEFF)
    }
    return out;
}

std::optional<QString> jetLikePatternError(const QString& pattern)
{
    const Pattern p = compile(pattern, false);
    if (p.error.isEmpty())
        return std::nullopt;
    return p.error;
}

bool jetLikeMatch(const QString& pattern, const QString& text, Qt::CaseSensitivity cs)
{
    const bool exact = cs == Qt::CaseSensitive;
    const Pattern p = compile(pattern, exact);
    if (!p.error.isEmpty())
        throw DbError(p.error);
    Subject s;
    fillSubject(s, text, exact);
    return run(p, s);
}

void registerSqlFunctions(sqlite3* db)
{
    // Direct-only: a trigger, view, index, CHECK constraint or generated
    // column in a file can never call them, so a file from elsewhere cannot
    // make the breeder's saves or the checks run code of ours on its terms.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(db, "ucase", 1, flags, nullptr, ucaseFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_like", 2, flags, nullptr, jetLikeFn, nullptr, nullptr, nullptr);
}

}  // namespace vantor::db
