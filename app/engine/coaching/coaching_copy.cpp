#include "engine/coaching/coaching_copy.hpp"

#include "data/phoneme_families.hpp"

#include <array>
#include <utility>

namespace tarvello::app {

namespace {

struct PatternNameRow {
    const char* phone;
    const char* name;
};

// Quotation marks inside a name are part of it.
constexpr std::array kPatternNameRows = {
    PatternNameRow{"y", "Front rounded vowels"},  PatternNameRow{"ø", "Front rounded vowels"},
    PatternNameRow{"œ", "Front rounded vowels"},  PatternNameRow{"ɥ", "The rounded \"w\" glide"},
    PatternNameRow{"ɛ\u0303", "Nasal vowels"},    PatternNameRow{"ɑ\u0303", "Nasal vowels"},
    PatternNameRow{"ɔ\u0303", "Nasal vowels"},    PatternNameRow{"œ\u0303", "Nasal vowels"},
    PatternNameRow{"ɲ", "The soft \"gn\" sound"}, PatternNameRow{"θ", "The \"th\" sounds"},
    PatternNameRow{"ð", "The \"th\" sounds"},     PatternNameRow{"æ", "The \"a\" in \"cat\""},
    PatternNameRow{"ɪ", "Short and long \"i\""},  PatternNameRow{"i", "Short and long \"i\""},
    PatternNameRow{"ʊ", "Short and long \"oo\""}, PatternNameRow{"u", "Short and long \"oo\""},
    PatternNameRow{"ɛ", "The open \"e\""},        PatternNameRow{"ŋ", "The \"ng\" sound"},
    PatternNameRow{"w", "The \"w\" sound"},       PatternNameRow{"ɹ", "The \"r\" sound"},
    PatternNameRow{"r", "The \"r\" sound"},       PatternNameRow{"ʁ", "The \"r\" sound"},
    PatternNameRow{"h", "The \"h\" sound"},       PatternNameRow{"ɝ", "R-coloured vowels"},
    PatternNameRow{"ɚ", "R-coloured vowels"},     PatternNameRow{"s", "Hissing sounds"},
    PatternNameRow{"z", "Hissing sounds"},        PatternNameRow{"ʃ", "Hissing sounds"},
    PatternNameRow{"ʒ", "Hissing sounds"},        PatternNameRow{"tʃ", "Hissing sounds"},
    PatternNameRow{"dʒ", "Hissing sounds"},       PatternNameRow{"t", "Final consonants"},
    PatternNameRow{"d", "Final consonants"},      PatternNameRow{"k", "Final consonants"},
    PatternNameRow{"g", "Final consonants"},  // the Latin letter, not the IPA ɡ
};

QString patternFamilyFallback(PhonemeFamily family) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return QStringLiteral("Dental fricatives");
        case PhonemeFamily::sibilants:
            return QStringLiteral("Sibilants");
        case PhonemeFamily::rRhoticVowels:
            return QStringLiteral("R & rhotic vowels");
        case PhonemeFamily::vowelLength:
            return QStringLiteral("Vowel length");
        case PhonemeFamily::finalConsonants:
            return QStringLiteral("Final consonants");
        case PhonemeFamily::paceFiller:
            return QStringLiteral("Pace & filler");
        case PhonemeFamily::other:
            break;
    }
    return QStringLiteral("A tricky sound");
}

}  // namespace

QString CoachingCopy::patternName(const QString& phone) {
    for (const PatternNameRow& row : kPatternNameRows)
        if (phone == QString::fromUtf8(row.phone)) return QString::fromUtf8(row.name);
    return patternFamilyFallback(PhonemeFamilies::familyFor(phone));
}

}  // namespace tarvello::app
