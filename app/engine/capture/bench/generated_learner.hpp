#pragma once
// A generated learner for benchmarks: takes stored the way the App stores one (the capture
// writer, then the whole-take refiner over an engine-shaped analysis), so every take has a real
// stored analysis, accent entries and word rows.

#include <QString>

#include <memory>

namespace tarvello::app {

class AppDatabase;

struct GeneratedLearner {
    QString databasePath;  // inside `folder`, which the caller keeps
    int takes = 0;
};

// Writes `takes` French takes over the last 120 days into a new database under `folder`, through
// the shared database `db` opened there. Runs the event loop until every take is refined.
std::shared_ptr<AppDatabase> generateLearner(const QString& folder, int takes);

}  // namespace tarvello::app
