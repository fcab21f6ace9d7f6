#include "audio/f0_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include <optional>

#include "audio/fft_plan.hpp"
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

// The YIN difference d(k) = sum over the window of (x[l] - x[l + k])^2 for
// k = 1..maxLag of the frame at `start`, into d[1..maxLag].
void directDifference(const std::vector<float>& x, std::size_t start, std::size_t window, std::size_t maxLag,
                      std::vector<double>& d) {
    for (std::size_t k = 1; k <= maxLag; ++k) {
        double r = 0;
        for (std::size_t l = start; l < start + window; ++l) {
            const double diff = static_cast<double>(x[l]) - static_cast<double>(x[l + k]);
            r += diff * diff;
        }
        d[k] = r;
    }
}

// The same difference as energy(window) + energy(window shifted by k) - twice
// the cross-correlation, the correlation of all lags from one FFT product:
// a few transforms a frame in place of window x maxLag products.
class FftDifference {
  public:
    static std::optional<FftDifference> create(std::size_t window, std::size_t maxLag) {
        // Room for window + maxLag samples so no lag wraps round, and little
        // more: FFTW runs lengths of twos and threes about as fast a point as
        // powers of two (1152 in place of 2048 for the usual frame).
        std::size_t size = window + maxLag;
        while (!smooth(size)) ++size;
        auto head = fft::RealSpectrum::create(size);
        auto span = fft::RealSpectrum::create(size);
        if (!head || !span) return std::nullopt;
        return FftDifference(std::move(*head), std::move(*span), window, maxLag);
    }

    // energy0: the sum of the squares of the frame's window, summed in order.
    void operator()(const std::vector<float>& x, std::size_t start, double energy0, std::vector<double>& d) {
        const std::size_t size = head_.size(), span = window_ + maxLag_;
        double* a = head_.samples();
        double* b = span_.samples();
        // Each transform overwrote its array: every value is written again.
        std::copy_n(x.data() + start, window_, a);
        std::fill(a + window_, a + size, 0.0);
        std::copy_n(x.data() + start, span, b);
        std::fill(b + span, b + size, 0.0);
        head_.forward();
        span_.forward();
        // conj(A) B bin by bin, on the parts: the products std::complex forms,
        // without its checks for infinities.
        double* A = reinterpret_cast<double*>(head_.bins());
        const double* B = reinterpret_cast<const double*>(span_.bins());
        for (std::size_t k = 0; k < 2 * head_.binCount(); k += 2) {
            const double ar = A[k], ai = A[k + 1], br = B[k], bi = B[k + 1];
            A[k] = ar * br + ai * bi;
            A[k + 1] = ar * bi - ai * br;
        }
        head_.inverse();
        const double* r = head_.samples();
        const double scale = 1.0 / static_cast<double>(size);

        double energyK = energy0;
        for (std::size_t k = 1; k <= maxLag_; ++k) {
            const double leaving = x[start + k - 1], entering = x[start + k - 1 + window_];
            energyK += entering * entering - leaving * leaving;
            // Rounding may leave a hair below zero where the frame repeats exactly.
            d[k] = std::max(0.0, energy0 + energyK - 2 * r[k] * scale);
        }
    }

  private:
    static bool smooth(std::size_t n) {
        for (const std::size_t factor : {2, 3})
            while (n % factor == 0) n /= factor;
        return n == 1;
    }
    FftDifference(fft::RealSpectrum head, fft::RealSpectrum span, std::size_t window, std::size_t maxLag)
        : head_(std::move(head)), span_(std::move(span)), window_(window), maxLag_(maxLag) {}
    fft::RealSpectrum head_, span_;
    std::size_t window_, maxLag_;
};

// The YIN estimate from a frame's difference d[1..maxLag] (overwritten by its
// cumulative mean normalised form); absent when aperiodic.
std::optional<double> pitchFromDifference(std::vector<double>& d, Lags lags, int sampleRate,
                                          const Config& config) {
    const std::size_t maxLag = lags.maxLag;
    d[0] = 1.0;
    double runningSum = 0;
    for (std::size_t k = 1; k <= maxLag; ++k) {
        const double r = d[k];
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

    std::vector<double> rms(frames, 0.0), energy(frames, 0.0);
    double maxRms = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t start = j * hop;
        if (start >= n) continue;
        const std::size_t end = std::min(n, start + window);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        energy[j] = sum;
        rms[j] = std::sqrt(sum / static_cast<double>(end - start));
        maxRms = std::max(maxRms, rms[j]);
    }
    const double floor = std::max(maxRms * config.voicedRmsFloorRatio, 1e-6);

    // Without FFTW the difference is summed directly: the same values, slower.
    auto fftDifference = FftDifference::create(window, lags.maxLag);
    std::vector<double> d(lags.maxLag + 1);
    std::vector<float> values(frames, 0.0f);
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t start = j * hop;
        if (start + window + lags.maxLag > n || rms[j] < floor) continue;
        if (fftDifference)
            (*fftDifference)(samples, start, energy[j], d);  // a whole window: the energy of it
        else
            directDifference(samples, start, window, lags.maxLag, d);
        if (auto f0 = pitchFromDifference(d, lags, sampleRate, config)) {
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
