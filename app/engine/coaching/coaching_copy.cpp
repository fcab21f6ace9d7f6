/*
 * Maps a phone to a pronunciation pattern, and the pattern to its localized name. patternOf looks
 * for the phone in a fixed table and, when no row matches, asks PhonemeFamilies for its family, so
 * a table row takes precedence over the family. patternKey and patternName both go through
 * patternOf, which keeps the key used for comparing and the name shown in agreement. Nothing is
 * cached or changed between calls.
 */
#include "engine/coaching/coaching_copy.hpp"

#include "data/phoneme_families.hpp"
#include "l10n/app_localizations.hpp"

#include <array>
#include <utility>

namespace tarvello::app {

namespace {

// A pattern's name by its key, so two phones share a pattern exactly when they share a key,
// whatever the interface language makes of the name.
enum class Pattern {
    // patternKey returns the position in this list, so inserting or reordering entries changes the
    // numbers: frontRoundedVowels is 0 and th is 4.
    frontRoundedVowels,
    roundedGlide,
    nasalVowels,
    softGn,
    th,
    catA,
    shortLongI,
    shortLongOo,
    openE,
    ng,
    w,
    r,
    h,
    rColouredVowels,
    hissing,
    finalConsonants,
    // No table row uses this entry or those after it; they are reached through familyPattern
    // alone, whereas finalConsonants above is reached both ways.
    dentalFricatives,
    sibilants,
    rRhoticVowels,
    vowelLength,
    paceFiller,
    tricky
};

struct PatternRow {
    const char* phone;
    Pattern pattern;
};

// Each phone appears once, so the order of rows does not affect the result. The nasal vowels are
// written as a base letter followed by the combining tilde U+0303, and a phone has to arrive in
// that same spelling to match. Affricates such as tʃ need rows of their own because the whole
// string is compared, not its first letter.
constexpr std::array kPatternRows = {
    PatternRow{"y", Pattern::frontRoundedVowels},
    PatternRow{"ø", Pattern::frontRoundedVowels},
    PatternRow{"œ", Pattern::frontRoundedVowels},
    PatternRow{"ɥ", Pattern::roundedGlide},
    PatternRow{"ɛ\u0303", Pattern::nasalVowels},
    PatternRow{"ɑ\u0303", Pattern::nasalVowels},
    PatternRow{"ɔ\u0303", Pattern::nasalVowels},
    PatternRow{"œ\u0303", Pattern::nasalVowels},
    PatternRow{"ɲ", Pattern::softGn},
    PatternRow{"θ", Pattern::th},
    PatternRow{"ð", Pattern::th},
    PatternRow{"æ", Pattern::catA},
    PatternRow{"ɪ", Pattern::shortLongI},
    PatternRow{"i", Pattern::shortLongI},
    PatternRow{"ʊ", Pattern::shortLongOo},
    PatternRow{"u", Pattern::shortLongOo},
    PatternRow{"ɛ", Pattern::openE},
    PatternRow{"ŋ", Pattern::ng},
    PatternRow{"w", Pattern::w},
    PatternRow{"ɹ", Pattern::r},
    PatternRow{"r", Pattern::r},
    PatternRow{"ʁ", Pattern::r},
    PatternRow{"h", Pattern::h},
    PatternRow{"ɝ", Pattern::rColouredVowels},
    PatternRow{"ɚ", Pattern::rColouredVowels},
    PatternRow{"s", Pattern::hissing},
    PatternRow{"z", Pattern::hissing},
    PatternRow{"ʃ", Pattern::hissing},
    PatternRow{"ʒ", Pattern::hissing},
    PatternRow{"tʃ", Pattern::hissing},
    PatternRow{"dʒ", Pattern::hissing},
    PatternRow{"t", Pattern::finalConsonants},
    PatternRow{"d", Pattern::finalConsonants},
    PatternRow{"k", Pattern::finalConsonants},
    PatternRow{"g", Pattern::finalConsonants},  // the Latin letter, not the IPA ɡ
};

// Used for phones without a table row. The switch has no default, so a compiler that warns about
// unhandled enum values can point out a newly added family; until it gets a case, such a family
// ends as tricky.
Pattern familyPattern(PhonemeFamily family) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return Pattern::dentalFricatives;
        case PhonemeFamily::sibilants:
            return Pattern::sibilants;
        case PhonemeFamily::rRhoticVowels:
            return Pattern::rRhoticVowels;
        case PhonemeFamily::vowelLength:
            return Pattern::vowelLength;
        case PhonemeFamily::finalConsonants:
            return Pattern::finalConsonants;
        case PhonemeFamily::paceFiller:
            return Pattern::paceFiller;
        case PhonemeFamily::other:
            break;
    }
    return Pattern::tricky;
}

// The comparison is exact, with no trimming, case folding or Unicode normalising. For example, "s"
// stops at its row and gives hissing without its family being asked, while a phone with a length
// mark added matches no row and goes to familyFor.
Pattern patternOf(const QString& phone) {
    for (const PatternRow& row : kPatternRows)
        if (phone == QString::fromUtf8(row.phone)) return row.pattern;
    return familyPattern(PhonemeFamilies::familyFor(phone));
}

}  // namespace

// Keys are meant for equality: "θ" and "ð" both give 4, while "æ" gives 5. Their order says
// nothing about difficulty or likeness.
int CoachingCopy::patternKey(const QString& phone) {
    return static_cast<int>(patternOf(phone));
}

// The text is fetched from t on each call, so the name follows whichever localization the caller
// passes. A new Pattern needs a case here, or it is shown under the tricky-sound name.
QString CoachingCopy::patternName(const AppLocalizations& t, const QString& phone) {
    switch (patternOf(phone)) {
        case Pattern::frontRoundedVowels:
            return t.patternFrontRoundedVowels();
        case Pattern::roundedGlide:
            return t.patternRoundedGlide();
        case Pattern::nasalVowels:
            return t.patternNasalVowels();
        case Pattern::softGn:
            return t.patternSoftGn();
        case Pattern::th:
            return t.patternTh();
        case Pattern::catA:
            return t.patternCatA();
        case Pattern::shortLongI:
            return t.patternShortLongI();
        case Pattern::shortLongOo:
            return t.patternShortLongOo();
        case Pattern::openE:
            return t.patternOpenE();
        case Pattern::ng:
            return t.patternNg();
        case Pattern::w:
            return t.patternW();
        case Pattern::r:
            return t.patternR();
        case Pattern::h:
            return t.patternH();
        case Pattern::rColouredVowels:
            return t.patternRColouredVowels();
        case Pattern::hissing:
            return t.patternHissing();
        // Shares the family's wording, since table phones such as "t" and phones of the
        // finalConsonants family land on this one entry.
        case Pattern::finalConsonants:
            return t.errorsFamilyFinalConsonants();
        case Pattern::dentalFricatives:
            return t.errorsFamilyDentalFricatives();
        case Pattern::sibilants:
            return t.errorsFamilySibilants();
        case Pattern::rRhoticVowels:
            return t.errorsFamilyRRhoticVowels();
        case Pattern::vowelLength:
            return t.errorsFamilyVowelLength();
        case Pattern::paceFiller:
            return t.errorsFamilyPaceFiller();
        case Pattern::tricky:
            break;
    }
    // Reached for tricky, and it also gives the function a return value on the path that leaves
    // the switch.
    return t.patternTrickySound();
}

}  // namespace tarvello::app
