/*
 * Runs LiveTakeController through takes against a fake clock, microphone and engine, and checks
 * its stage, messages, log events and saved result; one further test compares its English and
 * German texts. A test sets switches on the fakes, builds the controller with make(), feeds it PCM
 * chunks and moves the clock by hand, so limits of 8, 20 and 35 seconds are reached on fake time.
 * Results arrive through futures, so spin() follows a step before its effect is checked. A switch
 * such as holdOpen has to be set before the call it is meant to hold up. Chunk sizes rest on 32
 * bytes of PCM per millisecond, and the engine takes frames of 960 bytes.
 */
#include "take_fakes.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "channels/local_messenger.hpp"

#include "engine/capture/capture_writer.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/db/sql_value.hpp"
#include "l10n/localization.hpp"
#include "services/audio/mic_input_status.hpp"
#include "util/core/disk_full.hpp"

namespace tarvello::app {
namespace {

using namespace take_testing;

// Far above the level at which a chunk counts as voiced: a constant sample of 60 is still quiet,
// 61 is voiced.
constexpr qint16 kLoud = 6000;

// Owns the fakes and the controller under test. The fakes are declared before `take`, so they are
// destroyed after it, and the pointers and callbacks handed over in make() stay valid for the
// controller's whole life.
class LiveTakeTest : public ::testing::Test {
  protected:
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    // Shared state of the fake microphone. The FakeMicrophone object itself moves into the
    // controller, so this pointer is how a test still sets its answers, sends chunks and reads its
    // counters.
    std::shared_ptr<FakeMicrophone::Shared> mic = std::make_shared<FakeMicrophone::Shared>();
    FakeEngine engine;
    AudioStage audioStage;
    std::vector<FinishedTake> finished;
    // The finish step unless `store` is set: it keeps the take and answers at once with a capture
    // whose id is the number of takes so far, 1 for the first. make() calls it through `this`, so
    // a replacement takes effect even on a controller that already exists.
    std::function<QFuture<std::optional<Capture>>(const FinishedTake&)> hook =
        [this](const FinishedTake& take) {
            finished.push_back(take);
            Capture saved;
            saved.id = static_cast<std::int64_t>(finished.size());
            return QtFuture::makeReadyFuture(std::optional<Capture>(saved));
        };
    // Errors the controller reports through its engine failure callback, apart from the message it
    // shows for the take.
    std::vector<QString> engineFailures;
    std::unique_ptr<LiveTakeController> take;
    int notifications = 0;
    Subscription listening;

    void SetUp() override { useShortChunks(); }
    // Drops the subscription before the controller it listens to, then spins so that work still
    // queued runs while the fakes are alive. The active model is set through a static call and
    // would otherwise carry over into the next test.
    void TearDown() override {
        listening.reset();
        take.reset();
        spin();
        ModelConfig::setActive(std::nullopt);
    }

    // Set by a test to run the default finish hook over these instead of `hook`.
    std::function<QFuture<std::optional<Capture>>(const FinishedTake&, const QString&)> store;
    std::function<QFuture<std::optional<Capture>>(const Capture&, int)> refine;
    // Set by a test to reach the engine through a link of its own.
    std::function<TakeEngineLink()> engineLink;

    // Builds a controller from the fixture's present settings and subscribes to it. The new
    // controller is constructed before the previous one is destroyed by the assignment to `take`,
    // so tests that loop over cases can call this once per pass. `store`, `refine` and
    // `engineLink` are read here; setting them later has no effect on this controller.
    LiveTakeController& make(SettingsStore* settings = nullptr, std::optional<Script> script = std::nullopt,
                             std::optional<std::int64_t> maxTakeMs = std::nullopt) {
        LiveTakeController::Services services;
        services.clock = &clock;
        services.log = &log;
        services.microphone = std::make_unique<FakeMicrophone>(mic);
        services.engine = engineLink ? engineLink() : engine.link(clock);
        services.maxTakeMs = maxTakeMs;
        services.audioStage = &audioStage;
        services.store = store;
        services.refine = refine;
        LiveTakeController::FinishHook finish;
        // With `store` set, `finish` stays empty, and that makes the controller run its own
        // default finish over `store` and `refine`.
        if (!store) finish = [this](const FinishedTake& t) { return hook(t); };
        take = std::make_unique<LiveTakeController>(
            LiveTakeCopy::published(), std::move(script), settings, std::move(services), finish,
            [this](const QString& error) { engineFailures.push_back(error); });
        listening = take->listen([this] { ++notifications; });
        return *take;
    }
    // Delivers one microphone chunk and lets the controller handle it, so counters and warnings
    // can be checked straight after.
    void feed(const QByteArray& bytes) {
        mic->emitter.chunk(bytes);
        spin();
    }
    // A new controller records a loud 300 ms and stops.
    void recordAShortTake() {
        make();
        (void)take->start();
        spin();
        // Sent without a spin before the stop, so the stop follows directly on the chunk.
        mic->emitter.chunk(constantPcm(300, kLoud));
        (void)take->stop();
        spin();
    }
    void startRecording() {
        (void)take->start();
        spin();
        // A fatal assertion returns from this helper alone; the calling test carries on after it.
        ASSERT_EQ(take->stage(), LiveTakeStage::recording);
    }
};

TEST_F(LiveTakeTest, ADoubleStartOpensTheMicrophoneOnceAndRecords) {
    // Holding the permission answer keeps the first start waiting, so the second call lands in the
    // middle of it.
    mic->holdPermission = true;
    make();
    QFuture<void> first = take->start();
    QFuture<void> second = take->start();
    spin();
    // One question for two starts: the second call joined the start under way instead of asking
    // again.
    ASSERT_EQ(mic->heldPermissions.size(), 1u);
    mic->heldPermissions[0]->addResult(true);
    mic->heldPermissions[0]->finish();
    spin();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(mic->opens, 1);
    EXPECT_EQ(take->stage(), LiveTakeStage::recording);
    EXPECT_FALSE(take->isStarting());
    EXPECT_EQ(engine.acquires, 1);
    spin();
    // The health is held by an app-wide notifier, not by the controller, so it is read from the
    // instance.
    EXPECT_EQ(AppHealthNotifier::instance().value().health, AppHealth::ready);
}

TEST(LiveTakeCopy, TheEnglishCatalogueGivesTheControllersTexts) {
    EXPECT_EQ(LiveTakeCopy::of(*lookupAppLocalizations(AppLocale::fromTag(u"en"))),
              LiveTakeCopy::published());
    // In German a take that cannot be finished or stored reads a whole German sentence (the
    // error's own words go to the log); the other failures keep the place for them.
    const LiveTakeCopy german = LiveTakeCopy::of(*lookupAppLocalizations(AppLocale::fromTag(u"de")));
    EXPECT_EQ(german.finishFailed,
              QStringLiteral("Der Take konnte nicht abgeschlossen werden. Versuch es noch einmal."));
    EXPECT_EQ(german.saveFailed,
              QStringLiteral("Der Take konnte nicht gespeichert werden. Versuch es noch einmal."));
    // These two texts need the %1, since the error's own words are put in its place.
    for (const QString& failure : {german.audioStreamFailed, german.engineStartFailed})
        EXPECT_TRUE(failure.contains(QStringLiteral("%1"))) << failure.toStdString();
    EXPECT_EQ(german.openingEngine, QStringLiteral("Engine-Sitzung wird geöffnet…"));
}

TEST_F(LiveTakeTest, TheDefaultFinishStoresTheTakeInItsModeAndRefinesIt) {
    struct Stored {
        PersistedCaptureContext context;
        QString title;
        int chunks;
    };
    // Records what the default finish passes on, so the mode, title and chunk count can be
    // compared after each take.
    std::vector<Stored> stored;
    std::vector<int> refinedDenoise;
    bool refineFails = false;
    store = [&](const FinishedTake& t, const QString& title) {
        stored.push_back(
            {persistedContextFor(t.workspace, t.script), title, static_cast<int>(t.chunks.size())});
        Capture saved;
        saved.id = 3;
        saved.audioPath = "/takes/3.wav";
        return QtFuture::makeReadyFuture(std::optional<Capture>(saved));
    };
    // Answers with a better title or with a failed future. `refineFails` is captured by reference,
    // so each pass chooses the outcome anew without replacing the lambda.
    refine = [&](const Capture& c, int denoise) {
        refinedDenoise.push_back(denoise);
        if (refineFails)
            return QtFuture::makeExceptionalFuture<std::optional<Capture>>(
                std::make_exception_ptr(std::runtime_error("engine gone")));
        Capture better = c;
        better.title = "Refined";
        return QtFuture::makeReadyFuture(std::optional<Capture>(better));
    };
    struct Case {
        std::optional<Script> script;
        CaptureMode mode;
        QString title;
        bool refineFails;
        std::string savedTitle;
    };
    // No script gives free speech under the general title; a script gives script reading under the
    // script's own title. The second case also fails its refinement, so its saved title is
    // expected to be the empty one from `store`.
    const std::vector<Case> cases{
        {std::nullopt, CaptureMode::freeSpeech, "Free speech", false, "Refined"},
        {Script("bakery", "Une baguette, s'il vous plaît.", "At the bakery"), CaptureMode::scriptReading,
         "At the bakery", true, ""},
    };
    for (const Case& c : cases) {
        stored.clear();
        refineFails = c.refineFails;
        make(nullptr, c.script);
        startRecording();
        feed(constantPcm(300, kLoud));
        (void)take->stop();
        spin();
        ASSERT_EQ(stored.size(), 1u) << c.title.toStdString();
        EXPECT_EQ(stored[0].context.captureMode, c.mode) << c.title.toStdString();
        EXPECT_EQ(stored[0].title, c.title);
        EXPECT_EQ(stored[0].context.l2Code, "fr-FR");
        EXPECT_EQ(take->stage(), LiveTakeStage::result);
        ASSERT_TRUE(take->savedCapture());
        // A refinement that fails leaves the stored take as the result.
        EXPECT_EQ(take->savedCapture()->title, c.savedTitle) << c.title.toStdString();
    }
    // One refinement for each of the two takes, both with a denoise value of 0, and the one that
    // failed was not tried again.
    EXPECT_EQ(refinedDenoise, std::vector<int>({0, 0}));
}

TEST_F(LiveTakeTest, DeniedPermissionLeavesReadyWithTheNotice) {
    mic->permission = false;
    make();
    (void)take->start();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::ready);
    EXPECT_EQ(take->errorMessage(), QString("Microphone access is off"));
    EXPECT_FALSE(take->isStarting());
    // The refusal ends the start before the device is touched.
    EXPECT_EQ(mic->opens, 0);
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::permissionDenied);
}

TEST_F(LiveTakeTest, AMicrophoneThatDoesNotStartIn8sFailsAndIsStoppedWhenItArrivesLate) {
    mic->holdOpen = true;
    make();
    (void)take->start();
    spin();
    // 7900 ms is just inside the 8 second limit; the next 200 ms bring it to 8100 and over.
    advance(clock, 7900);
    EXPECT_NE(take->stage(), LiveTakeStage::failed);
    advance(clock, 200);
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_EQ(take->errorMessage(),
              QString("The microphone didn't start within 8 seconds — it may be in use by another recording. "
                      "Try again, or pick another microphone in Settings → Audio."));
    EXPECT_EQ(micInputStatus().value().status, MicInputStatus::openFailed);
    ASSERT_EQ(mic->heldOpens.size(), 1u);
    // The device opens after the take has already failed. The controller no longer wants the
    // handle but has to stop it, or the microphone would stay open with nobody using it.
    mic->heldOpens[0]->addResult(FakeMicrophone(mic).handle());
    mic->heldOpens[0]->finish();
    spin();
    EXPECT_EQ(mic->stops, 1);
    // The late handle must not bring the failed take back to recording.
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
}

TEST_F(LiveTakeTest, StopDuringStartEndsTheStartSilentlyWithNoAudio) {
    mic->holdPermission = true;
    make();
    (void)take->start();
    spin();
    (void)take->stop();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_EQ(take->errorMessage(), QString("No audio was captured. Check Settings → Audio and try again."));
    // The permission arrives for a start that the stop has overtaken. That start has to notice
    // this after its wait and go no further.
    mic->heldPermissions[0]->addResult(true);
    mic->heldPermissions[0]->finish();
    spin();
    EXPECT_EQ(mic->opens, 0) << "the overtaken start opened the microphone";
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_TRUE(finished.empty());
}

// Seconds of audio in which the voice detection never heard a voice: nothing is scored or
// stored, and the take ends on the no-speech message, ready to record again.
TEST_F(LiveTakeTest, ATakeWithoutAVoiceIsNeitherScoredNorStored) {
    make();
    startRecording();
    // 3200 zero bytes are 100 ms of silence, so 30 chunks make 3 seconds: audio did arrive, which
    // sets this apart from a take with no audio.
    for (int i = 0; i < 30; ++i) feed(QByteArray(3200, '\0'));
    EXPECT_FALSE(take->voiceDetected());
    (void)take->stop();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_EQ(take->errorMessage(), QString("We heard nothing from your microphone"));
    EXPECT_TRUE(finished.empty());
    (void)take->start();
    // With no take pending, start() works directly from the failed stage, without retake().
    spin();
    EXPECT_NE(take->stage(), LiveTakeStage::failed);
}

TEST_F(LiveTakeTest, FramesAreWhole960ByteSlicesAndAudioBeforeTheSessionGoesAsOneBlock) {
    // The engine session is held back while the microphone runs, so audio has to wait inside the
    // controller.
    engine.holdOpen = true;
    make();
    startRecording();
    // Recording has begun, yet the start counts as unfinished until the engine session is open.
    EXPECT_TRUE(take->isStarting());
    for (int i = 0; i < 3; ++i) feed(QByteArray(1000, '\1'));
    EXPECT_EQ(take->fedFrameCount(), 0);
    engine.releaseOpens(clock);
    spin();
    EXPECT_FALSE(take->isStarting());
    // 3000 bytes are three frames of 960 (2880) with 120 left over. Cut chunk by chunk, each 1000
    // bytes would have left a 40-byte tail of its own.
    EXPECT_EQ(take->fedFrameCount(), 3);  // 3000 bytes
    EXPECT_EQ(take->engineRemainderBytes(), 120);
    feed(QByteArray(1000, '\1'));
    // The 120 bytes kept from before join the new 1000: 1120 gives one more frame and leaves 160.
    EXPECT_EQ(take->fedFrameCount(), 4);
    EXPECT_EQ(take->engineRemainderBytes(), 160);
    // The recording keeps the chunks as the microphone delivered them, four here, whatever the
    // frame borders are.
    EXPECT_EQ(take->audioChunks().size(), 4);

    // A fresh session: 1000 bytes are one frame and a 40-byte tail.
    (void)take->cancel();
    spin();
    engine.holdOpen = false;
    take->retake();
    startRecording();
    feed(QByteArray(1000, '\1'));
    // The tail of 160 bytes from the cancelled take is gone; with it, the remainder would be 200
    // instead of 40.
    EXPECT_EQ(take->fedFrameCount(), 1);
    EXPECT_EQ(take->engineRemainderBytes(), 40);
}

TEST_F(LiveTakeTest, AnEngineOpenPast20sFailsTheTakeAndIsNeverAdopted) {
    engine.holdOpen = true;
    make();
    startRecording();
    // Just past the 20 second limit for opening the engine, while the microphone is already
    // recording.
    advance(clock, 20'100, 100);
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    ASSERT_TRUE(take->errorMessage());
    EXPECT_TRUE(take->errorMessage()->startsWith("Engine failed to start: "))
        << take->errorMessage()->toStdString();
    ASSERT_EQ(engineFailures.size(), 1u);
    // The transport taken for the start is given back on failure, even though the open call is
    // still unanswered.
    EXPECT_EQ(engine.releases, 1);
    // The held session opens only now. It belongs to no take any more, so it is closed, and the
    // log event shows that.
    engine.releaseOpens(clock);
    spin();
    EXPECT_TRUE(events(log).contains("engine.openStream.late-closed"));

    // The next take opens a session of its own.
    engine.holdOpen = false;
    take->retake();
    startRecording();
    spin();
    EXPECT_FALSE(take->isStarting());
    EXPECT_EQ(engine.opens, 2);
}

TEST_F(LiveTakeTest, FlushesThatNeverAnswerFallBackAfter8sPausedAnd35sStopped) {
    // The engine opens but leaves flushes unanswered, so pause and stop can move on only by their
    // time limits.
    engine.holdAnswers = true;
    make();
    startRecording();
    feed(constantPcm(1500, kLoud));
    (void)take->pause();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::paused);
    EXPECT_TRUE(take->isPausing());
    // 8100 ms passes the 8 second limit of a pause; the take then stays usable and can be resumed.
    advance(clock, 8100, 100);
    EXPECT_FALSE(take->isPausing());
    EXPECT_TRUE(events(log).contains("pause.flush.failed"));

    (void)take->resume();
    spin();
    ASSERT_EQ(take->stage(), LiveTakeStage::recording);
    feed(constantPcm(1500, kLoud));
    (void)take->stop();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::analyzing);
    // 34 seconds are still inside the 35 second limit of a stop, so nothing may be finished yet.
    // The following 1500 ms make 35.5 seconds.
    advance(clock, 34'000, 500);
    EXPECT_TRUE(finished.empty());
    advance(clock, 1500, 100);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(events(log).contains("capture.finish.flush-timeout"));
    // One chunk from before the pause and one from after it: the missing flush answers cost no
    // recorded audio.
    EXPECT_EQ(finished[0].chunks.size(), 2);
    EXPECT_EQ(take->stage(), LiveTakeStage::result);
}

TEST_F(LiveTakeTest, AThrowingFinishHookFailsAndRetryFinishSavesTheSameTake) {
    int calls = 0;
    hook = [&](const FinishedTake& t) -> QFuture<std::optional<Capture>> {
        // Thrown from the hook itself rather than returned as a failed future, so the controller
        // has to catch it around the call.
        if (++calls == 1) throw std::runtime_error("disk full");
        finished.push_back(t);
        Capture saved;
        saved.id = 7;
        return QtFuture::makeReadyFuture(std::optional<Capture>(saved));
    };
    make();
    startRecording();
    feed(constantPcm(300, kLoud));
    (void)take->stop();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_EQ(take->errorMessage(), QString("Could not finish the take. Please try again."));
    EXPECT_TRUE(events(log).contains("capture.finish.failed"));
    EXPECT_TRUE(take->canRetryFinish());
    EXPECT_EQ(take->audioChunks().size(), 1);
    (void)take->start();  // a pending take blocks a fresh start
    spin();
    // Still the one open from the first take. A fresh start here would replace audio that has not
    // been saved yet.
    EXPECT_EQ(mic->opens, 1);

    (void)take->retryFinish();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::result);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].chunks.size(), 1);
    EXPECT_EQ(take->savedCapture()->id, 7);
    // After a successful save nothing is held for a retry, and the audio kept for it is let go.
    EXPECT_FALSE(take->pendingTake());
    EXPECT_TRUE(take->audioChunks().isEmpty());
}

// A full disk is named as one, with what to do, whether the WAV found no room or the database
// answered that it is full; the take stays for Retry once there is space.
TEST_F(LiveTakeTest, AFullDiskIsNamedAsOneAndTheTakeWaitsForRetry) {
    const struct {
        const char* what;
        std::exception_ptr failure;
    } cases[] = {
        {"no room for the WAV",
         std::make_exception_ptr(DiskFullError("No room for /c/1.wav (0 bytes free)"))},
        {"the database is full",
         std::make_exception_ptr(SqliteError(SQLITE_FULL, "database or disk is full"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each failure comes back inside the future, unlike a throw from the hook, and must lead
        // to the same disk message.
        hook = [&c](const FinishedTake&) { return failedFuture<std::optional<Capture>>(c.failure); };
        recordAShortTake();
        EXPECT_EQ(take->stage(), LiveTakeStage::failed);
        EXPECT_EQ(
            take->errorMessage(),
            QString("Your disk is full, so this take could not be saved: free some space, then try again."));
        EXPECT_TRUE(take->canRetryFinish());
    }
    EXPECT_EQ(LiveTakeCopy::of(*lookupAppLocalizations(AppLocale::fromTag(u"de"))).diskFull,
              QStringLiteral("Dein Datenträger ist voll, daher konnte dieser Take nicht gespeichert werden: "
                             "Schaffe etwas Platz und versuch es dann noch einmal."));
}

TEST_F(LiveTakeTest, AStreamFailureKeepsTheRecordingForRetry) {
    make();
    startRecording();
    feed(constantPcm(600, kLoud));
    // The stream breaks in the middle of a recording, without any stop() from the user.
    mic->emitter.error("device unplugged");
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_EQ(take->errorMessage(), QString("Audio stream failed: device unplugged"));
    ASSERT_TRUE(take->canRetryFinish()) << "the captured audio was discarded";
    (void)take->retryFinish();
    spin();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].chunks.size(), 1);
    // 600 ms at 32 bytes each are 19200 bytes, so the chunk is complete as well as present.
    EXPECT_EQ(finished[0].chunks[0].size(), 600 * 32);
    EXPECT_EQ(take->stage(), LiveTakeStage::result);
}

TEST_F(LiveTakeTest, NoDataFiresOnceAndTheFirstChunkClearsIt) {
    make();
    startRecording();
    // The warning is due after 5 seconds without a chunk. Running on to 7 seconds shows that it is
    // raised once and not repeated.
    advance(clock, 7000, 100);
    EXPECT_EQ(events(log).count("mic.no-data"), 1);
    ASSERT_TRUE(take->micWarning());
    EXPECT_EQ(take->micWarning()->kind, TakeMicWarningKind::noFrames);
    // The duration is the 5000 ms at which the warning was raised; it does not grow with the 7000
    // that have passed.
    EXPECT_EQ(take->micWarning()->durationMs, 5000);
    // Silent samples are enough here, because this warning is about missing data and not about
    // loudness.
    feed(constantPcm(30, 0));
    EXPECT_FALSE(take->micWarning());
    EXPECT_TRUE(events(log).contains("mic.silence.recovered"));
}

TEST_F(LiveTakeTest, AChunkIsVoicedOnlyAboveTheThreshold) {
    struct Case {
        qint16 sample;
        bool voiced;
    };
    // The two samples on either side of the limit: the comparison is strict, so 60 itself is not
    // voiced.
    for (const Case& c : {Case{60, false}, Case{61, true}}) {
        make();
        startRecording();
        feed(constantPcm(30, c.sample));
        EXPECT_EQ(take->voiceDetected(), c.voiced) << c.sample;
        EXPECT_EQ(events(log).contains("mic.voice-detected"), c.voiced) << c.sample;
        log.resetOrigin("next");
    }
}

TEST_F(LiveTakeTest, QuietChunksRaiseLowSpeechWhichOnlyAVoicedChunkClears) {
    make();
    startRecording();
    // 70 chunks of 100 ms are 7 seconds of quiet, past the 6 seconds needed. The clock moves along
    // with the audio, so the warning for missing frames does not step in.
    for (int i = 0; i < 70; ++i) {
        feed(constantPcm(100, 10));
        advance(clock, 100, 100);
    }
    ASSERT_TRUE(take->micWarning());
    EXPECT_EQ(take->micWarning()->kind, TakeMicWarningKind::lowSpeechLevel);
    EXPECT_GE(take->micWarning()->durationMs, 6000);
    // Another quiet chunk leaves this warning up, whereas a missing-frames warning would go with
    // any data.
    feed(constantPcm(100, 10));
    EXPECT_TRUE(take->micWarning());
    feed(constantPcm(100, kLoud));
    EXPECT_FALSE(take->micWarning());
}

TEST_F(LiveTakeTest, QuietTimeIsRecordedTimeSoAPauseIsNotSilence) {
    make();
    startRecording();
    feed(constantPcm(100, kLoud));
    // 1 second of quiet here and 2 seconds after the pause are 3 in all, under the 6 second limit.
    // Counting the minute of pause as well would go far over it.
    for (int i = 0; i < 10; ++i) {
        feed(constantPcm(100, 10));
        advance(clock, 100, 100);
    }
    (void)take->pause();
    spin();
    advance(clock, 60'000, 1000);  // a long pause on the wall clock
    (void)take->resume();
    spin();
    ASSERT_EQ(take->stage(), LiveTakeStage::recording);
    for (int i = 0; i < 20; ++i) {
        feed(constantPcm(100, 10));
        advance(clock, 100, 100);
    }
    EXPECT_FALSE(take->micWarning()) << "the pause was counted as quiet time";
    // About 3 seconds were recorded; the 60 seconds of pause do not count towards the length
    // either.
    EXPECT_LT(take->elapsedMs(), 4000);
}

TEST_F(LiveTakeTest, TheMaximumLengthStopsTheTakeOnce) {
    engine.holdAnswers = true;  // the stop stays in its flush while the tick goes on
    make(nullptr, std::nullopt, 2000);
    startRecording();
    // 3 seconds of audio against a limit of 2. The last second keeps coming while the stop waits
    // for its flush, so a limit checked without regard to the running stop would fire again.
    for (int i = 0; i < 30; ++i) {
        feed(constantPcm(100, kLoud));
        advance(clock, 100, 100);
    }
    EXPECT_EQ(events(log).count("capture.max-take.auto-stop"), 1);
    EXPECT_EQ(take->stage(), LiveTakeStage::analyzing);
}

TEST_F(LiveTakeTest, AListingThatCannotJudgeKeepsTheChosenMicrophone) {
    TestSettings settings;
    testing_support::await(settings.store->setMicDevice(QString("usb-7"), QString("Desk mic")));
    struct Case {
        const char* name;
        // No value stands for a listing that failed, an empty list for one that found no devices.
        // Neither proves that the chosen microphone is gone.
        std::optional<QList<AudioInputDevice>> devices;
    };
    const std::vector<Case> cases{{"failed listing", std::nullopt},
                                  {"empty listing", QList<AudioInputDevice>{}}};
    for (const Case& c : cases) {
        mic->devices = c.devices;
        mic->opened.clear();
        make(settings.store.get());
        startRecording();
        ASSERT_EQ(mic->opened.size(), 1u) << c.name;
        ASSERT_TRUE(mic->opened[0]) << c.name;
        EXPECT_EQ(mic->opened[0]->id, "usb-7") << c.name;
        // The stored choice has to survive too, or the next take would lose the microphone after
        // one bad listing.
        EXPECT_EQ(settings.store->micDeviceId.value(), QString("usb-7")) << c.name;
        EXPECT_EQ(settings.store->micDeviceName.value(), QString("Desk mic")) << c.name;
    }
    // A listing without the device does clear it.
    mic->devices = QList<AudioInputDevice>{{"builtin", "Built-in"}};
    mic->opened.clear();
    make(settings.store.get());
    startRecording();
    // No particular device is asked for, and the stored choice is removed, since a listing with
    // other devices in it can be believed.
    EXPECT_FALSE(mic->opened[0]);
    EXPECT_EQ(settings.store->micDeviceId.value(), std::nullopt);
}

// Whether a player may start now (it is then stopped again so the next look starts afresh).
bool playerMayStart(AudioStage& stage) {
    // The address of this static serves as the player's identity towards the stage; its value is
    // not used.
    static int owner;
    QFuture<bool> took = stage.take(&owner, [] { return QtFuture::makeReadyFuture(); });
    spin();
    // isFinished() comes first because result() on an unfinished future would block the test. A
    // request still waiting therefore counts as a no.
    const bool may = took.isFinished() && took.result();
    stage.release(&owner);
    return may;
}

TEST_F(LiveTakeTest, APlayerIsStoppedByTheTakeAndNoneStartsWhileTheMicrophoneIsOpen) {
    using Ending = std::function<void(LiveTakeController&)>;
    // Three ways for a take to end. Each one has to give the stage back, or no player could start
    // afterwards.
    const std::vector<std::pair<const char*, Ending>> endings{
        {"stop", [](LiveTakeController& t) { (void)t.stop(); }},
        {"abandon", [](LiveTakeController& t) { (void)t.abandon(); }},
        {"dispose", [](LiveTakeController& t) { t.dispose(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        make();
        // A review plays when Record is pressed: it stops.
        static int review;
        int reviewStops = 0;
        ASSERT_TRUE(audioStage
                        .take(&review,
                              [&] {
                                  ++reviewStops;
                                  return QtFuture::makeReadyFuture();
                              })
                        .result());
        startRecording();
        // Pressing Record ran the review's stop callback exactly once.
        EXPECT_EQ(reviewStops, 1);
        EXPECT_FALSE(playerMayStart(audioStage));
        // The paused take's preview may play; resuming closes the stage again.
        (void)take->pause();
        spin();
        ASSERT_EQ(take->stage(), LiveTakeStage::paused);
        EXPECT_TRUE(playerMayStart(audioStage));
        (void)take->resume();
        spin();
        ASSERT_EQ(take->stage(), LiveTakeStage::recording);
        EXPECT_FALSE(playerMayStart(audioStage));
        end(*take);
        spin();
        // Longer than the 35 seconds a stop may wait for its flush, so a pending ending is over as
        // well.
        advance(clock, 40'000, 500);
        EXPECT_TRUE(playerMayStart(audioStage));
        listening.reset();
        take.reset();
    }
    // A microphone that never starts gives the stage back with its failure.
    mic->holdOpen = true;
    make();
    (void)take->start();
    spin();
    // The stage is already closed while the microphone is still being opened, not just once it
    // records.
    EXPECT_FALSE(playerMayStart(audioStage));
    advance(clock, 9000, 500);
    EXPECT_EQ(take->stage(), LiveTakeStage::failed);
    EXPECT_TRUE(playerMayStart(audioStage));
}

TEST_F(LiveTakeTest, DisposingDuringAWaitChangesNothing) {
    mic->holdPermission = true;
    make();
    (void)take->start();
    spin();
    const int before = notifications;
    // dispose() comes while the start waits for permission, so the answer below reaches a
    // controller that has ended.
    take->dispose();
    mic->heldPermissions[0]->addResult(true);
    mic->heldPermissions[0]->finish();
    spin();
    // Also lets timers left from the start come due; they must neither notify nor change the
    // stage.
    advance(clock, 6000, 500);
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(mic->opens, 0);
    EXPECT_EQ(take->stage(), LiveTakeStage::ready);
}

// The App lets the process's transport cache go as its event loop ends; the window's screens,
// and the take they hold, are torn down after it.
TEST_F(LiveTakeTest, ATakeEndedAfterItsTransportCacheIsGoneTouchesNoCache) {
    AppHealthNotifier health;
    auto cache = std::make_unique<TransportCache>(
        [this] { return std::static_pointer_cast<StreamTransport>(engine.transport); }, engine.state, health,
        clock);
    channels::LocalMessengerPair channels;
    SidecarClient client(channels.app(), *cache, engine.state, clock);
    const TakeEngineLink link = TakeEngineLink::of(*cache, client);
    // Acquire and release go through the real cache, which is what this test is about, while the
    // stream and the analyzer stay fake.
    engineLink = [&] {
        TakeEngineLink real = link;
        const TakeEngineLink fake = engine.link(clock);
        real.openStream = fake.openStream;
        real.analyzer = fake.analyzer;
        return real;
    };
    make();
    startRecording();
    feed(constantPcm(300, kLoud));
    ASSERT_EQ(cache->referenceCount(), 1);

    // The cache goes first while the take still holds its one reference, so disposing has to
    // release a transport whose cache no longer exists.
    cache.reset();
    take->dispose();
    spin();
    // The one owner left is the fake engine itself.
    EXPECT_EQ(engine.transport.use_count(), 1) << "the take let its transport go";
    // The link outlives the cache and knows it: acquiring throws, since there is nothing to hand
    // out, while releasing completes quietly so that teardown can go on.
    EXPECT_THROW(link.acquire(), StateError);
    EXPECT_TRUE(link.release(engine.transport).isFinished());
}

TEST_F(LiveTakeTest, AbandonWhileTheEngineOpensReturnsToReadyAndTheNextTakeRecords) {
    engine.holdOpen = true;
    make();
    startRecording();
    feed(constantPcm(300, kLoud));
    (void)take->abandon();
    spin();
    EXPECT_EQ(take->stage(), LiveTakeStage::ready);
    EXPECT_FALSE(take->isStopping());
    EXPECT_TRUE(take->audioChunks().isEmpty());
    engine.releaseOpens(clock);  // the late session belongs to an older generation
    spin();
    engine.holdOpen = false;
    startRecording();
    feed(QByteArray(1920, '\1'));
    EXPECT_FALSE(take->isStarting());
    // 1920 bytes are exactly two frames. Had the abandoned 300 ms been kept, its 9600 bytes would
    // have added ten more.
    EXPECT_EQ(take->fedFrameCount(), 2);
    (void)take->stop();
    spin();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].chunks.size(), 1);
}

}  // namespace
}  // namespace tarvello::app
