// Any line as a sidecar's reply or ready banner, read as the engine reads them: a
// DaemonError or a reply, never a crash or an out-of-bounds read of the payloads.

#include <cstddef>
#include <cstdint>

#include "service/asrd_daemon.hpp"
#include "service/phonemed_daemon.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::engine;
    // As the sidecar reader parses a line: anything but an object is no reply.
    const auto reply = nlohmann::json::parse(tarvello::testing::fuzzText(data, size), nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return 0;
    (void)PhonemedDaemon::payloadFromBanner(reply);
    (void)AsrdDaemon::transcriptionFromReply(reply);
    try {
        (void)PhonemedDaemon::responseFromReply(reply);
    } catch (const DaemonError&) {
    }
    return 0;
}
