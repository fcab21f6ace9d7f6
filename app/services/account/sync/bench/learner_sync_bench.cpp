// The sync service against the fake account server on a local HTTP server of its own thread:
// a full first sync of a year of data (10,000 records pushed in batches, pulled back in pages)
// and an idle run with nothing to push or pull. Besides the time, each reports the longest the
// UI loop was held in one go (`ui_stall_ms`) and the exchanges made.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/account/sync/learner_data_sync_service.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

constexpr std::int64_t kT0 = 1'760'000'000'000;

template <class T>
T settle(QFuture<T> future, double& stallMs) {
    QElapsedTimer turn;
    while (!future.isFinished()) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        stallMs = std::max(stallMs, turn.nsecsElapsed() / 1e6);
    }
    if constexpr (!std::is_void_v<T>)
        return future.result();
    else
        future.waitForFinished();
}

template <class T>
T settle(QFuture<T> future) {
    double ignored = 0;
    return settle(std::move(future), ignored);
}

// A learner's device: 2,000 takes, each with three words and an error (10,000 records).
struct Device {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<AccountApiClient> client;
    ActiveAccount account;
    std::unique_ptr<LearnerDataSyncService> service;

    explicit Device(const QString& origin) {
        db = settle(AppDatabase::openAt(QDir(dir.path()).filePath(AppDatabase::fileName())));
        settle(db->transaction<void>([](Connection& c) {
            for (int i = 0; i < 2000; ++i) {
                const std::int64_t at = kT0 - std::int64_t{i} * 15'000'000;
                c.execute(
                    "INSERT INTO captures (sync_id, title, started_at, duration_s, score, transcript_json,"
                    " l2_code, capture_mode, created_at, updated_at)"
                    " VALUES (?, ?, ?, 21.5, 77, '{\"words\":[]}', 'en-US', 'free_speech', ?, ?)",
                    {SqlValue(newSyncIdAtMs(at)), SqlValue("Take " + std::to_string(i)), SqlValue(at),
                     SqlValue(at), SqlValue(at)});
                const std::int64_t capture = c.raw().lastInsertRowId();
                for (int w = 0; w < 3; ++w)
                    c.execute(
                        "INSERT INTO word_occurrences (sync_id, capture_id, word_index, l2_code, token,"
                        " token_norm, expected_ipa, expected_ipa_norm, actual_ipa, score, start_ms, end_ms,"
                        " capture_started_at, created_at, updated_at)"
                        " VALUES (?, ?, ?, 'en-US', 'think', 'think', 'θɪŋk', 'θɪŋk', 'sɪŋk', 64, 0, 350, ?, "
                        "?, ?)",
                        {SqlValue(newSyncIdAtMs(at)), SqlValue(capture), SqlValue(std::int64_t{w}),
                         SqlValue(at), SqlValue(at), SqlValue(at)});
                c.execute(
                    "INSERT INTO error_entries (sync_id, kind, token, severity, summary, capture_id, l2_code,"
                    " details, time_bucket, created_at, updated_at)"
                    " VALUES (?, 'phoneme', 'think', 'high', 'θ said as s', ?, 'en-US', '{}', ?, ?, ?)",
                    {SqlValue(newSyncIdAtMs(at)), SqlValue(capture), SqlValue(std::int64_t{i}), SqlValue(at),
                     SqlValue(at)});
            }
        }));
        prefs = std::make_unique<PreferenceStore>(QDir(dir.path()).filePath("preferences.json"));
        client = std::make_unique<AccountApiClient>(AccountApiConfig{origin, "stable"},
                                                    AccountApiClient::SessionChanged());
        (void)settle(client->logIn("bench@example.org", "pw"));
        account.setKey(ActiveAccount::accountKeyFor(QStringLiteral("u-bench")));
        LearnerDataSyncService::Env env;
        env.userId = [] { return std::optional<QString>(QStringLiteral("u-bench")); };
        env.client = client.get();
        env.signedIn = [] { return true; };
        env.clearRejectedSession = [] { return QtFuture::makeReadyFuture(); };
        env.account = &account;
        env.prefs = prefs.get();
        env.openDatabase = [this] { return QtFuture::makeReadyFuture(db); };
        env.bumpLibraryRevision = [] {};
        env.scriptIds = [](const QString&) { return QtFuture::makeReadyFuture(QSet<QString>{}); };
        service = std::make_unique<LearnerDataSyncService>(std::move(env), nullptr);
    }
    ~Device() {
        service.reset();
        db.reset();
        settle(AppDatabase::closeAllShared());
    }
};

struct Server {
    testsupport::ThreadedLocalHttpServer http;
    std::unique_ptr<testsupport::FakeAccountServer> fake;
    Server() {
        fake = std::make_unique<testsupport::FakeAccountServer>(http.server());
        fake->addUser({"u-bench", "bench@example.org", "pw", "Bench"});
    }
};

void BM_FirstFullSyncOfAYear(benchmark::State& state) {
    double stall = 0;
    int exchanges = 0;
    std::size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Server server;
        Device device(server.http.server().url(QString()));
        state.ResumeTiming();
        settle(device.service->sync(), stall);
        state.PauseTiming();
        exchanges += server.fake->syncExchanges();
        stored += server.fake->syncRecords("bench@example.org").size();
        state.ResumeTiming();
    }
    state.counters["exchanges"] = exchanges / static_cast<double>(state.iterations());
    state.counters["server_records"] = stored / static_cast<double>(state.iterations());
    state.counters["ui_stall_ms"] = stall;
}
BENCHMARK(BM_FirstFullSyncOfAYear)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_IdleRun(benchmark::State& state) {
    Server server;
    Device device(server.http.server().url(QString()));
    settle(device.service->sync());
    settle(device.service->sync());
    const int before = server.fake->syncExchanges();
    double stall = 0;
    for (auto _ : state) settle(device.service->sync(), stall);
    state.counters["exchanges_per_run"] =
        (server.fake->syncExchanges() - before) / static_cast<double>(state.iterations());
    state.counters["ui_stall_ms"] = stall;
}
BENCHMARK(BM_IdleRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
