/*
 * Checks that a pattern derives its family from its phone alone, with phones that have no family
 * of their own falling to other.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/takes/pronunciation_patterns.hpp"

namespace tarvello::app {
namespace {

TEST(PronunciationPattern, FamilyFollowsTheMinedPhone) {
    struct Case {
        std::string phone;
        PhonemeFamily family;
    };
    // Multi-byte and two-symbol phones show the phone reaches the family table intact.
    const Case cases[] = {
        {"θ", PhonemeFamily::dentalFricatives},
        {"tʃ", PhonemeFamily::sibilants},
        {"ɝ", PhonemeFamily::rRhoticVowels},
        {"iː", PhonemeFamily::vowelLength},
        {"g", PhonemeFamily::finalConsonants},
        {"like", PhonemeFamily::paceFiller},
        {"ɡ", PhonemeFamily::other},
        {"", PhonemeFamily::other},
    };
    // The two g rows hold different characters: the ASCII letter belongs to finalConsonants, the
    // IPA letter U+0261 to other.
    for (const auto& c : cases) {
        PronunciationPattern p;
        p.phone = c.phone;
        EXPECT_EQ(p.family(), c.family) << c.phone;
    }
}

}  // namespace
}  // namespace tarvello::app
