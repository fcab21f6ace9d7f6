/*
 * Feeds hand-built sentences and engine answers to the drill scorer and checks the rows, notes,
 * windows, medians and phone strips that come back. Evidence comes in three forms: per-phone
 * scores built with withGop, accent markers, and the heard IPA of each word; the tests of the last
 * two leave the phone scores out so that the fallback runs. Unless a test names its own profile,
 * attempts are scored under drillPolicy, whose lines of 85, 70 and 50 explain many of the expected
 * numbers. The tests share no state, as each helper builds a fresh value.
 */
#include <gtest/gtest.h>

#include "engine/review/drill_scoring.hpp"
#include "engine/review/review_key_space.hpp"

namespace tarvello::app {
namespace {

using PlainJson = nlohmann::json;
using namespace std::chrono_literals;

// Word indexes in the engine answers below count the words of this text from 0, so text, IPA words
// and indexes have to stay in step.
DrillSentence sentence(const QString& text, const QString& ipa, QStringList targets = {}) {
    return {QStringLiteral("s1"), text, ipa, targets, std::nullopt};
}

// The default thresholds: good 85, near 70, a missed sound 50.
FeedbackDisplayProfile drillPolicy() {
    return FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict);
}

// One scored phone: {word index, ipa, score or null, scoreable}, 10 frames long.
PlainJson gopPhone(const char* ipa, PlainJson score, bool scoreable = true, int frames = 10) {
    // Each phone starts at frame 0, so phones built here overlap in time; a test that checks
    // windows needs its own frame numbers. A null score stays in the JSON as null, and 0 frames
    // gives a phone without length.
    return {{"ipa", ipa},
            {"frame_start", 0},
            {"frame_end", frames},
            {"score_0_100", score},
            {"scoreable", scoreable}};
}

// At 50 frames a second one frame lasts 20 ms, which is the factor behind the expected times:
// frame 107 is 2140 ms. Changing the rate shifts each expected window.
AnalyzeResponse withGop(PlainJson words) {
    AnalyzeResponse a;
    a.gopScores = std::move(words);
    a.phonemeFrameRateHz = 50;
    return a;
}

// Heard comes before expected. Both are plain strings, so swapping them compiles and only shows up
// as a reversed note.
AccentMarker marker(int index, const char* word, const char* heard, const char* expected, int distance) {
    return {index, word, heard, expected, distance};
}

// Each row carries the stretch of the take its word was said in: "both" at 2.14–2.82 s of a 3.93 s
// take is there, not where an even layout of the line puts it (1.06–2.58 s, mostly "Oath").
TEST(DrillAttempt, ARowsWindowIsItsWordsOwnStretchOfTheTake) {
    const auto s = sentence("Oath both lath", "oʊθ boʊθ læθ", {"θ"});
    // Takes both ends of the phone, unlike gopPhone, because here the position in the take is what
    // is tested.
    const auto phone = [](const char* ipa, int from, int to) {
        return PlainJson{{"ipa", ipa}, {"frame_start", from}, {"frame_end", to}, {"score_0_100", 90}};
    };
    // The middle word runs from the start of its first phone to the end of its last, frames 107 to
    // 141, though the drilled θ itself covers only 130 to 141. The window is therefore the word's,
    // not the sound's.
    AnalyzeResponse analysis = withGop(PlainJson::array({
        {{"word_index", 0}, {"phonemes", {phone("oʊ", 15, 35), phone("θ", 35, 50)}}},
        {{"word_index", 1},
         {"phonemes", {phone("b", 107, 115), phone("oʊ", 115, 130), phone("θ", 130, 141)}}},
        {{"word_index", 2}, {"phonemes", {phone("l", 150, 160), phone("æ", 160, 170), phone("θ", 170, 180)}}},
    }));
    // Scores again on each call, so the changes made to analysis between the checks take effect.
    const auto rowsOf = [&](const AnalyzeResponse& a) {
        return scoreDrillAttempt(drillPolicy(), a, s, "en", "θ").rows;
    };
    EXPECT_FALSE(rowsOf(analysis)[1].window) << "no length of the take known: no window";
    analysis.reviewTimeline = nlohmann::json{{"duration_ms", 3930}};
    const auto rows = rowsOf(analysis);
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(rows[1].window);
    // A window is a fraction of the whole take: 107 × 20 ms = 2140 ms out of 3930 ms, about 0.545.
    EXPECT_NEAR(rows[1].window->start, 2140.0 / 3930, 1e-9);
    EXPECT_NEAR(rows[1].window->end, 2820.0 / 3930, 1e-9);
    ASSERT_TRUE(rows[0].window);
    EXPECT_NEAR(rows[0].window->end, 1000.0 / 3930, 1e-9);
    // The timeline has to go first, or its duration could still supply the length and the contour
    // would not be put to the test. The contour's 393 values at 10 ms each give the same 3930 ms.
    analysis.reviewTimeline.reset();
    analysis.rmsHopMs = 10;
    analysis.rmsContour = QList<double>(393, 0.1);
    EXPECT_NEAR(rowsOf(analysis)[1].window->start, 2140.0 / 3930, 1e-9) << "the loudness contour's length";
}

// A drilled sound said as another scores low in every language, and reads as one to work on in
// each, Russian's lower lines for its words notwithstanding; what a language counts as good stays.
TEST(DrillAttempt, ASoundSaidAsAnotherReadsAsOneToWorkOnInEveryLanguage) {
    const auto s = sentence("Щи", "ɕi", {"ɕ"});
    struct Case {
        const char* language;
        FeedbackTolerance tolerance;
        int score;
        DrillNoteKind note;
        PhoSegKind kind;
    };
    // The same score can read differently by language: 45 is close in balanced Russian but one to
    // work on in balanced German. The English row sits one point under the strict near line of 70,
    // so it catches a comparison that is off by one.
    const Case cases[] = {
        {"ru-RU", FeedbackTolerance::balanced, 28, DrillNoteKind::work, PhoSegKind::off},
        {"ru-RU", FeedbackTolerance::relaxed, 36, DrillNoteKind::work, PhoSegKind::off},
        {"ru-RU", FeedbackTolerance::balanced, 45, DrillNoteKind::close, PhoSegKind::near},
        {"ru-RU", FeedbackTolerance::balanced, 66, DrillNoteKind::landed, PhoSegKind::ok},
        {"de-DE", FeedbackTolerance::balanced, 28, DrillNoteKind::work, PhoSegKind::off},
        {"de-DE", FeedbackTolerance::balanced, 45, DrillNoteKind::work, PhoSegKind::off},
        {"fr-FR", FeedbackTolerance::relaxed, 40, DrillNoteKind::close, PhoSegKind::near},
        {"en-US", FeedbackTolerance::strict, 69, DrillNoteKind::work, PhoSegKind::off},
    };
    for (const Case& c : cases) {
        // The vowel's 90 must not reach the result: ɕ is the drilled sound, so exactly one row is
        // expected.
        const AnalyzeResponse analysis = withGop(PlainJson::array(
            {{{"word_index", 0}, {"phonemes", {gopPhone("ɕ", c.score), gopPhone("i", 90)}}}}));
        const auto rows = scoreDrillAttempt(FeedbackDisplayProfile::forLanguage(c.language, c.tolerance),
                                            analysis, s, c.language, "ɕ")
                              .rows;
        ASSERT_EQ(rows.size(), 1) << c.language << " " << c.score;
        EXPECT_EQ(rows[0].note.kind, c.note) << c.language << " " << c.score;
        EXPECT_EQ(rows[0].kind, c.kind) << c.language << " " << c.score;
    }
    // Pins the Russian good line itself at 65, which is why 66 in the table above counts as
    // landed.
    EXPECT_EQ(
        drillSoundThresholds(pronunciationScoreThresholdsFor("ru", FeedbackTolerance::balanced)).goodScore,
        65);
}

TEST(SplitIpa, CutsPhonemesWithTheirMarks) {
    struct Case {
        QString ipa;
        QStringList segments;
    };
    const Case cases[] = {
        {"tʃiːz", {"tʃ", "iː", "z"}},
        {"ˈaɪ ə", {"aɪ", "ə"}},
        {"t͡s", {"t͡s"}},
        {"ːa", {"a"}},
        {"\u0303a", {"a"}},
        {"dʒɒb", {"dʒ", "ɒ", "b"}},
        {"eɪtʰ", {"eɪ", "tʰ"}},
        {"kæt", {"k", "æ", "t"}},
        {"ga:'d", {"ɡ", "aː", "d"}},
        {"t͡ ʃ", {"t͡", "ʃ"}},  // a tie bar before a blank does not reach over it
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitIpa(c.ipa), c.segments) << c.ipa.toStdString();
}

TEST(DrillTakeDuration, CountsWordsAndTargetsWithinTheLimits) {
    struct Case {
        DrillSentence s;
        std::chrono::milliseconds expected;
    };
    // Two different one-word lines both give 3500 ms, with or without the target in them, and
    // twelve words give 9000 ms. Only the first row falls between those limits, so it alone pins
    // how words and targets add up.
    const Case cases[] = {
        {sentence("a b c d e", "ʃ ʃa ʃ ə ə", {"ʃ"}), 5340ms},
        {sentence("one", "wʌn", {"ʃ"}), 3500ms},
        {sentence("a b c d e f g h i j k l", "ʃ ʃ ʃ ʃ a a a a a a a a", {"ʃ"}), 9000ms},
        {sentence("  cheese  ", "tʃiːz", {"tʃ"}), 3500ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targetTakeDurationForSentence(c.s), c.expected) << c.s.text.toStdString();
}

TEST(DrillMedian, MedianOfMeasurableRowsAndUnscoredWithoutThem) {
    // The flag marks a row whose sound could not be observed; its score is filled in but must not
    // enter the median.
    const auto row = [](int score, bool unobservable = false) {
        return DrillScoreRow{"θ", "w", {}, score, PhoSegKind::ok, unobservable};
    };
    EXPECT_EQ(drillMedianOverall({row(80), row(90)}), 85);
    // The unobservable 85 is left out, so the median is that of 70 and 80, which is 75; counting
    // it would give 80.
    EXPECT_EQ(drillMedianOverall({row(70), row(80), row(85, true)}), 75);
    EXPECT_EQ(drillMedianOverall({row(70), row(71)}), 71);  // 70.5 rounds away from zero
    // Given out of order on purpose: the middle element as listed is 10, so the scores have to be
    // sorted before one is picked.
    EXPECT_EQ(drillMedianOverall({row(90), row(10), row(50)}), 50);
    // No measurable row means no score at all, which a caller can tell apart from a score of 0.
    EXPECT_EQ(drillMedianOverall({}), std::nullopt);
    EXPECT_EQ(drillMedianOverall({row(85, true)}), std::nullopt);
}

TEST(DrillAttempt, RowsFromGoodnessScoresTakeAlignmentsInOrder) {
    const auto s = sentence("Think, thin things", "θɪŋk θɪn θɪŋz", {"θ"});
    // The second phone and the sound passed in are both written /θ/, and both have to match the
    // bare θ of the script. The ɪ at 20 is not drilled and gives no row.
    const auto analysis = withGop(PlainJson::array({
        {{"word_index", 0}, {"phonemes", {gopPhone("θ", 90), gopPhone("ɪ", 20)}}},
        {{"word_index", 1}, {"phonemes", {gopPhone("/θ/", 72)}}},
        {{"word_index", 2}, {"phonemes", {gopPhone("θ", 40, false)}}},
    }));
    const auto m = scoreDrillAttempt(drillPolicy(), analysis, s, "en", "/θ/");
    ASSERT_EQ(m.rows.size(), 3);
    EXPECT_EQ(m.rows[0], (DrillScoreRow{"θ", "Think", {DrillNoteKind::landed}, 90, PhoSegKind::ok, false}));
    EXPECT_EQ(m.rows[1], (DrillScoreRow{"θ", "thin", {DrillNoteKind::close}, 72, PhoSegKind::near, false}));
    // An unscoreable phone takes the policy's missed score of 50; its own 40 is ignored.
    EXPECT_EQ(m.rows[2], (DrillScoreRow{"θ", "things", {DrillNoteKind::missed}, 50, PhoSegKind::off, false}));
    // The missed row counts, unlike an unobservable one: the median of 90, 72 and 50 is 72, where
    // 90 and 72 alone would give 81.
    EXPECT_EQ(m.overall, 72);
}

// A drill take with its middle word left out, under the tolerance whose missed sound (55) is not
// the engine's score of a word left out (50): the row of that word's sound shows the number the
// review gives the word, while a sound the engine did not place in a word that was said keeps
// the missed score.
TEST(DrillAttempt, ASoundOfAWordLeftOutScoresAsTheReviewScoresTheWord) {
    const auto s = sentence("Oath both lath", "oʊθ boʊθ læθ", {"θ"});
    const auto policy = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    const int missed = policy.thresholds.absentScore;
    // If the missed score ever became 50, the first two cases would expect the same number and no
    // longer show which source was used.
    ASSERT_NE(missed, 50);
    // A sound the engine found no place for: null score, not scoreable, zero frames.
    const PlainJson unplaced = gopPhone("θ", nullptr, false, 0);
    struct Case {
        const char* what;
        PlainJson both;         // the middle word's entry
        int expected;           // its θ row
        bool reviewedAsAbsent;  // the review scores the word as left out, and the row says so
    };
    const Case cases[] = {
        {"left out, scored by the engine",
         {{"word_index", 1}, {"reason", "absent"}, {"word_score_0_100", 50}, {"phonemes", {unplaced}}},
         50,
         true},
        {"left out, no engine score",
         {{"word_index", 1}, {"reason", "absent"}, {"phonemes", {unplaced}}},
         missed,
         true},
        {"said, its θ not placed",
         {{"word_index", 1}, {"word_score_0_100", 70}, {"phonemes", {gopPhone("b", 80), unplaced}}},
         missed,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto analysis = withGop(PlainJson::array({
            {{"word_index", 0}, {"phonemes", {gopPhone("θ", 90)}}},
            c.both,
            {{"word_index", 2}, {"phonemes", {gopPhone("θ", 88)}}},
        }));
        const auto m = scoreDrillAttempt(policy, analysis, s, "en", "θ");
        ASSERT_EQ(m.rows.size(), 3);
        EXPECT_EQ(m.rows[1].word, "both");
        EXPECT_EQ(m.rows[1].note.kind, c.reviewedAsAbsent ? DrillNoteKind::leftOut : DrillNoteKind::missed);
        EXPECT_FALSE(m.rows[1].window) << "a word without times has no stretch of its own";
        EXPECT_EQ(m.rows[1].score, c.expected);
        // Holds in each case, since the middle row is 50 or 55 and so stays below the other two,
        // 88 and 90, leaving 88 in the middle.
        EXPECT_EQ(m.overall, 88);
        if (!c.reviewedAsAbsent) continue;
        // The review's number for the same word, from the same engine score.
        ReviewTimeline timeline;
        ReviewTimelineWord both;
        both.wordIndex = 1;
        both.word = "both";
        both.expectedIpa = "boʊθ";
        both.scoreable = false;
        both.reason = QStringLiteral("absent");
        // Without an engine score the field keeps its default, so the review has to fall back on
        // the thresholds in options. They must be the same policy's as the drill's, or the two
        // numbers could differ for that case.
        if (c.both.contains("word_score_0_100")) both.score = c.both["word_score_0_100"].get<int>();
        timeline.words = {both};
        TimelineScoreOptions options;
        options.thresholds = policy.thresholds;
        EXPECT_EQ(timelineWordScoresByWordIndex("en", timeline, options).at(1), m.rows[1].score);
    }
}

TEST(DrillAttempt, UnobservableTargetsScoreGoodAndDoNotCount) {
    const auto s = sentence("hyper", "ʏpɐ", {"ʏ"});
    // The engine lists p but has no entry for the drilled ʏ. The row is then filled with 85, the
    // policy's good line, and shown as ok; as it is the only row, the attempt has no overall
    // score.
    const auto analysis = withGop(PlainJson::array({{{"word_index", 0}, {"phonemes", {gopPhone("p", 60)}}}}));
    const auto m = scoreDrillAttempt(drillPolicy(), analysis, s, "de", "ʏ");
    ASSERT_EQ(m.rows.size(), 1);
    EXPECT_EQ(m.rows[0],
              (DrillScoreRow{"ʏ", "hyper", {DrillNoteKind::unobservable}, 85, PhoSegKind::ok, true}));
    EXPECT_EQ(m.overall, std::nullopt);
}

TEST(DrillAttempt, FallbackMarkersScoreByEditDistance) {
    const auto s = sentence("the ship", "ðə ʃɪp", {"ʃ"});
    struct Case {
        int distance;
        int score;
    };
    // With no phone scores, the marker's distance sets the number: 1 gives 74, a near score under
    // this policy, and 5 gives 25. The note carries the whole heard and expected word.
    for (const auto& c : {Case{5, 25}, Case{1, 74}}) {
        AnalyzeResponse a;
        a.accentMarkers = {marker(1, "ship", "sɪp", "ʃɪp", c.distance)};
        const auto m = scoreDrillAttempt(drillPolicy(), a, s, "en", "ʃ");
        ASSERT_EQ(m.rows.size(), 1);
        EXPECT_EQ(m.rows[0].score, c.score) << c.distance;
        EXPECT_EQ(m.rows[0].note, (DrillNote{DrillNoteKind::heardFor, "sɪp", "ʃɪp"}));
        EXPECT_EQ(m.overall, c.score);
    }
}

TEST(DrillAttempt, FallbackWordEvidenceJudgesTheHeardSegment) {
    const auto s = sentence("ship", "ʃɪp", {"ʃ"});
    struct Case {
        QString heard;
        int score;
        DrillNote note;
    };
    // What counts is the sound at the target's place. In sɪʃ the ʃ was said, but at the end, so it
    // earns 72 and not 92; sɪp lacks it and gets 52. A blank entry is no evidence and gets 68,
    // above a wrong sound. These notes name the single sound, with the expected one in slashes,
    // where marker notes give whole words.
    const Case cases[] = {
        {"ʃɪp", 92, {DrillNoteKind::landed}},
        {"sɪʃ", 72, {DrillNoteKind::heardFor, "s", "/ʃ/"}},
        {"sɪp", 52, {DrillNoteKind::heardFor, "s", "/ʃ/"}},
        {"  ", 68, {DrillNoteKind::noEvidence}},
    };
    for (const auto& c : cases) {
        AnalyzeResponse a;
        a.transcript.actualWordIpas = {c.heard};
        const auto m = scoreDrillAttempt(drillPolicy(), a, s, "en", "ʃ");
        ASSERT_EQ(m.rows.size(), 1) << c.heard.toStdString();
        EXPECT_EQ(m.rows[0].score, c.score) << c.heard.toStdString();
        EXPECT_EQ(m.rows[0].note, c.note) << c.heard.toStdString();
    }
}

TEST(DrillAttempt, ATargetOutsideTheSentenceFallsBackToUpToSixMarkers) {
    const auto s = sentence("a cat", "ə kæt", {"θ"});
    AnalyzeResponse a;
    // Eight markers are two more than the cap, so the six rows expected below show the cut.
    for (int i = 0; i < 8; ++i) a.accentMarkers.append(marker(1, "cat", "kɛt", "kæt", 1));
    const auto m = scoreDrillAttempt(drillPolicy(), a, s, "en", "θ");
    ASSERT_EQ(m.rows.size(), 6);
    // The row is labelled æ, the sound in which kɛt and kæt differ, since the drilled θ is not in
    // the sentence.
    EXPECT_EQ(
        m.rows[0],
        (DrillScoreRow{"æ", "cat", {DrillNoteKind::heardFor, "kɛt", "kæt"}, 74, PhoSegKind::near, false}));
    EXPECT_EQ(m.overall, 74);

    // Nothing to judge at all: unscored, not 0.
    const auto empty = scoreDrillAttempt(drillPolicy(), AnalyzeResponse{}, s, "en", "θ");
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.overall, std::nullopt);
}

TEST(DrillSegments, ExpectedStripWeighsGapsAndUserStripShowsWhatWasHeard) {
    const auto s = sentence("Café ship", "kafe ʃɪp", {"ʃ"});
    const auto segs = segsFromSentence(s, "ʃ");
    ASSERT_EQ(segs.size(), 8u);  // 4 + gap + 3
    // Each of the seven sounds weighs 1 and the gap between the words 0.35. The ʃ at index 5 thus
    // starts after four sounds and one gap, at 4.35 of 7.35.
    const double total = 7 + 0.35;
    EXPECT_EQ(segs[0].word, QStringLiteral("Café"));
    EXPECT_TRUE(segs[0].wordStart);
    EXPECT_DOUBLE_EQ(segs[0].end, 1 / total);
    EXPECT_EQ(segs[4].label, QStringLiteral(" "));
    EXPECT_EQ(segs[4].kind, PhoSegKind::muted);
    EXPECT_DOUBLE_EQ(segs[5].start, 4.35 / total);
    EXPECT_EQ(segs[5].kind, PhoSegKind::near);
    EXPECT_DOUBLE_EQ(segs.back().end, 1.0);

    AnalyzeResponse a;
    a.accentMarkers = {marker(1, "ship", "sɪp", "ʃɪp", 1)};
    const auto m = scoreDrillAttempt(drillPolicy(), a, s, "en", "ʃ");
    // The heard strip keeps the layout of the expected one, so the same index can be compared in
    // both; index 5 now shows s and remembers ʃ as expected.
    ASSERT_EQ(m.userSegs.size(), segs.size());
    EXPECT_EQ(m.userSegs[5].label, QStringLiteral("s"));
    EXPECT_EQ(m.userSegs[5].expected, QStringLiteral("ʃ"));
    EXPECT_EQ(m.userSegs[5].kind, PhoSegKind::near);
    EXPECT_EQ(m.userSegs[1], segs[1]);  // an unmarked word's other sounds stay
}

TEST(DrillSegments, WordsOfEveryScriptKeepTheirLetters) {
    struct Case {
        const char* text;
        QStringList words;
    };
    // Apostrophes of both shapes, hyphens and underscores inside a word stay, while surrounding
    // punctuation goes, quote marks and the Hindi full stop included. Vowel signs must count as
    // part of the word, or the Hindi words would break apart.
    const Case cases[] = {
        {"Référé se kee.", {"Référé", "se", "kee"}},
        {"щи, ёж!", {"щи", "ёж"}},
        {"Straße am Öl-Fass", {"Straße", "am", "Öl-Fass"}},
        {"l'eau d’été « ici »", {"l'eau", "d’été", "ici"}},
        {"नमस्ते दुनिया।", {"नमस्ते", "दुनिया"}},
        {"Ελλάδα 2024_a", {"Ελλάδα", "2024_a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(drillSentenceWords(QString::fromUtf8(c.text)), c.words) << c.text;
    // The length mark joins the ɕ before it, so ɕːi is two segments and not three.
    const auto segs = segsFromSentence(sentence("щи", "ɕːi", {"ɕ"}), "ɕ");
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].word, QStringLiteral("щи"));
}

TEST(DrillAttempt, ADutchDrillNamesItsWordsAsWritten) {
    const auto s = sentence(QStringLiteral("Référé se kee"), QStringLiteral("reːfeːreː sə keː"), {"eː"});
    // Word 1 has no entry and no eː in its IPA, so it gives no row. Word 0 holds three and gives
    // three rows under one name, which is why the word repeats below.
    const auto analysis = withGop(PlainJson::array({
        {{"word_index", 0},
         {"phonemes",
          {gopPhone("r", 90), gopPhone("eː", 88), gopPhone("f", 90), gopPhone("eː", 60), gopPhone("r", 90),
           gopPhone("eː", 40)}}},
        {{"word_index", 2}, {"phonemes", {gopPhone("k", 90), gopPhone("eː", 92)}}},
    }));
    const auto m = scoreDrillAttempt(drillPolicy(), analysis, s, "nl", "eː");
    QStringList words;
    for (const auto& row : m.rows) words << row.word;
    EXPECT_EQ(words, (QStringList{"Référé", "Référé", "Référé", "kee"}));
    // A marker names the word in any case, folded by the language's rules.
    AnalyzeResponse heard;
    // The sentence has words 0 to 2, so index 7 matches none of them and the marker can be tied to
    // its word by text alone. The row then shows the script's spelling, not the marker's capitals.
    heard.accentMarkers = {marker(7, "RÉFÉRÉ", "rɪfeːreː", "reːfeːreː", 1)};
    const auto fallback = scoreDrillAttempt(drillPolicy(), heard, s, "nl", "eː");
    ASSERT_FALSE(fallback.rows.isEmpty());
    EXPECT_EQ(fallback.rows[0].word, QStringLiteral("Référé"));
    EXPECT_EQ(fallback.rows[0].note, (DrillNote{DrillNoteKind::heardFor, "rɪfeːreː", "reːfeːreː"}));
}

}  // namespace
}  // namespace tarvello::app
