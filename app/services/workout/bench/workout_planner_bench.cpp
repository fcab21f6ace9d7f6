// The planner's pure decisions: the clarity estimate and the path rewards (run on every redraw
// of the dashboard) over 5,000 recent takes and a 100-step path, and one workout composition.

#include <benchmark/benchmark.h>

#include "services/exercises/exercise_kind.hpp"
#include "services/workout/learning_growth.hpp"
#include "services/workout/workout_composer.hpp"

using namespace tarvello::app;

namespace {

const QDateTime kBenchNow = QDateTime::fromString("2026-06-30T12:00:00Z", Qt::ISODate);

// 5,000 takes spread over the last 100 days, every tenth one unscored.
std::vector<Capture> recentTakes() {
    std::vector<Capture> takes;
    for (int i = 0; i < 5000; ++i) {
        Capture c;
        c.startedAt = kBenchNow.addSecs(-static_cast<qint64>(i) * 1728);
        if (i % 10 != 0) c.score = 40 + (i * 37) % 60;
        takes.push_back(c);
    }
    return takes;
}

// 100 steps in 10 units, the first 43 completed.
CurriculumPath hundredStepPath() {
    CurriculumPath path;
    for (int u = 0; u < 10; ++u) {
        CurriculumUnit unit;
        unit.id = QStringLiteral("u%1").arg(u);
        for (int s = 0; s < 10; ++s) {
            CurriculumStep step;
            step.id = QStringLiteral("u%1-s%2").arg(u).arg(s);
            step.state = u * 10 + s < 43 ? CurriculumStepState::completed : CurriculumStepState::locked;
            unit.steps.append(step);
        }
        path.units.append(unit);
    }
    return path;
}

void BM_ClarityAndPathRewards(benchmark::State& state) {
    const std::vector<Capture> takes = recentTakes();
    const std::optional<CurriculumPath> path = hundredStepPath();
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveClarityEstimate(std::nullopt, {}, takes, kBenchNow));
        benchmark::DoNotOptimize(derivePathRewards(path));
    }
}
BENCHMARK(BM_ClarityAndPathRewards)->Unit(benchmark::kMicrosecond);

void BM_ComposeWorkout(benchmark::State& state) {
    WorkoutInputs in;
    in.languageCode = "fr-FR";
    in.requestedMinutes = 15;
    in.hasHistory = true;
    in.dueWords = 6;
    in.topErrorSounds = {"ʁ", "y", "ɛ̃"};
    for (const ExerciseKind& k : exerciseKinds()) in.offerableKinds.insert(k.id);
    in.currentPathStep = WorkoutPathStep{"fr-u1-s1",   "fr-u1",      CurriculumStepKind::minimalPairs,
                                         {"y", "u"},   "fr-base",    4,
                                         std::nullopt, std::nullopt, std::nullopt};
    for (auto _ : state) benchmark::DoNotOptimize(composeWorkout(in));
}
BENCHMARK(BM_ComposeWorkout)->Unit(benchmark::kMicrosecond);

}  // namespace
