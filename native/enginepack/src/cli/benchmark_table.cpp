#include "cli/benchmark_table.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "foundation/json_writers.hpp"

namespace tarvello::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameWidth = 50;

// The first `width` characters (code points) of `text`, padded with spaces.
std::string fitToWidth(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && count < width;) {
        std::size_t length = 1;
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        out.append(text.substr(i, length));
        i += length;
        ++count;
    }
    out.append(width - count, ' ');
    return out;
}

std::string format(const char* pattern, double a, double b, double c, double d) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

}  // namespace

std::vector<fs::path> collectWavs(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return files;
    for (fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".wav") files.push_back(it->path());
    }
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

std::string benchmarkTable(const std::vector<BenchmarkRow>& rows, std::optional<double> coldStartMs) {
    std::vector<double> totals;
    for (const auto& row : rows)
        if (row.totalMs > 0) totals.push_back(row.totalMs);
    std::sort(totals.begin(), totals.end());
    double median = 0, p95 = 0;
    if (!totals.empty()) {
        const std::size_t n = totals.size();
        long index = static_cast<long>(static_cast<double>(n) * 0.95) - 1;
        p95 = totals[static_cast<std::size_t>(std::max(index, 0L))];
        median = totals[n / 2];
    }
    const std::string header = fitToWidth("fixture", kNameWidth) + "  total_ms   asr_ms phoneme_ms    gop_ms";
    const std::string rule(header.size(), '-');
    std::string out = header + "\n" + rule + "\n";
    for (const auto& row : rows)
        out += fitToWidth(row.fixture, kNameWidth) + " " +
               format("%10.0f %10.0f %10.0f %10.0f", row.totalMs, row.asrMs, row.phonemeMs, row.gopMs) + "\n";
    out += rule + "\n";
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "summary  count=%zu  median=%.0fms  p95=%.0fms  cold-start=%.0fms\n", rows.size(), median,
                  p95, coldStartMs.value_or(0));
    out += summary;
    return out;
}

std::string jsonString(std::string_view text) {
    try {
        return writeCompactSortedJson(nlohmann::json(std::string(text)));
    } catch (...) {
        return "\"\"";
    }
}

}  // namespace tarvello::engine
