#pragma once
// Small pure operations of the analysis service: the words that caller-given
// pronunciations must match, fitting a per-word list to a word count, how far
// into a script a reading has come judged from its phonemes alone, the hp80
// calibration key, and the loudness contour of a result.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

struct ScriptCoverage {
    std::int64_t wordsReached = 0;
    double confidence = 0;
    bool operator==(const ScriptCoverage&) const = default;
};

class AnalysisHelpers {
  public:
    // Lower-cased, split at white space; punctuation stays on its word.
    static std::vector<std::string> pronunciationSpineWords(std::string_view text);
    // Cut to `count` entries or filled up with empty texts.
    static std::vector<std::string> padToWords(std::vector<std::string> list, std::size_t count);
    // The reading may begin anywhere in the script; it ends where the recognised
    // tokens align best with the script's tokens.
    static ScriptCoverage scriptCoverageFromActualPrefix(std::string_view actualIpa,
                                                         const std::vector<std::string>& expectedWordIpas);
    // "int8" / "fp16" expand to the fixed keys; ".hp80" is appended once.
    static std::string hp80CalibrationModelKey(std::string_view baseKey);
    // RMS of windowMs windows every hopMs, in double, rounded to 4 decimals.
    static std::vector<float> rmsContour(const std::vector<float>& samples, int sampleRate, int windowMs,
                                         int hopMs);
};

}  // namespace tarvello::engine
