#pragma once
// The earlier WSOLA stretch: the yardstick for the current one.
#include <vector>

namespace tarvello::engine::TimeStretch::reference {

std::vector<float> referenceWsola(const std::vector<float>& samples, double sampleRate, float factor);

}  // namespace tarvello::engine::TimeStretch::reference
