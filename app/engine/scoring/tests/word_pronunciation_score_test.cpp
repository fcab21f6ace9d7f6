/*
 * Checks how a word's pronunciation score is built: a base taken from the phoneme average, else
 * the engine score, else a fallback, then held down by the lowest cap for wrong, missed, weak or
 * wrongly stressed sounds or for a different word heard. deriveWordScoreFromIpa finds the
 * mismatches by comparing heard and target IPA, deriveWordPronunciationScore takes the counts
 * ready-made, and the by-word-index function covers several words at once. The remaining tests
 * cover score bands, threshold sets and tint colours. The expected numbers rest on the default
 * thresholds, so changing one of those can move many cases.
 */
#include <gtest/gtest.h>

#include "engine/scoring/tests/loaded_registry.hpp"

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {
namespace {

// With these defaults a score is good from 85 and near from 70; the expected caps below follow
// from the same set.
const PronunciationScoreThresholds kDefault{};

// A score of nullopt means the phone was not scored, which differs from a score of 0: it gives the
// word no base, so the engine score can step in.
PhonemeAlignment phone(const char* ipa, std::optional<int> score, int word = 0, bool scoreable = true,
                       std::optional<QString> reason = std::nullopt) {
    return {word, QString::fromUtf8(ipa), 0, 10, score, scoreable, reason, std::nullopt};
}

using WordScore = LoadedRegistry;

// Four target phones, phoneme average 92, one wrong sound ("s" heard for "θ").
QList<PhonemeAlignment> thinkAlignments(int thetaScore, const char* thetaPhone = "θ") {
    // The last phone absorbs any change of thetaScore, so the sum stays 368. With 85 it is 85 + 95
    // + 95 + 93, again 92 on average, and only the θ score crosses the good limit.
    return {phone(thetaPhone, thetaScore), phone("ɪ", 95), phone("ŋ", 95),
            phone("k", 95 + (83 - thetaScore) + 0)};
}

TEST_F(WordScore, WrongSoundCapsTheAverage) {
    // 83 + 95 + 95 + 95 = 368 → 92.
    const auto b = deriveWordScoreFromIpa("sɪŋk", thinkAlignments(83), "θɪŋk", {}, std::nullopt, kDefault);
    // The cap lowers the score but does not replace its base, so the source still names the
    // phoneme average.
    EXPECT_EQ(b.source, WordPronunciationScoreSource::phonemeAverage);
    EXPECT_EQ(b.targetMismatchCount, 1);
    EXPECT_EQ(b.score, 67);
    // The next line indexes the list, so an empty one has to end the test here.
    ASSERT_EQ(b.activeCaps().size(), 1u);
    EXPECT_EQ(b.activeCaps()[0], (WordScoreCap{WordScoreCapKind::wrongSound, 67}));
    EXPECT_EQ(b.conciseExplanation(), "Word score 67 \u2014 held back by wrong sound.");
}

TEST_F(WordScore, ExcusedOrConfirmedWrongSoundDoesNotCount) {
    // The target phone comes first and the heard one second. Swapping them would make this rule
    // reject the pair it is meant to accept.
    const NearEquivalence acceptsS = [](const std::string& t, const std::string& a) {
        return t == "θ" && a == "s";
    };
    const auto excused =
        deriveWordScoreFromIpa("sɪŋk", thinkAlignments(83), "θɪŋk", acceptsS, std::nullopt, kDefault);
    EXPECT_EQ(excused.score, 92);
    EXPECT_EQ(excused.conciseExplanation(), "Word score 92 \u2014 clear and on target.");

    // The aligner scored the expected phone at the good score: the recogniser's word is overruled.
    const auto confirmed =
        deriveWordScoreFromIpa("sɪŋk", thinkAlignments(85), "θɪŋk", {}, std::nullopt, kDefault);
    // 85 just reaches the good limit. With 83 the same recognised word counted as wrong and the
    // score fell to 67.
    EXPECT_EQ(confirmed.targetMismatchCount, 0);
    EXPECT_EQ(confirmed.score, 92);
    // The same score on another phone confirms nothing.
    const auto other =
        deriveWordScoreFromIpa("sɪŋk", thinkAlignments(85, "s"), "θɪŋk", {}, std::nullopt, kDefault);
    EXPECT_EQ(other.score, 67);
}

TEST_F(WordScore, CapsFromCounts) {
    const struct {
        const char* name;
        QList<PhonemeAlignment> alignments;
        std::optional<int> engine;
        int mismatches;
        int phonemes;
        // In the rows below, the second value flags a different word heard, the third is the
        // fallback score and the fourth flags a stress error.
        WordScoreCounts counts;
        std::optional<int> score;
        // The caps expected to be listed, which are not all that apply. Stress stays listed at 79
        // even over a base of 70, while a weak sound cap is left out when a wrong sound cap of 54
        // set the score.
        std::vector<WordScoreCap> caps;
    } cases[] = {
        {"lowest 40 gives weak cap 65",
         {phone("a", 40), phone("b", 100)},
         {},
         0,
         2,
         {},
         65,
         {{WordScoreCapKind::weakSound, 65}}},
        {"lowest 69 caps at 69",
         {phone("a", 69), phone("b", 100)},
         {},
         0,
         2,
         {},
         69,
         {{WordScoreCapKind::weakSound, 69}}},
        {"lowest 70 no cap", {phone("a", 70), phone("b", 100)}, {}, 0, 2, {}, 85, {}},
        {"stress caps 95 at 79",
         {phone("a", 95)},
         {},
         0,
         1,
         {0, false, {}, true},
         79,
         {{WordScoreCapKind::stress, 79}}},
        {"stress listed under a base of 70",
         {phone("a", 70)},
         {},
         0,
         1,
         {0, false, {}, true},
         70,
         {{WordScoreCapKind::stress, 79}}},
        {"weak cap that did not set the score is not listed",
         {phone("a", 68), phone("b", 92)},
         {},
         2,
         4,
         {},
         54,
         {{WordScoreCapKind::wrongSound, 54}}},
        {"different word heard",
         {phone("a", 88)},
         58,
         0,
         1,
         {0, true, {}, false},
         58,
         {{WordScoreCapKind::engineWord, 58}}},
        {"engine score when no phone is scored", {phone("a", std::nullopt)}, 120, 0, 1, {}, 100, {}},
        {"fallback last", {}, {}, 0, 0, {0, false, 77, false}, 77, {}},
        {"absent alignments count as missed",
         {phone("a", 90), phone("b", 90), phone("c", 90),
          phone("d", std::nullopt, 0, false, QStringLiteral("absent"))},
         {},
         0,
         4,
         {},
         65,
         {{WordScoreCapKind::missedSound, 65}}},
        {"a cap alone scores a word without base",
         {},
         {},
         1,
         4,
         {},
         67,
         {{WordScoreCapKind::wrongSound, 67}}},
        {"one wrong in ten", {phone("a", 100)}, {}, 1, 10, {}, 74, {{WordScoreCapKind::wrongSound, 74}}},
    };
    for (const auto& c : cases) {
        // The wrong sound cap falls as the share of wrong sounds grows: 1 in 10 gives 74, 1 in 4
        // gives 67, 2 in 4 gives 54. An engine score of 120 is cut to 100.
        const auto b = deriveWordPronunciationScore(c.alignments, c.engine, c.mismatches, c.phonemes,
                                                    kDefault, c.counts);
        EXPECT_EQ(b.score, c.score) << c.name;
        EXPECT_EQ(b.activeCaps(), c.caps) << c.name;
    }
}

// The sounds match exactly, so only the differing words can reveal the error. The phones average
// 88, and the engine score of 58 then acts as a cap, not as the base.
TEST_F(WordScore, HomophoneHeardAsAnotherWord) {
    WordScoreOptions o;
    o.engineWordScore = 58;
    o.promptWord = "There,";
    o.recognizedWord = "their";
    const auto b = deriveWordScoreFromIpa("ðɛɹ", {phone("ð", 88), phone("ɛ", 88), phone("ɹ", 88)}, "ðɛɹ", {},
                                          std::nullopt, kDefault, o);
    EXPECT_EQ(b.score, 58);
    EXPECT_EQ(b.engineWordCap, 58);
    EXPECT_EQ(b.conciseExplanation(), "Word score 58 \u2014 held back by different word heard.");
    o.recognizedWord = "there";  // the same word after normalising: no cap
    EXPECT_EQ(deriveWordScoreFromIpa("ðɛɹ", {phone("ð", 88)}, "ðɛɹ", {}, std::nullopt, kDefault, o).score,
              88);
}

// One of four target phones is missing, so it raises both the missed cap of 65 and the wrong cap
// of 67, and the lower one wins. With no alignments there is no base, hence the source none.
TEST_F(WordScore, DroppedSoundCountsAsMissedAndWrong) {
    const auto b = deriveWordScoreFromIpa("stp", {}, "stɑp", {}, std::nullopt, kDefault);
    EXPECT_EQ(b.score, 65);
    EXPECT_EQ(b.missedSoundCap, 65);
    EXPECT_EQ(b.wrongSoundCap, 67);
    EXPECT_EQ(b.source, WordPronunciationScoreSource::none);
    EXPECT_EQ(b.conciseExplanation(), "Word score 65 \u2014 held back by missed sound, wrong sound.");
}

// An empty word yields no score at all, not 0, which would land in a band and look like a bad
// attempt.
TEST_F(WordScore, NothingToScore) {
    const auto b = deriveWordScoreFromIpa("", {}, "", {}, std::nullopt, kDefault);
    EXPECT_EQ(b.score, std::nullopt);
    EXPECT_EQ(b.source, WordPronunciationScoreSource::none);
    EXPECT_EQ(b.conciseExplanation(), "Word score: not scoreable.");
    EXPECT_EQ(pronunciationScoreBandFor(b.score), PronunciationScoreBand::unscored);
}

// If the marker counted as a phone, its 0 would pull the average to 270 / 4 = 67.5 and raise a
// weak sound cap as well.
TEST_F(WordScore, LanguageMarkersAreIgnored) {
    const auto b =
        deriveWordScoreFromIpa("(en) kæt", {phone("(en)", 0), phone("k", 90), phone("æ", 90), phone("t", 90)},
                               "kæt (en)", {}, std::string("en-US"), kDefault);
    EXPECT_EQ(b.score, 90);
}

TEST_F(WordScore, DecoderWitnessAndPureLengthErrors) {
    // en-GB cannot name "a" for "æ": no mismatch.
    EXPECT_EQ(
        deriveWordScoreFromIpa("kat", {phone("k", 90)}, "kæt", {}, std::string("en-GB"), kDefault).score, 90);
    // For German the same pair does count, and one wrong sound in three caps the 90 at 62.
    EXPECT_EQ(
        deriveWordScoreFromIpa("kat", {phone("k", 90)}, "kæt", {}, std::string("de-DE"), kDefault).score, 62);
    // With preserve-length a pure length error is not overruled by a confident alignment.
    WordScoreOptions keepLength;
    // The only difference is a short vowel heard for a long one. The aligned 95 would normally
    // confirm the expected phone, but with this flag one wrong in three still caps the word at 62.
    keepLength.preserveLength = true;
    const QList<PhonemeAlignment> aligned{phone("m", 95), phone("iː", 95), phone("t", 95)};
    EXPECT_EQ(
        deriveWordScoreFromIpa("mit", aligned, "miːt", {}, std::string("de-DE"), kDefault, keepLength).score,
        62);
    EXPECT_EQ(deriveWordScoreFromIpa("mit", aligned, "miːt", {}, std::string("de-DE"), kDefault).score, 95);
}

TEST_F(WordScore, AveragesToTheBandEdges) {
    const struct {
        QList<PhonemeAlignment> alignments;
        bool scoreable;
        PronunciationScoreBand band;
    } cases[] = {
        {{phone("a", 84), phone("b", 85)}, true, PronunciationScoreBand::good},  // 84.5 → 85
        {{phone("a", 84)}, true, PronunciationScoreBand::near},
        {{phone("a", 70)}, true, PronunciationScoreBand::near},
        {{phone("a", 69), phone("b", 70)},
         true,
         PronunciationScoreBand::off},  // 69.5 → 70, but the weak sound holds 69
        {{phone("a", 120)}, true, PronunciationScoreBand::good},
        {{phone("a", 95)}, false, PronunciationScoreBand::unscored},
    };
    for (const auto& c : cases) {
        // The mismatch count is zero, so only the average and the weak sound cap decide the band.
        // The row marked not scoreable stays unscored despite its 95.
        const auto b = deriveWordPronunciationScore(c.alignments, {}, 0, 1, kDefault);
        EXPECT_EQ(pronunciationScoreBandFor(b.score, c.scoreable), c.band) << (b.score ? *b.score : -1);
    }
    EXPECT_EQ(pronunciationScoreBandFor(69), PronunciationScoreBand::off);
    EXPECT_EQ(phonemeVisualForScore(85, kDefault), PhonemeVisual::good);
    EXPECT_EQ(phonemeVisualForScore(std::nullopt, kDefault), PhonemeVisual::unscored);
}

// A looser tolerance lowers the band limits and raises the caps: for one wrong sound in four,
// Russian goes from 67 under strict to 70 under balanced and 77 under relaxed.
TEST_F(WordScore, ThresholdSetsMoveTheBandsAndCaps) {
    const struct {
        const char* language;
        FeedbackTolerance tolerance;
        int score;
        PronunciationScoreBand band;
        std::optional<int> oneWrongInFour;
    } cases[] = {
        {"en-US", FeedbackTolerance::strict, 80, PronunciationScoreBand::near, 67},
        {"en-US", FeedbackTolerance::balanced, 80, PronunciationScoreBand::good, 68},
        {"en-US", FeedbackTolerance::relaxed, 45, PronunciationScoreBand::near, 75},
        {"ru-RU", FeedbackTolerance::balanced, 30, PronunciationScoreBand::near, 70},
        {"ru-RU", FeedbackTolerance::relaxed, 55, PronunciationScoreBand::good, 77},
        {"ru-RU", FeedbackTolerance::strict, 80, PronunciationScoreBand::near, 67},
    };
    for (const auto& c : cases) {
        const auto p = FeedbackDisplayProfile::forLanguage(c.language, c.tolerance);
        EXPECT_EQ(pronunciationScoreBandFor(c.score, true, p.thresholds), c.band) << c.language;
        EXPECT_EQ(p.thresholds.capForMismatchCount(1, 4), c.oneWrongInFour) << c.language;
    }
    // Under the strict tolerance the rule is an empty callback, which tests as false, so no near
    // sound is excused.
    EXPECT_FALSE(
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict).scoringNearEquivalence());
    EXPECT_TRUE(FeedbackDisplayProfile::forLanguage("de-DE", FeedbackTolerance::relaxed).contrastsLength);

    PronunciationScoreThresholds noShare;
    // With a zero share, even one wrong sound in a hundred gets the floor.
    noShare.fullCapShare = 0;
    EXPECT_EQ(noShare.capForMismatchCount(1, 100), noShare.wrongSoundCapFloor);
    // No mismatch means no cap, expressed as nullopt and not as a high number.
    EXPECT_EQ(kDefault.capForMismatchCount(0, 4), std::nullopt);
    EXPECT_EQ(kDefault.capForAbsentPhonemes(1, 4), 65);
}

// Words are gathered from the alignments, the engine scores and the stress markers alike, so the
// map can hold indexes beyond the two target words.
TEST_F(WordScore, BreakdownsByWordIndex) {
    const QList<PhonemeAlignment> alignments{phone("k", 90, 0), phone("æ", 90, 0), phone("t", 90, 0),
                                             phone("d", 80, 1), phone("x", 10, -1)};
    TakeWordScoreOptions o;
    StressMarker marker;
    marker.wordIndex = 5;
    o.stressMarkers = {marker};
    // Word 3 has no alignments, so its engine score of 61 becomes the base and the result.
    o.engineWordScores = {{3, 61}};
    const auto map = deriveWordPronunciationBreakdownsByWordIndex({"kæt", "d"}, alignments, {"kæt", "d"}, {},
                                                                  false, "en-US", kDefault, 3, o);
    ASSERT_EQ(map.size(), 4u);  // word 2 has nothing and is dropped
    EXPECT_EQ(map.at(0).score, 90);
    EXPECT_EQ(map.at(1).score, 80);
    EXPECT_EQ(map.at(3).score, 61);
    // The stress cap alone gives this word its score, as there is no base beneath it.
    EXPECT_EQ(map.at(5).score, 79);  // found only in the stress markers
    // A phone with a negative index belongs to no word and must not create an entry.
    EXPECT_EQ(map.count(-1), 0u);
}

// Each channel moves from the base towards the band colour by the given share. Green on black
// gives 212 × 0.2 = 42.4, which is 0x2A; on white the off colour gives 255 - 164 × 0.12 = 235.3,
// which is 0xEB.
TEST(PhonemeTint, BlendsTheBandColourOverTheBase) {
    // Good on black, dark theme: 0x16D488 at 0.2.
    EXPECT_EQ(phonemeVisualTint(PhonemeVisual::good, 0xFF000000, true), 0xFF042A1Bu);
    // Off on white, light theme: 0xFF5B5B at 0.12.
    EXPECT_EQ(phonemeVisualTint(PhonemeVisual::off, 0xFFFFFFFF, false), 0xFFFFEBEBu);
    // Only the top byte is compared: the tint must stay opaque whatever the blended colour is.
    EXPECT_EQ(phonemeVisualTint(PhonemeVisual::near, 0xFFFFFFFF, false) >> 24, 0xFFu);
}

}  // namespace
}  // namespace tarvello::app
