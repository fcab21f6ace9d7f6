// Any bytes as an audio file for asrd's 16 kHz mono reader: a clear AudioReadError
// or samples, never a crash or an allocation the header alone decides.

#include <cstddef>
#include <cstdint>

#include "engine/audio_input.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = tarvello::testing::fuzzInputFile(data, size, "take.wav");
    try {
        (void)tarvello::asrd::readAudio16kMono(path);
    } catch (const tarvello::asrd::AudioReadError&) {
    }
    return 0;
}
