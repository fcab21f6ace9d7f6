#include "scoring/gop.hpp"

#include "scoring/scoring_input_error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "peaked_logits.hpp"

namespace tarvello::engine {
namespace {

CalibrationConfig flatCalibration(double x0 = 0, double k = 1) {
    CalibrationConfig config;
    config.models[std::string(CalibrationConfig::defaultModelKey)] = {{x0, k}, {}};
    return config;
}

const std::vector<std::string> kVocab{"_", "a", "b", "c"};

TEST(Gop, ScoresAWellSpokenTakeAndFillsTheDebugMap) {
    const auto result = Gop::compute(kVocab, 0, {"a b", "c"}, peaked({1, 1, 1, 2, 2, 2, 3, 3, 3}, 4),
                                     std::nullopt, flatCalibration(), "en-US", std::nullopt);
    ASSERT_EQ(result.wordGops.size(), 2u);
    for (const WordGop& word : result.wordGops) {
        EXPECT_EQ(word.scoreable, true);
        EXPECT_EQ(word.label, PronunciationLabel::targetMatch);
        for (const PhonemeGop& phoneme : word.phonemes) EXPECT_GE(phoneme.score0to100.value_or(0), 80);
    }
    EXPECT_EQ(result.utterance.scoreable, true);
    EXPECT_EQ(result.utterance.wordCount, 2);
    EXPECT_EQ(result.utterance.phonemeCount, 3);

    const std::vector<std::string> keys{"status",
                                        "frame_count",
                                        "non_blank_frame_count",
                                        "target_length",
                                        "aligned_phoneme_count",
                                        "frame_coverage_ratio",
                                        "non_blank_coverage_ratio",
                                        "blank_id",
                                        "skipped_phonemes",
                                        "gop_word_count",
                                        "gop_phoneme_count",
                                        "gop_words_skipped",
                                        "gop_competitor_blank_frame_ratio",
                                        "gop_phase",
                                        "gop_calibration_default",
                                        "gop_calibration_model",
                                        "gop_calibration_language",
                                        "gop_calibration_source",
                                        "gop_calibration_per_phoneme_count",
                                        "gop_scoreable_phone_count",
                                        "gop_unscoreable_phone_count",
                                        "gop_unscoreable_reason_counts",
                                        "gop_min_scoreable_phone_frames",
                                        "gop_phone_frames_basis",
                                        "gop_min_non_blank_coverage_ratio",
                                        "gop_min_word_nonblank_density_ratio",
                                        "gop_global_nonblank_density",
                                        "gop_edge_frame_start",
                                        "gop_edge_frame_end"};
    EXPECT_EQ(result.debug.size(), keys.size());
    for (const std::string& key : keys) EXPECT_TRUE(result.debug.contains(key)) << key;
    EXPECT_EQ(result.debug.at("status"), AnyCodable("ok"));
    EXPECT_EQ(result.debug.at("gop_calibration_model"),
              AnyCodable(std::string(CalibrationConfig::defaultModelKey)));
    EXPECT_EQ(result.debug.at("gop_calibration_language"), AnyCodable("en"));
    EXPECT_EQ(result.debug.at("gop_calibration_source"), AnyCodable("fallback"));
    EXPECT_EQ(result.debug.at("gop_scoreable_phone_count"), AnyCodable(3));
    EXPECT_EQ(result.debug.at("gop_phase"), AnyCodable("phase-3-calibrated"));
}

TEST(Gop, LowCoverageMakesEverythingUnstable) {
    // Only 1 of 10 frames is covered by the one aligned token.
    const auto result = Gop::compute(kVocab, 0, {"a"}, peaked({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4),
                                     std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                     flatCalibration(), "en", std::nullopt);
    const WordGop& word = result.wordGops.at(0);
    EXPECT_EQ(word.phonemes.at(0).reason, ScoreableReason::unstable);
    EXPECT_EQ(word.reason, ScoreableReason::unstable);
    EXPECT_EQ(result.utterance.reason, ScoreableReason::unstable);
    EXPECT_FALSE(result.utterance.utteranceScore0to100.has_value());
    EXPECT_EQ(result.debug.at("gop_unscoreable_reason_counts"),
              AnyCodable(AnyCodable::Object{{"unstable", 1}}));
}

// A word with one phone heard as another scores low whatever its length: no more than that
// phone. A phone the model is unsure of between two sounds leaves the word its mean.
TEST(Gop, APhoneHeardAsAnotherHoldsTheWordDown) {
    const auto take = [](float otherOnThird) {
        std::vector<float> values;
        std::vector<std::int32_t> ids;
        const std::int32_t phones[] = {1, 2, 1, 2};
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int32_t phone = phones[k];
            for (int f = 0; f < 3; ++f) {
                std::vector<float> row{0, 0, 0, 0};
                row[static_cast<std::size_t>(phone)] = 8;
                if (k == 2) row[3] = otherOnThird;
                values.insert(values.end(), row.begin(), row.end());
                ids.push_back(row[3] > row[1] ? 3 : phone);
            }
            values.insert(values.end(), {8, 0, 0, 0});
            ids.push_back(0);
        }
        return Gop::compute(kVocab, 0, {"a b a b"}, LogitsBuffer(16, 4, values), ids, flatCalibration(), "en",
                            std::nullopt);
    };
    // The third phone heard as c: margin -8 there, +8 on the others.
    const auto wrong = take(16);
    const WordGop& word = wrong.wordGops.at(0);
    ASSERT_TRUE(word.phonemes.at(2).score0to100.has_value());
    EXPECT_LT(*word.phonemes[2].score0to100, 5);
    EXPECT_EQ(word.wordScore0to100, word.phonemes[2].score0to100);
    EXPECT_EQ(word.label, PronunciationLabel::likelyIssue);
    // As likely a or c: the word keeps what its mean margin gives.
    const auto unsure = take(8);
    EXPECT_EQ(unsure.wordGops.at(0).wordScore0to100,
              Calibration::applyAggregate(unsure.wordGops[0].wordLogMarginMean, {{0, 1}, {}, ""}));
    EXPECT_GE(*unsure.wordGops[0].wordScore0to100, 90);
}

// A take too unstable to score says nothing of which words it left out.
TEST(Gop, AnUnstableTakeListsNoWordLeftOut) {
    const std::vector<std::int64_t> ids{0, 1, 1, 1, 0, 0, 0, 3, 3, 3, 0};
    const std::vector<std::int32_t> predicted(ids.begin(), ids.end());
    const auto scored = [&](double coverage) {
        return Gop::compute(kVocab, 0, {"a", "b", "c"}, peaked(ids, 4), predicted, flatCalibration(), "en",
                            std::nullopt, {.minNonBlankCoverageRatio = coverage});
    };
    EXPECT_EQ(scored(0.7).debug.at("absent_word_indexes"), AnyCodable(AnyCodable::Array{std::int64_t{1}}));
    const auto unstable = scored(5);
    EXPECT_FALSE(unstable.debug.contains("absent_word_indexes"));
    for (const WordGop& word : unstable.wordGops) EXPECT_EQ(word.reason, ScoreableReason::unstable);
}

TEST(Gop, EmptyAlignmentStillGivesOneResultPerWord) {
    const auto result = Gop::compute(kVocab, 0, {"a b c"}, peaked({1}, 4), std::nullopt, flatCalibration(),
                                     "en", std::nullopt);
    EXPECT_EQ(result.debug.at("status"), AnyCodable("too_few_frames"));
    ASSERT_EQ(result.wordGops.at(0).phonemes.size(), 3u);
    for (const PhonemeGop& phoneme : result.wordGops[0].phonemes) {
        EXPECT_EQ(phoneme.reason, ScoreableReason::unstable);
        EXPECT_EQ(phoneme.gopLogMargin, 0.0);
    }
}

TEST(Gop, EffectiveFramesShareTheGapsAndASinglePhonemeTakesTheWholeTake) {
    std::vector<WordAlignment> words{{0, "a b", {{"a", 1, 2, 4, 0}, {"b", 2, 10, 12, 0}}, {}}};
    const auto frames = Gop::effectivePhoneFrames(words, 20);
    EXPECT_DOUBLE_EQ(frames[0][0], 7.0);   // 0 .. (4 + 10) / 2
    EXPECT_DOUBLE_EQ(frames[0][1], 13.0);  // 7 .. 20
    std::vector<WordAlignment> single{{0, "a", {{"a", 1, 5, 6, 0}}, {}}};
    EXPECT_DOUBLE_EQ(Gop::effectivePhoneFrames(single, 30)[0][0], 30.0);
}

TEST(Gop, AbsentOverrideAndBlendingIntoTheWord) {
    // "b" aligned over frames topped by the blank with a weak lead of b: scores high but is absent.
    // A marker topping them is no sound either: the same.
    for (const float marker : {-9.0f, 6.0f}) {
        SCOPED_TRACE(marker);
        std::vector<float> values;
        auto frame = [&](std::vector<float> row) { values.insert(values.end(), row.begin(), row.end()); };
        for (int i = 0; i < 4; ++i) frame({0, 8, 0, 0, -9});
        for (int i = 0; i < 4; ++i) frame({5, 0, 4.9f, -9, marker});
        for (int i = 0; i < 4; ++i) frame({0, 0, 0, 8, -9});
        const auto result =
            Gop::compute({"_", "a", "b", "c", "<unk>"}, 0, {"a b c"}, LogitsBuffer(12, 5, values),
                         std::vector<std::int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3},
                         flatCalibration(-20, 0.1), "en", std::nullopt, {.minScoreablePhoneFrames = 1});
        const WordGop& word = result.wordGops.at(0);
        ASSERT_EQ(word.phonemes.size(), 3u);
        EXPECT_EQ(word.phonemes[1].reason, ScoreableReason::absent);
        const auto s = Calibration::applyAggregate(word.wordLogMarginMean, {{-20, 0.1}, {}, ""});
        EXPECT_EQ(word.wordScore0to100, static_cast<std::int64_t>(std::floor((2.0 * *s + 50) / 3 + 0.5)));
        EXPECT_EQ(word.scoreable, true);
    }
}

// A phone the search leaves out of a said word has no frames of its own: it is absent and weighs
// 50 in the word, however close its neighbours lie, so that a word of which half the phones were
// heard does not score as said right.
TEST(Gop, APhoneLeftOutOfASaidWordIsAbsentThoughItsNeighboursTouch) {
    const std::vector<std::string> vocab{"_", "a", "b", "c", "d", "x"};
    // "a b" heard, then the next word: "c d" of the first word found nowhere.
    const std::vector<std::int32_t> ids{0, 1, 1, 0, 2, 2, 0, 0, 5, 5, 0};
    const auto result =
        Gop::compute(vocab, 0, {"a b c d", "x"}, peaked(std::vector<std::int64_t>(ids.begin(), ids.end()), 6),
                     ids, flatCalibration(), "en", std::nullopt, {.minScoreablePhoneFrames = 1});
    const WordGop& word = result.wordGops.at(0);
    ASSERT_EQ(word.phonemes.size(), 4u);
    for (std::size_t p = 2; p < 4; ++p) {
        EXPECT_EQ(word.phonemes[p].frameStart, word.phonemes[p].frameEnd) << p;
        EXPECT_EQ(word.phonemes[p].reason, ScoreableReason::absent) << p;
    }
    ASSERT_TRUE(word.wordScore0to100.has_value());
    EXPECT_LT(*word.wordScore0to100, 80);
}

// A short vowel a recogniser hears only faintly under the blank was lost, whether or not the next
// phone's edge lies on its frame; one it gives nothing at all was only placed there.
TEST(Gop, APhoneHeardFaintlyUnderTheBlankIsAbsent) {
    const std::vector<std::string> vocab{"_", "s", "i", "t"};
    const struct {
        const char* name;
        std::vector<float> frame;  // the frame between s and t
        bool absent;
    } cases[] = {
        {"faint", {6, 0, 4, 0}, true},
        {"faint beside the next phone's edge", {6, 0, 4, 5}, true},
        {"nothing", {8, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<float> values{8, 0, 0, 0, 4, 9, 0, 0, 4, 9, 0, 0};
        values.insert(values.end(), c.frame.begin(), c.frame.end());
        values.insert(values.end(), {6, 0, 0, 5, 4, 0, 0, 9, 4, 0, 0, 9, 8, 0, 0, 0});
        const auto result =
            Gop::compute(vocab, 0, {"s i t"}, LogitsBuffer(8, 4, values), std::nullopt, flatCalibration(),
                         "en", std::nullopt, {.minNonBlankCoverageRatio = 0});
        const PhonemeGop& vowel = result.wordGops.at(0).phonemes.at(1);
        EXPECT_EQ(vowel.reason == ScoreableReason::absent, c.absent) << c.name;
    }
}

// A recogniser that splits a phone's frames with its voicing partner, or is unsure between the two
// (whichever of them it puts ahead), heard it as written; sure of the partner, or unsure between it and an
// unlike phone, it did not.
TEST(Gop, APhoneSplitWithItsPartnerOrUnsureBetweenThemIsHeardAsWritten) {
    const std::vector<std::string> vocab{"_", "t", "d", "s"};
    const auto score = [&](const std::vector<std::array<float, 3>>& frames) {  // t, d, s of each frame
        std::vector<float> values{8, 0, 0, 0};
        for (const auto& [t, d, s] : frames) values.insert(values.end(), {0, t, d, s});
        values.insert(values.end(), {8, 0, 0, 0});
        const auto result =
            Gop::compute(vocab, 0, {"t"}, LogitsBuffer(5, 4, values), std::nullopt, flatCalibration(3, 1),
                         "en", std::nullopt, {.minScoreablePhoneFrames = 1, .minNonBlankCoverageRatio = 0});
        return result.wordGops.at(0).wordScore0to100.value_or(-1);
    };
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> frames;
        int atLeast, below;
    } cases[] = {
        {"as written", {{9, 4, 0}, {9, 4, 0}, {9, 4, 0}}, 85, 101},
        {"split with its partner", {{9, 4, 0}, {9, 4, 0}, {7.5f, 9, 0}}, 85, 101},
        {"unsure between the two", {{8.6f, 9, 0}, {8.6f, 9, 0}, {8.6f, 9, 0}}, 85, 101},
        {"unsure between the two, itself ahead", {{9, 8.6f, 0}, {9, 8.6f, 0}, {9, 8.6f, 0}}, 85, 101},
        {"heard as its partner", {{5, 9, 0}, {5, 9, 0}, {5, 9, 0}}, 0, 10},
        {"as likely as an unlike phone", {{8.6f, 0, 9}, {8.6f, 0, 9}, {8.6f, 0, 9}}, 0, 60},
    };
    for (const auto& c : cases) {
        const int got = static_cast<int>(score(c.frames));
        EXPECT_GE(got, c.atLeast) << c.name;
        EXPECT_LT(got, c.below) << c.name;
    }
}

// A function word said reduced, as its language expects it ("of" /ʌ v/ said /ə v/ in English),
// scores as said; in a language that holds no such reduction the vowel is heard as another.
TEST(Gop, AVowelSaidAsItsLanguageReducesItScoresAsSaid) {
    const std::vector<std::string> vocab{"_", "\u028C", "\u0259", "v"};
    std::vector<std::int64_t> ids;
    for (const std::int64_t phone : {2, 3}) ids.insert(ids.end(), {0, phone, phone, phone, phone});
    ids.push_back(0);
    const auto ofSaid = [&](const std::string& language) {
        const auto result = Gop::compute(vocab, 0, {"\u028C v"}, peaked(ids, 4, 8), std::nullopt,
                                         flatCalibration(), language, std::nullopt);
        return result.wordGops.at(0);
    };
    const WordGop english = ofSaid("en-US");
    EXPECT_GE(english.wordScore0to100.value_or(-1), 90);
    EXPECT_GE(english.phonemes.at(0).score0to100.value_or(-1), 90);
    EXPECT_EQ(english.phonemes.at(0).vocabId, 1);  // still the target's phone
    const WordGop other = ofSaid("it-IT");
    EXPECT_LT(other.wordScore0to100.value_or(100), 10);
}

TEST(Gop, AggregationRules) {
    EXPECT_EQ(Gop::blendAbsent(std::nullopt, 0, 2), 50);
    EXPECT_EQ(Gop::blendAbsent(std::nullopt, 0, 0), std::nullopt);
    EXPECT_EQ(Gop::blendAbsent(90, 2, 1), 77);
    EXPECT_DOUBLE_EQ(Gop::weightedMedian({{90, 4}, {40, 1}}), 90);
    EXPECT_DOUBLE_EQ(Gop::weightedMedian({{70, 1}, {60, 1}}), 60);
    EXPECT_DOUBLE_EQ(Gop::weightedMedian({{70, 0}, {60, 0}}), 60);
    using R = ScoreableReason;
    EXPECT_EQ(Gop::dominantReason({R::tooShort, R::edge, R::tooShort, R::edge}), R::edge);
    EXPECT_EQ(Gop::dominantReason({R::tooShort, R::tooShort, R::edge}), R::tooShort);
    EXPECT_EQ(Gop::dominantReason({}), std::nullopt);
    EXPECT_EQ(Gop::wordReason({}), R::unclear);
    PhonemeGop unscored{"a", 1, 0, 1};
    unscored.scoreable = false;
    unscored.reason = R::edge;
    PhonemeGop scored{"b", 2, 1, 2};
    scored.scoreable = true;
    EXPECT_EQ(Gop::wordReason({unscored, unscored}), R::edge);
    EXPECT_EQ(Gop::wordReason({unscored, scored}), std::nullopt);
}

TEST(Gop, EdgeAndTooShortThresholds) {
    // One frame per phoneme: too short with a minimum of 30 frames (coverage test off,
    // as 2 covered frames of 5 are below the default ratio).
    Gop::Thresholds longPhones;
    longPhones.minScoreablePhoneFrames = 30;
    longPhones.minNonBlankCoverageRatio = 0.0;
    const auto shortOnes = Gop::compute(kVocab, 0, {"a b"}, peaked({0, 1, 0, 2, 0}, 4), std::nullopt,
                                        flatCalibration(), "en", std::nullopt, longPhones);
    EXPECT_EQ(shortOnes.wordGops[0].reason, ScoreableReason::tooShort);
    // An end margin longer than the take puts every phoneme at the edge.
    Gop::Thresholds endMargin;
    endMargin.edgeFrameEnd = 100;
    const auto edges = Gop::compute(kVocab, 0, {"a b"}, peaked({1, 1, 1, 2, 2, 2}, 4), std::nullopt,
                                    flatCalibration(), "en", std::nullopt, endMargin);
    for (const PhonemeGop& phoneme : edges.wordGops[0].phonemes)
        EXPECT_EQ(phoneme.reason, ScoreableReason::edge);
    EXPECT_EQ(edges.debug.at("gop_edge_frame_end"), AnyCodable(100));
}

TEST(Gop, InconsistentVocabularyIsAnError) {
    EXPECT_THROW(Gop::compute({"_", "a"}, 0, {"a"}, peaked({1, 1, 1}, 4), std::nullopt, flatCalibration(),
                              "en", std::nullopt),
                 ScoringInputError);
}

// Scores log-softmaxed in place, in two halves on a long take of a real vocabulary's width, are
// logSoftmaxRowwise's values bit for bit, and scoring on them gives what scoring the raw scores does.
TEST(Gop, ScoresOnLogProbabilitiesWorkedOutInPlaceAreTheSame) {
    std::mt19937 rng(11);
    std::normal_distribution<float> normal(0, 3);
    for (const std::int64_t frames : {std::int64_t{40}, std::int64_t{3000}}) {
        constexpr std::int64_t width = 392;
        std::vector<float> values(static_cast<std::size_t>(frames * width));
        for (float& v : values) v = normal(rng);
        std::vector<std::string> vocab{"_"};
        for (std::int64_t v = 1; v < width; ++v) vocab.push_back("t" + std::to_string(v));
        const LogitsBuffer raw(frames, width, values);
        LogitsBuffer inPlace(frames, width, values);
        Gop::logSoftmaxInPlace(inPlace);
        EXPECT_TRUE(std::ranges::equal(inPlace.values(), logSoftmaxRowwise(raw))) << frames << " frames";
        const std::vector<std::string> words{"t1 t2 t3", "t4 t5"};
        const auto expected =
            Gop::compute(vocab, 0, words, raw, std::nullopt, flatCalibration(), "en-US", std::nullopt);
        const auto actual = Gop::computeOnLogProbs(vocab, 0, words, inPlace, inPlace.values(), std::nullopt,
                                                   flatCalibration(), "en-US", std::nullopt);
        EXPECT_EQ(actual.wordGops, expected.wordGops);
        EXPECT_EQ(actual.utterance, expected.utterance);
        EXPECT_EQ(actual.debug, expected.debug);
    }
}

}  // namespace
}  // namespace tarvello::engine
