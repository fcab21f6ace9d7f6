#pragma once
// Short texts on the on-device language model: a title for a voice memo and a
// reading passage for pronunciation practice. Shares the coach generator's
// availability. Never fails: every problem gives nothing. Calls block while the
// model works.

#include <optional>
#include <string>
#include <string_view>

#include "coaching/system_language_model.hpp"

namespace tarvello::engine::AppleTextGenerator {

bool isAvailable(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());
std::string availabilityReason(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

// A title of at most maxLen characters, or maxLen characters and "…" when the
// model wrote more; surrounding straight double quotes are removed. A negative
// maxLen counts as 0.
std::optional<std::string> summarise(std::string_view text, int maxLen,
                                     const std::optional<std::string>& targetLanguageLabel,
                                     const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

std::optional<std::string> generatePracticeText(
    std::string_view prompt, const std::optional<std::string>& targetLanguageLabel,
    const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

}  // namespace tarvello::engine::AppleTextGenerator
