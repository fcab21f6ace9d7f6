// Any JSON text as the engine's free-form JSON value (sidecar replies and banners,
// debug maps): an AnyCodableError or a value that writes and compares without fault.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/any_codable.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarvello::engine::AnyCodable;
    const auto json = nlohmann::json::parse(tarvello::testing::fuzzText(data, size), nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        const AnyCodable value = AnyCodable::fromJson(json);
        (void)value.toJson().dump();
        (void)std::hash<AnyCodable>{}(value);
        (void)(value == AnyCodable::fromJson(json));
        (void)value.arrayValue();
        (void)value.objectValue();
    } catch (const tarvello::engine::AnyCodableError&) {
    }
    return 0;
}
