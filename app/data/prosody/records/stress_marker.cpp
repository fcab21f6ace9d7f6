/*
 * Stores a stress finding as JSON and reads it back under the same keys. Reading is strict about
 * the numbers, without which a finding has no position, and lenient about the two texts.
 */
#include "data/prosody/records/stress_marker.hpp"

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {
// A missing member gives an empty string, and a value that is not a string gives its JSON text, so
// the number 12 reads as "12" instead of failing the marker.
QString textForm(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = jsonMember(object, key);
    if (value == nullptr) {
        return {};
    }
    if (value->is_string()) {
        return QString::fromStdString(value->get<std::string>());
    }
    return QString::fromStdString(value->dump());
}
}  // namespace

StressMarker StressMarker::withWordIndex(int index) const {
    StressMarker copy = *this;
    copy.wordIndex = index;
    return copy;
}

nlohmann::ordered_json StressMarker::toJson() const {
    nlohmann::ordered_json json;
    json["word_index"] = wordIndex;
    json["word"] = word.toStdString();
    json["expected_ipa"] = expectedIpa.toStdString();
    json["expected_phoneme_index"] = expectedPhonemeIndex;
    json["actual_phoneme_index"] = actualPhonemeIndex;
    json["expected_stress_ortho_index"] = expectedStressOrthoIndex;
    json["actual_stress_ortho_index"] = actualStressOrthoIndex;
    return json;
}

std::optional<StressMarker> StressMarker::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto wordIndex = readTruncatedInt(value, "word_index");
    const auto expectedPhoneme = readTruncatedInt(value, "expected_phoneme_index");
    const auto actualPhoneme = readTruncatedInt(value, "actual_phoneme_index");
    const auto expectedOrtho = readTruncatedInt(value, "expected_stress_ortho_index");
    const auto actualOrtho = readTruncatedInt(value, "actual_stress_ortho_index");
    // Tests presence, not value: an index of 0 or below is accepted.
    if (!wordIndex || !expectedPhoneme || !actualPhoneme || !expectedOrtho || !actualOrtho) {
        return std::nullopt;
    }
    // Aggregate initialisation fills the members in declaration order, so reordering the struct's
    // int members would swap values here without a compile error.
    return StressMarker{*wordIndex,       textForm(value, "word"), textForm(value, "expected_ipa"),
                        *expectedPhoneme, *actualPhoneme,          *expectedOrtho,
                        *actualOrtho};
}

}  // namespace tarvello::app
