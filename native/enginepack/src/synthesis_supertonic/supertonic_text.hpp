#pragma once
// Supertonic's text front end: the language tag, the style id rule, chunks of
// at most 300 characters (120 for Korean and Japanese), and the normalised,
// tagged text mapped to one id per Unicode scalar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine::SupertonicText {

// The locale's primary language when Supertonic speaks it, else "na".
std::string languageTag(std::string_view locale);

// Throws NeuralTtsError (styleUnavailable) unless the id is present, not empty
// and made only of letters, marks, numbers, ".", "_" and "-".
void validateStyleId(const std::optional<std::string>& styleId);

std::vector<std::string> chunkText(std::string_view text, std::string_view tag);

// "<tag>" + the normalised text + "</tag>".
std::string preprocess(std::string_view text, std::string_view tag);

// Throws NeuralTtsError (phonemeCoverageIncomplete) for a scalar without an id.
std::vector<int64_t> ids(std::string_view text, std::string_view tag, const std::vector<int64_t>& table);

}  // namespace tarvello::engine::SupertonicText
