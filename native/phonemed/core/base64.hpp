#pragma once
// Standard base64 with "=" padding. Decoding is strict: any character outside the alphabet (line breaks and
// spaces included), a bad length or misplaced padding makes the text invalid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::phonemed {

std::string base64Encode(const uint8_t* data, std::size_t size);
std::optional<std::vector<uint8_t>> base64DecodeStrict(std::string_view text);

}  // namespace tarvello::phonemed
