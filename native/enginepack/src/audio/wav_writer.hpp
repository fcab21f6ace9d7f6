#pragma once
// 16-bit PCM mono WAV files with the plain 44-byte header.
#include <filesystem>
#include <string>
#include <vector>

namespace tarvello::engine::AudioPrep {

// The file's bytes: header, then each sample as round(clamp(x, -1, 1) * 32767)
// (halves away from zero). NaN, which has no level, becomes 0.
std::string pcm16WavBytes(const std::vector<float>& samples, int sampleRate);

// Creates or atomically replaces the file at `to`. Throws
// std::filesystem::filesystem_error; a failed write leaves an earlier file intact.
void writePcm16Wav(const std::vector<float>& samples, int sampleRate, const std::filesystem::path& to);

}  // namespace tarvello::engine::AudioPrep
