#pragma once
// Linear-interpolation resampling. The scores are calibrated on exactly this
// method (no anti-alias filter), so it must not be swapped for a library resampler.
#include <vector>

namespace tarvello::engine::AudioPrep {

std::vector<float> resampleIfNeeded(const std::vector<float>& samples, int sourceRate, int targetRate);

}  // namespace tarvello::engine::AudioPrep
