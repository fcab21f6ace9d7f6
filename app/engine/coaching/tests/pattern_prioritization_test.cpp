#include <gtest/gtest.h>

#include "engine/coaching/confusion_catalog.hpp"
#include "engine/coaching/pattern_prioritization.hpp"

namespace tarvello::app {
namespace {

PronunciationPattern pattern(const std::string& phone, double share, double confidence,
                             PatternSeverity severity, double recency, PatternTrend trend = {}) {
    PronunciationPattern p;
    p.phone = phone;
    p.hitCount = 1;
    p.distinctWordCount = 1;
    p.captureShare = share;
    p.confidence = confidence;
    p.severity = severity;
    p.recency = recency;
    p.trend = trend;
    return p;
}

TEST(ConfusionCatalog, PairsAreLookedUpByFamily) {
    const auto& ruEn = confusionCatalogFor("ru-RU", "en-GB");
    ASSERT_EQ(ruEn.size(), 10u);
    EXPECT_EQ(ruEn.front().target, "θ");
    EXPECT_EQ(ruEn.front().substitutes, (std::vector<std::string>{"s", "t", "f"}));
    EXPECT_EQ(ruEn.back().target, "d");
    EXPECT_EQ(confusionCatalogFor("fr", "en")[2].substitutes, std::vector<std::string>{"∅"});
    EXPECT_TRUE(confusionCatalogFor("de", "en").empty());
    EXPECT_TRUE(confusionCatalogFor("", "en").empty());
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(confusionCatalogPairs(),
              (std::vector<Pair>{{"ru", "en"}, {"fr", "en"}, {"en", "fr"}, {"ru", "fr"}}));
}

TEST(PatternPrioritization, ScoreAddsTheTermsOfThePattern) {
    // The worked example: 0.5 + 0.15 + 0.804 + 0.5 + 0.38 (θ weighs 0.95 for ru → en).
    const auto ranked =
        prioritizePatterns({pattern("θ", 0.5, 0.25, PatternSeverity::medium, 1.0)}, "ru", "en");
    ASSERT_EQ(ranked.patterns.size(), 1u);
    EXPECT_NEAR(ranked.patterns[0].priority, 2.334, 1e-12);
    ASSERT_TRUE(ranked.patterns[0].confusion.has_value());
    EXPECT_DOUBLE_EQ(ranked.patterns[0].confusion->weight, 0.95);

    struct Case {
        PatternTrend trend;
        double lowered;
    };
    const std::vector<Case> trends = {
        {{TrendDirection::improving, 10.0}, 0.4},
        {{TrendDirection::improving, 25.0}, 0.8},
        {{TrendDirection::worsening, -30.0}, 0.0},
        {{TrendDirection::flat, 1.9}, 0.0},
    };
    const double base = scorePattern({}, pattern("x", 0, 0, PatternSeverity::low, 0)).priority;
    EXPECT_NEAR(base, 1.2 * 0.34, 1e-12);
    for (const Case& c : trends)
        EXPECT_NEAR(scorePattern({}, pattern("x", 0, 0, PatternSeverity::low, 0, c.trend)).priority,
                    base - c.lowered, 1e-12)
            << c.trend.slope;
}

TEST(PatternPrioritization, FirstCatalogueEntryOfAPhoneCounts) {
    ConfusionEntry first{"θ", {"s"}, ConfusionRuleType::missingInL1, "", 0.5, "", {}};
    ConfusionEntry second = first;
    second.weight = 0.9;
    const auto scored = scorePattern({first, second}, pattern("θ", 0, 0, PatternSeverity::low, 0));
    EXPECT_NEAR(scored.priority, 1.2 * 0.34 + 0.2, 1e-12);
    EXPECT_FALSE(scorePattern({first}, pattern("∅", 0, 0, PatternSeverity::low, 0)).confusion.has_value());
}

TEST(PatternPrioritization, TiesFallThroughTheCriteriaInOrder) {
    auto ranked = [](PrioritizedPattern a, PrioritizedPattern b) { return comparePrioritized(a, b) < 0; };
    PrioritizedPattern high{pattern("a", 0, 0, PatternSeverity::high, 0), 2.0, std::nullopt};
    PrioritizedPattern medium{pattern("b", 0, 0, PatternSeverity::medium, 0), 2.0000000001, std::nullopt};
    EXPECT_TRUE(ranked(high, medium));  // scores within 1e-9 tie; severity decides
    medium.priority = 2.1;
    EXPECT_TRUE(ranked(medium, high));

    PrioritizedPattern none = high;
    none.pattern.hitCount = 0;
    none.priority = 9.0;
    EXPECT_TRUE(ranked(high, none));  // a pattern without hits goes last whatever its score

    PrioritizedPattern s{pattern("s", 0, 0, PatternSeverity::low, 0.5), 1.0, std::nullopt};
    PrioritizedPattern th = s;
    th.pattern.phone = "θ";
    EXPECT_TRUE(ranked(s, th));
    th.pattern.recency = 0.6;
    EXPECT_TRUE(ranked(th, s));
    s.pattern.distinctWordCount = 2;
    EXPECT_TRUE(ranked(s, th));
    th.pattern.hitCount = 3;
    EXPECT_TRUE(ranked(th, s));
    EXPECT_EQ(comparePrioritized(s, s), 0);
}

TEST(PatternPrioritization, RanksEveryPatternAndEmptyStaysEmpty) {
    EXPECT_TRUE(prioritizePatterns({}, "ru", "en").isEmpty());
    const auto ranked = prioritizePatterns({pattern("q", 0.1, 0.25, PatternSeverity::low, 0.2),
                                            pattern("θ", 0.1, 0.25, PatternSeverity::low, 0.2)},
                                           "ru", "en");
    ASSERT_EQ(ranked.patterns.size(), 2u);
    EXPECT_EQ(ranked.patterns[0].pattern.phone, "θ");  // the catalogue term lifts it
    EXPECT_EQ(ranked.patterns[1].pattern.phone, "q");
    EXPECT_FALSE(ranked.patterns[1].confusion.has_value());
}

}  // namespace
}  // namespace tarvello::app
