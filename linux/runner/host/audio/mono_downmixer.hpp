#pragma once
// Folds interleaved multi-channel float input to mono. Channels that have never
// carried a non-zero sample are left out of the average, so a second channel
// that stays silent does not halve the level of the first; once a channel has
// carried signal it is averaged in for the rest of the capture.
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvello::host {

class MonoDownmixer {
  public:
    // None for 1 channel or fewer, or more than 64.
    static std::optional<MonoDownmixer> make(int channelCount);

    // The mono samples of `frames` interleaved frames; empty for no frames. The
    // result points into a scratch buffer reused by the next call.
    const std::vector<float>& mono(const float* interleaved, std::size_t frames);

    int channelCount() const { return channelCount_; }
    std::uint64_t liveMask() const { return liveMask_; }

  private:
    explicit MonoDownmixer(int channelCount) : channelCount_(channelCount) {}
    int channelCount_;
    std::uint64_t liveMask_ = 0;
    std::vector<float> scratch_;
};

}  // namespace tarvello::host
