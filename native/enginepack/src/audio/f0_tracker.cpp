#include "audio/f0_tracker.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <future>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>

#include "audio/fft_plan.hpp"
#include "audio/frame_timing.hpp"
#include "common/usable_cores.hpp"

namespace tarvello::engine::F0Tracker {
namespace {

// Below this many samples a block's sum saves little over the window's own.
constexpr std::size_t kSharedEnergyBlock = 32;
// From this many frames (a minute at a 20 ms hop) the frames are found in parts at
// once, each part on a thread of its own: each frame's pitch depends on its own
// samples only, so the parts give what one pass does.
constexpr std::size_t kFramesInHalves = 3000;
constexpr std::size_t kMostParts = 4;
// The parts take runs of this many frames in turn, so that they move through the take
// together and the samples behind the slowest of them are done with.
constexpr std::size_t kRunFrames = 100;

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
void directDifference(std::span<const float> x, std::size_t start, std::size_t window, std::size_t maxLag,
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

// d[1..maxLag] from the frame's correlation r[k] / scale and its window's energy:
// the shifted window's energy slides along from it sample by sample.
void differenceFromCorrelation(std::span<const float> x, std::size_t start, std::size_t window,
                               std::size_t maxLag, double energy0, const double* r, double scale,
                               std::vector<double>& d) {
    double energyK = energy0;
    for (std::size_t k = 1; k <= maxLag; ++k) {
        const double leaving = x[start + k - 1], entering = x[start + k - 1 + window];
        energyK += entering * entering - leaving * leaving;
        // Rounding may leave a hair below zero where the frame repeats exactly.
        d[k] = std::max(0.0, energy0 + energyK - 2 * r[k] * scale);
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
    void operator()(std::span<const float> x, std::size_t start, double energy0, std::vector<double>& d) {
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

        differenceFromCorrelation(x, start, window_, maxLag_, energy0, r, scale, d);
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

// The same difference again, with the transforms shared between frames. Every
// window and every hop is a whole number of blocks of `block` samples (their
// greatest common divisor), so a window is a run of blocks that later frames
// meet again. A block's part of the correlation, sum over its samples of
// x[l] x[l + k], comes from its own spectrum times the spectrum of the samples
// reaching maxLag past it; those are the next few blocks' spectra shifted by a
// phase, so each block is transformed once for the whole take and each frame
// costs one inverse transform of a size that holds a block and its lags.
class BlockDifference {
  public:
    // Absent when blocks would not save work over FftDifference, or FFTW cannot plan.
    static std::optional<BlockDifference> create(std::size_t window, std::size_t hop, std::size_t maxLag) {
        const std::size_t block = std::gcd(window, hop);
        if (block == 0) return std::nullopt;
        const std::size_t reach = (maxLag + block - 1) / block;  // blocks the lags run into
        std::size_t size = (reach + 1) * block;                  // no block wraps onto another
        while (!smooth(size)) ++size;
        std::size_t whole = window + maxLag;
        while (!smooth(whole)) ++whole;
        // Points transformed a frame: the frame's new blocks and one inverse,
        // against FftDifference's three of the whole span.
        const std::size_t newBlocks = std::min(hop / block, window / block + reach);
        if ((newBlocks + 1) * size >= 3 * whole) return std::nullopt;
        auto workspace = fft::RealSpectrum::create(size);
        if (!workspace) return std::nullopt;
        return BlockDifference(std::move(*workspace), window, block, reach, maxLag);
    }

    void operator()(std::span<const float> x, std::size_t start, double energy0, std::vector<double>& d) {
        const std::size_t bins = work_.binCount(), first = start / block_, count = window_ / block_;
        // Every product first: making one transforms in the workspace the sum goes to.
        for (std::size_t b = first; b < first + count; ++b) product(x, b);
        double* sum = work_.samples();
        const std::size_t parts = 2 * bins;
        std::copy_n(reinterpret_cast<const double*>(products_.slot(first)), parts, sum);
        for (std::size_t b = first + 1; b < first + count; ++b) {
            const double* p = reinterpret_cast<const double*>(products_.slot(b));
            for (std::size_t f = 0; f < parts; ++f) sum[f] += p[f];
        }
        work_.inverse();
        const double* r = work_.samples();
        const double scale = 1.0 / static_cast<double>(work_.size());

        differenceFromCorrelation(x, start, window_, maxLag_, energy0, r, scale, d);
    }

  private:
    // A few recent blocks' values, each slot tagged with the block it holds:
    // frames move forward, so a block once passed is not asked for again.
    struct Ring {
        std::vector<std::complex<double>> values;
        std::vector<std::size_t> held;
        std::size_t bins;
        Ring(std::size_t slots, std::size_t bins)
            : values(slots * bins), held(slots, static_cast<std::size_t>(-1)), bins(bins) {}
        std::complex<double>* slot(std::size_t b) { return values.data() + (b % held.size()) * bins; }
    };

    static bool smooth(std::size_t n) {
        for (const std::size_t factor : {2, 3, 5})
            while (n % factor == 0) n /= factor;
        return n == 1;
    }

    BlockDifference(fft::RealSpectrum work, std::size_t window, std::size_t block, std::size_t reach,
                    std::size_t maxLag)
        : work_(std::move(work)),
          window_(window),
          block_(block),
          reach_(reach),
          maxLag_(maxLag),
          spectra_(window / block + reach + 1, work_.binCount()),
          products_(window / block + 1, work_.binCount()),
          shifts_(reach * work_.binCount()) {
        const std::size_t bins = work_.binCount();
        const double size = static_cast<double>(work_.size());
        for (std::size_t q = 1; q <= reach; ++q)
            for (std::size_t f = 0; f < bins; ++f) {
                // Turned by whole turns modulo the size, so the angle stays small and exact.
                const std::size_t turns = (f * q * block) % work_.size();
                shifts_[(q - 1) * bins + f] =
                    std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(turns) / size);
            }
    }

    // The spectrum of block b alone, zero past its end and past the take's.
    const std::complex<double>* spectrum(std::span<const float> x, std::size_t b) {
        std::complex<double>* out = spectra_.slot(b);
        if (spectra_.held[b % spectra_.held.size()] == b) return out;
        double* a = work_.samples();
        const std::size_t from = b * block_, size = work_.size();
        const std::size_t take = from < x.size() ? std::min(block_, x.size() - from) : 0;
        std::copy_n(x.data() + from, take, a);
        std::fill(a + take, a + size, 0.0);
        work_.forward();
        std::copy_n(work_.bins(), work_.binCount(), out);
        spectra_.held[b % spectra_.held.size()] = b;
        return out;
    }

    // conj(block b's spectrum) times the spectrum of it and the blocks its lags
    // reach, on the parts (std::complex's products check for infinities).
    const std::complex<double>* product(std::span<const float> x, std::size_t b) {
        std::complex<double>* out = products_.slot(b);
        if (products_.held[b % products_.held.size()] == b) return out;
        const std::size_t parts = 2 * work_.binCount();
        double* o = reinterpret_cast<double*>(out);
        const double* own = reinterpret_cast<const double*>(spectrum(x, b));
        std::copy_n(own, parts, o);
        for (std::size_t q = 1; q <= reach_; ++q) {
            const double* next = reinterpret_cast<const double*>(spectrum(x, b + q));
            const double* shift =
                reinterpret_cast<const double*>(shifts_.data() + (q - 1) * work_.binCount());
            for (std::size_t f = 0; f < parts; f += 2) {
                o[f] += shift[f] * next[f] - shift[f + 1] * next[f + 1];
                o[f + 1] += shift[f] * next[f + 1] + shift[f + 1] * next[f];
            }
        }
        // The ring holds a block's whole reach, so its own spectrum is still there.
        for (std::size_t f = 0; f < parts; f += 2) {
            const double ar = own[f], ai = own[f + 1], br = o[f], bi = o[f + 1];
            o[f] = ar * br + ai * bi;
            o[f + 1] = ar * bi - ai * br;
        }
        products_.held[b % products_.held.size()] = b;
        return out;
    }

    fft::RealSpectrum work_;
    std::size_t window_, block_, reach_, maxLag_;
    Ring spectra_, products_;
    std::vector<std::complex<double>> shifts_;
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

std::vector<float> f0Contour(std::span<const float> samples, int sampleRate, int frameCount, int hopMs,
                             const Config& config, const std::function<void(std::size_t)>& readNoMoreBefore) {
    if (samples.empty() || sampleRate <= 0 || frameCount <= 0 || hopMs <= 0) return {};
    const Lags lags = lagsFor(sampleRate, config);
    const std::size_t window = AudioPrep::samplesForMs(sampleRate, config.windowMs);
    const std::size_t hop = AudioPrep::samplesForMs(sampleRate, hopMs);
    const std::size_t n = samples.size();
    const auto frames = static_cast<std::size_t>(frameCount);

    std::vector<double> rms(frames, 0.0), energy(frames, 0.0);
    // Windows overlap by whole blocks of `block` samples: each block's squares are
    // summed once, in order, and a window's energy is its blocks' sums.
    const std::size_t block = std::gcd(window, hop);
    std::vector<double> blockEnergy;
    if (block >= kSharedEnergyBlock) {
        blockEnergy.resize(n / block);
        for (std::size_t b = 0; b < blockEnergy.size(); ++b) {
            double sum = 0;
            for (std::size_t i = b * block; i < (b + 1) * block; ++i)
                sum += static_cast<double>(samples[i]) * samples[i];
            blockEnergy[b] = sum;
        }
    }
    double maxRms = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t start = j * hop;
        if (start >= n) continue;
        const std::size_t end = std::min(n, start + window);
        double sum = 0;
        if (!blockEnergy.empty() && end == start + window && end / block <= blockEnergy.size()) {
            for (std::size_t b = start / block; b < end / block; ++b) sum += blockEnergy[b];
        } else {
            for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        }
        energy[j] = sum;
        rms[j] = std::sqrt(sum / static_cast<double>(end - start));
        maxRms = std::max(maxRms, rms[j]);
    }
    const double floor = std::max(maxRms * config.voicedRmsFloorRatio, 1e-6);

    // A part of the frames with transforms and buffers of its own, planned on the
    // calling thread.
    struct Part {
        std::optional<BlockDifference> blockDifference;
        std::optional<FftDifference> fftDifference;
        std::vector<double> d;
    };
    const auto makePart = [&] {
        Part part{BlockDifference::create(window, hop, lags.maxLag), std::nullopt,
                  std::vector<double>(lags.maxLag + 1)};
        // Without FFTW the difference is summed directly: the same values, slower.
        if (!part.blockDifference) part.fftDifference = FftDifference::create(window, lags.maxLag);
        return part;
    };
    std::vector<float> values(frames, 0.0f);
    const auto pitchOfFrames = [&](Part& part, std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            const std::size_t start = j * hop;
            if (start + window + lags.maxLag > n || rms[j] < floor) continue;
            if (part.blockDifference)
                (*part.blockDifference)(samples, start, energy[j], part.d);
            else if (part.fftDifference)
                (*part.fftDifference)(samples, start, energy[j], part.d);  // a whole window: the energy of it
            else
                directDifference(samples, start, window, lags.maxLag, part.d);
            if (auto f0 = pitchFromDifference(part.d, lags, sampleRate, config)) {
                values[j] = static_cast<float>(std::round(*f0 * 10.0) / 10.0);
            }
        }
    };
    // A minute's frames in two parts, two minutes' and more in up to four, as the process has
    // cores for them: the first on this thread, the others each on its own.
    const std::size_t cores = common::usableCores();
    const std::size_t parts =
        frames < kFramesInHalves ? 1 : std::min({frames / kFramesInHalves * 2, kMostParts, cores});
    std::vector<Part> workers;
    workers.reserve(parts);
    for (std::size_t i = 0; i < parts; ++i) workers.push_back(makePart());
    // Part i takes runs i, i + parts, ...; next[i] is the run it takes next. A frame reads
    // from about its own start on (a block's worth before at most), so no frame left reads
    // before the lowest next run's start, less a window and its lags to spare.
    const std::size_t spare = window + lags.maxLag;
    const std::size_t runs = (frames + kRunFrames - 1) / kRunFrames;
    std::vector<std::atomic<std::size_t>> next(parts);
    for (std::size_t i = 0; i < parts; ++i) next[i].store(i);
    const auto runsOf = [&](std::size_t i) {
        for (std::size_t run = i; run < runs; run += parts) {
            pitchOfFrames(workers[i], run * kRunFrames, std::min(frames, (run + 1) * kRunFrames));
            next[i].store(run + parts);
            if (readNoMoreBefore) {
                std::size_t lowest = runs;
                for (const auto& other : next) lowest = std::min(lowest, other.load());
                const std::size_t from = lowest * kRunFrames * hop;
                readNoMoreBefore(lowest >= runs ? n : from > spare ? std::min(n, from - spare) : 0);
            }
        }
    };
    std::vector<std::future<void>> later;
    for (std::size_t i = 1; i < parts; ++i)
        later.push_back(std::async(std::launch::async, [&, i] { runsOf(i); }));
    runsOf(0);
    for (auto& part : later) part.get();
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
