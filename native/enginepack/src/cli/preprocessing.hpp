#pragma once
// The preprocessing that engined accepts: denoise levels 0 to 3 and either no
// high-pass or the calibrated 80 Hz one (the scores are calibrated only there).

#include <optional>
#include <string>

namespace tarvello::engine {

inline constexpr const char* kDenoiseLevelRejection = "denoise_level must be between 0 and 3";
inline constexpr const char* kHighPassRejection =
    "native preprocessing only supports the calibrated hp80 high-pass variant";

struct ResolvedHighPass {
    std::optional<double> frequency;
    std::optional<std::string> error;  // one of the two rejection texts
};

// The level is tested first; an explicit frequency within 0.001 Hz of 80 is kept
// as given; without one, 80 Hz from level 1 up and none at level 0.
ResolvedHighPass resolveHighPassHz(long long denoiseLevel, std::optional<double> explicitHighPassHz);

}  // namespace tarvello::engine
