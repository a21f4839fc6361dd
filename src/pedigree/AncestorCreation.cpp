/*
 * Checks, confirms and writes the link from a child to a new or existing sire or dam, and names
 * empty pedigree positions. The callers' order is Check_Link, then Report_Link_Check to show a
 * refusal, then Confirm_Replace_Parent, then Link_To_Offspring or Add_And_Link; the write
 * functions do no checking of their own. fastTrack holds the single hand-over state that the
 * pedigree window and the creation window share. Each write runs in a db::Transaction that is
 * committed only after exactly one child row was updated.
 */
#include "pedigree/AncestorCreation.h"

#include "pedigree/PedigreeTree.h"

#include <QStringList>

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageService.h"
#include "stock/Queries.h"

namespace vantor::pedigree {

// Walks from the empty position down through Child_Of until the generation falls below 1. Each
// step pairs the current position's parent word (odd position sire, even dam) with the animal at
// its child. The first step leads, and any further steps follow in parentheses. For example, steps
// "Dam of Merlin" and "Sire of Bess" give "Dam of Merlin (Sire of Bess)".
QString Ancestor_Position_Text(const PedigreeTree& ped, int generation, int position, const QString& sireTerm,
                               const QString& damTerm)
{
    QStringList steps;
    while (generation >= 1) {
        const BoxPlace child = Child_Of(generation, position);
        const PedigreeEntry& c = ped.at(child.generation, child.position);
        // An unnamed animal is shown by its number when positive, otherwise as "the animal".
        const QString name = !c.Name.isEmpty() ? c.Name
                             : c.Number > 0    ? QStringLiteral("No. %1").arg(c.Number)
                                               : QStringLiteral("the animal");
        steps << (position % 2 == 1 ? sireTerm : damTerm).trimmed() + QStringLiteral(" of ") + name;
        generation = child.generation;
        position = child.position;
    }
    // A generation below 1 at the start yields no steps and an empty string.
    if (steps.isEmpty())
        return QString();
    const QString first = steps.takeFirst();
    return steps.isEmpty() ? first : first + QStringLiteral(" (") + steps.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// This function-local static is created on first call; every caller then reads and changes the
// same instance.
FastTrackState& fastTrack()
{
    static FastTrackState state;
    return state;
}

namespace {

// Falls back to the number as text when the animal has no name or an empty one.
QString nameOrNumber(db::Database& db, long number)
{
    const std::optional<QString> name = stock::nameOf(db, number);
    return name && !name->isEmpty() ? *name : QString::number(number);
}

}  // namespace

// The three tests run in order: missing child, then self-link, then loop. The loop query is
// therefore never reached for a missing child.
LinkCheck Check_Link(db::Database& db, long childNo, long parentNo)
{
    if (!stock::animalByNumber(db, childNo))
        return LinkCheck::ChildMissing;
    if (parentNo == childNo)
        return LinkCheck::OwnParent;
    // Every ancestor of the parent, each once, so a loop already in the data
    // ends the walk.
    const QVariant found = db.scalar(QStringLiteral(
        "WITH RECURSIVE anc(n) AS ("
        " SELECT ?1"
        " UNION SELECT s.Sire FROM Stock s JOIN anc ON s.\"Number\" = anc.n WHERE s.Sire >= 1"
        " UNION SELECT s.Dam FROM Stock s JOIN anc ON s.\"Number\" = anc.n WHERE s.Dam >= 1)"
        " SELECT count(*) FROM anc WHERE n = ?2"),
        {qint64(parentNo), qint64(childNo)});
    return found.toLongLong() > 0 ? LinkCheck::WouldLoop : LinkCheck::Ok;
}

// A dangling parent number counts as no parent, so Confirm_Replace_Parent does not ask about it.
long Existing_Parent(db::Database& db, long childNo, bool sire)
{
    const std::optional<stock::Animal> child = stock::animalByNumber(db, childNo);
    if (!child)
        return 0;
    const long parent = sire ? child->sireNo() : child->damNo();
    return parent >= 1 && stock::animalByNumber(db, parent) ? parent : 0;
}

bool Report_Link_Check(LinkCheck check, db::Database& db, long childNo, long parentNo)
{
    switch (check) {
    case LinkCheck::Ok:
        return true;
    case LinkCheck::ChildMissing:
        ui::MsgBox(QStringLiteral("Offspring not Found"), ui::vbCritical, QStringLiteral("Error"));
        return false;
    case LinkCheck::OwnParent:
        ui::MsgBox(nameOrNumber(db, parentNo) + QStringLiteral(" cannot be its own parent"), ui::vbExclamation,
                   QStringLiteral("Invalid Parent"));
        return false;
    case LinkCheck::WouldLoop:
        ui::MsgBox(nameOrNumber(db, parentNo) + QStringLiteral(" cannot be a parent of ") +
                       nameOrNumber(db, childNo) + QStringLiteral(": it is descended from it"),
                   ui::vbExclamation, QStringLiteral("Invalid Parent"));
        return false;
    }
    // This is reached only for a value outside the enum's four cases.
    return false;
}

bool Confirm_Replace_Parent(db::Database& db, long childNo, bool sire, long newParentNo,
                            const QString& newParentName)
{
    const long existing = Existing_Parent(db, childNo, sire);
    // There is no question when nothing is there yet, or when the link would set the parent it
    // already has.
    if (existing == 0 || existing == newParentNo)
        return true;
    const AppState& a = app();
    const QString text = nameOrNumber(db, childNo) + QStringLiteral(" already has the ") +
                         (sire ? a.SireTerm : a.DamTerm) + QLatin1Char(' ') + nameOrNumber(db, existing) +
                         QStringLiteral(". Replace it with ") +
                         (newParentNo >= 1 ? nameOrNumber(db, newParentNo) : newParentName) + QLatin1Char('?');
    // Only Yes lets the link go ahead; any other answer returns false.
    return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion) == ui::vbYes;
}

WriteOutcome Link_To_Offspring(db::Database& db, long childNo, bool sire, long parentNo)
{
    try {
        db::Transaction t(db);
        const QString sql = sire ? QStringLiteral("UPDATE Stock SET Sire = ?1 WHERE \"Number\" = ?2")
                                 : QStringLiteral("UPDATE Stock SET Dam = ?1 WHERE \"Number\" = ?2");
        // A count other than 1 means no child row matched. The function then returns before
        // commit, leaving the transaction uncommitted.
        if (db.exec(sql, {qint64(parentNo), qint64(childNo)}) != 1)
            return {false, QStringLiteral("Offspring not Found")};
        t.commit();
        return {true, {}};
    } catch (const db::DbError& e) {
        // A database error is returned as text instead of propagating to the window.
        return {false, e.message()};
    }
}

WriteOutcome Add_And_Link(db::Database& db, db::Recordset& rs, const NewAncestor& f, long childNo, bool sire)
{
    const AppState& a = app();
    try {
        db::Transaction t(db);
        rs.setField(QStringLiteral("Name"), f.name);
        rs.setField(QStringLiteral("RingNo"), f.ringNo);
        rs.setField(QStringLiteral("Sex"), sire ? a.MaleTerm : a.FemaleTerm);
        rs.setField(QStringLiteral("Type"), f.breed);
        rs.setField(QStringLiteral("Colour"), f.colour);
        rs.setField(QStringLiteral("Breeder"), f.breeder);
        rs.setField(QStringLiteral("Archive"), f.archive);
        rs.setField(QStringLiteral("Status"), f.status);
        // -1 in Sire and Dam marks the new ancestor's own parents as not recorded.
        rs.setField(QStringLiteral("Sire"), qint64(-1));
        rs.setField(QStringLiteral("Dam"), qint64(-1));
        // The Number reserved by addNew is read before update() so that the child's link can point
        // at the new row.
        const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
        rs.update();
        const QString sql = sire ? QStringLiteral("UPDATE Stock SET Sire = ?1 WHERE \"Number\" = ?2")
                                 : QStringLiteral("UPDATE Stock SET Dam = ?1 WHERE \"Number\" = ?2");
        if (db.exec(sql, {qint64(number), qint64(childNo)}) != 1)
            return {false, QStringLiteral("Offspring not Found")};
        t.commit();
        return {true, {}};
    } catch (const db::DbError& e) {
        // Drops the pending new row from the recordset when the database raised an error.
        rs.cancelUpdate();
        return {false, e.message()};
    }
}

}  // namespace vantor::pedigree
