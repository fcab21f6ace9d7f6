#pragma once
// Decoding audio files (WAV, AIFF, FLAC, Ogg, MP3: whatever libsndfile reads)
// into mono float samples at the file's own rate.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tarvello::engine::AudioPrep {

struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 0;
};

// An open audio file whose header has been checked for a rate of at least 1 Hz
// and at least one channel; the constructor throws AudioPrepError::readFailed
// otherwise, or when the file cannot be opened. The claimed length is left to
// the caller to judge.
class AudioFileReader {
  public:
    explicit AudioFileReader(const std::filesystem::path& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // The length the header claims, in frames; files come from outside, so this
    // is a claim, never an allocation size beyond what the file's bytes could hold.
    std::int64_t claimedFrames() const { return claimedFrames_; }
    double claimedSeconds() const { return static_cast<double>(claimedFrames_) / sampleRate_; }

    // Reads the rest of the file in blocks, mixing channels to mono (sum in channel
    // order times the single-precision 1/C). Fails with readFailed once more than
    // maxSeconds of audio arrive, whatever the header claimed.
    MonoAudio readMono(int maxSeconds);

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t claimedFrames_ = 0;
    std::int64_t fileBytes_ = 0;
};

// Decodes the file to mono at its own rate. readFailed when it cannot be opened
// or decoded, when its rate is below 1 Hz, or when it claims or holds more than
// kMaxAudioSeconds of audio (nothing of that size is allocated).
MonoAudio readMonoFloat32(const std::filesystem::path& audioPath);

}  // namespace tarvello::engine::AudioPrep
