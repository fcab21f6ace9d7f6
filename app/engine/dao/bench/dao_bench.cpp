#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "engine/dao/captures_dao.hpp"
#include "engine/db/app_database.hpp"

using namespace tarvello::app;

namespace {

template <class T>
T await(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return future.result();
}

// prefix + number, built by appending (GCC 12 misreads "text" + std::string as overlapping).
std::string named(const char* prefix, int n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

constexpr std::int64_t kNow = 1'700'000'000'000;

// 2,000 takes over the last 84 days with 10 word rows each.
void fill(AppDatabase& db) {
    await(db.transaction<void>([](Connection& c) {
        for (int t = 0; t < 2000; ++t) {
            const std::int64_t started = kNow - std::int64_t{t} * 3'600'000;
            c.execute("INSERT INTO captures(id, sync_id, title, started_at, duration_s, score, transcript_json,"
                      " workspace_id, l2_code, created_at, updated_at) VALUES (?, ?, 'take', ?, 12.5, 80, '{}',"
                      " 'fr-fr', 'fr-FR', ?, ?)",
                      {SqlValue(std::int64_t{t + 1}), SqlValue(named("c", t)), SqlValue(started),
                       SqlValue(started), SqlValue(started)});
            for (int w = 0; w < 10; ++w)
                c.execute("INSERT INTO word_occurrences(sync_id, workspace_id, capture_id, word_index, l2_code, token,"
                          " token_norm, expected_ipa, expected_ipa_norm, score, capture_started_at, created_at,"
                          " updated_at) VALUES (?, 'fr-fr', ?, ?, 'fr-FR', ?, ?, 'bɔ̃ʒuʁ', 'bɔ̃ʒuʁ', 70, ?, ?, ?)",
                          {SqlValue(named("w", t * 10 + w)), SqlValue(std::int64_t{t + 1}),
                           SqlValue(std::int64_t{w}), SqlValue(named("mot", w)),
                           SqlValue(named("mot", w)), SqlValue(started), SqlValue(started),
                           SqlValue(started)});
        }
    }));
}

// The take reads of the home dashboard: recent takes, today's recording seconds, a page of
// takes by id and the word rows of the newest take.
void BM_HomeDashboardTakeReads(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = await(AppDatabase::openAt(QDir(dir.path()).filePath(AppDatabase::fileName())));
    fill(*db);
    CapturesDao& dao = db->capturesDao();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC);
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 1; i <= 50; ++i) ids.push_back(i * 40);
    for (auto _ : state) {
        auto recent = await(dao.queryRecentCaptures(3, std::string("fr-fr")));
        auto seconds = await(dao.queryTodayRecordingSeconds(now, QTimeZone::systemTimeZone()));
        auto page = await(dao.capturesByIds(ids));
        auto words = await(dao.queryWordOccurrencesOfCapture(*recent.front().id));
        if (recent.size() != 3 || page.size() != 50 || words.size() != 10) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(seconds);
    }
    db.reset();
    await(AppDatabase::closeAllShared());
}
BENCHMARK(BM_HomeDashboardTakeReads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // database answers arrive on this thread's event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
