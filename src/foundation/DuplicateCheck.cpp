/*
 * Checks whether an animal would duplicate a Stock record by name, first identifier or both.
 * Dedupe_Choices reads the three duplicate options from the settings. Duplicate_Query builds the
 * SQL and its parameters, and Find_Duplicates runs it on StockDatabase. Check_Duplicate shows any
 * matches through ClsDuplicate's FmDuplicate window and turns the user's answer into a yes/no
 * result.
 */
#include "foundation/DuplicateCheck.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FmDuplicate.h"
#include "foundation/MStockText.h"
#include "platform/settings/Settings.h"
#include "platform/db/CaseRanges.h"
#include "platform/db/SqlFunctions.h"

namespace vantor::MStock {

DedupeChoices Dedupe_Choices()
{
    const DedupeChoices def;
    const AppState& a = app();
    const auto choice = [&](int i, bool on) {
        // Option i is stored as "DedupeOption<i>" in the options section; when it is missing, "1"
        // or "0" from the DedupeChoices default is used, and only text whose leading number is 1
        // counts as on.
        const QString text = settings::GetSetting(a.AppRegName, a.OptionsSection,
                                                  QStringLiteral("DedupeOption") + QString::number(i),
                                                  on ? QStringLiteral("1") : QStringLiteral("0"));
        return Leading_Number(text) == 1;
    };
    // Options 0, 1 and 2 fill byName, byRingNo and byBoth in that order.
    return {choice(0, def.byName), choice(1, def.byRingNo), choice(2, def.byBoth)};
}

QString Duplicate_Subject(bool byName, bool byRingNo)
{
    // With IdLabel1 set to "Ring No", asking for both gives "Name & Ring No".
    if (byName && byRingNo)
        return QStringLiteral("Name & ") + app().IdLabel1;
    if (byName)
        return QStringLiteral("Name");
    if (byRingNo)
        return app().IdLabel1;
    return {};
}

std::optional<DuplicateQuery> Duplicate_Query(const QString& name, const QString& ringNo)
{
    // Only trimmed text counts, so an all-blank name or identifier adds no condition.
    const QString n = name.trimmed();
    const QString r = ringNo.trimmed();
    if (n.isEmpty() && r.isEmpty())
        return std::nullopt;
    // A first identifier that is no sound pattern matches nothing; with a
    // name as well the two conditions are joined by AND, so nothing either.
    if (!r.isEmpty() && db::jetLikePatternError(r))
        return std::nullopt;

    DuplicateQuery q;
    QStringList conditions;
    if (!n.isEmpty()) {
        // The name's index finds the candidates, the full letter-case rule
        // decides (see db::caseRanges).
        const std::vector<db::NocaseRange> ranges = db::caseRanges(n, db::CaseMatch::Whole);
        if (!ranges.empty())
            conditions << db::caseRangeCondition(QStringLiteral("Name"), ranges, q.params);
        conditions << QStringLiteral("ucase(Name) = ucase(?)");
        // Parameters must follow the order of the ? marks: the range parameters added by
        // caseRangeCondition, then the name, then the identifier.
        q.params << n;
    }
    if (!r.isEmpty()) {
        conditions << QStringLiteral("jet_like(?, RingNo)");
        q.params << r;
    }
    // For a name and an identifier, this gives "SELECT * FROM Stock WHERE <ranges> AND ucase(Name)
    // = ucase(?) AND jet_like(?, RingNo) ORDER BY \"Number\"".
    q.sql = QStringLiteral("SELECT * FROM Stock WHERE ") + conditions.join(QStringLiteral(" AND "))
            + QStringLiteral(" ORDER BY \"Number\"");
    q.subject = Duplicate_Subject(!n.isEmpty(), !r.isEmpty());
    return q;
}

db::Snapshot Find_Duplicates(const QString& name, const QString& ringNo, QString* subject)
{
    const std::optional<DuplicateQuery> q = Duplicate_Query(name, ringNo);
    // The subject is set even when there is no query, to an empty string, so the caller never
    // keeps an earlier value.
    if (subject)
        *subject = q ? q->subject : QString();
    if (!q)
        return {};
    const auto database = data().StockDatabase;
    if (!database)
        throw db::DbError(QStringLiteral("No livestock database is open."));
    return database->query(q->sql, q->params);
}

bool Check_Duplicate(const QString& name, const QString& ringNo, QWidget* owner, bool* warned)
{
    if (warned)
        *warned = false;
    QString subject;
    db::Snapshot matches = Find_Duplicates(name, ringNo, &subject);
    if (matches.recordCount() == 0)
        return false;
    if (warned)
        *warned = true;
    // Visiting the last record and then returning leaves the cursor on the first match before the
    // window reads the snapshot.
    matches.moveLast();
    matches.moveFirst();
    ClsDuplicate dupCheck;
    // With no owner, the main window is used. The result is true only when the user answers No.
    return dupCheck.InformDuplicate(matches, subject, owner ? owner : Main_Window()) == FmDuplicate::AnswerNo;
}

}  // namespace vantor::MStock

namespace vantor {

int ClsDuplicate::InformDuplicate(const db::Snapshot& arsstock, const QString& arsearchtext, QWidget* owner)
{
    // The window lives only for this call, and the answer from CreateRecord is returned as it is.
    FmDuplicate window(owner);
    return window.CreateRecord(arsstock, arsearchtext);
}

}  // namespace vantor
