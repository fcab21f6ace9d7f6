// Any text as the coaching records (--generate-coaching-json input): a WireCodingError
// or records that write again.

#include <cstddef>
#include <cstdint>

#include "coaching/coaching_wire_codec.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::engine;
    const std::string text = tarvello::testing::fuzzText(data, size);
    try {
        (void)CoachingWireCodec::encodeEvidence(CoachingWireCodec::decodeEvidence(text));
    } catch (const WireCodingError&) {
    }
    try {
        (void)CoachingWireCodec::encodeContent(CoachingWireCodec::decodeContent(text));
    } catch (const WireCodingError&) {
    }
    return 0;
}
