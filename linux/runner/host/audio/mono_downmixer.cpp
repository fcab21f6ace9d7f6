#include "host/audio/mono_downmixer.hpp"

#include <bit>

namespace tarvello::host {

std::optional<MonoDownmixer> MonoDownmixer::make(int channelCount) {
    if (channelCount <= 1 || channelCount > 64) return std::nullopt;
    return MonoDownmixer(channelCount);
}

const std::vector<float>& MonoDownmixer::mono(const float* interleaved, std::size_t frames) {
    if (scratch_.capacity() < frames) scratch_.reserve(std::max<std::size_t>(frames, 4096));
    scratch_.resize(frames);
    const auto stride = static_cast<std::size_t>(channelCount_);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = interleaved + i * stride;
        float sum = 0;
        for (std::size_t j = 0; j < stride; ++j) {
            // NaN counts as signal too: only an exact zero is silence.
            if (!(frame[j] == 0.0f)) liveMask_ |= std::uint64_t(1) << j;
            sum += frame[j];
        }
        scratch_[i] = sum;
    }
    const int live = std::popcount(liveMask_);
    if (live >= 2)
        for (float& s : scratch_) s /= float(live);
    return scratch_;
}

}  // namespace tarvello::host
