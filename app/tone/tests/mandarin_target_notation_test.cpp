#include <gtest/gtest.h>

#include "tone/mandarin_target_notation.hpp"
#include "tone_fixture.hpp"

using namespace tarvello::app;
using tone_testing::lexiconWith;

namespace {

const MandarinLexicon& lexicon() {
    static const MandarinLexicon l = lexiconWith(
        R"({"吗": {"pinyin": "ma", "tone": 0}, "妈": {"pinyin": "ma", "tone": 1}, "空": {"pinyin": "", "tone": 1}})",
        R"("polyphones": {"长": {"contexts": {"长大": {"pinyin": "zhang", "tone": 3}}, "default": {"pinyin": "chang", "tone": 2}}})");
    return l;
}

ToneAnalysis analysisOf(QList<ToneTarget> targets) {
    ToneAnalysis analysis;
    for (const ToneTarget& target : targets) analysis.syllables.append({target, 0, 100, {}});
    return analysis;
}

}  // namespace

TEST(MandarinTargetNotation, FromAStoredToneAnalysis) {
    const auto notation = mandarinNotationFromToneAnalysis(
        analysisOf({{"你", "ni", 3, 2, 0, 1, "", "", 0.9}, {"好", "hao", 3, 3, 1, 2, "", "", 0.8}}));
    ASSERT_TRUE(notation);
    EXPECT_EQ(notation->mapping(), QStringLiteral("ní hǎo → [ni˧˥ xau̯˨˩˦]"));
    const auto level = mandarinNotationFromToneAnalysis(analysisOf({{"妈", "ma", 1, 1, 0, 1, "", "", 1}}));
    EXPECT_EQ(level->ipa, QStringLiteral("ma˥˥"));  // a level tone is written with two letters
    EXPECT_FALSE(mandarinNotationFromToneAnalysis(std::nullopt));
    EXPECT_FALSE(mandarinNotationFromToneAnalysis(ToneAnalysis::unavailable(ToneUnavailableReason::noF0)));
    EXPECT_FALSE(mandarinNotationFromToneAnalysis(ToneAnalysis{}));
    EXPECT_FALSE(mandarinNotationFromToneAnalysis(analysisOf({{"吗", "ma", 0, 0, 0, 1, "", "", 1}})));
}

TEST(MandarinTargetNotation, ResolvedFromTheLexicon) {
    struct Case {
        const char* word;
        std::optional<QString> mapping;
    };
    const Case cases[] = {
        {"你好", QStringLiteral("ní hǎo → [ni˧˥ xau̯˨˩˦]")},
        {"长大", QStringLiteral("zhǎng dà → [ʈʂɑŋ˨˩˦ ta˥˩]")},
        {"妈", QStringLiteral("mā → [ma˥˥]")},   // curated single character
        {"我", QStringLiteral("wǒ → [wɔ˨˩˦]")},  // one dictionary reading: confidence 0.9
        {"好", std::nullopt},                    // several dictionary readings: 0.8
        {"长", std::nullopt},                    // a polyphone rule, though curated
        {"好吗", std::nullopt},                  // a neutral tone has no notation
        {"空", std::nullopt},                    // no pinyin: annotations miss the character
        {"hello", std::nullopt},
        {"", std::nullopt},
        {"你好OK", std::nullopt},  // the Latin run leaves 好's sandhi undecided
    };
    for (const Case& c : cases) {
        const auto notation = resolveMandarinNotation(QString::fromUtf8(c.word), lexicon());
        EXPECT_EQ(notation ? std::optional(notation->mapping()) : std::nullopt, c.mapping) << c.word;
    }
}

TEST(LearnerIpaPresentation, MandarinWordsGetTheirLine) {
    const ToneAnalysis stored = analysisOf({{"好", "hao", 3, 3, 0, 1, "", "", 0.8}});
    const LearnerIpaPresentation fromAnalysis =
        learnerIpaPresentationForWord("zh-CN", &lexicon(), "xau3", "xau2", "好", stored);
    EXPECT_EQ(fromAnalysis.expectedIpa, QStringLiteral("xau"));  // tone digits stripped for the learner
    ASSERT_TRUE(fromAnalysis.mandarinNotation);
    EXPECT_EQ(fromAnalysis.mandarinNotation->mapping(), QStringLiteral("hǎo → [xau̯˨˩˦]"));
    const LearnerIpaPresentation fromLexicon =
        learnerIpaPresentationForWord("zh-CN", &lexicon(), "", "", "你好", std::nullopt);
    ASSERT_TRUE(fromLexicon.mandarinNotation);
    EXPECT_EQ(fromLexicon.mandarinNotation->ipa, QStringLiteral("ni˧˥ xau̯˨˩˦"));
    EXPECT_FALSE(
        learnerIpaPresentationForWord("zh-CN", nullptr, "", "", "你好", std::nullopt).mandarinNotation);
    const LearnerIpaPresentation french =
        learnerIpaPresentationForWord("fr-FR", &lexicon(), "ɡa", "ɡa", "你好", stored);
    EXPECT_FALSE(french.mandarinNotation);
    EXPECT_EQ(french.expectedIpa, QStringLiteral("ga"));
}

TEST(LearnerIpaDiff, StressFollowsTheDisplayOnly) {
    PhonemeDiff diff;
    diff.expected = {{"k", PhonemeKind::match, true}, {"æ", PhonemeKind::differ}, {"t", PhonemeKind::extra}};
    diff.heard = {{"k", PhonemeKind::match}, {"ɛ", PhonemeKind::differ, true, true}};
    const auto stressedOf = [](const std::vector<PhonemeToken>& tokens) {
        std::string out;
        for (const PhonemeToken& t : tokens) out += t.stressUnmeasured ? 'u' : t.stressed ? 's' : '.';
        return out;
    };
    StressDisplay display;
    display.expectedPhonemeIndex = 1;
    display.spokenPhonemeIndex = 0;
    display.unmeasuredPhonemeIndex = 1;
    PhonemeDiff shown = learnerIpaDiffForDisplay(diff, display);
    EXPECT_EQ(stressedOf(shown.expected), ".s.");
    EXPECT_EQ(shown.heard[0].stressed, true);
    EXPECT_EQ(shown.heard[1].stressUnmeasured, true);
    EXPECT_EQ(shown.heard[1].stressed, false);
    EXPECT_EQ(shown.heard[1].symbol, "ɛ");
    EXPECT_EQ(shown.heard[1].kind, PhonemeKind::differ);
    // A spoken index without a paired heard token leaves every heard token unstressed.
    display.spokenPhonemeIndex = 2;
    display.unmeasuredPhonemeIndex.reset();
    shown = learnerIpaDiffForDisplay(diff, display);
    EXPECT_EQ(stressedOf(shown.heard), "..");
    EXPECT_EQ(stressedOf(learnerIpaDiffForDisplay(diff, StressDisplay::suppressed()).expected), "...");
}
