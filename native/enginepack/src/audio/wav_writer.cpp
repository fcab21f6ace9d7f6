#include "audio/wav_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/atomic_file.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

std::int16_t toPcm16(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 1.0f) return 32767;
    return static_cast<std::int16_t>(std::lround(std::max(x, -1.0f) * 32767.0f));
}

}  // namespace

std::string pcm16WavBytes(const std::vector<float>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    putU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, 1);
    putU32(out, rate);
    putU32(out, rate * 2);
    putU16(out, 2);
    putU16(out, 16);
    out += "data";
    putU32(out, dataBytes);
    for (float x : samples) putU16(out, static_cast<std::uint16_t>(toPcm16(x)));
    return out;
}

void writePcm16Wav(const std::vector<float>& samples, int sampleRate, const std::filesystem::path& to) {
    audio_files::writeFileAtomically(to, pcm16WavBytes(samples, sampleRate));
}

}  // namespace tarvello::engine::AudioPrep
