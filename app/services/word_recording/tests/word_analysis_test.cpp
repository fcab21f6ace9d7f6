// The engine's answer reduced to the target word, and the word repair recorder around it:
// which word is the target, how its phonemes are scored, and takes that never reach the
// engine.
#include "engine/client/engine_errors.hpp"
#include "recorder_fakes.hpp"
#include "services/word_recording/word_repair_recorder.hpp"
#include "util/wav/wav_utils.hpp"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Fields left out of the alignments keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tarvello::app {
namespace {

using namespace recording_testing;
using nlohmann::json;

// Without a score the key is left out altogether and not set to null, so the reader meets a
// phoneme that has no score entry.
json phone(int word, const char* ipa, int start, int end, std::optional<int> score, bool scoreable = true) {
    json p = {
        {"word_index", word}, {"ipa", ipa}, {"start_ms", start}, {"end_ms", end}, {"scoreable", scoreable}};
    if (score) p["score_0_100"] = *score;
    return p;
}

// The word's score is separate from those of its phonemes. Leaving it out lets a test see the
// score worked out from the phonemes.
json timelineWord(int index, const char* word, const char* expected, const char* actual,
                  std::optional<int> score, bool scoreable = true) {
    json w = {{"word_index", index},
              {"word", word},
              {"expected_ipa", expected},
              {"actual_ipa", actual},
              {"scoreable", scoreable}};
    if (score) w["score_0_100"] = *score;
    return w;
}

// Lists of words and phonemes, never one JSON value: a braced list of one value is that value to
// Clang.
AnalyzeResponse withTimeline(std::vector<json> words, std::vector<json> phonemes,
                             const char* transcript = "") {
    AnalyzeResponse r;
    r.transcript.text = QString::fromUtf8(transcript);
    // The spaces at both ends are there to be trimmed. This whole-take IPA is what an analysis
    // falls back on when the target is not among the words.
    r.transcript.actualIpa = QStringLiteral(" h ɛ l oʊ ");
    r.reviewTimeline = json{{"source", "engine_forced_alignment"}, {"words", words}, {"phonemes", phonemes}};
    return r;
}

// Path, language and quality are the same for all calls, so the results differ only by the answer
// and the target.
WordAttemptAnalysis analyse(const AnalyzeResponse& r, const char* target) {
    return wordAttemptAnalysisFromAnalyzeResponse(QStringLiteral("/takes/repair-1.wav"),
                                                  QStringLiteral("fr-FR"), RecordingQuality::ok, r,
                                                  QString::fromUtf8(target));
}

TEST(WordAnalysis, TheTargetIsFoundByItsNormalisedAndFoldedSpelling) {
    const struct {
        const char* target;
        const char* heardAs;
        bool found;
    } cases[] = {
        {"café", "CAFE,", true},             // acute e, capitals, a trailing comma
        {"naïve", "naive", true},            // a diaeresis on i
        {"Œuvre", "oeuvre", true},           // a ligature folds to two letters
        {"café", "«Café»", true},            // quotes around it
        {"straße", "strasse", false},        // the sharp s is no double s
        {"well-known", "wellknown", false},  // the hyphen stays
        {"well-known", "Well-known.", true},
        {"cafe", "caff", false},
    };
    for (const auto& c : cases) {
        // The first word is a decoy with a score of 90, and the one phoneme of the second word has
        // 80. A result of 81 therefore shows that the right word was picked and that its own score
        // goes before its phonemes'.
        const AnalyzeResponse r = withTimeline(
            {timelineWord(0, "le", "l ə", "l ə", 90), timelineWord(1, c.heardAs, "k a f e", "k a f e", 81)},
            {phone(1, "k", 0, 40, 80)});
        const WordAttemptAnalysis a = analyse(r, c.target);
        EXPECT_EQ(a.score.has_value(), c.found) << c.target << " / " << c.heardAs;
        if (c.found) {
            EXPECT_EQ(a.score, 81) << c.target;
            EXPECT_EQ(a.expectedIpa, "k a f e");
        } else {
            // The fallback is the IPA of the whole take, not that of a word, so it comes without a
            // score and without phonemes.
            EXPECT_EQ(a.heardIpa, "h ɛ l oʊ") << "what was heard stays, trimmed";
            EXPECT_FALSE(a.scoreable);
            EXPECT_TRUE(a.phonemes.isEmpty());
        }
    }
}

TEST(WordAnalysis, ATimelineWithoutTheTargetIsNotSearchedForInTheTranscript) {
    // The transcript does contain `merci`, but the timeline does not. A timeline that is present
    // has the last word, so the target counts as not found.
    const AnalyzeResponse r =
        withTimeline({timelineWord(0, "bonjour", "b ɔ̃ ʒ u ʁ", "b ɔ̃ ʒ u ʁ", 90)}, {}, "merci bonjour");
    const WordAttemptAnalysis a = analyse(r, "merci");
    EXPECT_FALSE(a.scoreable);
    EXPECT_FALSE(a.score);

    // Without a timeline the transcript's words are searched, with their word IPAs.
    AnalyzeResponse plain;
    // Runs of spaces separate the words, so `Bonjour` has index 1. That index is then used in both
    // IPA lists, and the list of heard IPAs ends before it.
    plain.transcript.text = QStringLiteral("  merci   Bonjour ");
    plain.transcript.expectedWordIpas = {QStringLiteral("m ɛ ʁ s i"), QStringLiteral("b ɔ̃ ʒ u ʁ")};
    plain.transcript.actualWordIpas = {QStringLiteral("m ɛ ʁ s i")};
    const WordAttemptAnalysis found = analyse(plain, "bonjour");
    EXPECT_EQ(found.expectedIpa, "b ɔ̃ ʒ u ʁ");
    EXPECT_FALSE(found.heardIpa) << "the actual list is shorter: no heard IPA";
    EXPECT_FALSE(found.scoreable) << "no score at all";
}

// The expected IPA `k a f e` gives four tokens, paired in order with the phonemes of the word
// until either list ends. When the word has no score, the mean of the paired scores stands in: 60,
// 70, 80 and 90 give 75. A score alone does not make the word scoreable: if its phonemes are all
// unscoreable, the 88 is kept but the flag is false.
TEST(WordAnalysis, PhonemeScoresPairExpectedTokensWithTheWordsPhonemesOverTheirCommonPrefix) {
    const struct {
        const char* name;
        std::vector<json> phonemes;
        std::optional<int> wordScore;
        std::map<std::string, int> scores;
        std::optional<int> score;
        bool scoreable;
    } cases[] = {
        {"every phoneme scored",
         {phone(0, "k", 0, 40, 60), phone(0, "a", 40, 90, 70), phone(0, "f", 90, 130, 80),
          phone(0, "e", 130, 200, 90)},
         std::nullopt,
         {{"k", 60}, {"a", 70}, {"f", 80}, {"e", 90}},
         75,
         true},
        {"fewer phonemes than expected tokens",
         {phone(0, "k", 0, 40, 60), phone(0, "a", 40, 90, 71)},
         std::nullopt,
         {{"k", 60}, {"a", 71}},
         66,  // 65.5 rounds away from zero
         true},
        {"an unscoreable phoneme is skipped",
         {phone(0, "k", 0, 40, 60, false), phone(0, "a", 40, 90, 70)},
         std::nullopt,
         {{"a", 70}},
         70,
         true},
        {"all phonemes unscoreable", {phone(0, "k", 0, 40, 60, false)}, 88, {}, 88, false},
        {"no phonemes, but a word score", json::array(), 88, {}, 88, true},
        {"phonemes of another word only", {phone(1, "k", 0, 40, 60)}, std::nullopt, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The word itself is marked scoreable in each case, so a false flag in the result comes
        // from the phonemes or from the lack of a score.
        const AnalyzeResponse r =
            withTimeline({timelineWord(0, "café", "k a f e", "k a f e", c.wordScore)}, c.phonemes);
        const WordAttemptAnalysis a = analyse(r, "café");
        EXPECT_EQ(a.phonemeScores, c.scores) << c.name;
        EXPECT_EQ(a.score, c.score) << c.name;
        EXPECT_EQ(a.scoreable, c.scoreable) << c.name;
        // Phonemes of other words must not get into the result. In the last case the one phoneme
        // belongs to word 1, so the list is empty.
        for (const PhonemeAlignment& p : a.phonemes) EXPECT_EQ(p.wordIndex, 0) << c.name;
    }
}

TEST(WordAnalysis, RecognizedNeedsHeardIpaOrATimedPhoneme) {
    WordAttemptAnalysis a;
    EXPECT_FALSE(a.recognized());
    // Blank text counts as nothing heard, the same as no IPA at all.
    a.heardIpa = "  ";
    EXPECT_FALSE(a.recognized());
    a.phonemes = {PhonemeAlignment{.wordIndex = 0, .ipa = "k", .startMs = 40, .endMs = 40}};
    EXPECT_FALSE(a.recognized()) << "a phoneme without duration was not heard";
    // One millisecond is enough, and one timed phoneme suffices: the one without duration is still
    // in the list.
    a.phonemes.append(PhonemeAlignment{.wordIndex = 0, .ipa = "a", .startMs = 40, .endMs = 41});
    EXPECT_TRUE(a.recognized());
}

TEST(WordAnalysis, RecognitionIsSkippedExactlyForATargetWithText) {
    const struct {
        const char* target;
        bool skipAsr;
    } cases[] = {{"café", true}, {"", false}, {" \t ", false}, {" un café ", true}};
    for (const auto& c : cases) {
        // A target of white space alone has no text to align with, so recognition stays on. The
        // check ignores surrounding spaces, but the target is passed on unchanged, as the last
        // comparison shows.
        const AnalyzeOptions o =
            wordRepairAnalyzeOptions(QStringLiteral("fr-FR"), QString::fromUtf8(c.target));
        EXPECT_EQ(o.skipAsr, c.skipAsr) << '"' << c.target << '"';
        EXPECT_EQ(o.languageCode, "fr-FR");
        EXPECT_EQ(o.targetText, QString::fromUtf8(c.target));
    }
}

// Runs the word recorder on a scripted microphone with an engine that answers at once. No
// audibility function is set here, so a test makes a take silent or voiced through the samples it
// speaks.
class WordRecorder : public ::testing::Test {
  protected:
    std::unique_ptr<EngineWordRepairRecorder> make() {
        WordRepairRecorderEnvironment env;
        env.recorders = recordersFor(mic);
        env.clock = &clock;
        env.log = &log;
        const QString folder = dir.path();
        env.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
        env.analyze = [this](const QString& audio, const QString& language, const QString& target) {
            // Requests are kept in the order they were made, so an empty list proves that the
            // engine was not asked.
            asked.push_back({audio, language, target});
            // The answer is the same whatever is asked: `un` with 70 and `café` with 93. Which
            // score comes out therefore depends on the word the recorder looks for.
            AnalyzeResponse r = withTimeline(
                {timelineWord(0, "un", "œ̃", "œ̃", 70), timelineWord(1, "café", "k a f e", "k a f e", 93)},
                {phone(1, "k", 300, 340, 93)});
            return QtFuture::makeReadyFuture(r);
        };
        return std::make_unique<EngineWordRepairRecorder>(QStringLiteral("fr-FR"), std::nullopt, std::nullopt,
                                                          std::move(env));
    }
    // Runs one take from start to stop. The events are drained before the samples are spoken, so
    // that the microphone is listening by then. The future is returned unread, which lets the
    // caller check for a failure before taking the result.
    QFuture<WordAttemptAnalysis> take(EngineWordRepairRecorder& r, WordRepairPrompt prompt,
                                      const QByteArray& pcm) {
        QFuture<void> s = r.start(prompt);
        drainEvents();
        mic->say(pcm);
        EXPECT_TRUE(drain(s));
        QFuture<WordAttemptAnalysis> a = r.stop();
        EXPECT_TRUE(drain(a));
        return a;
    }
    struct Asked {
        QString audio, language, target;
    };
    QTemporaryDir dir;
    FakeClock clock;
    CaptureLog log;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    std::vector<Asked> asked;
};

TEST_F(WordRecorder, ASilentTakeNeverReachesTheEngine) {
    auto r = make();
    // Samples of value 0 make the take silent. Its result still names the recording, and the file
    // stays on disk.
    const QFuture<WordAttemptAnalysis> a = take(*r, {WordRepairPromptKind::isolated, "café"}, pcmOf(8000, 0));
    ASSERT_EQ(failureText(a), "");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(a.result().quality, RecordingQuality::silent);
    EXPECT_FALSE(a.result().scoreable);
    EXPECT_FALSE(a.result().heardIpa);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(a.result().audioPath)));
}

TEST_F(WordRecorder, ACarrierPhraseIsAnalysedWholeForTheEarlierIsolatedWord) {
    auto r = make();
    const QByteArray voiced = pcmOf(8000, 6000);
    // This take sets the target word that the carrier phrase below is measured by, so the two must
    // run on the same recorder and in this order.
    ASSERT_EQ(failureText(take(*r, {WordRepairPromptKind::isolated, "café"}, voiced)), "");
    const QFuture<WordAttemptAnalysis> a = take(*r, {WordRepairPromptKind::carrierPhrase, "un café"}, voiced);
    ASSERT_EQ(failureText(a), "");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].target, "un café") << "the engine hears the whole phrase";
    EXPECT_EQ(asked[1].language, "fr-FR");
    // Had the phrase been the target, neither word of the timeline would have matched it. The 93
    // belongs to `café`, the second word.
    EXPECT_EQ(a.result().score, 93) << "the answer is reduced to the isolated word";
    // The carrier phrase must not replace the target, or the next phrase would be reduced to the
    // wrong word.
    EXPECT_EQ(r->targetWord(), "café");
    EXPECT_EQ(a.result().phonemeScores, (std::map<std::string, int>{{"k", 93}}));

    // A carrier phrase first: its own text is the target until an isolated word comes.
    auto fresh = make();
    (void)take(*fresh, {WordRepairPromptKind::carrierPhrase, "un café"}, voiced);
    // A second recorder is needed here, since the first one already remembers an isolated word.
    EXPECT_EQ(fresh->targetWord(), "un café");
}

TEST_F(WordRecorder, StopWithoutATakeIsAnEngineError) {
    auto r = make();
    const QFuture<WordAttemptAnalysis> a = r->stop();
    ASSERT_TRUE(drain(a));
    // Reading the result throws the stored failure again. The inner failure catches a result
    // without an exception, and an exception of another type leaves the block and fails the test
    // too.
    try {
        (void)QFuture<WordAttemptAnalysis>(a).result();
        ADD_FAILURE() << "no failure";
    } catch (const SidecarException& e) {
        EXPECT_EQ(e.message(), "No active recording to stop.");
    }
}

}  // namespace
}  // namespace tarvello::app
