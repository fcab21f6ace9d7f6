#pragma once
// Text helpers of the coaching module, Unicode-aware through QString.

#include <QString>

#include <string>

namespace tarvello::app {

inline std::string coachingTrimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
}

inline std::string coachingLowercased(const std::string& s) {
    return QString::fromStdString(s).toLower().toStdString();
}

}  // namespace tarvello::app
