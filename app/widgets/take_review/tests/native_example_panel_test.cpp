/*
 * Checks how the example panel gets from its words and the learner's voice settings to what it
 * shows: a render key, a look in the cache, a synthesis request on a miss, then the compare view,
 * or a lone learner lane when there is no text. The helpers for segments and keys, the half-pace
 * clip and the review shortcuts are covered too. The fixture answers synthesis requests by itself
 * unless a test clears the automatic reply. Panels of one test share the store, cache, log and
 * transports, so call counts add up over them.
 */
#include "widgets/take_review/native_example_panel.hpp"

#include "services/prefs/preference_store.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include "shortcuts/shortcut_scheme.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_viz/viz/waveform_chrome.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using testing_support::FakeStretchTransport;
using testing_support::FakeSynthesisTransport;
using viz::PhoSeg;

TEST(ExpectedPronunciationSegs, WordsAreWeightedByPhonemesElseByLetters) {
    auto segs = buildExpectedPronunciationSegs({}, {"Hello", "world!"});
    // Without given IPA both words get four phonemes, so eight segments share the line equally:
    // each is 1/8 = 0.125 wide and the second word starts at 0.5. The word keeps its spelling,
    // exclamation mark included.
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_EQ(segs[0].label, "h");
    EXPECT_TRUE(segs[0].wordStart);
    EXPECT_DOUBLE_EQ(segs[3].end, 0.5);
    EXPECT_DOUBLE_EQ(segs[1].start, 0.125);
    EXPECT_TRUE(segs[4].wordStart);
    EXPECT_EQ(segs[4].word, QString("world!"));
    EXPECT_DOUBLE_EQ(segs.back().end, 1.0);

    // Nine letters weigh 3, two weigh 1; given IPA wins over the table.
    segs = buildExpectedPronunciationSegs({"", " "}, {"abcdefghi", "xy"});
    // An empty or blank IPA entry counts as not given, and each of these words gets a single
    // segment. With weights 3 and 1 the first one ends at 3 / (3 + 1) = 0.75.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_DOUBLE_EQ(segs[0].end, 0.75);
    EXPECT_TRUE(segs[0].label.isEmpty());
    segs = buildExpectedPronunciationSegs({QString::fromUtf8("hɛ")}, {"hello"});
    EXPECT_EQ(segs.size(), 2u);
    EXPECT_TRUE(buildExpectedPronunciationSegs({}, {}).empty());
}

TEST(ExampleRenderCacheKey, FreeTextsCannotRunIntoEachOther) {
    // Joined plainly with a bar, both argument lists would begin a|b|c and share one cached clip,
    // so the key has to keep the borders between the texts.
    EXPECT_NE(exampleRenderCacheKey("a|b", "c", "", "", ""), exampleRenderCacheKey("a", "b|c", "", "", ""));
    EXPECT_NE(exampleRenderCacheKey("hi", "en", "ga|piper", "x", ""),
              exampleRenderCacheKey("hi", "en", "ga", "piper|x", ""));
    EXPECT_EQ(exampleRenderCacheKey("hi", "en", "k", "p", "v"),
              exampleRenderCacheKey("hi", "en", "k", "p", "v"));
    // Hours are not padded, minutes and seconds have two digits, and the fraction has six.
    // 3,723,500 ms is 3600 s + 120 s + 3.5 s, which gives 1:02:03.500000.
    EXPECT_EQ(formatRenderTimeout(20s), "0:00:20.000000");
    EXPECT_EQ(formatRenderTimeout(3723500ms), "1:02:03.500000");
}

// Panels take raw pointers to the fixture's store, cache, log and clock. The tests keep their
// panels in local variables, so these are gone before the fixture is torn down.
class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This state belongs to the process and not to the fixture, so without the reset it would
        // carry over from one test to the next.
        ReadingSpeechService::resetProcessStateForTesting();
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
        example = testing::writeFile(dir.filePath("example.wav"), testing::toneWav(100, 600, 100));
        transport = std::make_shared<FakeSynthesisTransport>();
        // The reply is built when a request comes in and reads the example member at that moment,
        // so a test that assigns a new path changes the answers that follow.
        transport->autoReply = [this](const SynthesizeRequest& r) { return reply(r); };
    }
    SynthesizeResponse reply(const SynthesizeRequest& r) {
        SynthesizeResponse out = testing_support::audio(example, 800);
        out.ttsModelId = r.ttsModelId;
        out.locale = r.locale;
        return out;
    }
    // Call it before building a panel: an open panel reacts to a changed voice by rendering again,
    // which would upset the request counts.
    void useNeuralVoice() {
        testing_support::await(store->setReadingVoiceMode(ReadingVoiceMode::enhanced));
        testing_support::await(store->setTtsModelId("piper"));
    }
    std::shared_ptr<FakeStretchTransport> stretch = std::make_shared<FakeStretchTransport>();
    std::unique_ptr<NativeExampleWaveformPanel> panel(NativeExamplePanelConfig config = {}) {
        // Only an empty list gets the default words. A test that wants no text passes one blank
        // word, which makes a list of one and is left alone.
        if (config.words.isEmpty()) config.words = {"hello", "world"};
        config.locale = "en-US";
        NativeExampleServices s;
        s.store = store.get();
        s.synthesizer = std::make_shared<NativeSynthesizer>(transport, log);
        s.stretcher = std::make_shared<AudioStretcher>(stretch);
        s.cache = &cache;
        s.log = &log;
        s.clock = &clock;
        // The panel owns the host it is given. The list keeps plain pointers for inspection, valid
        // only as long as the panel keeps that host.
        s.makeTargetHost = [this] {
            auto host = std::make_unique<testing::FakeHistoryPlayer>();
            hosts.push_back(host.get());
            return host;
        };
        return std::make_unique<NativeExampleWaveformPanel>(std::move(config), std::move(s));
    }
    int events(const char* name) const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String(name)) ++n;
        return n;
    }
    // Returns the value from the first entry in snapshot order that has both the event and the
    // key; entries of the event without the key are passed over.
    QString lastData(const char* event, const char* key) const {
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String(event))
                for (const auto& [k, v] : e.data)
                    if (k == QLatin1String(key)) return v.toString();
        return {};
    }

    // Declared first, so it is set up before the members below and torn down after them.
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    ExampleRenderCache cache{QString()};
    FakeClock clock;
    QString example;
    std::shared_ptr<FakeSynthesisTransport> transport;
    std::vector<testing::FakeHistoryPlayer*> hosts;
};

TEST_F(PanelTest, ANeuralExampleIsRenderedOnceThenServedFromTheCache) {
    useNeuralVoice();
    {
        // The inner scope destroys the first panel, so the second one can get its example only
        // from the cache or from a new request.
        auto first = panel();
        ASSERT_TRUE(
            testing::spinUntil([&] { return first->shown() == NativeExampleWaveformPanel::Shown::compare; }));
        EXPECT_EQ(transport->calls.size(), 1u);
        EXPECT_TRUE(transport->calls[0].request.align);
        ASSERT_NE(first->compare(), nullptr);
        EXPECT_NE(first->compare()->exampleLane(), nullptr);
    }
    auto second = panel();
    ASSERT_TRUE(
        testing::spinUntil([&] { return second->shown() == NativeExampleWaveformPanel::Shown::compare; }));
    EXPECT_EQ(transport->calls.size(), 1u) << "the second visit renders nothing";
    EXPECT_EQ(events("native-example.cache.hit"), 1);
    EXPECT_EQ(lastData("native-example.cache.hit", "path"), example);

    // A cached example whose file went away is evicted and rendered again.
    auto third = std::move(second);
    third.reset();
    QFile::remove(example);
    testing::writeFile(dir.filePath("example2.wav"), testing::toneWav(100, 600));
    // The cache still names the deleted file. The new path has to be in place before the fourth
    // panel asks, because the automatic reply hands it out.
    example = dir.filePath("example2.wav");
    auto fourth = panel();
    ASSERT_TRUE(testing::spinUntil([&] { return transport->calls.size() == 2; }));
    EXPECT_EQ(events("native-example.cache.stale"), 1);
}

TEST_F(PanelTest, ASystemVoiceAlwaysRendersAndIsNeverCached) {
    testing_support::await(store->setReadingVoiceMode(ReadingVoiceMode::system));
    for (int visit = 1; visit <= 2; ++visit) {
        auto p = panel();
        ASSERT_TRUE(
            testing::spinUntil([&] { return p->shown() == NativeExampleWaveformPanel::Shown::compare; }));
        // The request count follows the visit number, 1 and then 2, so the second visit gains
        // nothing from the first.
        EXPECT_EQ(transport->calls.size(), std::size_t(visit));
        EXPECT_FALSE(cache.lookup(p->renderKey()).has_value());
    }
    EXPECT_EQ(events("native-example.cache.hit"), 0);
}

TEST_F(PanelTest, ARenderOverItsLimitShowsUnavailableThenTheLateExample) {
    useNeuralVoice();
    // With no automatic reply the request stays open until the test completes it, so only the fake
    // clock can end the rendering state.
    transport->autoReply = nullptr;
    auto p = panel();
    ASSERT_TRUE(testing::spinUntil([&] { return transport->calls.size() == 1; }));
    EXPECT_EQ(p->shown(), NativeExampleWaveformPanel::Shown::rendering);
    EXPECT_EQ(p->statusText(), "Rendering example…");
    // One millisecond short of the limit nothing changes. The next step makes exactly 20,000 ms,
    // and that already counts as over.
    clock.advance(19'999);
    EXPECT_EQ(p->shown(), NativeExampleWaveformPanel::Shown::rendering);
    clock.advance(1);
    EXPECT_EQ(p->shown(), NativeExampleWaveformPanel::Shown::unavailable);
    EXPECT_EQ(p->statusText(), "Target example unavailable");
    EXPECT_EQ(lastData("native-example.render.timeout", "err"),
              "Native example render exceeded 0:00:20.000000.");

    // The timeout does not abandon the request: a reply 25 s after the start still replaces the
    // message with the compare view.
    clock.advance(5'000);
    transport->calls[0].reply.complete(reply(transport->calls[0].request));
    ASSERT_TRUE(testing::spinUntil([&] { return p->shown() == NativeExampleWaveformPanel::Shown::compare; }));
}

TEST_F(PanelTest, OnlyAChangedVoiceOrTextRendersAgain) {
    useNeuralVoice();
    NativeExamplePanelConfig config;
    config.words = {"good", "speech"};
    auto p = panel(config);
    ASSERT_TRUE(testing::spinUntil([&] { return p->shown() == NativeExampleWaveformPanel::Shown::compare; }));
    const QString key = p->renderKey();

    config.words = {"good", "speech"};
    config.locale = "en-US";
    // Zoom and presentation change how the lanes look and not what is spoken, so they leave the
    // render key alone.
    config.zoom = 2;
    config.presentation = viz::WaveformPresentation::detailed;
    p->setConfig(config);
    testing::spin();
    EXPECT_EQ(transport->calls.size(), 1u);
    EXPECT_EQ(p->renderKey(), key);

    // The voice id is part of the render key. The open panel follows the store by itself, so this
    // change asks for a new example without a new config.
    testing_support::await(store->setTtsVoiceId(QString("en_US-amy")));
    ASSERT_TRUE(testing::spinUntil([&] { return transport->calls.size() == 2; }));
    EXPECT_NE(p->renderKey(), key);
    EXPECT_GE(hosts.front()->stops, 1) << "the example clip stops on a voice change";

    // An empty text shows the learner alone.
    config.words = {};
    // The list now holds one word but nothing to speak. The render key is empty, so there is
    // nothing to look up or to render.
    config.words << "";
    p->setConfig(config);
    EXPECT_EQ(p->shown(), NativeExampleWaveformPanel::Shown::learnerOnly);
    EXPECT_TRUE(p->renderKey().isEmpty());
}

// The callback belongs to the config of a compare view that the rebuild may replace while the
// callback is still running, so the request must not depend on that view for the rest of its work.
TEST_F(PanelTest, TheHalfPaceButtonSurvivesTheRebuildItCauses) {
    auto p = panel();
    ASSERT_TRUE(testing::spinUntil([&] { return p->shown() == NativeExampleWaveformPanel::Shown::compare; }));
    // Called in place, as the lane's button does: the preparing flag rebuilds the panel.
    p->compare()->config().onPlayExampleSlowly();
    ASSERT_TRUE(testing::spinUntil([&] { return stretch->calls.size() == 1; }));
    EXPECT_EQ(stretch->calls[0].path, example);
    // The view is fetched afresh on each look, since the rebuild may have put another one in its
    // place. The stretch is still unanswered, which keeps the flag up.
    ASSERT_TRUE(
        testing::spinUntil([&] { return p->compare() && p->compare()->config().slowExamplePreparing; }));
    StretchedClip clip;
    clip.wavPath = dir.filePath("slow.wav");
    clip.durationMs = 1600;
    stretch->calls[0].reply.complete(clip);
    ASSERT_TRUE(testing::spinUntil([&] { return !hosts.front()->playFroms.empty(); }));
    EXPECT_EQ(hosts.front()->playFroms.back().path, clip.wavPath);
    ASSERT_TRUE(testing::spinUntil([&] { return !p->slowPlayback().preparing(); }));
}

TEST_F(PanelTest, TheLoneLearnerLaneOffersPitchAndTheExamplePreference) {
    std::vector<bool> toggles;
    NativeExamplePanelConfig config;
    config.words = {" "};
    config.pitch = std::vector<std::optional<double>>{1.0, 2.0};
    config.showPitch = true;
    config.onTogglePitch = [&](bool on) { toggles.push_back(on); };
    auto p = panel(config);
    ASSERT_EQ(p->shown(), NativeExampleWaveformPanel::Shown::learnerOnly);
    auto* pitch = p->findChild<QAction*>("waveform-pitch-toggle");
    // This local hides the fixture's example path for the rest of the test.
    auto* example = p->findChild<QAction*>("waveform-settings-example");
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(p->findChild<QAction*>("waveform-settings-detailed"), nullptr);
    // Pitch starts out shown, so one trigger reports false: the callback receives the wanted state
    // and not the current one.
    pitch->trigger();
    testing::spin();
    EXPECT_EQ(toggles, std::vector<bool>{false});
    example->trigger();
    testing::spin();
    EXPECT_FALSE(store->waveformShowExample.value());
}

// Matches by prefix because the chip's text goes on with its key, as in Words Q. Without a
// matching chip the result is empty.
QString chipText(viz::WaveformReview* review, const QString& startsWith) {
    for (auto* chip : review->findChildren<viz::ReviewChip*>())
        if (chip->text().startsWith(startsWith)) return chip->text();
    return {};
}

// The learner's rebinding reaches every waveform of a take's review: the take's own review,
// the compare view's two lanes and the example panel's lone lane take its keys and name them,
// and a rebinding made while they are open reaches them.
TEST_F(PanelTest, TheLearnersReviewKeysReachEveryWaveformAndFollowARebinding) {
    const KeyChord q{.key = 'q'}, y{.key = 'y'}, ctrlK{.key = 'k', .meta = true};
    // Three kinds of binding are stored before any view exists: a plain key, a key with a modifier
    // and no key at all. The views have to pick them up when they are built; the later change to Y
    // covers views already open.
    testing_support::await(store->rebindShortcut(ShortcutAction::reviewToggleWords, q));
    testing_support::await(store->rebindShortcut(ShortcutAction::reviewZoomIn, ctrlK));
    testing_support::await(store->rebindShortcut(ShortcutAction::reviewToggleLoop, std::nullopt));

    WaveformHostConfig take;
    take.segments = {{"h", 0, 0.5, viz::PhoSegKind::ok, {}, QString("hello"), true},
                     {"o", 0.5, 1, viz::PhoSegKind::ok, {}, QString("hello"), false}};
    take.duration = 1s;
    take.presentation = viz::WaveformPresentation::detailed;
    take.density = viz::ChromeDensity::wide;
    take.settings = store.get();
    WaveformReviewWithEnvelope review(take);
    review.resize(900, 300);
    review.show();
    useNeuralVoice();
    auto compare = panel();
    ASSERT_TRUE(
        testing::spinUntil([&] { return compare->shown() == NativeExampleWaveformPanel::Shown::compare; }));
    NativeExamplePanelConfig lone;
    lone.words = {" "};
    auto alone = panel(lone);
    ASSERT_EQ(alone->shown(), NativeExampleWaveformPanel::Shown::learnerOnly);
    ASSERT_NE(compare->compare(), nullptr);
    ASSERT_NE(compare->compare()->userLane(), nullptr);
    ASSERT_NE(compare->compare()->exampleLane(), nullptr);
    // Looks the lanes up on each call, so the check after the later rebinding reads the lanes that
    // exist then and not pointers from before.
    const auto lanes = [&] {
        std::vector<std::pair<const char*, viz::WaveformReview*>> out{
            {"take", review.review()},
            {"compare-you", compare->compare()->userLane()->review()},
            {"compare-example", compare->compare()->exampleLane()->review()}};
        // The host is no QObject class of its own: found by its name.
        if (auto* host = dynamic_cast<WaveformReviewWithEnvelope*>(
                alone->findChild<QWidget*>("native-example-user-lane")))
            out.push_back({"lone", host->review()});
        return out;
    };
    // The lone lane is added only if it is found by name. Without this count a missing one would
    // silently drop out of the loops below.
    ASSERT_EQ(lanes().size(), 4u);

    for (const auto& [name, lane] : lanes()) {
        SCOPED_TRACE(name);
        const viz::WaveformReviewConfig& c = lane->config();
        EXPECT_EQ(c.shortcuts[viz::ShortcutSlot::toggleWords], (viz::KeyActivator{Qt::Key_Q}));
        // Command is the Ctrl key here.
        EXPECT_EQ(c.shortcuts[viz::ShortcutSlot::zoomIn], (viz::KeyActivator{Qt::Key_K, true}));
        // An action without a key has no activator and shows a dash in the loop line, while
        // phonemes, which were not rebound, stay on P.
        EXPECT_FALSE(c.shortcuts.has(viz::ShortcutSlot::toggleLoop));
        EXPECT_EQ(c.shortcuts[viz::ShortcutSlot::togglePhonemes], (viz::KeyActivator{Qt::Key_P}));
        EXPECT_EQ(c.labels.wordsChip, "Words Q");
        EXPECT_EQ(c.labels.toggleLine, QString::fromUtf8("Q·P·T toggle"));
        EXPECT_EQ(c.labels.zoomInHint, QString::fromUtf8("Zoom in (Ctrl+K)"));
        EXPECT_EQ(c.labels.loopLine, QString::fromUtf8("— loop  Esc exit"));
    }
    EXPECT_EQ(chipText(review.review(), "Words"), "Words Q");

    // Q hides the word band; W does nothing any more.
    viz::WaveformReview* shown = review.review();
    QTest::keyClick(shown, Qt::Key_W);
    EXPECT_TRUE(shown->state().showWords);
    QTest::keyClick(shown, Qt::Key_Q);
    EXPECT_FALSE(shown->state().showWords);

    testing_support::await(store->rebindShortcut(ShortcutAction::reviewToggleWords, y));
    testing::spin();
    for (const auto& [name, lane] : lanes()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lane->config().shortcuts[viz::ShortcutSlot::toggleWords], (viz::KeyActivator{Qt::Key_Y}));
        EXPECT_EQ(lane->config().labels.wordsChip, "Words Y");
    }
    EXPECT_EQ(chipText(review.review(), "Words"), "Words Y");
    // One press shows the band again, so it was still hidden from the Q press: the rebinding
    // changed the key and left the view state alone.
    QTest::keyClick(review.review(), Qt::Key_Y);
    EXPECT_TRUE(review.review()->state().showWords);
}

TEST(SlowClipPlayback, MakesEachSlowedClipOnceAndRefusesWhilePreparing) {
    CaptureLog log;
    auto stretch = std::make_shared<FakeStretchTransport>();
    // Counts the change callbacks. The first clip brings two, one when preparing begins and one
    // when it ends; the refused request in between adds none.
    int changes = 0;
    SlowClipPlayback slow([&] { ++changes; }, std::make_shared<AudioStretcher>(stretch), log);
    testing::FakeHistoryPlayer player;

    slow.play({}, player, nullptr, nullptr, "/takes/a.wav");
    testing::spin();
    ASSERT_EQ(stretch->calls.size(), 1u);
    // A factor of 2.0 makes the clip twice as long, which is half pace.
    EXPECT_DOUBLE_EQ(stretch->calls[0].factor, 2.0);
    EXPECT_TRUE(slow.preparing());
    slow.play({}, player, nullptr, nullptr, "/takes/a.wav");
    testing::spin();
    EXPECT_EQ(stretch->calls.size(), 1u) << "a second request while preparing does nothing";

    StretchedClip clip;
    clip.wavPath = "/cache/a-slow.wav";
    clip.durationMs = 1600;
    stretch->calls[0].reply.complete(clip);
    ASSERT_TRUE(testing::spinUntil([&] { return !slow.preparing(); }));
    ASSERT_EQ(player.playFroms.size(), 1u);
    EXPECT_EQ(player.playFroms[0].path, "/cache/a-slow.wav");
    EXPECT_EQ(changes, 2);

    slow.play({}, player, nullptr, nullptr, "/takes/a.wav");
    ASSERT_TRUE(testing::spinUntil([&] { return player.playFroms.size() == 2; }));
    EXPECT_EQ(stretch->calls.size(), 1u) << "the same clip plays again without a new stretch";

    // Nothing produced: nothing plays, and preparing is cleared.
    slow.invalidate();
    // The producer yields no request, so the slowed clip has to come from stretching the given
    // path. That is the second stretch call, and failing it leaves nothing to play.
    slow.play([] { return std::optional<ReadingRequest>(); }, player, nullptr, nullptr, "/takes/b.wav");
    testing::spin();
    stretch->calls[1].reply.fail(std::make_exception_ptr(std::runtime_error("no stretch")));
    ASSERT_TRUE(testing::spinUntil([&] { return !slow.preparing(); }));
    // Still the two plays of the first clip; the failed stretch added none.
    EXPECT_EQ(player.playFroms.size(), 2u);
}

}  // namespace
}  // namespace tarvello::app
