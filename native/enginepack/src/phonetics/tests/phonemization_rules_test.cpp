#include "phonetics/phonemization_rules.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

using Words = std::vector<std::string>;

TEST(WordSplit, KeepsPunctuationAndSplitsIdeographs) {
    EXPECT_EQ(wordSplit("Hello, World"), (Words{"hello,", "world"}));
    EXPECT_EQ(wordSplit("Hello, world!"), (Words{"hello,", "world!"}));
    EXPECT_EQ(wordSplit("日本語。"), (Words{"日", "本", "語。"}));
    EXPECT_EQ(wordSplit("ab日本cd"), (Words{"ab", "日", "本", "cd"}));
    EXPECT_EQ(wordSplit("日本 。!"), (Words{"日", "本。!"}));  // punctuation joins across pieces
    EXPECT_EQ(wordSplit("hi 。"), (Words{"hi", "。"}));
    EXPECT_EQ(wordSplit("𠀋x"), (Words{"𠀋", "x"}));  // a supplementary-plane ideograph
    EXPECT_TRUE(wordSplit(" \t\n").empty());
    EXPECT_TRUE(wordSplit("").empty());
}

TEST(SingleLetterIpa, FrenchYInAnyDress) {
    for (const char* word : {"Y", "y", "y.", "«y»", "« y »"}) {
        EXPECT_EQ(singleLetterIpa(word, "fr"), std::optional<std::string>("i")) << word;
    }
    EXPECT_EQ(singleLetterIpa("y", "en"), std::nullopt);
    EXPECT_EQ(singleLetterIpa("ya", "fr"), std::nullopt);
    EXPECT_EQ(singleLetterIpa("a", "fr"), std::nullopt);
    EXPECT_EQ(singleLetterIpa("1", "fr"), std::nullopt);
}

TEST(ContextBoundariesMatch, PerWordAndTotalLimits) {
    // 5 citation tokens in total, summed distance 3: rejected.
    EXPECT_FALSE(contextBoundariesMatch({"a", "b", "c d e"}, {"x", "y", "c d z"}, std::nullopt));
    EXPECT_TRUE(contextBoundariesMatch({"a", "b", "c d e"}, {"x", "y", "c d e"}, std::nullopt));
    // 9 tokens in three words of 3, each at distance 1: accepted.
    EXPECT_TRUE(
        contextBoundariesMatch({"a b c", "d e f", "g h i"}, {"x b c", "d x f", "g h x"}, std::nullopt));
    // A one-token citation whose context differs by 2 edits rejects the whole pass.
    EXPECT_FALSE(contextBoundariesMatch({"a", "b c d e"}, {"x y", "b c d e"}, std::nullopt));
    EXPECT_TRUE(contextBoundariesMatch({"a", "b c d e"}, {"x", "b c d e"}, std::nullopt));
    EXPECT_FALSE(contextBoundariesMatch({"a"}, {"a", "b"}, std::nullopt));
}

// eSpeak NG's sentence output with words it joined: each joined piece is cut back into its
// words where their citation forms fit it best.
TEST(ContextPiecesPerWord, JoinedWordsAreCutApartAgain) {
    using Pieces = std::optional<Words>;
    struct Case {
        const char* what;
        Words citation;
        Words pieces;
        Pieces perWord;
    };
    const Case cases[] = {
        {"one piece a word", {"a b", "c"}, {"a x", "c"}, Words{"a x", "c"}},
        {"\"of the\" joined, its weak forms kept",
         {"m ˈʌ tʃ", "ˈʌ v", "ð ˈə", "t ˈaɪ m"},
         {"m ˈʌ tʃ", "ʌ v ð ə", "t ˈaɪ m"},
         Words{"m ˈʌ tʃ", "ʌ v", "ð ə", "t ˈaɪ m"}},
        {"three words in one piece",
         {"w ˈʌ n", "ˈʌ v", "ˈeɪ", "k ˈaɪ n d"},
         {"w ˈʌ n ʌ v ɐ", "k ˈaɪ n d"},
         Words{"w ˈʌ n", "ʌ v", "ɐ", "k ˈaɪ n d"}},
        {"the join found where it fits, not at the start",
         {"a", "b c", "d", "e f"},
         {"a", "b c", "d e f"},
         Words{"a", "b c", "d", "e f"}},
        {"more pieces than words", {"a b"}, {"a", "b"}, std::nullopt},
        {"a piece for more than three words", {"a", "b", "c", "d"}, {"a b c d"}, std::nullopt},
        {"no piece long enough to cut", {"a", "b", "c"}, {"a", "b"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contextPiecesPerWord(c.citation, c.pieces, "en-US"), c.perWord) << c.what;
    // Two words a piece all through a text.
    EXPECT_EQ(contextPiecesPerWord(Words(40, "a"), Words(20, "a a"), "en-US"), Words(40, "a"));
}

// The same forms are judged under each language's own compensation, however
// often and in whatever order they are asked: the English patterns take the
// flap for t, which keeps the total within a third of the six tokens.
TEST(ContextBoundariesMatch, EachLanguageJudgesTheSameFormsItsOwnWay) {
    const std::vector<std::string> citation = {"w ɔ t ɚ", "a", "b"};
    const std::vector<std::string> context = {"w ɔ ɾ ɚ", "x", "y"};
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"en-US", true}, {"xx", false}, {"en-GB", true}, {std::nullopt, false}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& [language, matches] : cases) {
            EXPECT_EQ(contextBoundariesMatch(citation, context, language), matches)
                << language.value_or("(none)") << " round " << round;
        }
    }
}

TEST(LanguageSwitches, AStretchReadInAnotherLanguageIsSaidInTheTargetOne) {
    struct Case {
        const char* ipa;
        const char* family;
        const char* expected;
    };
    const Case cases[] = {
        {"l ə-", "fr", "l ə-"},                             // no switch: as it is
        {"(en) p ˈɑː k ɪ ŋ (fr)", "fr", "p ˈa k i ŋ"},      // stress kept on what a phone becomes
        {"(en) h ˈɜː t (fr)", "fr", "ˈœ ʁ t"},              // a sound dropped, its stress kept
        {"(en) w iː k ˈɛ n d (nl)", "nl", "ʋ i k ˈɛ n t"},  // a voiced end said voiceless
        {"(en) dʒ ˈɒ b (de)", "de", "dʒ ˈɔ p"},
        {"z ˈɔ m ɐ (en) tʃ ˈɑː t (de)", "de", "z ˈɔ m ɐ tʃ ˈaː t"},  // only the switched stretch
        {"(fr) ʁ ˈɑ̃ d e v u (en)", "en", "ʁ ˈɑ̃ d e v u"},            // no table: the markers only go
    };
    for (const Case& c : cases) EXPECT_EQ(withoutLanguageSwitches(c.ipa, c.family), c.expected) << c.ipa;
    EXPECT_EQ(withoutLanguageSwitchMarkers("lə (en)pˈɑːkɪŋ(fr)"), "lə pˈɑːkɪŋ");
    EXPECT_EQ(withoutLanguageSwitchMarkers("(a)b"), "(a)b");  // too short for a language code
}

TEST(StressMarks, FirstPrimaryElseSecondary) {
    EXPECT_EQ(stressMarkedTokenIndex("h ə l ˈoʊ"), 3);
    EXPECT_EQ(stressMarkedTokenIndex("ˌa b ˈc"), 2);
    EXPECT_EQ(stressMarkedTokenIndex("ˌa b c"), 0);
    EXPECT_EQ(stressMarkedTokenIndex("a b"), -1);
    EXPECT_EQ(stressMarkedTokenIndex(""), -1);
    EXPECT_EQ(stressMarkedTokenIndex("  a\u00A0\tˌb \n c ˈd "), 3);  // any white space, runs of it
    EXPECT_EQ(stressMarkedTokenIndex(" a ˌb ˌc"), 1);
    EXPECT_EQ(stressMarkedTokenIndex("\xFF \xCBˈa"), 1);  // an ill-formed byte is a character of its token
    EXPECT_EQ(removeStressMarks("ˈa ˌb ː"), "a b ː");
}

}  // namespace
}  // namespace tarvello::engine
