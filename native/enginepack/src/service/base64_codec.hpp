#pragma once
// Standard base64 with padding, no line breaks (through OpenSSL).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// Absent unless the text is whole base64: a length that is a multiple of 4,
// only alphabet characters, padding only at the end.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace tarvello::engine
