#include "scoring/log_softmax.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvello::engine {
namespace {

// A row's values four or eight at a time, as the compiler's vector types: one definition of its
// arithmetic at either width, the same operations on each value.
template <std::size_t N>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef std::int32_t I __attribute__((vector_size(4 * N)));
    typedef double D __attribute__((vector_size(8 * N)));
};
using Four = Lanes<4>;

// e^x of values of at most 0 (one that is not a number reads as -87), to a few parts in ten
// million: x = n ln 2 + r with |r| at most ln 2 / 2, e^r by its series (to r^7, fitted), times 2^n
// written into the exponent bits. n is x log2 e to the nearest whole number (ties to even), by
// way of 1.5 * 2^23.
template <class L>
[[gnu::always_inline]] inline void expOfNonPositive(typename L::F& x) {
    using F = typename L::F;
    using I = typename L::I;
    constexpr std::array<float, 6> kSeries{1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                           4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
    const I above = x > -87.0f;
    x = (F)(((I)x & above) | ((I)(F{} - 87.0f) & ~above));
    const F n = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    F r = x - n * 0.693359375f;
    r = r + n * 2.12194440e-4f;
    F y = F{} + kSeries[0];
    for (std::size_t i = 1; i < kSeries.size(); ++i) y = y * r + kSeries[i];
    y = y * (r * r) + r + 1.0f;
    x = y * (F)((__builtin_convertvector(n, I) + 127) << 23);
}

// A row's top, four lanes at a time; a value that is not a number is passed over.
float rowTop(const float* in, std::size_t width) {
    constexpr float kNone = -std::numeric_limits<float>::infinity();
    Four::F top = Four::F{} + kNone;
    std::size_t v = 0;
    for (; v + 4 <= width; v += 4) {
        Four::F x;
        std::memcpy(&x, in + v, sizeof x);
#if defined(__SSE2__)
        top = (Four::F)_mm_max_ps((__m128)x, (__m128)top);  // x where it is above top, in one step
#else
        const Four::I higher = x > top;
        top = (Four::F)(((Four::I)x & higher) | ((Four::I)top & ~higher));
#endif
    }
    float m = std::max({top[0], top[1], top[2], top[3]});
    for (; v < width; ++v)
        if (in[v] > m) m = in[v];
    return m;
}

// Adds e^(x - m) of the row's values from `v` on, N at a time while N are left, to the four lanes
// of `terms`, in the row's order.
template <std::size_t N>
[[gnu::always_inline]] inline void addExponentials(const float* in, std::size_t& v, std::size_t width,
                                                   float m, Four::F& terms) {
    for (; v + N <= width; v += N) {
        typename Lanes<N>::F x;
        std::memcpy(&x, in + v, sizeof x);
        x = x - m;
        expOfNonPositive<Lanes<N>>(x);
        if constexpr (N == 8)
            terms =
                terms + __builtin_shufflevector(x, x, 0, 1, 2, 3) + __builtin_shufflevector(x, x, 4, 5, 6, 7);
        else
            terms = terms + x;
    }
}

// Writes the row's values from `v` on, N at a time while N are left, each less the top in single
// precision, less the log of the sum in double.
template <std::size_t N>
[[gnu::always_inline]] inline void writeLessLogSum(const float* in, float* out, std::size_t& v,
                                                   std::size_t width, float m, double logSum) {
    for (; v + N <= width; v += N) {
        typename Lanes<N>::F x;
        std::memcpy(&x, in + v, sizeof x);
        x = __builtin_convertvector(__builtin_convertvector(x - m, typename Lanes<N>::D) - logSum,
                                    typename Lanes<N>::F);
        std::memcpy(out + v, &x, sizeof x);
    }
}

// One row's log-softmax from `in` into `out`, which may be the same row: every value is read
// before it is written. N at a time, then four, then one by one.
template <std::size_t N>
[[gnu::always_inline]] inline void logSoftmaxRowOf(const float* in, float* out, std::size_t width) {
    const float m = rowTop(in, width);
    Four::F terms{};
    std::size_t v = 0;
    addExponentials<N>(in, v, width, m, terms);
    if constexpr (N > 4) addExponentials<4>(in, v, width, m, terms);
    double sum = static_cast<double>(terms[0]) + terms[1] + terms[2] + terms[3];
    for (; v < width; ++v) sum += static_cast<double>(std::exp(in[v] - m));
    const double logSum = std::log(sum);
    v = 0;
    writeLessLogSum<N>(in, out, v, width, m, logSum);
    if constexpr (N > 4) writeLessLogSum<4>(in, out, v, width, m, logSum);
    for (; v < width; ++v) out[v] = static_cast<float>(static_cast<double>(in[v] - m) - logSum);
}

void logSoftmaxRow(const float* in, float* out, std::size_t width) {
    logSoftmaxRowOf<4>(in, out, width);
}

using RowSoftmax = void (*)(const float*, float*, std::size_t);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight at a time where the processor has AVX2: every value the same to the bit.
[[gnu::target("avx2")]] void logSoftmaxRowEight(const float* in, float* out, std::size_t width) {
    logSoftmaxRowOf<8>(in, out, width);
}

// The widest way of working out a row this processor has.
RowSoftmax rowSoftmax() {
    static const RowSoftmax chosen = __builtin_cpu_supports("avx2") ? logSoftmaxRowEight : logSoftmaxRow;
    return chosen;
}
#else
RowSoftmax rowSoftmax() {
    return logSoftmaxRow;
}
#endif

}  // namespace

LogProbRows logSoftmaxRowwise(const LogitsBuffer& logits) {
    const auto frames = static_cast<std::size_t>(logits.frameCount());
    const auto width = static_cast<std::size_t>(logits.vocabSize());
    const std::vector<float>& values = logits.values();
    LogProbRows out(frames * width);
    const RowSoftmax row = rowSoftmax();
    for (std::size_t t = 0; t < frames; ++t) row(values.data() + t * width, out.data() + t * width, width);
    return out;
}

void logSoftmaxRowsInPlace(std::span<float> values, std::size_t width, std::size_t from, std::size_t to) {
    const RowSoftmax row = rowSoftmax();
    for (std::size_t t = from; t < to; ++t) row(values.data() + t * width, values.data() + t * width, width);
}

}  // namespace tarvello::engine
