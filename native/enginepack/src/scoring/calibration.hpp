#pragma once
// Score calibration: logistic curves (midpoint x0, slope k) per phoneme
// recognition model, language family and optionally phoneme, read from
// calibration.json (current or v1 layout) or the compiled-in table, and the
// formulas that turn a GOP log-probability margin into a 0-100 score.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvello::engine {

// A calibration document that does not decode.
class CalibrationDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SigmoidParams {
    double x0 = 0;
    double k = 0;
    bool operator==(const SigmoidParams&) const = default;
};

struct LanguageCalibration {
    SigmoidParams defaultParams{};
    std::map<std::string, SigmoidParams> perPhoneme{};
    std::string source{};
    bool operator==(const LanguageCalibration&) const = default;

    // The curve of one phoneme: hyphens are ignored, a stressed form falls back to
    // the unstressed one, anything else to the language default.
    SigmoidParams forPhoneme(std::string_view ipa) const;
};

struct ModelCalibration {
    SigmoidParams defaultParams{};
    std::map<std::string, LanguageCalibration> perLanguage{};
    bool operator==(const ModelCalibration&) const = default;

    // The language's entry, else the model default with source "fallback".
    LanguageCalibration forLanguage(std::string_view language) const;
};

struct CalibrationConfig {
    static constexpr std::string_view defaultModelKey = "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-int8";
    static constexpr std::string_view fp16ModelKey = "wav2vec2-lv-60-espeak-cv-ft.coreml.fixed-fp16";

    std::map<std::string, ModelCalibration> models{};
    std::string defaultModel{defaultModelKey};
    std::string notes{};
    bool operator==(const CalibrationConfig&) const = default;

    // "int8" and "fp16" stand for the two fixed keys; other keys are unchanged.
    static std::optional<std::string> normalizeModelKey(const std::optional<std::string>& key);
    ModelCalibration forModel(const std::optional<std::string>& modelKey) const;
    LanguageCalibration resolve(const std::optional<std::string>& modelKey, std::string_view language) const;
};

// JSON of the current layout (every field written).
nlohmann::json toJson(const SigmoidParams& value);
nlohmann::json toJson(const LanguageCalibration& value);
nlohmann::json toJson(const ModelCalibration& value);
nlohmann::json toJson(const CalibrationConfig& value);

// Decodes the current layout, or migrates the v1 layout. Throws CalibrationDecodingError.
CalibrationConfig decodeCalibrationConfig(const nlohmann::json& json);
CalibrationConfig decodeCalibrationText(std::string_view text);

// Loads the calibration once, however many threads ask first; a missing or bad
// document gives the compiled-in table and one warning line.
class CalibrationSource {
  public:
    using Reader = std::function<std::optional<std::string>()>;
    CalibrationSource(Reader reader, std::ostream& warnings)
        : reader_(std::move(reader)), warnings_(warnings) {}
    const CalibrationConfig& config() const;

  private:
    Reader reader_;
    std::ostream& warnings_;
    mutable std::once_flag once_;
    mutable CalibrationConfig config_;
};

namespace Calibration {

// The configuration in force: the bundle's calibration.json, read once per process.
const CalibrationConfig& phase3aDefaults();
// The configuration a document yields, warning on `warnings` when it falls back.
CalibrationConfig fromDocument(const std::optional<std::string>& text, std::ostream& warnings);

double sigmoid(double z);
// floor(max(x, 0) + 0.5) below 100, else 100.
std::int64_t roundScore(double x);
std::optional<std::int64_t> applyPhoneme(std::optional<double> margin, std::string_view ipa,
                                         const LanguageCalibration& calibration);
std::optional<std::int64_t> applyAggregate(std::optional<double> margin,
                                           const LanguageCalibration& calibration);

}  // namespace Calibration
}  // namespace tarvello::engine
