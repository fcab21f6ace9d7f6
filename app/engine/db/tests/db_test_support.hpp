#pragma once
// Test support for the database: waiting on a future in the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QString>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/db/app_database.hpp"
#include "engine/db/sqlite_database.hpp"
#include "testsupport/wait/event_wait.hpp"

namespace tarvello::app::testing {

// Runs the event loop until the future is done (at most 20 s), then returns its result or rethrows.
template <class T>
T await(QFuture<T> future) {
    if (!test_wait::waitForFuture(future, 20000)) throw std::runtime_error("timed out waiting for a future");
    future.waitForFinished();  // rethrows the future's exception
    if constexpr (!std::is_void_v<T>) {
        // A future whose promise went away unfulfilled has no result to read.
        if (future.resultCount() == 0) throw std::runtime_error("the future was cancelled without a result");
        return future.result();
    }
}

// A private temporary folder, in memory-backed /dev/shm where there is one: every new schema
// commits 46 statements one by one, which is slow on a disk that syncs.
QString tempRoot();

// Spins the event loop briefly so queued notifications arrive.
void drainEvents();

std::shared_ptr<AppDatabase> openDb(const QString& path);

// Every table and index name of a raw connection, from sqlite_master.
std::set<std::string> schemaNames(Database& db, const std::string& type);

// A file at an older schema version as older releases left it: the tables that existed at
// `version` with today's declarations minus `missingColumns` ("table.column"), their indexes, and
// user_version set.
void writeLegacyFile(const std::string& path, int version, const std::set<std::string>& missingColumns = {});

std::int64_t scalar(Database& db, const std::string& sql);

}  // namespace tarvello::app::testing
