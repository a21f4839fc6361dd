#pragma once
// Waiting for a job started beside the windows' thread: the test handles
// the windows' events (its own loop, as the program's would run) until the
// job's continuation has handed over its result.
//
//   const bool printed = test::endOf([&](auto done) {
//       output::Print_Birth_Date_Report(rec(), from, to, {}, done);
//   });
//   const auto restored = test::endOf<RestoreOutcome>([&](auto done) { ... });

#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <gtest/gtest.h>

namespace vantor::test {

// Starts what `start` starts, handing it the continuation, and waits (at
// most `limitMs`) until that has run; what it was handed, or T{} (and a
// failure) when it did not run in time. Once the program's end has begun
// the continuation is let go unrun: the wait ends, with T{}, as soon as no
// job runs any more.
template <class T = bool>
T endOf(const std::function<void(std::function<void(std::type_identity_t<T>)>)>& start, int limitMs = 300000)
{
    const auto result = std::make_shared<std::optional<T>>();
    start([result](T value) { *result = std::move(value); });
    const bool ran = QTest::qWaitFor(
        [&] { return result->has_value() || (ui::programEnding() && !ui::jobsRunning()); }, limitMs);
    EXPECT_TRUE(ran) << "the job's continuation did not run";
    return result->has_value() ? std::move(**result) : T{};
}

// Runs the event loop until no job runs: the end of the last one started
// has then been handed over (a window's command started by a click).
inline void settleJobs(int limitMs = 300000)
{
    QElapsedTimer clock;
    clock.start();
    while (ui::jobsRunning() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(ui::jobsRunning()) << "a job never ended";
}

}  // namespace vantor::test
