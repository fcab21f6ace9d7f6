#pragma once

// Counting and cleaning IPA texts the way every scorer compares them.

#include <string>

namespace tarvello::app {

// Code points that are not white space, stress or length marks, or combining diacritics (the
// tie bar included): "ˈt͡ʃɛː" has 3.
int countIpaPhonemes(const std::string& ipa);

// A language marker such as "(en)" or "(fr-FR)" that the phonemiser puts between words.
bool isIpaLanguageMarker(const std::string& token);
// The IPA without its language markers, pieces joined by single spaces.
std::string stripIpaLanguageMarkers(const std::string& ipa);

}  // namespace tarvello::app
