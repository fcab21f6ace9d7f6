#include <benchmark/benchmark.h>

#include <memory>

#include "widgets/take_history/history_list.hpp"

namespace tarvello::app {
namespace {

// 10,000 takes over the last 30 days, two languages, each with a realistic stored analysis.
CapturesByDay monthOfTakes() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string analysis(4000, 'x');
    std::vector<Capture> takes;
    takes.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        Capture c;
        c.id = i + 1;
        c.title = "Reading " + std::to_string(i);
        c.startedAt = now.addSecs(-259LL * i);
        c.l2Code = std::string(i % 3 ? "fr-FR" : "de-DE");
        c.l1Code = std::string("en-US");
        c.transcriptJson = analysis;
        takes.push_back(std::move(c));
    }
    return groupCapturesByDay(takes);
}

// Loading: the list is built from the day groups and shows its first page.
void BM_HistoryFirstPage(benchmark::State& state) {
    const CapturesByDay days = monthOfTakes();
    for (auto _ : state) {
        const HistoryList list(days);
        benchmark::DoNotOptimize(list.page({.filterKey = "current", .currentLanguage = "fr-FR"}));
    }
}
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond);

void BM_HistoryPageChange(benchmark::State& state) {
    const HistoryList list(monthOfTakes());
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            list.page({.filterKey = "current", .currentLanguage = "fr-FR", .pageIndex = index}));
        index = (index + 7) % 300;
    }
}
BENCHMARK(BM_HistoryPageChange)->Unit(benchmark::kMillisecond);

// A first search writes every take's search text; the later keystrokes reuse them.
void BM_HistoryFirstSearch(benchmark::State& state) {
    const CapturesByDay days = monthOfTakes();
    for (auto _ : state) {
        state.PauseTiming();
        const auto list = std::make_unique<HistoryList>(days);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list->page({.filterKey = "all", .searchQuery = "reading 99"}));
    }
}
BENCHMARK(BM_HistoryFirstSearch)->Unit(benchmark::kMillisecond);

void BM_HistorySearch(benchmark::State& state) {
    const HistoryList list(monthOfTakes());
    benchmark::DoNotOptimize(list.page({.filterKey = "all", .searchQuery = "r"}));
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.page({.filterKey = "all", .searchQuery = "reading 99"}));
    }
}
BENCHMARK(BM_HistorySearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

BENCHMARK_MAIN();
