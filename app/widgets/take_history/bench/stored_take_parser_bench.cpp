#include <benchmark/benchmark.h>

#include "widgets/take_history/bench/five_minute_take.hpp"
#include "widgets/take_history/stored_take_parser.hpp"

namespace tarvello::app {
namespace {

void BM_ParseFiveMinuteTake(benchmark::State& state) {
    const QString stored = bench::fiveMinuteTake();
    for (auto _ : state) {
        const DetailTranscript t = parseDetailTranscript(stored, QStringLiteral("en-US"), nullptr, 300'000);
        if (t.words.size() != 750) state.SkipWithError("the take did not parse");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ParseFiveMinuteTake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
