// Resolving a language's exercise availability from the shipped banks (what the exercise
// catalogue and the workout wait for), and the declared answer screens show first.

#include <benchmark/benchmark.h>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_availability.hpp"

using namespace tarvello::app;

namespace {

// en-US ships scripts, drills and common words; zh-CN also reads the sound bank for pinyin.
void resolveShipped(benchmark::State& state) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    const QString language = state.range(0) == 0 ? QStringLiteral("en-US") : QStringLiteral("zh-CN");
    for (auto _ : state) {
        auto future = resolveExerciseAvailability(language, false);
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result());
    }
}
BENCHMARK(resolveShipped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void declared(benchmark::State& state) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    for (auto _ : state) benchmark::DoNotOptimize(declaredExerciseAvailability(QStringLiteral("en-GB")));
}
BENCHMARK(declared)->Unit(benchmark::kMicrosecond);

}  // namespace
