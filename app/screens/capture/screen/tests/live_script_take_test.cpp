#include "screens/capture/screen/live_script_take.hpp"
#include "l10n/scope_faults.hpp"

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_review.hpp"
#include "screens/capture/screen/capture_views.hpp"
#include "screens/onboarding/onboarding_flow.hpp"
#include "themed_window.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QDir>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace take_testing;

constexpr qint16 kLoud = 8000;

struct ScriptTakeWindow final : ThemedWindow {
    explicit ScriptTakeWindow(tokens::Brightness b = tokens::Brightness::light)
        : ThemedWindow(QSize{760, 640}, b) {}
};

template <typename T = QWidget>
T* find(QWidget* root, const QString& name) {
    return childOfType<T>(root, name);
}

class LiveScriptTakeTest : public ::testing::Test {
  protected:
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::shared_ptr<FakeMicrophone::Shared> mic = std::make_shared<FakeMicrophone::Shared>();
    FakeEngine engine;
    TestSettings settings;
    std::unique_ptr<ScriptTakeWindow> window;
    LiveScriptTake* take = nullptr;
    // What the take's writer stores: none saves nothing.
    std::optional<Capture> saves;
    int stored = 0;
    std::vector<bool> recordingReports, reviewingReports;
    std::vector<std::optional<int>> scored;
    std::unique_ptr<FirstLaunchSetup> setup;
    Notifier<EngineWarmupState> warmup{EngineWarmupState::idle};
    std::vector<QString> gateSurfaces;
    bool gateAnswer = true;
    bool storeFails = false;
    std::vector<std::pair<QString, QString>> passagesPlayed;
    std::shared_ptr<QPromise<void>> passagePlaying;
    int passageStops = 0;
    DetailPayloadReader reader;  // none: the review's transcript is empty
    ScriptTakeWindow scope;      // the English catalogue for configurations built before a take's window

    void SetUp() override {
        useShortChunks();
        Capture c;
        c.id = 7;
        c.transcriptJson = "{}";
        c.durationS = 1.5;
        c.score = 81;
        saves = c;
    }
    void TearDown() override {
        window.reset();
        spin();
        ModelConfig::setActive(std::nullopt);
    }

    LiveScriptTake::Env env() {
        LiveScriptTake::Env e;
        e.makeController = [this](LiveTakeCopy copy, std::optional<Script> script, SettingsStore* store,
                                  LiveTakeController::TakeScored onScored) {
            LiveTakeController::Services s;
            s.clock = &clock;
            s.log = &log;
            s.microphone = std::make_unique<FakeMicrophone>(mic);
            s.engine = engine.link(clock);
            s.store = [this](const FinishedTake&, const QString&) {
                ++stored;
                if (storeFails)
                    return QtFuture::makeExceptionalFuture<std::optional<Capture>>(
                        std::make_exception_ptr(std::runtime_error("disk full")));
                return QtFuture::makeReadyFuture(saves);
            };
            return std::make_unique<LiveTakeController>(
                std::move(copy), std::move(script), store, std::move(s), LiveTakeController::FinishHook{},
                LiveTakeController::EngineFailure{}, std::move(onScored));
        };
        if (setup) {
            e.setup = setup.get();
            e.warmup = &warmup;
        }
        e.playPassage = [this](const QString& text, const QString& language) {
            passagesPlayed.emplace_back(text, language);
            passagePlaying = std::make_shared<QPromise<void>>();
            passagePlaying->start();
            return passagePlaying->future();
        };
        e.stopPassage = [this] { ++passageStops; };
        e.readPayload = reader;
        e.awaitWarmup = [this](QWidget*, const QString& surface) {
            gateSurfaces.push_back(surface);
            return QtFuture::makeReadyFuture(gateAnswer);
        };
        return e;
    }
    LiveScriptTake* open(LiveScriptTake::Config config, tokens::Brightness b = tokens::Brightness::light) {
        window = std::make_unique<ScriptTakeWindow>(b);
        window->layout()->setContentsMargins(24, 24, 24, 24);
        config.onRecordingChanged = [this](bool r) { recordingReports.push_back(r); };
        config.onReviewingChanged = [this](bool r) { reviewingReports.push_back(r); };
        config.onTakeScored = [this](const std::optional<Capture>&, const StitchedResult& r) {
            scored.push_back(r.overallScore);
        };
        take = new LiveScriptTake(std::move(config), env(), window.get());
        window->layout()->addWidget(take);
        window->show();
        spin();
        return take;
    }
    LiveScriptTake::Config onboarding(std::function<void()> onContinue = {}) {
        return onboardingFirstTakeConfig(AppLocalizations::of(&scope), settings.store.get(), "en-US",
                                         std::move(onContinue));
    }
    LiveScriptTake::Config readingPractice() {
        LiveScriptTake::Config c;
        c.settings = settings.store.get();
        c.script = Script("reading-1", "The cat sat on the mat.", "Cats");
        c.continueLabel = QStringLiteral("Done");
        c.readingModes = {ReadingViewMode::overlay, ReadingViewMode::sideBySide};
        c.showPassageAudio = true;
        return c;
    }
    void press(const char* key) {
        auto* button = find<QAbstractButton>(take, QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        spin();
    }
    void recordAndStop() {
        press("live-take-record");
        ASSERT_EQ(take->controller().stage(), LiveTakeStage::recording);
        recordAndStopFromRecording();
    }
    void recordAndStopFromRecording() {
        mic->emitter.chunk(constantPcm(300, kLoud));
        spin();
        press("capture-recording-bottom-stop");
        advance(clock, 200);
        spin();
    }
};

TEST(FirstTakePassage, ByTheBaseLanguageElseEnglish) {
    const QString english = firstTakePassage("en-US");
    const QString french = firstTakePassage("fr-FR");
    EXPECT_TRUE(english.startsWith("Today I read out loud"));
    EXPECT_TRUE(french.startsWith(QString::fromUtf8("Aujourd'hui")));
    for (const char* code : {"fr-CA", "FR_fr", "fr"}) EXPECT_EQ(firstTakePassage(code), french) << code;
    for (const char* code : {"ja-JP", "", "zz"}) EXPECT_EQ(firstTakePassage(code), english) << code;
    EXPECT_TRUE(firstTakePassage("de-DE").contains(QChar(0x2014)));
}

TEST_F(LiveScriptTakeTest, TheOnboardingTakeHasNoPauseButtonNorAutoStopWhileRecording) {
    struct Case {
        const char* name;
        LiveScriptTake::Config config;
        bool pause, autoStop;
        QString recordLabel;
    };
    const Case cases[] = {
        {"onboarding", onboarding(), false, false, "Record my first take"},
        {"reading practice", readingPractice(), true, true, "Record"},
    };
    for (const Case& c : cases) {
        open(c.config);
        auto* record = find<TvButton>(take, "live-take-record");
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->config().label, c.recordLabel) << c.name;
        press("live-take-record");
        ASSERT_EQ(take->controller().stage(), LiveTakeStage::recording) << c.name;
        EXPECT_TRUE(find(take, "capture-recording-bottom-stop")) << c.name;
        EXPECT_EQ(find(take, "capture-recording-bottom-pause") != nullptr, c.pause) << c.name;
        EXPECT_EQ(find(take, "capture-bottom-auto-stop-toggle") != nullptr, c.autoStop) << c.name;
        EXPECT_EQ(gateSurfaces.back(), "reading_take") << c.name;
        EXPECT_EQ(recordingReports, std::vector<bool>{true}) << c.name;
        recordingReports.clear();
        window.reset();
        spin();
    }
}

TEST_F(LiveScriptTakeTest, TheOnboardingScriptIsTheFirstTakePassageOfThePracticeLanguage) {
    const auto config =
        onboardingFirstTakeConfig(AppLocalizations::of(&scope), settings.store.get(), "fr-FR", {});
    ASSERT_TRUE(config.script);
    EXPECT_EQ(config.script->id, "onboarding-first-take");
    EXPECT_EQ(config.script->title, "Your first take");
    EXPECT_EQ(config.script->text, firstTakePassage("fr-FR"));
    EXPECT_EQ(config.readingModes, QList<ReadingViewMode>{ReadingViewMode::overlay});
    EXPECT_FALSE(config.fullWordCoach);
    EXPECT_FALSE(config.showPassageAudio);
}

TEST_F(LiveScriptTakeTest, ASavedTakeIsReviewedAndContinueMovesOn) {
    int continued = 0;
    open(onboarding([&] { ++continued; }));
    recordAndStop();
    ASSERT_EQ(take->controller().stage(), LiveTakeStage::result);
    EXPECT_EQ(stored, 1);
    auto* review = find<CaptureReview>(take, "capture-review");
    ASSERT_TRUE(review);
    EXPECT_FALSE(find(take, "live-script-take-1"));  // the review takes the reader's place
    press("live-take-continue");
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(recordingReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(reviewingReports, std::vector<bool>{true});
    EXPECT_EQ(scored.size(), 1u);
}

// A word tapped in the saved reading take's review opens the word coach on that word of the take.
TEST_F(LiveScriptTakeTest, AWordTappedInTheReviewOpensTheWordCoachOnIt) {
    reader = [](const nlohmann::ordered_json&, std::optional<int>, const QString&, FeedbackTolerance) {
        DetailTranscript t;
        t.words = {"The", "cat", "sat", "on", "the", "mat."};
        return t;
    };
    struct Opened {
        QWidget* context;
        std::optional<std::int64_t> take;
        int word;
        bool compact;
    };
    std::vector<Opened> opened;
    LiveScriptTake::Config config = readingPractice();
    config.openWordCoach = [&opened](QWidget* context, const Capture& c, int word, bool compact) {
        opened.push_back({context, c.id, word, compact});
    };
    open(std::move(config));
    recordAndStop();
    ASSERT_TRUE(find(take, "capture-review"));
    spin();
    TranscriptBlock* block = nullptr;
    for (QWidget* w : take->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<TranscriptBlock*>(w); b && b->isVisible()) block = b;
    ASSERT_TRUE(block);
    auto* review = find<CaptureReview>(take, "capture-review");
    ASSERT_EQ(review->transcript().words.size(), 6);
    ASSERT_TRUE(block->isTappable(2));
    QTest::mouseClick(block, Qt::LeftButton, {}, block->wordRect(2).center().toPoint());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].context, take);
    EXPECT_EQ(opened[0].take, std::optional<std::int64_t>(7));
    EXPECT_EQ(opened[0].word, 2);
    EXPECT_FALSE(opened[0].compact) << "reading practice opens the full coach";
}

TEST_F(LiveScriptTakeTest, ThoseToldOfASavedTakeGetTheScoreItsReviewShows) {
    struct Case {
        const char* name;
        OptionalIndexes wordScores;
        std::optional<int> told;
    };
    const Case cases[] = {
        // The stored take scored 81; its words say 64: the review card and the caller say 64.
        {"scored words", {64, 40, 90}, 64},
        {"no scored word", {std::nullopt}, 81},
    };
    for (const Case& c : cases) {
        scored.clear();
        auto environment = env();
        environment.readPayload = [&c](const nlohmann::ordered_json&, std::optional<int>, const QString&,
                                       FeedbackTolerance) {
            DetailTranscript t;
            t.words = {"The", "cat", "sat"};
            t.wordScores = c.wordScores;
            return t;
        };
        window = std::make_unique<ScriptTakeWindow>(tokens::Brightness::light);
        LiveScriptTake::Config config = readingPractice();
        config.onTakeScored = [this](const std::optional<Capture>&, const StitchedResult& r) {
            scored.push_back(r.overallScore);
        };
        take = new LiveScriptTake(std::move(config), std::move(environment), window.get());
        window->layout()->addWidget(take);
        window->show();
        spin();
        recordAndStop();
        ASSERT_EQ(take->controller().stage(), LiveTakeStage::result) << c.name;
        EXPECT_EQ(scored, std::vector<std::optional<int>>{c.told}) << c.name;
        auto* chip = find<FirstTakeScoreChip>(take, "first-take-score-chip");
        ASSERT_TRUE(chip) << c.name;
        EXPECT_EQ(chip->scoreText(), QString::number(*c.told)) << c.name;
        window.reset();
        spin();
    }
}

TEST_F(LiveScriptTakeTest, NothingSavedStillEndsOnTheReaderWithTheLiveScoreAndRetakeGivesAFreshReader) {
    saves.reset();
    open(readingPractice());
    const int generation = take->controller().takeGeneration();
    ASSERT_TRUE(find(take, QStringLiteral("live-script-take-%1").arg(generation)));
    recordAndStop();
    ASSERT_EQ(take->controller().stage(), LiveTakeStage::result);
    EXPECT_FALSE(find(take, "capture-review"));
    EXPECT_TRUE(find(take, QStringLiteral("live-script-take-%1").arg(generation)));
    EXPECT_TRUE(find(take, "first-take-score-chip"));
    auto* continueButton = find<TvButton>(take, "live-take-continue");
    ASSERT_TRUE(continueButton);
    EXPECT_EQ(continueButton->config().label, "Done");
    EXPECT_FALSE(continueButton->isEnabled());  // no continue action given

    press("live-take-retake");
    EXPECT_EQ(take->controller().stage(), LiveTakeStage::ready);
    const int next = take->controller().takeGeneration();
    EXPECT_NE(next, generation);
    EXPECT_FALSE(find(take, QStringLiteral("live-script-take-%1").arg(generation)));
    EXPECT_TRUE(find(take, QStringLiteral("live-script-take-%1").arg(next)));
    EXPECT_TRUE(find(take, "live-take-ready-controls"));
    EXPECT_EQ(reviewingReports, (std::vector<bool>{true, false}));
}

TEST_F(LiveScriptTakeTest, WhileTheSetUpDownloadsOnlyItsLineShowsUntilTheEngineIsReady) {
    setup = std::make_unique<FirstLaunchSetup>(FirstLaunchSetup::Collaborators{});
    FirstLaunchStatus downloading;
    downloading.phase = FirstLaunchPhase::downloading;
    downloading.fraction = 0.42;
    downloading.kind = RuntimeModelKind::phoneme;
    setup->status.set(downloading);
    open(onboarding());
    EXPECT_TRUE(find(take, "live-take-setup"));
    EXPECT_FALSE(find(take, "live-take-record"));
    auto* line = find<TvText>(take, "live-take-downloading");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->shownText().endsWith("  42%")) << line->shownText().toStdString();

    // The warm-up turned ready while the set-up phase still lags: the controls appear.
    warmup.set(EngineWarmupState::ready);
    spin();
    EXPECT_FALSE(find(take, "live-take-setup"));
    auto* record = find<TvButton>(take, "live-take-record");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(find(take, "live-take-ready"));
}

TEST_F(LiveScriptTakeTest, WhileTheEngineWarmsTheLineShowsItsChecklistInTheWindowsCatalogue) {
    QStringList faults;
    const ScopeFaultReporter previous =
        setScopeFaultReporter([&faults](const QString& s, const QString& w) { faults << s + ": " + w; });
    setup = std::make_unique<FirstLaunchSetup>(FirstLaunchSetup::Collaborators{});
    FirstLaunchStatus warming;
    warming.phase = FirstLaunchPhase::warming;
    ModelDownloadProgress phoneme;
    phoneme.kind = RuntimeModelKind::phoneme;
    phoneme.stage = WarmupModelStage::loading;
    warming.models = {phoneme};
    setup->status.set(warming);
    open(onboarding());
    QWidget* line = find(take, "live-take-setup-line");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->findChild<QWidget*>("warmup-checklist"));
    // Beside the checklist, the tips take turns.
    auto* tips = childOfType<WarmupTipsCarousel>(line, "warmup-tips");
    ASSERT_TRUE(tips);
    const QString first = tips->text();
    tips->next();
    EXPECT_NE(tips->text(), first);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    setScopeFaultReporter(previous);
}

TEST_F(LiveScriptTakeTest, ARefusedWarmUpGateRecordsNothing) {
    gateAnswer = false;
    open(onboarding());
    press("live-take-record");
    EXPECT_EQ(take->controller().stage(), LiveTakeStage::ready);
    EXPECT_EQ(mic->opens, 0);
}

TEST_F(LiveScriptTakeTest, TheHearButtonAndItsVoiceChipOnlyForANonBlankPassageWithPassageAudio) {
    struct Case {
        const char* name;
        std::optional<Script> script;
        bool passageAudio;
        bool hear;
    };
    const Case cases[] = {
        {"text with passage audio", Script("r", "Le chat dort.", "T"), true, true},
        {"blank text", Script("r", "   ", "T"), true, false},
        {"passage audio off", Script("r", "Le chat dort.", "T"), false, false},
        {"free speech", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        auto config = readingPractice();
        config.script = c.script;
        config.showPassageAudio = c.passageAudio;
        open(config);
        EXPECT_EQ(find(take, "live-take-hear-passage") != nullptr, c.hear) << c.name;
        EXPECT_EQ(find(take, "live-take-example-voice") != nullptr, c.hear) << c.name;
        if (!c.script) {
            EXPECT_TRUE(find(take, "live-take-free-pane")) << c.name;
        }
        window.reset();
        spin();
    }
}

TEST_F(LiveScriptTakeTest, TheOnboardingsFirstTakeStepRecordsWithoutPauseAndContinuesToTheLastStep) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    testing_support::await(settings.store->setOnboardingStep(static_cast<int>(OnboardingStep::firstTake)));
    auto onboardingEnv = std::make_shared<OnboardingEnv>();
    onboardingEnv->log = &log;
    QStringList languages;
    onboardingEnv->firstTake = [this, &languages](QWidget* parent, const QString& language,
                                                  std::function<void()> next) -> QWidget* {
        languages << language;
        take = new LiveScriptTake(onboardingFirstTakeConfig(AppLocalizations::of(parent),
                                                            settings.store.get(), language, std::move(next)),
                                  env(), parent);
        return take;
    };
    window = std::make_unique<ScriptTakeWindow>();
    window->resize(1100, 800);
    auto* flow = window->hold(new OnboardingFlow(*settings.store, onboardingEnv, window.get()));
    ASSERT_TRUE(take);
    // The step hands in the practice language the onboarding holds by now.
    const QString practised = settings.store->l2Language.value();
    EXPECT_EQ(languages, QStringList{practised});
    EXPECT_EQ(take->controller().script()->text, firstTakePassage(practised));
    press("live-take-record");
    ASSERT_EQ(take->controller().stage(), LiveTakeStage::recording);
    EXPECT_FALSE(find(take, "capture-recording-bottom-pause"));
    EXPECT_FALSE(find(take, "capture-bottom-auto-stop-toggle"));
    recordAndStopFromRecording();
    ASSERT_EQ(take->controller().stage(), LiveTakeStage::result);
    press("live-take-continue");
    spin();
    EXPECT_EQ(flow->controller().current(), OnboardingStep::done);
}

TEST_F(LiveScriptTakeTest, AFailedSaveKeepsTheTakeForRetryAndRetryReachesTheResult) {
    storeFails = true;
    open(readingPractice());
    recordAndStop();
    ASSERT_EQ(take->controller().stage(), LiveTakeStage::failed);
    auto* error = find<TvText>(take, "live-take-error");
    ASSERT_TRUE(error);
    // The learner reads the catalogue's sentence; the store's own words stay in the log.
    EXPECT_EQ(error->shownText(), QStringLiteral("Could not finish the take. Please try again."));
    EXPECT_TRUE(find(take, "live-take-error-retake"));
    EXPECT_FALSE(find<TvButton>(take, "live-take-record")->isEnabled());  // the take waits for its retry
    storeFails = false;
    press("live-take-retry-finish");
    EXPECT_EQ(take->controller().stage(), LiveTakeStage::result);
    EXPECT_EQ(stored, 2);
    EXPECT_TRUE(find(take, "capture-review"));
}

TEST_F(LiveScriptTakeTest, TheHearButtonPlaysThePassageInThePracticeLanguageAndStopsIt) {
    testing_support::await(settings.store->setL2Language("fr-FR"));
    open(readingPractice());
    auto hear = [&] { return find<TvButton>(take, "live-take-hear-passage"); };
    ASSERT_TRUE(hear());
    EXPECT_FALSE(hear()->isChecked());
    press("live-take-hear-passage");
    ASSERT_EQ(passagesPlayed.size(), 1u);
    EXPECT_EQ(passagesPlayed[0].first, "The cat sat on the mat.");
    EXPECT_EQ(passagesPlayed[0].second, "fr-FR");
    EXPECT_TRUE(take->passagePlaying());
    EXPECT_TRUE(hear()->isChecked());
    press("live-take-hear-passage");  // a second press stops it
    EXPECT_EQ(passageStops, 1);
    EXPECT_FALSE(take->passagePlaying());
    // A playback that ends by itself leaves the button idle again.
    press("live-take-hear-passage");
    passagePlaying->finish();
    spin();
    EXPECT_FALSE(take->passagePlaying());
    EXPECT_EQ(passagesPlayed.size(), 2u);
}

TEST_F(LiveScriptTakeTest, GalleryOnboardingTakeReadyAndRecording) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
    QDir().mkpath(dir);
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        open(onboarding(), b);
        const QString theme = b == tokens::Brightness::light ? "light" : "dark";
        spin();
        EXPECT_TRUE(window->grab().save(dir + "/live-script-take-ready-" + theme + "-760.png"));
        press("live-take-record");
        mic->emitter.chunk(constantPcm(300, kLoud));
        spin();
        EXPECT_TRUE(window->grab().save(dir + "/live-script-take-recording-" + theme + "-760.png"));
        // Nothing saved: the result stage keeps the reader and shows the live score.
        saves.reset();
        press("capture-recording-bottom-stop");
        advance(clock, 200);
        EXPECT_EQ(take->controller().stage(), LiveTakeStage::result);
        EXPECT_TRUE(window->grab().save(dir + "/live-script-take-result-" + theme + "-760.png"));
        window.reset();
        spin();
    }
}

}  // namespace
}  // namespace tarvello::app
