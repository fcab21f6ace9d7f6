/*
 * Mixes each buffer to mono floats, resamples it to 16 kHz, joins the pieces, stretches the whole
 * if asked and writes it as a WAV. `writeWav16k` drives the chain and `collectMonoSamples` picks
 * the sample type for `mixDown`. Layout errors and writer errors both surface as
 * `SynthesizerError`.
 */
#include "synthesis_system/system_voice_pcm.hpp"

#include <cmath>

#include "audio/pcm_edit.hpp"
#include "audio/time_stretch.hpp"
#include "audio/wav_writer.hpp"
#include "synthesis/neural_render_dispatch.hpp"
#include "synthesis_system/synthesizer_error.hpp"

namespace tarvello::engine::SystemVoicePcm {

namespace {

constexpr double kTargetRate = 16000;

template <typename T>
std::vector<float> mixDown(const std::vector<std::vector<T>>& data, const PcmBuffer& buffer, float scale) {
    const int64_t n = std::max(buffer.channels, 1);
    const int64_t frames = std::max<int64_t>(buffer.frameLength, 0);
    // With one channel both layouts are the same single list, so the flag no longer matters.
    const bool interleaved = buffer.interleaved || n == 1;
    // A buffer shorter than its header claims would be read past its end.
    const bool complete = interleaved
                              ? !data.empty() && static_cast<int64_t>(data[0].size()) >= frames * n
                              : static_cast<int64_t>(data.size()) >= n &&
                                    std::all_of(data.begin(), data.begin() + n, [&](const auto& channel) {
                                        return static_cast<int64_t>(channel.size()) >= frames;
                                    });
    if (!complete) throw SynthesizerError::writeFailed("PCM buffer holds fewer samples than its frames");
    std::vector<float> out(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int64_t j = 0; j < n; ++j) {
            // Interleaved stereo keeps frame 1 at indexes 2 and 3 of the one list; planar data
            // keeps it at index 1 of each channel's list.
            sum += static_cast<float>(interleaved ? data[0][i * n + j] : data[j][i]) * scale;
        }
        out[i] = sum / static_cast<float>(n);
    }
    return out;
}

}  // namespace

PcmBuffer monoInt16(std::vector<int16_t> samples, double sampleRate) {
    PcmBuffer buffer;
    buffer.sampleRate = sampleRate;
    // The length has to be taken before the samples are moved away below.
    buffer.frameLength = static_cast<int64_t>(samples.size());
    buffer.int16Data.push_back(std::move(samples));
    buffer.formatDescription = "1 ch, " + std::to_string(static_cast<int64_t>(sampleRate)) + " Hz, Int16";
    return buffer;
}

std::vector<float> collectMonoSamples(const PcmBuffer& buffer) {
    // Float data wins when both kinds are present. The test is for a missing list, not for missing
    // samples: a buffer from `monoInt16` with no samples yields an empty result and does not
    // throw.
    if (!buffer.floatData.empty()) return mixDown(buffer.floatData, buffer, 1.0f);
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    if (!buffer.int16Data.empty()) return mixDown(buffer.int16Data, buffer, 1.0f / 32768.0f);
    throw SynthesizerError::writeFailed("unsupported PCM buffer format " + buffer.formatDescription);
}

std::vector<float> collectMono16k(const std::vector<PcmBuffer>& buffers, double fallbackRate,
                                  double targetRate) {
    double frames = 0;
    for (const auto& buffer : buffers)
        frames += static_cast<double>(std::max<int64_t>(buffer.frameLength, 0));
    std::vector<float> out;
    // Only an estimate: buffers with a rate of their own may need more, and the vector then grows.
    // The lower bound of 1 avoids dividing by a zero fallback rate.
    out.reserve(static_cast<size_t>(targetRate * frames / std::max(fallbackRate, 1.0)) + 16);
    for (const auto& buffer : buffers) {
        const double rate = buffer.sampleRate > 0 ? buffer.sampleRate : fallbackRate;
        const auto piece = NeuralRenderDispatch::resampleLinear(collectMonoSamples(buffer), rate, targetRate);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

int64_t durationMs16k(size_t sampleCount) {
    return static_cast<int64_t>(std::round(static_cast<double>(sampleCount) / kTargetRate * 1000.0));
}

int64_t writeWav16k(const std::vector<PcmBuffer>& buffers, double sourceRate, const std::filesystem::path& to,
                    std::optional<float> stretch) {
    // Kept outside the try block, since its `writeFailed` errors would otherwise be caught and
    // given the message prefix a second time.
    auto samples = collectMono16k(buffers, sourceRate, kTargetRate);
    if (stretch && *stretch > 1.0001f) {
        const auto stretched = TimeStretch::wsola(samples, kTargetRate, *stretch);
        // An empty result from stretching or level matching leaves the unstretched samples in
        // place, and the returned duration then describes those.
        if (!stretched.empty()) {
            auto matched = PcmEdit::matchLevel(stretched, samples);
            if (!matched.empty()) samples = std::move(matched);
        }
    }
    try {
        AudioPrep::writePcm16Wav(samples, static_cast<int>(kTargetRate), to);
    } catch (const std::exception& error) {
        throw SynthesizerError::writeFailed(error.what());
    }
    return durationMs16k(samples.size());
}

}  // namespace tarvello::engine::SystemVoicePcm
