#include "service/analysis_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "audio/frame_levels.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

namespace {

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t next = std::min(text.find(' ', at), text.size());
        if (next > at) pieces.emplace_back(text.substr(at, next - at));
        at = next + 1;
    }
    return pieces;
}

}  // namespace

std::vector<std::string> AnalysisHelpers::pronunciationSpineWords(std::string_view text) {
    return unicode::splitWhiteSpace(unicode::toLower(text));
}

std::vector<std::string> AnalysisHelpers::padToWords(std::vector<std::string> list, std::size_t count) {
    list.resize(count);
    return list;
}

ScriptCoverage AnalysisHelpers::scriptCoverageFromActualPrefix(
    std::string_view actualIpa, const std::vector<std::string>& expectedWordIpas) {
    const auto actual = splitAtSpaces(actualIpa);
    std::vector<std::string> expected;
    std::vector<std::size_t> wordOf;
    for (std::size_t k = 0; k < expectedWordIpas.size(); ++k)
        for (auto& token : splitAtSpaces(expectedWordIpas[k])) {
            expected.push_back(std::move(token));
            wordOf.push_back(k);
        }
    if (actual.empty() || expected.empty()) return {};
    const std::size_t a = actual.size(), e = expected.size();
    // Two rows of the edit-distance table: row 0 is all zeros, so the reading
    // may begin at any token of the script.
    std::vector<std::size_t> previous(e + 1, 0), current(e + 1, 0);
    for (std::size_t i = 1; i <= a; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= e; ++j) {
            const std::size_t cost = actual[i - 1] == expected[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    const auto best = std::min_element(previous.begin(), previous.end());
    const auto j = static_cast<std::size_t>(best - previous.begin());
    if (j == 0) return {};
    return {static_cast<std::int64_t>(wordOf[j - 1] + 1),
            std::max(0.0, 1.0 - static_cast<double>(*best) / static_cast<double>(a))};
}

std::string AnalysisHelpers::hp80CalibrationModelKey(std::string_view baseKey) {
    std::string key(baseKey);
    if (baseKey == "int8") key = "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-int8";
    if (baseKey == "fp16") key = "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-fp16";
    if (key.size() >= 5 && key.compare(key.size() - 5, 5, ".hp80") == 0) return key;
    return key + ".hp80";
}

std::vector<float> AnalysisHelpers::rmsContour(const std::vector<float>& samples, int sampleRate,
                                               int windowMs, int hopMs) {
    std::vector<float> values = AudioPrep::rmsFrames(samples, sampleRate, windowMs, hopMs);
    for (float& value : values)
        value = static_cast<float>(std::round(static_cast<double>(value) * 10000.0) / 10000.0);
    return values;
}

}  // namespace tarvello::engine
