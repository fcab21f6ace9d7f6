/*
 * Pins down voice choice, rate, stretch and words per minute with tables of inputs and expected
 * results. Voices are made up in the tests, so no eSpeak NG library is needed. The expected rates
 * rest on the pace constants in `ModelRegistry`, and changing those means recalculating the table.
 */
#include "synthesis_system/system_voice_choice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvello::engine {
namespace {

using SystemVoiceChoice::SystemVoice;

TEST(SystemVoiceChoice, BestVoiceTable) {
    // Mixes qualities and puts "gmw/en-US-b" ahead of "gmw/en-US", so neither list order nor
    // quality alone gives the expected answers.
    const std::vector<SystemVoice> english = {
        {"gmw/en-GB", "en-gb", "English (GB)", "enhanced"}, {"gmw/en-US-b", "en-us", "English b", "default"},
        {"gmw/en-US", "en-us", "English", "default"},       {"gmw/en", "en", "English plain", "default"},
        {"gmw/en-029", "en-029", "Caribbean", "premium"},
    };
    const std::vector<SystemVoice> french = {
        {"roa/fr", "fr", "French", "default"},
        {"roa/fr-BE", "fr-be", "French Belgium", "default"},
        {"roa/fr-CA", "fr-ca", "French Canada", "default"},
    };
    // The Finnish voice is the bait for "fil", whose first two letters are "fi". Cantonese comes
    // first so that taking the first voice would fail for "zh".
    const std::vector<SystemVoice> chinese = {
        {"sit/yue", "yue", "Cantonese", "default"},
        {"sit/cmn", "cmn", "Mandarin", "default"},
        {"gmw/fi", "fi", "Finnish", "default"},
    };
    struct Case {
        const std::vector<SystemVoice>* voices;
        const char* language;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {&english, "en-US", "gmw/en-US"},   // exact language beats quality; smaller identifier among equals
        {&english, "EN_gb", "gmw/en-GB"},   // case and underscore do not matter
        {&english, "en", "gmw/en"},         // two letters: the plain voice is exact
        {&english, "en-IN", "gmw/en-029"},  // no exact voice: the highest quality of the family
        {&french, "fr", "roa/fr"},         {&french, "fr-CA", "roa/fr-CA"},
        {&chinese, "zh", "sit/cmn"},  // eSpeak names Mandarin "cmn"
        {&chinese, "zh-TW", "sit/cmn"},    {&chinese, "zh-HK", "sit/yue"},
        {&chinese, "fil", std::nullopt},    // never Finnish for Filipino
        {&english, "ja-JP", std::nullopt},  // never another language's voice
        {&english, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto voice = SystemVoiceChoice::bestVoice(*c.voices, c.language);
        // Adds the language to failure messages of the checks below, which would otherwise not
        // tell which row failed.
        SCOPED_TRACE(c.language);
        if (!c.expected) {
            EXPECT_FALSE(voice.has_value());
        } else {
            // Has to be an ASSERT: the next line dereferences the optional.
            ASSERT_TRUE(voice.has_value());
            EXPECT_EQ(voice->identifier, *c.expected);
        }
    }
}

TEST(SystemVoiceChoice, VoicesOfALanguageKeepOrderAcrossRegions) {
    const std::vector<SystemVoice> voices = {{"gmw/en-US", "en-us", "a", "default"},
                                             {"roa/fr", "fr", "b", "default"},
                                             {"gmw/en-GB", "en-gb", "c", "default"},
                                             {"gmw/en", "en", "d", "default"}};
    // The French voice sits between the English ones, so the result shows both filtering and kept
    // order. The plain "en" voice counts as well, since only primary subtags are compared.
    const auto english = SystemVoiceChoice::voicesOfLanguage(voices, "en-US");
    ASSERT_EQ(english.size(), 3u);
    EXPECT_EQ(english[0].identifier, "gmw/en-US");
    EXPECT_EQ(english[1].identifier, "gmw/en-GB");
    EXPECT_EQ(english[2].identifier, "gmw/en");
}

TEST(SystemVoiceChoice, RateAndStretchTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::optional<float> rate, pace;
        float expectedRate;
        std::optional<float> expectedStretch;
    };
    // The first four rows have no pace and so expect no stretch. 0.912 is the teaching pace
    // factor: pace 1.5 gives 1.5 x 0.912 = 1.368, faster than normal, so the rate rises to about
    // 0.581 and nothing is stretched. Pace 0.1 is raised to 0.25, giving a stretch of about 4.39.
    const Case cases[] = {
        {0.9f, std::nullopt, 0.7f, std::nullopt},
        {0.1f, std::nullopt, 0.3f, std::nullopt},
        {std::nullopt, std::nullopt, 0.425f, std::nullopt},  // default 0.5 x 0.85
        {nan, std::nullopt, 0.425f, std::nullopt},
        {0.9f, 1.0f, 0.425f, 1.0f / 0.912f},  // the pace wins over the rate
        {std::nullopt, 1.5f, 0.425f * 1.368f, std::nullopt},
        {std::nullopt, 2.0f, 0.7f, std::nullopt},
        {std::nullopt, 5.0f, 0.7f, std::nullopt},
        {std::nullopt, nan, 0.425f, 1.0f / 0.912f},
        {std::nullopt, 0.1f, 0.425f, 1.0f / (0.25f * 0.912f)},
    };
    for (const auto& c : cases) {
        // Compared with a tolerance because the products are computed in float.
        EXPECT_NEAR(SystemVoiceChoice::systemSpeechRate(c.rate, c.pace), c.expectedRate, 1e-5);
        const auto stretch = SystemVoiceChoice::stretchFactor(c.pace);
        // Both functions get the same pace, so each row also checks that a slow pace is stretched
        // while its rate stays at the base.
        ASSERT_EQ(stretch.has_value(), c.expectedStretch.has_value());
        if (stretch) {
            EXPECT_NEAR(*stretch, *c.expectedStretch, 1e-5);
        }
    }
}

TEST(SystemVoiceChoice, WordsPerMinuteFollowTheRateWithinEspeaksRange) {
    // The nominal rate maps to the nominal speed. The last two inputs would give 35 and 1750 and
    // show the limits at either end.
    EXPECT_EQ(SystemVoiceChoice::wordsPerMinute(0.5f), 175);
    EXPECT_EQ(SystemVoiceChoice::wordsPerMinute(0.425f), 149);
    EXPECT_EQ(SystemVoiceChoice::wordsPerMinute(0.1f), 80);
    EXPECT_EQ(SystemVoiceChoice::wordsPerMinute(5.0f), 450);
}

}  // namespace
}  // namespace tarvello::engine
