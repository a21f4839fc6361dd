#pragma once
// The possible-duplicate check run while a new animal is entered: an animal
// with the same name (any letter case) or the same first identifier is
// already in the register. The matches are shown one at a time in the
// warning window FmDuplicate, which asks whether to go on creating the
// record.
//
//   if (MStock::Check_Duplicate(TxtName->text(), QString(), this))
//       CmdCancel_Click();   // the user answered No
//
// Only rows saved in Stock are seen: a new row that has been begun but not
// saved (its Number already reserved) is never reported as its own match.

#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

#include <optional>

class QWidget;

namespace vantor::MStock {

// The query for the matches of one check: a condition over Stock with its
// bound values, and the subject text that names what is equal ("Name",
// IdLabel1, or "Name & " followed by IdLabel1).
struct DuplicateQuery {
    QString sql;
    QVariantList params;
    QString subject;
};

// The subject text for a check by name, by first identifier, or by both.
QString Duplicate_Subject(bool byName, bool byRingNo);

// The query for a name and a first identifier (either may be empty; both are
// trimmed first). The name matches without regard to letter case in any
// alphabet (ucase), sought on the name's index (db::caseRanges); the first
// identifier is a pattern of the database's LIKE (* ? # [list] [!list]).
// Nothing when both are blank, or when the identifier is a malformed pattern
// (it then matches no animal).
std::optional<DuplicateQuery> Duplicate_Query(const QString& name, const QString& ringNo);

// The possible duplicates, every field of each, in Number order; an empty
// snapshot when there is no query (see Duplicate_Query). `subject` receives
// the subject text. Runs on vantor::data().StockDatabase; throws db::DbError
// when no database is open or the query fails.
db::Snapshot Find_Duplicates(const QString& name, const QString& ringNo, QString* subject = nullptr);

// The checks chosen on the options window's "Deduping" tab
// ("DedupeOption0" to "DedupeOption2" of OptionsSection, each "1" for on):
// the name after the name is entered, the first identifier after it is
// entered, and the name and first identifier together (both must match)
// after the first identifier. Never saved: the first two.
struct DedupeChoices {
    bool byName = true;
    bool byRingNo = true;
    bool byBoth = false;
};
DedupeChoices Dedupe_Choices();

// True when at least one possible duplicate exists and the user answered
// "&No" in the warning; false when there is none, when both texts are blank,
// or when the user answered "&Yes". With both texts an animal matches only
// on both. `owner` is the window the warning is centred on
// (the main window when null). `warned`, when given, is set when the warning
// was shown.
bool Check_Duplicate(const QString& name, const QString& ringNo, QWidget* owner = nullptr, bool* warned = nullptr);

}  // namespace vantor::MStock

namespace vantor {

// Runs the warning window for one set of matches and passes its answer back.
class ClsDuplicate {
public:
    // Shows FmDuplicate for the matches (any position; the count complete)
    // and the subject text; returns 6 (Yes), 7 (No) or 0 (no button pressed).
    int InformDuplicate(const db::Snapshot& arsstock, const QString& arsearchtext, QWidget* owner = nullptr);
};

}  // namespace vantor
