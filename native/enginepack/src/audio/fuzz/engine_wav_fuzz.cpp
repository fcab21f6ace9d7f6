// Any bytes as an audio file for the engine's loading path: the header checks, the
// decoding with its length limit and the resampling to 16 kHz. A clear AudioPrepError or
// samples, never a crash, hang or allocation the header alone decides.

#include <cstddef>
#include <cstdint>

#include "audio/audio_file_reader.hpp"
#include "audio/audio_prep_error.hpp"
#include "audio/resampling.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::engine;
    const auto path = tarvello::testing::fuzzInputFile(data, size, "take.wav");
    try {
        const auto audio = AudioPrep::readMonoFloat32(path);
        (void)AudioPrep::resampleIfNeeded(audio.samples, audio.sampleRate, 16000);
    } catch (const AudioPrep::AudioPrepError&) {
    }
    return 0;
}
