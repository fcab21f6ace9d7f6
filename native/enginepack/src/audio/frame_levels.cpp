#include "audio/frame_levels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>

#include "audio/frame_timing.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

// A minute of 40 ms windows at a 20 ms hop at 16 kHz.
constexpr std::size_t kHalvesFromProducts = std::size_t{1} << 21;

}  // namespace

std::size_t rmsFrameCount(std::size_t sampleCount, int sampleRate, int windowMs, int hopMs) {
    if (sampleCount == 0 || sampleRate <= 0) return 0;
    const std::size_t hop = samplesForMs(sampleRate, hopMs);
    const std::size_t window = samplesForMs(sampleRate, windowMs);
    return sampleCount < window ? 0 : 1 + (sampleCount - window) / hop;
}

std::vector<float> rmsFrames(std::span<const float> samples, int sampleRate, int windowMs, int hopMs) {
    const std::size_t frames = rmsFrameCount(samples.size(), sampleRate, windowMs, hopMs);
    if (frames == 0) return {};
    const std::size_t hop = samplesForMs(sampleRate, hopMs);
    const std::size_t window = samplesForMs(sampleRate, windowMs);
    std::vector<float> levels(frames);
    const auto levelOf = [&](double sum) {
        return static_cast<float>(std::sqrt(sum / static_cast<double>(window)));
    };
    const auto level = [&](std::size_t from, std::size_t to) {
        std::size_t j = from;
        // Four frames at once, each summed in its own order: four chains of additions side
        // by side where one alone waits on each addition.
        constexpr std::size_t together = 4;
        for (; j + together <= to; j += together) {
            std::array<double, together> sums{};
            for (std::size_t i = 0; i < window; ++i)
                for (std::size_t f = 0; f < together; ++f) {
                    const float x = samples[(j + f) * hop + i];
                    sums[f] += static_cast<double>(x) * x;
                }
            for (std::size_t f = 0; f < together; ++f) levels[j + f] = levelOf(sums[f]);
        }
        for (; j < to; ++j) {
            double sum = 0;
            for (std::size_t i = j * hop; i < j * hop + window; ++i)
                sum += static_cast<double>(samples[i]) * samples[i];
            levels[j] = levelOf(sum);
        }
    };
    // Frames are summed each on its own: a long take's in two halves at once.
    if (frames * window < kHalvesFromProducts) {
        level(0, frames);
    } else {
        auto later = std::async(std::launch::async, level, frames / 2, frames);
        level(0, frames / 2);
        later.get();
    }
    return levels;
}

std::optional<float> median(std::vector<float> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return values[mid];
    return (values[mid - 1] + values[mid]) * 0.5f;
}

}  // namespace tarvello::engine::AudioPrep
