#pragma once
// The whole-register genetic check without a window: the genetics treatment
// of every animal of the open register, in name order, so that animals
// entered before genetics was switched on are coded from their colours and
// every animal is completed from its parents and offspring.
//
// The walk runs in steps beside the windows' thread, one at a time, on a
// connection of its own that the steps share: a step reads (the first reads the animals), codes and writes
// until the walk ends, is asked to stop, or comes to something the user must
// be told or asked. Then it commits what it did and returns; the caller
// tells and asks on the windows' thread (unknownGenes(), treatment()),
// hands the answer back and runs the next step. So no write lock is held
// while the user answers, and the windows take their input meanwhile.
//
// Writes: every BatchSize animals are committed together, and what is done
// is committed before each question. After an answer the answer's save and
// the rest of that animal's treatment are transactions of their own, and
// the next animal begins a new batch. A write waits for a register another
// program holds busy as every write of the program does (db::Database); a
// stop or a database failure keeps what was committed, and the result says
// how far the walk got.
//
//   GeneticCheck walk;
//   if (walk.begin())
//       StartJob(..., [&](JobControl& j) { walk.step([&] { return j.stopRequested(); }); }, ...);
//   // then, on the windows' thread: tell walk.unknownGenes(), answer
//   // walk.treatment()'s question, and step again until walk.ended().

#include "genetics/Treatment.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::genetics {

// The animal the walk is at, as a progress display shows it.
struct GeneticCheckAnimal {
    int index = 0;  // 0-based position in the walk
    int total = 0;
    QString name;
    QString sireName;  // blank without a sire, "Not Found" for a number that names no animal
    QString damName;
};

struct GeneticCheckResult {
    int done = 0;   // animals treated and committed
    int total = 0;  // animals in the register
    bool stopped = false;
    QString failure;    // a database failure's message
    bool busy = false;  // the failure: the register stayed in use by another
                        // program beyond the wait of every write
    QString stoppedAt;  // on a stop or failure: the first animal not saved
                        // (every one before it in the walk is)
};

inline constexpr int GeneticCheckBatchSize = 200;

class GeneticCheck {
public:
    GeneticCheck() = default;
    GeneticCheck(const GeneticCheck&) = delete;
    GeneticCheck& operator=(const GeneticCheck&) = delete;

    // Windows' thread: loads the definition when needed and takes what the
    // steps need (the register's file, the definition, the sex words, the
    // colour map). False, and nothing to do, while genetics is unavailable
    // or no register is open.
    bool begin();

    // One step (any thread; one at a time). `stop` is asked before each
    // animal and while the animals are read.
    void step(const std::function<bool()>& stop);

    // Between steps, on the windows' thread.
    bool ended() const { return ended_; }
    // Unknown gene numbers met in the step (animal, message), to be told
    // before the next step; taken once.
    std::vector<std::pair<long, QString>> takeUnknownGenes();
    // The animal's treatment waiting for an answer, or null.
    Treatment* treatment() const;
    // The colour match dialog's answer for treatment(): remembers it in the
    // colour map when asked to.
    void answerColour(const QString& name, bool keep);
    // Ends the walk before the next step (a stop seen between steps).
    void stop();
    // A step that failed other than through the database.
    void fail(const QString& error);

    // How far the walk is (any thread).
    GeneticCheckAnimal progress() const;
    GeneticCheckResult result() const;

private:
    GeneticCheckAnimal animalAt(int index) const;
    void publish(int index);
    void finish();

    QString file_;
    std::shared_ptr<db::Database> db_;  // the walk's own connection, while it runs
    Definition definition_;
    QString maleTerm_, femaleTerm_, appName_, mapSection_;
    int matchColour_ = 0;
    QHash<QString, QString> map_;  // the colour map, keys case-folded

    bool read_ = false;
    bool ended_ = false;
    QVector<QVariantList> animals_;  // Number, Name, Sire, Dam, Colour, Type, Sex
    QHash<long, QString> names_;
    int index_ = 0;
    std::unique_ptr<Treatment> current_;
    Genotype work_{}, cur_{};
    std::vector<std::pair<long, QString>> unknown_;

    mutable QMutex mutex_;  // guards what the windows read while a step runs
    GeneticCheckAnimal at_;
    GeneticCheckResult result_;
};

}  // namespace vantor::genetics
