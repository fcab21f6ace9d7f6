#include "core/audio_peak.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvello::asrd {

float audioPeakNormalized(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return 1.0f;
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.frames <= 0) return 0.0f;
    if (info.channels <= 0) return 0.0f;
    // Integer formats read as floats in [-1, 1]; float files keep their own scale.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    constexpr sf_count_t kChunkFrames = 65536;
    std::vector<float> buffer(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(info.channels));
    float peak = 0.0f;
    sf_count_t remaining = info.frames;
    while (remaining > 0) {
        const sf_count_t want = std::min(remaining, kChunkFrames);
        const sf_count_t got = sf_readf_float(file, buffer.data(), want);
        if (got <= 0) return 1.0f;  // the header promised more than the file holds
        const size_t n = static_cast<size_t>(got) * static_cast<size_t>(info.channels);
        for (size_t i = 0; i < n; ++i) {
            const float a = std::fabs(buffer[i]);
            if (a > peak) peak = a;  // NaN compares false and never wins
        }
        remaining -= got;
    }
    return peak;
}

}  // namespace tarvello::asrd
