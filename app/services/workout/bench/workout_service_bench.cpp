// Today's workout over a year of history (365 practice days, 2,000 takes, 200 problem words) and
// the day's rings over a day of 500 practice events, both on a real database file.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/workout/workout_service.hpp"
#include "testsupport/wait/settled.hpp"

using namespace tarvello::app;

namespace {

// Waits by running this thread's event loop in turns of up to 1 ms. Simply blocking on the future
// would hang, because the answers it waits for are delivered through that same loop.
template <class T>
T benchAwait(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // A void future has no value to hand back. For other types, result() rethrows an exception
    // stored in the future.
    if constexpr (!std::is_void_v<T>) return future.result();
}

std::string benchNamed(const char* prefix, int n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// One instant serves the whole run: the rows are dated back from it and the measured calls receive
// it as their present time, so the age of the data does not drift while the benchmarks run.
const QDateTime kWorkoutBenchNow = QDateTime::currentDateTime();

// Opening the library is itself asynchronous, so the continuation yields a future inside a future,
// which unwrap() flattens into one to wait for.
std::shared_ptr<ErrorLibrary> openBenchLibrary(const QString& path) {
    return benchAwait(AppDatabase::openAt(path)
                          .then([](std::shared_ptr<AppDatabase> db) {
                              return ErrorLibrary::openOn(std::move(db), NotationServices{});
                          })
                          .unwrap());
}

// A year of one workspace: a practice session a day, 2,000 takes and 200 problem words.
void fillYear(ErrorLibrary& library) {
    const std::int64_t now = kWorkoutBenchNow.toMSecsSinceEpoch();
    // All 2,565 rows go into one transaction, which spares a commit per row.
    benchAwait(library.database().transaction<void>([now](Connection& c) {
        for (int d = 0; d < 365; ++d) {
            // Counting from d + 1 puts the newest session a full day back and the oldest 365 days
            // back. The 64-bit factor is needed: 365 × 86,400,000 ms is 31,536,000,000, beyond a
            // 32-bit int.
            const std::int64_t at = now - std::int64_t{d + 1} * 86'400'000;
            c.execute(
                "INSERT INTO exercise_session(sync_id, kind, status, started_at, ended_at, workspace_id, "
                "l2_code,"
                " done_count, created_at, updated_at) VALUES (?, 'read_passage', 'completed', ?, ?, 'ws-1',"
                " 'en-US', 3, ?, ?)",
                {SqlValue(benchNamed("s", d)), SqlValue(at), SqlValue(at + 300'000), SqlValue(at),
                 SqlValue(at)});
        }
        for (int t = 0; t < 2000; ++t) {
            // Takes lie 4 h 22 min 48 s apart, starting at the present moment, which makes five or
            // six a day. Their ids are set by hand to 1 through 2000 so that the problem words can
            // refer to them.
            const std::int64_t started = now - std::int64_t{t} * 15'768'000;  // a year in 2,000 steps
            c.execute(
                "INSERT INTO captures(id, sync_id, title, started_at, duration_s, score, transcript_json,"
                " workspace_id, l2_code, created_at, updated_at) VALUES (?, ?, 'take', ?, 12.5, 80,"
                " '{\"words\":[{},{},{},{},{},{},{},{},{}]}', 'ws-1', 'en-US', ?, ?)",
                {SqlValue(std::int64_t{t + 1}), SqlValue(benchNamed("c", t)), SqlValue(started),
                 SqlValue(started), SqlValue(started)});
        }
        for (int w = 0; w < 200; ++w) {
            // One word per hour backwards, so the 200 words cover a little over eight days. The
            // capture id is w % 2000 + 1, which gives 1 through 200: a different existing take for
            // each word.
            const std::int64_t at = now - std::int64_t{w} * 3'600'000;
            c.execute(
                "INSERT INTO error_entries(sync_id, kind, token, severity, summary, details, count, "
                "time_bucket,"
                " created_at, updated_at, workspace_id, l2_code, capture_id) VALUES (?, 'accent', ?, 'low', "
                "?, ?,"
                " 3, ?, ?, ?, 'ws-1', 'en-US', ?)",
                {SqlValue(benchNamed("e", w)), SqlValue(benchNamed("word", w)),
                 SqlValue(std::string("θ \u2192 s")),
                 SqlValue(std::string(R"({"expected_ipa":"θ","actual_ipa":"s"})")), SqlValue(std::int64_t{w}),
                 SqlValue(at), SqlValue(at), SqlValue(std::int64_t{w % 2000 + 1})});
        }
    }));
}

// Filling the database happens outside the loop and is not timed. The service is given the
// workspace and language that the seeded rows carry.
void BM_LoadTodayOverAYearOfHistory(benchmark::State& state) {
    QTemporaryDir dir;
    auto library = openBenchLibrary(dir.filePath(AppDatabase::fileName()));
    fillYear(*library);
    const WorkoutService service(library, "ws-1", "en-US", ExerciseBankChecks{});
    for (auto _ : state) {
        state.PauseTiming();
        // Every round composes: the day's plan is abandoned before the next load.
        benchAwait(library->database().run<void>(
            [](Connection& c) { c.execute("UPDATE workout_plans SET status = 'abandoned'"); }));
        state.ResumeTiming();
        const TodayWorkout today = benchAwait(service.loadToday(15, kWorkoutBenchNow));
        // Marks the run as failed if no blocks were composed, so the time of an empty load is not
        // mistaken for a result.
        if (today.plan.blocks.isEmpty()) state.SkipWithError("no plan");
        benchmark::DoNotOptimize(today);
    }
    // The database is closed before the temporary folder is removed at the end of the function.
    // The framework may call this function several times, and each call starts with a new folder
    // and file.
    benchAwait(library->close());
    benchAwait(AppDatabase::closeAllShared());
}
BENCHMARK(BM_LoadTodayOverAYearOfHistory)->Unit(benchmark::kMillisecond);

void BM_ReadTheDayOfFiveHundredEvents(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(AppDatabase::fileName());
    auto library = openBenchLibrary(path);
    fillYear(*library);
    const QDateTime midnight(kWorkoutBenchNow.date(), QTime(0, 0), QTimeZone::systemTimeZone());
    // Spreads the events from local midnight up to now. At noon the span is 43,200,000 ms, so they
    // lie 86,400 ms apart. The minimum of 500 keeps them at least 1 ms apart when the run starts
    // just after midnight.
    const qint64 span = std::max<qint64>(midnight.msecsTo(kWorkoutBenchNow), 500);
    // Every fifth event is a completed capture, giving 100 of those and 400 practice activities,
    // all with the same payload.
    for (int i = 0; i < 500; ++i)
        benchAwait(library->insertUsageEvent(
            i % 5 == 0 ? "capture_complete" : "practice_activity", midnight.addMSecs(span * i / 500).toUTC(),
            "1.0.0+1",
            nlohmann::ordered_json{
                {"spoken_ms", 4000}, {"tier", "word"}, {"targets", {"θ", "s"}}, {"items", 3}}));
    // The reader gets a function that opens a library on the same file, not the library used for
    // filling, which remains open meanwhile.
    const DailyActivityReader reader([path] {
        return AppDatabase::openAt(path)
            .then([](std::shared_ptr<AppDatabase> db) {
                return ErrorLibrary::openOn(std::move(db), NotationServices{});
            })
            .unwrap();
    });
    for (auto _ : state) {
        const DailyActivity day = benchAwait(reader.read({1500, 3, 3}, kWorkoutBenchNow));
        // The seeded events all carry spoken time, so a total of zero means they were not counted
        // and the timing would be worthless.
        if (day.spokenMs == 0) state.SkipWithError("nothing read");
        benchmark::DoNotOptimize(day);
    }
    benchAwait(library->close());
    benchAwait(AppDatabase::closeAllShared());
}
BENCHMARK(BM_ReadTheDayOfFiveHundredEvents)->Unit(benchmark::kMillisecond);

}  // namespace

// The order matters: the application object must exist before anything waits on the event loop,
// and the language registry is loaded before the first benchmark so that its loading is not part
// of a measurement.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // database answers arrive on this thread's event loop
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
