#pragma once
// One recorded take on disk becomes the audio every later analysis step works
// on: mono 16 kHz, optionally high-passed and denoised, normalised for the
// phoneme recogniser, with the untouched signal, the source's facts, a label of
// the preprocessing applied and the recording-quality verdict.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_file_reader.hpp"
#include "audio/audio_prep_error.hpp"
#include "wire/analysis_result.hpp"

namespace tarvello::engine::AudioPrep {

inline constexpr int targetSampleRate = 16000;

struct PreparedAudio {
    std::vector<float> samples;  // high-passed, denoised (if either ran), zero mean, unit variance
    int sampleRate = targetSampleRate;
    std::vector<float> rawSamples;  // straight after resampling; empty unless kept
    float mean = 0;                 // of the signal that was normalised
    float variance = 0;             // population variance of that signal, without the epsilon
    int sourceSampleRate = 0;
    int sourceChannels = 0;
    std::int64_t sourceFrames = 0;      // mono frames read, at the source rate
    std::optional<double> highPassHz;   // the requested cut-off, when > 0
    std::string preprocessingVersion;   // "raw", "hp80", "hp80.spectral", ...
    RecordingQuality recordingQuality;  // judged on rawSamples
    bool operator==(const PreparedAudio&) const = default;
};

struct Normalized {
    std::vector<float> normalized;
    float mean = 0;
    float variance = 0;
};

struct PreviewAudio {
    std::vector<float> samples;
    int sampleRate = targetSampleRate;
};

// Whether PreparedAudio::rawSamples holds the take as read. An analysis that never
// looks at it lets it go: the take is then filtered over itself, held once.
enum class RawSamples { kept, dropped };

// Throws AudioPrepError: fileMissing, readFailed (see readMonoFloat32), emptyAudio.
// Only denoise level 2 runs spectral subtraction; levels differ otherwise only by
// the high-pass their caller passes.
PreparedAudio prepare(const std::filesystem::path& audioPath, std::optional<double> highPassHz,
                      int denoiseLevel, RawSamples raw = RawSamples::kept);

// The steps of prepare up to and including denoising, without normalisation.
PreviewAudio denoisedPreview(const std::filesystem::path& audioPath, std::optional<double> highPassHz,
                             int denoiseLevel);

// (x - mean) / sqrt(variance + 1e-7) in single precision; sums in double.
Normalized wav2vec2Normalize(std::vector<float> samples);

// "raw" without a positive cut-off; else "hp" + the rounded cut-off, plus
// ".spectral" when level >= 2 and spectral subtraction ran.
std::string preprocessingVersion(std::optional<double> highPassHz, int denoiseLevel, bool spectralApplied);

}  // namespace tarvello::engine::AudioPrep
