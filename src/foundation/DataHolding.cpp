/*
 * Builds the program's single DataHolding. The constructor names each data control and points it
 * at its table. bind and release attach one control to a database file and detach it again.
 * releaseAll, also run by the destructor, detaches every control before dropping StockDatabase, so
 * the file always outlives the controls that use it.
 */
#include "foundation/DataHolding.h"

namespace vantor {

DataHolding::DataHolding()
{
    Stock.setObjectName(QStringLiteral("Stock"));
    StockUtil.setObjectName(QStringLiteral("StockUtil"));
    Parent.setObjectName(QStringLiteral("Parent"));
    Awards.setObjectName(QStringLiteral("Awards"));
    AwardsDyn.setObjectName(QStringLiteral("AwardsDyn"));
    BRNot.setObjectName(QStringLiteral("BRNot"));
    NotesDyn.setObjectName(QStringLiteral("NotesDyn"));
    Matings.setObjectName(QStringLiteral("Matings"));
    DbGene.setObjectName(QStringLiteral("DbGene"));
    dbImages.setObjectName(QStringLiteral("dbImages"));

    // Three controls share the "Stock" table, and two each share "Awards" and "BreedNote"; beyond
    // their names, they differ only in the read-only flag set below.
    Stock.setRecordSource(QStringLiteral("Stock"));
    StockUtil.setRecordSource(QStringLiteral("Stock"));
    Parent.setRecordSource(QStringLiteral("Stock"));
    Awards.setRecordSource(QStringLiteral("Awards"));
    AwardsDyn.setRecordSource(QStringLiteral("Awards"));
    BRNot.setRecordSource(QStringLiteral("BreedNote"));
    NotesDyn.setRecordSource(QStringLiteral("BreedNote"));
    Matings.setRecordSource(QStringLiteral("Matings"));
    DbGene.setRecordSource(QStringLiteral("Genes"));
    dbImages.setRecordSource(QStringLiteral("Images"));

    Parent.setReadOnly(true);
    NotesDyn.setReadOnly(true);
}

DataHolding::~DataHolding() { releaseAll(); }

std::shared_ptr<db::Database> DataHolding::currentDatabase() const
{
    return StockDatabase ? StockDatabase : Parent.database();
}

db::Database& DataHolding::openDatabase() const
{
    const std::shared_ptr<db::Database> database = currentDatabase();
    if (!database)
        throw db::DbError(QStringLiteral("No livestock database is open."));
    return *database;
}

void DataHolding::bind(db::DataControl& control, const std::shared_ptr<db::Database>& database)
{
    control.setDatabase(database);
    // If refresh fails, the control is unbound before the error goes on, so a failed bind never
    // leaves a control holding the file.
    try {
        control.refresh();
    } catch (...) {
        release(control);
        throw;
    }
}

void DataHolding::release(db::DataControl& control)
{
    // Close and unbind each have their own try, so a failing close still lets the database be
    // unbound. Errors are dropped because release also runs from the destructor, which must not
    // throw.
    try {
        control.close();
    } catch (...) {
    }
    try {
        control.setDatabase(nullptr);
    } catch (...) {
    }
}

void DataHolding::releaseAll()
{
    for (db::DataControl* c : {&Stock, &Awards, &AwardsDyn, &BRNot, &NotesDyn, &Parent, &StockUtil,
                               &Matings, &DbGene, &dbImages})
        release(*c);
    // This runs after the loop, once no control is bound; any other holder of the shared pointer
    // still keeps the file alive.
    StockDatabase.reset();
}

DataHolding& data()
{
    // A function-local static is built on the first call and destroyed at program exit, which is
    // when the destructor releases every control.
    static DataHolding holding;
    return holding;
}

}  // namespace vantor
