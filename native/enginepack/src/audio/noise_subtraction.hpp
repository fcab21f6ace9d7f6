#pragma once
// Short-time spectral subtraction: a noise estimate from the quietest frames,
// suppression with a spectral floor, weighted overlap-add resynthesis.
#include <vector>

#include "wire/analysis_result.hpp"

namespace tarvello::engine::AudioPrep {

struct SpectralSubtraction {
    std::vector<float> samples;
    bool applied = false;
};

// Skipped (input back, applied false) below 1024 samples or when the verdict's
// snrDb is 24 dB or more; an absent snrDb does not skip. When the transforms
// cannot be set up the input comes back unfiltered with applied false, so the
// caller never reports a denoise that did not happen. Works in samples: the
// rate is not used.
SpectralSubtraction applySpectralSubtractionIfNeeded(const std::vector<float>& samples, int sampleRate,
                                                     const RecordingQuality& recordingQuality);

}  // namespace tarvello::engine::AudioPrep
