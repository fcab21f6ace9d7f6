#pragma once
// Whole-token edit distance between heard and expected phoneme tokens on their
// comparison forms, where two tokens that join into one cost nothing.

#include <optional>
#include <string>
#include <vector>

#include "phonetics/compensation_patterns.hpp"

namespace tarvello::engine::Scoring {

// Whether `first` followed by `second` spells `target` (an r-coloured ɚ may be
// heard as a vowel followed by ɹ or r).
bool tokensJoinTo(const std::string& first, const std::string& second, const std::string& target);

int phonemeEditDistance(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                        const std::optional<std::string>& languageCode);
// The same under one family's compensation maps, for many distances in a row.
int phonemeEditDistance(const LanguageCompensation& maps, const std::vector<std::string>& actual,
                        const std::vector<std::string>& expected);

}  // namespace tarvello::engine::Scoring
