#pragma once
// The loading step of tv_ort_create over an explicit list of library candidates.

#include <string>
#include <vector>

#include "ort/shim.hpp"

namespace tarvello::ort {

TvOrt* createRuntimeFrom(const std::vector<std::string>& candidates, char* message, int32_t messageSize);

}  // namespace tarvello::ort
