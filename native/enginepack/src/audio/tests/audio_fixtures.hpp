#pragma once
// Generated audio for the tests and benchmarks: files written with libsndfile
// into a private temporary folder, tones and noise.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/test_support.hpp"

namespace tarvello::engine::testing {

using tarvello::testing::readFile;
using tarvello::testing::ScopedEnv;
using tarvello::testing::TempFolder;
using tarvello::testing::writeFile;

// Interleaved frames written with libsndfile; format is an SF_FORMAT_* value
// (default 16-bit PCM WAV). Throws std::runtime_error when it cannot be written.
void writeAudioFile(const std::filesystem::path& path, const std::vector<float>& interleaved, int sampleRate,
                    int channels, int format = 0);

std::vector<float> sine(double hz, double seconds, int sampleRate, float amplitude);
// Uniform white noise of the given RMS, reproducible from its seed.
std::vector<float> noise(std::size_t count, float rms, std::uint32_t seed);
// Voiced syllables of gliding pitch (90-260 Hz, three harmonics) between short
// pauses, over faint noise: speech enough for pitch and filters, from its seed.
std::vector<float> speechLikeTake(double seconds, int sampleRate, std::uint32_t seed);
// Sum of two equal-length signals.
std::vector<float> mix(const std::vector<float>& a, const std::vector<float>& b);

// Runs `body` in a forked child and whether it returned within `seconds`; a child still
// running then is killed, so a call that would hang fails the test instead of stalling it.
bool returnsWithin(int seconds, const std::function<void()>& body);

}  // namespace tarvello::engine::testing
