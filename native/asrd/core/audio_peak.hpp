#pragma once
// The loudest sample of an audio file, on the scale where full scale is 1.0.

#include <filesystem>

namespace tarvello::asrd {

// 0.0 for a file without frames or channels; 1.0 (loud, so no clean-up) when the
// file cannot be opened or read. NaN samples are ignored.
float audioPeakNormalized(const std::filesystem::path& path);

}  // namespace tarvello::asrd
