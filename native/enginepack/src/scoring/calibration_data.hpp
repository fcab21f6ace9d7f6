#pragma once
// The calibration table compiled into the engine, used when calibration.json
// is missing or unusable.

#include <map>
#include <string>
#include <string_view>

#include "scoring/calibration.hpp"

namespace tarvello::engine::CalibrationData {

// Model key -> curves; built once on first use, read-only afterwards.
const std::map<std::string, ModelCalibration>& models();

// What the configuration built around this table says of itself.
extern const std::string_view notes;

}  // namespace tarvello::engine::CalibrationData
