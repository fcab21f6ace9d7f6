#pragma once
// Standard base64 (RFC 4648, "+/" alphabet, "=" padding, no line breaks): the form in
// which the engine and its sidecars pass audio and logits inside JSON lines.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::common {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: a length that is a multiple of 4, alphabet characters only, "=" only as the last
// one or two characters, and zero bits where a pad leaves them unused (the one canonical
// spelling of the bytes). Anything else (spaces, line breaks, the URL-safe alphabet) gives none.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace tarvello::common
