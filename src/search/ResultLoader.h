#pragma once
// The long work on a result list, done off the windows' thread so that the
// window stays painted and answers: reading the rows of a search into the
// list, and sorting the list.
//
// A reading hands its rows over as they come (in the list's name order), so
// the list shows its first rows at once and grows while the rest is read.
// A sort computes the new order on a worker thread from the rows as they
// stand, while the list goes on showing them, and makes the rows in that
// order there too; the windows' thread only swaps them in when it is done; a sort asked for while rows are still being read runs once they
// are all in. A list too short for the wait to be seen is sorted at once.
//
// Every change to the rows goes through the loader while it is in use: a
// new reading, a sort and clear() end the work in hand first (waiting for
// its worker), so a worker never reads rows that change under it and no row
// of an earlier search reaches the list. The work in hand is looked at every
// few milliseconds on the windows' thread, which takes the rows read so far
// a few batches at a time, as many as it adds in about a hundredth of a
// second, so that it paints and answers in between; progress() gives the
// text for the status bar (empty once the work has ended). Who needs the
// rows or the sort in place goes on from afterFirstRows or afterWork.

#include "search/ResultList.h"
#include "search/StockQuery.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vantor::ui {
class BackgroundJob;
}

namespace vantor::search {

class ResultLoader : public QObject {
    Q_OBJECT
public:
    // Lists shorter than this are sorted on the windows' thread at once.
    static constexpr int SortAtOnceRows = 50000;

    explicit ResultLoader(ResultListModel& model);
    ~ResultLoader() override;

    ResultListModel& model() { return model_; }

    // Empties the list and starts reading the rows `query` finds in the
    // register file `path` (its pedigree set is copied).
    void startReading(const QString& path, const StockQuery& query);
    // Sorts the rows by `column` in `order` (the header marks are left as
    // they are); a sort already running gives way to it.
    void startSort(int column, Qt::SortOrder order);
    // Ends the work in hand: the rows read so far stay, a sort not yet in
    // place is dropped.
    void stop();
    // Ends the work in hand and empties the list.
    void clear();

    bool busy() const { return kind_ != Kind::None; }
    bool reading() const { return kind_ == Kind::Reading; }
    bool sorting() const { return kind_ == Kind::Sorting || pendingSort_.has_value(); }
    // The failure of the last reading; empty when there was none.
    QString error() const { return error_; }
    // Whether the last reading was stopped before it had read every row
    // (stop(), or the database closed under it): the rows listed are not
    // all that were found.
    bool stopped() const { return stopped_; }

    // Whether the reading has its first rows (a batch) in, or is over.
    bool firstRowsIn() const;
    // Runs `then` on the windows' thread once the reading has its first
    // rows in or has ended (afterFirstRows), or once the work in hand, a
    // sort asked for included, has ended (afterWork): at once, before the
    // call returns, when that is so already; else from the event loop, in
    // the order asked. Nothing waits meanwhile. `then` is dropped when
    // `context` goes first, and by clear(), stop() and a new reading: the
    // caller gave up the work it waited for. What `then` throws is shown.
    void afterFirstRows(QObject* context, std::function<void()> then);
    void afterWork(QObject* context, std::function<void()> then);

    // The status text of the work in hand.
    QString progressText() const;

signals:
    // Rows were added to the list.
    void rowsAdded();
    // Every row is read, or the reading failed (error()) or was stopped.
    void readingEnded();
    // A sort asked for through startSort is in place.
    void sorted();
    // A sort asked for through startSort was stopped (stop(), or the
    // database closed under it) before it was in place: the rows stand in
    // the order they had (the model's orderColumn and orderOrder).
    void sortStopped();
    // The status text changed (empty: no work in hand).
    void progress(const QString& text);
    // Any of the above.
    void changed();

private:
    enum class Kind { None, Reading, Sorting };
    // What a worker hands to the windows' thread.
    struct Channel {
        std::mutex mutex;
        std::condition_variable taken;  // the windows' thread took the batches
        std::deque<ResultBatch> batches;
        QString error;
        bool ended = false;  // the reading has handed over its last rows
        bool cut = false;    // it was told to stop before it returned
        std::atomic<bool> lookAsked{false};  // a look is on its way to the window
        // A sort's rows in their new order, ready to be put in place.
        std::optional<ResultListModel::SortedRows> sorted;
    };

    void look();
    // Asks for a look on the windows' thread (from any thread).
    void lookSoon();
    // Adds the rows read so far to the list; with `within` (milliseconds),
    // only as many batches as that allows (at least one). Whether rows are
    // left waiting.
    bool takeBatches(int within = -1);
    struct Waiter {
        bool firstRows;  // else the end of the work
        bool bound;      // to a context, which may be gone
        QPointer<QObject> context;
        std::function<void()> then;
    };
    void wait(bool firstRows, QObject* context, std::function<void()> then);
    // Hands the memory freed and kept by the allocator back to the system.
    static void giveBackFreedMemory();
    void runWaiters();
    bool sortEnded() const;
    void startSortWork(int column, Qt::SortOrder order, bool asked);
    void endWork();

    ResultListModel& model_;
    Kind kind_ = Kind::None;
    std::shared_ptr<Channel> channel_;
    std::unique_ptr<ui::BackgroundJob> work_;
    std::shared_ptr<const std::unordered_set<long>> pedigree_;
    QString error_;
    bool stopped_ = false;
    std::optional<std::pair<int, Qt::SortOrder>> pendingSort_;
    bool sortAsked_ = false;
    QString shownProgress_;
    std::vector<Waiter> waiters_;
    QTimer timer_;
};

}  // namespace vantor::search
