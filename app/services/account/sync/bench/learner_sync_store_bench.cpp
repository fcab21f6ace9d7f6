// The sync store over a year of practice: a collection with nothing changed, and one pulled page
// of 500 records applied. Besides the time, each reports the longest the UI loop was held in one
// go while the store worked (`ui_stall_ms`).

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
#include "services/account/sync/learner_sync_store.hpp"

namespace tarvello::app {
namespace {

// Epoch milliseconds, fixed so that the fixture's times do not depend on the day of the run:
// captures reach back from it, and pulled records use it as their revision.
constexpr std::int64_t kT0 = 1'760'000'000'000;

// Waits on the loop, noting the longest single turn of it.
template <class T>
T settle(QFuture<T> future, double& stallMs) {
    // The loop is polled without sleeping. processEvents() cannot break off a handler, so a turn
    // of, say, 40 ms means that handlers kept the thread that long. stallMs keeps the maximum, so
    // one variable can go through several calls; a future already finished leaves it as it was.
    QElapsedTimer turn;
    while (!future.isFinished()) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        stallMs = std::max(stallMs, turn.nsecsElapsed() / 1e6);
    }
    // result() rethrows a failure held in the future. QFuture<void> has no value to hand back, so
    // there waitForFinished() does the rethrowing; without it a failed set-up step would pass
    // unnoticed.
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

// Word numbers run on from capture to capture: capture 3 holds word60 to word79. Words start 400
// ms apart and last 350 ms, so the last one of a capture runs from 7600 to 7950 ms.
std::string transcript(int capture) {
    std::string out = "{\"words\":[";
    for (int w = 0; w < 20; ++w) {
        if (w) out += ",";
        out += "{\"w\":\"word" + std::to_string(capture * 20 + w) +
               "\",\"start_ms\":" + std::to_string(w * 400) + ",\"end_ms\":" + std::to_string(w * 400 + 350) +
               ",\"score\":" + std::to_string(60 + w) +
               ",\"phonemes\":[{\"p\":\"θ\",\"s\":71},{\"p\":\"ɪ\",\"s\":88}]}";
    }
    return out + "]}";
}

QFuture<std::shared_ptr<AppDatabase>> openIn(const QString& folder) {
    return AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName()));
}

// A store with no passage store behind it, a liveness test that holds throughout and personal
// texts switched off. The script list names en-shipped-1 alone, so the fixture's paste-1 captures
// are not among the shipped ones.
std::unique_ptr<LearnerSyncStore> storeOn(std::shared_ptr<AppDatabase> db) {
    return std::make_unique<LearnerSyncStore>(
        std::move(db), nullptr, [] { return true; }, false, Clock::system(),
        [](const QString&) {
            return QtFuture::makeReadyFuture(QSet<QString>{QStringLiteral("en-shipped-1")});
        });
}

// 5,000 captures with 20 words each (100,000 word occurrences) and 4 error entries each.
struct YearOfPractice {
    // Declared before db, so that it is destroyed after it: the fixture lets go of the database
    // before the folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;

    YearOfPractice() {
        db = settle(openIn(dir.path()));
        // One transaction for the 125,000 rows (5,000 captures, 100,000 words, 20,000 errors), so
        // there is one commit instead of one per insert.
        settle(db->transaction<void>([](Connection& c) {
            for (int i = 0; i < 5000; ++i) {
                // One capture per 105 minutes going back in time: i = 0 lies at kT0 and i = 4999
                // about 364.5 days before it.
                const std::int64_t at = kT0 - std::int64_t{i} * 6'300'000;
                c.execute(
                    "INSERT INTO captures (sync_id, title, started_at, duration_s, score, audio_path,"
                    " transcript_json, l2_code, capture_mode, source_mode, created_at, updated_at)"
                    " VALUES (?, ?, ?, 21.5, 77, ?, ?, 'en-US', ?, ?, ?, ?)",
                    {SqlValue(newSyncIdAtMs(at)), SqlValue("Take " + std::to_string(i)), SqlValue(at),
                     SqlValue("/captures/" + std::to_string(i) + ".wav"), SqlValue(transcript(i)),
                     SqlValue(std::string(i % 3 ? "free_speech" : "script_reading")),
                     SqlValue(std::string(i % 2 ? "en-shipped-1" : "paste-1")), SqlValue(at), SqlValue(at)});
                // Read before the child inserts below, which would replace the last row id.
                const std::int64_t capture = c.raw().lastInsertRowId();
                for (int w = 0; w < 20; ++w)
                    c.execute(
                        "INSERT INTO word_occurrences (sync_id, capture_id, word_index, l2_code, token,"
                        " token_norm, expected_ipa, expected_ipa_norm, actual_ipa, score, start_ms, end_ms,"
                        " capture_started_at, created_at, updated_at)"
                        " VALUES (?, ?, ?, 'en-US', ?, ?, 'θɪŋk', 'θɪŋk', 'sɪŋk', 64, ?, ?, ?, ?, ?)",
                        {SqlValue(newSyncIdAtMs(at)), SqlValue(capture), SqlValue(std::int64_t{w}),
                         SqlValue("word" + std::to_string(w)), SqlValue("word" + std::to_string(w)),
                         SqlValue(std::int64_t{w * 400}), SqlValue(std::int64_t{w * 400 + 350}), SqlValue(at),
                         SqlValue(at), SqlValue(at)});
                for (int e = 0; e < 4; ++e)
                    c.execute(
                        "INSERT INTO error_entries (sync_id, kind, token, severity, summary, capture_id,"
                        " l2_code, details, time_bucket, created_at, updated_at)"
                        " VALUES (?, 'phoneme', ?, 'high', 'θ said as s', ?, 'en-US', ?, ?, ?, ?)",
                        {SqlValue(newSyncIdAtMs(at)), SqlValue("t" + std::to_string(e)), SqlValue(capture),
                         SqlValue(std::string(R"({"expected":"θ","actual":"s","audio_clip_path":"/c.wav"})")),
                         SqlValue(std::int64_t{i}), SqlValue(at), SqlValue(at)});
            }
        }));
        // The first run sends everything and the server takes it all; a second finds nothing.
        {
            // The block ends this store before the next is made, so the second run has to take
            // what was acknowledged from the database.
            auto store = storeOn(db);
            settle(store->initialize());
            settle(store->acknowledge(settle(store->collect())));
        }
        auto store = storeOn(db);
        settle(store->initialize());
        settle(store->collect());
    }
};

void BM_CollectNothingChanged(benchmark::State& state) {
    // Static, so the fixture is built once however often the benchmark function is called, and
    // before the timed loop begins.
    static YearOfPractice year;
    double stall = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        // A new store per iteration, so the time covers initialize() as well as collect().
        auto store = storeOn(year.db);
        settle(store->initialize(), stall);
        // Summed over the iterations. Anything but 0 in the counter means that collect() still
        // found something to send, and the time is then for another case.
        records += settle(store->collect(), stall).size();
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["ui_stall_ms"] = stall;
}
// Real time, because the work waits on the database worker, which the CPU time of this thread
// would leave out.
BENCHMARK(BM_CollectNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 100 captures, each with 3 word occurrences and an error entry: 500 pulled records.
QList<SyncJson> pulledPage() {
    QList<SyncJson> page;
    const auto record = [](const char* kind, const std::string& id, SyncJson payload) {
        return SyncJson{
            {"kind", kind}, {"syncId", id}, {"revision", kT0}, {"deleted", false}, {"payload", payload}};
    };
    for (int i = 0; i < 100; ++i) {
        // Fixed ids let the children name their capture by sync id, with no local row id in the
        // record: cap-7 has cap-7-w0 to cap-7-w2 and cap-7-e.
        const std::string capture = "cap-" + std::to_string(i);
        page.push_back(record("captures", capture,
                              {{"title", "Take"},
                               {"started_at", kT0},
                               {"duration_s", 9.5},
                               {"score", 70},
                               {"transcript_json", transcript(i)},
                               {"l2_code", "en-US"},
                               {"capture_mode", "free_speech"},
                               {"created_at", kT0},
                               {"updated_at", kT0},
                               {"_personal", true}}));
        for (int w = 0; w < 3; ++w)
            page.push_back(record("word_occurrences", capture + "-w" + std::to_string(w),
                                  {{"capture_sync_id", capture},
                                   {"word_index", w},
                                   {"l2_code", "en-US"},
                                   {"token", "think"},
                                   {"token_norm", "think"},
                                   {"expected_ipa", "θɪŋk"},
                                   {"expected_ipa_norm", "θɪŋk"},
                                   {"capture_started_at", kT0},
                                   {"created_at", kT0},
                                   {"updated_at", kT0},
                                   {"_personal", true}}));
        page.push_back(record("error_entries", capture + "-e",
                              {{"capture_sync_id", capture},
                               {"kind", "phoneme"},
                               {"token", "think"},
                               {"severity", "high"},
                               {"summary", "θ said as s"},
                               {"details", "{}"},
                               {"time_bucket", i},
                               {"created_at", kT0},
                               {"updated_at", kT0},
                               {"_personal", true}}));
    }
    // Children first, as a server may well send them.
    std::reverse(page.begin(), page.end());
    // The page now opens with cap-99-e, cap-99-w2, cap-99-w1, cap-99-w0 and then cap-99, so
    // applyPage() meets a child before the capture it belongs to.
    return page;
}

void BM_ApplyPageOf500(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = settle(openIn(dir.path()));
    const QList<SyncJson> page = pulledPage();
    double stall = 0;
    for (auto _ : state) {
        // Untimed: the previous iteration left the same 500 ids in the tables, and without the
        // deletes the page would meet rows that already exist.
        state.PauseTiming();
        auto store = storeOn(db);
        settle(store->initialize());
        settle(db->run<void>([](Connection& c) {
            for (const char* t : {"error_entries", "word_occurrences", "captures", "learner_sync_tracking"})
                c.execute(std::string("DELETE FROM ") + t);
        }));
        store = storeOn(db);
        state.ResumeTiming();
        const auto pending = settle(store->applyPage({{}, {}, page, kT0, "cursor"}), stall);
        // applyPage() returns the records still waiting. The page holds the parent of each child,
        // so one left over means that the page was applied in part and its time does not count.
        if (!pending.isEmpty()) state.SkipWithError("records left waiting");
    }
    state.counters["ui_stall_ms"] = stall;
}
BENCHMARK(BM_ApplyPageOf500)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // database answers arrive on this thread's event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
