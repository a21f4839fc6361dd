#pragma once
// A window's data control: owns a Recordset on one table of the open
// database and tells the window of every move of it, synchronously and
// exactly once per move, also for moves made through recordset() directly:
//   validate(action, save)  before the current row is left (moves, seeks,
//                           bookmark changes, index changes, new rows,
//                           refresh, close); action is a DataAction code;
//   reposition()            after the cursor arrived (also at bof/eof, and
//                           after update()/cancelUpdate() of a new row, which
//                           return to the row that was current before it).
// `save` starts false. The control never saves on its own: only when a
// handler sets save to true while the recordset holds a pending edit is that
// edit written before the move; otherwise a pending edit is dropped. (The
// main window's handler always refuses: records are saved by its OK buttons.)

#include "platform/db/Recordset.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vantor::db {

class DataControl : public QObject, private MoveObserver {
    Q_OBJECT
public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    void setDatabase(std::shared_ptr<Database> db);
    std::shared_ptr<Database> database() const { return db_; }
    void setRecordSource(const QString& table);
    QString recordSource() const { return source_; }
    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }

    // Opens (or re-opens) the recordset on the record source at its first
    // row; the index set before is kept. Throws DbError when no database is
    // set or the table does not exist.
    void refresh();
    // Emits validate(DataActionClose) when a row was current and drops the
    // recordset.
    void close();
    bool isOpen() const { return rs_ != nullptr; }
    // The open recordset; throws DbError when the control is not open.
    Recordset& recordset();

signals:
    void validate(int action, bool& save);
    void reposition();

private:
    void aboutToMove(int action) override;
    void moved() override;

    std::shared_ptr<Database> db_;
    QString source_;
    bool readOnly_ = false;
    std::unique_ptr<Recordset> rs_;
    bool busy_ = false;
};

}  // namespace vantor::db
