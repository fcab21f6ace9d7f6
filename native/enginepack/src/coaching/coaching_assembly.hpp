#pragma once
// The fixed part of a coaching reply: which words to drill and which sounds the
// coaching refers to come from the evidence, never from the language model.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "coaching/coaching_records.hpp"

namespace tarvello::engine::CoachingAssembly {

inline constexpr std::size_t maxDrillWords = 5;

// The example words, then the pairs' expected words: trimmed, blanks skipped,
// case-insensitive duplicates dropped (the first casing kept), at most five.
std::vector<std::string> drillWords(const CoachingEvidenceWire& evidence);

// An IPA text cut into base scalars, each with the combining marks
// (U+0300..U+036F) that follow it; a leading mark forms a segment of its own.
std::vector<std::string> segments(std::string_view ipa);

// The target sound, then every observed candidate that is a segment of some
// pair's confusable IPA, without repeats.
std::vector<std::string> referencedPhones(const CoachingEvidenceWire& evidence);

}  // namespace tarvello::engine::CoachingAssembly
