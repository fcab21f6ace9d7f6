#include "synthesis_supertonic/neural_tts_dispatch.hpp"

#include <mutex>

#include "synthesis/neural_session.hpp"
#include "synthesis_supertonic/supertonic_tts.hpp"

namespace tarvello::engine {

NeuralPcm NeuralTts::synthesize(NeuralTtsModel model, std::string_view text,
                                const PronunciationTarget& target, const std::string& modelDir,
                                std::optional<float> paceScale,
                                const std::optional<std::string>& authoredPhonemes,
                                const std::optional<std::string>& styleId,
                                const std::optional<std::string>& personaId, const Environment& environment) {
    validatePersonaStyle(model, personaId, styleId);
    std::lock_guard access(runtimeOf(environment).modelAccessLock());
    switch (model) {
        case NeuralTtsModel::kokoro:
            return synthesizeKokoro(text, target, modelDir, paceScale, authoredPhonemes, environment);
        case NeuralTtsModel::piper:
            return synthesizePiper(text, target, modelDir, paceScale, authoredPhonemes, environment);
        case NeuralTtsModel::supertonic:
            break;
    }
    return SupertonicTts::synthesize(text, target, modelDir, styleId, paceScale, environment);
}

}  // namespace tarvello::engine
