/*
 * Checks the rules behind the phoneme chip row by calling its functions directly, with no widget
 * built. The width and pointer rules run through tables of cases, and a failure prints the inputs
 * of its case. The remaining tests feed small rows built by chipRulesRow to the functions for the
 * heard sign, the evidence tooltip, the first selection and the check whether a selection may be
 * kept. No state is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "l10n/localization.hpp"
#include "widgets/word_coach/phoneme_chip_rules.hpp"

namespace tarvello::app {
namespace {

WordCoachPhoneme chipRulesRow(const char* expected, const char* heard,
                              PhonemeKind kind = PhonemeKind::match) {
    return {QString::fromUtf8(expected), QString::fromUtf8(heard), kind};
}

TEST(PhonemeChipRules, WidthsAndOverflowFollowTheAvailableWidth) {
    struct Case {
        int count;
        double width;
        bool compact, utility;
        double chip;
        bool overflows;
    };
    // Gaps are 8, or 4 when compact, and the utility takes 48 or 44. The compact case gives (300 −
    // 44 − 4·4) / 5 = 48. The last two cases straddle 3·44 + 2·8 + 48 = 196: a row up to half a
    // unit too wide still counts as fitting.
    const Case cases[] = {
        {10, 300, false, true, 44, true},    // (300 − 48 − 72) / 10 = 18, clamped up; 560 > 300.5
        {3, 400, false, false, 84, false},   // 128 clamped down to 84
        {4, 236, false, false, 53, false},   // exactly fits: 4·53 + 24 = 236
        {5, 300, true, true, 48, false},     // compact: gap 4, utility 44
        {3, -1, false, true, 84, false},     // unbounded: the largest chip, never scrolls
        {3, 195.6, false, true, 44, false},  // 0.4 short of the smallest chips: within the slack
        {3, 195.4, false, true, 44, true},   // 0.6 short: scrolls
    };
    for (const Case& c : cases) {
        const PhonemeChipLayout l = phonemeChipLayout(c.count, c.width, c.compact, c.utility);
        EXPECT_NEAR(l.chipWidth, c.chip, 1e-9) << c.count << " in " << c.width;
        EXPECT_EQ(l.overflows, c.overflows) << c.count << " in " << c.width;
    }
    // Below 56 a chip is dense; compact makes even the largest width, 84, dense.
    EXPECT_TRUE(phonemeChipIsDense(50, false));
    EXPECT_FALSE(phonemeChipIsDense(56, false));
    EXPECT_TRUE(phonemeChipIsDense(84, true));
}

TEST(PhonemeChipRules, HeardSignSaysWhatWasHeardOrWhyNothingWas) {
    EXPECT_EQ(
        phonemeChipHeardSign(chipRulesRow("t", ""), PhonemeEvidence::uncertain, false, "ru", "en", "en-US"),
        "?");
    EXPECT_EQ(
        phonemeChipHeardSign(chipRulesRow("t", ""), PhonemeEvidence::absent, false, "ru", "en", "en-US"),
        "—");
    EXPECT_EQ(phonemeChipHeardSign(chipRulesRow("θ", "s", PhonemeKind::differ), PhonemeEvidence::differs,
                                   false, "ru", "en", "en-US"),
              "s");
    // A native language without its own table spells the sound the English way.
    const QString english =
        phonemeChipHeardSign(chipRulesRow("ʃ", "ʃ"), PhonemeEvidence::recognized, true, "en", "en", "en-US");
    // Without this check, the comparison below would also pass if both calls returned nothing.
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(
        phonemeChipHeardSign(chipRulesRow("ʃ", "ʃ"), PhonemeEvidence::recognized, true, "ja", "en", "en-US"),
        english);
}

// Each kind of evidence has its own reason, in the catalogue's language.
TEST(PhonemeChipRules, EachEvidenceHasItsOwnTooltipInTheInterfaceLanguage) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    EXPECT_EQ(phonemeEvidenceTooltip(*en, PhonemeEvidence::extra), "Additional sound detected.");
    const PhonemeEvidence all[] = {PhonemeEvidence::recognized, PhonemeEvidence::differs,
                                   PhonemeEvidence::uncertain, PhonemeEvidence::absent,
                                   PhonemeEvidence::extra};
    // The set drops duplicates, so a size of 5 proves that no two kinds of evidence share a text.
    QSet<QString> german;
    for (const PhonemeEvidence e : all) {
        const QString text = phonemeEvidenceTooltip(*de, e);
        EXPECT_NE(text, phonemeEvidenceTooltip(*en, e));
        german.insert(text);
    }
    EXPECT_EQ(german.size(), 5);
}

TEST(PhonemeChipRules, FirstSelectionAndKeptSelection) {
    using K = PhonemeKind;
    EXPECT_EQ(firstFlaggedPhoneme(
                  {chipRulesRow("a", "a"), chipRulesRow("b", "b"), chipRulesRow("c", "d", K::differ)}),
              2);
    EXPECT_EQ(firstFlaggedPhoneme({chipRulesRow("a", "a"), chipRulesRow("b", "b")}), 0);
    // An empty list also yields 0, so the result is not proof that a sound exists at that index.
    EXPECT_EQ(firstFlaggedPhoneme({}), 0);
    const QList<WordCoachPhoneme> five{chipRulesRow("a", "a"), chipRulesRow("b", "b"), chipRulesRow("c", "c"),
                                       chipRulesRow("d", "d"), chipRulesRow("e", "e")};
    QList<WordCoachPhoneme> reheard = five;
    // What was heard changes but the expected sound does not, so a new take of the same word keeps
    // its selection.
    reheard[1] = chipRulesRow("b", "p", K::differ);
    EXPECT_TRUE(_sameTargets(five, reheard));
    EXPECT_FALSE(_sameTargets(five, five.mid(0, 4)));
    QList<WordCoachPhoneme> other = five;
    // The change is in the last sound, so comparing a prefix or the lengths would miss it.
    other[4].expected = QStringLiteral("f");
    EXPECT_FALSE(_sameTargets(five, other));
}

TEST(PhonemeChipRules, PointerAimsAtTheSelectedColumn) {
    struct Case {
        int count, selected;
        double width, alignment;
    };
    // Chips of 84 with gaps of 8 repeat every 92. In 400 there is room for four columns, so index
    // 9 is column 9 mod 4 = 1, with its centre at 92 + 42 = 134. Alignment runs from −1 at the
    // left edge to 1 at the right.
    const Case cases[] = {
        {12, 9, 400, 134.0 / 400 * 2 - 1},  // four columns; index 9 is column 1
        {12, 0, 400, 42.0 / 400 * 2 - 1},
        {3, 2, 18, 0},    // too narrow to aim
        {3, -1, 400, 0},  // nothing selected
        {0, 0, 400, 0},
        {3, 7, 400, (2 * 92 + 42.0) / 400 * 2 - 1},  // a selection past the end aims at the last chip
        {3, 0, 30, 0.4},  // clamped to half the pointer from the right edge: 21 / 30 · 2 − 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(anchorAlignmentFor(c.count, c.selected, c.width), c.alignment, 1e-9)
            << c.count << "/" << c.selected << "/" << c.width;
}

}  // namespace
}  // namespace tarvello::app
