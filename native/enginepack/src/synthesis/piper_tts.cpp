// The Piper voice: one ONNX model from phoneme ids to a waveform, with its JSON
// configuration beside it (x.onnx and x.onnx.json).
#include <filesystem>
#include <mutex>

#include "phonetics/unicode_text.hpp"
#include "synthesis/model_folder_json.hpp"
#include "synthesis/neural_session.hpp"
#include "synthesis/neural_tts.hpp"
#include "synthesis/neural_unit_rendering.hpp"

namespace tarvello::engine {

namespace {

using ort::OrtRuntime;

struct PiperConfig {
    PhonemeCoverage::IdMap idMap;
    double sampleRate = 22050;
    float noiseScale = 0.667f;
    float lengthScale = 1.0f;
    float noiseW = 0.8f;
};

PiperConfig readConfig(const std::string& path) {
    const std::optional<nlohmann::json> json = ModelFolderJson::readObject(path);
    if (!json) throw NeuralTtsError::modelFileMissing("piper config " + path);
    PiperConfig config;
    const auto map = json->find("phoneme_id_map");
    config.idMap = NeuralTts::parsePiperIdMap(map == json->end() ? nullptr : &*map);
    if (config.idMap.empty()) throw NeuralTtsError::modelFileMissing("piper phoneme_id_map");
    config.sampleRate = ModelFolderJson::number(*json, "audio", "sample_rate", 22050);
    // A rate of 0 or below cannot time the audio: the configuration is unusable.
    if (!(config.sampleRate > 0)) throw NeuralTtsError::modelFileMissing("piper config " + path);
    config.noiseScale = ModelFolderJson::number32(*json, "inference", "noise_scale", 0.667);
    config.lengthScale = ModelFolderJson::number32(*json, "inference", "length_scale", 1.0);
    config.noiseW = ModelFolderJson::number32(*json, "inference", "noise_w", 0.8);
    return config;
}

std::optional<int64_t> firstId(const PhonemeCoverage::IdMap& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end() || found->second.empty()) return std::nullopt;
    return found->second.front();
}

std::vector<OrtRuntime::InputSpec> piperInputs(const std::vector<OrtRuntime::TensorInfo>& described,
                                               const std::vector<int64_t>& ids,
                                               const std::vector<float>& scales) {
    const auto n = static_cast<int64_t>(ids.size());
    std::vector<OrtRuntime::InputSpec> inputs;
    for (const OrtRuntime::TensorInfo& info : described) {
        const std::string name = unicode::toLower(info.name);
        const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
        if (info.isInt64()) {
            if (name == "input" || has("phoneme") || has("text"))
                inputs.push_back(OrtRuntime::InputSpec::int64(info.name, {1, n}, ids));
            else if (has("length"))
                inputs.push_back(OrtRuntime::InputSpec::int64(info.name, {1}, {n}));
            else
                inputs.push_back(OrtRuntime::InputSpec::int64(info.name, {1}, {0}));
        } else if (has("scale")) {
            inputs.push_back(OrtRuntime::InputSpec::float32(info.name, {3}, scales));
        }
    }
    if (inputs.empty()) {
        inputs.push_back(OrtRuntime::InputSpec::int64("input", {1, n}, ids));
        inputs.push_back(OrtRuntime::InputSpec::int64("input_lengths", {1}, {n}));
        inputs.push_back(OrtRuntime::InputSpec::float32("scales", {3}, scales));
    }
    return inputs;
}

}  // namespace

PhonemeCoverage::IdMap NeuralTts::parsePiperIdMap(const nlohmann::json* value) {
    PhonemeCoverage::IdMap map;
    if (value == nullptr || !value->is_object()) return map;
    for (const auto& [key, entry] : value->items()) {
        if (!entry.is_array()) continue;
        std::vector<int64_t>& ids = map[key];
        for (const nlohmann::json& element : entry)
            if (const auto id = ModelFolderJson::integer(element)) ids.push_back(*id);
    }
    return map;
}

std::vector<int64_t> NeuralTts::piperPhonemeIds(std::string_view text, const PronunciationTarget& target,
                                                const PhonemeCoverage::IdMap& idMap,
                                                const std::optional<std::string>& authoredPhonemes,
                                                const Environment& environment) {
    const TtsInputResolution input = TtsInputResolution::resolve(TtsBackend::piper, authoredPhonemes);
    const std::string phonemes = input.usedAuthoredPhonemes && authoredPhonemes
                                     ? unicode::trimWhiteSpace(*authoredPhonemes)
                                     : phonemeText(environment, text, target);
    if (phonemes.empty()) throw NeuralTtsError::phonemizationEmpty();
    auto ids = PhonemeCoverage::ids(phonemes, idMap, firstId(idMap, "^"), firstId(idMap, "$"),
                                    firstId(idMap, "_"), true);
    if (const auto* missing = std::get_if<PhonemeCoverageError>(&ids))
        throw NeuralTtsError::phonemeCoverageIncomplete(missing->description());
    return std::get<std::vector<int64_t>>(std::move(ids));
}

NeuralPcm NeuralTts::synthesizePiper(std::string_view text, const PronunciationTarget& target,
                                     const std::string& modelDir, std::optional<float> paceScale,
                                     const std::optional<std::string>& authoredPhonemes,
                                     const Environment& environment) {
    const std::optional<std::string> modelPath = findModelFile(modelDir);
    if (!modelPath) throw NeuralTtsError::modelFileMissing("piper .onnx not in " + modelDir);
    const PiperConfig config = readConfig(*modelPath + ".json");
    const NeuralUnitRendering::PaceSplit pace = NeuralUnitRendering::splitPace(paceScale);
    const std::vector<float> scales = {config.noiseScale, config.lengthScale / pace.speed, config.noiseW};
    NeuralSession session(environment, *modelPath);

    const auto renderUnit = [&](const std::vector<std::string>& words) {
        const std::string unitText = joinWords(words);
        const std::optional<std::string> authored =
            unitText == text ? authoredPhonemes : std::optional<std::string>{};
        const std::vector<int64_t> ids =
            piperPhonemeIds(unitText, target, config.idMap, authored, environment);
        if (ids.size() < 3) throw NeuralTtsError::phonemizationEmpty();
        return session.runForSamples(piperInputs(session.inputs(), ids, scales));
    };
    ReferenceTts::Rendered rendered =
        NeuralUnitRendering::render(text, config.sampleRate, 0, pace.stretch, renderUnit);
    return {std::move(rendered.samples), config.sampleRate,
            std::filesystem::path(*modelPath).filename().string(), std::move(rendered.segments)};
}

}  // namespace tarvello::engine
