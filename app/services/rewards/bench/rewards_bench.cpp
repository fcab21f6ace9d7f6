// The reward reads and passes the home screen runs on each load, over a ledger of 10,000 lines
// and a year of practice on a real database file: the balances, the path reconcile (every
// lesson and stage already paid, so it only checks) and the shield reconcile.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/rewards/catalog/reward_bundles.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "util/account/active_account.hpp"

using namespace tarvello::app;

namespace {

template <class T>
T settleBench(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return future.result();
}

const QDateTime kBenchNow(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());

// Nine stages of five lessons, every lesson completed and paid; 10,000 lines in all; a practice
// day for each of the last 365 days but the last three, with shields equipped since then.
struct RewardsBenchFile {
    QTemporaryDir dir{QDir::tempPath() + "/tv-rewards-bench-XXXXXX"};
    std::shared_ptr<ErrorLibrary> library;
    ActiveAccount account;

    RewardsBenchFile() {
        library = settleBench(AppDatabase::openAt(dir.filePath(AppDatabase::fileName()))
                                  .then([](std::shared_ptr<AppDatabase> db) {
                                      return ErrorLibrary::openOn(std::move(db), NotationServices{});
                                  })
                                  .unwrap());
        library->database().lazyDao<PracticeCalendarClock>().setClock(
            [] { return kBenchNow.toMSecsSinceEpoch(); });
        CurriculumScenarioCatalog catalog;
        CurriculumScenario scenario;
        scenario.scenarioId = "fr-bench";
        scenario.language = "fr-FR";
        scenario.isDefault = true;
        for (int s = 0; s < 9; ++s) {
            CurriculumScenarioStage stage;
            stage.id = QString("stage-%1").arg(s);
            for (int l = 0; l < 5; ++l)
                stage.lessons.push_back({.id = QString("lesson-%1-%2").arg(s).arg(l)});
            stage.milestone = {.id = stage.id + "-done", .rewardBundleId = kPathStageStandardBundle};
            scenario.stages.push_back(stage);
        }
        catalog.scenarios = {scenario};
        CurriculumScenarioRepository::install(std::make_shared<const CurriculumScenarioCatalog>(catalog));
        for (const auto& stage : scenario.stages)
            for (const auto& lesson : stage.lessons)
                settleBench(CurriculumProgressStore(*library).markStepCompleted("fr-FR", lesson.id));
        settleBench(ledger().reconcilePathProgress(kBenchNow));
        settleBench(library->database().transaction<void>([](Connection& c) {
            for (int i = 0; i < 10'000 - 9 * 5 - 9 * 2; ++i)
                RewardDao::insertGrantOn(c, {.accountId = "guest",
                                             .amount = 10 + i % 20,
                                             .assetId = i % 7 == 0 ? kCrystalAsset : kPathXpAsset,
                                             .economyVersion = 1,
                                             .l2Code = "fr-FR",
                                             .at = kBenchNow.addSecs(-i * 600),
                                             .reason = "session_completed",
                                             .sourceEventId = "bench:" + std::to_string(i),
                                             .sourceId = std::to_string(i),
                                             .sourceType = "practice_session",
                                             .workspaceId = std::string("fr-fr")});
        }));
        for (int day = 365; day > 3; --day)
            settleBench(library->insertUsageEvent(
                "practice_activity", kBenchNow.addDays(-day), "bench",
                nlohmann::ordered_json{{"seconds", 600}, {"workspace_id", "fr-fr"}, {"l2_code", "fr-FR"}}));
    }
    ~RewardsBenchFile() {
        settleBench(library->close());
        settleBench(AppDatabase::closeAllShared());
    }
    RewardLedger ledger() { return RewardLedger(*library, "guest", "fr-FR", std::string("fr-fr")); }
};

RewardsBenchFile& rewardsBenchFile() {
    static auto* file = [] {
        auto* made = new RewardsBenchFile;
        std::atexit([] { rewardsBenchFile().dir.remove(); });  // left open to the end, not left behind
        return made;
    }();
    return *file;
}

void BM_LedgerBalances(benchmark::State& state) {
    RewardLedger ledger = rewardsBenchFile().ledger();
    for (auto _ : state) benchmark::DoNotOptimize(settleBench(ledger.balances()));
}
BENCHMARK(BM_LedgerBalances)->Unit(benchmark::kMillisecond);

void BM_ReconcilePathAlreadyPaid(benchmark::State& state) {
    RewardLedger ledger = rewardsBenchFile().ledger();
    for (auto _ : state) settleBench(ledger.reconcilePathProgress(kBenchNow));
}
BENCHMARK(BM_ReconcilePathAlreadyPaid)->Unit(benchmark::kMillisecond);

void BM_EconomyReconcileOverAYear(benchmark::State& state) {
    RewardsBenchFile& file = rewardsBenchFile();
    EconomyService economy(*file.library, file.account, "fr-FR", std::string("fr-fr"));
    for (auto _ : state) settleBench(economy.reconcile());
}
BENCHMARK(BM_EconomyReconcileOverAYear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
