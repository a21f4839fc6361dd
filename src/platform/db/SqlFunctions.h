#pragma once
// The program's own SQL functions, registered on every connection:
//   ucase(text)            Unicode upper case of the text's full case
//                          folding ("Straße" -> "STRASSE", "ı" -> "I"),
//                          so texts that fold alike have the same ucase;
//                          the program's one letter-case rule (duplicate
//                          check, searches, value lists); NULL gives NULL.
//   jet_like(pattern, text) 1 when the whole text matches the pattern, 0 when
//                          not, NULL when either is NULL; a malformed pattern
//                          is an SQL error ("Invalid pattern string ...").
// Patterns: * any run of characters, ? one character, # one digit 0-9,
// [abc] one of the list, [!abc] one not in the list, ranges [a-c] inside a
// list, [*] [?] [#] [[] literal characters; % and _ are ordinary characters.
// Letters compare without regard to case by the rule of ucase() (full Unicode
// case folding, then capitals), so "STRASSE" matches "Straße", "ß" matches
// "SS" and "KILIÇ" (what "kılıç" becomes in capitals) matches "Kılıç"; "?", "#" and a list take
// one character of the text ("Stra?e" matches "Straße"), and a list's
// members and ranges compare by simple case folding. Matching is linear in
// the text for each pattern element (never exponential).

#include <QString>
#include <Qt>

#include <optional>

struct sqlite3;

namespace vantor::db {

// Matches `text` against `pattern`; throws DbError for a malformed pattern
// (an unclosed "[" or a range written backwards). With Qt::CaseSensitive
// letters (also those of a list or range) match only in their own case.
bool jetLikeMatch(const QString& pattern, const QString& text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// The upper case of the full case folding ("Straße" -> "STRASSE"): what
// ucase() gives, the program's one letter-case rule.
QString upperCaseFolded(const QString& text);

// Checks a pattern; returns the error message, or nothing when it is sound.
std::optional<QString> jetLikePatternError(const QString& pattern);

// Registers ucase and jet_like on a connection, for direct use in
// statements only: a file whose schema calls either (in an index, a CHECK
// constraint, a generated column) cannot be read on such a connection; it is
// read for inspection on one without them (Database::open, SqlFunctionUse).
void registerSqlFunctions(sqlite3* db);

}  // namespace vantor::db
