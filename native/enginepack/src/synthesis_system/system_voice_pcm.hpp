#pragma once
// Turning the synthesiser's PCM buffers into the 16 kHz mono WAV of a
// reference render, stretched to teaching pace when asked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::engine::SystemVoicePcm {

// One buffer as a synthesiser delivers it: float or 16-bit samples (or, for a
// layout neither reads, none), `channels` interleaved or one list per channel.
struct PcmBuffer {
    double sampleRate = 0;
    int channels = 1;
    bool interleaved = true;
    std::vector<std::vector<float>> floatData;    // one list when interleaved
    std::vector<std::vector<int16_t>> int16Data;  // one list when interleaved
    int64_t frameLength = 0;
    std::string formatDescription;  // for errors
};

// A mono 16-bit buffer at `sampleRate`.
PcmBuffer monoInt16(std::vector<int16_t> samples, double sampleRate);

// The frames' channel means; 16-bit samples divided by 32768. Throws
// SynthesizerError (writeFailed) for a buffer with neither kind of data or
// with less data than its frames and channels need.
std::vector<float> collectMonoSamples(const PcmBuffer& buffer);

// Every buffer resampled on its own to targetRate (fallbackRate for a buffer
// without a rate), then joined.
std::vector<float> collectMono16k(const std::vector<PcmBuffer>& buffers, double fallbackRate,
                                  double targetRate);

// Writes the 16 kHz WAV, stretched by `stretch` when above 1.0001 and
// level-matched to the unstretched audio; returns the duration in whole
// milliseconds. Throws SynthesizerError (writeFailed).
int64_t writeWav16k(const std::vector<PcmBuffer>& buffers, double sourceRate, const std::filesystem::path& to,
                    std::optional<float> stretch);

// round(count / 16000 * 1000), halves away from zero.
int64_t durationMs16k(size_t sampleCount);

}  // namespace tarvello::engine::SystemVoicePcm
