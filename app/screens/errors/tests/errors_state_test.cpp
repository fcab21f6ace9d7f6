// The review's rules without a screen: which tabs a workspace offers and where a request lands,
// the count colours, the spark bars, the sound grid's columns, the words filters, the My-words
// list after a change and the dominant slip of a word.

#include "screens/errors/errors_state.hpp"

#include "l10n/localization.hpp"

#include <gtest/gtest.h>

#include "widgets/word_coach/pattern_trend_arrow.hpp"

namespace tarvello::app {
namespace {

// Unset arguments leave empty IPA and a count of 1, so a case spells out only the values its rule
// depends on.
WordAggregate word(const char* token, const char* expected = "", const char* actual = "", int count = 1) {
    WordAggregate w;
    w.token = token;
    w.expectedIpa = expected;
    w.actualIpa = actual;
    w.count = count;
    return w;
}

// Keeps order and duplicates, so comparing its result also checks where each word stands in the
// list.
QStringList tokensOf(const std::vector<WordAggregate>& words) {
    QStringList out;
    for (const WordAggregate& w : words) out << QString::fromStdString(w.token);
    return out;
}

TEST(ErrorsTabs, TheListAndTheEffectiveTabFollowTheLanguageAndTheGrammarFlag) {
    using T = ErrorsTab;
    // `requested` is the tab asked for and `effective` the one shown. A requested tab missing from
    // the list falls back to words, even where commonWords comes first: in "grammar off" the
    // request for grammar lands on words, the second tab.
    struct Case {
        const char* name;
        ErrorsTabRules rules;
        QList<T> tabs;
        T requested, effective;
    };
    const Case cases[] = {
        {"neither", {false, false}, {T::words, T::sounds}, T::commonWords, T::words},
        {"grammar off", {true, false}, {T::commonWords, T::words, T::sounds}, T::grammar, T::words},
        {"grammar on", {false, true}, {T::words, T::sounds, T::grammar}, T::grammar, T::grammar},
        {"common words",
         {true, false},
         {T::commonWords, T::words, T::sounds},
         T::commonWords,
         T::commonWords},
        {"all", {true, true}, {T::commonWords, T::words, T::sounds, T::grammar}, T::sounds, T::sounds},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorsTabList(c.rules), c.tabs) << c.name;
        EXPECT_EQ(effectiveErrorsTab(c.requested, c.rules), c.effective) << c.name;
        // Without the grammar flag there are three tabs at most.
        if (!c.rules.grammarEnabled) {
            EXPECT_LE(errorsTabList(c.rules).size(), 3) << c.name;
        }
    }
}

// Both thresholds are tested from each side: 4 keeps the neutral colour and 5 is amber, 9 is still
// amber and 10 is red.
TEST(ErrorsWordRules, CountBarsTurnAmberAtFiveAndRedAtTen) {
    const struct {
        std::int64_t count;
        QRgb color;
    } cases[] = {{0, 0xFFB5B1A8}, {4, 0xFFB5B1A8},  {5, 0xFFF0B429},
                 {9, 0xFFF0B429}, {10, 0xFFFF5B5B}, {120, 0xFFFF5B5B}};
    for (const auto& c : cases) EXPECT_EQ(wordCountColor(c.count), c.color) << c.count;
}

// The tallest bar is 22 and the others take their share of it with the fraction dropped. With 8 as
// the greatest day, 2 gives 22 * 2 / 8 = 5.5, so 5, and 1 gives 2.75, so 2. Five zeros leave no
// greatest day to divide by, and the bars still stand at 2.
TEST(ErrorsWordRules, SparkBarsScaleToTheGreatestDayAndNeverFallBelowTwo) {
    const struct {
        const char* name;
        std::vector<std::int64_t> counts;
        QList<int> heights;
    } cases[] = {
        {"no counts", {}, {}},
        {"five zeros", {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}},
        {"scaled", {1, 2, 0, 4, 8}, {2, 5, 2, 11, 22}},
        {"one day", {3}, {22}},
    };
    for (const auto& c : cases) EXPECT_EQ(sparkBarHeights(c.counts), c.heights) << c.name;
}

// {4, 4, 0, 0, 1} falls from 4 a day to about 0.33 and counts as improving. {2, 2, 2, 2, 3} rises
// only from 2 to about 2.33 and must stay flat, so a small change is not a trend.
TEST(ErrorsWordRules, TheTrendIsFlatBelowTwoDaysAndComparesTheFirstTwoDaysWithTheLastThree) {
    const struct {
        QList<int> counts;
        TrendDirection trend;
    } cases[] = {{{}, TrendDirection::flat},
                 {{9}, TrendDirection::flat},
                 {{4, 4, 0, 0, 1}, TrendDirection::improving},
                 {{0, 1, 3, 3, 3}, TrendDirection::worsening},
                 {{2, 2, 2, 2, 3}, TrendDirection::flat}};
    for (const auto& c : cases) EXPECT_EQ(trendFromErrorCounts(c.counts), c.trend) << c.counts.size();
}

// The column count is the width divided by 280, rounded down and held between 1 and 4, so 200
// still gets one column and 2400 only four. Cards share what is left after 12 px gaps, again
// rounded down: 839 with two columns gives (839 - 12) / 2 = 413, and 840 with three gives (840 -
// 24) / 3 = 272.
TEST(ErrorsSoundRules, ColumnsFollowTheWidthIn280StepsUpToFour) {
    const struct {
        int width, columns, cardWidth;
    } cases[] = {{200, 1, 200}, {559, 1, 559},  {560, 2, 274}, {839, 2, 413},
                 {840, 3, 272}, {1120, 4, 271}, {2400, 4, 591}};
    for (const auto& c : cases) {
        EXPECT_EQ(soundGridColumns(c.width), c.columns) << c.width;
        EXPECT_EQ(soundCardWidth(c.width, c.columns), c.cardWidth) << c.width;
    }
}

// A search that holds nothing but blanks or punctuation normalises to empty text and so filters
// nothing, while "zzz" matches no word and leaves an empty list.
TEST(ErrorsWordFilters, SearchIsNormalisedLikeTokensAndOnlyMyWordsKeepsTheChosen) {
    const std::vector<WordAggregate> words{word("Think,", "θɪŋk"), word("three", "θɹiː"),
                                           word("time", "taɪm"), word("think", "θɪnk")};
    // The chosen words are picked by key and not by token: "Think," drops out of the "only My
    // words" case although a search finds it together with the chosen "think".
    const std::set<std::string> mine{wordAggregateKey(words[2]), wordAggregateKey(words[3])};
    const struct {
        const char* name;
        QString search;
        bool onlyMine;
        QStringList tokens;
    } cases[] = {
        {"no search", "", false, {"Think,", "three", "time", "think"}},
        {"only spaces", "   ", false, {"Think,", "three", "time", "think"}},
        {"only punctuation", "?!", false, {"Think,", "three", "time", "think"}},
        {"case and punctuation", " \"TH", false, {"Think,", "three", "think"}},
        {"substring", "in", false, {"Think,", "think"}},
        {"only My words", "", true, {"time", "think"}},
        {"both", "thi", true, {"think"}},
        {"nothing left", "zzz", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokensOf(filterErrorWords(words, c.search, c.onlyMine, mine)), c.tokens) << c.name;
}

// The search text is trimmed and lower-cased as well, so " TH " finds "The" at its start and
// "other" in its middle. The matches keep the order of the vocabulary.
TEST(ErrorsWordFilters, CommonWordsMatchTheirLowerCasedText) {
    const QList<CommonVocabularyWord> words{{"The", "ðə", 1}, {"other", "ˈʌðɚ", 40}, {"water", "ˈwɔtɚ", 300}};
    const auto shown = [&](const QString& s) {
        QStringList out;
        for (const CommonVocabularyWord& w : filterCommonWords(words, s)) out << w.word;
        return out;
    };
    EXPECT_EQ(shown(" TH "), (QStringList{"The", "other"}));
    EXPECT_EQ(shown(""), (QStringList{"The", "other", "water"}));
    EXPECT_TRUE(shown("xyz").isEmpty());
}

TEST(ErrorsMyWords, AddingAppendsAndRemovingDropsEveryEntryOfTheSameWord) {
    const WordAggregate think = word("think", "θɪŋk"), time = word("time", "taɪm");
    // The same token with another pronunciation is another word.
    const WordAggregate thinkOther = word("think", "θɪnk");
    const std::vector<WordAggregate> mine{think, time, think};
    EXPECT_EQ(tokensOf(myWordsAfterChange({time}, think, true)), (QStringList{"time", "think"}));
    // Both entries of "think" go in one removal, so a list that already holds a duplicate is
    // cleaned as well.
    EXPECT_EQ(tokensOf(myWordsAfterChange(mine, think, false)), (QStringList{"time"}));
    // A size of 3 shows that nothing was removed.
    EXPECT_EQ(myWordsAfterChange(mine, thinkOther, false).size(), 3u);
    // Adding a word already there moves it to the end once.
    EXPECT_EQ(tokensOf(myWordsAfterChange({think, time}, think, true)), (QStringList{"time", "think"}));
}

// The slip is named by the phoneme that was expected, θ, and not by the s that was heard. With
// either IPA missing there is nothing to compare, so the result is empty, just as for a word said
// right.
TEST(ErrorsSlips, TheDominantSlipIsTheFirstUnmatchedExpectedPhoneme) {
    const AppLocalizations& english = *lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const struct {
        const char* name;
        WordAggregate word;
        std::optional<QString> slip;
    } cases[] = {
        {"th heard as s", word("think", "θɪŋk", "sɪŋk"), QStringLiteral("θ")},
        {"no heard IPA", word("think", "θɪŋk", ""), std::nullopt},
        {"no expected IPA", word("think", "", "sɪŋk"), std::nullopt},
        {"said right", word("time", "taɪm", "taɪm"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dominantSlippedPhone(c.word, "en-US"), c.slip) << c.name;
        // The readable name must exist exactly when the phoneme does, so a caller may test either
        // one.
        EXPECT_EQ(dominantSlipName(english, c.word, "en-US").has_value(), c.slip.has_value()) << c.name;
    }
    // The target line marks the slipped phoneme and only it.
    const QList<TargetIpaToken> tokens = targetIpaTokens(word("think", "θɪŋk", "sɪŋk"), "en-US");
    // Ends the test here on an empty list, because front() on an empty list is undefined.
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_FALSE(tokens.front().matched);
    for (qsizetype i = 1; i < tokens.size(); ++i) EXPECT_TRUE(tokens[i].matched) << i;
}

}  // namespace
}  // namespace tarvello::app
