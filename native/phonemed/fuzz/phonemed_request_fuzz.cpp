// Any line as a phonemed request, read as the daemon reads it before inference: a
// DecodeError or a request whose audio payload decodes or fails cleanly.

#include <cstddef>
#include <cstdint>

#include "common/base64.hpp"
#include "core/records.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::phonemed;
    DaemonRequest request;
    try {
        request = decodeRequest(tarvello::testing::fuzzText(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    if (request.input_values_b64) (void)tarvello::common::base64Decode(*request.input_values_b64);
    (void)encodeLine(DaemonErrorOut{request.req_id, {"BAD_REQUEST", "fuzz"}});
    return 0;
}
