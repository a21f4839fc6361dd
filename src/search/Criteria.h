#pragma once
// Search criteria as data: each clause is a column from a fixed list, an
// operator from a fixed list and a value. A criteria object gives two forms:
//
//   text()  the clauses as the user reads them, joined by " And "
//           ("Type Like 'REX' And DOB < 36526"): what SearchCriteria holds
//           and what is shown;
//   where() the same clauses as SQL with every value bound as a parameter:
//           Like  -> jet_like(?, NULLIF(column, ''))  (the program's pattern
//                    rules, letter case ignored in every alphabet; an empty
//                    text is no value), or a form the NOCASE indexes serve
//                    that finds the same rows: a value of stars alone ->
//                    column <> ''; a value that begins with a part without
//                    wildcards -> the parts of the index that can hold
//                    that part's matches (db::caseRanges) and the pattern
//                    test (see planLike in Criteria.cpp)
//           text = -> ucase(column) = ucase(?), sought in the same way
//           number and date comparisons -> column <op> ? (dates as ISO text)
//
// Typed values never become SQL text. Text values are trimmed, a lone "*"
// becomes "**" and the value is upper-cased, as the criterion helper of the
// shared module does; the text form doubles single quotes.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vantor::search {

enum class Op { Like, Equal, Less, Greater, LessEqual, GreaterEqual };

// The operator's text ("Like", "=", "<", ">", "<=", ">="); the SQL operator
// for the comparison forms.
QString opText(Op op);
// An operator from its text; "" gives "=" (the number and date helpers'
// default). Anything else not in the list gives nothing.
std::optional<Op> opFromText(const QString& text);

class Criteria {
public:
    enum class Kind { Text, Number, Date };
    struct Clause {
        QString column;  // as written in the text form ("Type", "DOB", ...)
        Op op = Op::Like;
        Kind kind = Kind::Text;
        QVariant value;  // Text: upper-cased QString; Number: qlonglong; Date: QDate
    };

    // The columns a clause may name: those of Stock, BreedNote and Awards
    // that the searches use. Any other column is a programming error
    // (std::invalid_argument).
    static bool knownColumn(const QString& column);

    void clear() { clauses_.clear(); }
    bool isEmpty() const { return clauses_.empty(); }
    const std::vector<Clause>& clauses() const { return clauses_; }

    // A text clause: trimmed of blanks; empty adds nothing; "*" becomes "**".
    void addText(const QString& column, const QString& value, Op op = Op::Like);
    // A number clause.
    void addNumber(const QString& column, long number, Op op = Op::Equal);
    // A date clause; a null date adds nothing.
    void addDate(const QString& column, const QDate& date, Op op = Op::Equal);

    // The text form (see above); dates as their day numbers counted from
    // 30 December 1899.
    QString text() const;

    // The SQL form for a WHERE part; appends the values to `params`.
    // `qualifier` goes before each column (e.g. "b." for a subquery); empty
    // criteria give "1".
    QString where(QVariantList& params, const QString& qualifier = QString()) const;

    // The message of the first Like pattern the pattern rules refuse, or an
    // empty text when every pattern is sound.
    QString patternError() const;

private:
    std::vector<Clause> clauses_;
};

// Whole days since 30 December 1899 (1 January 2000 is 36526).
long dayNumber(const QDate& date);

}  // namespace vantor::search
