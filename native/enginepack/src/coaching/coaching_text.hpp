#pragma once
// The Unicode rules the language-model features share, through ICU. Texts are
// UTF-8; ill-formed bytes read as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine::coaching_text {

// Leading and trailing White_Space code points (spaces, tabs, line breaks,
// no-break space ...) removed.
std::string trimWhiteSpace(std::string_view text);

// Full Unicode lower-case mapping (root locale).
std::string toLower(std::string_view text);

// NFC; two texts are canonically equivalent when their NFC forms are equal.
std::string nfc(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);

bool isValidUtf8(std::string_view bytes);

std::u32string toCodePoints(std::string_view text);
void appendUtf8(std::string& out, char32_t point);

// Extended grapheme clusters ("characters"), in order.
std::vector<std::string> graphemeClusters(std::string_view text);

// Character classes of a grapheme cluster, judged by its first code point.
bool isLetter(std::string_view character);  // general category L*
bool isNumber(std::string_view character);  // general category N*

}  // namespace tarvello::engine::coaching_text
