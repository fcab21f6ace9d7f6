// One engine step as a whole process, for timing side by side with reference
// tools (scripts/bench-compare):
//   tv_speed_tool pitch IN.wav              the pitch contour at a 20 ms hop
//   tv_speed_tool stretch IN.wav OUT.wav F  the WSOLA stretch by F
//   tv_speed_tool phonemize TEXT LANG       the engine's word IPAs of a text file
//   tv_speed_tool espeak-once TEXT LANG     eSpeak NG's own one pass over the same text
// Prints a one-line summary; exit status 2 on bad arguments, 1 on failure.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "audio/audio_file_reader.hpp"
#include "audio/f0_tracker.hpp"
#include "audio/time_stretch.hpp"
#include "audio/wav_writer.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/espeak_binding.hpp"
#include "phonetics/language_registry.hpp"

namespace {

using namespace tarvello::engine;

std::string readText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int pitch(const char* wav) {
    const auto audio = AudioPrep::readMonoFloat32(wav);
    const int hop = audio.sampleRate / 50;
    const int frames = hop > 0 ? static_cast<int>(audio.samples.size() / static_cast<std::size_t>(hop)) : 0;
    const auto contour = F0Tracker::f0Contour(audio.samples, audio.sampleRate, frames, 20);
    std::size_t voiced = 0;
    for (float f : contour) voiced += f > 0;
    std::printf("frames=%zu voiced=%zu\n", contour.size(), voiced);
    return 0;
}

int stretch(const char* in, const char* out, const char* factorText) {
    const float factor = std::stof(factorText);
    const auto audio = AudioPrep::readMonoFloat32(in);
    const auto stretched = TimeStretch::wsola(audio.samples, audio.sampleRate, factor);
    AudioPrep::writePcm16Wav(stretched, audio.sampleRate, out);
    std::printf("samples=%zu\n", stretched.size());
    return 0;
}

int phonemize(const char* textPath, const char* language) {
    std::size_t words = 0;
    std::istringstream lines(readText(textPath));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) words += Espeak::textToWordIpasOrThrow(line, language).size();
    std::printf("words=%zu\n", words);
    return 0;
}

// eSpeak NG's text-to-phonemes over each line once, the voice set once: the
// least any phonemiser built on it can do.
int espeakOnce(const char* textPath, const char* language) {
    EspeakBinding& binding = EspeakBinding::shared();
    std::size_t pieces = 0;
    std::istringstream lines(readText(textPath));
    binding.sync([&] {
        binding.ensureInitialized();
        binding.setVoice(LanguageRegistry::espeakVoice(language));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                pieces += binding.rawPhonemeChunks(line, kPhonemeModeIpaSpaced)
                              .value_or(std::vector<std::string>{})
                              .size();
    });
    std::printf("pieces=%zu\n", pieces);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "pitch" && argc == 3) return pitch(argv[2]);
        if (mode == "stretch" && argc == 5) return stretch(argv[2], argv[3], argv[4]);
        if (mode == "phonemize" && argc == 4) return phonemize(argv[2], argv[3]);
        if (mode == "espeak-once" && argc == 4) return espeakOnce(argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "tv_speed_tool " << mode << ": " << error.what() << "\n";
        return 1;
    }
    std::cerr << "usage: tv_speed_tool pitch IN.wav | stretch IN.wav OUT.wav FACTOR | phonemize TEXT LANG | "
                 "espeak-once TEXT LANG\n";
    return 2;
}
