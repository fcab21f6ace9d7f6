/*
 * Follows sentence intonation from tokens to JSON, partly through the single steps and partly
 * through analyzeSentenceProsody. Punctuation gives the sentence spans, a span and its words give
 * a target, and aligned pitch samples give an observation that is judged against that target.
 * Alignments and contours are synthetic, so expected times and semitones can be worked out by
 * hand. The later tests call terminalEvent directly to pin down which samples form the final run
 * and when that run counts as a rise or a fall.
 */
#include <gtest/gtest.h>

#include "data/prosody/melody/sentence_prosody_steps.hpp"
#include "sentence_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace sentence_prosody;
using testsupport::comparingCatalog;
using testsupport::glideAtEnd;
using testsupport::oneAlignmentPerWord;

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// Each token gets one 400 ms phone, so a contour passed here should last 400 ms per token if its
// final glide is to fall inside the last word. The language code picks the profile, while the
// family decides whether the analysis is suppressed.
SentenceProsodyAnalysis analyze(const QStringList& tokens, const QList<double>& f0, int hop = 10,
                                const std::optional<QString>& family = QStringLiteral("en")) {
    return analyzeSentenceProsody(oneAlignmentPerWord(tokens.size(), 400), comparingCatalog(), f0, hop,
                                  QStringLiteral("en-US"), family, {}, 0, tokens);
}

TEST(SentenceSpans, TerminalPunctuation) {
    // Closing quotes and brackets are looked through to reach the mark. A question mark wins over
    // the exclamation mark after it, the ellipsis and the full-width stop count as a plain stop,
    // and a comma ends nothing.
    const QList<QPair<const char*, const char*>> cases{
        {"really?!", "?"}, {"\"really?\"", "?"}, {"(really?)", "?"}, {"well…", "."},  {"好。", "."},
        {"wow!", "!"},     {"no", ""},           {"a,", ""},         {"what？", "?"},
    };
    for (const auto& [token, mark] : cases) {
        EXPECT_EQ(terminalPunctuation(QString::fromUtf8(token)).value_or(QString()), QString::fromUtf8(mark))
            << token;
    }
    // Words after the last end mark form no sentence of their own: "how are you" has no mark, so
    // the one span stops at word 0.
    const QList<SentenceSpan> spans = sentenceSpans(words("Hello. how are you"));
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans.first().end, 0);
}

TEST(SentenceTargets, ClassificationAndCases) {
    const SentenceProsodyProfile profile = comparingCatalog().profiles.first();
    // The order of the checks matters here. This question starts with "what", a wh word, yet the
    // "or" inside it makes it an alternative question.
    EXPECT_EQ(classifyQuestion(words("what tea or coffee?"), profile), ProsodyQuestionType::alternative);
    // The profile stores the phrase as "isn t it", so the apostrophe has to become a space before
    // the two can match. Nothing at the start of the sentence marks it as polar.
    EXPECT_EQ(classifyQuestion(words("nice, isn't it?"), profile), ProsodyQuestionType::polar);
    EXPECT_EQ(classifyQuestion(words("Is it?"), profile), ProsodyQuestionType::polar);
    EXPECT_EQ(classifyQuestion(words("where now?"), profile), ProsodyQuestionType::wh);
    EXPECT_EQ(classifyQuestion(words("you came?"), profile), ProsodyQuestionType::unknown);
    // Tokens made only of punctuation leave no words to classify, which has to give unknown.
    EXPECT_EQ(classifyQuestion(words("? !"), profile), ProsodyQuestionType::unknown);
    EXPECT_EQ(joinWords(words("are you ?")), QStringLiteral("are you?"));

    // An exclamation takes its event from the mark alone and is only observed. The profile id is
    // still recorded, but the source does not name the profile, because it supplied no
    // expectation.
    const SentenceProsodyTarget exclamation =
        targetFor({0, 0, QStringLiteral("!")}, 0, words("wow!"), profile);
    EXPECT_EQ(exclamation.verdictMode, ProsodyVerdictMode::observe);
    EXPECT_EQ(exclamation.expectedEvent, ExpectedPitchEvent::salientDelivery);
    EXPECT_EQ(exclamation.profileId, QStringLiteral("en.test"));
    EXPECT_EQ(exclamation.source, QStringLiteral("punctuation"));
    const SentenceProsodyTarget statement =
        targetFor({0, 1, QStringLiteral(".")}, 0, words("I am."), profile);
    EXPECT_EQ(statement.source, QStringLiteral("punctuation+en.test"));
    EXPECT_DOUBLE_EQ(statement.confidence, 0.82);
    EXPECT_EQ(statement.anchor, ProsodyEventAnchor::sentenceEnd);
    // The source lists what the target was built from. A question adds "grammar" for its
    // classification, which the statement above does not have. The wh event is a rise and fall on
    // a word, so the anchor is the focus word and not the sentence end.
    const SentenceProsodyTarget wh = targetFor({0, 1, QStringLiteral("?")}, 0, words("what now?"), profile);
    EXPECT_EQ(wh.source, QStringLiteral("punctuation+grammar+en.test"));
    EXPECT_EQ(wh.anchor, ProsodyEventAnchor::focusWord);
    EXPECT_DOUBLE_EQ(wh.confidence, 0.8);
    // Without a profile a question can still be targeted, but its type stays unknown and its
    // confidence drops to 0.55.
    const SentenceProsodyTarget bare =
        targetFor({0, 1, QStringLiteral("?")}, 0, words("you came?"), std::nullopt);
    EXPECT_EQ(bare.questionType, ProsodyQuestionType::unknown);
    EXPECT_FALSE(bare.profileId);
    EXPECT_DOUBLE_EQ(bare.confidence, 0.55);
}

TEST(SentenceProsody, SuppressedForLexicalPitchFamilies) {
    // Pitch carries lexical tone in this family, so no sentence is judged at all, even though the
    // contour has a clear fall of 4 semitones.
    const auto zh = analyze(words("你好。"), glideAtEnd(2000, 500, -4), 10, QStringLiteral("zh"));
    EXPECT_TRUE(zh.sentences.isEmpty());
    EXPECT_EQ(zh.suppressedReason, QStringLiteral("lexical_pitch_lane"));
    // An unknown family does not suppress the analysis, and an empty contour still yields an entry
    // for the sentence.
    EXPECT_EQ(analyze(words("Hi."), {}, 10, std::nullopt).sentences.size(), 1);
}

// An empty reason stands for a review without an unscored reason, since the test compares it with
// an empty fallback string.
struct VerdictCase {
    const char* name;
    const char* text;
    double glideSemitones;
    int hop;
    ProsodyResultStatus status;
    const char* reason;
    ObservedPitchEvent terminal;
};

TEST(SentenceProsody, BoundaryVerdicts) {
    // A direction against the target needs work, but a level or missing end is unavailable,
    // because it shows no direction to compare. The last case has a clear rise and is still only
    // observed: "you" matches none of the profile's word lists, so the question type is unknown
    // and has no comparison.
    const QList<VerdictCase> cases{
        {"statement falls", "we are here now.", -4, 10, ProsodyResultStatus::match, "",
         ObservedPitchEvent::boundaryFall},
        {"polar rises", "is it here now?", 4, 10, ProsodyResultStatus::match, "",
         ObservedPitchEvent::boundaryRise},
        {"polar falls", "is it here now?", -4, 10, ProsodyResultStatus::needsWork,
         "boundary_direction_differs", ObservedPitchEvent::boundaryFall},
        {"level", "we are here now.", 0, 10, ProsodyResultStatus::unavailable, "boundary_direction_ambiguous",
         ObservedPitchEvent::boundaryLevel},
        {"hop 0", "we are here now.", -4, 0, ProsodyResultStatus::unavailable, "boundary_pitch_unavailable",
         ObservedPitchEvent::unavailable},
        {"unknown question observed", "you are here?", 4, 10, ProsodyResultStatus::observeOnly,
         "target_not_comparison_gated", ObservedPitchEvent::boundaryRise},
    };
    for (const VerdictCase& c : cases) {
        const QStringList tokens = words(c.text);
        // The contour is as long as the alignment. Four tokens give 1600 ms, or 160 frames, and
        // the last 30 move from 0 to the full glide within the final word.
        const auto analysis = analyze(tokens, glideAtEnd(tokens.size() * 400, 300, c.glideSemitones), c.hop);
        ASSERT_EQ(analysis.sentences.size(), 1) << c.name;
        const SentenceProsodyReview& review = analysis.sentences.first();
        EXPECT_EQ(review.status, c.status) << c.name;
        EXPECT_EQ(review.unscoredReason.value_or(QString()), QString::fromLatin1(c.reason)) << c.name;
        EXPECT_EQ(review.observation.terminalEvent, c.terminal) << c.name;
    }
}

TEST(SentenceProsody, NoEvidenceAndNoProfile) {
    const QStringList tokens = words("we are here.");
    // Without a single aligned phone the pitch cannot be tied to words. The sentence is still
    // listed, but its observation keeps the default values although the contour itself is usable.
    const auto empty = analyzeSentenceProsody({}, comparingCatalog(), glideAtEnd(1200, 300, -4), 10,
                                              QStringLiteral("en"), QStringLiteral("en"), {}, 0, tokens);
    EXPECT_EQ(empty.sentences.first().status, ProsodyResultStatus::unavailable);
    EXPECT_EQ(empty.sentences.first().unscoredReason, QStringLiteral("insufficient_acoustic_evidence"));
    EXPECT_EQ(empty.sentences.first().observation, SentenceProsodyObservation{});

    // The catalog holds only an English profile. With none for German the sentence is observed
    // without a verdict, and the source names nothing but the punctuation.
    const auto german =
        analyzeSentenceProsody(oneAlignmentPerWord(3, 400), comparingCatalog(), glideAtEnd(1200, 300, -4), 10,
                               QStringLiteral("de-DE"), QStringLiteral("de"), {}, 0, tokens);
    EXPECT_EQ(german.sentences.first().status, ProsodyResultStatus::observeOnly);
    EXPECT_EQ(german.sentences.first().target.source, QStringLiteral("punctuation"));
}

TEST(SentenceProsody, UnconfirmedContradictionIsUnavailable) {
    // A rise at a statement's end that sits before the last stressed phone ends.
    const QStringList tokens = words("we are here now.");
    // The added phone belongs to the same word 3 and covers only 1590 to 1600 ms, a single 10 ms
    // frame, while the rise starts at 1300 ms. The result must be missing pitch and not a
    // differing direction, so the speaker is not marked down on thin evidence.
    QList<PhonemeAlignment> alignments = oneAlignmentPerWord(4, 400);
    alignments.last().ipa = QStringLiteral("ˈa");
    alignments.last().endMs = 1600;
    alignments.append({3, QStringLiteral("ˈo"), 1590, 1600, 80, true, {}, {}});
    const auto analysis = analyzeSentenceProsody(alignments, comparingCatalog(), glideAtEnd(1600, 300, 4), 10,
                                                 QStringLiteral("en"), QStringLiteral("en"), {}, 0, tokens);
    EXPECT_EQ(analysis.sentences.first().observation.terminalEvent, ObservedPitchEvent::unavailable);
    EXPECT_EQ(analysis.sentences.first().unscoredReason, QStringLiteral("boundary_pitch_unavailable"));
}

TEST(SentenceObservation, PausesRateAndProminence) {
    const QStringList tokens = words("one two three.");
    // Word 1 has no phone, and the last phone has no length. The pause is the gap from 300 to 500
    // ms, which spans the missing word.
    QList<PhonemeAlignment> alignments{{0, QStringLiteral("a"), 0, 300, {}, true, {}, {}},
                                       {2, QStringLiteral("a"), 500, 1000, {}, true, {}, {}},
                                       {2, QStringLiteral("b"), 1000, 1000, {}, true, {}, {}}};
    const auto analysis =
        analyzeSentenceProsody(alignments, comparingCatalog(), QList<double>(100, 200.0), 10,
                               QStringLiteral("en"), QStringLiteral("en"), {}, 0, tokens);
    const SentenceProsodyObservation& o = analysis.sentences.first().observation;
    EXPECT_EQ(o.internalPauseMs, 200);
    EXPECT_EQ(o.longestInternalPauseMs, 200);
    EXPECT_EQ(o.durationMs, 1000);
    // The rate counts all three tokens, the unaligned one included, over the full 1000 ms with the
    // pause: 3 * 60 = 180.
    EXPECT_DOUBLE_EQ(o.speechRateWpm, 180.0);
    // Only the two phones with a length count, over the 800 ms that remain without the pause,
    // which gives 2.5 per second.
    EXPECT_DOUBLE_EQ(o.alignedPhonesPerSecond, 2 * 1000.0 / 800);
    EXPECT_NEAR(o.alignmentCoverage, 2.0 / 3, 1e-12);
    EXPECT_EQ(o.prominentWordIndex, 2);  // equal pitch: the longer word wins
    EXPECT_EQ(o.prominentWord, QStringLiteral("three."));
}

TEST(SentenceObservation, RiseFallNeedsFiveValuesAndBothSides) {
    const auto word = [](QList<double> values) {
        WordEvidence evidence;
        evidence.semitoneValues = values;
        return evidence.hasRiseFall();
    };
    // Four values are too few, whatever their shape. With five, the middle has to stand clear of
    // both ends: 2 semitones are enough and 1 is not.
    EXPECT_FALSE(word({0, 2, 2, 0}));
    EXPECT_TRUE(word({0, 2, 2, 2, 0}));
    EXPECT_FALSE(word({0, 1, 1, 1, 0}));
}

TEST(SentenceProsodyJson, KeysInOrderWithMemberNames) {
    const QStringList tokens = words("is it?");
    const auto analysis = analyze(tokens, glideAtEnd(800, 300, 4));
    const std::string json = analysis.toJson().dump();
    // Searching backwards from position 0 can only match at the very start, so this fixes the
    // order of the leading keys. Keys are written in snake case, while enum values keep their
    // member names, as in "boundaryRise".
    EXPECT_EQ(
        json.rfind(R"({"version":1,"profile_version":1,"language_code":"en-US","sentences":[{"target":)", 0),
        0u)
        << json;
    EXPECT_NE(json.find(R"("word_range":[0,1])"), std::string::npos);
    EXPECT_NE(json.find(R"("expected_event":"boundaryRise")"), std::string::npos);
    EXPECT_NE(json.find(R"("confidence":0.8)"), std::string::npos);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

using sentence_prosody::PitchSample;
using sentence_prosody::SentenceSpan;
using sentence_prosody::WordEvidence;

// One word whose voiced samples are (time ms, semitones).
ObservedPitchEvent terminalOf(const QList<QPair<int, double>>& samples,
                              ExpectedPitchEvent expected = ExpectedPitchEvent::unknown) {
    // The samples and the semitone values describe the same pitches and are filled together. The
    // step receives a pointer to this local word, which therefore has to live until the call
    // returns.
    WordEvidence word;
    for (const auto& [time, semitones] : samples) {
        word.samples.append(PitchSample{semitones, time});
        word.semitoneValues.append(semitones);
    }
    return sentence_prosody::terminalEvent({&word}, {}, expected, SentenceSpan{0, 0, QStringLiteral(".")});
}

// Six samples 10 ms apart: the first two at 0, the last two at `end`.
QList<QPair<int, double>> sixWith(double end) {
    // Six is the smallest number of samples that gives a direction, so losing a single one to a
    // run limit turns the result into unavailable.
    return {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, end}, {50, end}};
}

struct RunCase {
    const char* name;
    QList<QPair<int, double>> samples;
    ObservedPitchEvent expected;
};

TEST(SentenceTerminal, RunLimitsAndDirectionThresholds) {
    // The run is gathered backwards from the last sample. A gap of 401 ms, or a first sample 501
    // ms before the last, cuts off one sample and leaves five, which is too few. The jump of 7.1
    // semitones leaves only the last three.
    const QList<RunCase> cases{
        {"+1.2 is a rise", sixWith(1.2), ObservedPitchEvent::boundaryRise},
        {"-1.2 is a fall", sixWith(-1.2), ObservedPitchEvent::boundaryFall},
        {"between is level", sixWith(1.19), ObservedPitchEvent::boundaryLevel},
        {"five samples are too few",
         {{10, 0}, {20, 0}, {30, 0}, {40, 2}, {50, 2}},
         ObservedPitchEvent::unavailable},
        {"a 400 ms gap joins",
         {{0, 0}, {400, 0}, {410, 0}, {420, 0}, {430, 2}, {440, 2}},
         ObservedPitchEvent::boundaryRise},
        {"a 401 ms gap ends the run",
         {{0, 0}, {401, 0}, {410, 0}, {420, 0}, {430, 2}, {440, 2}},
         ObservedPitchEvent::unavailable},
        {"500 ms before the last joins",
         {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 2}, {500, 2}},
         ObservedPitchEvent::boundaryRise},
        {"501 ms before the last never joins",
         {{0, 0}, {101, 0}, {201, 0}, {301, 0}, {401, 2}, {501, 2}},
         ObservedPitchEvent::unavailable},
        {"a 7 semitone step joins",
         {{0, 0}, {10, 0}, {20, 0}, {30, 7}, {40, 7}, {50, 7}},
         ObservedPitchEvent::boundaryRise},
        {"a larger jump ends the run",
         {{0, 0}, {10, 0}, {20, 0}, {30, 7.1}, {40, 7.1}, {50, 7.1}},
         ObservedPitchEvent::unavailable},
    };
    for (const RunCase& c : cases) {
        EXPECT_EQ(terminalOf(c.samples), c.expected) << c.name;
    }
    EXPECT_EQ(terminalOf({}), ObservedPitchEvent::unavailable);
}

TEST(SentenceTerminal, LevelRunAgainstEarlierSpeech) {
    // A level final run (after a 500 ms pause) sitting 2 semitones below what came before.
    QList<QPair<int, double>> samples;
    // These samples end at 50 ms and the next begin at 1000 ms. The gap is too long to join, so
    // the final run holds only the second six, which are level among themselves.
    for (int i = 0; i < 6; ++i) {
        samples.append({i * 10, 2.0});
    }
    for (int i = 0; i < 6; ++i) {
        samples.append({1000 + i * 10, 0.0});
    }
    // The level run is compared with the earlier speech: 0 against 2 is a drop of 2 semitones,
    // past the limit of 1.2, so it becomes a fall.
    EXPECT_EQ(terminalOf(samples), ObservedPitchEvent::boundaryFall);
    // Five earlier samples are not enough to move it.
    samples.removeFirst();
    EXPECT_EQ(terminalOf(samples), ObservedPitchEvent::boundaryLevel);
}

TEST(SentenceTerminal, ContradictionsNeedTheStrictRun) {
    // Rising over 10 ms steps: the strict run holds and confirms it.
    EXPECT_EQ(terminalOf(sixWith(2.0), ExpectedPitchEvent::boundaryFall), ObservedPitchEvent::boundaryRise);
    // Samples 150 ms apart: the 400 ms run sees a rise, the 100 ms run does not exist.
    const QList<QPair<int, double>> sparse{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {450, 2}, {500, 2}};
    // With no expected direction there is nothing to contradict, so the looser run is enough to
    // report the rise.
    EXPECT_EQ(terminalOf(sparse), ObservedPitchEvent::boundaryRise);
    // Against an expected fall the rise must also show in the strict run. Going back from 500, the
    // step from 450 to 300 is 150 ms and breaks it, leaving two samples and no confirmation.
    EXPECT_EQ(terminalOf(sparse, ExpectedPitchEvent::boundaryFall), ObservedPitchEvent::unavailable);
    // A fall where a fall is expected needs no confirmation.
    EXPECT_EQ(terminalOf({{0, 2}, {100, 2}, {200, 2}, {300, 2}, {450, 0}, {500, 0}},
                         ExpectedPitchEvent::boundaryFall),
              ObservedPitchEvent::boundaryFall);
}

}  // namespace
}  // namespace tarvello::app
