#pragma once

// The key forms under which words and expected pronunciations are stored and looked up.

#include <string>

namespace tarvello::app {

// The punctuation a word may carry around it: white space aside, quotes, brackets, the
// sentence marks, apostrophes and the symbols of the keyboard row; not the hyphen.
bool isTokenPunctuation(char32_t c);

// The token lower-cased, without white space and the punctuation a word may carry around it
// (quotes, brackets, symbols); the hyphen, digits and letters stay.
std::string normalizeToken(const std::string& token);

// The expected IPA without tab, space, hyphen-minus, stress and length marks.
std::string normalizeExpectedIpa(const std::string& ipa);

}  // namespace tarvello::app
