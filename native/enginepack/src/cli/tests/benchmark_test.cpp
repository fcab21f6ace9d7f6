#include "cli/benchmark_table.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/engine_cli.hpp"
#include "fake_analysis_engine.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream reader(text);
    for (std::string line; std::getline(reader, line);) out.push_back(line);
    return out;
}

TEST(BenchmarkTableTest, OneFileSetsEveryFigure) {
    auto table = lines(benchmarkTable({{"a.wav", 1234.4, 10, 20, 30, "x"}}, 1234.4));
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].size(), 90u);
    EXPECT_EQ(table[0].substr(50), "  total_ms   asr_ms phoneme_ms    gop_ms");
    EXPECT_EQ(table[1], std::string(90, '-'));
    EXPECT_EQ(table[2], "a.wav" + std::string(45, ' ') + "       1234         10         20         30");
    EXPECT_EQ(table[4], "summary  count=1  median=1234ms  p95=1234ms  cold-start=1234ms");
}

TEST(BenchmarkTableTest, PercentilesIgnoreFailedRowsButCountThem) {
    std::vector<BenchmarkRow> rows;
    for (int i = 10; i >= 1; --i) rows.push_back({"f", i * 100.0, 0, 0, 0, ""});
    rows.push_back({std::string(60, 'n'), -1, 0, 0, 0, "<error>"});
    auto table = lines(benchmarkTable(rows, std::nullopt));
    EXPECT_EQ(table.back(), "summary  count=11  median=600ms  p95=900ms  cold-start=0ms");
    EXPECT_EQ(table[12].substr(0, 51), std::string(50, 'n') + " ");

    EXPECT_EQ(lines(benchmarkTable({{"f", -1, 0, 0, 0, "<error>"}}, std::nullopt)).back(),
              "summary  count=1  median=0ms  p95=0ms  cold-start=0ms");
}

TEST(BenchmarkTableTest, CollectsWavsInAnyCaseBelowTheFolderSortedByName) {
    const tarvello::testing::TempFolder scratch("tv-cli-bench");
    const fs::path root = scratch.path();
    fs::create_directories(root / "sub");
    std::ofstream(root / "B.WAV") << "x";
    std::ofstream(root / "sub" / "a.wav") << "x";
    std::ofstream(root / "notes.txt") << "x";
    auto wavs = collectWavs(root);
    ASSERT_EQ(wavs.size(), 2u);
    EXPECT_EQ(wavs[0].filename(), "B.WAV");  // "B" sorts before "a"
    EXPECT_EQ(wavs[1].filename(), "a.wav");
    EXPECT_TRUE(collectWavs(root / "missing").empty());
    EXPECT_EQ(jsonString("say \"hi\""), "\"say \\\"hi\\\"\"");

    // The mode itself: one row per file, names escaped on stderr, failures counted.
    std::ofstream(root / "q\"uote.wav") << "x";
    testing::FakeAnalysisEngine fake;
    fake.result->transcript = "hello";
    fake.result->phonemeDebug = std::map<std::string, AnyCodable>{
        {"timing_ms", AnyCodable::Object{{"asr", 12.0}, {"phoneme", std::int64_t{7}}, {"gop", "x"}}}};
    EngineServices services;
    int built = 0;
    services.makeAnalysisEngine = [&](const SidecarSettings&) -> std::unique_ptr<AnalysisEngine> {
        ++built;
        auto engine = std::make_unique<testing::FakeAnalysisEngine>();
        engine->result = fake.result;
        return engine;
    };
    services.locator =
        SidecarLocator([](const std::string&) { return std::nullopt; }, root, "/x/engined", false);
    std::istringstream in;
    std::ostringstream out, err;
    EngineIO io(in, out, err);
    EXPECT_EQ(QuindleEngineCLI::run({"engined", "--benchmark", root.string()}, io, services), 0);
    auto table = lines(out.str());
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[2].substr(0, 5), "B.WAV");
    EXPECT_EQ(table[2].substr(61), "         12          7          0");
    EXPECT_NE(err.str().find("{\"fixture\":\"q\\\"uote.wav\",\"total_ms\":"), std::string::npos);
    EXPECT_EQ(built, 1);

    std::istringstream in2;
    std::ostringstream out2, err2;
    EngineIO io2(in2, out2, err2);
    EXPECT_EQ(
        QuindleEngineCLI::run({"engined", "--benchmark", (root / "sub" / "none").string()}, io2, services),
        1);
    EXPECT_EQ(err2.str(), "no .wav files under " + (root / "sub" / "none").string() + "\n");
}

}  // namespace
}  // namespace tarvello::engine
