#include "audio/time_stretch.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>

#include "common/usable_cores.hpp"

namespace tarvello::engine::TimeStretch {
namespace {

constexpr std::int64_t kMinWindow = 32;
constexpr double kStrideHz = 11025.0;
constexpr float kEnergyFloor = 1e-9f;

float dot(const float* a, const float* b, std::int64_t count) {
    float sum = 0;
    for (std::int64_t k = 0; k < count; ++k) sum += a[k] * b[k];
    return sum;
}

constexpr std::int64_t kLanes = 8;

// The energies and reference correlations of the Lanes segments at base,
// base + step, ...: each one's sums taken in sample order, as dot() takes them.
template <std::int64_t Lanes>
void accumulate(const float* base, std::int64_t step, const float* reference, std::int64_t hop, float* energy,
                float* correlation) {
    for (std::int64_t k = 0; k < hop; ++k) {
        const float r = reference[k];
        for (std::int64_t i = 0; i < Lanes; ++i) {
            const float v = base[i * step + k];
            energy[i] += v * v;
            correlation[i] += v * r;
        }
    }
}

// The normalised cross-correlation with the reference of the `count` segments
// at first, first + step, ...: several segments at once, so every score is the
// one a segment alone would get while the independent sums keep the processor busy.
void similarities(const std::vector<float>& x, std::int64_t first, std::int64_t step, std::int64_t count,
                  const float* reference, float referenceEnergy, std::int64_t hop,
                  std::vector<float>& scores) {
    scores.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t block = 0; block < count; block += kLanes) {
        const std::int64_t lanes = std::min(kLanes, count - block);
        const float* base = x.data() + first + block * step;
        float energy[kLanes] = {}, correlation[kLanes] = {};
        if (lanes == kLanes)
            accumulate<kLanes>(base, step, reference, hop, energy, correlation);
        else
            for (std::int64_t i = 0; i < lanes; ++i)
                accumulate<1>(base + i * step, step, reference, hop, energy + i, correlation + i);
        for (std::int64_t i = 0; i < lanes; ++i)
            scores[static_cast<std::size_t>(block + i)] =
                energy[i] > kEnergyFloor ? correlation[i] / std::sqrt(energy[i] * referenceEnergy) : 0.0f;
    }
}

// From this many samples (two seconds at 16 kHz) the candidates of each step's search are
// scored by a small team of threads: the steps follow one another, but a step's candidates
// are independent, and each gets the score it would alone.
constexpr std::int64_t kTeamFromSamples = 32000;
constexpr unsigned kMaxTeam = 4;

// A barrier that spins before it yields: a step's search takes tens of microseconds, about
// what a sleeping thread takes to wake.
class SpinBarrier {
  public:
    // Set before any thread arrives.
    void setCount(unsigned count) { count_ = count; }
    void arriveAndWait() {
        const unsigned generation = generation_.load(std::memory_order_acquire);
        if (waiting_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
            waiting_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            return;
        }
        for (unsigned spins = 0; generation_.load(std::memory_order_acquire) == generation; ++spins)
            if (spins >= kSpinsBeforeYield) std::this_thread::yield();
    }

  private:
    static constexpr unsigned kSpinsBeforeYield = 1u << 14;
    unsigned count_ = 1;
    std::atomic<unsigned> waiting_{0};
    std::atomic<unsigned> generation_{0};
};

// Threads that score one step's candidates between them: the caller sets the step, run()
// has every member score its slice and returns when all are done.
class SearchTeam {
  public:
    struct Step {
        std::int64_t first = 0, step = 1, count = 0;
        const float* reference = nullptr;
        float referenceEnergy = 0;
    };

    // Up to `members` threads, the caller's among them; fewer when the system gives no more.
    SearchTeam(const std::vector<float>& x, std::int64_t hop, unsigned members)
        : x_(x), hop_(hop), slices_(members) {
        try {
            for (unsigned m = 1; m < members; ++m) threads_.emplace_back([this, m] { serve(m); });
        } catch (const std::system_error&) {
        }
        members_ = static_cast<unsigned>(threads_.size()) + 1;
        start_.setCount(members_);
        done_.setCount(members_);
        launched_.store(true, std::memory_order_release);
    }
    ~SearchTeam() {
        stopping_ = true;
        start_.arriveAndWait();
        for (auto& thread : threads_) thread.join();
    }
    SearchTeam(const SearchTeam&) = delete;
    SearchTeam& operator=(const SearchTeam&) = delete;

    // The scores of `step`'s candidates, in order.
    const std::vector<float>& run(const Step& step) {
        step_ = step;
        scores_.resize(static_cast<std::size_t>(std::max<std::int64_t>(step.count, 0)));
        start_.arriveAndWait();
        score(0);
        done_.arriveAndWait();
        return scores_;
    }

  private:
    void serve(unsigned member) {
        while (!launched_.load(std::memory_order_acquire)) std::this_thread::yield();
        for (;;) {
            start_.arriveAndWait();
            if (stopping_) return;
            score(member);
            done_.arriveAndWait();
        }
    }
    // Member m's share: whole blocks of lanes, so only the last slice has a short block.
    void score(unsigned member) {
        const std::int64_t blocks = (step_.count + kLanes - 1) / kLanes;
        const std::int64_t from = std::min(step_.count, blocks * member / members_ * kLanes);
        const std::int64_t to = std::min(step_.count, blocks * (member + 1) / members_ * kLanes);
        std::vector<float>& slice = slices_[member];
        similarities(x_, step_.first + from * step_.step, step_.step, to - from, step_.reference,
                     step_.referenceEnergy, hop_, slice);
        std::copy(slice.begin(), slice.end(), scores_.begin() + from);
    }

    const std::vector<float>& x_;
    const std::int64_t hop_;
    unsigned members_ = 1;
    std::atomic<bool> launched_{false};
    Step step_;
    std::vector<float> scores_;
    std::vector<std::vector<float>> slices_;
    bool stopping_ = false;
    SpinBarrier start_, done_;
    std::vector<std::thread> threads_;
};

unsigned teamSize(std::int64_t samples) {
    if (samples < kTeamFromSamples) return 1;
    const unsigned cores = common::usableCores();
    return std::clamp(cores, 1u, kMaxTeam);
}

}  // namespace

std::vector<float> wsola(const std::vector<float>& samples, double sampleRate, float factor) {
    const auto n = static_cast<std::int64_t>(samples.size());
    if (!(factor > 1.0f) || !std::isfinite(factor) || !(sampleRate > 0) || n < 2) return samples;

    std::int64_t window = std::llround(sampleRate * frameSeconds) & ~std::int64_t{1};
    if (window <= kMinWindow) window = kMinWindow;
    const std::int64_t hop = window / 2;
    const std::int64_t radius = std::max<std::int64_t>(1, std::llround(sampleRate * searchSeconds));
    const std::int64_t rawStride = std::llround(sampleRate / kStrideHz);
    const std::int64_t stride = std::max<std::int64_t>(1, rawStride);
    const std::int64_t outputLength = std::llround(static_cast<double>(factor) * static_cast<double>(n));
    if (outputLength < 1) return {};

    std::vector<float> x(samples);
    x.resize(static_cast<std::size_t>(n + window + radius + 1), 0.0f);
    const std::int64_t maxStart = n + radius;

    std::vector<float> hann(static_cast<std::size_t>(window));
    for (std::int64_t k = 0; k < window; ++k) {
        hann[k] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / window));
    }

    std::vector<float> y(static_cast<std::size_t>(outputLength + window), 0.0f);
    for (std::int64_t k = 0; k < hop; ++k) y[k] = x[k];
    for (std::int64_t k = hop; k < window; ++k) y[k] += x[k] * hann[k];
    std::int64_t previous = 0;

    const double nominalStep = static_cast<double>(hop) / static_cast<double>(factor);
    std::vector<float> scores;
    const unsigned members = teamSize(n);
    std::optional<SearchTeam> team;
    if (members > 1) team.emplace(x, hop, members);
    for (std::int64_t j = 1; hop * j < outputLength; ++j) {
        const std::int64_t nominal =
            std::min<std::int64_t>(std::llround(static_cast<double>(j) * nominalStep), maxStart);
        const float* reference = x.data() + previous + hop;
        const float referenceEnergy = dot(reference, reference, hop);

        std::int64_t start = nominal;
        if (referenceEnergy > kEnergyFloor) {
            similarities(x, nominal, 1, 1, reference, referenceEnergy, hop, scores);
            float best = scores[0];
            const std::int64_t low = std::max<std::int64_t>(nominal - radius, 0);
            const std::int64_t high = std::min(nominal + radius, maxStart);
            const std::int64_t coarseCount = high >= low ? (high - low) / stride + 1 : 0;
            const std::vector<float>* coarse = &scores;
            if (team)
                coarse = &team->run({low, stride, coarseCount, reference, referenceEnergy});
            else
                similarities(x, low, stride, coarseCount, reference, referenceEnergy, hop, scores);
            for (std::int64_t i = 0; i < coarseCount; ++i) {
                if ((*coarse)[static_cast<std::size_t>(i)] > best) {
                    best = (*coarse)[static_cast<std::size_t>(i)];
                    start = low + i * stride;
                }
            }
            if (rawStride >= 2) {
                const std::int64_t coarse = start;
                const std::int64_t fineLow =
                    std::max({coarse - stride + 1, nominal - radius, std::int64_t{0}});
                const std::int64_t fineHigh = std::min({coarse + stride - 1, nominal + radius, maxStart});
                const std::int64_t fineCount = fineHigh >= fineLow ? fineHigh - fineLow + 1 : 0;
                similarities(x, fineLow, 1, fineCount, reference, referenceEnergy, hop, scores);
                for (std::int64_t i = 0; i < fineCount; ++i) {
                    if (fineLow + i == coarse) continue;
                    if (scores[static_cast<std::size_t>(i)] > best) {
                        best = scores[static_cast<std::size_t>(i)];
                        start = fineLow + i;
                    }
                }
            }
        }
        for (std::int64_t k = 0; k < window; ++k) y[j * hop + k] += x[start + k] * hann[k];
        previous = start;
    }
    y.resize(static_cast<std::size_t>(outputLength));
    return y;
}

}  // namespace tarvello::engine::TimeStretch
