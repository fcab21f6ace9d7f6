#pragma once
// The pure rules of target phonemisation: splitting a target text into words,
// the fixed readings of single letters, and the checks that decide whether a
// word's form in sentence context may replace its citation form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

// U+3400–4DBF, U+4E00–9FFF, U+F900–FAFF, U+20000–2EBEF.
bool isCjkIdeograph(char32_t c);
bool containsIdeograph(std::string_view text);

// Lower-cased white-space pieces with punctuation kept; every ideograph is a word
// of its own, and punctuation after an ideograph joins it.
std::vector<std::string> wordSplit(std::string_view text);

// The fixed IPA of a word that is a single letter in the language family (French "y" is "i").
std::optional<std::string> singleLetterIpa(std::string_view word, std::string_view family);

// eSpeak NG writes some runs of words in a sentence as one word ("of the" as "ʌvðə", "in the"),
// so its sentence output has fewer pieces than the text has words. The pieces one per word:
// each piece stands for one word or for up to three in a row, and a piece that stands for
// several is cut between them where the words' citation forms fit its tokens best. None when
// there are more pieces than words or fewer than a third of them.
std::optional<std::vector<std::string>> contextPiecesPerWord(const std::vector<std::string>& citationIpas,
                                                             const std::vector<std::string>& contextPieces,
                                                             const std::optional<std::string>& languageCode);

// Whether the context forms stay close enough to the citation forms, word by word and in total.
bool contextBoundariesMatch(const std::vector<std::string>& citationIpas,
                            const std::vector<std::string>& contextIpas,
                            const std::optional<std::string>& languageCode);

// Index of the first token with ˈ, else the first with ˌ, else -1.
int stressMarkedTokenIndex(std::string_view ipa);
std::string removeStressMarks(std::string_view ipa);

// eSpeak NG reads a word it takes for a loanword with another language's rules and marks the
// stretch "(en) … (fr)". The IPA without those markers, the other language's phones of the
// stretch (space-separated IPA) said as a speaker of the family's language says them: a sound
// the language lacks becomes its nearest own.
std::string withoutLanguageSwitches(std::string_view ipa, std::string_view family);
// The same for unseparated IPA: the markers only are dropped.
std::string withoutLanguageSwitchMarkers(std::string_view ipa);

}  // namespace tarvello::engine
