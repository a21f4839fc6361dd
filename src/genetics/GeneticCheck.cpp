#include "genetics/GeneticCheck.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/MGenes.h"
#include "platform/db/Database.h"
#include "platform/ui/EventPump.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

namespace vantor::genetics {

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

GeneticCheckResult runGeneticCheck(const GeneticCheckObserver& observer)
{
    GeneticCheckResult result;
    MGenes::Ensure_Genetics_Loaded();
    if (!app().GeneticsLoaded)
        return result;
    QStringList walk;  // the animals' names in the order of the walk
    try {
        db::Database& db = vantor::data().openDatabase();
        // Every animal first, in name order; the walk then writes.
        const db::Snapshot animals = db.query(QStringLiteral(
            "SELECT \"Number\", Name, Sire, Dam, Colour, \"Type\", Sex FROM Stock ORDER BY Name, \"Number\""));
        result.total = animals.recordCount();
        if (result.total == 0)
            return result;
        QHash<long, QString> names;
        for (const QVariantList& r : animals.rows()) {
            names.insert(long(r[0].toLongLong()), text(r[1]));
            walk << text(r[1]);
        }
        auto parentName = [&](const QVariant& v) {
            const long n = v.isNull() ? 0 : long(v.toLongLong());
            if (n < 1)
                return QString();
            const auto it = names.constFind(n);
            return it != names.constEnd() ? *it : QStringLiteral("Not Found");
        };

        ui::DoEvents();
        std::unique_ptr<db::Transaction> batch;
        int index = 0;
        // No write lock is held while the user is asked: what is done is
        // committed before the question. Every save is a transaction of its
        // own within the batch, so a commit between two saves leaves none
        // half-written. After the answer no batch is begun: the answer's
        // save and the rest of that animal's treatment are transactions of
        // their own, each waiting for a register another program holds busy
        // as every write does, and the next animal begins a new batch.
        struct ListenerGuard {
            ~ListenerGuard() { MGenes::setQuestionListener({}); }
        } listenerGuard;
        MGenes::setQuestionListener([&](bool asking) {
            if (!asking)
                return;
            if (batch) {
                batch->commit();
                batch.reset();
                result.done = index;
            }
            db.endRead();
        });
        for (const QVariantList& r : animals.rows()) {
            if (observer &&
                !observer(GeneticCheckAnimal{index, result.total, text(r[1]), parentName(r[2]), parentName(r[3])})) {
                result.stopped = true;
                break;
            }
            if (!batch)
                batch = std::make_unique<db::Transaction>(db);
            MGenes::Check_Stock_Genetics(text(r[4]), text(r[5]), long(r[0].toLongLong()), text(r[6]));
            ++index;
            if (batch && index % GeneticCheckBatchSize == 0) {
                batch->commit();
                batch.reset();
            }
            if (!batch)
                result.done = index;
        }
        if (batch)
            batch->commit();
        result.done = index;
    } catch (const db::DbError& e) {
        // The batch in hand was rolled back when its guard went; done holds
        // the animals of the committed batches.
        result.failure = e.message();
        const int primary = e.code() & 0xff;
        result.busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }
    if ((result.stopped || !result.failure.isEmpty()) && result.done < walk.size())
        result.stoppedAt = walk.at(result.done);
    return result;
}

}  // namespace vantor::genetics
