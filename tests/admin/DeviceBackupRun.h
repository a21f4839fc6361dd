#pragma once
// The device backup run to its end by a test: it starts, and the test's own
// event loop runs until the backup's end has been told.

#include "admin/DeviceBackup.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace vantor::test {

// Runs `start` (which starts a part of the device backup with the `done` it
// is given) and returns the outcome once `done` has run.
template <typename Start>
admin::DeviceBackup::Outcome runDeviceBackup(Start start)
{
    using admin::DeviceBackup::Outcome;
    std::optional<Outcome> outcome;
    QEventLoop loop;
    start([&](Outcome o) {
        outcome = o;
        loop.quit();
    });
    if (!outcome) {
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome) {
        ADD_FAILURE() << "the device backup did not end";
        return Outcome::NotCompleted;
    }
    return *outcome;
}

inline admin::DeviceBackup::Outcome backUpToDevice(const QString& device,
                                                   const admin::DeviceBackup::StepFn& step = {},
                                                   const admin::DeviceBackup::ProgressFn& progress = {},
                                                   QWidget* window = nullptr)
{
    return runDeviceBackup([&](admin::DeviceBackup::DoneFn done) {
        admin::DeviceBackup::Backup_To_Device(device, std::move(done), step, progress, window);
    });
}

}  // namespace vantor::test
