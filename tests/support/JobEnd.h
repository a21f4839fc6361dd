#pragma once
// Waiting for a job started beside the windows' thread: the test handles
// the windows' events (its own loop, as the program's would run) until the
// job's continuation has handed over its result.
//
//   const bool printed = test::endOf([&](auto done) {
//       output::Print_Birth_Date_Report(rec(), from, to, {}, done);
//   });

#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace vantor::test {

// Starts what `start` starts, handing it the continuation, and waits (at
// most `limitMs`) until that has run; what it was handed, or false (and a
// failure) when it did not run in time.
inline bool endOf(const std::function<void(std::function<void(bool)>)>& start, int limitMs = 60000)
{
    const auto result = std::make_shared<std::optional<bool>>();
    start([result](bool value) { *result = value; });
    const bool ran = QTest::qWaitFor([&] { return result->has_value(); }, limitMs);
    EXPECT_TRUE(ran) << "the job's continuation did not run";
    return result->value_or(false);
}

}  // namespace vantor::test
