/*
 * Decodes an audio file block by block, mixes each frame down to one channel as it arrives, and
 * resamples the result in a single pass if the rate differs from the recogniser's. The duration
 * limit is applied twice: to the length the header claims, then to the frames that really decode.
 * Libsndfile, libsoxr and limit failures all surface as AudioReadError.
 */
#include "engine/audio_input.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarvello::asrd {

std::vector<float> readAudio16kMono(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw AudioReadError("cannot read audio file " + path.string() + ": " + sf_strerror(nullptr));
    }
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels <= 0 || info.samplerate <= 0) {
        throw AudioReadError("audio file " + path.string() + " has no channels or no sample rate");
    }
    // The product is taken in 64 bits, since 600 times a large claimed rate can overflow an int.
    // At 48000 Hz the limit is 28,800,000 frames.
    const std::int64_t maxFrames = std::int64_t{kMaxAudioSeconds} * info.samplerate;
    const auto tooLong = [&] {
        return AudioReadError("audio file " + path.string() + " is longer than the limit of " +
                              std::to_string(kMaxAudioSeconds) + " s");
    };
    if (info.frames > maxFrames) throw tooLong();
    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> mono;
    // The header's length is only a hint: the reservation is capped and the output
    // grows only with frames actually decoded.
    mono.reserve(static_cast<size_t>(std::clamp<sf_count_t>(info.frames, 0, sf_count_t{1} << 22)));
    std::vector<float> chunk(4096 * channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0) break;
        if (static_cast<std::int64_t>(mono.size()) + got > maxFrames) throw tooLong();
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0.0f;
            for (size_t c = 0; c < channels; ++c) sum += chunk[static_cast<size_t>(f) * channels + c];
            mono.push_back(sum / static_cast<float>(channels));
        }
    }
    // A read count of 0 means either the end of the file or a decoding error, so the error state
    // is what tells a complete take from one cut short.
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        throw AudioReadError("cannot read audio file " + path.string() + ": " + sf_strerror(file));
    }
    if (info.samplerate == kRecognitionSampleRate || mono.empty()) return mono;

    const double ratio = double(kRecognitionSampleRate) / double(info.samplerate);
    // The 16 extra slots leave room for rounding: 48000 samples at 48 kHz get 16000 + 16. The
    // resize below drops whatever soxr did not fill.
    std::vector<float> out(static_cast<size_t>(double(mono.size()) * ratio) + 16);
    size_t written = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_error_t err =
        soxr_oneshot(info.samplerate, kRecognitionSampleRate, 1, mono.data(), mono.size(), nullptr,
                     out.data(), out.size(), &written, &io, &quality, nullptr);
    if (err != nullptr) throw AudioReadError("cannot resample " + path.string() + ": " + err);
    out.resize(written);
    return out;
}

}  // namespace tarvello::asrd
