/*
 * Keeps one Recordset open on a table and acts as its move observer, so that every move is
 * reported to the window. Before a move, aboutToMove emits validate, and the pending edit is
 * written only if a handler sets save. After a move, moved emits reposition. The busy_ flag stops
 * moves made during validate from being reported again. Refresh carries the index over to the new
 * recordset.
 */
#include "platform/db/DataControl.h"

namespace vantor::db {

DataControl::DataControl(QObject* parent) : QObject(parent) {}

DataControl::~DataControl()
{
    if (rs_)
        rs_->setObserver(nullptr);
}

void DataControl::setDatabase(std::shared_ptr<Database> db)
{
    if (rs_) {
        rs_->setObserver(nullptr);
        rs_.reset();
    }
    db_ = std::move(db);
}

void DataControl::setRecordSource(const QString& table) { source_ = table; }

void DataControl::setReadOnly(bool readOnly) { readOnly_ = readOnly; }

void DataControl::refresh()
{
    if (!db_)
        throw DbError(QStringLiteral("The data control has no database."));
    // The index is read before the old recordset is replaced, so the fresh one keeps it.
    const QString index = rs_ ? rs_->index() : QString();
    if (rs_ && rs_->hasCurrent())
        aboutToMove(DataActionMoveFirst);
    auto fresh = std::make_unique<Recordset>(db_, source_, readOnly_);
    if (!index.isEmpty())
        fresh->setIndex(index);
    // The old recordset is detached before it is dropped, so it no longer calls into this control.
    if (rs_)
        rs_->setObserver(nullptr);
    rs_ = std::move(fresh);
    rs_->setObserver(this);
    moved();
}

void DataControl::close()
{
    if (!rs_)
        return;
    if (rs_->hasCurrent())
        aboutToMove(DataActionClose);
    rs_->setObserver(nullptr);
    rs_.reset();
}

Recordset& DataControl::recordset()
{
    if (!rs_)
        throw DbError(QStringLiteral("The data control \"%1\" is not open.").arg(source_));
    return *rs_;
}

void DataControl::aboutToMove(int action)
{
    if (busy_)
        return;
    busy_ = true;
    bool save = false;
    try {
        emit validate(action, save);
        if (save && rs_ && rs_->editMode() != Recordset::EditMode::None)
            rs_->update();
    } catch (...) {
        // The flag is cleared even when a handler or update() throws; otherwise every later move
        // would go unreported.
        busy_ = false;
        throw;
    }
    busy_ = false;
}

void DataControl::moved()
{
    // Moves made while validate runs, such as by a handler or by update(), emit no reposition.
    if (busy_)
        return;
    emit reposition();
}

}  // namespace vantor::db
