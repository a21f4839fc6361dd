#include "platform/db/CaseRanges.h"

#include "platform/db/SqlFunctions.h"

#include <QHash>
#include <QList>

#include <unicode/uset.h>

#include <algorithm>
#include <array>

namespace vantor::db {

namespace {

// More parts than this make one statement too large to be worth it.
constexpr std::size_t MaxRanges = 64;

// One character as a text (QString::fromUcs4 would take U+FEFF for a byte
// order mark and drop it).
QString characterText(char32_t c) { return QStringView(QChar::fromUcs4(c)).toString(); }

QList<uint> ucaseOf(char32_t c) { return upperCaseFolded(characterText(c)).toUcs4(); }

struct Variant {
    char32_t c;
    QList<uint> up;  // ucase(c)
};

// Every character outside ASCII whose ucase() is not the character itself,
// by the first character of its ucase(). A character that changes neither
// in case mapping nor in case folding is its own ucase().
const QHash<uint, std::vector<Variant>>& variantsByLead()
{
    static const QHash<uint, std::vector<Variant>> table = [] {
        QHash<uint, std::vector<Variant>> t;
        UErrorCode err = U_ZERO_ERROR;
        static const char16_t pattern[] = u"[[:Changes_When_Casemapped:][:Changes_When_Casefolded:]]";
        USet* set = uset_openPattern(pattern, -1, &err);
        if (U_FAILURE(err) || !set)
            return t;
        const int32_t items = uset_getItemCount(set);
        for (int32_t i = 0; i < items; ++i) {
            UChar32 start = 0, end = 0;
            UErrorCode e = U_ZERO_ERROR;
            if (uset_getItem(set, i, &start, &end, nullptr, 0, &e) != 0)
                continue;  // a string, not a range
            for (UChar32 c = std::max<UChar32>(start, 0x80); c <= end; ++c) {
                QList<uint> up = ucaseOf(char32_t(c));
                if (up.isEmpty() || (up.size() == 1 && up.front() == uint(c)))
                    continue;
                t[up.front()].push_back(Variant{char32_t(c), std::move(up)});
            }
        }
        uset_close(set);
        return t;
    }();
    return table;
}

// Whether any character outside ASCII has a ucase() that begins with the
// ASCII character `c` (I, S, K, F and a few more do): the others need no
// look-up at all.
bool asciiLeadHasVariants(uint c)
{
    static const std::array<bool, 128> leads = [] {
        std::array<bool, 128> t{};
        const auto& table = variantsByLead();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            if (it.key() < 128)
                t[it.key()] = true;
        return t;
    }();
    return c < 128 && leads[c];
}

// Whether a character whose ucase() is `up` can stand at `at` of `u`: its
// ucase() goes on with u from there, or (for a prefix) u ends inside it.
bool fits(const QList<uint>& up, const QList<uint>& u, qsizetype at, CaseMatch match)
{
    const qsizetype n = std::min(up.size(), u.size() - at);
    if (match == CaseMatch::Whole && up.size() > u.size() - at)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (up[i] != u[at + i])
            return false;
    return true;
}

// The characters outside ASCII that can stand first at `at` of `u`.
std::vector<char32_t> variantsAt(const QList<uint>& u, qsizetype at, CaseMatch match)
{
    std::vector<char32_t> out;
    const uint lead = u[at];
    if (const auto it = variantsByLead().constFind(lead); it != variantsByLead().constEnd())
        for (const Variant& v : *it)
            if (fits(v.up, u, at, match))
                out.push_back(v.c);
    if (lead >= 0x80 && fits(ucaseOf(char32_t(lead)), u, at, match))
        out.push_back(char32_t(lead));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The character after `c` in code point order (so in the order of UTF-8
// bytes, which NOCASE keeps for characters outside ASCII); 0 after the last.
char32_t nextCharacter(char32_t c)
{
    if (c >= 0x10FFFF)
        return 0;
    if (c == 0xD7FF)
        return 0xE000;  // past the surrogates
    return c + 1;
}

// The least text above every text that begins with the ASCII `prefix` under
// NOCASE; null for an empty prefix (no end). NOCASE compares the ASCII
// letters in lower case, so no capital ever occurs there and "@" is followed
// by "[".
QString afterPrefix(const QString& prefix)
{
    if (prefix.isEmpty())
        return QString();
    QString high = prefix.toLower();
    ushort last = ushort(high.back().unicode() + 1);
    if (last >= 'A' && last <= 'Z')
        last = '[';
    high.back() = QChar(last);
    return high;
}

}  // namespace

std::vector<char32_t> caseVariants(char32_t lead)
{
    return variantsAt(QList<uint>{uint(lead)}, 0, CaseMatch::Prefix);
}

std::vector<NocaseRange> caseRanges(const QString& text, CaseMatch match)
{
    const QList<uint> u = upperCaseFolded(text).toUcs4();
    if (match == CaseMatch::Prefix && u.isEmpty())
        return {};
    std::vector<NocaseRange> out;
    QString before;  // u's first q characters, all ASCII
    before.reserve(u.size());
    for (qsizetype q = 0;; ++q) {
        if (q == u.size()) {
            if (match == CaseMatch::Whole)
                out.push_back(NocaseRange{before, QString(), true});
            else
                out.push_back(NocaseRange{before, afterPrefix(before), false});
            break;
        }
        if (u[q] >= 0x80 || asciiLeadHasVariants(u[q])) {
            for (const char32_t c : variantsAt(u, q, match)) {
                const char32_t next = nextCharacter(c);
                out.push_back(NocaseRange{before + characterText(c),
                                          next ? before + characterText(next) : afterPrefix(before), false, true});
            }
        }
        if (u[q] >= 0x80)
            break;  // a text of the same ucase() has its first character outside ASCII by here
        before += QChar(char16_t(u[q]));
        if (out.size() > MaxRanges)
            return {};
    }
    if (out.size() > MaxRanges)
        return {};
    return out;
}

QString caseRangeCondition(const QString& column, const std::vector<NocaseRange>& ranges, QVariantList& params)
{
    // Built by appending: the text is the same for every text of the same
    // parts, and a check builds it each time it runs.
    QString sql;
    sql.reserve(qsizetype(ranges.size()) * (2 * column.size() + 90) + 2);
    params.reserve(params.size() + qsizetype(ranges.size()) * 2);
    const auto compare = [&](QLatin1StringView op, bool hinted) {
        if (hinted)
            sql += QLatin1StringView("likelihood(");
        sql += column;
        sql += op;
        sql += QLatin1StringView(" ? COLLATE NOCASE");
        if (hinted)
            sql += QLatin1StringView(", 0.001)");
    };
    const auto one = [&](const NocaseRange& r, bool hinted) {
        params << r.low;
        if (r.equal) {
            compare(QLatin1StringView(" ="), false);
            return;
        }
        compare(QLatin1StringView(" >="), hinted);
        if (r.high.isNull())
            return;
        params << r.high;
        sql += QLatin1StringView(" AND ");
        compare(QLatin1StringView(" <"), hinted);
    };
    if (ranges.size() == 1) {
        one(ranges.front(), false);
        return sql;
    }
    sql += QLatin1Char('(');
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0)
            sql += QLatin1StringView(" OR ");
        one(ranges[i], ranges[i].variant);
    }
    sql += QLatin1Char(')');
    return sql;
}

}  // namespace vantor::db
