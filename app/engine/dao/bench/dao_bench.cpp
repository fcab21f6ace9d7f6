#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "data/language_registry.hpp"
#include "engine/dao/captures_dao.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "testsupport/wait/settled.hpp"
#include "util/account/active_account.hpp"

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
            c.execute(
                "INSERT INTO captures(id, sync_id, title, started_at, duration_s, score, transcript_json,"
                " workspace_id, l2_code, created_at, updated_at) VALUES (?, ?, 'take', ?, 12.5, 80, '{}',"
                " 'fr-fr', 'fr-FR', ?, ?)",
                {SqlValue(std::int64_t{t + 1}), SqlValue(named("c", t)), SqlValue(started), SqlValue(started),
                 SqlValue(started)});
            for (int w = 0; w < 10; ++w)
                c.execute(
                    "INSERT INTO word_occurrences(sync_id, workspace_id, capture_id, word_index, l2_code, "
                    "token,"
                    " token_norm, expected_ipa, expected_ipa_norm, score, capture_started_at, created_at,"
                    " updated_at) VALUES (?, 'fr-fr', ?, ?, 'fr-FR', ?, ?, 'bɔ̃ʒuʁ', 'bɔ̃ʒuʁ', 70, ?, ?, ?)",
                    {SqlValue(named("w", t * 10 + w)), SqlValue(std::int64_t{t + 1}),
                     SqlValue(std::int64_t{w}), SqlValue(named("mot", w)), SqlValue(named("mot", w)),
                     SqlValue(started), SqlValue(started), SqlValue(started)});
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

// A month of errors: 1,500 accent rows over 300 words and 200 grammar rows, and 300 practice events.
void fillErrorsAndEvents(AppDatabase& db) {
    const char* ipas[] = {"bɔ̃ʒuʁ", "ʃa", "mɛʁsi", "ɑ̃fɑ̃", "vwa"};
    await(db.transaction<void>([&](Connection& c) {
        for (int i = 0; i < 1700; ++i) {
            const bool grammar = i >= 1500;
            const std::int64_t created = kNow - std::int64_t{i} * 1'500'000;
            const std::string token = named(grammar ? "phrase" : "mot", i % 300);
            const std::string details =
                grammar ? R"({"original":"je va","corrected":"je vais"})"
                        : std::string(R"({"expected_ipa":")") + ipas[i % 5] + R"(","actual_ipa":"x"})";
            c.execute(
                "INSERT INTO error_entries(sync_id, kind, token, severity, summary, details, count, "
                "time_bucket,"
                " created_at, updated_at, workspace_id, l2_code) VALUES (?, ?, ?, 'low', ?, ?, 2, ?, ?, ?,"
                " 'fr-fr', 'fr-FR')",
                {SqlValue(named("e", i)), SqlValue(std::string(grammar ? "grammar" : "accent")),
                 SqlValue(token), SqlValue(token), SqlValue(details), SqlValue(std::int64_t{i}),
                 SqlValue(created), SqlValue(created)});
        }
        for (int i = 0; i < 300; ++i) {
            const std::int64_t at = kNow - std::int64_t{i} * 20'000'000;
            c.execute(
                "INSERT INTO usage_events(sync_id, event_kind, at, app_version, payload_json, created_at,"
                " updated_at) VALUES (?, 'practice_activity', ?, '1.0', ?, ?, ?)",
                {SqlValue(named("u", i)), SqlValue(at),
                 SqlValue(std::string(R"({"seconds":40,"workspace_id":"fr-fr","l2_code":"fr-FR"})")),
                 SqlValue(at), SqlValue(at)});
        }
    }));
}

// The whole home dashboard: the error overview, recent takes, both streaks, the weekly average and
// 84 days of takes and practice, over 2,000 takes with 20,000 word rows.
void BM_QueryHomeDashboard(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = await(AppDatabase::openAt(QDir(dir.path()).filePath(AppDatabase::fileName())));
    fill(*db);
    fillErrorsAndEvents(*db);
    const DaoClock clock = [] { return kNow; };
    db->capturesDao().setClock(clock);
    db->errorsDao().setClock(clock);
    db->lazyDao<ErrorRowsReader>().setClock(clock);
    db->lazyDao<PracticeCalendarClock>().setClock(clock);
    const QTimeZone zone(QByteArrayLiteral("Europe/Paris"));
    db->lazyDao<PracticeCalendarClock>().setTimeZone(zone);
    db->lazyDao<RewardDao>().setTimeZone(zone);
    ErrorLibrary library(db);
    const ActiveAccount account;
    for (auto _ : state) {
        HomeDashboard board =
            await(library.queryHomeDashboard(account, std::string("fr-FR"), std::string("fr-fr")));
        if (board.recentCaptures.size() != 3 || board.topWords.size() != 3 || board.activityByDay.empty())
            state.SkipWithError("dashboard incomplete");
        benchmark::DoNotOptimize(board);
    }
    db.reset();
    await(AppDatabase::closeAllShared());
}
BENCHMARK(BM_QueryHomeDashboard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);           // database answers arrive on this thread's event loop
    settled(LanguageRegistry::ensureLoaded());  // the sound inventory needs it
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
