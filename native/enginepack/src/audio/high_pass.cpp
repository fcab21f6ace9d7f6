#include "audio/high_pass.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <future>
#include <numbers>

#include "audio/fft_plan.hpp"
#include "common/usable_cores.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

struct Band {
    double lower;
    double upper;
};
constexpr std::array<Band, 2> kMainsHumBands{{{47.0, 53.0}, {57.0, 63.0}}};

// The gain of each bin below the first from which every gain is 1.
std::vector<double> lowBinGains(std::size_t n, int sampleRate, double cutoff) {
    const double rate = sampleRate;
    const double nyquist = rate / 2;
    const double lower = std::max(cutoff * 0.5, 0.0);
    const double upper = std::min(nyquist, cutoff);
    const double width = std::max(upper - lower, 1e-9);
    std::vector<double> gains;
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double f = rate * static_cast<double>(k) / static_cast<double>(n);
        if (f >= upper && f > kMainsHumBands.back().upper) break;  // unity gain from here up
        double gain = 1.0;
        if (f < lower) {
            gain = 0.0;
        } else if (f < upper) {
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * (f - lower) / width);
        }
        for (const Band& band : kMainsHumBands) {
            if (band.lower < upper && f >= band.lower && f <= band.upper) gain = 0.0;
        }
        gains.push_back(gain);
    }
    return gains;
}

// The whole-length transform, for short takes and high cut-offs.
std::optional<std::vector<float>> filteredThroughWholeSpectrum(const std::vector<float>& samples,
                                                               const std::vector<double>& gains) {
    const std::size_t n = samples.size();
    // The signal is real and the gain even in frequency, so the half spectrum of
    // an exact-length real transform carries the whole filter. FFTW's real-to-
    // complex transforms run on its vector code, which its Hartley transform
    // lacks: 2.4 times faster over a five-minute take, for larger plan tables.
    auto spectrum = fft::RealSpectrum::holding(samples, fft::RealSpectrum::Planning::eachOnUse);
    if (!spectrum || !spectrum->forward()) return std::nullopt;
    auto* bins = spectrum->bins();
    for (std::size_t k = 0; k < gains.size(); ++k) bins[k] *= gains[k];
    if (!spectrum->inverse()) return std::nullopt;

    const double scale = 1.0 / static_cast<double>(n);
    double* filtered = spectrum->samples();
    for (std::size_t i = 0; i < n; ++i) filtered[i] *= scale;
    return std::vector<float>(filtered, filtered + n);  // written once, not zero-filled first
}

// The low band the filter takes away is at most a 160th of the spectrum, so it is
// computed on a grid of nodes every kNodeSpacing samples rather than through a
// transform of the take's own length. FFTW's cost for that length swings with its
// prime factors (seconds for a five-minute take of an unlucky length) and its plan
// tables outgrow the take; here the transforms have a length of twos, threes and
// fives a sixteenth of the take's, whatever the take's length.
//
// Each bin's tone e^(-2 pi i k t / n) is interpolated between the nodes by
// 16-point Lagrange weights (exact for polynomials below degree 16; for the
// band's tones, which turn less than 0.63 rad from node to node, within 2e-9).
// The bins are then a sum over the nodes at frequencies k * kNodeSpacing / n, and
// the band's samples a sum over the bins at the nodes, both taken as chirp-z
// convolutions (Bluestein), one kernel serving both. Every 16th sample with 16
// points rather than every 8th with 12: transforms half as long for a third more
// weights per sample, and those run in vector lanes.
constexpr std::size_t kNodeSpacing = 16;
constexpr std::size_t kStencil = 16;
constexpr std::size_t kStencilBefore = kStencil / 2 - 1;  // nodes before the sample's own
constexpr std::size_t kMinNodeSamples = std::size_t{1} << 16;
constexpr std::size_t kMaxBandFraction = 160;  // bins below n / 160 only

using Weights = std::array<std::array<double, kNodeSpacing>, kStencil>;

// Two doubles in one vector register: GCC leaves the lanes below scalar on its own.
using Pair = double __attribute__((vector_size(16)));
constexpr std::size_t kPairs = kNodeSpacing / 2;
Pair loadPair(const double* from) {
    Pair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
}

// From this many samples (a minute at 16 kHz) the loops over a take's blocks and
// nodes run in parts at once, two minutes' and more in up to four, as the process has
// cores for them; every block and node is summed on its own, so the parts give what
// one pass does.
constexpr std::size_t kPartSamples = std::size_t{1} << 20;
constexpr std::size_t kMostParts = 4;

// body(from, to) over [0, count) in parts cut at multiples of `grain`: the first on this
// thread, the others each on its own, when `samples` is long enough; else in one pass.
template <typename Body>
void inParts(std::size_t samples, std::size_t count, std::size_t grain, const Body& body) {
    const std::size_t cores = common::usableCores();
    const std::size_t parts = std::min({samples / kPartSamples * 2, kMostParts, cores, count / grain});
    if (parts < 2) {
        body(std::size_t{0}, count);
        return;
    }
    const auto boundary = [&](std::size_t i) {
        return i == parts ? count : count * i / parts / grain * grain;
    };
    std::vector<std::future<void>> later;
    for (std::size_t i = 1; i < parts; ++i)
        later.push_back(std::async(std::launch::async, [&, i] { body(boundary(i), boundary(i + 1)); }));
    body(std::size_t{0}, boundary(1));
    for (auto& part : later) part.get();
}

// weights[j][r]: node j of the stencil (offset j - kStencilBefore from the node at
// or before the sample) for a sample r samples past its node.
Weights lagrangeWeights() {
    Weights weights{};
    for (std::size_t r = 0; r < kNodeSpacing; ++r) {
        const double u = static_cast<double>(r) / static_cast<double>(kNodeSpacing);
        for (std::size_t j = 0; j < kStencil; ++j) {
            const double node = static_cast<double>(j) - static_cast<double>(kStencilBefore);
            double w = 1;
            for (std::size_t e = 0; e < kStencil; ++e) {
                if (e == j) continue;
                const double other = static_cast<double>(e) - static_cast<double>(kStencilBefore);
                w *= (u - other) / (node - other);
            }
            weights[j][r] = w;
        }
    }
    return weights;
}

const Weights& weightsByNode() {
    static const Weights weights = lagrangeWeights();
    return weights;
}

// e^(-i pi t / n) for whole t in [0, 2n) as the product of a fine and a coarse table.
class ChirpTables {
  public:
    explicit ChirpTables(std::size_t n)
        : period_(2 * static_cast<std::uint64_t>(n)), fine_(kFineSteps), coarse_(period_ / kFineSteps + 1) {
        const double step = -std::numbers::pi / static_cast<double>(n);
        for (std::uint64_t t = 0; t < fine_.size(); ++t)
            fine_[t] = std::polar(1.0, step * static_cast<double>(t));
        for (std::uint64_t t = 0; t < coarse_.size(); ++t)
            coarse_[t] = std::polar(1.0, step * static_cast<double>(t * kFineSteps));
    }
    std::uint64_t period() const { return period_; }
    std::complex<double> at(std::uint64_t turn) const {
        return coarse_[turn / kFineSteps] * fine_[turn % kFineSteps];
    }

  private:
    static constexpr std::uint64_t kFineSteps = 4096;
    std::uint64_t period_;
    std::vector<std::complex<double>> fine_, coarse_;
};

// chirp(q) = e^(-i pi s q^2 / n) for q = 0, 1, 2, ...: s q^2 mod 2n stepped exactly in
// integers, by s (2q + 1) from one q to the next.
class ChirpWalk {
  public:
    explicit ChirpWalk(const ChirpTables& tables) : tables_(tables), rise_(kNodeSpacing % tables.period()) {}
    std::complex<double> next() {
        const auto value = tables_.at(turn_);
        const std::uint64_t period = tables_.period();
        turn_ += rise_;
        if (turn_ >= period) turn_ -= period;
        rise_ += 2 * kNodeSpacing;
        if (rise_ >= period) rise_ -= period;
        return value;
    }

  private:
    const ChirpTables& tables_;
    std::uint64_t turn_ = 0, rise_;
};

// The least 2^a 3^b 5^c at or above n.
std::size_t smoothLength(std::size_t n) {
    for (std::size_t size = std::max<std::size_t>(n, 1);; ++size) {
        std::size_t rest = size;
        for (const std::size_t factor : {2, 3, 5})
            while (rest % factor == 0) rest /= factor;
        if (rest == 1) return size;
    }
}

// The band taken away, at each node; the transforms' buffers are let go on return,
// before the filtered take is written.
std::optional<std::vector<double>> bandAtNodes(const std::vector<float>& x,
                                               const std::vector<double>& gains) {
    using Complex = std::complex<double>;
    const std::size_t n = x.size();
    const std::size_t bins = gains.size();
    // Nodes at (i - kStencilBefore) * kNodeSpacing, reaching the stencils of the first
    // and last samples.
    const std::size_t nodes = (n - 1) / kNodeSpacing + kStencil;
    const std::size_t length = smoothLength(nodes + bins - 1);
    // The two buffers' pages (megabytes on a long take) are first touched beside the
    // spreading of the samples, which reads neither: the data's by zeroing it, the kernel's
    // as it is made. Only the plan is made first, here.
    auto data = fft::Buffer::unset(length);
    if (!data) return std::nullopt;
    const auto plan = fft::Plan::create(*data, false);
    if (!plan) return std::nullopt;
    fft::Buffer& a = *data;
    auto dataZeroed =
        std::async(std::launch::async, [&a] { std::fill(a.data(), a.data() + a.size(), Complex{}); });

    // chirp(q) = e^(-i pi s q^2 / n), walked afresh for each use rather than held for
    // every node.
    const ChirpTables chirp(n);
    // The kernel, conj(chirp(q)) for q from -(nodes - 1) to bins - 1 in circular order, and
    // its transform.
    auto kernelMade = std::async(std::launch::async, [&]() -> std::optional<fft::Buffer> {
        auto kernel = fft::Buffer::create(length);
        if (!kernel) return std::nullopt;
        fft::Buffer& b = *kernel;
        ChirpWalk walk(chirp);
        for (std::size_t q = 0; q < nodes; ++q) {
            const Complex c = std::conj(walk.next());
            if (q < bins) b[q] = c;
            if (q > 0) b[length - q] = c;
        }
        plan->execute(b);
        return kernel;
    });

    // Each sample spread onto its stencil's nodes: the transpose of interpolating,
    // gathered node by node (the node's own block of samples and the blocks of the
    // kStencil - 1 nodes before it) in lanes of the sample's place in its block. The
    // samples of a run of nodes are widened to doubles once, into a buffer that
    // stays in cache, rather than at each of the kStencil nodes that read them.
    const Weights& weights = weightsByNode();
    std::vector<double> spread(nodes, 0.0);
    constexpr std::size_t kRun = 256;
    inParts(n, nodes, kRun, [&](std::size_t fromNode, std::size_t toNode) {
        std::vector<double> widened((kRun + kStencil - 1) * kNodeSpacing);
        for (std::size_t run = fromNode; run < toNode; run += kRun) {
            const std::size_t runNodes = std::min(kRun, toNode - run);
            // widened[0] is the first sample of block run - (kStencil - 1); samples before
            // the take or past its end are zero.
            const auto firstSample = static_cast<std::ptrdiff_t>(run * kNodeSpacing) -
                                     static_cast<std::ptrdiff_t>((kStencil - 1) * kNodeSpacing);
            const std::size_t count = (runNodes + kStencil - 1) * kNodeSpacing;
            const std::size_t zerosBefore =
                firstSample < 0 ? std::min(count, static_cast<std::size_t>(-firstSample)) : 0;
            const std::size_t from =
                static_cast<std::size_t>(firstSample) + zerosBefore;  // wraps back to >= 0
            const std::size_t inTake = from < n ? std::min(count - zerosBefore, n - from) : 0;
            std::fill(widened.begin(), widened.begin() + static_cast<std::ptrdiff_t>(zerosBefore), 0.0);
            for (std::size_t t = 0; t < inTake; ++t)
                widened[zerosBefore + t] = static_cast<double>(x[from + t]);
            std::fill(widened.begin() + static_cast<std::ptrdiff_t>(zerosBefore + inTake),
                      widened.begin() + static_cast<std::ptrdiff_t>(count), 0.0);
            for (std::size_t m = 0; m < runNodes; ++m) {
                std::array<Pair, kPairs> lanes{};
                for (std::size_t j = 0; j < kStencil; ++j) {
                    // The node's j-th block back, kStencil - 1 - j blocks into the buffer.
                    const double* samples = widened.data() + (m + kStencil - 1 - j) * kNodeSpacing;
                    for (std::size_t q = 0; q < kPairs; ++q)
                        lanes[q] += loadPair(weights[j].data() + 2 * q) * loadPair(samples + 2 * q);
                }
                double sum = 0;
                for (const Pair& lane : lanes) sum += lane[0] + lane[1];
                spread[run + m] = sum;
            }
        }
    });

    auto kernel = kernelMade.get();
    dataZeroed.get();
    if (!kernel) return std::nullopt;
    const fft::Buffer& b = *kernel;

    // The band's bins: X[k] e^(2 pi i k kStencilBefore s / n) = chirp(k) (a' * b)[k],
    // a'[i] = spread[i] chirp(i). The inverse transform is the forward one between
    // conjugations; the phase of the first node cancels between the two sums.
    {
        ChirpWalk walk(chirp);
        for (std::size_t i = 0; i < nodes; ++i) a[i] = spread[i] * walk.next();
    }
    plan->execute(a);
    for (std::size_t w = 0; w < length; ++w) a[w] = std::conj(a[w] * b[w]);
    plan->execute(a);  // conj(length * (a' * b))
    // The taken-away band's coefficients, doubled for the bins' mirror images,
    // multiplied by chirp(k) and conjugated for the sum back over the nodes.
    const double scale = 1.0 / (static_cast<double>(length) * static_cast<double>(n));
    for (std::size_t k = 0; k < bins; ++k) a[k] *= (1.0 - gains[k]) * (k == 0 ? 1.0 : 2.0) * scale;
    std::fill(a.data() + bins, a.data() + length, Complex{});
    plan->execute(a);
    // The transpose of the convolution: the kernel's transform read backwards.
    a[0] = std::conj(a[0] * b[0]);
    for (std::size_t w = 1; w < length; ++w) a[w] = std::conj(a[w] * b[length - w]);
    plan->execute(a);
    const double inverseScale = 1.0 / static_cast<double>(length);
    ChirpWalk walk(chirp);
    for (std::size_t i = 0; i < nodes; ++i)
        spread[i] = (walk.next() * std::conj(a[i])).real() * inverseScale;  // the band at node i
    return spread;
}

// x less its low band, in place: every node's band is known before a sample is
// overwritten, and each sample is read just before its own write.
bool subtractLowBand(std::vector<float>& x, const std::vector<double>& gains, std::future<void>& readers) {
    const auto band = bandAtNodes(x, gains);
    if (readers.valid()) readers.get();
    if (!band) return false;
    const std::vector<double>& atNodes = *band;
    const Weights& weights = weightsByNode();
    const std::size_t n = x.size();
    const std::size_t blocks = (n + kNodeSpacing - 1) / kNodeSpacing;
    inParts(n, blocks, 1, [&](std::size_t fromBlock, std::size_t toBlock) {
        for (std::size_t block = fromBlock; block < toBlock; ++block) {
            std::array<Pair, kPairs> lanes{};
            for (std::size_t j = 0; j < kStencil; ++j) {
                const double atNode = atNodes[block + j];
                const Pair both{atNode, atNode};
                for (std::size_t q = 0; q < kPairs; ++q)
                    lanes[q] += loadPair(weights[j].data() + 2 * q) * both;
            }
            std::array<double, kNodeSpacing> taken;
            std::memcpy(taken.data(), lanes.data(), sizeof taken);
            float* samples = x.data() + block * kNodeSpacing;
            if (block * kNodeSpacing + kNodeSpacing <= n) {
                // A whole block: a loop of fixed length, in vector lanes.
                for (std::size_t r = 0; r < kNodeSpacing; ++r)
                    samples[r] = static_cast<float>(static_cast<double>(samples[r]) - taken[r]);
            } else {
                for (std::size_t r = 0; r < n - block * kNodeSpacing; ++r)
                    samples[r] = static_cast<float>(static_cast<double>(samples[r]) - taken[r]);
            }
        }
    });
    return true;
}

}  // namespace

bool highPassInPlace(std::vector<float>& samples, int sampleRate, std::optional<double> cutoffHz,
                     const std::function<void()>& whileReading) {
    if (!cutoffHz || !(*cutoffHz > 0) || sampleRate <= 0 || samples.size() < 2) {
        if (whileReading) whileReading();
        return true;
    }
    std::future<void> readers =
        whileReading ? std::async(std::launch::async, whileReading) : std::future<void>();
    const std::size_t n = samples.size();
    const auto gains = lowBinGains(n, sampleRate, *cutoffHz);
    if (n >= kMinNodeSamples && gains.size() * kMaxBandFraction <= n)
        return subtractLowBand(samples, gains, readers);
    auto filtered = filteredThroughWholeSpectrum(samples, gains);
    if (readers.valid()) readers.get();
    if (!filtered) return false;
    samples = std::move(*filtered);
    return true;
}

std::optional<std::vector<float>> tryHighPass(const std::vector<float>& samples, int sampleRate,
                                              std::optional<double> cutoffHz) {
    std::vector<float> out = samples;
    if (!highPassInPlace(out, sampleRate, cutoffHz)) return std::nullopt;
    return out;
}

std::vector<float> applyHighPass(const std::vector<float>& samples, int sampleRate,
                                 std::optional<double> cutoffHz) {
    auto filtered = tryHighPass(samples, sampleRate, cutoffHz);
    return filtered ? std::move(*filtered) : samples;
}

}  // namespace tarvello::engine::AudioPrep
