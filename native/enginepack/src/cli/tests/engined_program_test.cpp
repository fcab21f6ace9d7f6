// The engined program itself, run as the host runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/engine_cli.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs engined with `arguments` (already shell-quoted) and `input` on stdin.
ProgramRun runEngined(const std::string& arguments, const std::string& input) {
    const char* program = std::getenv("TV_ENGINED_PROGRAM");
    EXPECT_NE(program, nullptr);
    fs::path folder = fs::temp_directory_path() / ("tv-engined-run-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "in") << input;
    std::ostringstream command;
    command << "'" << program << "' " << arguments << " <'" << (folder / "in").string() << "' >'"
            << (folder / "out").string() << "' 2>'" << (folder / "err").string() << "'";
    int raw = std::system(command.str().c_str());
    ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "out"), readFile(folder / "err")};
    fs::remove_all(folder);
    return run;
}

TEST(EnginedProgramTest, VersionUsageAndStdinModes) {
    ProgramRun version = runEngined("--version", "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "engined 0.2.0\n");

    ProgramRun usage = runEngined("", "");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, kEnginedUsage);

    ProgramRun jsonl = runEngined("--espeak-jsonl", "{\"id\":\"1\"}\n");
    EXPECT_EQ(jsonl.status, 2);
    EXPECT_EQ(jsonl.out, "");
    EXPECT_EQ(jsonl.err, "engined --espeak-jsonl: line 1 expected {\"id\":...,\"text\":...,\"language_code\":...}\n");

    ProgramRun calibration = runEngined("--calibration", "");
    EXPECT_EQ(calibration.status, 0);
    EXPECT_NE(calibration.out.find("\"models\""), std::string::npos);
    EXPECT_EQ(calibration.out.back(), '\n');

    // No on-device language model on this platform.
    EXPECT_EQ(runEngined("--coaching-available", "").out, "false\n");
    EXPECT_EQ(runEngined("--coaching-availability", "").out, "device_not_eligible\n");
    ProgramRun coaching = runEngined(
        "--generate-coaching-json",
        R"({"target_language":"en-US","target_phone":"θ","observed_candidates":["s"],"example_words":["think"],)"
        R"("confidence":0.8,"recurrence":3,"severity":"high","is_elision":false,"minimal_pairs":[],)"
        R"("allowed_claims":[],"do_not_claim":[]})");
    EXPECT_EQ(coaching.status, 0) << coaching.err;
    EXPECT_NE(coaching.out.find("\"available\":false"), std::string::npos);
    EXPECT_EQ(runEngined("--generate-coaching-json", "[").status, 2);

    ProgramRun stretch = runEngined("--stretch-wav-json", "");
    EXPECT_EQ(stretch.status, 2);
    EXPECT_EQ(stretch.err.rfind("engined --stretch-wav-json bad request: ", 0), 0u);
}

// Stdin at end of file before any request: the session opens, starts no
// sidecar, and closes cleanly.
TEST(EnginedProgramTest, StreamAtEndOfInputStartsAndStops) {
    ProgramRun stream = runEngined("--stream", "");
    EXPECT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.out,
              R"({"chunk_id":"__engine_state__","engine_state":{"phase":"starting"},"stable_word_count":0})"
              "\n"
              R"({"chunk_id":"__engine_state__","engine_state":{"phase":"stopping"},"stable_word_count":0})"
              "\n");
    EXPECT_NE(stream.err.find("stream.stop exit_code=0"), std::string::npos) << stream.err;
}

}  // namespace
}  // namespace tarvello::engine
