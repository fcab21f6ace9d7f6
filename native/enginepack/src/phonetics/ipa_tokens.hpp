#pragma once
// The one tokeniser of IPA text and the marks every comparison ignores.
// An IPA text is phoneme tokens separated by white space; stress (ˈ ˌ),
// length (ː ˑ) and hyphen marks never influence a comparison.

#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

// The text without the stress, length and hyphen characters (a combining mark
// belongs to its letter's character and is never removed).
std::string stripCompareMarks(std::string_view text);

// The tokens between runs of White_Space characters, in order; never an empty token.
std::vector<std::string> tokenizeIPA(std::string_view ipa);

// The comparison form of one written or recognised word: its first run of
// letters and apostrophes (' and ’), lower-cased; empty when it has none.
std::string normalizeWord(std::string_view word);

// Whether `character` (one extended grapheme cluster) is a stress, length or hyphen mark.
bool isCompareMark(std::string_view character);

}  // namespace tarvello::engine
