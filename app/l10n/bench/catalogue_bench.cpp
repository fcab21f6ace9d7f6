// What reading the catalogue costs a screen: a text, a message, a counted message with a
// compact count, and creating a catalogue by lookup.
#include <benchmark/benchmark.h>

#include "l10n/localization.hpp"

namespace tarvello::app {
namespace {

std::shared_ptr<const AppLocalizations> ru() {
    return lookupAppLocalizations(AppLocale::fromTag(u"ru"));
}

void BM_Text(benchmark::State& state) {
    const auto l = ru();
    for (auto _ : state) benchmark::DoNotOptimize(l->homeStartNow());
}
BENCHMARK(BM_Text);

void BM_Message(benchmark::State& state) {
    const auto l = ru();
    for (auto _ : state) benchmark::DoNotOptimize(l->homeClarityJourney(QStringLiteral("+5"), 3));
}
BENCHMARK(BM_Message);

void BM_CountedCompact(benchmark::State& state) {
    const auto l = ru();
    for (auto _ : state) benchmark::DoNotOptimize(l->challengeWonBody(1200));
}
BENCHMARK(BM_CountedCompact);

// 21 is one in Russian: the one form with the count written in place of its digit.
void BM_CountedOneCategory(benchmark::State& state) {
    const auto l = ru();
    for (auto _ : state) benchmark::DoNotOptimize(l->challengeActiveDaysLeft(21));
}
BENCHMARK(BM_CountedOneCategory);

void BM_Lookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lookupAppLocalizations(AppLocale::fromTag(u"pt_BR")));
}
BENCHMARK(BM_Lookup);

}  // namespace
}  // namespace tarvello::app
