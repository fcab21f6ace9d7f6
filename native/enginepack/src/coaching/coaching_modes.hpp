#pragma once
// The three coaching modes of engined as plain functions: the front end hands
// over standard input, writes the two texts to stdout and stderr as they stand
// (each already ends with its line break) and exits with the status.

#include <string>
#include <string_view>

#include "coaching/system_language_model.hpp"

namespace tarvello::engine::CoachingModes {

struct ModeOutput {
    int status = 0;
    std::string standardOutput;
    std::string standardError;
    bool operator==(const ModeOutput&) const = default;
};

// --coaching-available: "true" or "false"; status 0.
ModeOutput coachingAvailable(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

// --coaching-availability: the availability word; status 0.
ModeOutput coachingAvailability(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

// --generate-coaching-json: evidence on stdin, one compact content line out;
// status 2 for evidence that cannot be read, 1 when the reply cannot be written.
ModeOutput generateCoachingJson(std::string_view standardInput,
                                const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

}  // namespace tarvello::engine::CoachingModes
