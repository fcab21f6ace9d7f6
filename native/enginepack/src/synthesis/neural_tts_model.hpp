#pragma once
// The neural speech models, the languages each serves, and the route of a request:
// a neural model, a fallback with its reason, or the system voices.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/synthesis_records.hpp"

namespace tarvello::engine {

enum class NeuralTtsModel { kokoro, piper, supertonic };

namespace NeuralTtsModels {

const char* rawValue(NeuralTtsModel model);
// Exactly "kokoro", "piper" or "supertonic".
std::optional<NeuralTtsModel> fromRawValue(std::string_view raw);
// Trimmed and lower-cased: "kokoro…" is Kokoro, "piper…" Piper, "supertonic" or
// "tts.supertonic…" Supertonic; anything else none.
std::optional<NeuralTtsModel> from(const std::optional<std::string>& modelId);
// Lower-cased part before the first "-" or "_", after trimming spaces and tabs.
std::string primaryLanguage(std::string_view locale);
// Primary languages the model serves (for Supertonic, its language tags).
const std::vector<std::string>& languages(NeuralTtsModel model);

}  // namespace NeuralTtsModels

struct NeuralTtsRoute {
    enum class Kind { neural, fallback, system };
    Kind kind = Kind::system;
    std::optional<NeuralTtsModel> model;  // for neural
    std::string reason;                   // for fallback

    static NeuralTtsRoute neural(NeuralTtsModel m) { return {Kind::neural, m, {}}; }
    static NeuralTtsRoute fallback(std::string why) { return {Kind::fallback, std::nullopt, std::move(why)}; }
    static NeuralTtsRoute system() { return {}; }
    bool operator==(const NeuralTtsRoute&) const = default;

    // Looks only whether the folder exists, never inside it.
    static NeuralTtsRoute resolve(const std::optional<std::string>& requestedModelId,
                                  const PronunciationTarget& target,
                                  const std::optional<std::string>& modelDir);
};

}  // namespace tarvello::engine
