#include <gtest/gtest.h>

#include "engine/coaching/coaching_copy.hpp"

namespace tarvello::app {
namespace {

TEST(CoachingCopy, PatternNamesByWholeSymbolThenByFamily) {
    const struct {
        const char* phone;
        const char* name;
    } cases[] = {
        {"ʃ", "Hissing sounds"},
        {"tʃ", "Hissing sounds"},  // one key, not t then ʃ
        {"ɥ", "The rounded \"w\" glide"},
        {"ɑ\u0303", "Nasal vowels"},
        {"ɑ", "A tricky sound"},  // without its tilde no nasal vowel
        {"æ", "The \"a\" in \"cat\""},
        {"ʁ", "The \"r\" sound"},
        {"g", "Final consonants"},
        {"ɡ", "A tricky sound"},  // the IPA letter is no key and in no family
        {"iː", "Vowel length"},   // a length mark finds nothing in the table: family fallback
        {"um", "Pace & filler"},
        {"ʒ", "Hissing sounds"},
        {"", "A tricky sound"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoachingCopy::patternName(QString::fromUtf8(c.phone)), QString::fromUtf8(c.name))
            << c.phone;
}

}  // namespace
}  // namespace tarvello::app
