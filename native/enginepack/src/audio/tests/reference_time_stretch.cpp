// The WSOLA stretch as it was before its candidates were scored side by side,
// kept verbatim so the tests can hold the faster one to the same output.
#include "audio/tests/reference_time_stretch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "audio/time_stretch.hpp"

namespace tarvello::engine::TimeStretch::reference {
namespace {

constexpr std::int64_t kMinWindow = 32;
// The coarse search steps at roughly this rate: the stride is 1 at 16000 Hz, 2 at 24000 Hz and 4
// at 44100 Hz.
constexpr double kStrideHz = 11025.0;
constexpr float kEnergyFloor = 1e-9f;

// Sums in float and in index order; another order or width would round differently and could
// change which candidate wins.
float dot(const float* a, const float* b, std::int64_t count) {
    float sum = 0;
    for (std::int64_t k = 0; k < count; ++k) sum += a[k] * b[k];
    return sum;
}

// Normalised cross-correlation of the segment at q with the reference.
float similarity(const std::vector<float>& x, std::int64_t q, const float* reference, float referenceEnergy,
                 std::int64_t hop) {
    const float* segment = x.data() + q;
    const float energy = dot(segment, segment, hop);
    // Near-silent segments score 0 instead of dividing by almost nothing; the negated test catches
    // NaN too. The caller has already checked referenceEnergy against the same floor.
    if (!(energy > kEnergyFloor)) return 0;
    return dot(segment, reference, hop) / std::sqrt(energy * referenceEnergy);
}

}  // namespace

std::vector<float> referenceWsola(const std::vector<float>& samples, double sampleRate, float factor) {
    const auto n = static_cast<std::int64_t>(samples.size());
    // Written as negations so that a NaN factor or rate also returns the input.
    if (!(factor > 1.0f) || !std::isfinite(factor) || !(sampleRate > 0) || n < 2) return samples;

    // Clearing the lowest bit makes the window even, so two hops span it exactly.
    std::int64_t window = std::llround(sampleRate * frameSeconds) & ~std::int64_t{1};
    if (window <= kMinWindow) window = kMinWindow;
    const std::int64_t hop = window / 2;
    const std::int64_t radius = std::max<std::int64_t>(1, std::llround(sampleRate * searchSeconds));
    const std::int64_t rawStride = std::llround(sampleRate / kStrideHz);
    const std::int64_t stride = std::max<std::int64_t>(1, rawStride);
    const std::int64_t outputLength = std::llround(static_cast<double>(factor) * static_cast<double>(n));
    if (outputLength < 1) return {};

    std::vector<float> x(samples);
    // Zero padding keeps reads in bounds: a frame starting at maxStart ends at index n + radius +
    // window - 1.
    x.resize(static_cast<std::size_t>(n + window + radius + 1), 0.0f);
    const std::int64_t maxStart = n + radius;

    std::vector<float> hann(static_cast<std::size_t>(window));
    for (std::int64_t k = 0; k < window; ++k) {
        hann[k] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / window));
    }

    std::vector<float> y(static_cast<std::size_t>(outputLength + window), 0.0f);
    // No earlier frame overlaps the first hop, so it is copied at full level; the second half
    // fades out under the next frame.
    for (std::int64_t k = 0; k < hop; ++k) y[k] = x[k];
    for (std::int64_t k = hop; k < window; ++k) y[k] += x[k] * hann[k];
    std::int64_t previous = 0;

    const double nominalStep = static_cast<double>(hop) / static_cast<double>(factor);
    for (std::int64_t j = 1; hop * j < outputLength; ++j) {
        const std::int64_t nominal =
            std::min<std::int64_t>(std::llround(static_cast<double>(j) * nominalStep), maxStart);
        // This is how the previous frame would have continued in the input, and so what the new
        // frame must line up with.
        const float* reference = x.data() + previous + hop;
        const float referenceEnergy = dot(reference, reference, hop);

        std::int64_t start = nominal;
        if (referenceEnergy > kEnergyFloor) {
            // Starting from the nominal position's score, with strict comparisons below, means a
            // tie does not move the frame.
            float best = similarity(x, nominal, reference, referenceEnergy, hop);
            const std::int64_t low = std::max<std::int64_t>(nominal - radius, 0);
            const std::int64_t high = std::min(nominal + radius, maxStart);
            for (std::int64_t q = low; q <= high; q += stride) {
                const float score = similarity(x, q, reference, referenceEnergy, hop);
                if (score > best) {
                    best = score;
                    start = q;
                }
            }
            // Tries the positions the coarse stride skipped. With stride 4 and a coarse winner at
            // 100, that is 97 to 103 without 100, clipped to the search range.
            if (rawStride >= 2) {
                const std::int64_t coarse = start;
                const std::int64_t fineLow =
                    std::max({coarse - stride + 1, nominal - radius, std::int64_t{0}});
                const std::int64_t fineHigh = std::min({coarse + stride - 1, nominal + radius, maxStart});
                for (std::int64_t q = fineLow; q <= fineHigh; ++q) {
                    if (q == coarse) continue;
                    const float score = similarity(x, q, reference, referenceEnergy, hop);
                    if (score > best) {
                        best = score;
                        start = q;
                    }
                }
            }
        }
        // The Hann halves sum to 1 where frames overlap, so matching segments keep their level.
        for (std::int64_t k = 0; k < window; ++k) y[j * hop + k] += x[start + k] * hann[k];
        previous = start;
    }
    // The last frame may run past the end; the extra window of room held its tail until now.
    y.resize(static_cast<std::size_t>(outputLength));
    return y;
}

}  // namespace tarvello::engine::TimeStretch::reference
