// Resolving a language's exercise availability from the shipped banks (what the exercise
// catalogue and the workout wait for), the declared answer screens show first, and parsing a stress
// corpus with building its rounds.

#include <benchmark/benchmark.h>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/reading_scripts.hpp"
#include "services/exercises/training_set_planner.hpp"

#include "services/exercises/stress_bank.hpp"
#include "testsupport/wait/settled.hpp"

using namespace tarvello::app;

namespace {

// en-US ships scripts, drills and common words; zh-CN also reads the sound bank for pinyin.
void resolveShipped(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    const QString language = state.range(0) == 0 ? QStringLiteral("en-US") : QStringLiteral("zh-CN");
    for (auto _ : state) {
        auto future = resolveExerciseAvailability(language, false);
        settled(future);
        benchmark::DoNotOptimize(future.result());
    }
}
BENCHMARK(resolveShipped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void declared(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    for (auto _ : state) benchmark::DoNotOptimize(declaredExerciseAvailability(QStringLiteral("en-GB")));
}
BENCHMARK(declared)->Unit(benchmark::kMicrosecond);

// One sound's training set over the shipped English drills, pairs and scripts, with a learner
// history of 20 error sounds: what the paste screen plans (up to three times) on each analysis.
void planForSound(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    TrainingSetPlannerInput input;
    input.languageCode = QStringLiteral("en-US");
    auto drills = DrillContentRepository(input.languageCode).load();
    auto pairs = MinimalPairRepository(input.languageCode).load();
    auto scripts = ScriptRepository::loadForLanguage(input.languageCode);
    settled(drills);
    settled(pairs);
    settled(scripts);
    input.drills = drills.result();
    input.pairs = pairs.result();
    input.scripts = scripts.result();
    for (int i = 0; i < 20; ++i) {
        PhonemeAggregate error;
        error.phoneme = QStringLiteral("x%1").arg(i).toStdString();
        error.count = 20 - i;
        input.topErrorSounds.push_back(error);
    }
    const TrainingSetPlanner planner(std::move(input));
    for (auto _ : state) benchmark::DoNotOptimize(planner.forSelectedSound(QStringLiteral("θ")));
}
BENCHMARK(planForSound)->Unit(benchmark::kMicrosecond);

// One sound's training set over 2,000 scripts, 500 pair sets and the full English drill catalogue.
void planForSoundAtScale(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    TrainingSetPlannerInput input;
    input.languageCode = QStringLiteral("en-US");
    auto drills = DrillContentRepository(input.languageCode).load();
    settled(drills);
    input.drills = drills.result();
    const QStringList sounds{QStringLiteral("θ"), QStringLiteral("s"), QStringLiteral("ɪ"),
                             QStringLiteral("i"), QStringLiteral("ð"), QStringLiteral("z")};
    for (int i = 0; i < 500; ++i) {
        MinimalPairSet set;
        set.id = QStringLiteral("set-%1").arg(i);
        set.axis = QStringLiteral("Axis %1").arg(i);
        set.contrast = {sounds[i % sounds.size()], sounds[(i + 1) % sounds.size()]};
        set.pairs = {
            {QStringLiteral("thin"), QStringLiteral("sin"), QStringLiteral("θɪn"), QStringLiteral("sɪn")}};
        input.pairs.sets << set;
    }
    for (int i = 0; i < 2000; ++i) {
        BundledScript script(Script(QStringLiteral("s%1").arg(i), QStringLiteral("Text %1").arg(i),
                                    QStringLiteral("Script %1").arg(i)),
                             input.languageCode);
        script.phonemeHits = {{sounds[i % sounds.size()], 1 + i % 17}, {QStringLiteral("t"), 3}};
        input.scripts << script;
    }
    const TrainingSetPlanner planner(std::move(input));
    for (auto _ : state) benchmark::DoNotOptimize(planner.forSelectedSound(QStringLiteral("θ")));
}
BENCHMARK(planForSoundAtScale)->Unit(benchmark::kMicrosecond);

// Today's passage among 2,000 scripts of all levels, each read before, and its warm-up.
void todaysPassageAndWarmup(benchmark::State& state) {
    const QStringList levels{"A1", "A2", "B1", "B2", "C1"};
    const QString text = QStringLiteral(
        "The morning train was late again. We waited on the platform with our coffee. Nobody seemed to "
        "mind very much; the sun was out. When it came at last, everyone found a seat by the window. The "
        "city slid past, grey and then green, and the conductor sang a little as he checked the tickets.");
    QList<BundledScript> scripts;
    ScriptPracticeStats stats;
    for (int i = 0; i < 2000; ++i) {
        const QString id = QStringLiteral("script-%1").arg(i);
        BundledScript s(Script(id, text, id), QStringLiteral("en-US"));
        s.level = levels[i % levels.size()];
        scripts << s;
        stats[id.toStdString()] = {
            .practiceCount = 1 + i % 7,
            .lastPracticedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i * 1000LL)};
    }
    for (auto _ : state) {
        const auto picked = pickReadableScript(scripts, QStringLiteral("B1"), 20261219, stats);
        const auto extract = warmupExtractFromScript(3, *picked, 20261219);
        benchmark::DoNotOptimize(extract);
    }
}
BENCHMARK(todaysPassageAndWarmup)->Unit(benchmark::kMillisecond);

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
