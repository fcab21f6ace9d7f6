/*
 * Builds test signals in memory, writes them to audio files, and runs a call under a time limit in
 * a child process. The noise and speech generators draw from an engine seeded by the caller, so
 * equal arguments give an equal signal within one build. speechLikeTake puts its faint background
 * under the voice by way of noise and mix.
 */
#include "audio_fixtures.hpp"

#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace tarvello::engine::testing {
namespace fs = std::filesystem;

void writeAudioFile(const fs::path& path, const std::vector<float>& interleaved, int sampleRate, int channels,
                    int format) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format != 0 ? format : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error(std::string("sf_open for writing: ") + sf_strerror(nullptr));
    // Counted in frames, not samples: 6 samples in 2 channels are 3 frames. The check after the
    // write compares in the same unit.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write of " + path.string());
}

std::vector<float> sine(double hz, double seconds, int sampleRate, float amplitude) {
    const auto count = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = amplitude * static_cast<float>(
                                 std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate));
    }
    return out;
}

std::vector<float> noise(std::size_t count, float rms, std::uint32_t seed) {
    std::mt19937 generator(seed);
    // Uniform on [-a, a] has RMS a / sqrt(3).
    std::uniform_real_distribution<float> uniform(-rms * std::sqrt(3.0f), rms * std::sqrt(3.0f));
    std::vector<float> out(count);
    for (float& v : out) v = uniform(generator);
    return out;
}

std::vector<float> mix(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size());
    // The result has the length of a: a shorter b counts as silence at its end, and a longer one
    // is cut.
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] + (i < b.size() ? b[i] : 0.0f);
    return out;
}

// The body runs in a copy of the process, so what it changes in memory does not reach the caller.
// An exception still counts as returning; death by a signal or a non-zero exit does not.
bool returnsWithin(int seconds, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            body();
        } catch (...) {
        }
        ::_exit(0);
    }
    // One poll about every 10 ms, so a limit of 2 seconds allows 200 of them.
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

std::vector<float> speechLikeTake(double seconds, int sampleRate, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    std::size_t i = 0;
    double phase = 0;
    while (i < out.size()) {
        // A syllable of 120-320 ms gliding between two pitches, then a pause of up to 150 ms.
        const auto syllable = static_cast<std::size_t>((0.12 + 0.2 * uniform(generator)) * sampleRate);
        const double from = 90 + 170 * uniform(generator), to = 90 + 170 * uniform(generator);
        for (std::size_t s = 0; s < syllable && i < out.size(); ++s, ++i) {
            const double t = static_cast<double>(s) / static_cast<double>(syllable);
            // Summing the phase step by step keeps the wave unbroken while the pitch moves.
            phase += 2 * std::numbers::pi * (from + (to - from) * t) / sampleRate;
            // Zero at the start and close to zero at the end, so a syllable fades in and out
            // without a click. The harmonics add up to at most 1.75, which holds the voice within
            // 0.3 * 1.75 = 0.525.
            const double envelope = std::sin(std::numbers::pi * t);
            out[i] = static_cast<float>(
                0.3 * envelope * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase)));
        }
        const auto pause = static_cast<std::size_t>(0.15 * uniform(generator) * sampleRate);
        // Limited to what is left, so i never passes the end; the skipped samples keep their
        // zeros.
        i += std::min(pause, out.size() - i);
    }
    // The next seed gives the background its own random sequence, apart from the one that shaped
    // the syllables.
    return mix(out, noise(out.size(), 0.004f, seed + 1));
}

}  // namespace tarvello::engine::testing
