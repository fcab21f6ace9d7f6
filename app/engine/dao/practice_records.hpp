#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvello::app {

// One recorded sentence of a sound drill. startedAt is UTC.
struct DrillAttempt {
    std::optional<std::int64_t> id;  // absent until stored
    std::string phoneme;
    QDateTime startedAt;
    std::optional<std::int64_t> score;
    std::string sentenceText;
    std::optional<std::string> audioPath;
    std::optional<std::int64_t> captureId;  // the take the drill came from

    bool operator==(const DrillAttempt&) const = default;
    DrillAttempt withId(std::optional<std::int64_t> newId) const {
        DrillAttempt a = *this;
        a.id = newId;
        return a;
    }
};
nlohmann::ordered_json toJson(const DrillAttempt& attempt);

}  // namespace tarvello::app
