// The library reads behind the practice screens over a generated learner of 500 and 5,000 takes
// with stored analyses, each from the library open the screen makes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <map>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/scoring/target_notation_stamp.hpp"
#include "generated_learner.hpp"
#include "testsupport/wait/settled.hpp"
#include "util/account/active_account.hpp"

using namespace tarvello::app;

namespace {

// One learner per size, written once for every benchmark of the run.
std::shared_ptr<AppDatabase> learner(int takes) {
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::shared_ptr<AppDatabase>>> made;
    auto& slot = made[takes];
    if (!slot.second) {
        // In memory where the machine has it: the fixture is written, not measured.
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        slot.first = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-learner-XXXXXX"));
        slot.second = generateLearner(slot.first->path(), takes);
    }
    return slot.second;
}

// 500 and 5,000 takes; a smoke run (scripts/bench --smoke) only the smaller, as writing the larger
// learner takes a minute.
void learnerSizes(benchmark::internal::Benchmark* b) {
    b->Arg(500);
    if (qEnvironmentVariableIsEmpty("TARVELLO_BENCH_SMOKE")) b->Arg(5000);
}

const std::optional<std::string> kLanguage("fr-FR");
const std::optional<std::string> kWorkspace("fr-fr");

// The library as a screen opens it: with the App's notation services, so the open's check runs.
std::shared_ptr<ErrorLibrary> openLibrary(const std::shared_ptr<AppDatabase>& db) {
    NotationServices services;
    services.currentStamp = [](const std::string& language) { return currentTargetNotationStamp(language); };
    services.phonemize = [](const std::string&, const std::string&) {
        return QtFuture::makeReadyFuture(std::vector<std::string>{"x"});
    };
    return settled(ErrorLibrary::openOn(db, services));
}

void BM_HomeDashboardOverTakes(benchmark::State& state) {
    auto db = learner(int(state.range(0)));
    const ActiveAccount account;
    for (auto _ : state) {
        auto library = openLibrary(db);
        HomeDashboard board = settled(library->queryHomeDashboard(account, kLanguage, kWorkspace));
        if (board.recentCaptures.size() != 3 || board.topWords.empty())
            state.SkipWithError("dashboard incomplete");
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(BM_HomeDashboardOverTakes)->Apply(learnerSizes)->Unit(benchmark::kMillisecond);

void BM_ErrorsReviewOverTakes(benchmark::State& state) {
    auto db = learner(int(state.range(0)));
    for (auto _ : state) {
        auto library = openLibrary(db);
        ErrorOverviewQuery query;
        query.languageCode = kLanguage;
        query.workspaceId = kWorkspace;
        ErrorOverview overview = settled(library->queryErrorOverview(query));
        benchmark::DoNotOptimize(overview);
    }
}
BENCHMARK(BM_ErrorsReviewOverTakes)->Apply(learnerSizes)->Unit(benchmark::kMillisecond);

// The word coach: the top words, then one word's history.
void BM_WordCoachOverTakes(benchmark::State& state) {
    auto db = learner(int(state.range(0)));
    for (auto _ : state) {
        auto library = openLibrary(db);
        auto words = settled(library->queryTopWords(kLanguage, kWorkspace));
        if (words.empty()) state.SkipWithError("no words");
        WordHistoryQuery query;
        query.token = "bonjour";
        query.expectedIpa = "bɔ̃ʒuʁ";
        query.l2Code = *kLanguage;
        query.workspaceId = kWorkspace;
        auto history = settled(library->queryWordHistory(query));
        benchmark::DoNotOptimize(history);
    }
}
BENCHMARK(BM_WordCoachOverTakes)->Apply(learnerSizes)->Unit(benchmark::kMillisecond);

// The sounds catalogue: counts and trends per sound.
void BM_SoundsCatalogueOverTakes(benchmark::State& state) {
    auto db = learner(int(state.range(0)));
    for (auto _ : state) {
        auto library = openLibrary(db);
        auto counts = settled(library->queryAccentCountsByPhoneme(kLanguage, kWorkspace));
        auto trends = settled(library->queryAccentTrendsByPhoneme(kLanguage, kWorkspace));
        benchmark::DoNotOptimize(counts);
        benchmark::DoNotOptimize(trends);
    }
}
BENCHMARK(BM_SoundsCatalogueOverTakes)->Apply(learnerSizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // database answers arrive on this thread's event loop
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    settled(AppDatabase::closeAllShared());
    return 0;
}
