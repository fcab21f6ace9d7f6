#pragma once
// The pieces of --benchmark that do not analyse: finding the WAV files and
// printing the timing table with its median, 95th percentile and cold start.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

struct BenchmarkRow {
    std::string fixture;  // the file name
    double totalMs = -1;  // -1 when the analysis failed
    double asrMs = 0;
    double phonemeMs = 0;
    double gopMs = 0;
    std::string transcript;  // "<error>" when the analysis failed
};

// Every file below `folder` (hidden ones and subfolders included) whose
// extension is "wav" in any case, stably sorted by file name.
std::vector<std::filesystem::path> collectWavs(const std::filesystem::path& folder);

// The table and its summary line, ready to print.
std::string benchmarkTable(const std::vector<BenchmarkRow>& rows, std::optional<double> coldStartMs);

// The text as a quoted, escaped JSON string literal.
std::string jsonString(std::string_view text);

}  // namespace tarvello::engine
