#include "engine/scoring/pronunciation_score_band.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

PronunciationScoreBand pronunciationScoreBandFor(std::optional<int> score, bool scoreable,
                                                 const PronunciationScoreThresholds& t) {
    if (!scoreable || !score) return PronunciationScoreBand::unscored;
    const int s = std::clamp(*score, 0, 100);
    if (s >= t.goodScore) return PronunciationScoreBand::good;
    if (s < t.nearScore) return PronunciationScoreBand::off;
    return PronunciationScoreBand::near;
}

PhonemeVisual phonemeVisualForScore(std::optional<int> score, const PronunciationScoreThresholds& t,
                                    bool scoreable) {
    switch (pronunciationScoreBandFor(score, scoreable, t)) {
        case PronunciationScoreBand::good:
            return PhonemeVisual::good;
        case PronunciationScoreBand::near:
            return PhonemeVisual::near;
        case PronunciationScoreBand::off:
            return PhonemeVisual::off;
        case PronunciationScoreBand::unscored:
            break;
    }
    return PhonemeVisual::unscored;
}

std::uint32_t phonemeVisualTint(PhonemeVisual visual, std::uint32_t base, bool dark) {
    std::uint32_t colour = 0xFFB5B1A8;
    double alpha = dark ? 0.18 : 0.12;
    switch (visual) {
        case PhonemeVisual::good:
            colour = 0xFF16D488;
            alpha = dark ? 0.2 : 0.12;
            break;
        case PhonemeVisual::near:
            colour = 0xFFF0B429;
            alpha = dark ? 0.18 : 0.16;
            break;
        case PhonemeVisual::off:
            colour = 0xFFFF5B5B;
            break;
        case PhonemeVisual::unscored:
            break;
    }
    // Source-over: the result's alpha is a + b·(1 − a), colours weighted accordingly.
    const double baseAlpha = ((base >> 24) & 0xFF) / 255.0;
    const double outAlpha = alpha + baseAlpha * (1 - alpha);
    const auto channel = [&](int shift) {
        const double top = ((colour >> shift) & 0xFF) / 255.0;
        const double bottom = ((base >> shift) & 0xFF) / 255.0;
        const double mixed = outAlpha > 0 ? (top * alpha + bottom * baseAlpha * (1 - alpha)) / outAlpha : 0.0;
        return static_cast<std::uint32_t>(std::lround(std::clamp(mixed, 0.0, 1.0) * 255)) << shift;
    };
    const auto a = static_cast<std::uint32_t>(std::lround(outAlpha * 255)) << 24;
    return a | channel(16) | channel(8) | channel(0);
}

}  // namespace tarvello::app
