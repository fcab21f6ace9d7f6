#pragma once
// Which input a renderer takes (phonemes or text), whether authored phonemes are
// used, and the mapping of a phoneme string to a model's ids.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "synthesis/neural_tts_model.hpp"

namespace tarvello::engine {

enum class TtsBackend { piper, kokoro, supertonic, system };
enum class TtsInputMode { phonemes, text };

namespace TtsBackends {
const char* rawValue(TtsBackend backend);
std::optional<TtsBackend> fromRawValue(std::string_view raw);  // exact, case-sensitive
bool acceptsPhonemes(TtsBackend backend);
TtsInputMode inputMode(TtsBackend backend, bool hasAuthoredPhonemes);
TtsBackend from(NeuralTtsModel model);
}  // namespace TtsBackends

namespace TtsInputModes {
const char* rawValue(TtsInputMode mode);
std::optional<TtsInputMode> fromRawValue(std::string_view raw);
}  // namespace TtsInputModes

struct TtsInputResolution {
    TtsBackend backend = TtsBackend::system;
    TtsInputMode mode = TtsInputMode::text;
    bool usedAuthoredPhonemes = false;
    bool operator==(const TtsInputResolution&) const = default;

    static TtsInputResolution resolve(TtsBackend backend, const std::optional<std::string>& authoredPhonemes);
};

struct PhonemeCoverageError {
    std::string phonemeString;
    std::vector<std::string> missing;  // one scalar each, first occurrence order
    bool operator==(const PhonemeCoverageError&) const = default;
    // "model cannot represent 'ɾ' (U+027E), 'ʔ' (U+0294)"
    std::string description() const;
};

namespace PhonemeCoverage {

using IdMap = std::map<std::string, std::vector<int64_t>>;

// Beginning id, each scalar's ids (and the pad after each when asked), end id; or
// the scalars the map lacks.
std::variant<std::vector<int64_t>, PhonemeCoverageError> ids(std::string_view phonemes, const IdMap& idMap,
                                                             std::optional<int64_t> bos,
                                                             std::optional<int64_t> eos,
                                                             std::optional<int64_t> pad,
                                                             bool insertPadAfterEach);

}  // namespace PhonemeCoverage

}  // namespace tarvello::engine
