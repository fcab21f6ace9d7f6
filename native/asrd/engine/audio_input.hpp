#pragma once
// Reads an audio file into the 16 kHz mono float samples whisper.cpp expects.

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tarvello::asrd {

inline constexpr int kRecognitionSampleRate = 16000;
// The longest audio asrd decodes, in seconds: the engine's own limit, so a header that
// claims a tiny rate cannot make the decoded or resampled buffer grow without bound.
inline constexpr int kMaxAudioSeconds = 600;

struct AudioReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Any format libsndfile reads; channels are averaged, other rates resampled
// with libsoxr. Throws AudioReadError, also for audio longer than kMaxAudioSeconds
// (by its header or by what actually decodes).
std::vector<float> readAudio16kMono(const std::filesystem::path& path);

}  // namespace tarvello::asrd
