/*
 * Each wrapper passes its arguments straight to one admin call and lets endOf supply the
 * continuation as `ended`. The test therefore waits in the event loop until the job hands over its
 * result. When the continuation never runs within endOf's limit, the wrapper returns false, or a
 * value-initialised RestoreOutcome, and endOf records a failure.
 */
#pragma once
// The database jobs (export, import, compact, repair, restore, remove)
// return at once and hand their end to a continuation on the windows'
// thread. For tests: start one and run the event loop until its end has
// been handed over; its result.

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"

#include "support/JobEnd.h"

namespace vantor::test {

inline bool exportNow(const QString& root, const QStringList& types, const QString& data, QWidget* form = nullptr,
                      const admin::ImportExport::StatusFn& status = {})
{
    // The lambda captures the arguments by reference. endOf calls it at once and waits before
    // returning, so root, types and the rest outlive the job's start.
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

// The order differs from exportNow and importNow: status comes before form here, as DatabaseUtil's
// calls take them.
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
    // The type is named explicitly because endOf defaults to bool. Its std::type_identity_t
    // parameter keeps the lambda from deducing it.
    return endOf<admin::DatabaseUtil::RestoreOutcome>(
        [&](std::function<void(admin::DatabaseUtil::RestoreOutcome)> ended) {
            admin::DatabaseUtil::Restore(type, entry, status, form, ended);
        });
}

}  // namespace vantor::test
