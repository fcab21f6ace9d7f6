// The phrase screen's phases over the App's take controller with a recorder the test settles:
// what the next action offers, skipping a failed analysis, leaving, reopening and recording
// again; and the karaoke states of the live prompt.
#include "screens/phrase_practice/phrase_practice_screen.hpp"

#include <QAbstractButton>
#include <QDir>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/spoken_prompt.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/voice/example_voice_switcher.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

#include <gtest/gtest.h>
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using practice_testing::FakeTakeRecorder;
using K = TranscriptKaraokeState;

SentenceDrillSet setOf(const QStringList& texts) {
    SentenceDrillSet set;
    for (int i = 0; i < texts.size(); ++i) {
        SentenceDrillItem item;
        item.id = QStringLiteral("p%1").arg(i);
        item.text = texts[i];
        item.ipa = QStringLiteral("ipa");
        set.items << item;
    }
    return set;
}

SentenceAttemptAnalysis analysisOf(const QString& text) {
    SentenceAttemptAnalysis a;
    a.targetText = text.toStdString();
    a.audioPath = "/tmp/sentence-1.wav";
    return a;
}

struct ScreenRig {
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    QList<QString> scored, failed;
    std::optional<std::pair<int, int>> finished;
    std::unique_ptr<PhrasePracticeScreen> screen;

    explicit ScreenRig(const QStringList& texts) {
        PhrasePracticeScreenConfig c;
        c.set = setOf(texts);
        c.language = QStringLiteral("en-US");
        c.takeOptions.makeRecorder = [this] { return recorder; };
        c.onScored = [this](const SentenceDrillItem& item, const SentenceScore&) {
            scored << item.id;
            return QtFuture::makeReadyFuture();
        };
        c.onAnalysisFailed = [this](const SentenceDrillItem& item) { failed << item.id; };
        c.onFinished = [this](int passed, int total) { finished = {passed, total}; };
        screen = std::make_unique<PhrasePracticeScreen>(std::move(c));
        screen->resize(800, 700);
        screen->show();
        FakeTakeRecorder::spin();
    }
    void take(bool analysisFails = false) {
        screen->startTake(screen->controller().phase() != PracticeRecordPhase::prompt);
        FakeTakeRecorder::spin();
        recorder->opened();
        (void)screen->controller().stopAndScore();
        if (analysisFails)
            recorder->stopFails();
        else
            recorder->analysed(analysisOf(screen->controller().item()->text));
        FakeTakeRecorder::spin();
    }
    QString nextText() const {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<PracticeRecordControls*>(w); c && c->isVisible())
                return c->config().nextLabel.value_or(QString());
        return {};
    }
};

// A settings store over an account in a folder of its own.
struct StoreRig {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> settings;
    StoreRig() {
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        settings =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
    }
};

// An English screen's configuration over a store and a recorder, every score accepted.
PhrasePracticeScreenConfig configOver(const QStringList& texts, SettingsStore* settings,
                                      std::shared_ptr<FakeTakeRecorder> recorder) {
    PhrasePracticeScreenConfig c;
    c.set = setOf(texts);
    c.language = QStringLiteral("en-US");
    c.settings = settings;
    c.takeOptions.makeRecorder = [recorder] { return recorder; };
    c.onScored = [](const SentenceDrillItem&, const SentenceScore&) { return QtFuture::makeReadyFuture(); };
    return c;
}

TEST(PhrasePracticeScreen, AOneItemSetFinishesAfterItsFirstResult) {
    ScreenRig rig({QStringLiteral("Hello there friend")});
    rig.take();
    ASSERT_EQ(rig.screen->controller().phase(), PracticeRecordPhase::result);
    EXPECT_EQ(rig.scored, QList<QString>{"p0"});
    EXPECT_FALSE(rig.screen->scaffold()->warnsOnLeave()) << "leaving the last result finishes";
    EXPECT_TRUE(rig.screen->scaffold()->config().finishOnClose);
    rig.screen->next();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.finished->second, 1);
    EXPECT_TRUE(rig.screen->summaryShown());
    EXPECT_FALSE(rig.screen->scaffold()->warnsOnLeave()) << "the summary never warns";
}

TEST(PhrasePracticeScreen, TheTakeDockShowsTheTakesWaveformAndTheAutoplayToggle) {
    ScreenRig rig({QStringLiteral("Hello there friend"), QStringLiteral("See you soon")});
    rig.take();
    ASSERT_EQ(rig.screen->controller().phase(), PracticeRecordPhase::result);
    QWidget* dock = rig.screen->findChild<QWidget*>(QStringLiteral("phrase-take-dock-/tmp/sentence-1.wav"));
    ASSERT_TRUE(dynamic_cast<WaveformDock*>(dock));
    QStringList waves;
    int toggles = 0;
    for (QWidget* w : dock->findChildren<QWidget*>()) {
        if (auto* wave = dynamic_cast<PracticeTakeWaveform*>(w)) waves << wave->config().audioPath;
        if (dynamic_cast<AutoplayMineToggle*>(w)) ++toggles;
    }
    EXPECT_EQ(waves, QStringList({"/tmp/sentence-1.wav", "/tmp/sentence-1.wav"})) << "minimal and simple";
    EXPECT_GE(toggles, 1);
}

// The dock paints the verdicts the result above it shows, under the learner's tolerance, and
// follows them when the tolerance changes; it painted the scorer's first verdicts, so a word the
// result gave as clear could be amber in the dock.
TEST(PhrasePracticeScreen, TheTakeDocksVerdictsAreTheResultsUnderEveryTolerance) {
    StoreRig store;
    SettingsStore* settings = store.settings.get();
    testing_support::await(settings->setPracticeAutoplayMine(false));
    testing_support::await(settings->setFeedbackTolerance(FeedbackTolerance::strict));

    auto recorder = std::make_shared<FakeTakeRecorder>();
    PhrasePracticeScreenConfig c =
        configOver({QStringLiteral("think big"), QStringLiteral("See you soon")}, settings, recorder);
    PhrasePracticeScreen screen(std::move(c));
    screen.resize(800, 700);
    screen.show();
    FakeTakeRecorder::spin();

    // "think" heard with one wrong sound: its verdict depends on the tolerance.
    SentenceAttemptAnalysis a = analysisOf(QStringLiteral("think big"));
    const auto word = [](int i, const char* text, const char* expected, const char* heard, int score,
                         int from, int to) {
        SentenceWordAnalysis w;
        w.index = i;
        w.word = text;
        w.expectedIpa = expected;
        w.actualIpa = heard;
        w.engineScore = score;
        w.startMs = from;
        w.endMs = to;
        return w;
    };
    a.words = {word(0, "think", "θɪŋk", "sɪŋk", 78, 0, 400), word(1, "big", "bɪɡ", "bɪɡ", 92, 400, 700)};
    StoredTimeline timeline{.source = "x", .durationMs = 700};
    timeline.phonemes = {
        StoredTimelinePhoneme{.alignment = {.wordIndex = 0, .ipa = "θ", .startMs = 0, .endMs = 400}},
        StoredTimelinePhoneme{.alignment = {.wordIndex = 1, .ipa = "b", .startMs = 400, .endMs = 700}}};
    a.reviewTimeline = timeline;
    screen.startTake(false);
    FakeTakeRecorder::spin();
    recorder->opened();
    (void)screen.controller().stopAndScore();
    recorder->analysed(a);
    FakeTakeRecorder::spin();
    ASSERT_EQ(screen.controller().phase(), PracticeRecordPhase::result);

    const auto kindOf = [](SentenceWordStatus s) {
        return s == SentenceWordStatus::passed   ? viz::PhoSegKind::ok
               : s == SentenceWordStatus::near   ? viz::PhoSegKind::near
               : s == SentenceWordStatus::failed ? viz::PhoSegKind::off
                                                 : viz::PhoSegKind::muted;
    };
    std::set<std::vector<viz::PhoSegKind>> seen;
    for (const FeedbackTolerance tolerance :
         {FeedbackTolerance::strict, FeedbackTolerance::relaxed, FeedbackTolerance::balanced}) {
        SCOPED_TRACE(int(tolerance));
        testing_support::await(settings->setFeedbackTolerance(tolerance));
        FakeTakeRecorder::spin();
        PhraseTakeResult* result = nullptr;
        for (auto* r : childrenOfType<PhraseTakeResult>(&screen))
            if (r->isVisible()) result = r;
        ASSERT_NE(result, nullptr);
        std::vector<viz::PhoSegKind> shown;
        for (const SentenceWordScore& w : result->shownScore().words) shown.push_back(kindOf(w.status));
        const QWidget* dock = nullptr;
        for (auto* d : screen.findChildren<QWidget*>(QStringLiteral("phrase-take-dock-/tmp/sentence-1.wav")))
            if (d->isVisible()) dock = d;
        ASSERT_NE(dock, nullptr);
        int waves = 0;
        for (auto* wave : childrenOfType<PracticeTakeWaveform>(dock)) {
            std::vector<viz::PhoSegKind> painted;
            for (const viz::PhoSeg& seg : wave->config().segments) painted.push_back(seg.kind);
            EXPECT_EQ(painted, shown);
            ++waves;
        }
        EXPECT_EQ(waves, 2);
        seen.insert(shown);
    }
    EXPECT_GE(seen.size(), 2u) << "the tolerances gave one verdict: the case shows nothing";
}

TEST(PhrasePracticeScreen, SkippingAFailedAnalysisOnTheLastItemLeavesARowWithoutScore) {
    ScreenRig rig({QStringLiteral("One two three"), QStringLiteral("Four five six")});
    rig.take();
    EXPECT_TRUE(rig.screen->scaffold()->warnsOnLeave()) << "a middle result warns";
    rig.screen->next();
    rig.take(true);
    ASSERT_EQ(rig.screen->controller().phase(), PracticeRecordPhase::error);
    rig.screen->continueAfterError();
    EXPECT_EQ(rig.failed, QList<QString>{"p1"});
    ASSERT_TRUE(rig.finished);
    EXPECT_TRUE(rig.screen->summaryShown());
    ASSERT_EQ(rig.screen->scores().size(), 2u);
    EXPECT_FALSE(rig.screen->scores().at(1).has_value());
    rig.screen->reopen(1);
    EXPECT_TRUE(rig.screen->summaryShown()) << "a skipped row does nothing when tapped";
    rig.screen->reopen(0);
    EXPECT_TRUE(rig.screen->reviewing());
    EXPECT_EQ(rig.screen->currentIndex(), 0);
}

TEST(PhrasePracticeScreen, RecordingAgainReplacesTheStoredScore) {
    ScreenRig rig({QStringLiteral("One two three"), QStringLiteral("Four five six")});
    rig.take();
    const auto first = rig.screen->scores().at(0);
    rig.take();
    EXPECT_EQ(rig.scored.size(), 2);
    EXPECT_EQ(rig.screen->scores().size(), 1u) << "the same index, replaced";
    EXPECT_EQ(rig.nextText(), QStringLiteral("Next phrase"));
}

TEST(PhraseKaraoke, StatesFollowTheCursor) {
    const struct {
        int words, cursor;
        bool recording;
        QList<std::optional<K>> states;
    } cases[] = {
        {4, 0, true, {K::current, K::window, K::window, K::window}},
        {4, 3, true, {K::spoken, K::spoken, K::current, K::current}},
        {4, 9, true, {K::spoken, K::spoken, K::spoken, K::current}},
        {3, 1, false, {std::nullopt, std::nullopt, std::nullopt}},
        {12,
         1,
         true,
         {K::current, K::current, K::window, K::window, K::window, K::window, K::window, K::window, K::window,
          K::upcoming, K::upcoming, K::upcoming}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phraseKaraokeStates(c.words, c.cursor, c.recording), c.states)
            << c.words << "@" << c.cursor;
}

TEST(PhraseKaraoke, PunctuationSetApartStaysWithItsWord) {
    SentenceDrillItem item;
    item.id = QStringLiteral("p1");
    item.text = QStringLiteral("It is true . The light faded , slowly .");
    QStringList texts;
    QList<int> indices;
    const auto words = phraseKaraokeWords(item, 4, true);
    for (const TranscriptWordData& w : words) {
        texts << w.text;
        indices << w.index;
    }
    // As written, and each word at its place among the script's words, which the live cursor counts.
    EXPECT_EQ(texts, QStringList({"It", "is", "true .", "The", "light", "faded ,", "slowly ."}));
    EXPECT_EQ(indices, QList<int>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(words[3].karaokeState, K::current);
    EXPECT_EQ(words[4].karaokeState, K::current);
}

TEST(PhraseKaraoke, PromptShowsTheKaraokeLineOrTheWordHeader) {
    ScreenRig many({QStringLiteral("The grey dog runs")});
    auto* karaoke = many.screen->findChild<QWidget*>(QStringLiteral("phrase-live-karaoke"));
    ASSERT_TRUE(karaoke);
    // The line is a spoken prompt's: at its fitted size, not a fixed one.
    auto* prompt = dynamic_cast<SpokenPrompt*>(karaoke->parentWidget());
    ASSERT_TRUE(prompt);
    EXPECT_GE(prompt->fontSize(), SpokenPrompt::kMinFontSize);
    EXPECT_GT(prompt->fontSize(), 30) << "four short words fit larger than the old fixed size";
    EXPECT_FALSE(many.screen->findChild<QWidget*>(QStringLiteral("phrase-word-header")));
    ScreenRig one({QStringLiteral("Bonjour")});
    EXPECT_TRUE(one.screen->findChild<QWidget*>(QStringLiteral("phrase-word-header")));
    EXPECT_FALSE(one.screen->findChild<QWidget*>(QStringLiteral("phrase-live-karaoke")));
}

TEST(PhrasePassList, RunsFromTheFirstItemToTheFirstWithoutAnswer) {
    const auto scored = [](SentenceStatus status) {
        SentenceScore s;
        s.status = status;
        return std::optional<SentenceScore>(s);
    };
    using S = SentenceStatus;
    const struct {
        std::map<int, std::optional<SentenceScore>> scores;
        QList<bool> passes;
    } cases[] = {
        {{}, {}},
        {{{0, scored(S::passed)}, {1, scored(S::failed)}, {2, scored(S::passed)}}, {true, false, true}},
        {{{0, scored(S::passed)}, {1, std::nullopt}, {3, scored(S::passed)}}, {true, false}},
        {{{1, scored(S::passed)}}, {}},
        {{{0, scored(S::unscored)}}, {false}},
    };
    for (const auto& c : cases) EXPECT_EQ(phrasePassList(c.scores), c.passes);
}

TEST(PhraseTakeClip, FallsBackTo1200MsWithoutTimelineOrDuration) {
    SentenceScore s;
    EXPECT_EQ(phraseTakeClipMs(s), 1200);
    s.durationMs = 900;
    EXPECT_EQ(phraseTakeClipMs(s), 900);
    s.analysis.reviewTimeline = StoredTimeline{.source = "x", .durationMs = 2500};
    EXPECT_EQ(phraseTakeClipMs(s), 2500);
}

// The take's waveform is coloured by its words' verdicts; a phoneme that does not last, or a
// take without timeline phonemes, as the take's status gives it.
TEST(PhraseTakeSegments, FollowTheWordVerdictsOrTheTakesStatus) {
    SentenceScore s;
    s.targetText = "see you soon";
    s.status = SentenceStatus::failed;
    const auto word = [](int i, const char* text, SentenceWordStatus status) {
        SentenceWordScore w;
        w.index = i;
        w.word = text;
        w.status = status;
        return w;
    };
    s.words = {word(0, "see", SentenceWordStatus::passed), word(1, "you", SentenceWordStatus::near),
               word(2, "soon", SentenceWordStatus::failed), word(3, "now", SentenceWordStatus::missing)};
    const auto one = phraseTakeSegments(s);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, viz::PhoSegKind::off);
    EXPECT_EQ(one[0].label, QStringLiteral("see you soon"));
    EXPECT_TRUE(one[0].wordStart);

    const auto ph = [](int word, const char* ipa, int start, int end) {
        return StoredTimelinePhoneme{
            .alignment = {.wordIndex = word, .ipa = ipa, .startMs = start, .endMs = end}};
    };
    StoredTimeline t{.source = "x", .durationMs = 1000};
    t.phonemes = {ph(0, "s", 0, 100),   ph(0, "iː", 100, 250), ph(1, "j", 250, 250), ph(1, "uː", 250, 400),
                  ph(2, "s", 400, 500), ph(3, "n", 500, 600),  ph(9, "ə", 600, 700), ph(2, "n", 700, 1400)};
    s.analysis.reviewTimeline = t;
    const auto segs = phraseTakeSegments(s);
    const struct {
        viz::PhoSegKind kind;
        bool wordStart;
        double start, end;
    } want[] = {{viz::PhoSegKind::ok, true, 0, 0.1},      {viz::PhoSegKind::ok, false, 0.1, 0.25},
                {viz::PhoSegKind::near, true, 0.25, 0.4}, {viz::PhoSegKind::off, true, 0.4, 0.5},
                {viz::PhoSegKind::muted, true, 0.5, 0.6}, {viz::PhoSegKind::muted, true, 0.6, 0.7},
                {viz::PhoSegKind::off, true, 0.7, 1.0}};
    ASSERT_EQ(segs.size(), std::size(want));
    for (size_t i = 0; i < segs.size(); ++i) {
        EXPECT_EQ(segs[i].kind, want[i].kind) << i;
        EXPECT_EQ(segs[i].wordStart, want[i].wordStart) << i;
        EXPECT_DOUBLE_EQ(segs[i].start, want[i].start) << i;
        EXPECT_DOUBLE_EQ(segs[i].end, want[i].end) << i;
    }
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

void shoot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir + "/phrase_practice");
    QCoreApplication::processEvents();
    w->grab().save(dir + "/phrase_practice/" + name + ".png");
}

TEST(PhrasePracticeScreenGallery, PromptResultAndSummary) {
    ScreenRig rig({QStringLiteral("The grey dog runs to the park."), QStringLiteral("Bonjour")});
    shoot(rig.screen.get(), "screen-prompt");
    rig.take();
    shoot(rig.screen.get(), "screen-result");
    rig.screen->next();
    shoot(rig.screen.get(), "screen-word-prompt");
    rig.take();
    rig.screen->next();
    rig.screen->resize(390, 760);
    shoot(rig.screen.get(), "screen-summary-390");
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// Counts what the screen asks its players to play.
class CountingPlayer final : public HistoryAudioPlayer {
  public:
    explicit CountingPlayer(QList<QStringList>* sequences) : sequences_(sequences) {}
    QFuture<void> play(const QString&) override { return done(); }
    QFuture<void> playFrom(const QString&, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return done();
    }
    QFuture<void> playAsset(const QString&) override { return done(); }
    QFuture<void> playAssetSequence(const QStringList& assets) override {
        *sequences_ << assets;
        return done();
    }
    QFuture<void> preload(const QString&) override { return done(); }
    QFuture<void> preloadAsset(const QString&) override { return done(); }
    QFuture<void> stop() override { return done(); }
    QFuture<void> seek(PlayerMicros) override { return done(); }
    QFuture<void> setSpeed(double) override { return done(); }
    QFuture<void> setVolume(double) override { return done(); }
    void dispose() override {}

  private:
    static QFuture<void> done() { return QtFuture::makeReadyFuture(); }
    QList<QStringList>* sequences_;
};

TEST(PhrasePracticeScreen, ARecordedPromptAutoplaysFromItsClipsAndOffersNoSlowPlay) {
    QList<QStringList> played;
    PhrasePracticeScreenConfig c;
    c.set = setOf({QStringLiteral("ra re ri"), QStringLiteral("Le chat dort.")});
    c.set.items[0].promptAssets = {"assets/sounds/ra.wav", "assets/sounds/re.wav"};
    c.language = QStringLiteral("fr-FR");
    auto recorder = std::make_shared<FakeTakeRecorder>();
    c.takeOptions.makeRecorder = [recorder] { return recorder; };
    c.makePlayer = [&played] { return std::make_unique<CountingPlayer>(&played); };
    // No settings store: example autoplay is off for synthesised items.
    PhrasePracticeScreen screen(std::move(c));
    screen.show();
    FakeTakeRecorder::spin();
    EXPECT_EQ(played, (QList<QStringList>{{"assets/sounds/ra.wav", "assets/sounds/re.wav"}}));
    const auto slowShown = [&screen] {
        for (QWidget* w : screen.findChildren<QWidget*>(QStringLiteral("phrase-play-slow")))
            if (w->isVisible()) return true;
        return false;
    };
    EXPECT_FALSE(slowShown());
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("phrase-live-karaoke"))) << "syllables are a line";
    screen.controller().load(screen.controller().item().value());  // stays on the item
    FakeTakeRecorder::spin();
    EXPECT_EQ(played.size(), 1) << "autoplay happens once, when the item opens";
}

// The prompt and the result name the voice the engine says read the example: the system voice,
// marked, when the enhanced voice fell back for want of its model, never the route's voice; a new
// reading voice drops the name until the next example.
TEST(PhrasePracticeScreen, TheExampleVoiceIsTheOneTheEngineSaysReadIt) {
    StoreRig store;
    SettingsStore* settings = store.settings.get();
    testing_support::await(settings->setWordPracticeAutoplay(false));
    testing_support::await(settings->setPracticeAutoplayMine(false));
    testing_support::await(settings->setTtsModelId(QStringLiteral("piper")));
    ASSERT_EQ(settings->readingVoiceMode.value(), ReadingVoiceMode::enhanced);

    auto transport = std::make_shared<testing_support::FakeSynthesisTransport>();
    transport->autoReply = [](const SynthesizeRequest&) {
        SynthesizeResponse r = testing_support::audio(QStringLiteral("/nowhere/example.wav"));
        r.nativeBackend = QStringLiteral("system");
        r.fallbackReason = QStringLiteral("model_not_downloaded");
        return r;
    };
    QList<QStringList> played;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    PhrasePracticeScreenConfig c =
        configOver({QStringLiteral("See you soon"), QStringLiteral("Thank you")}, settings, recorder);
    c.synthesizer = std::make_shared<NativeSynthesizer>(transport, store.log);
    c.makePlayer = [&played] { return std::make_unique<CountingPlayer>(&played); };
    PhrasePracticeScreen screen(std::move(c));
    screen.resize(800, 700);
    screen.show();
    FakeTakeRecorder::spin();
    const auto chip = [&screen]() -> ExampleVoiceChip* {
        for (auto* chip : childrenOfType<ExampleVoiceChip>(&screen, QStringLiteral("example-voice-chip")))
            if (chip->isVisible()) return chip;
        return nullptr;
    };
    const auto chipText = [&chip] {
        ExampleVoiceChip* c = chip();
        if (!c) return QStringLiteral("no chip");
        const bool marked = c->visual()->findChild<QWidget*>(QStringLiteral("example-voice-chip-fallback"));
        return c->visual()->config().label + (marked ? QStringLiteral(" (i)") : QString());
    };
    // No coordinator here: nothing says the enhanced voice is on disk, so no name claims it.
    EXPECT_EQ(chipText(), QStringLiteral("System voice · English (United States) (i)"));

    QAbstractButton* play = nullptr;
    for (auto* b : childrenOfType<QAbstractButton>(&screen, QStringLiteral("phrase-play-example")))
        if (b->isVisible()) play = b;
    ASSERT_NE(play, nullptr);
    play->click();
    ASSERT_TRUE(test_wait::waitUntil([&] { return !transport->calls.empty(); }, 5000));
    FakeTakeRecorder::spin();
    testing_support::drain();
    EXPECT_EQ(chipText(), QStringLiteral("System voice · English (United States) (i)"));
    ExampleVoiceChip* shown = chip();
    ASSERT_NE(shown, nullptr);
    shown->toggleMenu();
    ASSERT_NE(shown->menu(), nullptr);
    EXPECT_NE(shown->menu()->findChild<QWidget*>(QStringLiteral("example-voice-fallback-note")), nullptr);
    shown->toggleMenu();

    // The result card keeps the voice that read.
    screen.startTake(false);
    FakeTakeRecorder::spin();
    recorder->opened();
    (void)screen.controller().stopAndScore();
    recorder->analysed(analysisOf(QStringLiteral("See you soon")));
    FakeTakeRecorder::spin();
    ASSERT_EQ(screen.controller().phase(), PracticeRecordPhase::result);
    ASSERT_NE(childOfType<PhraseTakeResult>(&screen), nullptr);
    EXPECT_EQ(chipText(), QStringLiteral("System voice · English (United States) (i)"));

    // The system voice chosen: the reply's name goes, the chip names the new voice.
    testing_support::await(settings->setReadingVoiceMode(ReadingVoiceMode::system));
    FakeTakeRecorder::spin();
    EXPECT_EQ(chipText(), QStringLiteral("System voice · English (United States)"));
}

}  // namespace
}  // namespace tarvello::app
