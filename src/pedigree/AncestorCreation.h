#pragma once
// Creating and linking missing ancestors from the pedigree window.
//
// The pedigree window sets the hand-over (the child, which parent is
// missing, the child's breed) and shows "fmPedCreate"; the creation window
// either writes a new animal and links it, or links an animal picked with
// the quick search, and hands back the parent's number (-1: nothing done).
//
// Every link is checked first: the child must exist, an animal is never
// linked as its own parent nor as a parent of one of its own ancestors (no
// loop can be made), and a link that would replace a parent that exists
// asks first. A new animal and its link are written in one transaction:
// either both are there afterwards, or neither.

#include <QString>

#include <functional>

namespace vantor::db {
class Database;
class Recordset;
}

namespace vantor::pedigree {

class PedigreeTree;

struct FastTrackState {
    long FastTrackChildNo = 0;   // the child whose sire or dam is missing
    bool FastTrackSire = true;   // true: the sire is missing; false: the dam
    QString FastTrackBreed;      // the child's breed
    long FastTrackParentNo = -1; // the parent created or linked; -1 = none
    bool NewRecordMode = false;  // the details panel is open
    QString FastTrackPosition;   // which ancestor is being created, as the window says it
    // Run once the parent is created or linked, before the creation window
    // goes: the window that asked shows the new link then, so a click on it
    // that follows the key closing the creation window meets the new tree.
    std::function<void()> Linked;
};
FastTrackState& fastTrack();

// Which ancestor the empty position (generation, position) of the tree is,
// told from the child up to the subject: "Dam of Merlin (Sire of Bess)".
// The parent words are the type's own (blanks at their ends removed).
QString Ancestor_Position_Text(const PedigreeTree& ped, int generation, int position, const QString& sireTerm,
                               const QString& damTerm);

// The fields the creation window gives a new ancestor.
struct NewAncestor {
    QString name, ringNo, breed, colour, breeder, status, archive;
};

enum class LinkCheck {
    Ok,
    ChildMissing,     // no row for the child
    OwnParent,        // the parent is the child itself
    WouldLoop,        // the child is an ancestor of the parent
};
LinkCheck Check_Link(db::Database& db, long childNo, long parentNo);

// The parent the child has now on that side, when it is an animal that
// exists; 0 when none (Null, below 1, or a number no row has).
long Existing_Parent(db::Database& db, long childNo, bool sire);

// Shows the message for a refused link (nothing for Ok); true when Ok.
bool Report_Link_Check(LinkCheck check, db::Database& db, long childNo, long parentNo);

// Asks before a link replaces a parent that exists; true when the link may
// go ahead (nothing to replace, or the user said Yes). newParentNo is 0 for
// an animal not written yet, named by newParentName.
bool Confirm_Replace_Parent(db::Database& db, long childNo, bool sire, long newParentNo,
                            const QString& newParentName = {});

struct WriteOutcome {
    bool ok = false;
    QString error;   // the database's message when !ok; nothing was written
};

// Links an existing animal: Sire (or Dam) of the child := parentNo, in one
// transaction. The caller has checked the link.
WriteOutcome Link_To_Offspring(db::Database& db, long childNo, bool sire, long parentNo);

// Writes the new row begun with addNew() on `rs` (its Number reserved) with
// the given fields, Sex the male or female word, Sire and Dam -1, and links
// it to the child, all in one transaction. On failure the row is dropped
// and nothing is written.
WriteOutcome Add_And_Link(db::Database& db, db::Recordset& rs, const NewAncestor& fields, long childNo, bool sire);

}  // namespace vantor::pedigree
