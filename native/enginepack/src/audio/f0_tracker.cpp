#include "audio/f0_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <optional>
#include "audio/frame_timing.hpp"

namespace tarvello::engine::F0Tracker {
namespace {

struct Lags {
    std::size_t minLag;
    std::size_t maxLag;
};

Lags lagsFor(int sampleRate, const Config& config) {
    const double minLagValue = std::floor(sampleRate / config.fMaxHz);
    const double maxLagValue = std::floor(sampleRate / config.fMinHz);
    std::size_t minLag =
        std::isfinite(minLagValue) && minLagValue > 2 ? static_cast<std::size_t>(minLagValue) : 2;
    std::size_t maxLag =
        std::isfinite(maxLagValue) && maxLagValue > 0 ? static_cast<std::size_t>(maxLagValue) : 0;
    if (maxLag <= minLag) maxLag = minLag + 1;
    return {minLag, maxLag};
}

// The YIN estimate of one frame starting at `start`; absent when aperiodic.
std::optional<double> framePitch(const std::vector<float>& x, std::size_t start, std::size_t window,
                                 Lags lags, int sampleRate, const Config& config) {
    const std::size_t maxLag = lags.maxLag;
    std::vector<double> d(maxLag + 1, 1.0);
    double runningSum = 0;
    for (std::size_t k = 1; k <= maxLag; ++k) {
        double r = 0;
        for (std::size_t l = start; l < start + window; ++l) {
            const double diff = static_cast<double>(x[l]) - static_cast<double>(x[l + k]);
            r += diff * diff;
        }
        runningSum += r;
        d[k] = runningSum > 0 ? r * static_cast<double>(k) / runningSum : 1.0;
    }
    std::size_t m = lags.minLag;
    while (m <= maxLag && !(d[m] < config.cmndfThreshold)) ++m;
    if (m > maxLag) return std::nullopt;
    while (m + 1 <= maxLag && d[m + 1] < d[m]) ++m;

    double lag = static_cast<double>(m);
    if (m < maxLag) {
        const double j = 2 * (2 * d[m] - d[m + 1] - d[m - 1]);
        if (std::abs(j) > 1e-12) {
            const double offset = (d[m + 1] - d[m - 1]) / j;
            if (std::abs(offset) <= 1) lag = static_cast<double>(m) + offset;
        }
    }
    const double f0 = sampleRate / lag;
    if (f0 < config.fMinHz || f0 > config.fMaxHz) return std::nullopt;
    return f0;
}

}  // namespace

std::vector<float> f0Contour(const std::vector<float>& samples, int sampleRate, int frameCount, int hopMs,
                             const Config& config) {
    if (samples.empty() || sampleRate <= 0 || frameCount <= 0 || hopMs <= 0) return {};
    const Lags lags = lagsFor(sampleRate, config);
    const std::size_t window = AudioPrep::samplesForMs(sampleRate, config.windowMs);
    const std::size_t hop = AudioPrep::samplesForMs(sampleRate, hopMs);
    const std::size_t n = samples.size();
    const auto frames = static_cast<std::size_t>(frameCount);

    std::vector<double> rms(frames, 0.0);
    double maxRms = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t start = j * hop;
        if (start >= n) continue;
        const std::size_t end = std::min(n, start + window);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        rms[j] = std::sqrt(sum / static_cast<double>(end - start));
        maxRms = std::max(maxRms, rms[j]);
    }
    const double floor = std::max(maxRms * config.voicedRmsFloorRatio, 1e-6);

    std::vector<float> values(frames, 0.0f);
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t start = j * hop;
        if (start + window + lags.maxLag > n || rms[j] < floor) continue;
        if (auto f0 = framePitch(samples, start, window, lags, sampleRate, config)) {
            values[j] = static_cast<float>(std::round(*f0 * 10.0) / 10.0);
        }
    }
    return medianFilteredWithinVoicedRuns(values);
}

std::vector<float> medianFilteredWithinVoicedRuns(const std::vector<float>& values) {
    if (values.size() <= 2) return values;
    std::vector<float> out = values;
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        const float a = values[i - 1], b = values[i], c = values[i + 1];
        if (a > 0 && b > 0 && c > 0) out[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    return out;
}

}  // namespace tarvello::engine::F0Tracker
