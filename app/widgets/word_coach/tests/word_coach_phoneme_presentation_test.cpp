/*
 * Feeds hand-built phoneme rows to wordCoachPhonemePresentation and checks what the learner would
 * see: the evidence, the colour band and the score shown or withheld. A shared builder makes the
 * rows, and a FeedbackDisplayProfile made for en-US at a given tolerance turns them into a
 * presentation. The first test walks a table of single rows. The second holds one English sound
 * pair fixed and changes the tolerance, then the row's kind, to show which of them moves the
 * result.
 */
#include <gtest/gtest.h>

#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

namespace tarvello::app {
namespace {

// The scoreable flag lives in the alignment, so it has no effect on a row given neither a score
// nor a reason.
WordCoachPhoneme presentedRow(const char* expected, const char* heard, PhonemeKind kind,
                              std::optional<bool> diffMatched, std::optional<int> score,
                              bool scoreable = true, std::optional<QString> reason = std::nullopt) {
    WordCoachPhoneme r;
    r.expected = QString::fromUtf8(expected);
    r.heard = QString::fromUtf8(heard);
    r.kind = kind;
    r.diffMatched = diffMatched;
    // This tests whether a score is present, not its value, so a score of 0 would still attach an
    // alignment. The inserted "s" in the table passes neither and stays without one.
    if (score || reason)
        r.alignment = PhonemeAlignment{0, r.expected, 0, 80, score, scoreable, reason, std::nullopt};
    return r;
}

TEST(WordCoachPhonemePresentation, EvidenceBandsColoursAndScoresOfOneRow) {
    struct Case {
        const char* name;
        WordCoachPhoneme row;
        FeedbackTolerance tolerance;
        PhonemeEvidence evidence;
        PhonemeVisual visual;
        QRgb color, background;
        // Empty means that no number is shown. The grey rows all expect that, but so does the red
        // inserted sound, which has no score to show.
        std::optional<int> displayScore;
    };
    const auto bal = FeedbackTolerance::balanced;
    // Neighbouring rows differ in few inputs. The e/ɛ row scored 40 is grey without a number under
    // balanced and red with 40 under strict. For t/t, a missing diff verdict falls back to
    // comparing symbols, while a verdict of false wins over equal symbols even at 95. With nothing
    // heard, 72 gives amber when scoreable and grey when not.
    const Case cases[] = {
        {"p heard as b is a difference", presentedRow("p", "b", PhonemeKind::differ, std::nullopt, 62), bal,
         PhonemeEvidence::differs, PhonemeVisual::off, 0xFFFF5B5B, 0xFFFFE0DC, 62},
        {"a diff match of other symbols is recognised; a low score stays grey",
         presentedRow("e", "ɛ", PhonemeKind::match, true, 40), bal, PhonemeEvidence::recognized,
         PhonemeVisual::unscored, 0xFFB5B1A8, 0xFFEFECE5, std::nullopt},
        {"the same under strict tolerance is red", presentedRow("e", "ɛ", PhonemeKind::match, true, 40),
         FeedbackTolerance::strict, PhonemeEvidence::recognized, PhonemeVisual::off, 0xFFFF5B5B, 0xFFFFE0DC,
         40},
        {"a recognised phone scored well is green", presentedRow("t", "t", PhonemeKind::match, true, 91), bal,
         PhonemeEvidence::recognized, PhonemeVisual::good, 0xFF16D488, 0xFFD8FBE8, 91},
        {"equal symbols without a diff verdict are recognised, amber when near",
         presentedRow("t", "t", PhonemeKind::extra, std::nullopt, 60), bal, PhonemeEvidence::recognized,
         PhonemeVisual::near, 0xFFF0B429, 0xFFFFF1C9, 60},
        {"a diff mismatch of equal symbols is a difference",
         presentedRow("t", "t", PhonemeKind::differ, false, 95), bal, PhonemeEvidence::differs,
         PhonemeVisual::off, 0xFFFF5B5B, 0xFFFFE0DC, 95},
        {"an inserted sound is extra and red by default",
         presentedRow("", "s", PhonemeKind::extra, std::nullopt, {}), bal, PhonemeEvidence::extra,
         PhonemeVisual::off, 0xFFFF5B5B, 0xFFFFE0DC, std::nullopt},
        {"a phone the aligner found absent is grey with no score",
         presentedRow("t", "", PhonemeKind::extra, false, 30, false, QStringLiteral("absent")), bal,
         PhonemeEvidence::absent, PhonemeVisual::unscored, 0xFFB5B1A8, 0xFFEFECE5, std::nullopt},
        {"an unheard phone otherwise is uncertain with its score's band",
         presentedRow("t", "", PhonemeKind::extra, false, 72), bal, PhonemeEvidence::uncertain,
         PhonemeVisual::near, 0xFFF0B429, 0xFFFFF1C9, 72},
        {"an unscoreable uncertain row is grey",
         presentedRow("t", "", PhonemeKind::match, std::nullopt, 72, false), bal, PhonemeEvidence::uncertain,
         PhonemeVisual::unscored, 0xFFB5B1A8, 0xFFEFECE5, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto profile = FeedbackDisplayProfile::forLanguage("en-US", c.tolerance);
        const WordCoachPhonemePresentation p = wordCoachPhonemePresentation(c.row, profile);
        // The case name is streamed into each check because the loop shares these lines; EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(p.evidence, c.evidence) << c.name;
        EXPECT_EQ(p.visual, c.visual) << c.name;
        EXPECT_EQ(p.color, c.color) << c.name;
        EXPECT_EQ(p.background, c.background) << c.name;
        EXPECT_EQ(p.displayScore, c.displayScore) << c.name;
    }
}

TEST(WordCoachPhonemePresentation, ToleratedMismatchesAndLikelyFalsePositivesFollowTheProfile) {
    // English tolerates an alveolar r heard for its approximant and knows the pair as a likely
    // false positive of the recogniser.
    const auto balanced = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    const auto strict = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict);
    const WordCoachPhoneme soft = presentedRow("ɹ", "r", PhonemeKind::differ, false, 60);
    // The heard symbol goes first and the expected one second. This is asserted because the amber
    // result below rests on the profile tolerating the pair.
    ASSERT_EQ(kindForTunedMismatch(balanced, soft.heard, soft.expected), PhoSegKind::near);
    EXPECT_EQ(wordCoachPhonemePresentation(soft, balanced).visual, PhonemeVisual::near);
    EXPECT_EQ(wordCoachPhonemePresentation(soft, balanced).displayScore, 60);
    // Strict offers no softened visual for the pair, so the same row scored 60 drops from amber to
    // red.
    EXPECT_EQ(_visualForTunedDiff(soft, strict), std::nullopt);
    EXPECT_EQ(wordCoachPhonemePresentation(soft, strict).visual, PhonemeVisual::off);

    ASSERT_TRUE(isLikelyFalsePositiveCandidate(balanced, soft.heard, soft.expected));
    EXPECT_TRUE(wordCoachPhonemePresentation(soft, balanced).likelyFalsePositiveCandidate);
    // Only the kind changes here; the symbols and the false diff verdict stay. The pair alone
    // therefore does not raise the flag, the row must also count as a difference.
    WordCoachPhoneme matched = soft;
    matched.kind = PhonemeKind::match;
    EXPECT_FALSE(wordCoachPhonemePresentation(matched, balanced).likelyFalsePositiveCandidate);
}

}  // namespace
}  // namespace tarvello::app
