/*
 * Pins how a score, a phoneme difference or an edit distance becomes a feedback verdict, and how a
 * verdict is coloured. Most policies come from forLanguage, given a language tag and a tolerance.
 * The first two tests walk tables of expected verdicts under a SCOPED_TRACE, so a failure names
 * its row; the later ones fix single rules, the default-constructed policy and the pixels of a
 * rendered chip. Each test builds its own policies and shares no state with the others.
 */
#include "widgets/review/feedback_display_policy.hpp"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using T = FeedbackTolerance;

// good and near are the lowest scores of their bands, so a row also places the score one below
// each of them in the next band down.
struct BandRow {
    const char* tag;
    T tolerance;
    int good;
    int near;
};

// Every row of the threshold table, probed at both edges of both bands.
TEST(FeedbackDisplayPolicy, ScoreBandsFollowTheLanguageAndToleranceRows) {
    // RU_ru expects the Russian relaxed row, 55 and 20, not the 65 and 40 of an empty tag, so
    // neither letter case nor the separator may decide the match.
    const BandRow rows[] = {
        {"en-US", T::strict, 85, 70},   {"ru-RU", T::strict, 85, 70},   {"ru-RU", T::balanced, 65, 25},
        {"RU_ru", T::relaxed, 55, 20},  {"fr-FR", T::balanced, 75, 50}, {"", T::relaxed, 65, 40},
        {"uk-UA", T::balanced, 75, 50},
    };
    for (const BandRow& r : rows) {
        SCOPED_TRACE(std::string(r.tag) + " " + std::to_string(int(r.tolerance)));
        const auto p = FeedbackDisplayPolicy::forLanguage(r.tag, r.tolerance);
        EXPECT_EQ(p.thresholds.goodScore, r.good);
        EXPECT_EQ(p.feedbackKindForScore(r.good), FeedbackKind::ok);
        // Both lower edges are inclusive. For ru-RU balanced, 65 is ok, 64 and 25 are near, and 24
        // is off.
        EXPECT_EQ(p.feedbackKindForScore(r.good - 1), FeedbackKind::near);
        EXPECT_EQ(p.feedbackKindForScore(r.near), FeedbackKind::near);
        EXPECT_EQ(p.feedbackKindForScore(r.near - 1), FeedbackKind::off);
        // Scores beyond 0 to 100 fall into the outer bands, while an absent score is muted and
        // must not read as off.
        EXPECT_EQ(p.feedbackKindForScore(130), FeedbackKind::ok);
        EXPECT_EQ(p.feedbackKindForScore(-5), FeedbackKind::off);
        EXPECT_EQ(p.feedbackKindForScore(std::nullopt), FeedbackKind::muted);
        EXPECT_EQ(p.kindForScore(r.near), PhoSegKind::near);
        EXPECT_EQ(p.softenSubstitutions, r.tolerance == T::relaxed);
    }
    // The whole Russian relaxed row reaches scoring.
    const auto ru = FeedbackDisplayPolicy::forLanguage("ru-RU", T::relaxed).thresholds;
    EXPECT_EQ(ru.wordPassScore, 72);
    EXPECT_EQ(ru.stressMistakeCap, 85);
    EXPECT_DOUBLE_EQ(ru.fullCapShare, 0.75);
}

// diff and error may each be absent. An empty expected means the policy gives no verdict, which is
// not the same as muted.
struct DiffCase {
    const char* name;
    const char* tag;
    T tolerance;
    std::optional<PhonemeKind> diff;
    std::optional<PhoSegKind> error;
    const char* actual;
    const char* target;
    std::optional<PhoSegKind> expected;
};

TEST(FeedbackDisplayPolicy, KindForDiff) {
    using K = PhoSegKind;
    using D = PhonemeKind;
    // An accepted pair is settled first: sʲ for s under relaxed is muted even when error is off.
    // Otherwise relaxed softens a substitution from off to near, and the worse of that and error
    // wins: k for a gives near with error ok, but off with error off. An extra phoneme is off at
    // all three tolerances.
    const DiffCase cases[] = {
        {"match is no verdict", "en", T::balanced, D::match, std::nullopt, "a", "a", std::nullopt},
        {"missing diff is no verdict", "en", T::balanced, std::nullopt, K::off, "a", "b", std::nullopt},
        {"extra strict", "en", T::strict, D::extra, std::nullopt, "k", "", K::off},
        {"extra balanced", "en", T::balanced, D::extra, std::nullopt, "k", "", K::off},
        {"extra relaxed", "en", T::relaxed, D::extra, std::nullopt, "k", "", K::off},
        {"accepted pair under strict keeps the diff verdict", "ru", T::strict, D::differ, std::nullopt, "sʲ",
         "s", K::off},
        {"accepted pair under balanced", "ru", T::balanced, D::differ, std::nullopt, "sʲ", "s", K::near},
        {"accepted pair under relaxed", "ru", T::relaxed, D::differ, std::nullopt, "sʲ", "s", K::muted},
        {"accepted pair in another language", "en", T::relaxed, D::differ, K::off, "sʲ", "s", K::muted},
        {"protected contrast falls through", "ru", T::balanced, D::differ, std::nullopt, "tʲ", "t", K::off},
        {"protected contrast relaxed is softened only", "ru", T::relaxed, D::differ, std::nullopt, "tʲ", "t",
         K::near},
        {"relaxed softens a substitution", "en", T::relaxed, D::differ, std::nullopt, "k", "a", K::near},
        {"an off word stays off", "en", T::relaxed, D::differ, K::off, "k", "a", K::off},
        {"worst of error and diff", "en", T::balanced, D::differ, K::near, "k", "a", K::off},
        {"error more severe than diff", "en", T::relaxed, D::differ, K::ok, "k", "a", K::near},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = FeedbackDisplayPolicy::forLanguage(c.tag, c.tolerance);
        EXPECT_EQ(p.kindForDiff(c.diff, c.error, QString::fromUtf8(c.actual), QString::fromUtf8(c.target)),
                  c.expected);
    }
}

TEST(FeedbackDisplayPolicy, ProfileRulesAndDefaults) {
    const auto strict = FeedbackDisplayPolicy::forLanguage("ru", T::strict);
    // Strict still holds the Russian pair rule but does not hand it to scoring; balanced does.
    EXPECT_TRUE(bool(strict.nearEquivalence));
    EXPECT_FALSE(bool(strict.scoringNearEquivalence()));
    EXPECT_TRUE(bool(FeedbackDisplayPolicy::forLanguage("ru", T::balanced).scoringNearEquivalence()));
    EXPECT_EQ(strict.languageTunedKind, std::nullopt);
    EXPECT_EQ(FeedbackDisplayPolicy::forLanguage("ru", T::balanced).languageTunedKind, PhoSegKind::near);
    EXPECT_EQ(FeedbackDisplayPolicy::forLanguage("de", T::relaxed).languageTunedKind, std::nullopt);
    EXPECT_EQ(FeedbackDisplayPolicy::forLanguage("de", T::relaxed).tunedMismatchKind, PhoSegKind::muted);

    // The default policy excuses nothing: no rule.
    const FeedbackDisplayPolicy fallback;
    // The default policy reports balanced yet needs 85 for ok, where forLanguage asks 75 of fr-FR
    // at the same tolerance, so the two are not interchangeable.
    EXPECT_EQ(fallback.tolerance, T::balanced);
    EXPECT_EQ(fallback.thresholds.goodScore, 85);
    EXPECT_EQ(
        fallback.kindForDiff(PhonemeKind::differ, std::nullopt, QStringLiteral("sʲ"), QStringLiteral("s")),
        PhoSegKind::off);

    const auto profile = FeedbackDisplayProfile::forLanguage("ru-RU", T::balanced);
    // Spaces around a symbol do not hide an accepted pair. With no heard symbol there is nothing
    // to compare, hence no verdict and no candidate.
    EXPECT_EQ(kindForTunedMismatch(profile, QStringLiteral(" sʲ "), QStringLiteral("s")), PhoSegKind::near);
    EXPECT_EQ(kindForTunedMismatch(profile, QString(), QStringLiteral("s")), std::nullopt);
    EXPECT_FALSE(isLikelyFalsePositiveCandidate(profile, QString(), QStringLiteral("s")));
    EXPECT_TRUE(isLikelyFalsePositiveCandidate(profile, QStringLiteral("sʲ"), QStringLiteral("s")));
    EXPECT_FALSE(isLikelyFalsePositiveCandidate(profile, QStringLiteral("tʲ"), QStringLiteral("t")));

    // muted ranks below ok, so combining it with a real verdict keeps the real one.
    EXPECT_EQ(worstKind(PhoSegKind::muted, PhoSegKind::ok), PhoSegKind::ok);
    EXPECT_EQ(worstKind(PhoSegKind::off, PhoSegKind::near), PhoSegKind::off);
    // The step from near to off lies between edit distances 3 and 4.
    EXPECT_EQ(FeedbackKindThreshold::forEditDistance(1), FeedbackKind::ok);
    EXPECT_EQ(FeedbackKindThreshold::forEditDistance(3), FeedbackKind::near);
    EXPECT_EQ(FeedbackKindThreshold::forEditDistance(4), FeedbackKind::off);
    EXPECT_EQ(toString(FeedbackKind::near), QStringLiteral("FeedbackKind.near"));
    EXPECT_EQ(toFeedbackKind(toPhoSegKind(FeedbackKind::off)), FeedbackKind::off);
}

TEST(FeedbackDisplayPolicy, VerdictColoursAndChips) {
    struct Row {
        FeedbackKind kind;
        QRgb ink, fill;
        int border;
    };
    // The border widens with severity, 1 to 3, and muted returns to 1, so verdicts differ by more
    // than colour.
    const Row rows[] = {{FeedbackKind::ok, 0xFF16D488, 0xFFD8FBE8, 1},
                        {FeedbackKind::near, 0xFFF0B429, 0xFFFFF1C9, 2},
                        {FeedbackKind::off, 0xFFFF5B5B, 0xFFFFE0DC, 3},
                        {FeedbackKind::muted, 0xFFB5B1A8, 0xFFEFECE5, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(FeedbackPalette::ink(r.kind), r.ink);
        EXPECT_EQ(FeedbackPalette::fill(r.kind), r.fill);
        EXPECT_EQ(FeedbackPalette::chipBorderWidth(r.kind), r.border);
        std::unique_ptr<QWidget> chip(FeedbackPalette::chipFor(r.kind, QStringLiteral("82"), QString()));
        // The chip has no layout to size it here; its own hint puts the two probed pixels on the
        // bottom rule and on the body beside the label.
        chip->resize(chip->sizeHint());
        const QImage img = chip->grab().toImage();
        // The bottom rule in the ink, the body in the fill.
        EXPECT_EQ(img.pixel(img.width() / 2, img.height() - 1), r.ink);
        EXPECT_EQ(img.pixel(3, img.height() / 2), r.fill);
        EXPECT_EQ(chip->toolTip(), QString());
    }
    std::unique_ptr<QWidget> empty(
        FeedbackPalette::chipFor(FeedbackKind::ok, QString(), QStringLiteral("tip")));
    // The cast is unchecked, so it relies on chipFor building a FeedbackChip. An empty label is
    // replaced by a dot.
    EXPECT_EQ(static_cast<FeedbackChip*>(empty.get())->label(), QStringLiteral("·"));
    EXPECT_EQ(empty->toolTip(), QStringLiteral("tip"));
    const auto p = FeedbackDisplayPolicy::forLanguage("en", T::balanced);
    EXPECT_EQ(FeedbackDisplayPolicyColors::foregroundForScore(p, 60).rgba(), 0xFFF0B429);
}

}  // namespace
}  // namespace tarvello::app
