/*
 * Deletes an animal from the stock book together with its dependent records, then moves the record
 * panel on. CmdBrowseRemove_Click needs a current, unedited Stock row. It asks for confirmation,
 * twice when the animal has offspring, and calls Delete_Stock_Records under a Busy guard. That
 * call removes the dependent records and the Stock row in one transaction and returns the counts.
 * Afterwards the handler refreshes the lookup lists and either reruns the stock search or steps to
 * a neighbouring row, falling back to the main menu.
 */
#include "register/DeleteStock.h"

#include "foundation/AppState.h"
#include "platform/db/DataControl.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageService.h"
#include "stock/Queries.h"

#include <QWidget>

namespace vantor::DeleteStock {

namespace {

const QString DeleteTitle = QStringLiteral("Delete");

void show(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

// The window busy for the life of the guard.
struct Busy {
    RecordHost& host;
    bool handedOn = false;  // to work that makes the window usable itself
    explicit Busy(RecordHost& h) : host(h) { host.Set_Form_Enabled(false); }
    ~Busy()
    {
        if (!handedOn)
            host.Set_Form_Enabled(true);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// The record panel gone, as when browsing ends.
void hideRecord(RecordPanelControls& c)
{
    show(c.PbBrowse, false);
    show(c.frmStock, false);
    show(c.Navigator, false);
    show(c.pbDataSearch, false);
}

}  // namespace

Removed Delete_Stock_Records(db::Database& db, long number, const QVariant& sex, db::Recordset* shown)
{
    const AppState& a = app();
    // Matings go on the side of the animal's sex word, exactly as written.
    stock::MatingSide side = stock::MatingSide::None;
    // A Null sex, or any word other than MaleTerm or FemaleTerm, leaves the side as None.
    if (!sex.isNull()) {
        const QString s = sex.toString();
        if (s == a.MaleTerm)
            side = stock::MatingSide::Sire;
        else if (s == a.FemaleTerm)
            side = stock::MatingSide::Dam;
    }
    // Everything up to commit() is in this one transaction; an exception from either delete means
    // commit() is never reached.
    db::Transaction t(db);
    const stock::CascadeCounts c = stock::deleteAnimalRecords(db, number, side);
    Removed r;
    r.diary = c.diary;
    r.awards = c.awards;
    r.genes = c.genes;
    r.images = c.images;
    r.matings = c.matings;
    // The Stock row is removed through the shown recordset only when that recordset belongs to
    // this database, stands on this animal's row and is not being edited, so the control's own
    // cursor sees the removal. Otherwise a plain DELETE runs, and its result becomes the stock
    // count.
    const bool throughShown = shown && &shown->database() == &db && shown->hasCurrent() &&
                              shown->editMode() == db::Recordset::EditMode::None &&
                              shown->field(QStringLiteral("Number")).toLongLong() == number;
    if (throughShown) {
        shown->remove();
        r.stock = 1;
    } else {
        r.stock = db.exec(QStringLiteral("DELETE FROM Stock WHERE \"Number\" = ?1"), {qlonglong(number)});
    }
    t.commit();
    return r;
}

bool Has_Offspring(db::Database& db, long number)
{
    return stock::hasOffspring(db, number);
}

bool CmdBrowseRemove_Click(RecordHost& host, RecordState& state, RecordPanelControls& c, db::DataControl& stock)
{
    if (!stock.isOpen())
        return false;
    db::Recordset& rs = stock.recordset();
    // A row that is being added or edited is never deleted.
    if (!rs.hasCurrent() || rs.editMode() != db::Recordset::EditMode::None)
        return false;
    const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
    const QVariant sex = rs.field(QStringLiteral("Sex"));
    db::Database& database = rs.database();

    const ui::MsgStyle ask = ui::vbYesNoCancel | ui::vbQuestion;
    if (ui::MsgBox(QStringLiteral("Remove this Stock Record?"), ask, DeleteTitle) != ui::vbYes)
        return false;
    // The second question comes only when the animal has offspring; any answer but Yes, Cancel
    // included, stops the delete.
    if (Has_Offspring(database, number) &&
        ui::MsgBox(QStringLiteral("This Stock Record forms part of a pedigree") + QLatin1Char('\r') +
                       QStringLiteral("Are You Sure you want to Delete?"),
                   ask, DeleteTitle) != ui::vbYes)
        return false;

    Busy busy(host);
    app().CurrentStockNo = number;
    // The bookmark lets a failed delete put the cursor back on the animal.
    const db::Bookmark before = rs.bookmark();
    try {
        Delete_Stock_Records(database, number, sex, &rs);
    } catch (const db::DbError& e) {
        // Nothing was removed: show the animal again where it was.
        try {
            // Restored only when the cursor has lost its row. An error while restoring is
            // swallowed so that the message below is still shown.
            if (!rs.hasCurrent())
                rs.setBookmark(before);
        } catch (const db::DbError&) {
        }
        ui::MsgBox(QStringLiteral("The record could not be deleted:") + QStringLiteral("\r\n") + e.message(),
                   ui::vbExclamation, DeleteTitle);
        return false;
    }

    host.Refresh_Lookup_Lists();

    // In search mode the results are recomputed and the Busy guard leaves re-enabling to the
    // search. The callback goes back to the results when any remain, and otherwise to the main
    // menu with browsing and searching ended.
    if (state.SearchMode) {
        hideRecord(c);
        state.ReturnToResults = true;
        busy.handedOn = true;
        host.Run_Stock_Search([&host, &state] {
            if (app().SearchCount != 0) {
                // ReturnToResults stays true until the results window calls back.
                host.Show_Stock_Search_Results([&state] { state.ReturnToResults = false; });
            } else {
                host.Show_Main_Menu();
                state.BrowseActive = false;
                state.SearchMode = false;
                state.ReturnToResults = false;
            }
        });
        return true;
    }

    // The deleted row is no place to come back to.
    state.LastBookmark.reset();
    // A row counts as reached when the cursor has one and, while a filtered browse is on,
    // FilterMatch says the row passes the filter.
    auto arrived = [&] {
        if (!rs.hasCurrent())
            return false;
        return !(state.BrowseActive && state.FilterOn) || state.FilterMatch;
    };
    // Tries the next row first, then the previous one. When neither is reached, the panel is
    // hidden, the main menu is shown and browsing ends.
    rs.moveNext();
    if (!arrived()) {
        rs.movePrevious();
        if (!arrived()) {
            hideRecord(c);
            host.Show_Main_Menu();
            state.BrowseActive = false;
        }
    }
    return true;
}

}  // namespace vantor::DeleteStock
