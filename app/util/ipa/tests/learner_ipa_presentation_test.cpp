#include <gtest/gtest.h>

#include "util/ipa/learner_ipa_presentation.hpp"

using namespace tarvello::app;

namespace {
// Stand-in for the Mandarin syllable IPA: a fixed form with the tone letters appended.
QString fakeSyllableIpa(const QString& pinyin, int tone) {
    static const char* letters[] = {"", "˥", "˧˥", "˨˩˦", "˥˩", ""};
    if (pinyin == QStringLiteral("xx")) {
        return {};
    }
    return QStringLiteral("m a") + QString::fromUtf8(letters[tone]);
}
}  // namespace

TEST(LearnerBroadIpa, DoublesToneOneAndRemovesBlanks) {
    EXPECT_EQ(learnerBroadIpa(QStringLiteral("ma"), 1, fakeSyllableIpa), QStringLiteral("ma˥˥"));
    EXPECT_EQ(learnerBroadIpa(QStringLiteral("ma"), 3, fakeSyllableIpa), QStringLiteral("ma˨˩˦"));
    EXPECT_EQ(learnerBroadIpa(QStringLiteral("ma"), 5, fakeSyllableIpa), QStringLiteral("ma"));
}

TEST(MandarinTargetNotation, AllOrNothing) {
    const auto notation = MandarinTargetNotation::fromSyllables(
        {{QStringLiteral("ni"), QStringLiteral("ní"), 2}, {QStringLiteral("hao"), QStringLiteral("hǎo"), 3}},
        fakeSyllableIpa);
    ASSERT_TRUE(notation);
    EXPECT_EQ(notation->ipa, QStringLiteral("ma˧˥ ma˨˩˦"));
    EXPECT_EQ(notation->mapping(), QStringLiteral("ní hǎo → [ma˧˥ ma˨˩˦]"));

    EXPECT_FALSE(MandarinTargetNotation::fromSyllables({{QStringLiteral("ma"), QStringLiteral("ma"), 5}},
                                                       fakeSyllableIpa));
    EXPECT_FALSE(MandarinTargetNotation::fromSyllables({{QStringLiteral(" "), QStringLiteral("a"), 1}},
                                                       fakeSyllableIpa));
    EXPECT_FALSE(MandarinTargetNotation::fromSyllables({{QStringLiteral("xx"), QStringLiteral("x"), 1}},
                                                       fakeSyllableIpa));
}

TEST(LearnerIpaPresentation, UsesTheLanguageAsLocale) {
    const auto p = LearnerIpaPresentation::forWord(QStringLiteral("en-US"), QStringLiteral("ɡʊd"),
                                                   QStringLiteral("ɡʊt"));
    EXPECT_EQ(p.expectedIpa, QStringLiteral("gʊd"));
    EXPECT_EQ(p.heardIpa, QStringLiteral("gʊt"));
    EXPECT_FALSE(p.mandarinNotation);
}
