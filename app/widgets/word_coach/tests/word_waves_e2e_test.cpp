// The word lanes on real peers: three words rendered by the real engined (the eSpeak NG system
// voice) through the host's engine plug-in, and the learner's word window of a take played by a
// real Qt Multimedia player on a private PulseAudio null sink.
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/spin.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using e2e::spinUntil;

WordCoachDataPtr e2eWord(const QString& word, const QString& ipa, const QString& take) {
    auto d = std::make_shared<WordCoachData>();
    d->word = word;
    d->expectedIpa = ipa;
    d->language = QStringLiteral("en-US");
    d->audioPath = take;
    d->wordStart = std::chrono::milliseconds(1000);
    d->wordEnd = std::chrono::milliseconds(1600);
    d->clipDuration = std::chrono::milliseconds(3000);
    const QStringList sounds = ipa.split(QLatin1Char(' '));
    const int step = 600 / static_cast<int>(sounds.size());
    for (int i = 0; i < sounds.size(); ++i) {
        PhonemeAlignment a;
        a.ipa = sounds[i];
        a.startMs = 1000 + i * step;
        a.endMs = 1000 + (i + 1) * step;
        a.score = 90;
        d->alignments.append(a);
        d->phonemes.append(WordCoachPhoneme{sounds[i], sounds[i], PhonemeKind::match});
    }
    return d;
}

TEST(WordWavesEndToEnd, EngineTargetsSpreadOverTheirVoicedSpanAndTheLearnersWindowPlaysAlone) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    TV_REQUIRE_PULSE();
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    testing_support::WordClipPadConfig pad(0);
    const QString take = testing::writeFile(home.filePath("take.wav"), testing::toneWav(200, 2600, 200));

    e2e::EnginedProcess engine;
    CaptureLog log([] { return std::int64_t{0}; });
    AudioStage stage;
    OnsetSafeCache onset(8, home.filePath("onset"));
    const auto tapedeck = [&] {
        return std::make_shared<TapedeckHistoryPlayer>(
            TapedeckOptions{.stage = &stage, .log = &log, .onsetCache = &onset, .lowVolumeCheck = false});
    };
    auto userPlayer = tapedeck();
    auto targetPlayer = tapedeck();
    auto synthesizer = NativeSynthesizer::native(engine.app(), log);

    bool silenceSeen = false;
    const std::pair<const char*, const char*> words[] = {
        {"water", "w ɔ t ɚ"}, {"think", "θ ɪ ŋ k"}, {"hello", "h ə l oʊ"}};
    for (const auto& [word, ipa] : words) {
        SCOPED_TRACE(word);
        DualWordWaveformConfig c;
        c.data = e2eWord(QString::fromLatin1(word), QString::fromUtf8(ipa), take);
        c.userPlayer = userPlayer;
        c.targetPlayer = targetPlayer;
        c.synthesizer = synthesizer;
        c.log = &log;
        DualWordWaveform view(c);
        view.resize(900, 420);
        view.show();
        ASSERT_TRUE(spinUntil([&] { return !view.rendering(); }, 60'000));
        ASSERT_TRUE(view.targetRender() && view.targetRender()->usable())
            << view.targetStatusText().toStdString();
        const WordTargetRender& r = *view.targetRender();
        // The sounds fill the voiced span only (the whole clip when it is voiced throughout).
        silenceSeen = silenceSeen || r.leadFraction + r.tailFraction > 0;
        ASSERT_NE(view.targetLane(), nullptr);
        const auto& segs = view.targetLane()->config().segments;
        ASSERT_EQ(segs.size(), 4u);
        EXPECT_NEAR(segs.front().start, r.leadFraction, 1e-9);
        EXPECT_NEAR(segs.back().end, 1.0 - r.tailFraction, 1e-9);
        for (std::size_t i = 1; i < segs.size(); ++i) EXPECT_DOUBLE_EQ(segs[i].start, segs[i - 1].end);

        if (std::string(word) != "water") continue;
        // The learner's word window, 1.0 s to 1.6 s of the take, on the platform's output.
        double highest = 0;
        double lowestPlaying = 10;
        Subscription watch = userPlayer->position().listen([&](const double& seconds) {
            // A rewound player reports 0 before it seeks to the window.
            if (!userPlayer->playing().value() || seconds <= 0.001) return;
            highest = std::max(highest, seconds);
            lowestPlaying = std::min(lowestPlaying, seconds);
        });
        auto* play = view.userLane()->findChild<QWidget*>(QStringLiteral("WaveformReview.playButton"));
        ASSERT_NE(play, nullptr);
        QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
        ASSERT_TRUE(spinUntil([&] { return userPlayer->playing().value(); }, 8'000));
        ASSERT_TRUE(spinUntil([&] { return !userPlayer->playing().value(); }, 8'000));
        EXPECT_GT(highest, 1.05) << "the position passes the window's start";
        EXPECT_GE(lowestPlaying, 0.95) << "nothing before the window is heard";
        EXPECT_LT(highest, 1.6 + 0.08) << "playback stops at the window's end";
    }
    EXPECT_TRUE(silenceSeen) << "eSpeak NG leaves silence around at least one of the words";
}

}  // namespace
}  // namespace tarvello::app
