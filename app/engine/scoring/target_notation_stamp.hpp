#pragma once

// The stamp stored with every word occurrence and error entry: which phonemiser voice and which
// revision of the learner notation produced its expected IPA. A row whose stamp differs from
// its language's current one is re-keyed when the database opens.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarvello::app {

// Raising it re-keys every stored row once.
inline constexpr int kLearnerNotationVersion = 2;

// "<voice>|learner-notation.v2"
std::string targetNotationStamp(const std::string& voice);
// None for an empty code, an unloaded registry, an unknown language or one without a voice.
std::optional<std::string> currentTargetNotationStamp(const std::optional<std::string>& languageCode);
// From the "phoneme_debug" block of an engine response: its "espeak_voice", when there is one.
std::optional<std::string> targetNotationStampFromPhonemeDebug(const nlohmann::json& phonemeDebug);

}  // namespace tarvello::app
