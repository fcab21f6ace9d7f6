// Resolving a learner's path: compose the language's plan, read and reconcile the pinned plan
// (stored by an older release, with steps the new one no longer composes), retire missing
// kinds and give every step its state from 200 completed ids. Per language and level, for
// every language of the registry at all five levels, and the whole resolution on a real
// database file.

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "testsupport/wait/settled.hpp"

using namespace tarvello::app;

namespace {

const QStringList kLevels{"A1", "A2", "B1", "B2", "C1"};

// What a learner's rows hold: the plan an older release pinned (one step more per stage, done)
// and 200 completed ids, step and session ids of the plan first, then ids of other paths.
struct StoredProgress {
    nlohmann::ordered_json pinned;
    QSet<QString> completed;
};

std::optional<StoredProgress> storedProgressFor(const QString& language, const QString& level) {
    const auto latest = composeGeneratedPath(declaredExerciseAvailability(language), language, level);
    if (!latest) return std::nullopt;
    ComposedPath older = *latest;
    StoredProgress stored;
    for (ComposedPathStage& stage : older.stages) {
        stage.steps.append(ComposedPathStep::withDefaultSessions(stage.id + "-retired", "drill", {}, level));
        for (const ComposedPathStep& step : stage.steps) {
            if (stored.completed.size() < 200) stored.completed.insert(step.id);
            for (const ExerciseSpec& session : step.sessions)
                if (stored.completed.size() < 200) stored.completed.insert(session.id);
        }
    }
    for (int i = 0; stored.completed.size() < 200; ++i)
        stored.completed.insert(QStringLiteral("other-%1").arg(i));
    stored.pinned = encodeComposedPath(older);
    return stored;
}

ResolvedCurriculumPlan resolveInMemory(const QString& language, const QString& level,
                                       const StoredProgress& stored) {
    const auto latest = composeGeneratedPath(declaredExerciseAvailability(language), language, level);
    const auto pinned = decodeComposedPath(stored.pinned);
    return {resolveComposedPlan(*latest, pinned, stored.completed).path};
}

void resolveOneLanguageLevel(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    const QString language = state.range(0) == 0 ? QStringLiteral("en-US") : QStringLiteral("ar-EG");
    const QString level = QStringLiteral("A1");
    const StoredProgress stored = *storedProgressFor(language, level);
    for (auto _ : state) benchmark::DoNotOptimize(resolveInMemory(language, level, stored));
    state.SetLabel(language.toStdString());
}
BENCHMARK(resolveOneLanguageLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void resolveEveryLanguageAndLevel(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    QList<std::tuple<QString, QString, StoredProgress>> inputs;
    for (const LanguageEntry& entry : LanguageRegistry::instance().entries)
        for (const QString& level : kLevels)
            if (auto stored = storedProgressFor(entry.canonical, level))
                inputs.append({entry.canonical, level, std::move(*stored)});
    for (auto _ : state)
        for (const auto& [language, level, stored] : inputs)
            benchmark::DoNotOptimize(resolveInMemory(language, level, stored));
    state.counters["paths"] = static_cast<double>(inputs.size());
}
BENCHMARK(resolveEveryLanguageAndLevel)->Unit(benchmark::kMillisecond);

// The resolver as the screens call it, rows read from and written to a database file.
void resolveOnDisk(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    QTemporaryDir dir(QDir::tempPath() + "/tv-curriculum-bench-XXXXXX");
    // The database answers on this (the UI) thread, so every wait runs its events.
    const auto settle = [](auto future) {
        while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return future;
    };
    const auto wait = [&settle](auto future) { return settle(future).result(); };
    auto library = wait(AppDatabase::openAt(dir.filePath(AppDatabase::fileName()))
                            .then([](std::shared_ptr<AppDatabase> db) {
                                return ErrorLibrary::openOn(std::move(db), NotationServices{});
                            })
                            .unwrap());
    const StoredProgress stored = *storedProgressFor("en-US", "B1");
    QStringList ids(stored.completed.begin(), stored.completed.end());
    std::sort(ids.begin(), ids.end());
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& id : ids) list.push_back(id.toStdString());
    settle(library->setAppPreference("curriculum_progress.en.generated-base-v1.B1", list));
    settle(library->setAppPreference("curriculum_progress.en.generated-base-v1.B1.plan", stored.pinned));
    CurriculumPlanResolver resolver(*library);
    for (auto _ : state) benchmark::DoNotOptimize(wait(resolver.resolve("en-US", "B1")));
    settle(library->close());
}
BENCHMARK(resolveOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
