#pragma once

// Broad IPA of one pinyin syllable with Chao tone letters. Pure function.

#include <QString>

namespace tarvello::mandarin {

// The syllable (toneless pinyin, any case, "v" for "ü") and tone 0–4 (0 adds no tone
// letters); an empty text when the syllable is not one the tables know.
QString mandarinSyllableIpa(const QString& syllable, int tone);

// "˥", "˧˥", "˨˩˦", "˥˩"; empty for the neutral tone and anything else.
QString mandarinToneLetters(int tone);

}  // namespace tarvello::mandarin
