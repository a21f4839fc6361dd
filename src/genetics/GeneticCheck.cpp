/*
 * Walks the register in steps. The first step reads every animal while a SQLite progress handler
 * lets a stop break off the query. Each step then runs one Treatment per animal, in transactions
 * committed every GeneticCheckBatchSize animals. A treatment that needs an answer stays in
 * current_ once its batch is committed, and the next step resumes it. Progress and result are
 * written under mutex_ for readers on other threads, and finish() drops the connection and names
 * where a stop or failure left off.
 */
#include "genetics/GeneticCheck.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/MGenes.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"

#include <QMutexLocker>

#include <sqlite3.h>

namespace vantor::genetics {

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Breaks off a statement when the walk is asked to stop.
int stopAsked(void* stop)
{
    // A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT; an empty
    // function never interrupts.
    const auto& asked = *static_cast<const std::function<bool()>*>(stop);
    return asked && asked() ? 1 : 0;
}

}  // namespace

bool GeneticCheck::begin()
{
    // Everything the steps need is copied here, so a step reads neither app() nor the settings.
    MGenes::Ensure_Genetics_Loaded();
    const AppState& a = app();
    const std::shared_ptr<db::Database> open = data().currentDatabase();
    if (!a.GeneticsLoaded || !open)
        return false;
    file_ = open->path();
    definition_ = MGenes::def();
    maleTerm_ = a.MaleTerm;
    femaleTerm_ = a.FemaleTerm;
    matchColour_ = a.MatchColour;
    appName_ = a.AppRegName;
    mapSection_ = MGenes::mapSection();
    // Keys are case-folded so that lookups in step and answerColour ignore case.
    for (const auto& [key, value] : settings::GetAllSettings(appName_, mapSection_))
        map_.insert(key.toCaseFolded(), value);
    return true;
}

GeneticCheckAnimal GeneticCheck::animalAt(int index) const
{
    const QVariantList& r = animals_.at(index);
    auto parentName = [this](const QVariant& v) {
        // Null and any number below 1 both mean no parent.
        const long n = v.isNull() ? 0 : long(v.toLongLong());
        if (n < 1)
            return QString();
        const auto it = names_.constFind(n);
        return it != names_.constEnd() ? *it : QStringLiteral("Not Found");
    };
    return GeneticCheckAnimal{index, int(animals_.size()), text(r[1]), parentName(r[2]), parentName(r[3])};
}

void GeneticCheck::publish(int index)
{
    // The row is read outside the lock; only the copy into at_, which progress() reads, is
    // guarded.
    const GeneticCheckAnimal a = animalAt(index);
    QMutexLocker lock(&mutex_);
    at_ = a;
}

void GeneticCheck::finish()
{
    QMutexLocker lock(&mutex_);
    ended_ = true;
    current_.reset();
    db_.reset();
    // done counts committed animals, so row done is the first unsaved one: a failure in the third
    // batch of 200 leaves done at 400 and names the animal at index 400.
    if ((result_.stopped || !result_.failure.isEmpty()) && result_.done < animals_.size())
        result_.stoppedAt = text(animals_.at(result_.done)[1]);
}

void GeneticCheck::step(const std::function<bool()>& stop)
{
    // Steps after finish(), stop() or fail() do nothing.
    if (ended_)
        return;
    auto setDone = [this](int done) {
        QMutexLocker lock(&mutex_);
        result_.done = done;
    };
    try {
        // One connection for the whole walk, each step using it in turn:
        // opening one for every step cost as much as the walk itself when
        // every few animals bring a question.
        if (!db_)
            db_ = db::Database::open(file_);
        const std::shared_ptr<db::Database> db = db_;
        if (!read_) {
            // Every animal first, in name order; the walk then writes.
            sqlite3_progress_handler(db->handle(), 1000, stopAsked, const_cast<std::function<bool()>*>(&stop));
            db::Snapshot all;
            try {
                all = db->query(QStringLiteral("SELECT \"Number\", Name, Sire, Dam, Colour, \"Type\", Sex FROM Stock "
                                               "ORDER BY Name, \"Number\""));
            } catch (const db::DbError& e) {
                // The low byte is the primary code. An interrupted read leaves all empty, and the
                // stop check below records the stop.
                if ((e.code() & 0xff) != SQLITE_INTERRUPT)
                    throw;
            }
            sqlite3_progress_handler(db->handle(), 0, nullptr, nullptr);
            db->endRead();
            if (stop && stop()) {
                QMutexLocker lock(&mutex_);
                result_.stopped = true;
            } else {
                animals_ = all.rows();
                // names_ maps each Number to its Name, for the parents' names in animalAt.
                for (const QVariantList& r : animals_)
                    names_.insert(long(r[0].toLongLong()), text(r[1]));
                QMutexLocker lock(&mutex_);
                result_.total = int(animals_.size());
            }
            read_ = true;
            // An empty register ends the walk here, with done and total both 0.
            if (result_.stopped || animals_.isEmpty()) {
                finish();
                return;
            }
        }

        TreatmentContext c;
        c.db = db.get();
        c.def = &definition_;
        c.work = &work_;
        c.cur = &cur_;
        c.maleTerm = maleTerm_;
        c.femaleTerm = femaleTerm_;
        c.matchColour = matchColour_;
        // A colour key without a map entry maps to itself.
        c.mappedColour = [this](const QString& key) { return map_.value(key.toCaseFolded(), key); };
        // Moves the context's unknown-gene reports into unknown_ on every way out of the step,
        // exceptions included.
        struct KeepUnknown {
            TreatmentContext& c;
            std::vector<std::pair<long, QString>>& into;
            ~KeepUnknown()
            {
                for (auto& u : c.unknownGenes)
                    into.push_back(std::move(u));
            }
        } keepUnknown{c, unknown_};

        // The animal that waited for an answer goes on without a batch.
        if (current_) {
            // A resumed treatment that asks again returns with index_ unchanged; it runs outside
            // any batch.
            if (!current_->run(c))
                return;
            current_.reset();
            setDone(++index_);
        }
        std::unique_ptr<db::Transaction> batch;
        while (index_ < animals_.size()) {
            if (stop && stop()) {
                QMutexLocker lock(&mutex_);
                result_.stopped = true;
                break;
            }
            publish(index_);
            // The batch opens lazily, so a stop before the first animal opens no transaction.
            if (!batch)
                batch = std::make_unique<db::Transaction>(*db);
            const QVariantList& r = animals_.at(index_);
            current_ = std::make_unique<Treatment>(text(r[4]), text(r[5]), long(r[0].toLongLong()), text(r[6]));
            if (!current_->run(c)) {
                // What is done is committed before the user is told or asked.
                batch->commit();
                // The waiting animal is not counted: done is index_, not index_ + 1.
                setDone(index_);
                return;
            }
            current_.reset();
            ++index_;
            // With a batch of 200, commits fall after 200, 400, ... animals; done moves only at
            // commits, so it never counts uncommitted work.
            if (index_ % GeneticCheckBatchSize == 0) {
                batch->commit();
                batch.reset();
                setDone(index_);
            }
        }
        if (batch)
            batch->commit();
        setDone(index_);
        finish();
    } catch (const db::DbError& e) {
        // The batch in hand was rolled back when its guard went; done holds
        // the animals of the committed batches.
        {
            QMutexLocker lock(&mutex_);
            result_.failure = e.message();
            const int primary = e.code() & 0xff;
            // BUSY or LOCKED marks the failure as the register staying in use.
            result_.busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        }
        finish();
    }
}

std::vector<std::pair<long, QString>> GeneticCheck::takeUnknownGenes() { return std::exchange(unknown_, {}); }

Treatment* GeneticCheck::treatment() const
{
    return current_ && current_->question() != Treatment::Question::None ? current_.get() : nullptr;
}

void GeneticCheck::answerColour(const QString& name, bool keep)
{
    if (!current_)
        return;
    // An empty kept name means nothing is remembered. Otherwise the walk's own map copy is updated
    // too, so later animals of this walk see the answer.
    const QString kept = current_->answerColour(definition_, name, keep);
    if (kept.isEmpty())
        return;
    settings::SaveSetting(appName_, mapSection_, current_->colourKey(), kept);
    map_.insert(current_->colourKey().toCaseFolded(), kept);
}

void GeneticCheck::stop()
{
    // A stop after the walk has ended leaves its result as it was.
    if (ended_)
        return;
    {
        QMutexLocker lock(&mutex_);
        result_.stopped = true;
    }
    finish();
}

void GeneticCheck::fail(const QString& error)
{
    if (ended_)
        return;
    {
        QMutexLocker lock(&mutex_);
        result_.failure = error;
    }
    finish();
}

GeneticCheckAnimal GeneticCheck::progress() const
{
    QMutexLocker lock(&mutex_);
    return at_;
}

GeneticCheckResult GeneticCheck::result() const
{
    QMutexLocker lock(&mutex_);
    return result_;
}

}  // namespace vantor::genetics
