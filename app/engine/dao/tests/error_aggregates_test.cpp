#include "aggregates_fixture.hpp"
#include "engine/dao/error_library.hpp"

namespace tarvello::app::testing {
namespace {

using ErrorAggregatesTest = AggregatesTest;
const std::optional<std::string> kEn = std::string("en-US");
const std::optional<std::string> kNoWorkspace;

std::vector<std::string> phonemesOf(const std::vector<PhonemeAggregate>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.phoneme);
    return out;
}

TEST_F(ErrorAggregatesTest, NoRowsGiveSevenEmptyFamiliesAndZeroTotals) {
    ErrorLibrary lib(db_);
    const PhonemeFamilyMap byFamily = await(lib.queryByFamily(kEn, kNoWorkspace));
    ASSERT_EQ(byFamily.size(), 7u);
    EXPECT_EQ(byFamily.begin()->first, PhonemeFamily::dentalFricatives);
    EXPECT_EQ(byFamily.rbegin()->first, PhonemeFamily::other);
    for (const auto& [family, list] : byFamily) EXPECT_TRUE(list.empty());
    const ErrorOverview overview = await(lib.queryErrorOverview({.languageCode = kEn}));
    EXPECT_TRUE(overview.topSounds().empty());
    EXPECT_EQ(overview.totalWords() + overview.totalSounds() + overview.totalGrammar(), 0);
}

TEST_F(ErrorAggregatesTest, SoundsAreFiledByTheirFirstInventorySymbolUnderTheirFamily) {
    // Newest first by age: five distinct words of θ, one of them twice.
    addAccent("think", "\u03B8\u026A\u014Bk", 1 * kHourMs, 2);
    addAccent("thin", "\u03B8\u026An", 2 * kHourMs);
    addAccent("think", "\u03B8\u026A\u014Bk", 3 * kHourMs);
    addAccent("thaw", "\u03B8\u0254", 4 * kHourMs);
    addAccent("theme", "\u03B8i\u02D0m", 5 * kHourMs);
    addAccent("thud", "\u03B8\u028Cd", 6 * kHourMs);
    // No symbol of the inventory or the family table: filed under the whole IPA, or the token.
    addAccent("qqq", "\u0298\u0298", 7 * kHourMs);
    addError({.token = "\u01C0\u01C0", .details = R"({"actual_ipa":"x"})"});
    addError({.kind = "grammar", .token = "I has", .details = R"({"original":"I has"})"});
    addAccent("old", "\u03B8", 31 * kDayMs);  // outside the window

    const PhonemeFamilyMap byFamily = await(ErrorLibrary(db_).queryByFamily(kEn, kNoWorkspace));
    const auto& dental = byFamily.at(PhonemeFamily::dentalFricatives);
    ASSERT_EQ(dental.size(), 1u);
    EXPECT_EQ(dental[0].phoneme, "\u03B8");
    EXPECT_EQ(dental[0].count, 7);
    EXPECT_EQ(dental[0].lastSeen, utcFromMs(now_ - kHourMs));
    EXPECT_EQ(dental[0].exampleWords, (std::vector<std::string>{"think", "thin", "thaw"}));
    EXPECT_TRUE(dental[0].hint().has_value());
    EXPECT_EQ(phonemesOf(byFamily.at(PhonemeFamily::other)),
              (std::vector<std::string>{"\u01C0\u01C0", "\u0298\u0298"}));  // equal counts: first seen first
}

TEST_F(ErrorAggregatesTest, SoundLimitKeepsTheStrongestSoundsEachInItsFamily) {
    addAccent("think", "\u03B8\u026A\u014Bk", kHourMs, 5);  // θ, dental
    addAccent("ship", "\u0283\u026Ap", kHourMs, 4);         // ʃ, sibilant
    addAccent("red", "\u0279\u025Bd", kHourMs, 3);          // ɹ, rhotic
    addAccent("zoo", "zu\u02D0", kHourMs, 2);               // z, sibilant
    addAccent("qqq", "\u0298", kHourMs, 1);                 // other
    ErrorLibrary lib(db_);
    const struct {
        std::optional<int> limit;
        std::size_t total;
        std::vector<std::string> sibilants;
    } cases[] = {{std::nullopt, 5, {"\u0283", "z"}}, {0, 0, {}}, {3, 3, {"\u0283"}}};
    for (const auto& c : cases) {
        const ErrorOverview o = await(lib.queryErrorOverview({.languageCode = kEn, .soundLimit = c.limit}));
        ASSERT_EQ(o.byFamily.size(), 7u);
        EXPECT_EQ(o.topSounds().size(), c.total);
        EXPECT_EQ(phonemesOf(o.byFamily.at(PhonemeFamily::sibilants)), c.sibilants);
        if (c.total) {
            EXPECT_EQ(o.topSounds().front().phoneme, "\u03B8");
        }
    }
}

// The narrow read of the top sounds gives what the whole overview gives, under each filter and limit
// (ties included), so the hero's aim ring and the screens reading the overview name the same sounds.
TEST_F(ErrorAggregatesTest, TopSoundsAreTheOverviewsTopSounds) {
    addAccent("think", "\u03B8\u026A\u014Bk", kHourMs, 5);  // θ
    addAccent("ship", "\u0283\u026Ap", 2 * kHourMs, 3);     // ʃ, tied with ɹ
    addAccent("red", "\u0279\u025Bd", 3 * kHourMs, 3);      // ɹ
    addError(
        {.token = "zoo", .details = R"({"expected_ipa":"zu\u02D0"})", .count = 2, .workspaceId = "en__fr"});
    addError({.token = "rouge",
              .details = R"({"expected_ipa":"\u0281u\u0292"})",
              .count = 4,
              .l2Code = "fr-FR",
              .workspaceId = "fr__en"});
    addAccent("old", "\u03B8", 31 * kDayMs, 9);  // outside the window
    ErrorLibrary lib(db_);
    const std::optional<std::string> any;
    const struct {
        std::optional<std::string> language;
        std::optional<std::string> workspace;
        int limit;
        std::size_t expected;
    } cases[] = {{any, any, 8, 5},
                 {any, any, 2, 2},
                 {any, any, 0, 0},
                 {kEn, any, 3, 3},
                 {kEn, any, 8, 4},
                 {std::string("fr-FR"), any, 8, 1},
                 {any, std::string("en__fr"), 8, 1}};
    for (const auto& c : cases) {
        const std::vector<PhonemeAggregate> narrow =
            await(lib.queryTopSounds(c.language, c.workspace, c.limit));
        const ErrorOverview whole = await(lib.queryErrorOverview(
            {.languageCode = c.language, .workspaceId = c.workspace, .soundLimit = c.limit}));
        EXPECT_EQ(narrow.size(), c.expected) << c.language.value_or("any") << " " << c.limit;
        EXPECT_EQ(narrow, whole.topSounds()) << c.language.value_or("any") << " " << c.limit;
    }
}

TEST_F(ErrorAggregatesTest, TopWordsCountFiveUtcDaysAndSkipJunkAndFunctionWords) {
    addAccent("think", "new", 1 * kHourMs, 1, "newActual");
    addAccent("think", "older", 4 * kDayMs, 2);
    addAccent("think", "oldest", 5 * kDayMs, 4);  // before the first of the five days
    addAccent("past", "p", 6 * kDayMs, 10);       // all of its errors before the five days
    addAccent("the", "\u00F0\u0259", kHourMs, 3);
    addAccent("42", "x", kHourMs, 9);
    addAccent("IV", "x", kHourMs, 9);

    ErrorLibrary lib(db_);
    const std::vector<WordAggregate> words = await(lib.queryTopWords(kEn, kNoWorkspace));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].token, "past");
    EXPECT_EQ(words[0].dailyCounts, (std::vector<std::int64_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(words[1].token, "think");
    EXPECT_EQ(words[1].count, 7);
    EXPECT_EQ(words[1].dailyCounts, (std::vector<std::int64_t>{2, 0, 0, 0, 1}));
    EXPECT_EQ(words[1].expectedIpa, "new");
    EXPECT_EQ(words[1].actualIpa, "newActual");

    std::vector<std::string> tokens;
    for (const auto& w : await(lib.queryTopWords(kEn, kNoWorkspace, true))) tokens.push_back(w.token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"past", "think", "the"}));
    EXPECT_EQ(await(lib.queryTopWords(kEn, kNoWorkspace, true, 1)).size(), 1u);
}

TEST_F(ErrorAggregatesTest, GrammarPatternsKeepThreeExamplesAndTheFirstExplanation) {
    const std::string summary = "I has \u2192 I have";
    for (int i = 0; i < 5; ++i)
        addError({.kind = "grammar",
                  .token = "I has",
                  .details =
                      nlohmann::ordered_json{{"original", "I has " + std::to_string(i)},
                                             {"corrected", "I have"},
                                             {"explanation", i == 0 ? "" : "agreement " + std::to_string(i)}}
                          .dump(),
                  .ageMs = i * kHourMs,
                  .summary = summary});
    addError({.kind = "grammar", .token = "", .details = R"({"original":""})", .summary = summary});
    addError({.kind = "grammar", .token = "a apple", .count = 2, .summary = "a apple"});

    const auto patterns = await(ErrorLibrary(db_).queryGrammarPatterns(kEn, 20, kNoWorkspace));
    ASSERT_EQ(patterns.size(), 2u);
    EXPECT_EQ(patterns[0].summary, summary);
    EXPECT_EQ(patterns[0].count, 6);
    ASSERT_EQ(patterns[0].examples.size(), 3u);
    EXPECT_EQ(patterns[0].examples[0], (GrammarExample{"I has 0", "I have"}));
    EXPECT_EQ(patterns[0].explanation, "agreement 1");
    EXPECT_EQ(patterns[0].lastSeen, utcFromMs(now_));
    // No "original" in the details: the token is the example.
    EXPECT_EQ(patterns[1].examples, (std::vector<GrammarExample>{{"a apple", ""}}));
}

TEST_F(ErrorAggregatesTest, TopErrorsBreakTiesByTokenAndKeepKindsApart) {
    addAccent("b", "b", kHourMs, 2);
    addAccent("a", "a", kHourMs, 2);
    addError({.kind = "grammar", .token = "b", .count = 3, .summary = "b g"});
    addAccent("c", "c", kHourMs, 1);
    const auto top = await(ErrorLibrary(db_).queryTopErrors(kEn, kNoWorkspace));
    EXPECT_EQ(top, (std::vector<ErrorFrequency>{{"b", 3}, {"a", 2}, {"b", 2}}));
}

// A row synced from elsewhere with an unknown kind or broken details used to fail every read.
TEST_F(ErrorAggregatesTest, AMalformedRowIsSkippedNotFatal) {
    addAccent("think", "\u03B8\u026A\u014Bk", kHourMs, 2);
    addError({.kind = "pronunciation", .token = "odd", .details = R"({"expected_ipa":"\u03b8"})"});
    addError({.token = "broken", .details = "{not json"});
    addError({.kind = "grammar", .token = "broken grammar", .details = "[1,"});
    ErrorLibrary lib(db_);

    const ErrorOverview o = await(lib.queryErrorOverview({.languageCode = kEn}));
    EXPECT_EQ(o.totalSounds(), 2);
    ASSERT_EQ(o.topWords.size(), 1u);
    EXPECT_EQ(o.topWords[0].token, "think");
    EXPECT_TRUE(o.grammarPatterns.empty());
    EXPECT_EQ(await(lib.queryTopErrors(kEn, kNoWorkspace)), (std::vector<ErrorFrequency>{{"think", 2}}));
}

TEST_F(ErrorAggregatesTest, LanguageAndWorkspaceSelectTheRows) {
    addError({.token = "hello", .details = R"({"expected_ipa":"h\u025Blo\u028A"})", .workspaceId = "en__fr"});
    addError({.token = "bonjour",
              .details = R"({"expected_ipa":"b\u0254\u0303\u0292u\u0281"})",
              .l2Code = "fr-FR",
              .workspaceId = "fr__en"});
    ErrorLibrary lib(db_);
    auto tokens = [&](const std::optional<std::string>& lang, const std::optional<std::string>& ws) {
        std::vector<std::string> out;
        for (const auto& w : await(lib.queryTopWords(lang, ws))) out.push_back(w.token);
        return out;
    };
    EXPECT_EQ(tokens(std::string(" fr-FR "), std::nullopt), (std::vector<std::string>{"bonjour"}));
    EXPECT_EQ(tokens(std::nullopt, std::string("en__fr")), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(tokens(std::nullopt, std::string("  ")).size(), 2u);
}

}  // namespace
}  // namespace tarvello::app::testing
