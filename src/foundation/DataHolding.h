#pragma once
// The open livestock database as the main window holds it: StockDatabase,
// the connection every SQL query runs on, and the ten data controls of the
// main window, each on one table of the same file:
//
//   Stock      "Stock"      the displayed animal (the record panel's control)
//   StockUtil  "Stock"      look-ups by index that leave the display alone
//   Parent     "Stock"      read-only: names, sire and dam lists, offspring
//   Awards     "Awards"     show awards
//   AwardsDyn  "Awards"     award criteria of the search
//   BRNot      "BreedNote"  the diary
//   NotesDyn   "BreedNote"  read-only: diary criteria of the search
//   Matings    "Matings"    matings
//   DbGene     "Genes"      an animal's alleles
//   dbImages   "Images"     the images of an animal
//
// The controls exist for the whole run (so windows may connect to their
// signals once); the database open binds them to the file and the close
// releases them. While no database is open StockDatabase is null and every
// control is closed.
//
//   auto& rs = vantor::data().StockUtil.recordset();
//   rs.setIndex("NumberKey");
//   rs.seek("=", number);

#include "platform/db/DataControl.h"
#include "platform/db/Database.h"

#include <QString>
#include <memory>

namespace vantor {

struct DataHolding {
    DataHolding();
    // The controls let go of the file first, then the file is closed.
    ~DataHolding();
    DataHolding(const DataHolding&) = delete;
    DataHolding& operator=(const DataHolding&) = delete;

    std::shared_ptr<db::Database> StockDatabase;

    db::DataControl Stock;
    db::DataControl StockUtil;
    db::DataControl Parent;
    db::DataControl Awards;
    db::DataControl AwardsDyn;
    db::DataControl BRNot;
    db::DataControl NotesDyn;
    db::DataControl Matings;
    db::DataControl DbGene;
    db::DataControl dbImages;

    // True while a database is bound to Stock (the open state).
    bool isOpen() const { return Stock.database() != nullptr; }

    // The open file: StockDatabase, or while a database is being opened (the
    // data controls bound, StockDatabase not yet set) the file they are bound
    // to; null while none is.
    std::shared_ptr<db::Database> currentDatabase() const;
    // currentDatabase(); throws db::DbError when no file is open.
    db::Database& openDatabase() const;

    // Binds one control to `database` and opens its recordset; throws
    // db::DbError when that fails (the control is then left unbound).
    static void bind(db::DataControl& control, const std::shared_ptr<db::Database>& database);
    // Closes one control's recordset and unbinds it, passing over every error.
    static void release(db::DataControl& control);
    // Releases every control (Stock first) and drops StockDatabase.
    void releaseAll();
};

// The one instance of the program.
DataHolding& data();

}  // namespace vantor
