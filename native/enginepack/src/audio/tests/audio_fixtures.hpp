#pragma once
// Generated audio for the tests and benchmarks: files written with libsndfile
// into a private temporary folder, tones and noise.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvello::engine::testing {

// A fresh folder under the system temp directory, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Interleaved frames written with libsndfile; format is an SF_FORMAT_* value
// (default 16-bit PCM WAV). Throws std::runtime_error when it cannot be written.
void writeAudioFile(const std::filesystem::path& path, const std::vector<float>& interleaved, int sampleRate,
                    int channels, int format = 0);

std::vector<float> sine(double hz, double seconds, int sampleRate, float amplitude);
// Uniform white noise of the given RMS, reproducible from its seed.
std::vector<float> noise(std::size_t count, float rms, std::uint32_t seed);
// Sum of two equal-length signals.
std::vector<float> mix(const std::vector<float>& a, const std::vector<float>& b);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_;
};

}  // namespace tarvello::engine::testing
