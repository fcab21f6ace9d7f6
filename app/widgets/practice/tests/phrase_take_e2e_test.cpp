// A phrase take end to end: a private PulseAudio whose default source hears espeak-ng say
// a seven-word phrase, the host's real audio-stream plug-in, the phrase take controller with
// the real sentence recorder, and `engined --stream` with the phone-exact recogniser
// stand-ins (they hear the phones espeak-ng said, found in the audio itself) following the
// take live and analysing the closed WAV against both spellings. Then the same with no
// engine to start; and one word through the training take controller, ended by its auto-stop.
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/phrase_take_controller.hpp"
#include "widgets/practice/training_take_controller.hpp"

#include "engine/client/model_pack_environment.hpp"
#include "engine/db/capture_files.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

const QString kPhrase = QStringLiteral("The grey dog runs to the park");
// Differs from the phrase in one word only. It is sent as a target as well, but the score has to
// come back in the words of kPhrase.
const QString kOtherSpelling = QStringLiteral("The gray dog runs to the park");

// Holds all that the callbacks of one take write to. They refer to this object, so it must outlive
// the controller's work, which the destructor sees to.
struct Take {
    std::unique_ptr<PhraseTakeController> controller;
    std::vector<int> cursor;  // the live word index at each change while recording
    QStringList targets;      // the whole-take requests' target texts
    std::optional<SentenceScore> score;
    // Set on result and on error alike, so that waiting for the end of a take does not run to its
    // full timeout when the take fails.
    bool ended = false;
    QProcess speaker;
    Subscription listening;
    // Stops the sound, then cancels the controller and waits for it while the callbacks' targets
    // still exist. The waits are bounded, so a stuck process or take delays the test but cannot
    // hang it. If playback never began, killing the process has no effect.
    ~Take() {
        speaker.kill();
        speaker.waitForFinished(3000);
        if (controller) {
            QFuture<void> c = controller->cancel();
            e2e::spinUntil([&] { return c.isFinished(); }, 5000);
        }
    }
};

// Both phrase tests make this the active configuration before the controller is built and clear it
// at their end, because it is shared by the whole process.
ModelConfig liveChunks() {
    ModelConfig config;
    config.id = "e2e";
    config.phoneme.chunkMinMs = 1200;
    config.phoneme.chunkHardCapMs = 1800;
    config.phoneme.chunkMaxMs = 2400;
    config.phoneme.overlapMs = 300;
    return config;
}

// Says the phrase into the sink microphone `sink`; the take ends by the auto-stop.
void sayPhrase(Take& take, e2e::EnginedProcess& engine, TransportCache& cache,
               std::shared_ptr<SidecarClient> client, CaptureLog& log, const QString& wav, const char* sink) {
    // Dereferenced without a check, so callers go through TV_REQUIRE_PULSE first.
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(sink));
    PhraseTakeOptions o;
    o.recorderEnvironment.host = &engine.app();
    o.recorderEnvironment.transports = &cache;
    o.recorderEnvironment.log = &log;
    // Passes each whole-take request on to the real client after noting its target text. The
    // client is captured by value, as the controller keeps this function after sayPhrase has
    // returned.
    o.recorderEnvironment.analyze = [&take, client](const QString& path, const AnalyzeOptions& options) {
        take.targets << options.targetText.value_or(QString());
        return client->analyze(path, options);
    };
    take.controller = std::make_unique<PhraseTakeController>(
        QStringLiteral("en-US"), std::nullopt, std::nullopt,
        [] { return measuredSentenceScorer(QStringLiteral("en-US")); }, o);
    // The controller notifies for phases as well as for the cursor, so a position is stored only
    // when it differs from the last one. The first entry is usually the 0 of the moment recording
    // begins.
    take.listening = take.controller->listen([&take] {
        const PhraseTakeController& c = *take.controller;
        if (c.phase() == PracticeRecordPhase::recording &&
            (take.cursor.empty() || take.cursor.back() != c.liveWordIndex()))
            take.cursor.push_back(c.liveWordIndex());
        if (c.phase() == PracticeRecordPhase::result || c.phase() == PracticeRecordPhase::error)
            take.ended = true;
    });
    SentenceDrillItem item;
    item.id = QStringLiteral("e2e-hello");
    item.text = kPhrase;
    // The order counts: requests are made in this order, which the callers check. With no engine
    // the first one fails and the second is never sent.
    item.analysisTargets = {kOtherSpelling, kPhrase};
    take.controller->load(item);
    QFuture<void> started = take.controller->start();
    ASSERT_TRUE(e2e::spinUntil([&] { return started.isFinished(); }, 30'000))
        << "the microphone never opened";
    ASSERT_EQ(take.controller->phase(), PracticeRecordPhase::recording);
    // An open phase does not yet prove that sound arrives. Playing only once levels flow keeps the
    // first words from being lost.
    ASSERT_TRUE(e2e::levelsFlow(take.controller->recorder().amplitude(), 20'000))
        << "the microphone's levels never came";
    ASSERT_TRUE(pulse.playWav(take.speaker, wav));
    ASSERT_TRUE(e2e::spinUntil([&] { return take.ended; }, 150'000)) << "the take never ended";
    // Copied once the take has ended; it stays empty if the take failed.
    take.score = take.controller->score();
}

int logged(const CaptureLog& log, const QString& event) {
    int n = 0;
    for (const CaptureLogEntry& e : log.snapshot()) n += e.event == event;
    return n;
}

TEST(PhraseTakeEndToEnd, TheCursorRisesWhileTheTakeRecordsAndTheClosedWavIsAnalysedForBothSpellings) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ModelConfig::setActive(liveChunks());
    QTemporaryDir dir;
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir.path(), kPhrase, 150, 3'000);
    ASSERT_FALSE(spoken.pcm.isEmpty());
    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine, e2e::phoneExactEnvironment(spoken.planPath));
    CaptureLog log([] { return std::int64_t{0}; });
    {
        // The inner scope ends the take, and with it the controller, before the transport's
        // reference count is checked below.
        Take take;
        sayPhrase(take, engine, bridge.cache, bridge.client, log, spoken.wavPath, "tv_phrase_live");
        ASSERT_EQ(take.controller->phase(), PracticeRecordPhase::result)
            << "error " << (take.controller->error() ? static_cast<int>(*take.controller->error()) : -1);

        // The live word cursor climbed through the phrase while the take recorded.
        ASSERT_GE(take.cursor.size(), 2u) << "the cursor never moved";
        // Repeats are already left out, so sorted means that the cursor never went back while
        // recording.
        EXPECT_TRUE(std::is_sorted(take.cursor.begin(), take.cursor.end()));
        EXPECT_GT(take.cursor.back(), 2);
        EXPECT_LE(take.cursor.back(), 7);
        EXPECT_GT(logged(log, "engine.chunk.sent"), 0);
        EXPECT_EQ(logged(log, "sentence-practice.karaoke.unavailable"), 0);

        // The closed take: one request per spelling, the score shown in the words as written.
        EXPECT_EQ(take.targets, QStringList({kOtherSpelling, kPhrase}));
        ASSERT_TRUE(take.score);
        EXPECT_EQ(take.score->targetText, kPhrase.toStdString());
        EXPECT_EQ(take.score->promptWordCount, 7);
        ASSERT_TRUE(take.score->audioPath);
        const QFileInfo file(QString::fromStdString(*take.score->audioPath));
        EXPECT_TRUE(file.fileName().startsWith("sentence-")) << file.fileName().toStdString();
        EXPECT_EQ(file.dir().dirName(), "sentence-practice");
        // 44 bytes of WAV header plus 16,000 samples of 2 bytes for one second make 32,044, so the
        // file must hold more than that.
        EXPECT_GT(file.size(), 44 + 16000 * 2) << "more than a second of audio";
        EXPECT_EQ(logged(log, "sentence-practice.mic.ready"), 1);
        // Logged once for the take, although two requests were made for it.
        EXPECT_EQ(logged(log, "sentence-practice.analyze.start"), 1);
    }
    // The transport may be released a little after the controller has gone, so the count is polled
    // and not read once.
    EXPECT_TRUE(e2e::spinUntil([&] { return bridge.cache.referenceCount() == 0; }, 10'000))
        << "the shared transport is still held: " << bridge.cache.referenceCount();
    ModelConfig::setActive(std::nullopt);
}

TEST(PhraseTakeEndToEnd, WithTheEngineStoppedTheTakeRecordsAndOnlyTheWholeTakeRequestFails) {
    TV_REQUIRE_PULSE();
    ModelConfig::setActive(liveChunks());
    QTemporaryDir dir;
    // The path lies in a fresh temporary directory, so starting the engine fails every time,
    // whatever is installed on the machine.
    e2e::EnginedProcess engine(dir.filePath("no-engined"));  // nothing there to start
    e2e::EngineBridge bridge(engine);
    CaptureLog log([] { return std::int64_t{0}; });
    {
        Take take;
        const QString wav = dir.filePath("phrase.wav");
        // Ordinary speech is enough here: no recogniser will hear it, so no plan is needed.
        ASSERT_EQ(e2e::writeSpeechWav(wav, kPhrase, 150), 0);
        sayPhrase(take, engine, bridge.cache, bridge.client, log, wav, "tv_phrase_down");
        EXPECT_EQ(take.controller->phase(), PracticeRecordPhase::error);
        EXPECT_EQ(take.controller->error(), PhraseTakeError::analyze);
        // The live side gives up once for the take and does not report again for later audio;
        // recording carries on without it.
        EXPECT_EQ(logged(log, "sentence-practice.karaoke.unavailable"), 1);
        EXPECT_EQ(logged(log, "sentence-practice.mic.ready"), 1) << "the take itself recorded";
        EXPECT_EQ(take.targets.size(), 1) << "the first whole-take request failed the stop";
        // Nothing can move the cursor without an engine, so at most the starting 0 was noted.
        EXPECT_TRUE(take.cursor.empty() || take.cursor == std::vector<int>{0});
        const QStringList takes = QDir(practiceTakeFolder(QStringLiteral("sentence-practice")))
                                      .entryList({QStringLiteral("sentence-*.wav")}, QDir::Files);
        EXPECT_FALSE(takes.isEmpty());
    }
    EXPECT_TRUE(e2e::spinUntil([&] { return bridge.cache.referenceCount() == 0; }, 10'000));
    ModelConfig::setActive(std::nullopt);
}

TEST(TrainingTakeEndToEnd, OneWordEndsByItsAutoStopAndReachesTheScreenAnalysed) {
    TV_REQUIRE_PULSE();
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    QTemporaryDir dir;
    const QString wav = dir.filePath("word.wav");
    ASSERT_EQ(e2e::writeSpeechWav(wav, QStringLiteral("hello"), 150), 0);
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone("tv_training_word"));
    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    CaptureLog log([] { return std::int64_t{0}; });
    SentenceRecorderEnvironment env;
    env.host = &engine.app();
    env.transports = &bridge.cache;
    env.log = &log;
    std::shared_ptr<SidecarClient> client = bridge.client;
    env.analyze = [client](const QString& path, const AnalyzeOptions& o) { return client->analyze(path, o); };
    // Shared with the controller, because the test itself reads the levels from the recorder
    // further down.
    std::shared_ptr<SentenceTakeRecorder> recorder(
        createPhraseTakeSentenceRecorder(QStringLiteral("en-US"), std::nullopt, std::nullopt, env));
    std::optional<SentenceAttemptAnalysis> handed;
    int scorers = 0;
    // The handler keeps a copy of the analysis and returns a finished future, so the take reaches
    // its result without waiting for the screen.
    TrainingTakeController controller(
        [&](const SentenceAttemptAnalysis& a) {
            handed = a;
            return doneFuture();
        },
        recorder, {.onBeforeAnalysis = [&] { ++scorers; }});
    QFuture<void> started = controller.start(QStringLiteral("hello"));
    ASSERT_TRUE(e2e::spinUntil([&] { return started.isFinished(); }, 30'000));
    ASSERT_EQ(controller.phase(), PracticeRecordPhase::recording) << "failed " << controller.failed();
    ASSERT_TRUE(e2e::levelsFlow(recorder->amplitude(), 20'000)) << "the microphone's levels never came";
    QProcess speaker;
    ASSERT_TRUE(pulse.playWav(speaker, wav));
    // A failed take also ends the wait, so the failure shows at once in the checks below and not
    // after two minutes.
    ASSERT_TRUE(e2e::spinUntil(
        [&] { return controller.phase() == PracticeRecordPhase::result || controller.failed(); }, 120'000))
        << "the auto-stop never ended the take";
    // Lets the player exit by itself before its QProcess is destroyed at the end of the test.
    speaker.waitForFinished(5000);
    EXPECT_FALSE(controller.failed());
    EXPECT_EQ(scorers, 1) << "the scorer is captured when the silence stops the take";
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->targetText, "hello");
    EXPECT_EQ(handed->recordingQuality, RecordingQuality::ok);
    ASSERT_FALSE(handed->words.empty()) << "the engine analysed the word";
    EXPECT_EQ(logged(log, "sentence-practice.analyze.start"), 1);
    EXPECT_EQ(logged(log, "engine.chunk.sent"), 0) << "one word is not followed live";
    // Controller and recorder are both still alive here, unlike in the phrase tests: a finished
    // take has to give up the shared transport by itself.
    EXPECT_TRUE(e2e::spinUntil([&] { return bridge.cache.referenceCount() == 0; }, 10'000));
}

}  // namespace
}  // namespace tarvello::app
