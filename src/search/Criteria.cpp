/*
 * Turns search clauses into a text form for reading and a parameterised SQL form. The add
 * functions check the column against a fixed table, throwing for unknown names, normalise the
 * value and append a Clause. text() and where() walk the same list in the same order, so the two
 * forms match clause for clause. For text clauses, where() adds NOCASE index range conditions when
 * the value allows it, next to the pattern or upper-case test that decides each row. patternError
 * checks Like values against the jet_like pattern rules.
 */
#include "search/Criteria.h"

#include "foundation/MStockText.h"
#include "platform/db/CaseRanges.h"
#include "platform/db/Database.h"
#include "platform/db/SqlFunctions.h"

#include <stdexcept>

namespace vantor::search {

namespace {

// The columns the searches may name, with their SQL identifiers.
struct ColumnName {
    const char* text;
    const char* sql;
};
// The text is what callers pass and what text() shows. The sql is the quoted identifier, which can
// differ from the text in case: Genotype maps to "GenoType".
const ColumnName Columns[] = {
    {"Name", "\"Name\""},       {"RingNo", "\"RingNo\""}, {"Id2", "\"Id2\""},         {"Id3", "\"Id3\""},
    {"Sex", "\"Sex\""},         {"Type", "\"Type\""},     {"Colour", "\"Colour\""},   {"Breeder", "\"Breeder\""},
    {"Status", "\"Status\""},   {"Archive", "\"Archive\""}, {"Genotype", "\"GenoType\""}, {"Notes", "\"Notes\""},
    {"Health", "\"Health\""},   {"DOB", "\"DOB\""},       {"Sire", "\"Sire\""},       {"Dam", "\"Dam\""},
    {"Date", "\"Date\""},       {"Judge", "\"Judge\""},   {"Award", "\"Award\""},
};

// An exact, case-sensitive match against the table. An unknown column throws rather than reaching
// the SQL.
const char* sqlName(const QString& column)
{
    for (const ColumnName& c : Columns)
        if (column == QLatin1String(c.text))
            return c.sql;
    throw std::invalid_argument("search column not in the fixed list: " + column.toStdString());
}

// Only spaces are removed, not tabs or other white space. For example, "  REX " becomes "REX".
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// How a Like value (already in capitals) is asked of the NOCASE indexes
// while finding exactly the rows the pattern finds: a value of stars alone
// is every non-empty text; otherwise the leading part before the first
// wildcard gives the parts of the index that can hold a match
// (db::caseRanges: the whole text for a value without wildcards, the texts
// beginning with the part otherwise) and the pattern test decides each row
// read there. A value that begins with a wildcard is the pattern test alone.
struct LikePlan {
    enum Kind { Pattern, EveryText, Ranges } kind = Pattern;
    std::vector<db::NocaseRange> ranges;
};

// The lead part of a Like value ends at the first of these characters.
bool isWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('[');
}

LikePlan planLike(const QString& value)
{
    LikePlan plan;
    // An empty value is excluded because a star count of 0 would equal its size of 0.
    if (!value.isEmpty() && value.count(QLatin1Char('*')) == value.size()) {
        plan.kind = LikePlan::EveryText;
        return plan;
    }
    qsizetype lead = 0;
    while (lead < value.size() && !isWildcard(value.at(lead)))
        ++lead;
    // For example, "*REX" has no lead part, so it gets the pattern test alone.
    if (lead == 0)
        return plan;
    // "REX*" has lead 3 shorter than the value and asks for the texts beginning with "REX". "REX"
    // has lead 3 equal to its size and asks for the whole text.
    plan.ranges = db::caseRanges(value.left(lead), lead == value.size() ? db::CaseMatch::Whole : db::CaseMatch::Prefix);
    // When no ranges come back, the plan stays Pattern and the test alone decides.
    if (!plan.ranges.empty())
        plan.kind = LikePlan::Ranges;
    return plan;
}

}  // namespace

QString opText(Op op)
{
    switch (op) {
    case Op::Like: return QStringLiteral("Like");
    case Op::Equal: return QStringLiteral("=");
    case Op::Less: return QStringLiteral("<");
    case Op::Greater: return QStringLiteral(">");
    case Op::LessEqual: return QStringLiteral("<=");
    case Op::GreaterEqual: return QStringLiteral(">=");
    }
    return QString();
}

std::optional<Op> opFromText(const QString& text)
{
    // An empty text gives Equal. Matching ignores case, so "like" also gives Like.
    if (text.isEmpty())
        return Op::Equal;
    for (Op op : {Op::Like, Op::Equal, Op::Less, Op::Greater, Op::LessEqual, Op::GreaterEqual})
        if (text.compare(opText(op), Qt::CaseInsensitive) == 0)
            return op;
    return std::nullopt;
}

// An invalid date gives 0. Dates before 30 December 1899 give negative numbers.
long dayNumber(const QDate& date) { return date.isValid() ? long(QDate(1899, 12, 30).daysTo(date)) : 0; }

bool Criteria::knownColumn(const QString& column)
{
    for (const ColumnName& c : Columns)
        if (column == QLatin1String(c.text))
            return true;
    return false;
}

void Criteria::addText(const QString& column, const QString& value, Op op)
{
    // Called only for its check, so an unknown column throws before anything is added.
    sqlName(column);
    QString v = trimBlanks(value);
    if (v.isEmpty())
        return;
    if (v == QLatin1String("*"))
        v = QStringLiteral("**");
    clauses_.push_back({column, op, Kind::Text, v.toUpper()});
}

void Criteria::addNumber(const QString& column, long number, Op op)
{
    sqlName(column);
    // Like means nothing for numbers, so it becomes Equal. The same holds for dates in addDate.
    clauses_.push_back({column, op == Op::Like ? Op::Equal : op, Kind::Number, qlonglong(number)});
}

void Criteria::addDate(const QString& column, const QDate& date, Op op)
{
    sqlName(column);
    if (!date.isValid())
        return;
    clauses_.push_back({column, op == Op::Like ? Op::Equal : op, Kind::Date, date});
}

QString Criteria::text() const
{
    QStringList parts;
    for (const Clause& c : clauses_) {
        QString value;
        switch (c.kind) {
        case Kind::Text:
            // Single quotes are doubled, so O'NEIL shows as 'O''NEIL'.
            value = QLatin1Char('\'') + QString(c.value.toString()).replace(QLatin1Char('\''), QStringLiteral("''")) +
                    QLatin1Char('\'');
            break;
        case Kind::Number:
            value = QString::number(c.value.toLongLong());
            break;
        case Kind::Date:
            value = QString::number(dayNumber(c.value.toDate()));
            break;
        }
        parts << c.column + QLatin1Char(' ') + opText(c.op) + QLatin1Char(' ') + value;
    }
    return parts.join(QStringLiteral(" And "));
}

QString Criteria::where(QVariantList& params, const QString& qualifier) const
{
    // "1" is always true, so a caller can put it after WHERE unchanged.
    if (clauses_.empty())
        return QStringLiteral("1");
    QStringList parts;
    for (const Clause& c : clauses_) {
        const QString col = qualifier + QString::fromLatin1(sqlName(c.column));
        switch (c.kind) {
        case Kind::Text: {
            // For Equal, the range condition comes before the ucase test, so the index narrows the
            // rows and the test decides them. Its parameters are appended first, which keeps the
            // order of the ? marks and params the same.
            if (c.op != Op::Like) {
                if (c.op == Op::Equal) {
                    const std::vector<db::NocaseRange> ranges =
                        db::caseRanges(c.value.toString(), db::CaseMatch::Whole);
                    if (!ranges.empty())
                        parts << db::caseRangeCondition(col, ranges, params);
                }
                parts << QStringLiteral("ucase(%1) %2 ucase(?)").arg(col, opText(c.op));
                params << c.value;
                break;
            }
            const LikePlan plan = planLike(c.value.toString());
            switch (plan.kind) {
            case LikePlan::EveryText:
                // Needs no parameter, and a NULL column also fails the test.
                parts << QStringLiteral("%1 <> ''").arg(col);
                break;
            case LikePlan::Ranges:
                parts << db::caseRangeCondition(col, plan.ranges, params);
                parts << QStringLiteral("jet_like(?, %1)").arg(col);
                params << c.value;
                break;
            case LikePlan::Pattern:
                // The bound pattern is jet_like's first argument.
                parts << QStringLiteral("jet_like(?, NULLIF(%1, ''))").arg(col);
                params << c.value;
                break;
            }
            break;
        }
        case Kind::Number:
            parts << QStringLiteral("%1 %2 ?").arg(col, opText(c.op));
            params << c.value;
            break;
        case Kind::Date:
            parts << QStringLiteral("%1 %2 ?").arg(col, opText(c.op));
            // Dates are bound as ISO text.
            params << MStock::Date_To_Iso(c.value.toDate());
            break;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

QString Criteria::patternError() const
{
    // Only Like text clauses are checked, and the first error found is returned.
    for (const Clause& c : clauses_)
        if (c.kind == Kind::Text && c.op == Op::Like)
            if (const auto e = db::jetLikePatternError(c.value.toString()))
                return *e;
    return QString();
}

}  // namespace vantor::search
