#include <gtest/gtest.h>

#include "util/ipa/ipa_display.hpp"

using namespace tarvello::app;

namespace {
struct DisplayCase {
    const char* ipa;
    const char* locale;
    const char* learner;
};
}  // namespace

TEST(IpaForLearnerDisplay, ProjectsEngineFormsPerLocale) {
    const DisplayCase cases[] = {
        {"ɡʊd", "en-US", "gʊd"},       // script g → ASCII g everywhere
        {"ɾ", "en-US", "t"},           // base-language rule
        {"aː", "en-GB", "ɑː"},         // en rule
        {"aː", "en-AU", "aː"},         // identity rule of the locale protects it
        {"ts.ha1", "zh-CN", "ʈʂʰa"},   // longest key, tone digit stripped
        {"ˈts.ha1", "zh-CN", "ʈʂʰa"},  // stress prefix stripped
        {"ts.ha1", "zh", "ʈʂʰa1"},     // no suffix stripping under zh
        {"1", "cmn", "1"},             // shorter than the minimum length
        {"ma5", "cmn", "ma"},
        {"ʔaɪ", "da-DK", "aɪ"},  // da's two-letter key beats da-DK's ʔ
        {"y", "sv", "yː"},
        {"yː", "sv", "yː"},
        {"ɡɐ", "ko-KR", "ka"},
        {"kh", "zh-HK", "kʰ"},
        {"ɡ", "zh-HK", "k"},
        {"ɡe", "el-GR", "ge"},  // only the star rule
        {"ɻ̩", "cmn", "ɻ̩"},      // identity keeps the syllabic retroflex whole
        {"dʑa", "ru", "dʑa"},
        {"ɡʊd  ˈwɔːɾɚ", "en-US", "gʊd  ˈwɔːtɚ"},  // white space kept as it stands
        {"", "en-US", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ipaForLearnerDisplay(QString::fromUtf8(c.ipa), QString::fromUtf8(c.locale)),
                  QString::fromUtf8(c.learner))
            << c.ipa << " / " << c.locale;
    }
}

TEST(LearnerIpaComparisonKey, DropsHyphensAndLengthUnlessAsked) {
    EXPECT_EQ(learnerIpaComparisonKey(QStringLiteral("iː"), QStringLiteral("fr-FR")), QStringLiteral("i"));
    EXPECT_EQ(learnerIpaComparisonKey(QStringLiteral("iː"), QStringLiteral("fr-FR"), true),
              QStringLiteral("iː"));
    // The display form is empty, so the key falls back to the input.
    EXPECT_EQ(learnerIpaComparisonKey(QStringLiteral("ʔ"), QStringLiteral("en-GB")), QStringLiteral("ʔ"));
    EXPECT_EQ(learnerIpaComparisonKey(QStringLiteral("a-b"), QString()), QStringLiteral("a-b"));
    EXPECT_EQ(learnerIpaComparisonKey(QStringLiteral("k-o-"), QStringLiteral("ko")), QStringLiteral("k͈o"));
}

TEST(RulesForLocale, MergesLocaleBaseAndStarLongestFirstAndCaches) {
    const LocaleNotationRules& rules = rulesForLocale(QStringLiteral("zh-CN"));
    EXPECT_EQ(&rules, &rulesForLocale(QStringLiteral("zh-CN")));
    EXPECT_EQ(rules.stressPrefixes, (QStringList{QStringLiteral("ˈ"), QStringLiteral("ˌ")}));
    ASSERT_EQ(rules.suffixes.size(), 6);
    EXPECT_EQ(rules.suffixes.last().first, QStringLiteral("ɜ"));
    EXPECT_TRUE(rules.keys.contains(QStringLiteral("ɡ")));
    for (qsizetype i = 1; i < rules.keys.size(); ++i) {
        EXPECT_GE(rules.keys[i - 1].size(), rules.keys[i].size());
    }
    EXPECT_TRUE(rulesForLocale(QStringLiteral("zh")).suffixes.isEmpty());
}
