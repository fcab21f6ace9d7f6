#pragma once

// The "tone_analysis" object of a stored take analysis: Mandarin takes only.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "engine/takes/stored_take_analysis.hpp"

namespace tarvello::app {

// Analyses the tones of a Mandarin take against its Han-script text and returns the analysis as
// its stored JSON; none when the Mandarin lexicon cannot be loaded.
using ToneAnalyzer = std::function<std::optional<nlohmann::ordered_json>(
    const TakeAnalysisFields& result, const std::string& languageCode, const std::string& expectedText,
    const std::optional<std::string>& recordingQualityLabel)>;

// None for a language other than Mandarin Chinese; the observe-only "unavailable" object when the
// take has no Han-script text ("no_capability") or the lexicon fails to load ("no_targets").
std::optional<nlohmann::ordered_json> computeToneAnalysisJson(const std::optional<std::string>& expectedText,
                                                              const std::string& languageCode,
                                                              const TakeAnalysisFields& result,
                                                              const ToneAnalyzer& analyzer);

bool isMandarinTargetLanguage(const std::optional<std::string>& languageCode);
bool containsHanScript(const std::string& text);

}  // namespace tarvello::app
