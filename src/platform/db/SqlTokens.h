#pragma once
// SQL text split into SQLite's tokens, and the CHECK constraints of a
// CREATE TABLE statement found with them.
//
// SQLite keeps no list of a table's CHECK constraints: the statement that
// made the table is the only record of them. Tokens are all it takes to find
// each CHECK keyword and its bracketed expression, whatever the statement
// holds in its strings, quoted names and comments. The text may come from a
// file of anyone's making: unterminated strings, names and comments end at
// the end of the text, and nothing is ever read beyond it.

#include <QList>
#include <QString>

namespace vantor::db {

struct SqlToken {
    enum Kind {
        Word,    // a keyword or a bare name: letters, digits, "_", "$", any non-ASCII character
        Name,    // a quoted name: "a ""b""", [a b], `a ``b```
        String,  // 'it''s'
        Blob,    // x'0A1b'
        Number,  // 12, 1.5, .5, 1e-3, 0x1F
        Other,   // any other single character: ( ) , = < > + - * / || ...
    };
    Kind kind;
    qsizetype begin;
    qsizetype end;            // one past the last character
    bool terminated = true;   // false: a string, name or blob the text ends inside
};

// The tokens of a text, one at a time: blanks and comments (-- to the end
// of the line, /* */) leave none. Blanks are SQLite's: space, tab, line
// feed, form feed and carriage return. Nothing but the place reached is
// kept, so a statement of any length is read in constant room:
//   SqlTokenizer tokens(sql);
//   for (SqlToken t; tokens.next(t);) ...
class SqlTokenizer {
public:
    explicit SqlTokenizer(const QString& sql) : sql_(sql) {}
    // The next token into `token`; false (token unchanged) at the end.
    bool next(SqlToken& token);

private:
    const QString sql_;  // shared with the caller's, never copied
    qsizetype at_ = 0;
};

// A token as it compares: a name without its quotes (doubled quotes made
// single) and a word in lower case, both as SQLite matches names (ASCII
// letters only); a blob and a number in lower case; a string as written.
QString normalSqlToken(const QString& sql, const SqlToken& token);

// One CHECK constraint of a table, column or table constraint alike.
struct SqlCheck {
    QString name;    // its CONSTRAINT name (without quotes), empty when none
    QString text;    // as written, from CONSTRAINT or CHECK to its closing
                     // bracket, with runs of blanks made single
    QString normal;  // the CHECK keyword and its expression as normal tokens,
                     // one blank apart: two ways of writing one rule (letter
                     // case, quoting of names, blanks, comments, the
                     // constraint's name) compare equal
};

// The CHECK constraints of a CREATE TABLE statement, in their order.
QList<SqlCheck> sqlCheckConstraints(const QString& createTable);

}  // namespace vantor::db
