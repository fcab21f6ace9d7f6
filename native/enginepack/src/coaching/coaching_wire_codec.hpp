#pragma once
// Reading and writing the coaching records. Field names map to snake_case keys;
// reading also accepts a key already written as the field name (no underscore),
// since the conversion leaves such keys unchanged. Output is one compact line
// with the keys of every object sorted.

#include <string>
#include <string_view>

#include "coaching/coaching_records.hpp"

namespace tarvello::engine::CoachingWireCodec {

// "currentWordExpectedIpa" -> "current_word_expected_ipa"; "l1" stays "l1".
std::string convertToSnakeCase(std::string_view fieldName);
// "do_not_claim" -> "doNotClaim"; leading and trailing underscores are kept, and
// a key without an inner underscore is returned unchanged.
std::string convertFromSnakeCase(std::string_view key);

// Throws WireCodingError (text that is not JSON, a missing or mistyped field).
CoachingEvidenceWire decodeEvidence(std::string_view utf8Json);
CoachingContentWire decodeContent(std::string_view utf8Json);

// Compact, sorted keys, no trailing newline. Throws WireCodingError.
std::string encodeContent(const CoachingContentWire& content);
std::string encodeEvidence(const CoachingEvidenceWire& evidence);

}  // namespace tarvello::engine::CoachingWireCodec
