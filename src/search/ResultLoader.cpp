#include "search/ResultLoader.h"

#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QElapsedTimer>

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>

namespace vantor::search {

namespace {

// How often the work in hand is looked at, in milliseconds.
constexpr int LookEveryMs = 30;
// The batches a reading may have waiting for the windows' thread before it
// waits itself: the rows in between stay few, however fast they are read.
constexpr std::size_t WaitingBatches = 8;
// How long one look may spend adding rows to the list, in milliseconds: the
// rest waits for the next look, after the events that came meanwhile.
constexpr int TakeWithinMs = 10;

}  // namespace

ResultLoader::ResultLoader(ResultListModel& model) : model_(model)
{
    timer_.setInterval(LookEveryMs);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
}

ResultLoader::~ResultLoader() { endWork(); }

void ResultLoader::endWork()
{
    // The worker is told to stop and waited for: it reads the rows, or
    // the file, only while work_ lives.
    work_.reset();
    channel_.reset();
    pedigree_.reset();
    kind_ = Kind::None;
    pendingSort_.reset();
    timer_.stop();
}

void ResultLoader::stop()
{
    waiters_.clear();
    const bool wasBusy = busy();
    const bool sortAsked = pendingSort_.has_value() || (kind_ == Kind::Sorting && sortAsked_);
    if (kind_ == Kind::Reading && work_) {
        // What was read before the stop is kept.
        work_.reset();
        takeBatches();
        stopped_ = true;
    }
    endWork();
    if (wasBusy) {
        shownProgress_.clear();
        emit progress(QString());
        if (sortAsked)
            emit sortStopped();
        emit changed();
    }
}

void ResultLoader::clear()
{
    stop();
    error_.clear();
    stopped_ = false;
    model_.clear();
}

void ResultLoader::startReading(const QString& path, const StockQuery& query)
{
    clear();
    StockQuery q = query;
    if (query.pedigree) {
        pedigree_ = std::make_shared<const std::unordered_set<long>>(*query.pedigree);
        q.pedigree = pedigree_.get();
    }
    auto channel = std::make_shared<Channel>();
    channel_ = channel;
    kind_ = Kind::Reading;
    // The worker keeps what it reads alive itself: the query with its copy
    // of the pedigree set and the channel.
    auto set = pedigree_;
    // The first rows, many rows waiting and the end are looked at as soon
    // as they come, not at the next look.
    work_ = std::make_unique<ui::BackgroundJob>(
        [this, channel, q, set, path](ui::JobControl& job) {
            const std::atomic<bool>& stop = job.stopFlag();
            QString error;
            bool firstBatch = true;
            try {
                error = readStockQuery(
                    path, q,
                    [this, &channel, &stop, &firstBatch](ResultBatch&& batch) {
                        bool lookNow = firstBatch;
                        firstBatch = false;
                        {
                            std::unique_lock lock(channel->mutex);
                            while (channel->batches.size() >= WaitingBatches && !stop)
                                channel->taken.wait_for(lock, std::chrono::milliseconds(LookEveryMs));
                            channel->batches.push_back(std::move(batch));
                            if (channel->batches.size() >= WaitingBatches / 2 && !channel->lookAsked.exchange(true))
                                lookNow = true;
                        }
                        if (lookNow)
                            lookSoon();
                    },
                    stop);
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            // Told to stop before it returned: the rows may stop short.
            const bool cut = stop.load();
            const std::lock_guard lock(channel->mutex);
            channel->error = error;
            channel->cut = cut;
            channel->ended = true;
        },
        this, [this](ui::JobOutcome, const QString&) { look(); });
    timer_.start();
}

void ResultLoader::startSort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= model_.columnCount())
        return;
    if (kind_ == Kind::Reading) {
        pendingSort_ = {column, order};
        return;
    }
    if (kind_ == Kind::Sorting)
        endWork();
    if (model_.rowCount() < SortAtOnceRows) {
        model_.sortRows(column, order, false);
        emit sorted();
        emit changed();
        runWaiters();
        return;
    }
    startSortWork(column, order, true);
}

void ResultLoader::startSortWork(int column, Qt::SortOrder order, bool asked)
{
    auto channel = std::make_shared<Channel>();
    channel_ = channel;
    kind_ = Kind::Sorting;
    sortAsked_ = asked;
    const ResultField field = model_.field(column);
    // The rows stay as they are until the order is put in place on this
    // thread (every change to them ends this work first); the window reads
    // them meanwhile, as the worker does.
    const ResultRows* rows = &model_.rows();
    const std::vector<std::uint32_t>* ranks = model_.nameOrdered() ? &model_.nameRanks() : nullptr;
    const ResultListModel* model = &model_;
    work_ = std::make_unique<ui::BackgroundJob>(
        [channel, model, rows, ranks, field, column, order](ui::JobControl& job) {
            ResultOrderJob steps;
            steps.stop = &job.stopFlag();
            steps.progress = [&job](int percent) { job.setProgress(percent); };
            std::vector<std::uint32_t> result =
                ResultOrder(*rows, ranks ? *ranks : std::vector<std::uint32_t>(), field, order, steps);
            if (result.empty() && !rows->empty())
                return;
            // The rows in that order, made here: the windows' thread only
            // swaps them in.
            ResultListModel::SortedRows made = model->sorted(std::move(result), column, order);
            const std::lock_guard lock(channel->mutex);
            channel->sorted = std::move(made);
            channel->ended = true;
        },
        this, [this](ui::JobOutcome, const QString&) { look(); });
    timer_.start();
    emit progress(shownProgress_ = progressText());
}

void ResultLoader::lookSoon()
{
    // From a worker: the loader outlives it (it waits for its worker before
    // it goes), and an event still on its way when it goes goes with it.
    QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection);
}

bool ResultLoader::sortEnded() const
{
    if (work_->ended())
        return true;
    const std::lock_guard lock(channel_->mutex);
    return channel_->ended;
}

bool ResultLoader::takeBatches(int within)
{
    if (!channel_)
        return false;
    QElapsedTimer took;
    took.start();
    bool added = false;
    bool left = false;
    for (;;) {
        ResultBatch batch;
        {
            const std::lock_guard lock(channel_->mutex);
            if (channel_->batches.empty())
                break;
            if (added && within >= 0 && took.elapsed() >= within) {
                left = true;
                break;
            }
            batch = std::move(channel_->batches.front());
            channel_->batches.pop_front();
        }
        channel_->taken.notify_all();
        model_.appendRows(batch);
        added = true;
    }
    if (added)
        emit rowsAdded();
    return left;
}

void ResultLoader::look()
{
    if (channel_)
        channel_->lookAsked = false;
    if (kind_ == Kind::Reading) {
        bool ended = work_ && work_->ended();
        if (!ended && channel_) {
            const std::lock_guard lock(channel_->mutex);
            ended = channel_->ended;
        }
        if (takeBatches(TakeWithinMs)) {
            // More rows wait: they are taken after the events that came
            // meanwhile, and the reading has not ended for the list yet.
            ended = false;
            if (channel_ && !channel_->lookAsked.exchange(true))
                lookSoon();
        }
        if (ended) {
            {
                const std::lock_guard lock(channel_->mutex);
                error_ = channel_->error;
                // Stopped from outside (the database closed): the rows
                // read so far stay, and no sort is asked for over them.
                stopped_ = channel_->cut || !channel_->ended;
            }
            const auto pending = stopped_ ? std::nullopt : pendingSort_;
            const bool sortLost = stopped_ && pendingSort_;
            endWork();
            if (sortLost)
                emit sortStopped();
            // Names the database orders otherwise than the list (letters
            // outside ASCII) are put in the list's order first.
            if (!model_.nameOrdered()) {
                if (model_.rowCount() < SortAtOnceRows)
                    model_.sortRows(0, Qt::AscendingOrder, false);
                else
                    startSortWork(0, Qt::AscendingOrder, false);
            }
            pendingSort_ = pending;
            if (!busy() && pendingSort_) {
                const auto [column, order] = *pendingSort_;
                pendingSort_.reset();
                startSort(column, order);
            }
            emit readingEnded();
        }
    } else if (kind_ == Kind::Sorting && work_ && sortEnded()) {
        std::optional<ResultListModel::SortedRows> inOrder;
        {
            const std::lock_guard lock(channel_->mutex);
            inOrder.swap(channel_->sorted);
        }
        const bool asked = sortAsked_;
        const auto pending = pendingSort_;
        const bool made = inOrder && inOrder->order.size() == model_.rows().size();
        endWork();
        if (made) {
            model_.applyOrder(std::move(*inOrder));
            inOrder.reset();
            // The rows in their old order are freed now. The order was made
            // on a worker, among its helpers, and the rows as they stood
            // were freed on this thread: the allocator keeps the room they
            // left in pieces, a list's worth at each sort, unless told to
            // give it back.
            giveBackFreedMemory();
            if (asked)
                emit sorted();
        } else if (asked || pending) {
            // Stopped from outside (the database closed) before its end.
            emit sortStopped();
        }
        if (made && pending)
            startSort(pending->first, pending->second);
    }
    if (!busy())
        timer_.stop();
    const QString text = progressText();
    if (text != shownProgress_)
        emit progress(shownProgress_ = text);
    emit changed();
    runWaiters();
}

QString ResultLoader::progressText() const
{
    switch (kind_) {
    case Kind::Reading:
        return QStringLiteral("Reading search results: %1 found so far").arg(model_.rowCount());
    case Kind::Sorting:
        return QStringLiteral("Sorting search results: %1%").arg(work_ ? work_->progress() : 0);
    case Kind::None:
        break;
    }
    return QString();
}

void ResultLoader::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool ResultLoader::firstRowsIn() const
{
    return kind_ != Kind::Reading || model_.rowCount() >= FirstBatchRows;
}

void ResultLoader::afterFirstRows(QObject* context, std::function<void()> then)
{
    wait(true, context, std::move(then));
}

void ResultLoader::afterWork(QObject* context, std::function<void()> then)
{
    wait(false, context, std::move(then));
}

void ResultLoader::wait(bool firstRows, QObject* context, std::function<void()> then)
{
    waiters_.push_back({firstRows, context != nullptr, context, std::move(then)});
    runWaiters();
}

void ResultLoader::runWaiters()
{
    // In the order asked; one that starts new work (a sort) keeps those
    // after it waiting for that too.
    while (!waiters_.empty()) {
        Waiter& w = waiters_.front();
        const bool gone = w.bound && !w.context;
        if (!gone && !(w.firstRows ? firstRowsIn() : !busy()))
            return;
        Waiter ready = std::move(w);
        waiters_.erase(waiters_.begin());
        if (gone || !ready.then)
            continue;
        try {
            ready.then();
        } catch (const std::exception& e) {
            ui::MsgBox(QString::fromLocal8Bit(e.what()), ui::vbExclamation);
        }
    }
}

}  // namespace vantor::search
