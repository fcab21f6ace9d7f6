/*
 * Splits a pace into model speed and time-stretch, renders the text through ReferenceTts, and
 * brings audio and segment times to the requested length. A caller takes the stretch from
 * splitPace and hands it to render, which calls stretchToPace itself, so stretching the result
 * again would slow it twice.
 */
#include "synthesis/neural_unit_rendering.hpp"

#include <algorithm>
#include <cmath>

#include "audio/pcm_edit.hpp"
#include "audio/time_stretch.hpp"
#include "phonetics/unicode_text.hpp"
#include "synthesis/model_registry.hpp"
#include "synthesis/neural_tts_error.hpp"

namespace tarvello::engine::NeuralUnitRendering {

namespace {

// Rounding matters because 0.03f is slightly below 0.03: truncation would give 29 ms instead of
// 30.
int64_t gapMs(float seconds) {
    return static_cast<int64_t>(std::lround(static_cast<double>(seconds) * 1000.0));
}

int64_t rescaled(double ratio, int64_t value) {
    return std::max<int64_t>(0, static_cast<int64_t>(std::round(ratio * static_cast<double>(value))));
}

}  // namespace

PaceSplit splitPace(std::optional<float> paceScale) {
    if (!paceScale) return {baseSpeed, 1.0f};
    const float p = *paceScale;
    // NaN must be caught here, since it fails every comparison below and would come out as a NaN
    // speed. At 2 the speed is 2 x 0.7752 = 1.5504, so the cap joins the last branch without a
    // jump.
    if (std::isnan(p) || p >= 2.0f) return {fastestSpeed, 1.0f};
    if (p < 0.25f) return {baseSpeed, largestStretch};
    // A pace of 0.5 keeps the base speed and doubles the length; at 0.25 the factor reaches 4, the
    // same as largestStretch.
    if (p < 1.0f) return {baseSpeed, 1.0f / p};
    return {std::max(p * baseSpeed, lowestSpeed), 1.0f};
}

ReferenceTts::Rendered render(std::string_view text, double sampleRate, int64_t budget, float stretch,
                              const ReferenceTts::RenderUnit& renderUnit) {
    // The values are matched to the fields by position, so their order must follow the struct.
    const ReferenceTts::RenderSettings settings{sampleRate,
                                                budget,
                                                gapMs(ModelRegistry::ttsSentenceGapSeconds),
                                                gapMs(ModelRegistry::ttsWordGroupGapSeconds),
                                                ModelRegistry::ttsEdgeSilenceThreshold,
                                                ModelRegistry::ttsEdgeGuardSeconds,
                                                ModelRegistry::ttsJoinFadeSeconds};
    const auto characters = [](const std::string& word) {
        // Counting grapheme clusters makes a letter with a combining accent cost one, not two.
        return static_cast<int64_t>(unicode::graphemeClusters(word).size());
    };
    ReferenceTts::Rendered rendered = ReferenceTts::render(text, settings, characters, renderUnit);
    // Checked before stretching, so that missing audio is reported as emptyAudio and not as a
    // failed stretch.
    if (rendered.samples.empty()) throw NeuralTtsError::emptyAudio();
    stretchToPace(rendered, sampleRate, stretch);
    return rendered;
}

void stretchToPace(ReferenceTts::Rendered& rendered, double sampleRate, float stretch) {
    // Written as a negation so that a NaN stretch also leaves the audio alone.
    if (!(stretch > stretchThreshold)) return;
    std::vector<float> stretched = TimeStretch::wsola(rendered.samples, sampleRate, stretch);
    if (stretched.empty()) throw NeuralTtsError::inferenceFailed("time-stretch produced no audio");
    // The unstretched samples are the level reference, so this must come before they are replaced.
    stretched = PcmEdit::matchLevel(stretched, rendered.samples);
    // The ratio uses the lengths actually obtained, not the requested factor: 16000 samples grown
    // to 31800 give 1.9875, which moves a start of 400 ms to 795 ms.
    const double ratio = rendered.samples.empty() ? 1.0
                                                  : static_cast<double>(stretched.size()) /
                                                        static_cast<double>(rendered.samples.size());
    rendered.samples = std::move(stretched);
    if (std::isfinite(ratio) && ratio > 0) {
        for (TtsRenderSegment& segment : rendered.segments) {
            segment.startMs = rescaled(ratio, segment.startMs);
            segment.durationMs = rescaled(ratio, segment.durationMs);
            segment.leadingGapMs = rescaled(ratio, segment.leadingGapMs);
        }
    }
}

}  // namespace tarvello::engine::NeuralUnitRendering
