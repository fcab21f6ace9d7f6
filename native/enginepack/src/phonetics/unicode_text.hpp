#pragma once
// The Unicode rules the phonetic code shares, through ICU: lower-casing,
// canonical equivalence, White_Space splitting and character classes.
// Texts are UTF-8 std::strings; code points are char32_t.

#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine::unicode {

// Full Unicode lower-case mapping (root locale).
std::string toLower(std::string_view text);

// NFC form; two texts are canonically equivalent when their NFC forms are equal.
std::string nfc(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);

// Removes leading and trailing code points with the White_Space property
// (spaces, tabs, line breaks, no-break space ...).
std::string trimWhiteSpace(std::string_view text);

// Pieces between runs of White_Space code points; no empty piece.
std::vector<std::string> splitWhiteSpace(std::string_view text);

// Decodes UTF-8 into code points (ill-formed bytes become U+FFFD).
std::u32string toCodePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view points);
void appendUtf8(std::string& out, char32_t point);

// Extended grapheme clusters ("characters"), in order.
std::vector<std::string> graphemeClusters(std::string_view text);

bool isWhiteSpace(char32_t c);      // White_Space property
bool isAlphabetic(char32_t c);      // Alphabetic property
bool isLetter(char32_t c);          // general category L*
bool isMark(char32_t c);            // general category M*
bool isDigit(char32_t c);           // general category Nd
bool isPunctuation(char32_t c);     // general category P*
bool isSpaceSeparator(char32_t c);  // general category Zs

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace tarvello::engine::unicode
