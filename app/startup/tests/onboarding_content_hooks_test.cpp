#include "startup/onboarding_content_hooks.hpp"

#include "data/language_registry.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

struct ShippedContentCase {
    const char* native;
    const char* practice;
    const char* firstSet;  // "" for none
    const char* firstLeft;
    const char* firstRight;
    const char* firstUnit;  // "" for no path
    qsizetype unitCount;
};

class OnboardingShippedContent : public ::testing::TestWithParam<ShippedContentCase> {
  protected:
    void SetUp() override { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

// The listening steps and the guided path read the confusions of the learner's own native
// language, those the catalogue has for the practice language when it has none of theirs,
// and nothing for a practice language without any.
TEST_P(OnboardingShippedContent, PairsAndTheFirstUnitFollowTheLearnersConfusions) {
    const ShippedContentCase& c = GetParam();
    const MinimalPairCatalog catalog = onboardingMinimalPairs(c.native, c.practice);
    const auto preview = onboardingPathPreview(c.native, c.practice);
    if (QLatin1String(c.firstSet).isEmpty()) {
        EXPECT_TRUE(catalog.sets.isEmpty());
    } else {
        ASSERT_FALSE(catalog.sets.isEmpty());
        EXPECT_EQ(catalog.sets.first().id, QString::fromUtf8(c.firstSet));
        for (const MinimalPairSet& set : catalog.sets) {
            EXPECT_EQ(set.status, QStringLiteral("production"));
            EXPECT_FALSE(set.pairs.isEmpty()) << set.id.toStdString();
        }
        const MinimalPairItem first = catalog.sets.first().pairs.first();
        EXPECT_EQ(first.left, QString::fromUtf8(c.firstLeft));
        EXPECT_EQ(first.right, QString::fromUtf8(c.firstRight));
        EXPECT_FALSE(first.leftIpa.isEmpty());
        EXPECT_NE(first.leftIpa, first.rightIpa);
        // What the listening step picks of them is a pair of the catalogue.
        const auto chosen = chooseListenPair(catalog, nullptr, c.native, c.practice, false);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, first);
    }
    if (QLatin1String(c.firstUnit).isEmpty()) {
        EXPECT_FALSE(preview);
        return;
    }
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->units.first(), QString::fromLatin1(c.firstUnit));
    EXPECT_EQ(preview->units.size(), c.unitCount);
    EXPECT_EQ(QSet<QString>(preview->units.begin(), preview->units.end()).size(), c.unitCount);
    ASSERT_FALSE(preview->pairs.isEmpty());
    EXPECT_LE(preview->pairs.size(), 3);
    EXPECT_EQ(preview->pairs.first().left, QString::fromUtf8(c.firstLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Learners, OnboardingShippedContent,
    ::testing::Values(ShippedContentCase{"ru", "en", "confusion-θ", "think", "sink", "en-th", 5},
                      ShippedContentCase{"fr", "en-US", "confusion-θ", "think", "sink", "en-th", 5},
                      // No German confusions ship: another language's for English.
                      ShippedContentCase{"de", "en", "confusion-θ", "think", "sink", "en-th", 5},
                      ShippedContentCase{"en", "fr", "confusion-y", "rue", "roue", "fr-rounded", 4},
                      ShippedContentCase{"ru", "fr-FR", "confusion-y", "rue", "roue", "fr-rounded", 4},
                      ShippedContentCase{"en", "ja", "", "", "", "", 0},
                      ShippedContentCase{"en", "de", "", "", "", "", 0}));

}  // namespace
}  // namespace tarvello::app
