#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "engine/db/connection.hpp"
#include "engine/db/schema.hpp"

using namespace tarvello::app;

namespace {

WordRepairAttemptsCompanion attempt(int i) {
    return WordRepairAttemptsCompanion{.syncId = "sync-" + std::to_string(i),
                                       .sessionId = "session-" + std::to_string(i % 100),
                                       .workspaceId = std::optional<std::string>("fr-fr"),
                                       .l2Code = "fr-FR",
                                       .token = "bonjour" + std::to_string(i % 50),
                                       .expectedIpa = "bɔ̃ʒuʁ",
                                       .actualIpaBefore = std::optional<std::string>("bɔʒuʁ"),
                                       .entryPoint = "review",
                                       .attemptNumber = i % 7,
                                       .status = "scored",
                                       .score = std::optional<std::int64_t>(i % 100),
                                       .targetPhonemeScores = R"({"ɔ̃":72})",
                                       .createdAt = 1700000000000 + i,
                                       .updatedAt = 1700000000000 + i};
}

// The largest table: 10,000 inserts in one transaction, then every session read back by its index.
void BM_WordRepairInsertAndReadByIndex(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = QDir(dir.path()).filePath("bench.sqlite").toStdString();
        QFile::remove(QString::fromStdString(path));
        auto db = std::make_unique<Database>(path);
        runOpenSequence(*db);
        Connection c(*db);
        WordRepairAttempts table;
        state.ResumeTiming();

        c.transaction([&] {
            for (int i = 0; i < 10000; ++i) c.insert(table, attempt(i));
        });
        std::size_t read = 0;
        for (int s = 0; s < 100; ++s)
            read += c.selectRows(table,
                                 "SELECT * FROM word_repair_attempts INDEXED BY word_repair_session_idx "
                                 "WHERE session_id = ? ORDER BY l2_code, token, expected_ipa, attempt_number",
                                 {std::string("session-") + std::to_string(s)})
                        .size();
        if (read != 10000) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_WordRepairInsertAndReadByIndex)->Unit(benchmark::kMillisecond);

// The first open of a new file on the real disk: the whole schema and its version.
void BM_FirstOpenOfANewFile(benchmark::State& state) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const std::string path = QDir(dir.path()).filePath("bench.sqlite").toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* ending : {"", "-journal"}) QFile::remove(QString::fromStdString(path + ending));
        state.ResumeTiming();
        Database db(path);
        runOpenSequence(db);
        if (db.userVersion() != schemaVersion) state.SkipWithError("no version");
    }
}
BENCHMARK(BM_FirstOpenOfANewFile)->Unit(benchmark::kMillisecond);

}  // namespace
