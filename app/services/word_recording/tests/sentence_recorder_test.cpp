// The sentence recorder over a scripted microphone, a counted shared transport and engine
// requests the test answers: when a live session exists, what it is fed, that every
// transport reference goes back once, and which whole-take analysis wins.
#include "services/word_recording/engine_sentence_recorder.hpp"

#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "recorder_fakes.hpp"
#include "services/audio/audio_stage.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace recording_testing;

// What the engine heard for a target: its words with expected and heard IPA.
AnalyzeResponse heard(const QString& words, const QStringList& expected, const QStringList& actual) {
    // Fills in the transcript alone. The recording quality stays unset, so a test about the
    // engine's quality verdict adds one to the returned answer.
    AnalyzeResponse r;
    r.transcript.text = words;
    r.transcript.expectedWordIpas = expected;
    r.transcript.actualWordIpas = actual;
    return r;
}

// Supplies the recorder's surroundings and keeps counts and copies of what it asks for. The
// environment's functions capture the fixture, so a recorder has to go before the fixture does;
// the recorders here are locals of the test bodies, which end first.
class SentenceRecorder : public ::testing::Test {
  protected:
    SentenceRecorder()
        : cache(
              [this] {
                  // This has to run later than the cache's construction: `built` is declared after
                  // `cache`, so its initialiser would put a count made earlier back to 0.
                  ++built;
                  return std::make_shared<IdleTransport>();
              },
              engineState, health, clock) {}

    std::unique_ptr<EngineSentenceRecorder> make() {
        SentenceRecorderEnvironment env;
        env.recorders = recordersFor(mic);
        // The path is only put together here; the fixture does not create the nested folder. The
        // lambda below holds its own copy of the string, since this local ends with `make`.
        const QString folder = dir.filePath(QStringLiteral("quindle/sentence-practice"));
        env.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
        env.transports = &cache;
        env.stage = &stage;
        env.clock = &clock;
        env.log = &log;
        // Two readings never give the same time: the counter moves on one microsecond per call,
        // whatever the fake clock shows.
        env.nowUs = [this] { return ++now; };
        env.openLive = [this](const std::shared_ptr<StreamTransport>&) {
            // Counted ahead of the refusal, so `opens` includes attempts that fail.
            ++opens;
            if (liveRefused)
                return failedFuture<ChunkAnalyzer>(std::make_exception_ptr(
                    SidecarException(QStringLiteral("Could not start the engine sidecar: no such program"))));
            // A fresh completer for each opening. With a single one, a second take would be handed
            // a future that the first take had already settled. `opening` therefore belongs to the
            // latest take that got this far.
            opening = Completer<ChunkAnalyzer>();
            return opening.future();
        };
        env.analyze = [this](const QString&, const AnalyzeOptions& o) {
            // Noted before the failure check, so a request the engine refuses is listed too.
            requests.push_back(o);
            if (engineDown)
                return failedFuture<AnalyzeResponse>(std::make_exception_ptr(
                    SidecarException(QStringLiteral("Could not start the engine sidecar"))));
            // A target with no prepared answer gets a default response, not a failure. Tests that
            // look only at the requests need not prepare one.
            return QtFuture::makeReadyFuture(answers.value(o.targetText.value_or(QString())));
        };
        // The flag is read when the recorder asks, so a test can turn it between two takes of the
        // same recorder.
        env.hasAudibleWav = [this](const QString&) { return QtFuture::makeReadyFuture(audible); };
        env.readRecordingQuality = [](const QString&) {
            return QtFuture::makeReadyFuture(RecordingQuality::ok);
        };
        env.espeakVoice = [](const QString&) { return std::optional<QString>(QStringLiteral("en-us")); };
        return std::make_unique<EngineSentenceRecorder>(QStringLiteral("en-US"), std::nullopt, std::nullopt,
                                                        env);
    }
    // The session's chunk analyser: every chunk answered with nothing heard.
    ChunkAnalyzer quietEngine() {
        // The answer carries the id of its chunk back and leaves the rest at its defaults.
        return [this](const StreamRequest& r) {
            ++chunks;
            StreamResponse answer;
            answer.chunkId = r.chunkId;
            return QtFuture::makeReadyFuture(answer);
        };
    }
    // Starts a take and lets the events run, so that the microphone is open when the first 160
    // samples are spoken. Those samples are part of the take, which is why the frame counts in the
    // tests begin with 160. A failed start comes back in the future, and callers check its text.
    QFuture<void> started(EngineSentenceRecorder& recorder, const QString& text) {
        QFuture<void> f = recorder.start(text);
        drainEvents();
        mic->say(pcmOf(160, 900));
        drain(f);
        return f;
    }
    // For takes that must succeed: `result()` throws a stored failure again and would end the
    // test. Tests that expect a failure call `stop()` themselves.
    SentenceAttemptAnalysis stopped(EngineSentenceRecorder& recorder) {
        QFuture<SentenceAttemptAnalysis> f = recorder.stop();
        EXPECT_TRUE(drain(f));
        EXPECT_EQ(failureText(f), QString());
        return f.result();
    }
    int cursorEvents(EngineSentenceRecorder&) { return static_cast<int>(cursor.size()); }
    Subscription followCursor(EngineSentenceRecorder& recorder) {
        return recorder.liveWordCursor().listen([this](const int& v) { cursor.push_back(v); });
    }
    int logged(const QString& event) const {
        int n = 0;
        for (const CaptureLogEntry& e : log.snapshot()) n += e.event == event;
        return n;
    }

    QTemporaryDir dir;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    FakeClock clock;
    // Log times are fixed at 0, because the tests look at entries by event name and data.
    CaptureLog log{[] { return std::int64_t{0}; }};
    // The engine state, the health notifier and the clock are handed to the cache's constructor,
    // so they stay declared above it. Members are destroyed in reverse order, so the cache also
    // goes first.
    EngineState engineState;
    AppHealthNotifier health;
    TransportCache cache;
    AudioStage stage;
    int built = 0, opens = 0, chunks = 0;
    std::int64_t now = 1'700'000'000'000'000;
    bool liveRefused = false, engineDown = false, audible = true;
    Completer<ChunkAnalyzer> opening;
    // Prepared answers by exact target text: the recorder must ask with the trimmed spelling for
    // an entry to be found.
    QHash<QString, AnalyzeResponse> answers;
    std::vector<AnalyzeOptions> requests;
    std::vector<int> cursor;
};

TEST_F(SentenceRecorder, AOneWordTextOpensNoLiveSessionAndIsStillAnalysed) {
    auto recorder = make();
    Subscription following = followCursor(*recorder);
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("bonjour"))), QString());
    EXPECT_TRUE(stage.isRecording()) << "playback is refused while the take records";
    mic->say(pcmOf(16000, 900));
    const SentenceAttemptAnalysis a = stopped(*recorder);
    EXPECT_FALSE(stage.isRecording());
    // Neither counter goes down, so a sum of 0 shows that both are 0.
    EXPECT_EQ(built + opens, 0) << "no transport acquired, no live session";
    EXPECT_EQ(cursorEvents(*recorder), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].targetText, QStringLiteral("bonjour"));
    // The wanted text is known, so the engine is asked to align the take with it and not to
    // recognise words first.
    EXPECT_TRUE(requests[0].skipAsr);
    EXPECT_EQ(requests[0].languageCode, QStringLiteral("en-US"));
    EXPECT_EQ(a.targetText, "bonjour");
    ASSERT_TRUE(a.audioPath);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(*a.audioPath)).fileName().startsWith("sentence-"));
}

TEST_F(SentenceRecorder, ALiveSessionThatOpensLateIsFedTheBufferedAudioFirst) {
    ModelConfig config;
    config.id = "test";
    // The active configuration is shared by the whole process, so the tests that set one clear it
    // again as their last step.
    ModelConfig::setActive(config);
    auto recorder = make();
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("one two three four"))), QString());
    // The reference is taken before the session exists. A session that is still opening therefore
    // has something to give back if the take ends early.
    EXPECT_EQ(cache.referenceCount(), 1) << "the opening holds the shared transport";
    // A second and a half of speech before the engine answers, in odd-sized chunks.
    for (int i = 0; i < 15; ++i) mic->say(pcmOf(1600, 900));
    EXPECT_FALSE(recorder->liveSessionOpen());
    EXPECT_EQ(recorder->fedFrames(), 0);
    opening.complete(quietEngine());
    drainEvents();
    ASSERT_TRUE(recorder->liveSessionOpen());
    // The 160 samples of the start and 15 times 1600 make 24160 samples, or 48320 bytes at two
    // bytes each. The integer division drops the part of a frame left at the end.
    const int buffered = (160 + 15 * 1600) * 2 / kLiveFrameBytes;
    EXPECT_EQ(recorder->fedFrames(), buffered) << "nothing spoken before the opening is skipped";
    mic->say(pcmOf(8000, 900));
    // The expected count divides the whole 64320 bytes once and does not add up rounded counts per
    // chunk. A recorder that dropped the rest of each chunk could fall short of it.
    EXPECT_EQ(recorder->fedFrames(), (160 + 15 * 1600 + 8000) * 2 / kLiveFrameBytes)
        << "whole frames only, the remainder carried over";
    (void)stopped(*recorder);
    EXPECT_EQ(cache.referenceCount(), 0) << "released once, after the whole-take analysis";
    EXPECT_FALSE(recorder->liveSessionOpen());
    ModelConfig::setActive(std::nullopt);
}

TEST_F(SentenceRecorder, ACancelWhileTheLiveSessionOpensReleasesItsTransport) {
    auto recorder = make();
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("two words"))), QString());
    ASSERT_EQ(cache.referenceCount(), 1);
    QFuture<void> cancelled = recorder->cancel();
    ASSERT_TRUE(drain(cancelled));
    EXPECT_FALSE(stage.isRecording());
    EXPECT_EQ(cache.referenceCount(), 0);
    // The opening is answered after its take has gone. The recorder must see that the answer
    // belongs to a cancelled take, and must neither build a session nor give the reference back
    // again.
    opening.complete(quietEngine());
    drainEvents();
    EXPECT_FALSE(recorder->liveSessionOpen()) << "the stale session is not built";
    EXPECT_EQ(cache.referenceCount(), 0) << "never released twice";
    // The next take holds its own reference, untouched by the old opening.
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("two words"))), QString());
    // A late release from the first opening would take this reference and leave 0; a reference
    // kept by the first take would show as 2.
    EXPECT_EQ(cache.referenceCount(), 1);
    ASSERT_TRUE(drain(recorder->cancel()));
    EXPECT_EQ(cache.referenceCount(), 0);
}

TEST_F(SentenceRecorder, ANewTakeStartedRightAfterACancelKeepsItsOwnLiveSessionAndReference) {
    ModelConfig config;
    config.id = "test";
    ModelConfig::setActive(config);
    // Makes the scripted microphone finish its stop late, so the cancelled take is still closing
    // when the next one starts.
    mic->lateStop = true;
    auto recorder = make();
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("one two three"))), QString());
    opening.complete(quietEngine());
    drainEvents();
    ASSERT_TRUE(recorder->liveSessionOpen());
    ASSERT_EQ(cache.referenceCount(), 1);
    // The screen cancels and records again at once: the cancel's own closing comes later.
    QFuture<void> cancelled = recorder->cancel();
    // Called directly and not through `started`, which would run the event loop. The start has to
    // come in the same turn as the cancel for the two to overlap.
    QFuture<void> again = recorder->start(QStringLiteral("four five six"));
    // The cancel is waited for before anything is spoken, so the 160 samples below belong to the
    // second take.
    ASSERT_TRUE(drain(cancelled));
    mic->say(pcmOf(160, 900));
    ASSERT_TRUE(drain(again));
    EXPECT_EQ(failureText(again), QString());
    EXPECT_EQ(cache.referenceCount(), 1) << "the first take's reference went back, the second's is held";
    // `opening` was replaced when the second take asked for its session, so this answers the
    // second request and not the one completed above.
    opening.complete(quietEngine());
    drainEvents();
    EXPECT_TRUE(recorder->liveSessionOpen()) << "the second take is followed live";
    // The count is compared with its earlier value, so the check does not depend on how many
    // frames the start has already fed.
    const std::int64_t before = recorder->fedFrames();
    mic->say(pcmOf(4800, 900));
    EXPECT_GT(recorder->fedFrames(), before) << "its audio reaches its session";
    ASSERT_TRUE(drain(recorder->cancel()));
    EXPECT_EQ(cache.referenceCount(), 0);
    ModelConfig::setActive(std::nullopt);
}

TEST_F(SentenceRecorder, WithoutAnEngineTheTakeRecordsAndFailsOnlyOnTheWholeTakeRequest) {
    // Both doors are shut on their own: the refused live session may only cost the word cursor,
    // while the refused analysis has to reach the caller of `stop()`.
    liveRefused = true;
    engineDown = true;
    auto recorder = make();
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("three little words"))), QString());
    for (int i = 0; i < 10; ++i) mic->say(pcmOf(1600, 900));
    EXPECT_TRUE(recorder->liveUnavailable());
    // Ten more chunks were spoken after the refusal and the count is still 1, so the entry is
    // written per take and not per chunk.
    EXPECT_EQ(logged("sentence-practice.karaoke.unavailable"), 1);
    EXPECT_EQ(cache.referenceCount(), 0);
    QFuture<SentenceAttemptAnalysis> f = recorder->stop();
    ASSERT_TRUE(drain(f));
    EXPECT_TRUE(failureText(f).startsWith("Could not start the engine sidecar"));
    EXPECT_FALSE(stage.isRecording());

    // A silent take still gives its silent result, without asking the engine.
    audible = false;
    // The first take's failed request is in the list, so it is emptied before the check that the
    // silent take adds none.
    requests.clear();
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("three little words"))), QString());
    const SentenceAttemptAnalysis silent = stopped(*recorder);
    // The fixture's quality reader answers `ok`, so this verdict can come only from the audibility
    // check.
    EXPECT_EQ(silent.recordingQuality, RecordingQuality::silent);
    EXPECT_TRUE(silent.words.empty());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(logged("sentence-practice.karaoke.unavailable"), 2) << "once per take";
}

TEST_F(SentenceRecorder, StopWithNothingRecordingFailsAsAnEngineClientFailure) {
    auto recorder = make();
    QFuture<SentenceAttemptAnalysis> f = recorder->stop();
    ASSERT_TRUE(drain(f));
    EXPECT_EQ(failureText(f), QStringLiteral("No active recording to stop."));
    // `failureText` gives the message but not the type, so the stored exception is thrown again
    // and caught by type. Another type leaves the flag false, and the test fails at the check
    // below.
    bool client = false;
    try {
        (void)QFuture<SentenceAttemptAnalysis>(f).result();
    } catch (const SidecarException&) {
        client = true;
    } catch (...) {
    }
    EXPECT_TRUE(client);
}

TEST_F(SentenceRecorder, AMicrophoneThatCannotOpenFailsTheStartAndFreesTheStage) {
    mic->openError = QStringLiteral("Device or resource busy");
    auto recorder = make();
    // `started` would speak into a microphone that never opened, so the start is called on its
    // own. The failure must undo what the start had set up: the stage, the targets and the
    // transport.
    QFuture<void> f = recorder->start(QStringLiteral("two words"));
    ASSERT_TRUE(drain(f));
    EXPECT_TRUE(failureText(f).contains("busy"));
    EXPECT_FALSE(stage.isRecording());
    EXPECT_TRUE(recorder->activeTargets().isEmpty());
    EXPECT_EQ(cache.referenceCount(), 0);
}

// Room noise loud enough to pass as audible, in which the engine finds no speech: the take is
// answered as a silent one, so nothing scores it.
TEST_F(SentenceRecorder, ATakeTheEngineHearsNoSpeechInIsAnsweredAsSilent) {
    auto recorder = make();
    // Heard and expected IPA are equal, so these words would pass as a perfect reading. The
    // quality verdict added below is the sole reason for the take to count as silent.
    AnalyzeResponse noise =
        heard("three little words", {"θriː", "lɪtəl", "wɜːdz"}, {"θriː", "lɪtəl", "wɜːdz"});
    noise.recordingQuality = nlohmann::json{{"quality", "poor"}, {"clipped", false}, {"reason", "too_quiet"}};
    answers.insert(QStringLiteral("three little words"), noise);
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("three little words"))), QString());
    const SentenceAttemptAnalysis a = stopped(*recorder);
    // The request was made, so the audibility check let the take through and the silent result
    // rests on the engine's answer.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(a.recordingQuality, RecordingQuality::silent);
    EXPECT_TRUE(a.words.empty());
    EXPECT_TRUE(a.audioPath.has_value());
}

TEST_F(SentenceRecorder, EachDistinctTargetIsAnalysedOnceAndTheNearestWinsInTheDisplayWords) {
    auto recorder = make();
    // Entries are trimmed and the empty one is dropped, but a repeated target stays in the list.
    // Four entries become three, and the repeat is left out later, when the requests are made.
    recorder->setAnalysisTargets(
        {QStringLiteral(" colour me "), QStringLiteral("color me"), QString(), QStringLiteral("colour me")});
    EXPECT_EQ(recorder->analysisTargets(), QStringList({"colour me", "color me", "colour me"}));
    // This answer differs from its expected IPA in the vowels of the first word. The next one
    // differs only by the length mark of `miː`, which does not count, so its distance is 0 and it
    // wins although it was asked second.
    answers.insert(QStringLiteral("colour me"), heard("colour me", {"kʌlə", "miː"}, {"kɔlɔ", "mi"}));
    answers.insert(QStringLiteral("color me"), heard("color me", {"kʌlɚ", "miː"}, {"kʌlɚ", "mi"}));
    ASSERT_EQ(failureText(started(*recorder, QStringLiteral("Colour me"))), QString());
    // Changing the list during a take must affect later takes alone, so the running one works on a
    // copy made at its start.
    recorder->setAnalysisTargets({});
    EXPECT_EQ(recorder->activeTargets().size(), 3) << "a take keeps the targets it started with";
    const SentenceAttemptAnalysis a = stopped(*recorder);
    ASSERT_EQ(requests.size(), 2u) << "the duplicate is analysed once";
    EXPECT_EQ(requests[0].targetText, QStringLiteral("colour me"));
    EXPECT_EQ(requests[1].targetText, QStringLiteral("color me"));
    for (const CaptureLogEntry& e : log.snapshot())
        if (e.event == "sentence-practice.analyze.start") {
            QVariantMap m;
            for (const auto& [k, v] : e.data) m.insert(k, v);
            EXPECT_EQ(m.value("targets").toInt(), 3) << "the logged count keeps duplicates";
            EXPECT_EQ(m.value("espeak_voice").toString(), "en-us");
        }
    ASSERT_EQ(a.words.size(), 2u);
    EXPECT_EQ(a.words[0].expectedIpa, "kʌlɚ") << "the American spelling was heard nearer";
    EXPECT_EQ(a.words[0].word, "Colour") << "shown in the words as written";
    EXPECT_EQ(a.targetText, "Colour me");
    EXPECT_TRUE(recorder->activeTargets().isEmpty());
}

// Without `actual` the heard IPA stays unset, which is how an unheard word looks. The score is
// independent of it, so a test can give an unheard word a high score.
SentenceWordAnalysis word(int index, const char* text, const char* expected,
                          std::optional<const char*> actual, std::optional<int> score) {
    SentenceWordAnalysis w;
    w.index = index;
    w.word = text;
    w.expectedIpa = expected;
    if (actual) w.actualIpa = *actual;
    w.engineScore = score;
    return w;
}

// The tag goes into the target text, by which the tests recognise the analysis that was chosen.
SentenceAttemptAnalysis analysis(const char* tag, std::vector<SentenceWordAnalysis> words) {
    SentenceAttemptAnalysis a;
    a.targetText = tag;
    a.words = std::move(words);
    return a;
}

TEST(SentenceAnalysisChoice, TheNearestAnalysisWinsThenTheHigherScoreThenTheEarlier) {
    // Both words get the same score, so the choice does not depend on how word scores are
    // combined. The marks in `ˈb ɑː t` are ignored, which makes the distance 0.
    const auto close = [](const char* tag, int score) {
        return analysis(tag,
                        {word(0, "a", "ˈb ɑː t", "b ɑ t", score), word(1, "b", "k æ t", "k æ t", score)});
    };
    // Three phonemes of the first word differ, b/p, ɑ/ɪ and t/d, and the second word matches, so
    // the distance is 3. The score of 99 would win if scores were compared first.
    const auto far =
        analysis("far", {word(0, "a", "b ɑ t", "p ɪ d", 99), word(1, "b", "k æ t", "k æ t", 99)});
    const auto unheard = analysis("unheard", {word(0, "a", "b ɑ t", std::nullopt, 99)});
    struct {
        const char* name;
        std::vector<SentenceAttemptAnalysis> analyses;
        std::string winner;
    } cases[] = {
        {"nothing analysed", {}, ""},
        {"smaller distance beats a higher score", {far, close("close", 60)}, "close"},
        {"equal distance: the higher score", {close("low", 60), close("high", 95)}, "high"},
        {"equal distance and score: the earlier", {close("first", 95), close("second", 95)}, "first"},
        {"unheard words are as far as can be", {unheard, far}, "far"},
    };
    // With nothing to choose from, the result is a default analysis with an empty target text. In
    // the last case both scores are 99 and the unheard analysis comes first, so distance alone
    // decides for the other.
    for (const auto& c : cases) EXPECT_EQ(bestSentenceAnalysis(c.analyses).targetText, c.winner) << c.name;

    EXPECT_EQ(sentenceAnalysisDistance(close("x", 90)), 0) << "stress and length marks do not count";
    EXPECT_EQ(sentenceAnalysisDistance(far), 3);
    EXPECT_EQ(sentenceAnalysisDistance(unheard), kNoIpaDistance);
}

TEST(SentenceAnalysisChoice, DisplayWordsReplaceByPositionAndDropWhatWasHeardForTheOtherSpelling) {
    SentenceAttemptAnalysis a =
        analysis("color me now",
                 {word(0, "color", "k", "k", 90), word(1, "me", "m", "m", 90), word(2, "now", "n", "n", 90)});
    // The stress index and the recognised word describe the spelling that was analysed, so they
    // must not survive under another one.
    a.words[0].spokenStressIndex = 0;
    a.words[0].recognizedWord = "color";
    // The display text splits at white space into two words for three analysed ones. The target
    // text keeps its spaces and its tab as given, since only the split ignores them.
    const SentenceAttemptAnalysis shown = withDisplayWords(a, QStringLiteral("  Colour\tme "));
    EXPECT_EQ(shown.targetText, "  Colour\tme ");
    EXPECT_EQ(shown.words[0].word, "Colour");
    EXPECT_EQ(shown.words[1].word, "me");
    EXPECT_EQ(shown.words[2].word, "now") << "beyond the display text a word keeps its own";
    EXPECT_FALSE(shown.words[0].spokenStressIndex);
    EXPECT_FALSE(shown.words[0].recognizedWord);
    EXPECT_EQ(shown.words[0].engineScore, 90);
}

}  // namespace
}  // namespace tarvello::app
