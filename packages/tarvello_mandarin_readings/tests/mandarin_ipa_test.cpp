/*
 * Runs mandarinSyllableIpa over a table of syllables and tones and compares the exact IPA string,
 * tone letters included.
 */
#include <gtest/gtest.h>

#include "tarvello_mandarin_readings/mandarin_ipa.hpp"

using namespace tarvello::mandarin;

// The table also fixes the edges: tones 0 and 7 give the sounds without tone letters, blank or
// unknown syllables give an empty string, and surrounding spaces and upper case are ignored.
TEST(MandarinSyllableIpa, WritesInitialFinalAndToneLetters) {
    struct Case {
        QString syllable;
        int tone;
        QString ipa;
    };
    // Combining marks and tone letters are written as escapes because they are hard to tell apart
    // on screen; their order matters, as strings are compared code unit by code unit.
    const Case cases[] = {
        {"ma", 3, u"ma\u02E8\u02E9\u02E6"_qs},
        {"ma", 1, u"ma\u02E5"_qs},
        {"ma", 0, "ma"},
        {"zhi", 1, u"\u0288\u0282\u027B\u0329\u02E5"_qs},
        {"si", 4, u"s\u0279\u0329\u02E5\u02E9"_qs},
        {"ci", 2, u"ts\u02B0\u0279\u0329\u02E7\u02E5"_qs},
        {"ri", 4, u"\u027B\u0329\u02E5\u02E9"_qs},  // whole syllable
        {"ju", 4, u"t\u0255y\u02E5\u02E9"_qs},      // u after j is ü
        {"xuan", 2, u"\u0255\u0265\u025Bn\u02E7\u02E5"_qs},
        {"lv", 4, u"ly\u02E5\u02E9"_qs},
        {"lüe", 4, u"l\u0265\u025B\u02E5\u02E9"_qs},
        {"bo", 2, u"pw\u0254\u02E7\u02E5"_qs},
        {"chuang", 1, u"\u0288\u0282\u02B0w\u0251\u014B\u02E5"_qs},
        {"hao", 3, u"xau\u032F\u02E8\u02E9\u02E6"_qs},
        {"er", 4, u"\u025A\u02E5\u02E9"_qs},
        {"yi", 1, u"i\u02E5"_qs},
        {"wu", 3, u"u\u02E8\u02E9\u02E6"_qs},
        {"yu", 2, u"y\u02E7\u02E5"_qs},
        {"m", 2, u"m\u0329\u02E7\u02E5"_qs},
        {"n", 0, u"n\u0329"_qs},
        {"ng", 4, u"\u014B\u030D\u02E5\u02E9"_qs},
        {"hm", 0, u"hm\u0329"_qs},
        {"hng", 0, u"h\u014B\u030D"_qs},
        {"  NI ", 3, u"ni\u02E8\u02E9\u02E6"_qs},  // case and spaces
        {"xyz", 1, ""},                            // an initial, but no known final
        {"zhx", 1, ""},
        {"", 1, ""},
        {"   ", 1, ""},
        {"ma", 7, "ma"},
    };
    // The message names the syllable and tone, since the rows share one expectation.
    for (const Case& c : cases)
        EXPECT_EQ(mandarinSyllableIpa(c.syllable, c.tone), c.ipa) << c.syllable.toStdString() << c.tone;
}
