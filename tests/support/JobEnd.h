#pragma once
// The database jobs (export, import, compact, repair, restore, remove)
// return at once and hand their end to a continuation on the windows'
// thread. For tests: start one and run the event loop until its end has
// been handed over; its result.

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"

#include "platform/ui/LongJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vantor::test {

// Runs `start` with a continuation and the event loop until it has run (at
// most `limitMs`; a job that never ends fails the test).
template <class T>
T endOf(const std::function<void(std::function<void(T)>)>& start, int limitMs = 300000)
{
    std::optional<T> result;
    QEventLoop loop;
    start([&](T value) {
        result = value;
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result) {
        ADD_FAILURE() << "the job's end was never handed over";
        return T{};
    }
    return *result;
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

inline bool exportNow(const QString& root, const QStringList& types, const QString& data, QWidget* form = nullptr,
                      const admin::ImportExport::StatusFn& status = {})
{
    return endOf<bool>([&](std::function<void(bool)> ended) {
        admin::ImportExport::Export_Databases(root, types, data, form, status, ended);
    });
}

inline bool importNow(const QString& root, const QStringList& types, const QString& data, QWidget* form = nullptr,
                      const admin::ImportExport::StatusFn& status = {})
{
    return endOf<bool>([&](std::function<void(bool)> ended) {
        admin::ImportExport::Import_Databases(root, types, data, form, status, ended);
    });
}

inline bool compactNow(const QString& type, const admin::DatabaseUtil::StatusFn& status = {}, QWidget* form = nullptr)
{
    return endOf<bool>(
        [&](std::function<void(bool)> ended) { admin::DatabaseUtil::Compact(type, status, form, ended); });
}

inline bool repairNow(const QString& type, const admin::DatabaseUtil::StatusFn& status = {}, QWidget* form = nullptr)
{
    return endOf<bool>(
        [&](std::function<void(bool)> ended) { admin::DatabaseUtil::Repair(type, status, form, ended); });
}

inline bool removeNow(const QString& type, const admin::DatabaseUtil::StatusFn& status = {}, QWidget* form = nullptr)
{
    return endOf<bool>(
        [&](std::function<void(bool)> ended) { admin::DatabaseUtil::Remove(type, status, form, ended); });
}

inline admin::DatabaseUtil::RestoreOutcome restoreNow(const QString& type,
                                                      const admin::DatabaseUtil::RestoreEntry& entry,
                                                      const admin::DatabaseUtil::StatusFn& status = {},
                                                      QWidget* form = nullptr)
{
    return endOf<admin::DatabaseUtil::RestoreOutcome>(
        [&](std::function<void(admin::DatabaseUtil::RestoreOutcome)> ended) {
            admin::DatabaseUtil::Restore(type, entry, status, form, ended);
        });
}

}  // namespace vantor::test
