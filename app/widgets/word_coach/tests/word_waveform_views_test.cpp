#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"
#include "widgets/word_coach/tests/word_audio_fixture.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using viz::PhoSegKind;

WordCoachDataPtr viewsWord(const QString& audioPath, const QString& word = QStringLiteral("cat")) {
    auto d = std::make_shared<WordCoachData>();
    d->word = word;
    d->expectedIpa = QStringLiteral("k æ t");
    d->language = QStringLiteral("en-US");
    d->audioPath = audioPath;
    d->wordStart = 100ms;
    d->wordEnd = 400ms;
    d->clipDuration = 600ms;
    d->captureId = 7;
    for (const auto& [ipa, a, b] : {std::tuple{"k", 120, 180}, {"æ", 180, 300}, {"t", 300, 380}}) {
        PhonemeAlignment al;
        al.ipa = QString::fromUtf8(ipa);
        al.startMs = a;
        al.endMs = b;
        al.score = 90;
        d->alignments.append(al);
        WordCoachPhoneme p;
        p.expected = p.heard = al.ipa;
        d->phonemes.append(p);
    }
    return d;
}

class WordWaveformViewsTest : public testing_support::WordAudioFixture {
  protected:
    DualWordWaveformConfig dual(const SettingsStore* = nullptr) {
        DualWordWaveformConfig c;
        c.data = viewsWord(take);
        c.userPlayer = userPlayer;
        c.targetPlayer = host;
        c.synthesizer = synthesizer;
        c.settings = store.get();
        c.clock = &clock;
        c.log = &log;
        c.onTargetVoice = [this](const EffectiveVoice& v) { voices.push_back(v); };
        return c;
    }
    QWidget* spinner(QWidget* w) {
        return w->findChild<QWidget*>(QStringLiteral("word-coach-target-rendering-spinner"));
    }
    void SetUp() override {
        WordAudioFixture::SetUp();
        take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(150, 400, 50));
    }
    testing_support::WordClipPadConfig pad{20};
    QString take;
    std::shared_ptr<testing::FakeHistoryPlayer> userPlayer = std::make_shared<testing::FakeHistoryPlayer>();
    std::vector<EffectiveVoice> voices;
};

TEST_F(WordWaveformViewsTest, ATargetThatNeverAnswersTimesOutAndALateAnswerIsIgnored) {
    DualWordWaveform view(dual());
    testing_support::drain();
    EXPECT_TRUE(view.rendering());
    EXPECT_EQ(view.targetStatusText(), "TARGET · Rendering target...");
    EXPECT_NE(spinner(&view), nullptr);
    clock.advance(19'999);
    EXPECT_TRUE(view.rendering());
    clock.advance(1);
    EXPECT_FALSE(view.rendering());
    EXPECT_EQ(view.targetStatusText(), "TARGET · Target unavailable");
    EXPECT_EQ(view.targetError(), QString("Word Coach target render exceeded 0:00:20.000000."));
    EXPECT_EQ(spinner(&view), nullptr);
    ASSERT_EQ(transport->calls.size(), 1u);
    answer(0);
    EXPECT_FALSE(view.targetRender().has_value());
    EXPECT_EQ(view.targetLane(), nullptr);
    // The learner lane is unaffected.
    EXPECT_NE(view.userLane(), nullptr);
    EXPECT_TRUE(voices.empty());
}

TEST_F(WordWaveformViewsTest, AnEmptyRenderSaysAudioUnavailableAndAUsableOneSpreadsOverItsVoicedSpan) {
    {
        DualWordWaveform view(dual());
        testing_support::drain();
        answer(0, 500, QString());
        EXPECT_EQ(view.targetStatusText(), "TARGET · Audio unavailable");
        EXPECT_EQ(spinner(&view), nullptr);
    }
    synthesizer = std::make_shared<NativeSynthesizer>(transport, log);  // asks the same request again
    voices.clear();
    DualWordWaveform view(dual());
    testing_support::drain();
    answer(transport->calls.size() - 1, 500);
    ASSERT_TRUE(view.targetRender().has_value());
    EXPECT_TRUE(view.targetStatusText().isEmpty());
    ASSERT_NE(view.targetLane(), nullptr);
    // 100 ms of lead and tail silence in 500 ms: the phonemes fill 0.2 .. 0.8.
    const auto& segs = view.targetLane()->config().segments;
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_NEAR(segs.front().start, 0.2, 0.03);
    EXPECT_NEAR(segs.back().end, 0.8, 0.03);
    EXPECT_EQ(segs.front().word, QString("cat"));
    ASSERT_EQ(voices.size(), 1u);
}

TEST_F(WordWaveformViewsTest, AVoiceSwitchedAwayAndBackShowsTheFirstRenderFromTheCache) {
    DualWordWaveform view(dual());
    testing_support::drain();
    answer(0, 500);
    const auto first = view.targetRender();
    ASSERT_TRUE(first.has_value());

    testing_support::await(store->setReadingVoiceMode(ReadingVoiceMode::enhanced));
    EXPECT_TRUE(view.rendering());
    const std::size_t asked = transport->calls.size();
    ASSERT_GT(asked, 1u);
    answer(asked - 1, 500, testing::writeFile(dir.filePath("other.wav"), testing::toneWav(50, 300, 50)));
    EXPECT_NE(view.targetRender()->path, first->path);

    const std::size_t voicesBefore = voices.size();
    testing_support::await(store->setReadingVoiceMode(ReadingVoiceMode::system));
    // Shown at once, without asking anyone.
    EXPECT_FALSE(view.rendering());
    ASSERT_TRUE(view.targetRender().has_value());
    EXPECT_EQ(view.targetRender()->path, first->path);
    EXPECT_EQ(transport->calls.size(), asked);
    EXPECT_EQ(voices.size(), voicesBefore + 1);

    // Without settings there is no voice key: every reset renders again.
    DualWordWaveformConfig bare = dual();
    bare.settings = nullptr;
    bare.synthesizer = std::make_shared<NativeSynthesizer>(transport, log);
    DualWordWaveform unsettled(bare);
    testing_support::drain();
    answer(transport->calls.size() - 1, 500);
    ASSERT_TRUE(unsettled.targetRender().has_value());
    bare.synthesizer = std::make_shared<NativeSynthesizer>(transport, log);
    unsettled.setConfig(bare);
    EXPECT_TRUE(unsettled.rendering());
}

TEST_F(WordWaveformViewsTest, PlayPlaySlowlyRestartAndZoomOnTheRealLanes) {
    DualWordWaveform view(dual());
    view.resize(900, 400);
    view.show();
    testing_support::drain();
    answer(0, 500);
    ASSERT_NE(view.userLane(), nullptr);
    ASSERT_NE(view.targetLane(), nullptr);

    // The learner's play starts at the word's padded start inside the take, not at the take's.
    auto* play = view.userLane()->findChild<QWidget*>(QStringLiteral("WaveformReview.playButton"));
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
    testing_support::drain();
    ASSERT_FALSE(userPlayer->playFroms.empty());
    EXPECT_EQ(userPlayer->playFroms.back().path, take);
    ASSERT_TRUE(userPlayer->playFroms.back().start.has_value());
    EXPECT_GE(*userPlayer->playFroms.back().start, PlayerMicros(80ms));
    EXPECT_TRUE(host->playFroms.empty());

    // Slowly: the half-pace target is synthesised and played on the target player.
    auto* slow = view.targetLane()->findChild<QWidget*>(QStringLiteral("WaveformReview.slowPlayButton"));
    ASSERT_NE(slow, nullptr);
    QTest::mouseClick(slow, Qt::LeftButton, {}, slow->rect().center());
    testing_support::drain();
    ASSERT_EQ(transport->calls.size(), 2u);
    EXPECT_LT(transport->calls[1].request.paceScale, 1.0);
    const QString slowed = testing::writeFile(dir.filePath("slow.wav"), testing::toneWav(100, 600, 100));
    answer(1, 1000, slowed);
    testing_support::drain();
    ASSERT_FALSE(host->playFroms.empty());
    EXPECT_EQ(host->playFroms.back().path, slowed);

    // Restart and zoom act on the lane's own state.
    viz::WaveformReview* review = view.userLane()->review();
    ASSERT_NE(review, nullptr);
    const std::size_t plays = userPlayer->playFroms.size();
    review->state().restartPlayback();
    testing_support::drain();
    EXPECT_GT(userPlayer->playFroms.size() + userPlayer->seeks.size(), plays);
    review->state().zoomIn();
    EXPECT_GT(review->state().zoom, 1.0);
}

TEST_F(WordWaveformViewsTest, PaddingOnlyChangesTheLearnersWindow) {
    DualWordWaveform view(dual());
    testing_support::drain();
    answer(0, 500);
    ASSERT_NE(view.userLane(), nullptr);
    EXPECT_FALSE(view.userLane()->config().trimToSpeech);
    ASSERT_TRUE(view.userLane()->config().selection.has_value());
    DualWordWaveformConfig trimmed = dual();
    trimmed.data = view.config().data;
    trimmed.showPadding = false;
    view.setConfig(trimmed);
    EXPECT_EQ(transport->calls.size(), 1u);
    EXPECT_FALSE(view.rendering());
    ASSERT_NE(view.userLane(), nullptr);
    EXPECT_TRUE(view.userLane()->config().trimToSpeech);
    EXPECT_TRUE(view.userLane()->config().speechWindow.has_value());
}

TEST_F(WordWaveformViewsTest, TheReferenceWaveSpeaksItsTextUnderTheWordsTitle) {
    ReferenceWordWaveConfig c;
    c.word = "cat";
    c.renderText = "the cat";
    c.ipa = QString::fromUtf8("k æ t");
    c.focusPhoneme = QString::fromUtf8("æ");
    c.synthesizer = synthesizer;
    c.host = host;
    c.log = &log;
    ReferenceWordWave wave(c);
    testing_support::drain();
    EXPECT_EQ(wave.stage(), ReferenceWordWave::Stage::rendering);
    EXPECT_EQ(wave.statusText(), "cat · Rendering target...");
    ASSERT_EQ(transport->calls.size(), 1u);
    EXPECT_EQ(transport->calls[0].request.text, "the cat");

    // A render arriving after the word changed is ignored.
    ReferenceWordWaveConfig dog = c;
    dog.word = "dog";
    dog.renderText.reset();
    wave.setConfig(dog);
    answer(0, 400);
    EXPECT_EQ(wave.stage(), ReferenceWordWave::Stage::rendering);
    ASSERT_EQ(transport->calls.size(), 2u);
    wave.setConfig(c);
    ASSERT_EQ(transport->calls.size(), 2u);  // the synthesiser had the text already
    testing_support::drain();
    EXPECT_EQ(wave.stage(), ReferenceWordWave::Stage::ready);
    ASSERT_NE(wave.lane(), nullptr);
    EXPECT_EQ(wave.lane()->config().laneLabel, QString("cat"));
    const auto& segs = wave.lane()->config().segments;
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[1].kind, PhoSegKind::near);
    EXPECT_DOUBLE_EQ(segs[1].start, 1.0 / 3);

    const auto bare = referenceWordSegs("cat", std::nullopt, std::nullopt);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].kind, PhoSegKind::muted);
    EXPECT_EQ(bare[0].label, "cat");
}

TEST_F(WordWaveformViewsTest, MiniWaveformSlicesAndBars) {
    const QString path = testing::writeFile(dir.filePath("mini.wav"), testing::toneWav(0, 500, 500));
    struct Case {
        const char* name;
        std::optional<std::chrono::microseconds> start, end;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"whole file", {}, {}, true},
        {"slice", 0us, std::chrono::microseconds(400ms), true},
        {"only a start", std::chrono::microseconds(100ms), {}, false},
        {"start at its end", std::chrono::microseconds(300ms), std::chrono::microseconds(300ms), false},
        {"end beyond the file", std::chrono::microseconds(900ms), std::chrono::microseconds(5s), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto slice = loadOccurrenceSlice(path, c.start, c.end);
        ASSERT_TRUE(testing_support::settle(slice));
        EXPECT_EQ(!slice.result().empty(), c.drawn);
    }
    EXPECT_EQ(OccurrenceMiniWaveform::barCountFor(12), 6);
    EXPECT_EQ(OccurrenceMiniWaveform::barCountFor(160), 53);
    EXPECT_EQ(OccurrenceMiniWaveform::resample({0.2, 0.4}, 6), (std::vector<double>{0.2, 0.4}));
    EXPECT_TRUE(OccurrenceMiniWaveform::resample({}, 6).empty());

    // An all-zero envelope (a missing file drawn whole) paints minimum bars centred.
    OccurrenceMiniWaveform mini({dir.filePath("missing.wav"), {}, {}, Qt::black});
    mini.resize(60, OccurrenceMiniWaveform::kHeight);
    mini.show();
    // The envelope loads off the UI thread.
    QElapsedTimer waited;
    waited.start();
    while (mini.envelope().empty() && waited.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(mini.envelope().empty());
    QImage image(mini.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    mini.render(&image);
    const auto dark = [&](int y) { return qGray(image.pixel(0, y)) < 200; };
    EXPECT_TRUE(dark(15) || dark(16));
    EXPECT_FALSE(dark(12));
    EXPECT_FALSE(dark(20));
    // Another colour repaints without loading again.
    const int loads = mini.loadsStarted();
    mini.setConfig({dir.filePath("missing.wav"), {}, {}, Qt::red});
    EXPECT_EQ(mini.loadsStarted(), loads);
}

}  // namespace
}  // namespace tarvello::app
