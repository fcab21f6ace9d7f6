#pragma once
// The learner's CEFR practice level, read leniently from stored settings.

#include <QString>
#include <optional>

namespace tarvello::app {

// A learner's CEFR practice level: "A1" … "C1"; anything else (C2 included) is "B1".
QString normalizePracticeLevel(const std::optional<QString>& level);

}  // namespace tarvello::app
