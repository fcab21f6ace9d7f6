#include "cli/preprocessing.hpp"

#include <cmath>

namespace tarvello::engine {

ResolvedHighPass resolveHighPassHz(long long denoiseLevel, std::optional<double> explicitHighPassHz) {
    if (denoiseLevel < 0 || denoiseLevel > 3) return {std::nullopt, kDenoiseLevelRejection};
    if (explicitHighPassHz) {
        // NaN fails this test too.
        if (!(std::fabs(*explicitHighPassHz - 80.0) <= 0.001)) return {std::nullopt, kHighPassRejection};
        return {explicitHighPassHz, std::nullopt};
    }
    if (denoiseLevel >= 1) return {80.0, std::nullopt};
    return {};
}

}  // namespace tarvello::engine
