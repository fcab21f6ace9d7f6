#include "audio/noise_subtraction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>

#include "audio/fft_plan.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

constexpr std::size_t kFrame = 512;
constexpr std::size_t kHop = 256;
constexpr std::size_t kMinSamples = 1024;
constexpr double kSkipSnrDb = 24;
constexpr double kOverSubtraction = 1.15;
constexpr double kSpectralFloor = 0.3;

std::vector<double> symmetricHann() {
    std::vector<double> w(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        w[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                    static_cast<double>(kFrame - 1));
    }
    return w;
}

void loadFrame(const std::vector<float>& x, std::size_t frame, const std::vector<double>& window,
               fft::Buffer& out) {
    for (std::size_t i = 0; i < kFrame; ++i) out[i] = {window[i] * x[frame * kHop + i], 0.0};
}

}  // namespace

SpectralSubtraction applySpectralSubtractionIfNeeded(const std::vector<float>& samples, int /*sampleRate*/,
                                                     const RecordingQuality& recordingQuality) {
    const std::size_t n = samples.size();
    if (n < kMinSamples || (recordingQuality.snrDb && *recordingQuality.snrDb >= kSkipSnrDb)) {
        return {samples, false};
    }
    auto spectrum = fft::Buffer::create(kFrame);
    auto forward = spectrum ? fft::Plan::create(*spectrum, false) : std::nullopt;
    auto inverse = spectrum ? fft::Plan::create(*spectrum, true) : std::nullopt;
    if (!forward || !inverse) {
        std::fprintf(stderr, "[audio] spectral subtraction skipped: no FFT could be set up\n");
        return {samples, false};
    }
    const std::vector<double> window = symmetricHann();
    const std::size_t frames = (n - kFrame) / kHop + 1;

    // Frame energies come from the windowed samples, so only the quietest frames
    // need a transform for the noise estimate; memory stays linear in the take.
    std::vector<double> energy(frames, 0.0);
    for (std::size_t j = 0; j < frames; ++j) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double v = window[i] * samples[j * kHop + i];
            energy[j] += v * v;
        }
    }
    std::vector<std::size_t> byEnergy(frames);
    std::iota(byEnergy.begin(), byEnergy.end(), 0);
    std::stable_sort(byEnergy.begin(), byEnergy.end(),
                     [&](std::size_t a, std::size_t b) { return energy[a] < energy[b]; });
    const std::size_t quietest = frames < 15 ? 3 : frames / 5;
    std::vector<double> noise(kFrame, 0.0);
    for (std::size_t q = 0; q < quietest; ++q) {
        loadFrame(samples, byEnergy[q], window, *spectrum);
        forward->execute(*spectrum);
        for (std::size_t k = 0; k < kFrame; ++k)
            noise[k] += std::hypot((*spectrum)[k].real(), (*spectrum)[k].imag());
    }
    for (double& v : noise) v /= static_cast<double>(quietest);

    std::vector<double> out(n, 0.0), weight(n, 0.0);
    const double inverseScale = std::ldexp(1.0, -9);
    for (std::size_t j = 0; j < frames; ++j) {
        loadFrame(samples, j, window, *spectrum);
        forward->execute(*spectrum);
        for (std::size_t k = 0; k < kFrame; ++k) {
            auto& bin = (*spectrum)[k];
            const double magnitude = std::hypot(bin.real(), bin.imag());
            if (magnitude <= 1e-12) continue;
            const double target =
                std::max(magnitude - kOverSubtraction * noise[k], kSpectralFloor * magnitude);
            bin *= target / magnitude;
        }
        inverse->execute(*spectrum);
        for (std::size_t i = 0; i < kFrame; ++i) {
            out[j * kHop + i] += window[i] * (*spectrum)[i].real() * inverseScale;
            weight[j * kHop + i] += window[i] * window[i];
        }
    }
    std::vector<float> result = samples;
    for (std::size_t i = 0; i < n; ++i) {
        if (weight[i] > 1e-9) result[i] = static_cast<float>(out[i] / weight[i]);
    }
    return {std::move(result), true};
}

}  // namespace tarvello::engine::AudioPrep
