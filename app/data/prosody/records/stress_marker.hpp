#pragma once
// A lexical-stress finding of one word, as stored in a take's transcript.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarvello::app {

// One lexical-stress finding of a word, stored in a take's transcript JSON.
struct StressMarker {
    int wordIndex = 0;
    QString word;
    QString expectedIpa;
    int expectedPhonemeIndex = 0;
    int actualPhonemeIndex = 0;
    int expectedStressOrthoIndex = 0;
    int actualStressOrthoIndex = 0;

    StressMarker withWordIndex(int index) const;
    nlohmann::ordered_json toJson() const;
    // None unless the five numeric keys are present.
    static std::optional<StressMarker> fromJson(const nlohmann::json& value);
    bool operator==(const StressMarker&) const = default;
};

}  // namespace tarvello::app
