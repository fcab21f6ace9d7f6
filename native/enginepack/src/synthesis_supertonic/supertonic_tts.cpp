#include "synthesis_supertonic/supertonic_tts.hpp"

#include <algorithm>
#include <cmath>

#include "phonetics/unicode_text.hpp"
#include "synthesis/model_registry.hpp"
#include "synthesis/neural_session.hpp"
#include "synthesis/neural_unit_rendering.hpp"
#include "synthesis/reference_tts.hpp"
#include "synthesis_supertonic/supertonic_folder.hpp"
#include "synthesis_supertonic/supertonic_inference.hpp"
#include "synthesis_supertonic/supertonic_text.hpp"

namespace tarvello::engine::SupertonicTts {

namespace {

int64_t wholeMs(float seconds) {
    return static_cast<int64_t>(std::lround(static_cast<double>(seconds) * 1000.0));
}

ReferenceTts::RenderSettings chunkSettings(double sampleRate) {
    // Budget 0: every sentence is rendered whole.
    return {sampleRate,
            0,
            wholeMs(ModelRegistry::ttsSentenceGapSeconds),
            wholeMs(ModelRegistry::ttsWordGroupGapSeconds),
            ModelRegistry::ttsEdgeSilenceThreshold,
            ModelRegistry::ttsEdgeGuardSeconds,
            ModelRegistry::ttsJoinFadeSeconds};
}

}  // namespace

Pace pace(std::optional<float> paceScale) {
    const float p = paceScale.value_or(1.0f);
    if (!std::isfinite(p) || p < 0.25f || p > 2.0f) throw NeuralTtsError::invalidPace();
    const float speed = p * NeuralUnitRendering::baseSpeed;
    const float modelSpeed = std::clamp(speed, slowestModelSpeed, fastestModelSpeed);
    return {speed, modelSpeed, modelSpeed / speed};
}

NeuralPcm synthesize(std::string_view text, const PronunciationTarget& target, const std::string& modelDir,
                     const std::optional<std::string>& styleId, std::optional<float> paceScale,
                     const NeuralTts::Environment& environment) {
    SupertonicText::validateStyleId(styleId);
    const Pace requested = pace(paceScale);
    const std::string tag = SupertonicText::languageTag(target.locale);
    const SupertonicFolder::Config config = SupertonicFolder::loadConfig(modelDir);
    const SupertonicFolder::Style style = SupertonicFolder::loadStyle(modelDir, *styleId);
    const std::vector<int64_t> indexer = SupertonicFolder::loadIndexer(modelDir);
    const SupertonicFolder::Graphs graphs = SupertonicFolder::graphs(modelDir);
    const std::vector<std::string> chunks = SupertonicText::chunkText(text, tag);
    if (chunks.empty()) throw NeuralTtsError::phonemizationEmpty();

    ort::OrtRuntime& runtime = NeuralTts::runtimeOf(environment);
    const auto rate = static_cast<double>(config.sampleRate);
    const std::string seedPrefix = std::string(modelId) + "|" + target.locale + "|" + *styleId + "|";
    const auto renderSentence = [&](const std::vector<std::string>& words) {
        const std::string sentence = NeuralTts::joinWords(words);
        return infer(sentence, tag, indexer, style, config, graphs, requested.modelSpeed,
                     seedPrefix + sentence, runtime);
    };
    const auto characters = [](const std::string& word) {
        return static_cast<int64_t>(unicode::graphemeClusters(word).size());
    };

    ReferenceTts::Rendered total;
    for (const std::string& chunk : chunks) {
        ReferenceTts::Rendered rendered =
            ReferenceTts::render(chunk, chunkSettings(rate), characters, renderSentence);
        const int64_t offsetMs = ReferenceTts::milliseconds(total.samples.size(), rate);
        total.samples.insert(total.samples.end(), rendered.samples.begin(), rendered.samples.end());
        for (TtsRenderSegment& segment : rendered.segments) {
            segment.startMs += offsetMs;
            total.segments.push_back(std::move(segment));
        }
    }
    NeuralUnitRendering::stretchToPace(total, rate, requested.stretchFactor);
    if (total.samples.empty()) throw NeuralTtsError::emptyAudio();
    return {std::move(total.samples), rate, "supertonic-3:" + *styleId, std::move(total.segments)};
}

}  // namespace tarvello::engine::SupertonicTts
