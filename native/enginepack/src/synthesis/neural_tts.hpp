#pragma once
// Neural rendering shared by the Piper and Kokoro voices: the rendered result, the
// scanning of model folders, the persona style check and the eviction of cached model
// sessions. Model folders come from the App's downloads. The dispatch over all three
// renderers is NeuralTts::synthesize (synthesis_supertonic/neural_tts_dispatch.hpp).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scoring/tts_render_segment.hpp"
#include "synthesis/neural_tts_error.hpp"
#include "synthesis/neural_tts_model.hpp"
#include "synthesis/tts_input.hpp"
#include "wire/synthesis_records.hpp"

namespace tarvello::ort {
class OrtRuntime;
}

namespace tarvello::engine {

struct NeuralPcm {
    std::vector<float> samples;  // mono, nominally -1 ... 1
    double sampleRate = 0;       // the renderer's own rate
    std::string voiceId;
    std::vector<TtsRenderSegment> segments;
    bool operator==(const NeuralPcm&) const = default;
};

namespace NeuralTts {

// Per-word IPA of a text for the target; empty when nothing could be produced.
using Phonemizer = std::function<std::vector<std::string>(std::string_view text, const PronunciationTarget&)>;

// What a render runs on. Unset members are the engine's own: OrtRuntime::shared()
// and eSpeak NG with the bundled pronunciation overrides.
struct Environment {
    ort::OrtRuntime* runtime = nullptr;
    Phonemizer phonemizer;
};

// Everything below the folder, full paths, sorted; an unreadable folder is empty.
std::vector<std::string> enumerate(const std::string& folder);
std::optional<std::string> findFile(const std::string& folder, const std::string& name);
// The first ".onnx" path (not ".onnx.json") of enumerate.
std::optional<std::string> findModelFile(const std::string& folder);

// Supertonic needs a style id and a persona id; the other models pass.
void validatePersonaStyle(NeuralTtsModel model, const std::optional<std::string>& personaId,
                          const std::optional<std::string>& styleId);

// Piper: the "phoneme_id_map" object's arrays of numbers (other values skipped).
PhonemeCoverage::IdMap parsePiperIdMap(const nlohmann::json* value);
std::vector<int64_t> piperPhonemeIds(std::string_view text, const PronunciationTarget& target,
                                     const PhonemeCoverage::IdMap& idMap,
                                     const std::optional<std::string>& authoredPhonemes,
                                     const Environment& environment = {});
NeuralPcm synthesizePiper(std::string_view text, const PronunciationTarget& target,
                          const std::string& modelDir, std::optional<float> paceScale,
                          const std::optional<std::string>& authoredPhonemes,
                          const Environment& environment = {});

// Kokoro: the voice of the locale's primary language, its style row for a unit.
std::string kokoroVoiceName(std::string_view locale);
std::vector<float> kokoroStyleVector(const std::string& modelDir, std::string_view locale,
                                     int64_t tokenCount);
NeuralPcm synthesizeKokoro(std::string_view text, const PronunciationTarget& target,
                           const std::string& modelDir, std::optional<float> paceScale,
                           const std::optional<std::string>& authoredPhonemes,
                           const Environment& environment = {});

// What evictCachedModels released.
struct EvictionResult {
    std::size_t sessionsReleased = 0;
    bool operator==(const EvictionResult&) const = default;
};

// Drops every cached model session (after a running synthesis ends); the runtime stays loaded.
EvictionResult evictCachedModels(const Environment& environment = {});

}  // namespace NeuralTts

}  // namespace tarvello::engine
