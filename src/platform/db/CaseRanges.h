#pragma once
// Finding texts by the program's letter-case rule through a NOCASE index.
//
// The register's text columns and their indexes compare by SQLite's NOCASE,
// which folds the ASCII letters only; the program's rule (ucase(), and the
// letters of jet_like() patterns) folds every letter fully. caseRanges()
// gives the parts of a NOCASE index that hold every text the program's rule
// can find equal to a typed text (or beginning with it); a condition reads
// just those parts and the rule still decides each row:
//
//   QVariantList params;
//   const QString sql = "SELECT * FROM Stock WHERE "
//       + db::caseRangeCondition("Name", db::caseRanges(name, db::CaseMatch::Whole), params)
//       + " AND ucase(Name) = ucase(?)";
//   params << name;
//
// Why the parts are few: ucase() maps each character on its own, an ASCII
// character to its ASCII capital. Let U be ucase of the typed text. A text
// whose ucase is U is either ASCII throughout, and then equal to U under
// NOCASE, or it has a first character c outside ASCII, at a place q where U
// is ASCII before q: the text then begins, under NOCASE, with U's first q
// characters followed by c, and ucase(c) goes on with U from q. For an ASCII
// letter of U only a handful of such c exist (ı and İ for I, ſ ß ẞ ﬅ ﬆ for
// S, the Kelvin sign for K, the ligatures ﬀ ﬁ ﬂ ﬃ ﬄ for F, ẚ ẖ ǰ ẗ ẘ ẙ),
// for a character outside ASCII its case forms ("É", "é"); past U's first
// character outside ASCII no place is left. So a text of ASCII letters is
// one seek on the index plus, for each I, S, K, F... in it, a seek that
// finds nothing in a register of keyboard names; "élevage" is the seeks of
// the names beginning with "É" and with "é".

#include <QString>
#include <QVariantList>

#include <vector>

namespace vantor::db {

// One part of a NOCASE index: the texts equal to `low`, or the texts from
// `low` (inclusive) to `high` (exclusive); a null `high` has no end.
struct NocaseRange {
    QString low;
    QString high;
    bool equal = false;
    bool variant = false;  // texts with a character outside ASCII: few, or none
};

enum class CaseMatch {
    Whole,   // texts whose ucase() equals ucase(text)
    Prefix,  // texts whose ucase() begins with ucase(text)
};

// The parts of a NOCASE index that hold every text matching `text` by the
// program's rule (see above). Empty when the index would
// not help: a prefix of nothing, or a text whose parts would be too many
// for one statement (a long text full of I, S, K and F); the caller then
// tests every row.
std::vector<NocaseRange> caseRanges(const QString& text, CaseMatch match);

// "col = ? COLLATE NOCASE", or for several parts their OR in parentheses,
// each comparison COLLATE NOCASE (the hint that the variant parts are small
// keeps SQLite seeking them on the index, as it seeks a single part);
// appends the bounds to `params`. `column` is SQL text of the caller (a fixed name);
// `ranges` must not be empty.
QString caseRangeCondition(const QString& column, const std::vector<NocaseRange>& ranges, QVariantList& params);

// The characters outside ASCII whose ucase() begins with `lead`, ascending.
// ("I" gives İ and ı; "É" gives É and é.)
std::vector<char32_t> caseVariants(char32_t lead);

}  // namespace vantor::db
