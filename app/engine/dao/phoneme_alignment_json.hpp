#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"

namespace tarvello::app {

// The stored form of aligned phones: one object per phone, in order, with "word_index", "ipa",
// "start_ms", "end_ms", then "score_0_100" when scored, "scoreable", and "reason" and "label"
// when present.
nlohmann::ordered_json phonemeAlignmentsToPersistedJson(const std::vector<PhonemeAlignment>& alignments);

// Reads that form back. Anything but a list gives an empty list; entries that are not objects, or
// whose "word_index" is absent or negative, are skipped; a missing "ipa" reads as "", missing
// times as 0, a missing "scoreable" as true. A member of the wrong JSON type throws JsonTypeError.
std::vector<PhonemeAlignment> phonemeAlignmentsFromPersistedList(const nlohmann::json& value);

}  // namespace tarvello::app
