// Resolving a language's exercise availability from the shipped banks (what the exercise
// catalogue and the workout wait for), the declared answer screens show first, and parsing a stress
// corpus with building its rounds.

#include <benchmark/benchmark.h>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/stress_bank.hpp"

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

namespace stress_bench {

// A corpus of 5,000 reviewed entries as the generator writes them.
QByteArray corpusOf(int entries) {
    QByteArray json = R"({"version":1,"language":"en-US","entries":[)";
    for (int i = 0; i < entries; ++i) {
        if (i) json += ',';
        json +=
            QStringLiteral(R"({"status":"reviewed","word":"w%1elephant","syllables":["w%1el","e","phant"],)"
                           R"("stress":0,"homograph":false,"ttsSafe":true,"source":"bench"})")
                .arg(i)
                .toUtf8();
    }
    return json + "]}";
}

// What the stress launcher does before its screen opens: parse the corpus, build ten rounds.
void parseAndBuildStressSet(benchmark::State& state) {
    const QByteArray json = corpusOf(5000);
    std::int64_t seed = 20261219;
    for (auto _ : state) {
        const StressBank bank = parseStressBank(json, QStringLiteral("en-US"));
        benchmark::DoNotOptimize(buildStressSet(bank, 10, {}, seed++));
    }
}
BENCHMARK(parseAndBuildStressSet)->Unit(benchmark::kMillisecond);

}  // namespace stress_bench
