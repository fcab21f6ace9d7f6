#pragma once
// The little Unicode asrd needs: UTF-8 decoding that keeps byte positions, and
// the white-space, letter/number and lower-case rules of the C.UTF-8 locale.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd {

struct CodePoint {
    char32_t value;  // U+FFFD for a byte that starts no valid sequence
    size_t offset;   // byte position in the text
    size_t length;   // bytes taken
};

std::vector<CodePoint> decodeUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);
std::string encodeUtf8(char32_t value);

bool isWhitespaceOrNewline(char32_t c);
bool isLetterOrNumber(char32_t c);
char32_t toLowerCase(char32_t c);
std::string toLowerCase(std::string_view text);

}  // namespace tarvello::asrd
