/*
 * Runs a capture session and a real take controller against a fake clock, microphone and engine,
 * and checks what the learner would see and what the session hands on. The fixture fills the
 * session's services with lambdas that write each call into a container or counter, so a test
 * presses a control, lets the event loop run with spin(), then compares those records with the
 * session's stage and texts. Promises kept by the fixture let a test hold a store, an analysis or
 * the warm-up gate open and answer it at a chosen moment. Time passes on the fake clock alone,
 * while uploads read real files and are therefore awaited with real waits.
 */
#include "screens/capture/logic/capture_session.hpp"

#include "l10n/localization.hpp"

#include "take_fakes.hpp"

#include "screens/home/nav_items.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/db/sql_value.hpp"
#include "util/core/disk_full.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {
namespace {

using namespace take_testing;

// The lambdas built in make() capture `this` and read the switches at call time, so holdPersist,
// persistFailure, failOpenings, analysis and holdAnalysis may be changed while a session lives.
// engineReady is the exception: it is copied, so it has to be set before make().
class CaptureSessionTest : public ::testing::Test {
  protected:
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    // Shared with the FakeMicrophone that the controller owns, so a test can still push audio
    // through the emitter and count the opens after the microphone itself was moved away.
    std::shared_ptr<FakeMicrophone::Shared> mic = std::make_shared<FakeMicrophone::Shared>();
    FakeEngine engine;
    TestSettings settings;
    QTemporaryDir files;

    // What one call of the persist service received. The records also number the captures: an id
    // is the size of `stored` after the push, so the first take of a test is capture 1.
    struct Stored {
        QList<QByteArray> chunks;
        PersistedCaptureContext context;
        QString title;
    };
    std::vector<Stored> stored;
    bool holdPersist = false;
    // Stores left unanswered while holdPersist is set; the test completes them itself to choose
    // when a take counts as saved.
    std::vector<std::shared_ptr<QPromise<std::optional<Capture>>>> heldPersists;
    std::exception_ptr persistFailure;  // the next store fails with it
    std::vector<CaptureCompletionReport> reports;
    std::vector<std::int64_t> opened;
    // How many of the next openTakeDetail calls throw; each failure takes one off, so a value of 1
    // lets the retry succeed.
    int failOpenings = 0;
    std::vector<AnalyzeOptions> analyses;
    std::vector<QString> previews, deletedPreviews;
    int diagnostics = 0;
    // The capture id handed to refinement and the predicate that says whether it should wait. The
    // predicate is kept, not called, so that a test can ask it again as the session's state
    // changes.
    std::vector<std::pair<std::int64_t, std::function<bool()>>> refined;
    // The answer of the one-shot analysis; without a value the analysis fails with "engine down".
    std::optional<AnalyzeResponse> analysis = AnalyzeResponse{};
    bool holdAnalysis = false;
    std::vector<std::shared_ptr<QPromise<AnalyzeResponse>>> heldAnalyses;
    std::function<bool()> engineReady = [] { return true; };
    // The warm-up gate: each call is held until the test answers it.
    std::vector<std::shared_ptr<QPromise<bool>>> gates;
    std::vector<CaptureExerciseRecord> exercises;
    // Declared last so that it is destroyed first: the session and its controller hold pointers to
    // the clock, log and settings above.
    std::unique_ptr<CaptureSession> session;

    void SetUp() override { useShortChunks(); }
    void TearDown() override {
        // The session goes while the fakes still stand, and the spin lets completions already
        // queued run out before the fixture's members are destroyed. The model configuration is
        // cleared last because it is static state that would outlive the test.
        session.reset();
        spin();
        ModelConfig::setActive(std::nullopt);
    }

    // Builds a session over the fakes and replaces the previous one. The new session is
    // constructed before the old one is destroyed, so tests that need the old one gone first, with
    // its completions run, call session.reset() and spin() themselves.
    CaptureSession& make(CaptureScreenMode mode = CaptureScreenMode::freeSpeech,
                         std::optional<Script> script = std::nullopt) {
        CaptureServices services;
        services.clock = &clock;
        services.log = &log;
        services.settings = settings.store.get();
        services.persist = [this](const QList<QByteArray>& chunks, const PersistedCaptureContext& context,
                                  std::int64_t, const StitchedResult&, const QDateTime&,
                                  const QString& title) {
            // Recorded before the outcome is chosen, so held and failing stores count as attempts
            // too; the disk-full test waits on this size to know that the store was reached.
            stored.push_back({chunks, context, title});
            Capture capture;
            capture.id = static_cast<std::int64_t>(stored.size());
            capture.title = title.toStdString();
            capture.audioPath = files.filePath("take.wav").toStdString();
            auto p = std::make_shared<QPromise<std::optional<Capture>>>();
            p->start();
            // A held store wins over a pending failure. The exchange empties persistFailure as it
            // is used, so one setting fails one store and the next succeeds.
            if (holdPersist) {
                heldPersists.push_back(p);
            } else if (const std::exception_ptr failure = std::exchange(persistFailure, nullptr)) {
                p->setException(failure);
                p->finish();
            } else {
                p->addResult(std::optional<Capture>(capture));
                p->finish();
            }
            return p->future();
        };
        services.reportCompletion = [this](const CaptureCompletionReport& r) { reports.push_back(r); };
        services.engineReady = engineReady;
        services.awaitWarmup = [this] {
            auto p = std::make_shared<QPromise<bool>>();
            p->start();
            gates.push_back(p);
            return p->future();
        };
        services.recordExercise = [this](const CaptureExerciseRecord& r) { exercises.push_back(r); };
        services.openTakeDetail = [this](const Capture& c) {
            // Throws straight from the call instead of failing a future, which is how a routing
            // failure reaches the finish hook after the take has already been stored.
            if (failOpenings > 0) {
                --failOpenings;
                throw std::runtime_error("no route");
            }
            opened.push_back(*c.id);
        };
        services.writePreviewWav = [this](const QList<QByteArray>& chunks) {
            // The name is built before the push, so the first preview is numbered 0. No file is
            // written; the tests compare paths.
            previews.push_back(files.filePath(QString("_preview-%1.wav").arg(previews.size())));
            EXPECT_FALSE(chunks.isEmpty());
            return QtFuture::makeReadyFuture(previews.back());
        };
        services.deletePreviewWav = [this](const QString& path) { deletedPreviews.push_back(path); };
        services.refine = [this](const Capture& c, std::optional<int>, std::function<bool()> deferWhile) {
            refined.emplace_back(*c.id, std::move(deferWhile));
        };
        services.openDiagnostic = [this](const QString&, const StitchedResult&) {
            ++diagnostics;
            return QtFuture::makeReadyFuture(true);
        };
        services.analyze = [this](const QString&, const AnalyzeOptions& options) {
            // The options are noted before the answer, so an analysis that is held or fails still
            // shows that the engine was asked.
            analyses.push_back(options);
            if (holdAnalysis) {
                auto p = std::make_shared<QPromise<AnalyzeResponse>>();
                p->start();
                heldAnalyses.push_back(p);
                return p->future();
            }
            if (!analysis)
                return QtFuture::makeExceptionalFuture<AnalyzeResponse>(
                    std::make_exception_ptr(std::runtime_error("engine down")));
            return QtFuture::makeReadyFuture(*analysis);
        };
        // The session makes its controller through this factory, which passes on the session's own
        // finish hook and engine-failure callback. The controller's store, refine and client
        // services stay unset, so whatever is stored or refined in these tests went through the
        // session's services above.
        session = std::make_unique<CaptureSession>(
            mode, std::move(script), std::move(services),
            [this](LiveTakeController::FinishHook finish, LiveTakeController::EngineFailure failure) {
                LiveTakeController::Services s;
                s.clock = &clock;
                s.log = &log;
                s.microphone = std::make_unique<FakeMicrophone>(mic);
                s.engine = engine.link(clock);
                return std::make_unique<LiveTakeController>(LiveTakeCopy::published(), std::nullopt,
                                                            settings.store.get(), std::move(s),
                                                            std::move(finish), std::move(failure));
            });
        return *session;
    }
    // Waits until the setting is written, since the next count-in reads its length from the store.
    void setCountIn(double seconds) { testing_support::await(settings.store->setCountInSeconds(seconds)); }
    // Brings a session from ready to recording and feeds it `ms` of sound. A count-in of 0 avoids
    // moving the clock. The default 600 ms is 19,200 bytes at 32 bytes a millisecond, or 20 whole
    // frames of 960. A failed ASSERT here leaves this helper but not the calling test.
    void record(int ms = 600) {
        setCountIn(0);
        session->beginCountIn();
        spin();
        ASSERT_EQ(session->stage(), CaptureStage::recording);
        mic->emitter.chunk(constantPcm(ms, 6000));
        spin();
    }
    // The rate goes into the header alone: the samples are sized for 16 kHz whatever it says. A
    // file of 200 ms holds 6,400 bytes, so a header of 44,100 makes a file to be refused for its
    // format, not one that truly lasts 200 ms.
    QString writeWav(const QString& name, int rate, int ms) {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray pcm = constantPcm(ms, 3000);
        file.write(wavHeader(static_cast<std::uint32_t>(pcm.size()), static_cast<std::uint32_t>(rate)) + pcm);
        return path;
    }
};

// The number in the text counts steps, not seconds: 1.5 s is shown as 3, 2, 1, each lasting 500
// ms. The first line is read at once, two advances give the next two, and the third reaches 1,500
// ms and starts the take.
TEST_F(CaptureSessionTest, TheCountInLastsThreeStepsAndOnlyItTakesEscape) {
    make();
    session->escapeShortcut();  // ready: nothing
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    setCountIn(1.5);
    session->beginCountIn();
    ASSERT_EQ(session->stage(), CaptureStage::countIn);
    QStringList lines{session->countIn()->bottomLine()};
    for (int i = 0; i < 2; ++i) {
        advance(clock, 500, 500);
        lines << session->countIn()->bottomLine();
    }
    EXPECT_EQ(lines,
              QStringList({"Recording starts in 3s · Esc to cancel", "Recording starts in 2s · Esc to cancel",
                           "Recording starts in 1s · Esc to cancel"}));
    advance(clock, 500, 500);
    EXPECT_EQ(session->stage(), CaptureStage::recording);
    EXPECT_EQ(events(log).count("countin.complete"), 1);
    EXPECT_EQ(mic->opens, 1);

    // Escape while recording does nothing; during a count-in it cancels.
    session->escapeShortcut();
    EXPECT_EQ(session->stage(), CaptureStage::recording);
    (void)session->abandonTake();
    // The abandoned take has to be over before the next count-in, because the session refuses to
    // begin one while an earlier take is still ending.
    spin();
    session->beginCountIn();
    session->escapeShortcut();
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    // Runs 500 ms past the full length of the cancelled count-in; a timer left behind would open
    // the microphone a second time.
    advance(clock, 2000, 500);
    EXPECT_EQ(mic->opens, 1);
}

// With no length there is no count-in stage to pass through: the skip is logged and the take is
// recording once the event loop has run.
TEST_F(CaptureSessionTest, ACountInOfZeroStartsAtOnce) {
    make();
    setCountIn(0);
    session->beginCountIn();
    spin();
    EXPECT_TRUE(events(log).contains("countin.skipped"));
    EXPECT_EQ(session->stage(), CaptureStage::recording);
}

// The listener is told of changes and not of the value it starts from, so the whole take yields
// true, then false. A pause adds no entry because suppression stays on through it.
TEST_F(CaptureSessionTest, NavigationIsSuppressedOnlyWhileRecordingOrPaused) {
    make();
    std::vector<bool> seen;
    Subscription s = session->navigationSuppression().listen([&](const bool& v) { seen.push_back(v); });
    record();
    (void)session->pauseRecording();
    spin();
    EXPECT_TRUE(session->navigationSuppressed());
    (void)session->stopAndAnalyze();
    spin();
    EXPECT_FALSE(session->navigationSuppressed());
    EXPECT_EQ(seen, std::vector<bool>({true, false}));
}

TEST_F(CaptureSessionTest, TheShellNavigationIsHeldFromRecordingUntilTheTakeEndsOrTheScreenGoes) {
    ShellNavSuppression& shell = ShellNavSuppression::instance();
    // The shell's suppression is one object for the process, so holds left by another test are
    // dropped before counting.
    shell.reset();
    make();
    record();
    EXPECT_EQ(shell.count(), 1);
    (void)session->pauseRecording();
    spin();
    EXPECT_EQ(shell.count(), 1) << "one hold for the whole take";
    (void)session->stopAndAnalyze();
    spin();
    EXPECT_EQ(shell.count(), 0);
    session->backToReady();
    spin();
    // A screen that goes mid-take gives its hold back.
    record();
    EXPECT_EQ(shell.count(), 1);
    // Checked without a spin: the hold must be given back while the session is being destroyed, as
    // nothing of it is left afterwards to do so.
    session.reset();
    EXPECT_EQ(shell.count(), 0);
}

// Walks the three ways the gate can end: true starts the count-in, while false and a failed future
// both lead back to ready with nothing opened. Until then neither the engine nor the microphone
// may be touched.
TEST_F(CaptureSessionTest, ACaptureWaitsBehindTheWarmUpGateWhileTheEngineIsCold) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // none: the gate fails
        CaptureStage after;
    };
    for (const Case& c :
         {Case{"let through", true, CaptureStage::countIn}, Case{"backed out", false, CaptureStage::ready},
          Case{"gate failed", std::nullopt, CaptureStage::ready}}) {
        SCOPED_TRACE(c.name);
        engineReady = [] { return false; };
        gates.clear();
        make();
        setCountIn(1.5);
        session->beginCountIn();
        spin();
        ASSERT_EQ(gates.size(), 1u);
        EXPECT_TRUE(events(log).contains("engine.warmup.blocking-sheet-shown"));
        EXPECT_EQ(session->stage(), CaptureStage::ready) << "nothing counts in before the gate answers";
        EXPECT_TRUE(session->awaitingWarmup());
        EXPECT_EQ(engine.opens, 0);
        EXPECT_EQ(mic->opens, 0);
        // The first press is still waiting for its answer; a second one must neither show the gate
        // again nor queue another count-in.
        session->beginCountIn();
        spin();
        EXPECT_EQ(gates.size(), 1u) << "a second press while waiting asks the gate once";
        if (c.answer) {
            gates[0]->addResult(*c.answer);
        } else {
            gates[0]->setException(std::make_exception_ptr(std::runtime_error("blocker gone")));
        }
        gates[0]->finish();
        spin();
        EXPECT_FALSE(session->awaitingWarmup());
        EXPECT_EQ(session->stage(), c.after);
        if (c.after == CaptureStage::countIn) {
            advance(clock, 1500, 500);
            EXPECT_EQ(session->stage(), CaptureStage::recording);
        }
        session.reset();
        spin();
        // The fakes outlive each case and the one let through opens both, so their counters go
        // back to 0 for the next case's checks.
        engine.opens = 0;
        mic->opens = 0;
    }
}

// The count-in is 0 here so that a late answer would show at once: had the disposed session acted
// on it, the skip would be logged and the microphone opened.
TEST_F(CaptureSessionTest, AScreenLeftWhileTheGateWaitsStartsNothing) {
    engineReady = [] { return false; };
    make();
    setCountIn(0);
    session->beginCountIn();
    spin();
    ASSERT_EQ(gates.size(), 1u);
    session->dispose();
    gates[0]->addResult(true);
    gates[0]->finish();
    spin();
    EXPECT_EQ(mic->opens, 0);
    EXPECT_FALSE(events(log).contains("countin.skipped"));
}

TEST_F(CaptureSessionTest, AWarmEngineCountsInWithoutAWarmUpOrAWarmingShell) {
    struct Case {
        bool warm;
        bool kicked;
        bool warming;
    };
    // The warm case must come first. The log is not emptied between cases, so the cold case's
    // kicked event would otherwise make the warm case's check for its absence fail.
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}}) {
        SCOPED_TRACE(c.warm ? "warm" : "cold");
        engineReady = [warm = c.warm] { return warm; };
        engine.transport->running = c.warm;
        // The health notifier is shared by the process; starting from ready means that a warming
        // value seen by the listener was published during this case's count-in.
        AppHealthNotifier::instance().setNow(readyAppHealth());
        bool warmingSeen = false;
        Subscription watch = AppHealthNotifier::instance().listen([&](const AppHealthValue& v) {
            warmingSeen = warmingSeen || (v && v->health == AppHealth::warming);
        });
        make();
        setCountIn(1.5);
        gates.clear();
        session->beginCountIn();
        spin();
        // The cold case gets true from the gate and then goes on like the warm one, so the checks
        // on stage, engine opening and recording hold for both.
        EXPECT_EQ(gates.size(), c.warm ? 0u : 1u) << "only a cold engine holds the take at the gate";
        if (!gates.empty()) {
            gates[0]->addResult(true);
            gates[0]->finish();
            spin();
        }
        ASSERT_EQ(session->stage(), CaptureStage::countIn);
        EXPECT_EQ(events(log).contains("engine.warmup.kicked-from-countin"), c.kicked);
        EXPECT_EQ(warmingSeen, c.warming);
        EXPECT_EQ(engine.opens, 1) << "the take's session opens during the count-in either way";
        advance(clock, 1500, 500);
        EXPECT_EQ(session->stage(), CaptureStage::recording);
        session.reset();
        spin();
        engine.opens = 0;
    }
}

// Opens one session per outcome and counts the exercise records left behind. A take that reached
// recording leaves one, completed or abandoned; a count-in cancelled before recording leaves none.
// Only the stored take names a source capture.
TEST_F(CaptureSessionTest, EveryTakeLeavesOneExerciseSessionOfItsOutcome) {
    enum class End { stored, abandoned, leftRecording, cancelledCountIn };
    struct Case {
        const char* name;
        End end;
        std::optional<ExerciseSessionStatus> status;  // none: no session at all
    };
    for (const Case& c : {Case{"stored", End::stored, ExerciseSessionStatus::completed},
                          Case{"abandoned", End::abandoned, ExerciseSessionStatus::abandoned},
                          Case{"left while recording", End::leftRecording, ExerciseSessionStatus::abandoned},
                          Case{"count-in cancelled", End::cancelledCountIn, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        exercises.clear();
        make();
        if (c.end == End::cancelledCountIn) {
            setCountIn(1.5);
            session->beginCountIn();
            spin();
            session->cancelCountIn();
        } else {
            record();
        }
        if (c.end == End::stored) (void)session->stopAndAnalyze();
        if (c.end == End::abandoned) (void)session->abandonTake();
        // Leaving is the destruction of the session itself, with no abandon call before it, so the
        // record has to be written on the way out.
        if (c.end == End::leftRecording) session.reset();
        spin();
        if (!c.status) {
            EXPECT_TRUE(exercises.empty());
        } else {
            ASSERT_EQ(exercises.size(), 1u);
            EXPECT_EQ(exercises[0].status, *c.status);
            EXPECT_TRUE(exercises[0].startedAt.isValid());
            EXPECT_EQ(exercises[0].workspace, LauncherWorkspace::fromSettings(settings.store.get()));
            if (c.end == End::stored) {
                ASSERT_FALSE(stored.empty());
                // The stored case runs first and is the one that stores, so this is capture 1, and
                // the word count and score must be those of the completion report for the same
                // take.
                EXPECT_EQ(exercises[0].sourceCaptureId, std::int64_t(stored.size()));
                EXPECT_EQ(exercises[0].wordCount, reports.back().words);
                EXPECT_EQ(exercises[0].score, reports.back().averageScore);
            } else {
                EXPECT_FALSE(exercises[0].sourceCaptureId);
            }
        }
        session.reset();
        spin();
    }
}

// Follows a take along the normal path: the store returns capture 1, and that id then turns up in
// the report, the opened detail and the refinement. The session ends at ready with no error text.
TEST_F(CaptureSessionTest, AFinishedTakeIsStoredReportedOnceAndRoutedToItsDetail) {
    make();
    record();
    (void)session->stopAndAnalyze();
    spin();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].captureId, 1);
    EXPECT_EQ(stored[0].title, "Free speech");
    EXPECT_EQ(stored[0].context.sourceMode, "free_speech");
    EXPECT_EQ(stored[0].context.captureMode, CaptureMode::freeSpeech);
    EXPECT_EQ(stored[0].context.l2Code, "fr-FR");
    EXPECT_EQ(opened, std::vector<std::int64_t>({1}));
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    EXPECT_FALSE(session->errorText());
    // The stored take is refined in the background, waiting while the learner records again.
    ASSERT_EQ(refined.size(), 1u);
    EXPECT_EQ(refined[0].first, 1);
    // Asked twice of the same predicate: false while the session is idle, true once the learner
    // records again, so it must look at the live state and not at a value taken when refinement
    // was requested.
    EXPECT_FALSE(refined[0].second());
    record();
    EXPECT_TRUE(refined[0].second());
}

// The pass mark includes 70. A take without a score counts neither as scored nor as passed,
// instead of as a fail. Seconds are cut, not rounded up: 2,500 ms gives 2 whole seconds while
// spokenMs keeps the exact length.
TEST(CaptureCompletionReport, AScoreOf70PassesAnd69DoesNot) {
    struct Case {
        std::optional<int> score;
        int passed;
        int scored;
    };
    for (const Case& c : {Case{70, 1, 1}, Case{69, 0, 1}, Case{std::nullopt, 0, 0}}) {
        StitchedResult result;
        result.overallScore = c.score;
        result.words = {"un", "deux"};
        const CaptureCompletionReport report = completionReportFor(result, 2500);
        EXPECT_EQ(report.itemsPassed, c.passed) << c.score.value_or(-1);
        EXPECT_EQ(report.itemsScored, c.scored) << c.score.value_or(-1);
        EXPECT_EQ(report.words, 2);
        EXPECT_EQ(report.wholeSeconds, 2);
        EXPECT_EQ(report.spokenMs, 2500);
    }
}

// At most one preview is left over at a time: by the end of the second pause the first file has
// been deleted, and the stored take deletes the second. The final list equals `previews`, so each
// file is deleted once and in order.
TEST_F(CaptureSessionTest, APauseWritesAPreviewThatTheStoredTakeRemoves) {
    make();
    record();
    (void)session->pauseRecording();
    spin();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(session->previewWavPath(), previews[0]);
    (void)session->resumeRecording();
    spin();
    (void)session->pauseRecording();
    spin();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(deletedPreviews, std::vector<QString>({previews[0]}));
    (void)session->stopAndAnalyze();
    spin();
    EXPECT_EQ(deletedPreviews, previews);
    EXPECT_FALSE(session->previewWavPath());
}

// The source mode is the script's id and the title is the script's own. With no alignments in the
// result, the diagnostic view is not asked for and the take goes to its ordinary detail.
TEST_F(CaptureSessionTest, ADiagnosticTakeWithoutAlignmentsOpensTheTakeDetail) {
    make(CaptureScreenMode::script, Script("placement-diagnostic", "Le chat dort.", "Placement"));
    record();
    (void)session->stopAndAnalyze();
    spin();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Placement");
    EXPECT_EQ(stored[0].context.captureMode, CaptureMode::scriptReading);
    EXPECT_EQ(stored[0].context.sourceMode, "placement-diagnostic");
    EXPECT_EQ(stored[0].context.expectedText, "Le chat dort.");
    EXPECT_EQ(diagnostics, 0);
    EXPECT_EQ(opened, std::vector<std::int64_t>({1}));
}

// Routing comes after the store, the report and the exercise record. The one failing opening
// therefore leaves a take that is already saved, and the retry has to repeat the routing alone, or
// the learner would get a duplicate in each of the three.
TEST_F(CaptureSessionTest, ARetryAfterARoutingFailureReusesTheStoredTakeAndReportsOnce) {
    failOpenings = 1;
    make();
    record();
    (void)session->stopAndAnalyze();
    spin();
    EXPECT_EQ(session->controller()->stage(), LiveTakeStage::failed);
    EXPECT_EQ(session->errorText(), QString("Could not finish the take. Please try again."));
    ASSERT_TRUE(session->controller()->canRetryFinish());
    session->retryFinish();
    spin();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(exercises.size(), 1u) << "one practice session per stored take";
    EXPECT_EQ(opened, std::vector<std::int64_t>({1}));
    EXPECT_EQ(session->stage(), CaptureStage::ready);
}

// The store is held so that 45 s of analysing pass without an answer. The session then frees the
// screen but says "still being saved"; when the store completes, the take is reported and the text
// changes to "has been saved", without pulling the learner away to its detail.
TEST_F(CaptureSessionTest, AtTheCeilingTheTakeIsStillStoredAndSavedIsSaidOnlyOnceItIs) {
    holdPersist = true;
    make();
    record();
    (void)session->stopAndAnalyze();
    spin();
    ASSERT_EQ(heldPersists.size(), 1u);
    EXPECT_EQ(session->stage(), CaptureStage::analyzing);
    advance(clock, 45'000, 60);
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    EXPECT_EQ(
        session->errorText(),
        QString(
            "Analyzing took longer than expected. The take is still being saved — it will be in History."));
    EXPECT_TRUE(events(log).contains("capture.analyzing.ceiling-hit"));
    // The store is still running: a count-in now would record nothing.
    EXPECT_FALSE(session->canRecord());
    session->beginCountIn();
    EXPECT_EQ(session->stage(), CaptureStage::ready);

    Capture capture;
    capture.id = 1;
    heldPersists[0]->addResult(std::optional<Capture>(capture));
    heldPersists[0]->finish();
    spin();
    EXPECT_EQ(reports.size(), 1u) << "the stored take was not reported";
    EXPECT_TRUE(opened.empty()) << "a take past the ceiling was routed";
    EXPECT_EQ(session->errorText(),
              QString("Analyzing took longer than expected. The take has been saved — check History."));
    EXPECT_TRUE(session->canRecord());
}

// The engine holds back its answers, so stopping leaves the final flush waiting after the retake
// has returned the screen to ready. The flush gives up after kFinalFlushTimeoutMs, 35,000 ms;
// advancing 36,000 passes that limit, after which recording is allowed again and nothing was
// stored.
TEST_F(CaptureSessionTest, RecordWaitsWhileACancelledTakeStillFlushes) {
    engine.holdAnswers = true;
    make();
    record(2500);
    (void)session->stopAndAnalyze();
    spin();
    session->retakeShortcut();  // R while analyzing
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    EXPECT_FALSE(session->canRecord());
    setCountIn(1.5);
    session->beginCountIn();
    EXPECT_EQ(session->stage(), CaptureStage::ready) << "a count-in began while the flush ran";
    advance(clock, 36'000, 500);
    EXPECT_TRUE(session->canRecord());
    EXPECT_TRUE(stored.empty()) << "a cancelled take was stored";
    session->beginCountIn();
    EXPECT_EQ(session->stage(), CaptureStage::countIn);
}

TEST_F(CaptureSessionTest, AnEngineMissingFailureShowsTheBuildBanner) {
    engine.failOpen = true;
    make();
    // Does not use record(), which asserts that recording was reached: here the engine fails to
    // open and the session falls back to ready with the banner.
    setCountIn(0);
    session->beginCountIn();
    spin();
    ASSERT_TRUE(session->engineBannerText());
    EXPECT_TRUE(session->engineBannerText()->startsWith("Speech engine isn't built."));
    EXPECT_EQ(session->stage(), CaptureStage::ready);
    const LiveTakeCopy german = LiveTakeCopy::of(*lookupAppLocalizations(AppLocale::fromTag(u"de")));
    // The banner is chosen by the error's text: ENGINE_MISSING gives the text for an engine that
    // is not built, and another message, such as "spawn failed", gives the general one, both in
    // the language of the copy passed in.
    EXPECT_EQ(CaptureSession::bannerForEngineError(german, "spawn failed"),
              QString::fromUtf8(
                  "Die Engine konnte nicht starten. Wir haben es gemeldet. Beende die App und öffne sie "
                  "erneut oder wende dich an den Support, wenn das wieder passiert."));
    EXPECT_EQ(CaptureSession::bannerForEngineError(german, "ENGINE_MISSING"), german.engineNotBuilt);
}

// Of the two dropped files the text file is passed over, and the extension is matched whatever its
// case. The upload is stored as one chunk without its WAV header: 1,000 ms at 32 bytes a
// millisecond is 32,000 bytes.
TEST_F(CaptureSessionTest, AnUploadedWavIsAnalysedStoredAndRoutedAndItsCountEnds) {
    make();
    const QString path = writeWav("take.WAV", 16000, 1000);
    ASSERT_TRUE(
        test_wait::waitForFuture(session->handleWavDropped({{files.filePath("notes.txt"), ""}, {path, ""}})));
    spin();
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(analyses[0].denoiseLevel, 1);
    EXPECT_EQ(analyses[0].highPassHz, 80.0);
    ASSERT_EQ(stored.size(), 1u) << "the analysed upload was dropped";
    EXPECT_EQ(stored[0].chunks.size(), 1);
    EXPECT_EQ(stored[0].chunks[0].size(), 32000);
    EXPECT_EQ(opened, std::vector<std::int64_t>({1}));
    EXPECT_TRUE(refined.empty()) << "an upload analysed whole was refined again";
    // Runs the clock on long after the upload finished: a ceiling timer still armed would log a
    // hit or put up an error over a take that was stored.
    advance(clock, 46'000, 1000);
    EXPECT_FALSE(events(log).contains("upload.analyze.ceiling-hit"));
    EXPECT_FALSE(session->errorText());

    // With denoising off the high-pass filter is left out altogether, where level 1 sent it at 80
    // Hz.
    testing_support::await(settings.store->setDenoiseLevel(0));
    ASSERT_TRUE(test_wait::waitForFuture(session->loadWavAsSource(path, "take.WAV")));
    spin();
    ASSERT_EQ(analyses.size(), 2u);
    EXPECT_EQ(analyses[1].highPassHz, std::nullopt);
}

// An upload analysed but not stored says why: a full disk is named, with what to do.
TEST_F(CaptureSessionTest, AnUploadThatCannotBeStoredSaysWhetherTheDiskIsFull) {
    // A single session takes all three failures in turn, so each attempt must also replace the
    // text left by the one before.
    make();
    const QString path = writeWav("take.wav", 16000, 1000);
    const QString full =
        "Your disk is full, so this take could not be saved: free some space, then try again.";
    // A full disk can show itself as a DiskFullError or as SQLite's own SQLITE_FULL; both must
    // give the advice to free space, while other errors get the general text.
    const struct {
        const char* what;
        std::exception_ptr failure;
        QString said;
    } cases[] = {
        {"no room for the WAV", std::make_exception_ptr(DiskFullError("No room for /c/1.wav (0 bytes free)")),
         full},
        {"the database is full",
         std::make_exception_ptr(SqliteError(SQLITE_FULL, "database or disk is full")), full},
        {"another failure", std::make_exception_ptr(std::runtime_error("Cannot write /c/1.wav")),
         "Could not save the take. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        persistFailure = c.failure;
        const std::size_t before = stored.size();
        (void)session->loadWavAsSource(path, "take.wav");
        // The file is read on another thread, so this waits in real time for the store to be
        // attempted; the spin after it delivers the failure to the session.
        ASSERT_TRUE(test_wait::waitUntil([&] { return stored.size() > before; }, 10'000));
        spin();
        EXPECT_EQ(session->errorText(), c.said);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(CaptureSessionTest, ASecondDropAbandonsTheUploadInFlight) {
    holdAnalysis = true;
    make();
    // Each file is read off the UI thread before its analysis starts.
    (void)session->loadWavAsSource(writeWav("first.wav", 16000, 500), "first.wav");
    // The first upload must have reached the engine before the second is dropped. That fixes the
    // order of the held analyses and makes this a case of an answer arriving for an upload already
    // abandoned.
    ASSERT_TRUE(test_wait::waitUntil([&] { return heldAnalyses.size() == 1; }, 10'000));
    (void)session->loadWavAsSource(writeWav("second.wav", 16000, 800), "second.wav");
    ASSERT_TRUE(test_wait::waitUntil([&] { return heldAnalyses.size() == 2; }, 10'000));
    for (auto& p : heldAnalyses) {
        p->addResult(AnalyzeResponse{});
        p->finish();
    }
    spin();
    ASSERT_EQ(stored.size(), 1u);
    // The size tells which file was kept: the second is 800 × 32 = 25,600 bytes, the first would
    // be 16,000.
    EXPECT_EQ(stored[0].chunks[0].size(), 800 * 32) << "the abandoned upload was stored";
    EXPECT_EQ(opened.size(), 1u);
}

// The pronunciations belong to the script's segments one for one. Two segments with two
// pronunciations are sent along; with one pronunciation the pairing is lost, so the analysis text
// is left out, while the language and script id still go with the upload.
TEST_F(CaptureSessionTest, AJapaneseScriptUploadCarriesItsAnalysisTextOnlyWhenTheListsMatch) {
    testing_support::await(settings.store->setL2Language("ja-JP"));
    struct Case {
        QStringList pronunciations;
        bool carried;
    };
    for (const Case& c : {Case{{"ねこ", "が"}, true}, Case{{"ねこ"}, false}}) {
        analyses.clear();
        make(CaptureScreenMode::script,
             Script("cat", "猫が", "Cat", std::nullopt, QStringList{"猫", "が"}, c.pronunciations));
        ASSERT_TRUE(
            test_wait::waitForFuture(session->loadWavAsSource(writeWav("ja.wav", 16000, 300), "ja.wav")));
        spin();
        ASSERT_EQ(analyses.size(), 1u);
        EXPECT_EQ(analyses[0].languageCode, "ja-JP");
        EXPECT_EQ(analyses[0].targetScriptId, QString("cat"));
        EXPECT_EQ(analyses[0].targetJapaneseAnalysis.has_value(), c.carried) << c.pronunciations.size();
    }
}

// A refused file says why in the learner's language, in the drop badge alone; a file longer than
// the engine decodes (600.27 s), or one too short to hold a sound (an empty data chunk, 60 ms), is
// refused before the engine sees it, so nothing can take the speech models to be at fault; an engine
// that fails on a file is said in the learner's words, its own in the log; the next file clears the
// last reason as it starts.
TEST_F(CaptureSessionTest, RejectedDropsSayWhyInOnePlaceAndTheNextFileClearsIt) {
    // The first drop names a file that was never written: its extension is enough to refuse it.
    // The others are real files, refused for what they contain.
    make();
    (void)session->handleWavDropped({{files.filePath("take.wave"), "take.wave"}});
    EXPECT_EQ(session->dropError(), QString("Drop a .wav file (PCM16, 16 kHz, mono)."));
    const struct {
        const char* name;
        int rate;
        int ms;
        QString reason;
    } refused[] = {
        {"cd.wav", 44100, 200,
         "Tarvello cannot read this file: it needs a WAV recording in 16-bit PCM, 16 kHz, mono."},
        {"long.wav", 16000, 600'270, "A take can last at most 10 minutes; this recording is longer."},
        {"empty.wav", 16000, 0, "This recording is too short to hold any speech."},
        {"blip.wav", 16000, 60, "This recording is too short to hold any speech."},
    };
    for (const auto& c : refused) {
        ASSERT_TRUE(
            test_wait::waitForFuture(session->loadWavAsSource(writeWav(c.name, c.rate, c.ms), c.name)));
        spin();
        EXPECT_EQ(session->dropError(), c.reason) << c.name;
        EXPECT_FALSE(session->errorText()) << c.name;
        EXPECT_FALSE(session->droppedWavName()) << c.name;
        EXPECT_EQ(session->stage(), CaptureStage::ready) << c.name;
    }
    EXPECT_TRUE(analyses.empty()) << "no refused file reaches the engine";

    // A file of exactly the limit goes to the engine; its failure is said once, in the badge.
    analysis.reset();
    // The limit itself is allowed: 600,000 ms is exactly 10 minutes, where the refused file was
    // 270 ms longer.
    ASSERT_TRUE(test_wait::waitForFuture(
        session->loadWavAsSource(writeWav("limit.wav", 16000, 600'000), "limit.wav")));
    spin();
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(session->dropError(),
              QString("Tarvello could not analyze this recording. Try again, or try another file."));
    const QList<CaptureLogEntry> logged = log.snapshot();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const CaptureLogEntry& e) {
        return e.toIdeLine().contains("engine down");
    })) << "the engine's words go to the log";
    EXPECT_FALSE(session->errorText());
    EXPECT_EQ(session->stage(), CaptureStage::ready);

    (void)session->loadWavAsSource(writeWav("ok.wav", 16000, 200), "ok.wav");
    // Checked without a spin or a wait, so the old reason must be cleared and the new name set
    // within the call itself, before the file has been read and analysed.
    EXPECT_FALSE(session->dropError()) << "the next file clears the last reason as it starts";
    EXPECT_FALSE(session->errorText());
    EXPECT_EQ(session->droppedWavName(), QString("ok.wav"));
}

}  // namespace
}  // namespace tarvello::app
